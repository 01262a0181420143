/*
 * Works through a chunk in two passes: the first stores the driven input, its envelope and its
 * bass per sample, the second shapes the sound from those arrays alone. Envelope and bass filter
 * carry over between render calls, so chunks must come in playing order, after prepare and
 * setDrive.
 */
#include "engine/CabinetPowerAmp.h"

#include <cmath>

namespace qrv
{
void CabinetPowerAmp::prepare (double sampleRate) noexcept
{
    attack = dsp::onePoleCoefficient (0.0045, sampleRate);
    release = dsp::onePoleCoefficient (0.068, sampleRate);
    bass.a = dsp::onePoleLowpassCoefficient (60.0, sampleRate);
    reset();
}

void CabinetPowerAmp::reset() noexcept
{
    envelope = 0.0f;
    bass.reset();
}

void CabinetPowerAmp::setDrive (float driveCurve, bool modelRc2) noexcept
{
    d = driveCurve;
    rc2 = modelRc2;
    hardness = modelRc2 ? 0.16f * driveCurve : 0.0f;
    envelopeRateScale = modelRc2 ? 1.65f : 1.0f;
    envelopeInputScale = modelRc2 ? 0.7f : 1.0f;
}

void CabinetPowerAmp::render (const float* input, float inputGain, int n, float* out) noexcept
{
    // The envelope (fast attack, slow release) and the 60 Hz swing, sample by sample.
    float env = envelope;
    dsp::OnePole low = bass;
    for (int i = 0; i < n; ++i)
    {
        const float a = inputGain * input[i];
        const float level = std::abs (a);
        // The rate is picked by the unscaled level but the target is scaled: on the RC-2 a steady
        // level of 1 settles at 0.7, still at the attack rate.
        const float rate = (level > env ? attack : release) * envelopeRateScale;
        env = dsp::flushTiny (env + rate * (level * envelopeInputScale - env));
        drives[(size_t) i] = a;
        envelopes[(size_t) i] = env;
        basses[(size_t) i] = low.process (a);
    }
    envelope = env;
    bass = low;

    // The saturation itself holds no state, so this loop vectorises.
    const float bassDrive = 1.25f * d + 0.28f, bassCut = 0.24f * d, bassBend = 0.28f * d + 0.02f;
    const float gainBase = 1.65f * d + 0.08f, sagDrive = 0.08f * d, sagDepth = 0.12f * d + 0.015f;
    const float outScale = rc2 ? 0.92f : 1.0f, bassBack = rc2 ? 0.22f * d : 0.26f * d, hard = hardness;
    for (int i = 0; i < n; ++i)
    {
        const size_t k = (size_t) i;
        const float a = drives[k], e = envelopes[k], s0 = basses[k];
        const float x1 = bassDrive * s0;
        const dsp::TanhParts t1 = dsp::fastTanhParts (x1);
        // x1 - tanh(x1) is close to 0 for small swings, so only strong bass bends the signal.
        float u = a - bassCut * s0 + (x1 - t1.numerator / t1.denominator) * bassBend;
        // At zero drive g is still 0.08, which keeps the division by tanh(g) finite.
        const float g = (1.0f + sagDrive * e) * gainBase;
        u *= g;
        // Multiplying by |u| keeps the sign, so both half-waves harden alike: at hard = 0.16, -2
        // becomes -2.64.
        u += hard * std::abs (u) * u;
        // tanh(u) / tanh(g) * (0.94 + 0.06 / sag), in one division.
        const dsp::TanhParts tu = dsp::fastTanhParts (u), tg = dsp::fastTanhParts (g);
        const float sag = 1.0f + sagDepth * e;
        const float y = (tu.numerator * tg.denominator * (0.94f * sag + 0.06f)) / (tu.denominator * tg.numerator * sag);
        // This share of the bass skips the tanh, so it is not limited by it.
        out[i] = outScale * y + bassBack * s0;
    }
}
} // namespace qrv
