#pragma once

#include "engine/DspPrimitives.h"

#include <cmath>

// The cabinet's valve power amplifier: a sagging, bass-heavy tanh stage whose gain follows the programme
// envelope; the RC-2 amplifier is hotter and harder. Owned by RotaryCabinet, audio thread.
namespace qrv
{
class CabinetPowerAmp
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept { envelope = 0.0f; bass.reset(); }

    // Once per block.
    void setDrive (float driveCurve, bool modelRc2) noexcept;

    inline float process (float a) noexcept;

private:
    float attack = 0.0f, release = 0.0f; // 1 - c of the envelope follower
    float envelopeRateScale = 1.0f, envelopeInputScale = 1.0f;
    float d = 0.0f;
    bool rc2 = false;
    float envelope = 0.0f;
    dsp::OnePole bass; // 60 Hz: the output transformer's low-frequency swing
};

inline float CabinetPowerAmp::process (float a) noexcept
{
    const float level = std::abs (a);
    const float rate = (level > envelope ? attack : release) * envelopeRateScale;
    envelope = dsp::flushTiny (envelope + rate * (level * envelopeInputScale - envelope));

    const float s0 = bass.process (a);
    const float x1 = (1.25f * d + 0.28f) * s0;
    float u = a - 0.24f * d * s0 + (x1 - dsp::fastTanh (x1)) * (0.28f * d + 0.02f);

    const float g = (1.0f + 0.08f * d * envelope) * (1.65f * d + 0.08f);
    u *= g;
    if (rc2) u += 0.16f * d * std::abs (u) * u;

    // tanh(u) / tanh(g) * (0.94 + 0.06 / sag), in one division.
    const dsp::TanhParts tu = dsp::fastTanhParts (u), tg = dsp::fastTanhParts (g);
    const float sag = 1.0f + (0.12f * d + 0.015f) * envelope;
    const float y = (tu.numerator * tg.denominator * (0.94f * sag + 0.06f)) / (tu.denominator * tg.numerator * sag);
    return rc2 ? 0.92f * y + 0.22f * d * s0 : y + 0.26f * d * s0;
}
} // namespace qrv
