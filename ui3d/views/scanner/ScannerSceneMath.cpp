/*
 * Turns a rotor phase into light for the scanner scene. The phase is split into a stator plate and
 * a fraction towards the next one; that pair gives the glow of the plates around the rotor and,
 * through the mode's tap map, a read position that tapGlow compares with a tap number. Nothing is
 * kept between calls, and a non-finite phase gives dark plates and position 0.
 */
#include "ui3d/views/scanner/ScannerSceneMath.h"

#include <algorithm>
#include <cmath>

#include "ui3d/views/scanner/ScannerTables.h"

namespace qrv::ui3d::ScannerSceneMath
{
namespace
{
// u split into a whole plate b and a fraction t in [0, 1), whatever rounding did to u - floor(u).
void splitPlatePosition (float rotorPhase, int& b, float& t)
{
    const auto u = (double) kNumStatorPlates * (double) rotorPhase;
    const auto whole = std::floor (u);
    t = (float) (u - whole);
    b = (int) whole;
    if (t >= 1.0f)
    {
        // A tiny negative phase such as -1e-9 leaves a fraction that rounds to 1.0f; the carry
        // turns plate -1 into plate 0 with t = 0.
        t = 0.0f;
        ++b;
    }
    b = wrapPlate (b);
}
} // namespace

std::array<float, kNumStatorPlates> plateGlowWeights (float rotorPhase)
{
    std::array<float, kNumStatorPlates> glow {};
    if (! std::isfinite (rotorPhase))
        return glow;
    int b = 0;
    float t = 0.0f;
    splitPlatePosition (rotorPhase, b, t);
    const auto t2 = t * t, t3 = t2 * t;
    const float weights[4] = {
        0.35f * (1.0f - t) * (1.0f - t) * (1.0f - t) / 6.0f + 0.65f * (-t3 + 2.0f * t2 - t) / 2.0f,
        0.35f * (3.0f * t3 - 6.0f * t2 + 4.0f) / 6.0f + 0.65f * (3.0f * t3 - 5.0f * t2 + 2.0f) / 2.0f,
        0.35f * (-3.0f * t3 + 3.0f * t2 + 3.0f * t + 1.0f) / 6.0f + 0.65f * (-3.0f * t3 + 4.0f * t2 + t) / 2.0f,
        0.35f * t3 / 6.0f + 0.65f * (t3 - t2) / 2.0f,
    };
    // At t = 0 plate b gets about 0.883 and each direct neighbour 0.058.
    for (int i = 0; i < 4; ++i)
        glow[(size_t) wrapPlate (b - 1 + i)] = std::max (weights[i], 0.0f);
    return glow;
}

float scannerReadPosition (float rotorPhase, int vibratoMode)
{
    if (! std::isfinite (rotorPhase))
        return 0.0f;
    const auto& map = ScannerTables::tapMapForMode (std::max (vibratoMode, 0));
    int k = 0;
    float f = 0.0f;
    splitPlatePosition (rotorPhase, k, f);
    const auto t0 = (float) map[(size_t) ScannerTables::kPelzicStatorTapIdx[(size_t) k]];
    const auto t1 = (float) map[(size_t) ScannerTables::kPelzicStatorTapIdx[(size_t) wrapPlate (k + 1)]];
    // Phase 0.28125 is plate 4.5, which reads 4.5 in V1 and 10.5 in V3.
    return t0 + f * (t1 - t0);
}

float tapGlow (float pos, int tapNumber, bool liveAndTurning)
{
    if (! liveAndTurning)
        return 0.0f;
    // The light reaches zero about 2.08 tap numbers away.
    return 0.65f * std::clamp (1.0f - 0.48f * std::abs (pos - (float) tapNumber), 0.0f, 1.0f);
}
} // namespace qrv::ui3d::ScannerSceneMath
