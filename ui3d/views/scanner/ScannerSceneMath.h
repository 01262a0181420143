#pragma once

#include "ui3d/core/Vec3.h"

#include <array>
#include <cmath>

#include <juce_core/juce_core.h>

// The pure functions behind the scanner scene: which stator plates glow under the rotor, where on the
// line box the scanner is reading, and the axis the drum, the shaft and the motor turn about.
namespace qrv::ui3d::ScannerSceneMath
{
constexpr int kNumStatorPlates = 16;
constexpr float kPi = juce::MathConstants<float>::pi, kTwoPi = juce::MathConstants<float>::twoPi;
constexpr float kAxisY = -0.095f, kAxisZ = -0.02f;

// The point at x, radius r and angle a about the axis (or about another centre (yc, zc) along x).
inline Vec3 axisPoint (float x, float r, float a, float yc = kAxisY, float zc = kAxisZ)
{
    return { x, yc + r * std::cos (a), zc + r * std::sin (a) };
}

// Glow weight of each stator plate for a rotor position in turns: a blend of the cubic B-spline
// (0.35) and Catmull-Rom (0.65) weights over the four plates around the rotor, negatives cut.
std::array<float, kNumStatorPlates> plateGlowWeights (float rotorPhase);

// The read position on the line box, in tap-number units, for the rotor position and a mode.
float scannerReadPosition (float rotorPhase, int vibratoMode);

// Light of tap number n at read position pos (0 when the vibrato is not live or the motor stands).
float tapGlow (float pos, int tapNumber, bool liveAndTurning);

// A non-negative index modulo 16 for plate and tap indices of any sign.
inline int wrapPlate (int index)
{
    return ((index % kNumStatorPlates) + kNumStatorPlates) % kNumStatorPlates;
}
} // namespace qrv::ui3d::ScannerSceneMath
