#pragma once

#include <cstdint>

// The walnut palette the cabinet shell and its front wall share, and their see-through alphas.
namespace qrv::ui3d::walnut
{
constexpr std::uint32_t kSide = 0xFF642814, kTop = 0xFF7A331A, kDark = 0xFF471A0C, kLip = 0xFF883B1E, kBevel = 0xFFA65A2A,
                        kRail = 0xFF722F18, kLouvre = 0xFF8A3C1F, kInnerWood = 0xFF6E4122, kSlot = 0xFF120603;
constexpr std::uint32_t kShellOutline = 0x55180904, kXRayOutline = 0xFFC8963E;

// Shell mode 0 is X-RAY: the wood fades so the mechanism shows through.
inline float shellAlpha (int shellMode) { return shellMode == 0 ? 0.18f : 1.0f; }
inline float louverWallAlpha (int shellMode) { return shellMode == 0 ? 0.14f : 1.0f; }
// Just below the opaque threshold, so slots always go through the blended pass.
inline float slotAlpha (int shellMode) { return shellMode == 0 ? 0.16f : 0.94f; }
} // namespace qrv::ui3d::walnut
