#pragma once

#include "ui3d/core/AngleWrap3D.h"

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

// How fast the hand moves an orbit that follows a drag pixel for pixel and a wheel step by step.
struct OrbitSpeeds3D
{
    float yawPerPixel = 0.0f, pitchPerPixel = 0.0f;  // radians per pixel dragged
    float zoomPerWheelStep = 0.0f;                   // added to the zoom for each wheel step
};

// The orbit, wheel and pinch steps every view's input shares.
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

// The yaw and pitch a drag of (dx, dy) pixels leaves from where its press found them: the yaw wrapped into
// -pi..pi, the pitch held to the limits.
inline float yawDragged (const OrbitSpeeds3D& speeds, float yawAtPress, float dx) noexcept
{
    return wrapToPi (yawAtPress + speeds.yawPerPixel * dx);
}

inline float pitchDragged (const OrbitLimits3D& limits, const OrbitSpeeds3D& speeds, float pitchAtPress, float dy) noexcept
{
    return pitched (limits, pitchAtPress + speeds.pitchPerPixel * dy);
}

// The zoom after wheel steps that each add to it.
inline float wheelStepped (const OrbitLimits3D& limits, const OrbitSpeeds3D& speeds, float zoom, float deltaY) noexcept
{
    return zoomed (limits, zoom + speeds.zoomPerWheelStep * deltaY);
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
