#pragma once

#include "ui3d/views/rotary/RotaryCabinet3DView.h"

#include <cmath>

// Small vector and angle helpers the rotary cabinet's scene builders share.
namespace qrv::ui3d::rotarymath
{
using Vec3 = RotaryCabinet3DView::Vec3;

// The deck's rotor angles are unbounded doubles: after an hour at fast the horn has turned about
// 1.5e5 rad, where a float resolves only 0.016 rad. Every angle, product and difference is reduced
// to [0, 2pi) in double before it becomes a float, so that rotors neither jitter nor jump.
inline float reducedAngle (double radians)
{
    constexpr double twoPi = 6.283185307179586476925286766559;
    auto a = std::fmod (radians, twoPi);
    if (a < 0.0)
        a += twoPi;
    return (float) a;
}

// The fractional part of a travel or phase, kept in double, in [0, 1).
inline double fractionOf (double v)
{
    auto f = std::fmod (v, 1.0);
    if (f < 0.0)
        f += 1.0;
    return f < 1.0 ? f : 0.0;
}
} // namespace qrv::ui3d::rotarymath
