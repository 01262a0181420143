#pragma once

#include "ui3d/views/console/QvConsoleInterior3DView.h"

#include <cmath>

// Geometry and colour shorthands shared by the console scene's builders.
namespace qrv::ui3d::ConsoleScene
{
using Vec3 = qrv::ui3d::Vec3;

// The generator shaft (and the scanner's axis in line with it) runs along x at y 0.52, z -0.06.
constexpr float kShaftY = 0.52f;
constexpr float kShaftZ = -0.06f;

// The point at angle a and radius r around the shaft axis, in the plane x.
inline Vec3 aroundShaft (float x, float a, float r) noexcept
{
    return { x, kShaftY + r * std::cos (a), kShaftZ + r * std::sin (a) };
}

constexpr int kNumCompartments = 24;
constexpr float kCompartmentPitch = 0.18083334f;
constexpr float kGeneratorLeftX = -1.78f;

// Centre x of generator compartment u (0..23).
inline float compartmentCentreX (int u) noexcept
{
    return kGeneratorLeftX + ((float) u + 0.5f) * kCompartmentPitch;
}

// A interpolated towards B by t, as every derived colour of the scene is made.
inline juce::Colour mix (juce::Colour a, juce::Colour b, float t)
{
    return a.interpolatedWith (b, t);
}

// Waxed twine of the lacing ties and its sheen.
const juce::Colour kTwine { 0xFFE8D6AD };
const juce::Colour kTwineHighlight { 0xFFFFEFD0 };

inline juce::Colour argb (juce::uint32 value)
{
    return juce::Colour (value);
}
} // namespace qrv::ui3d::ConsoleScene
