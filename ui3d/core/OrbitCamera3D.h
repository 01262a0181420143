#pragma once

#include "ui3d/core/EmitterStyle3D.h"
#include "ui3d/core/Vec3.h"

#include <juce_graphics/juce_graphics.h>

namespace qrv::ui3d
{
// The orbit camera of one frame: the basis every push of the frame reads, written once before the first
// push, and the perspective projection through it. Message thread only.
struct OrbitCamera3D
{
    Vec3 target, eye;
    Vec3 forward { 0.0f, 0.0f, -1.0f }, right { 1.0f, 0.0f, 0.0f }, up { 0.0f, 1.0f, 0.0f };
    float focal = 1.0f;          // pixels per scene unit at depth 1
    juce::Point<float> centre;   // the screen point of the view axis
    // The orbit as the turned form reads it (the style's CameraSpace): its angles' sines and cosines and
    // the eye's distance from the target.
    float sinYaw = 0.0f, cosYaw = 1.0f, sinPitch = 0.0f, cosPitch = 1.0f;
    float distance = 1.0f;
    // After every float: a paired load of two floats must not take this flag's bytes along (a denormal).
    bool turnedFromTarget = false;

    // The eye at the style's distance from target along (yaw, pitch); focal and centre by the style's rules,
    // the centre shifted as the style says for the view's alternative layout when that is shown.
    void setup (const EmitterStyle3D& style, Vec3 orbitTarget, float yaw, float pitch, float zoom, juce::Rectangle<float> viewport,
                bool alternateLayout = false) noexcept;

    float depthOf (Vec3 p) const noexcept { return dot (p - eye, forward); }
    // (right, up, depth) of a world point.
    Vec3 toCamera (Vec3 p) const noexcept
    {
        if (turnedFromTarget)
        {
            const Vec3 d = p - target;
            const float turned = d.z * cosYaw - d.x * sinYaw;
            return { d.x * cosYaw + d.z * sinYaw, d.y * cosPitch + turned * sinPitch, turned * cosPitch - d.y * sinPitch + distance };
        }
        const Vec3 d = p - eye;
        return { dot (d, right), dot (d, up), dot (d, forward) };
    }
    juce::Point<float> projectCamera (Vec3 c) const noexcept
    {
        if (turnedFromTarget)
        {
            const float pixelsPerUnit = focal / c.z;
            return { centre.x + c.x * pixelsPerUnit, centre.y - c.y * pixelsPerUnit };
        }
        return { centre.x + c.x * focal / c.z, centre.y - c.y * focal / c.z };
    }
    // Screen point of a world point, and its camera depth.
    juce::Point<float> project (Vec3 p, float& depth) const noexcept
    {
        const Vec3 c = toCamera (p);
        depth = c.z;
        return projectCamera (c);
    }
};
} // namespace qrv::ui3d
