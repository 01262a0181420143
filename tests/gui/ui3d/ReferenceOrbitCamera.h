#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace qrvtest
{
// An orbit camera's basis and pinhole projection worked out on their own in double precision, to
// check what a 3D view projects. The view's own rules give the focal length and the centre.
struct ReferenceOrbitCamera
{
    double eye[3], forward[3], right[3], up[3];
    double focal = 1.0, cx = 0.0, cy = 0.0;

    // (ox, oy, oz): the unit direction from the target (tx, ty, tz) towards the eye, which stands distance away.
    ReferenceOrbitCamera (double tx, double ty, double tz, double ox, double oy, double oz, double distance)
    {
        const double target[3] = { tx, ty, tz }, offset[3] = { ox, oy, oz };
        for (int i = 0; i < 3; ++i)
        {
            eye[i] = target[i] + distance * offset[i];
            forward[i] = -offset[i];
        }
        const double rl = std::hypot (forward[2], forward[0]);
        right[0] = -forward[2] / rl;
        right[1] = 0.0;
        right[2] = forward[0] / rl;
        up[0] = right[1] * forward[2] - right[2] * forward[1];
        up[1] = right[2] * forward[0] - right[0] * forward[2];
        up[2] = right[0] * forward[1] - right[1] * forward[0];
    }

    double depth (double x, double y, double z) const
    {
        return (x - eye[0]) * forward[0] + (y - eye[1]) * forward[1] + (z - eye[2]) * forward[2];
    }

    juce::Point<float> project (double x, double y, double z) const
    {
        const double p[3] = { x - eye[0], y - eye[1], z - eye[2] };
        const auto along = [&p] (const double* axis) { return p[0] * axis[0] + p[1] * axis[1] + p[2] * axis[2]; };
        const auto d = along (forward);
        return { (float) (cx + focal * along (right) / d), (float) (cy - focal * along (up) / d) };
    }
};
} // namespace qrvtest
