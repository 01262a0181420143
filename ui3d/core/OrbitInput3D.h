#pragma once

#include "ui3d/core/AngleWrap3D.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace qrv::ui3d
{
// How far the hand may move one view's orbit camera: its pitch and zoom limits, and the yaw of a view
// that holds its yaw within a range rather than letting the model turn right round.
struct OrbitLimits3D
{
    float minPitch = -1.0f, maxPitch = 1.0f;  // never straight down or up: the camera basis would lose its right vector
    float minZoom = 1.0f, maxZoom = 1.0f;
    float maxYaw = juce::MathConstants<float>::pi;  // either way from 0; read only by draggedYawClamped
};

// How far one pixel of an orbit drag turns one view's camera, and one wheel step zooms it.
struct OrbitSpeeds3D
{
    float yawPerPixel = 0.0f, pitchPerPixel = 0.0f;  // radians per pixel dragged
    float zoomPerWheelStep = 0.0f;                   // added to the zoom for each wheel step
};

// Drag speeds that follow the view's width rather than its pixels: one pixel turns by the speed over
// max (widthShare * width, minWidth), so a drag across the same share of a narrow or a wide view turns
// the model alike, and a very narrow view does not spin.
struct OrbitWidthSpeeds3D
{
    float widthShare = 1.0f, minWidth = 1.0f;  // pixels
    // Radians per width. Double so that draggedYawInDouble keeps its speed to the last bit; the float
    // forms round it to float, so give them a float literal.
    double yawPerWidth = 0.0;
    float pitchPerWidth = 0.0f;
};

// The orbit, wheel and pinch steps every view's input shares, at each view's limits and speeds.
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

// The yaw a drag of dx pixels gives from yawAtStart, brought into -pi..pi by whole turns (the remainder of
// yaw + pi after division by 2 pi, so a long drag round the model never stops).
inline float draggedYaw (const OrbitSpeeds3D& speeds, float yawAtStart, float dx) noexcept
{
    constexpr float pi = juce::MathConstants<float>::pi, twoPi = juce::MathConstants<float>::twoPi;
    float wrapped = std::fmod (yawAtStart + speeds.yawPerPixel * dx + pi, twoPi);
    if (wrapped < 0.0f)
        wrapped += twoPi;
    return wrapped - pi;
}

// The same yaw brought into -pi..pi by taking or adding one whole turn at a time, as wrapToPi does: it can
// differ from draggedYaw in the last bit, so a view keeps the one its pictures were made with.
inline float draggedYawTurnByTurn (const OrbitSpeeds3D& speeds, float yawAtStart, float dx) noexcept
{
    return wrapToPi (yawAtStart + speeds.yawPerPixel * dx);
}

// The yaw a drag of dx pixels gives from yawAtStart, held within +-maxYaw: a model that is never to be
// seen from behind.
inline float draggedYawClamped (const OrbitLimits3D& limits, const OrbitSpeeds3D& speeds, float yawAtStart, float dx) noexcept
{
    return std::clamp (yawAtStart + speeds.yawPerPixel * dx, -limits.maxYaw, limits.maxYaw);
}

// One pixel's share of a width-relative speed at this view width.
inline float perPixelAtWidth (const OrbitWidthSpeeds3D& speeds, float width) noexcept
{
    return 1.0f / std::max (speeds.widthShare * width, speeds.minWidth);
}

// The per-pixel drag speeds of width-relative speeds at this view width (no wheel step).
inline OrbitSpeeds3D speedsAtWidth (const OrbitWidthSpeeds3D& speeds, float width) noexcept
{
    const float perPixel = perPixelAtWidth (speeds, width);
    return { (float) speeds.yawPerWidth * perPixel, speeds.pitchPerWidth * perPixel, 0.0f };
}

// The yaw a drag gives at width-relative speeds, added and brought into -pi..pi by std::remainder in
// double: the float forms can differ from it in the last bit, so a view keeps the one its pictures were
// made with.
inline float draggedYawInDouble (const OrbitWidthSpeeds3D& speeds, float width, float yawAtStart, float dx) noexcept
{
    return (float) std::remainder ((double) yawAtStart + speeds.yawPerWidth * perPixelAtWidth (speeds, width) * dx,
                                   juce::MathConstants<double>::twoPi);
}

inline float draggedPitch (const OrbitLimits3D& limits, const OrbitSpeeds3D& speeds, float pitchAtStart, float dy) noexcept
{
    return pitched (limits, pitchAtStart + speeds.pitchPerPixel * dy);
}

// The zoom after a wheel turn of deltaY steps, added to it.
inline float wheeled (const OrbitLimits3D& limits, const OrbitSpeeds3D& speeds, float zoom, float deltaY) noexcept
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
