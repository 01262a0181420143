#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace qrv::ui3d
{
// How far the hand may move one view's orbit camera: its pitch and zoom limits.
struct OrbitLimits3D
{
    float minPitch = -1.0f, maxPitch = 1.0f;  // never straight down or up: the camera basis would lose its right vector
    float minZoom = 1.0f, maxZoom = 1.0f;
};

// The orbit, wheel and pinch steps every view's input shares; each view keeps its own speeds.
namespace OrbitInput3D
{
inline float pitched (const OrbitLimits3D& limits, float pitch) noexcept
{
    return juce::jlimit (limits.minPitch, limits.maxPitch, pitch);
}

inline float zoomed (const OrbitLimits3D& limits, float zoom) noexcept
{
    return juce::jlimit (limits.minZoom, limits.maxZoom, zoom);
}

// The zoom after a pinch or trackpad magnification; a scale that is not a finite positive number would
// poison the zoom for good and leaves it.
inline float magnified (const OrbitLimits3D& limits, float zoom, float scale) noexcept
{
    if (! std::isfinite (scale) || scale <= 0.0f)
        return zoom;
    return zoomed (limits, zoom * scale);
}
} // namespace OrbitInput3D
} // namespace qrv::ui3d
