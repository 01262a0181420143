#pragma once

#include "ui3d/core/AngleWrap3D.h"

#include <cmath>

// Angle helpers the rotary cabinet's scene builders share.
namespace qrv::ui3d::rotarymath
{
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
} // namespace qrv::ui3d::rotarymath
