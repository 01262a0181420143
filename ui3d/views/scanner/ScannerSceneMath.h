#pragma once

#include <array>

// The pure functions behind the scanner scene: which stator plates glow under the rotor and where
// on the line box the scanner is reading.
namespace qrv::ui3d::ScannerSceneMath
{
constexpr int kNumStatorPlates = 16;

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
