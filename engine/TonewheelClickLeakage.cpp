/*
 * Adds generator leakage to the wheel targets and shapes the key click. With keys down the leakage
 * is crosstalk, otherwise an idle hum. For clicks, prepareClickSlice fixes the slice's constants
 * before the moving contacts are rendered, and colourClickBus then filters a manual's raw click
 * bus in place. Raw and coloured peaks gather in two members until updateKeyClickMeter turns them
 * into the meter level and clears them. prepareClickColouring must have set the fixed filter
 * corners first.
 */
#include "engine/TonewheelEngine.h"

#include "engine/KeyClickTables.h"
#include "engine/LeakageTables.h"
#include "engine/WheelLeakage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qrv
{
namespace
{
constexpr float kClickLevelOff = 0.001f;
constexpr float kMotorStopped = 0.001f;
constexpr float kLeakageOff = 0.001f;
constexpr float kMeterFloor = 0.0001f;
constexpr double kMeterFallSeconds = 0.065;
constexpr float kClickFilterRest = 1.0e-9f;

float clamp01 (float v) noexcept { return std::clamp (v, 0.0f, 1.0f); }
} // namespace

void TonewheelEngine::applyLeakageAndHum (int activeKeys)
{
    if (leakageLevel <= kLeakageOff) return;

    if (activeKeys > 0)
    {
        // While a chord and the leakage settings stay the same, a slice costs only this comparison
        // and the additions below.
        auto& memo = crosstalkMemo;
        // Compared bit for bit, so a reused result is exactly the one a fresh computation would give.
        const bool unchanged = memo.activeKeys == activeKeys && memo.level == leakageLevel && memo.tone == leakageTone
                               && memo.floor == leakageFloor && memo.spread == leakageSpread
                               && std::memcmp (memo.upperDrive.data(), upperWheelTarget.data(), sizeof (memo.upperDrive)) == 0
                               && std::memcmp (memo.lowerDrive.data(), lowerWheelTarget.data(), sizeof (memo.lowerDrive)) == 0;
        if (! unchanged)
        {
            const LeakageCoupling coupling = leakageCoupling (leakageLevel, leakageTone, leakageFloor, leakageSpread, activeKeys);
            memo.upperLeaked.fill (0.0f);
            memo.lowerLeaked.fill (0.0f);
            accumulateCrosstalk (upperWheelTarget, memo.upperLeaked, coupling);
            accumulateCrosstalk (lowerWheelTarget, memo.lowerLeaked, coupling);
            // Copied before the leakage is added to the targets, so the next comparison is against
            // the plain drive.
            memo.upperDrive = upperWheelTarget;
            memo.lowerDrive = lowerWheelTarget;
            memo.level = leakageLevel;
            memo.tone = leakageTone;
            memo.floor = leakageFloor;
            memo.spread = leakageSpread;
            memo.activeKeys = activeKeys;
        }
        for (size_t i = 0; i < (size_t) kNumWheels; ++i)
        {
            upperWheelTarget[i] += memo.upperLeaked[i];
            lowerWheelTarget[i] += memo.lowerLeaked[i];
        }
        return;
    }

    // No key down: the turning generator hums into the bass wheels through whatever drawbars are out.
    float upperSum = 0.0f, lowerSum = 0.0f;
    for (size_t j = 0; j < (size_t) kNumDrawbars; ++j)
    {
        upperSum += kDrawbarLoudnessWeights[j] * slice.upperGains[j];
        lowerSum += kDrawbarLoudnessWeights[j] * lowerRegistrationGains[j];
    }
    // The pedals count towards the total but have no share of their own; theirs falls to the lower
    // manual. With sums of 1 and 1 and pedal gains adding up to 2, the upper share is 0.25 and the
    // lower 0.75.
    const float total = upperSum + lowerSum + pedalRegistrationGains[0] + pedalRegistrationGains[1];
    const float amount = idleHumAmount (leakageLevel, leakageFloor, total, motorSpeedRatio);
    if (amount <= 0.0f) return;
    const float upperShare = clamp01 (upperSum / total);
    for (size_t h = 0; h < kIdleHumWeights.size(); ++h)
    {
        const size_t i = (size_t) kFirstHumWheel + h;
        upperWheelTarget[i] += amount * kIdleHumWeights[h] * upperShare;
        lowerWheelTarget[i] += amount * kIdleHumWeights[h] * (1.0f - upperShare);
    }
}

TonewheelEngine::ContactClickSetup TonewheelEngine::contactClickSetup (int wheel, int contact, float taperGain, float effectiveGain) const
{
    // A contact whose drawbar is in gets zero gain and thump.
    if (effectiveGain <= 0.0f) return {};
    const auto w = (size_t) wheel;
    ContactClickSetup setup;
    setup.gain = wheelLevel[w] * taperGain * effectiveGain * 1.08f * clickBrightness (wheel) * kBusbarWoodyClickWeight[(size_t) contact];
    // The thump of the closing spring depends on where the wheel's tooth stands as the contact lands.
    const int thumpSamples = std::max (16, (int) (0.0036 * sampleRate));
    // The sine moves the factor between 0.1 and 1. Dividing by the thump length, 172 samples at 48
    // kHz, makes value times length independent of the sample rate, except where the minimum of 16
    // applies.
    setup.thump = (0.55f + 0.45f * (float) std::sin (0.42 * contact + wheelSliceStartPhase[w])) * 0.76f / (float) thumpSamples;
    return setup;
}

void TonewheelEngine::prepareClickSlice()
{
    clickSlice.motor = clamp01 (motorSpeedRatio);
    // Clicks need both an audible level and a turning motor; the contact renderer skips its click
    // passes otherwise.
    clickSlice.active = keyClickLevel > kClickLevelOff && clickSlice.motor > kMotorStopped;
    clickSlice.colour = 0.65f + 0.7f * clickScrub;
    // A release setting of 0.55 gives 1; from 1.1 upwards the factor stays at 2.
    clickSlice.releaseFactor = std::clamp (clickRelease / 0.55f, 0.0f, 2.0f);
    clickSlice.breakSign = -0.78f * clickSlice.releaseFactor;
}

void TonewheelEngine::prepareClickColouring (double rate)
{
    // These corners depend on the rate alone. The two colour stages follow `clickColor` and are
    // set in colourClickBus.
    for (auto& f : clickColourFilters)
    {
        f.lowpass195.a = onePoleCoefficientAt (195.0, rate);
        f.lowpass52.a = onePoleCoefficientAt (52.0, rate);
    }
}

void TonewheelEngine::colourClickBus (int manual, float* clickBus, int n)
{
    ClickColourFilters& f = clickColourFilters[(size_t) manual];
    // A silent bus alone is not enough to stop: the filters run on until their tails have died
    // away. The skipped bus needs no write, as it is already zero.
    const bool busSilent = std::all_of (clickBus, clickBus + n, [] (float x) { return x == 0.0f; });
    if (busSilent && f.atRest (kClickFilterRest))
    {
        f.reset();
        return;
    }

    // The corner moves from 1340 Hz at colour 0 to 2690 Hz at colour 1.
    const float colourCoefficient = onePoleCoefficientAt (1340.0 + 1350.0 * clickColor, sampleRate);
    f.colourLow.a = colourCoefficient;
    f.colourLow2.a = colourCoefficient;
    // Colour trades thump for tick: from 0 to 1 the thump gain falls from 6.525 to 3.15 while the
    // tick gain rises from 5.3 to 13.78.
    const float thumpGain = 4.5f * (1.45f - 0.75f * clickColor);
    const float tickGain = 10.6f * (0.5f + 0.8f * clickColor);
    const float outGain = 0.38f * keyClickLevel * (2.0f * keyClickLevel + 0.94f);
    // Starts from the stored peak, so a second bus can raise it but not lower it.
    float peak = clickColouredPeak;
    for (int i = 0; i < n; ++i)
    {
        const float x = clickBus[i];
        const float s1 = f.lowpass195.process (x);
        const float hp = x - s1;
        // `s1 - s2` is the thump band, roughly 52 to 195 Hz; the tick is what lies above 195 Hz,
        // low-passed twice.
        const float s2 = f.lowpass52.process (s1);
        const float s4 = f.colourLow2.process (f.colourLow.process (hp));
        // The limiter sits before `outGain`, so the click level changes loudness without changing
        // the saturation.
        const float click = tanhApprox (1.15f * ((s1 - s2) * thumpGain + s4 * tickGain)) * outGain;
        peak = std::max (peak, 3.5f * std::abs (click));
        clickBus[i] = click;
    }
    clickColouredPeak = peak;
}

void TonewheelEngine::updateKeyClickMeter (int n)
{
    // Taking the peaks also clears them, so call this once per stretch of `n` samples, after the
    // buses are coloured.
    const float p = std::max (clickRawPeak, clickColouredPeak);
    clickRawPeak = 0.0f;
    clickColouredPeak = 0.0f;
    // Rises at once and falls exponentially: at 48 kHz the time constant is about 3120 samples, so
    // 312 samples without a peak leave about 90 percent.
    if (p > clickMeterEnvelope)
        clickMeterEnvelope = clamp01 (p);
    else
        clickMeterEnvelope *= (float) std::exp (-n / (double) std::max (1, (int) (kMeterFallSeconds * sampleRate)));
    // Ends the exponential tail at a true zero.
    if (clickMeterEnvelope < kMeterFloor) clickMeterEnvelope = 0.0f;
    keyClickPeakLevel.store (clickMeterEnvelope, std::memory_order_relaxed);
}

void TonewheelEngine::resetClickState()
{
    // The meter envelope is left alone and falls away through later meter updates.
    for (auto& f : clickColourFilters) f.reset();
    clickRawPeak = 0.0f;
    clickColouredPeak = 0.0f;
}
} // namespace qrv
