#pragma once

#include "ui3d/core/AngleWrap3D.h"

#include <juce_core/juce_core.h>

#include <cmath>

// Angle helpers, meter thresholds and what is drawn from the rotors' speeds, which the rotary cabinet's
// scene builders and its picture key share.
namespace qrv::ui3d::rotarymath
{
// The output levels above which the meter's parts are drawn: a part that appears or goes always paints.
inline constexpr float kHornBeamsMeter = 0.004f;  // the horn's beams and the room fronts they start
inline constexpr float kDrumBeamsMeter = 0.005f;
inline constexpr float kWooferGlowMeter = 0.015f;

// The rotors' speeds (rev/s) as the scene draws them: a rotor's rotation arc above kRotorArcHz and the
// RC-3's coasting ring above kCoastRingHz, each in an alpha that grows with the speed, and the horn's
// beams bent by its speed. The picture key holds these, not the speeds, so a rotor slowing within one
// drawn step asks for no frame.
inline constexpr float kRotorArcHz = 0.03f;
inline constexpr float kCoastRingHz = 0.02f;
inline float hornArcAlpha (float hz) { return juce::jlimit (0.28f, 0.78f, 0.26f + 0.085f * hz); }
inline float drumArcAlpha (float hz) { return juce::jlimit (0.28f, 0.78f, 0.26f + 0.09f * hz); }
inline float coastRingAlpha (float hz) { return juce::jlimit (0.12f, 0.55f, 0.14f * hz); }
inline float hornBeamBend (float hz) { return juce::jlimit (0.0f, 0.28f, 0.042f * hz); }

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
