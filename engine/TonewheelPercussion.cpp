#include "engine/TonewheelEngine.h"

#include "engine/PercussionTables.h"

#include <algorithm>
#include <cmath>

namespace qrv
{
namespace
{
// Time constants of the keyer's charge: the fast and slow decay capacitors and the recharge after the manual goes idle.
constexpr double kFastDecaySeconds = 0.0432;
constexpr double kSlowDecaySeconds = 0.1235;
constexpr double kRechargeSeconds = 0.035;
constexpr double kKickSeconds = 0.0085;
constexpr float kMinDecayScale = 0.35f;
constexpr float kMaxDecayScale = 2.0f;

constexpr float kNormalStrike = 0.012f;
constexpr float kSoftStrike = 0.007f;
constexpr float kChargeEmpty = 0.00001f;
// A moving tap after the last key is up still sounds while a 1' contact holds the keyer, until the charge is nearly spent.
constexpr float kLingeringTapCharge = 0.02f;

float clamp01 (float v) noexcept { return std::clamp (v, 0.0f, 1.0f); }

// Percussion level of a tap: undoes the tapering gain 72 / (R + 48) to the tapering resistance R, then takes the
// keyer's own divider 36 / (R + 12), scaled by 20/27.
float tapGain (float taperSum) noexcept
{
    if (taperSum <= 0.000001f) return 0.0f;
    const float r = std::max (72.0f / taperSum - 48.0f, 4.0f);
    return 36.0f / (r + 12.0f) * (20.0f / 27.0f);
}
} // namespace

void TonewheelEngine::setPercussionFastDecay (bool fast)
{
    if (fast == percussionFast) return;
    percussionFast = fast;
    updatePercussionCoefficients();
}

void TonewheelEngine::setPercCutoffDecay (float scale)
{
    if (! std::isfinite (scale)) return; // a NaN scale would turn the keyer's decay, and with it the bus, into NaNs
    const float s = std::clamp (scale, kMinDecayScale, kMaxDecayScale);
    if (std::abs (s - percCutoffDecay) <= 0.0001f) return;
    percCutoffDecay = s;
    updatePercussionCoefficients();
}

void TonewheelEngine::updatePercussionCoefficients()
{
    const double fs = sampleRate;
    const double decaySeconds = std::clamp (percCutoffDecay, kMinDecayScale, kMaxDecayScale) * (percussionFast ? kFastDecaySeconds : kSlowDecaySeconds);
    percussionDecayCoef = (float) std::exp (-1.0 / (decaySeconds * fs));
    percussionRechargeCoef = (float) std::exp (-1.0 / (kRechargeSeconds * fs));
}

void TonewheelEngine::preparePercussionShaping (double rate)
{
    percussionKickDecay = (float) std::exp (-1.0 / (kKickSeconds * rate));
    percussionKickLowpass.a = onePoleCoefficientAt (135.0, rate);
    percussionInputLowpass.a = onePoleCoefficientAt (260.0, rate);
    percussionBodyLowpass.a = onePoleCoefficientAt (680.0, rate);
}

void TonewheelEngine::armPercussionStrike()
{
    percussionKick = (percussionSoft ? kSoftStrike : kNormalStrike) * percussionCharge * clamp01 (motorSpeedRatio);
}

float TonewheelEngine::percussionTapScale() const
{
    const float volume = (percussionFast ? 1.54f : 1.0f) * (percussionSoft ? 2.78f * percussionSoftVolume : 3.62f * percussionNormalVolume);
    // Every further key on the keyer's bus loads it a little.
    const float crowd = 1.0f / (1.0f + 0.06f * (float) (std::max (percussionKeyCount, 1) - 1));
    return volume * crowd;
}

float TonewheelEngine::percussionTapLevel (int wheel, float taperSum) const
{
    return wheelLevel[(size_t) wheel] * tapGain (taperSum) * percussionTapScale() * kPercussionWheelGains[(size_t) wheel];
}

void TonewheelEngine::updatePercussionWheelTargets()
{
    if (! percussionEnabled)
    {
        percussionWheelTarget.fill (0.0f);
        return;
    }
    const float scale = percussionTapScale();
    for (size_t i = 0; i < (size_t) kNumWheels; ++i)
    {
        float& target = percussionWheelTarget[i];
        if (target > 0.0f) target = wheelLevel[i] * tapGain (target) * scale * kPercussionWheelGains[i];
    }
}

float TonewheelEngine::movingTapPercussionGain (const ManualKeyState& key, int k, int wheel, float taperGain) const
{
    if (! percussionEnabled) return 0.0f;
    const bool testToneKey = slice.testTone && k == kTestToneKey;
    bool counts = key.keyDown || key.sustained || testToneKey;
    if (! counts && slice.upperHeldKeys == 0 && slice.upperOneFootMadeKeys > 0)
        counts = percussionCharge > kLingeringTapCharge;
    return counts ? percussionTapLevel (wheel, taperGain) : 0.0f;
}

void TonewheelEngine::processPercussionBus (float* percussionOut, int n)
{
    if (! percussionEnabled)
    {
        percussionCharge = 1.0f;
        percussionKick = 0.0f;
        // The taps still fading out carry neither the keyer's envelope nor its high-pass: keep them off the bus.
        if (percussionOut != nullptr) std::fill (percussionOut, percussionOut + n, 0.0f);
        return;
    }

    if (slice.upperHeldKeys == 0 && slice.upperOneFootMadeKeys == 0)
    {
        percussionCharge = 1.0f - (1.0f - percussionCharge) * std::pow (percussionRechargeCoef, (float) n);
        percussionKick = 0.0f;
        if (percussionOut != nullptr) std::fill (percussionOut, percussionOut + n, 0.0f);
        return;
    }

    if (percussionOut == nullptr)
    {
        percussionCharge *= std::pow (percussionDecayCoef, (float) n);
        if (percussionCharge < kChargeEmpty) percussionCharge = 0.0f;
        percussionKick = 0.0f;
        return;
    }

    if (percussionCharge <= kChargeEmpty)
    {
        std::fill (percussionOut, percussionOut + n, 0.0f);
        return;
    }

    // The Nyquist side wins at very low rates, where 0.42 fs falls below the 3.2 kHz floor.
    const double toneHz = std::min (std::max (4100.0 - 450.0 * warmth, 3200.0), 0.42 * sampleRate);
    percussionToneFilter.setup (toneHz, 1.0 / 1.32, sampleRate);
    for (int i = 0; i < n; ++i)
    {
        const float x = percussionOut[i];
        const float c = percussionCharge;
        const float keyer = 2.05f * c / (1.0f + 1.05f * c);
        const float kick = percussionKickLowpass.process (percussionKick);
        const float low = percussionInputLowpass.process (x);
        percussionKick = dsp::flushTiny (percussionKick * percussionKickDecay);
        const float y = ((x - low) * keyer + kick) * 0.23043478f;
        const float z = 4.6f * tanhApprox (y + 0.04f * y * y);
        const float v = z + 0.16f * percussionBodyLowpass.process (z);
        percussionToneFilter.process (v);
        percussionOut[i] = percussionToneFilter.low + 0.12f * percussionToneFilter.band;

        percussionCharge *= percussionDecayCoef;
        if (percussionCharge < kChargeEmpty)
        {
            percussionCharge = 0.0f;
            percussionKick = 0.0f;
            std::fill (percussionOut + i + 1, percussionOut + n, 0.0f);
            return;
        }
    }
}

void TonewheelEngine::resetPercussion()
{
    percussionCharge = 1.0f;
    percussionKick = 0.0f;
    percussionKickLowpass.reset();
    percussionInputLowpass.reset();
    percussionBodyLowpass.reset();
    percussionToneFilter.reset();
}
} // namespace qrv
