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
    // The orbit as the turned forms read it (the style's CameraSpace): its angles' sines and
    // cosines and the eye's distance from the target.
    float sinYaw = 0.0f, cosYaw = 1.0f, sinPitch = 0.0f, cosPitch = 1.0f;
    float distance = 1.0f;
    // After every float: a paired load of two floats must not take a flag's bytes along (a denormal).
    // turnsAboutTarget: points turned about the target by yaw then pitch (quarterTurned: the model seen on
    // its side); turnedFromTarget: the eye set back from the target along the turned axis.
    bool turnsAboutTarget = false, quarterTurned = false, turnedFromTarget = false;

    // The eye at the style's distance from target along (yaw, pitch); focal and centre by the style's rules,
    // the centre shifted as the style says for the view's alternative layout when that is shown.
    void setup (const EmitterStyle3D& style, Vec3 orbitTarget, float yaw, float pitch, float zoom, juce::Rectangle<float> viewport,
                bool alternateLayout = false) noexcept;

    float depthOf (Vec3 p) const noexcept { return turnsAboutTarget ? toCamera (p).z : dot (p - eye, forward); }
    // (right, up, depth) of a world point.
    Vec3 toCamera (Vec3 p) const noexcept
    {
        if (turnsAboutTarget)
        {
            const Vec3 t = turned (p - target);
            return { t.x, t.y, distance - t.z };
        }
        if (turnedFromTarget)
        {
            const Vec3 d = p - target;
            const float along = d.z * cosYaw - d.x * sinYaw;
            return { d.x * cosYaw + d.z * sinYaw, d.y * cosPitch + along * sinPitch, along * cosPitch - d.y * sinPitch + distance };
        }
        const Vec3 d = p - eye;
        return { dot (d, right), dot (d, up), dot (d, forward) };
    }
    // A world direction in camera space: (right, up, towards the eye).
    Vec3 directionToCamera (Vec3 v) const noexcept
    {
        if (turnsAboutTarget)
            return turned (v);
        return { dot (v, right), dot (v, up), -dot (v, forward) };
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

    // An offset from the target turned by yaw about the vertical, then by pitch about the camera's x axis.
    Vec3 turned (Vec3 v) const noexcept
    {
        const Vec3 q = quarterTurned ? Vec3 { -v.y, v.x, v.z } : v;
        const float w = q.z * cosYaw - q.x * sinYaw;
        return { q.x * cosYaw + q.z * sinYaw, q.y * cosPitch - w * sinPitch, q.y * sinPitch + w * cosPitch };
    }
};
} // namespace qrv::ui3d
