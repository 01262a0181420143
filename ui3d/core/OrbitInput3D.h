#pragma once

#include "ui3d/core/AngleWrap3D.h"
#include "ui3d/core/Vec3.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qrv::ui3d
{
// How far the hand may move one view's orbit camera: its pitch and zoom limits, and the yaw of a view
// that holds its yaw within a range rather than letting the model turn right round.
struct OrbitLimits3D
{
    float minPitch = -1.0f, maxPitch = 1.0f;  // never straight down or up: the camera basis would lose its right vector
    float minZoom = 1.0f, maxZoom = 1.0f;
    // Read only by the draggedYawClamped forms.
    float minYaw = -juce::MathConstants<float>::pi, maxYaw = juce::MathConstants<float>::pi;
};

// How far one pixel of an orbit drag turns one view's camera, and one wheel step zooms it.
struct OrbitSpeeds3D
{
    float yawPerPixel = 0.0f, pitchPerPixel = 0.0f;  // radians per pixel dragged; a negative yaw turns against the drag
    // Added to the zoom for each wheel step, or its share of the zoom (ZoomGestures3D::WheelRule).
    float zoomPerWheelStep = 0.0f;
    float minZoomStep = 0.0f;  // a smaller wheel step is a stray event and leaves the zoom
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

// Drag speeds over the viewport's own size: a drag of dx pixels moves by the speed times dx over the width,
// dy over the height, neither counted below minSpan; and the zoom factor of one wheel notch either way.
struct OrbitSpanSpeeds3D
{
    float minSpan = 1.0f;                             // pixels
    float yawPerWidth = 0.0f, pitchPerHeight = 0.0f;  // radians; a negative yaw turns against the drag
    float panXPerWidth = 0.0f, panYPerHeight = 0.0f;  // model units; a negative one moves against the drag
    float wheelZoomIn = 1.0f, wheelZoomOut = 1.0f;    // the zoom's factor for a notch up or down
};

// How one view's wheel and pinch zoom its camera: where they act, and the wheel's rule and its speeds. A
// turn the rule passes over leaves the zoom and repaints nothing.
struct ZoomGestures3D
{
    enum class WheelRule : std::uint8_t
    {
        added,         // each step adds steps.zoomPerWheelStep; a step not finite or below minZoomStep is stray
        inProportion,  // each step adds that share of the zoom; the same steps are stray
        byNotch,       // one notch's factor whatever the turn's size; zero, or not a number, scales by 1
        power          // a finite turn scales the zoom by powerBase to the power of powerPerStep times the turn
    };

    bool onlyInViewport = true;  // outside the viewport neither gesture zooms
    WheelRule wheel = WheelRule::added;
    OrbitSpeeds3D steps {};
    OrbitSpanSpeeds3D notches {};
    float powerBase = 1.0f, powerPerStep = 0.0f;
};

// How far the hand may pan one view's camera target, in model units across and up.
struct PanLimits3D
{
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
};

// A pan that slows as the camera zooms in, so the target keeps under the mouse: perPixel model units per
// pixel over the zoom, never counted below minZoom.
struct PanSpeedsAtZoom3D
{
    float perPixel = 0.0f, minZoom = 1.0f;
};

// The orbit, pan, wheel and pinch steps every view's input shares, at each view's limits and speeds.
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

inline float yawed (const OrbitLimits3D& limits, float yaw) noexcept
{
    return std::clamp (yaw, limits.minYaw, limits.maxYaw);
}

// The yaw a drag of dx pixels gives from yawAtStart, held within the yaw limits: a model that is never to be
// seen from behind.
inline float draggedYawClamped (const OrbitLimits3D& limits, const OrbitSpeeds3D& speeds, float yawAtStart, float dx) noexcept
{
    return yawed (limits, yawAtStart + speeds.yawPerPixel * dx);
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

// The target a pan gives from targetAtStart, moved by step and held within the limits.
inline juce::Point<float> panned (const PanLimits3D& limits, juce::Point<float> targetAtStart, juce::Point<float> step) noexcept
{
    return { juce::jlimit (limits.minX, limits.maxX, targetAtStart.x + step.x),
             juce::jlimit (limits.minY, limits.maxY, targetAtStart.y + step.y) };
}

// Whether the view's rule zooms by a wheel turn of deltaY steps.
inline bool wheelTurns (const ZoomGestures3D& gestures, float deltaY) noexcept
{
    const float step = gestures.steps.zoomPerWheelStep * deltaY;
    switch (gestures.wheel)
    {
        case ZoomGestures3D::WheelRule::added:
        case ZoomGestures3D::WheelRule::inProportion: return std::isfinite (step) && std::abs (step) >= gestures.steps.minZoomStep;
        case ZoomGestures3D::WheelRule::byNotch: return true;
        case ZoomGestures3D::WheelRule::power: return std::isfinite (deltaY);
    }
    return true;
}

// The zoom after a wheel turn of deltaY steps by the view's rule.
inline float wheeledBy (const OrbitLimits3D& limits, const ZoomGestures3D& gestures, float zoom, float deltaY) noexcept
{
    switch (gestures.wheel)
    {
        case ZoomGestures3D::WheelRule::added: return zoomed (limits, zoom + gestures.steps.zoomPerWheelStep * deltaY);
        case ZoomGestures3D::WheelRule::inProportion: return zoomed (limits, zoom * (1.0f + gestures.steps.zoomPerWheelStep * deltaY));
        case ZoomGestures3D::WheelRule::byNotch:
            return zoomed (limits, zoom * (deltaY > 0.0f ? gestures.notches.wheelZoomIn : deltaY < 0.0f ? gestures.notches.wheelZoomOut : 1.0f));
        case ZoomGestures3D::WheelRule::power: return zoomed (limits, zoom * std::pow (gestures.powerBase, gestures.powerPerStep * deltaY));
    }
    return zoom;
}

// The zoom after a pinch or trackpad magnification; a scale that is not a finite positive number would
// poison the zoom for good and leaves it.
inline float magnified (const OrbitLimits3D& limits, float zoom, float scale) noexcept
{
    if (! std::isfinite (scale) || scale <= 0.0f)
        return zoom;
    return zoomed (limits, zoom * scale);
}

// The share of the way to its goals an easing camera moves in dt seconds at this rate: at least 0.05, so that
// it arrives however short the steps, and at most all of it.
inline float easingShare (float rate, float dt) noexcept
{
    return juce::jlimit (0.05f, 1.0f, 1.0f - std::exp (-rate * dt));
}
} // namespace OrbitInput3D

// Where an orbit camera stands about its target: yaw and pitch in radians, and its zoom.
struct OrbitAngles3D
{
    float yaw = 0.0f, pitch = 0.0f, zoom = 1.0f;
};

// The same with the target, in the model's units (a point across and up, or a point in space), for a view
// whose camera pans.
template <typename Target>
struct OrbitPose3D : OrbitAngles3D
{
    Target target {};
};

// An orbit camera that moves towards the pose the hand or a preset asked for, a share of the way a tick.
template <typename Target>
struct EasedOrbit3D
{
    OrbitPose3D<Target> now, goal;

    void jumpToGoal() noexcept { now = goal; }

    // An orbit, or a pan across and up, of d pixels from start at speeds over the viewport's size: the pose
    // and the goal alike, so that the camera follows the hand at once.
    void orbitOverSpan (const OrbitPose3D<Target>& start, const OrbitLimits3D& limits, const OrbitSpanSpeeds3D& speeds,
                        juce::Rectangle<float> viewport, juce::Point<float> d) noexcept
    {
        now.yaw = goal.yaw = wrapToPi (start.yaw + speeds.yawPerWidth * d.x / std::max (viewport.getWidth(), speeds.minSpan));
        now.pitch = goal.pitch
            = OrbitInput3D::pitched (limits, start.pitch + speeds.pitchPerHeight * d.y / std::max (viewport.getHeight(), speeds.minSpan));
    }

    void panOverSpan (const OrbitPose3D<Target>& start, const PanLimits3D& limits, const OrbitSpanSpeeds3D& speeds,
                      juce::Rectangle<float> viewport, juce::Point<float> d) noexcept
    {
        const juce::Point<float> step { speeds.panXPerWidth * d.x / std::max (viewport.getWidth(), speeds.minSpan),
                                        speeds.panYPerHeight * d.y / std::max (viewport.getHeight(), speeds.minSpan) };
        const auto moved = OrbitInput3D::panned (limits, { start.target.x, start.target.y }, step);
        now.target.x = goal.target.x = moved.x;
        now.target.y = goal.target.y = moved.y;
    }

    // The share a of the way, the yaw straight towards its goal rather than the short way round.
    void glide (float a) noexcept
    {
        now.yaw += a * (goal.yaw - now.yaw);
        now.pitch += a * (goal.pitch - now.pitch);
        now.zoom += a * (goal.zoom - now.zoom);
        now.target = now.target + (goal.target - now.target) * a;
    }

    // The share a of the way, the yaw the short way round. True once settled: the yaw was within 0.0015 of
    // its goal before the step, the pitch and the zoom are within 0.0015 after it, the target within 0.002.
    bool ease (float a) noexcept
    {
        const auto d = wrapToPi (goal.yaw - now.yaw);
        const auto yaw = wrapToPi (now.yaw + a * d);
        glide (a);
        now.yaw = yaw;
        return std::abs (d) < 0.0015f && std::abs (goal.pitch - now.pitch) < 0.0015f && std::abs (goal.zoom - now.zoom) < 0.0015f
               && std::abs (goal.target.x - now.target.x) < 0.002f && std::abs (goal.target.y - now.target.y) < 0.002f
               && std::abs (goal.target.z - now.target.z) < 0.002f;
    }

    // Whether every value is within distance of its goal.
    bool within (float distance) const noexcept
    {
        const auto near = [distance] (float a, float b) { return std::abs (a - b) < distance; };
        return near (now.yaw, goal.yaw) && near (now.pitch, goal.pitch) && near (now.zoom, goal.zoom)
               && near (now.target.x, goal.target.x) && near (now.target.y, goal.target.y) && near (now.target.z, goal.target.z);
    }
};
} // namespace qrv::ui3d
