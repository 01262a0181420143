#pragma once

#include "ui3d/core/AngleWrap3D.h"

#include <cmath>

// Angle helpers and meter thresholds the rotary cabinet's scene builders and its picture key share.
namespace qrv::ui3d::rotarymath
{
// The output levels above which the meter's parts are drawn: a part that appears or goes always paints.
inline constexpr float kHornBeamsMeter = 0.004f;  // the horn's beams and the room fronts they start
inline constexpr float kDrumBeamsMeter = 0.005f;
inline constexpr float kWooferGlowMeter = 0.015f;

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
