/*
 * Sets up the generator's fixed wheel data and rate-dependent constants, and answers read-only
 * queries about single wheels. The constructor builds the wheels and seeded tolerances before it
 * derives phase increments, because those divide wheel frequencies and tooth counts by the sample
 * rate. A later prepare repeats only the rate-dependent part, then silences the levels and resets
 * the keys. Activity passes from the audio thread to readers through one relaxed atomic per wheel.
 */
#include "engine/TonewheelEngine.h"

#include "engine/WheelTables.h"

#include <algorithm>
#include <cmath>

namespace qrv
{
namespace
{
constexpr double kTwoPi = dsp::kTwoPi;
constexpr double kGoldenAngle = 2.399963229728653; // spreads the shafts' starting angles evenly

// Rates of the twelve gear-train wander modulators in Hz, by gear-ratio class.
constexpr std::array<double, 12> kShaftModulatorRates { 0.43, 0.57, 0.68, 0.79, 0.91, 1.04, 1.17, 1.29, 1.41, 1.53, 1.66, 1.79 };

// Fixed seeds give every engine the same wheel tolerances and contact offsets, so the sound
// repeats from one run to the next.
constexpr std::uint32_t kToleranceSeed = 1831565813u;
constexpr std::uint32_t kContactTimingSeed = 1893639334u;

// Smoothing time constants in seconds.
constexpr double kContactTau = 0.00085;
constexpr double kCrossfadeTau = 0.0022;
constexpr double kAmplitudeTau = 0.0009;

// Single-precision coefficient of a one-pole smoother, from a double tau * fs.
float smoothingCoefficient (double tau, double rate) { return 1.0f - std::exp (-1.0f / (float) (tau * rate)); }

bool validWheel (int wheel) { return wheel >= 0 && wheel < kNumWheels; }
} // namespace

TonewheelEngine::TonewheelEngine()
{
    // No lock is needed here, since no other thread can see the engine yet.
    for (int w = 0; w < kNumWheels; ++w)
        mirrorEditedWheel (w);
    buildWheels();
    buildFactoryTolerances();
    for (int j = 0; j < kNumDrawbars; ++j)
    {
        // The step is used directly as an index, so it must already lie within kTapGains.
        upperRegistrationGains[(size_t) j] = kTapGains[(size_t) upperRegistrationSteps[(size_t) j]];
        lowerRegistrationGains[(size_t) j] = kTapGains[(size_t) lowerRegistrationSteps[(size_t) j]];
    }
    for (int j = 0; j < kNumPedalDrawbars; ++j)
        pedalRegistrationGains[(size_t) j] = kTapGains[(size_t) pedalRegistrationSteps[(size_t) j]];
    wheelUserTrimGain.fill (1.0f);
    wheelUserH2Scale.fill (1.0f);
    wheelUserH3Scale.fill (1.0f);
    for (size_t k = 0; k < shaftModulatorPhase.size(); ++k)
        shaftModulatorPhase[k] = (double) k * dsp::kPi / 6.0;
    rebuildKeyToWheelMatrix();
    // Derives everything for the default rate, so the coefficients are usable before prepare is
    // called.
    setSampleRateConstants (sampleRate);
}

void TonewheelEngine::buildWheels()
{
    for (int i = 0; i < kNumWheels; ++i)
    {
        const auto w = (size_t) i;
        const int c = wheelNoteClass (i);
        const int o = wheelOctave (i);
        wheelTeethCount[w] = wheelTeeth (i);
        wheelFrequencies[w] = wheelNominalFrequency (i);
        // Starting phase in radians: c = 3 and o = 2 give pi/2 + 0.36, about 1.93.
        wheelToothPhase[w] = std::fmod (c * dsp::kPi / 6.0 + o * 0.18, kTwoPi);
        wheelShaftPhase[w] = std::fmod (i * kGoldenAngle, kTwoPi);
        wheelBaseLevel[w] = factoryWheelBaseLevel (i);
    }
}

void TonewheelEngine::buildFactoryTolerances()
{
    // Two draws per wheel, in wheel order: an added or removed draw would change the values of all
    // later wheels.
    Xorshift32 levels { kToleranceSeed };
    for (int i = 0; i < kNumWheels; ++i)
    {
        const auto w = (size_t) i;
        const std::uint32_t a = levels.next();
        // The low 16 bits map to -1..1, so the level varies by 4.5 % either way: 0 gives 0.955 and
        // 32768 gives exactly 1.
        wheelLevelTolerance[w] = 1.0f + 0.045f * ((float) (a & 0xFFFFu) / 32768.0f - 1.0f);
        const std::uint32_t b = levels.next();
        const float v = (float) (b & 0xFFFFu) / 65535.0f;
        // Depth (0.01 to 0.024) and second-harmonic skew share one draw, so a more eccentric wheel
        // also has the larger skew.
        wheelEccentricityDepth[w] = 0.01f + 0.014f * v;
        // Even wheels carry their second harmonic in opposite polarity.
        wheelH2Skew[w] = (0.82f + 0.36f * v) * (i % 2 == 0 ? -0.85f : 1.0f);
    }

    Xorshift32 timing { kContactTimingSeed };
    for (auto& key : contactTimingOffsets)
        for (int j = 0; j < kNumManualContacts; ++j)
        {
            const std::uint32_t d = timing.next();
            // Nominal order: the 1' spring touches first, the 16' last, 0.16 ms apart; plus the key's own scatter.
            key[(size_t) j] = (float) (d & 0xFFu) / 255.0f * 0.42f + (float) (8 - j) * 0.16f;
        }
}

void TonewheelEngine::setSampleRateConstants (double rate)
{
    sampleRate = rate;
    for (int i = 0; i < kNumWheels; ++i)
    {
        const auto w = (size_t) i;
        wheelPhaseIncrement[w] = kTwoPi * wheelFrequencies[w] / rate;
        // A shaft turns once per tooth count of cycles: 440 Hz on 16 teeth is 27.5 turns a second.
        // The floor of 2 keeps the divisor above zero.
        wheelShaftIncrement[w] = kTwoPi * (wheelFrequencies[w] / std::max (wheelTeethCount[w], 2)) / rate;
    }
    for (size_t k = 0; k < shaftModulatorIncrement.size(); ++k)
        shaftModulatorIncrement[k] = kTwoPi * kShaftModulatorRates[k] / rate;

    contactCoef = smoothingCoefficient (kContactTau, rate);
    crossfadeCoef = smoothingCoefficient (kCrossfadeTau, rate);
    // At 44100 Hz this is about 0.025 per sample. It must be set before the decay table below,
    // which is built from it.
    amplitudeCoef = smoothingCoefficient (kAmplitudeTau, rate);

    float decay = 1.0f;
    for (auto& d : amplitudeDecay)
    {
        decay *= 1.0f - amplitudeCoef;
        // Cutting to zero here keeps the running product from sinking into slow denormal floats;
        // later entries then stay zero.
        if (decay < 1.0e-30f) decay = 0.0f;
        d = decay;
    }

    upperToneStage.prepare (rate);
    lowerToneStage.prepare (rate);
    percussionDropFilter.setCutoff (415.7, rate);
    pedalLowpass360.a = onePoleCoefficientAt (360.0, rate);
    // The corner is capped at a fraction of the rate, so low sample rates keep it within the band.
    pedalLowpass6200.a = onePoleCoefficientAt (std::fmin (6200.0, kMaxCornerFraction * rate), rate);
    preparePercussionShaping (rate);
    prepareClickColouring (rate);
}

void TonewheelEngine::prepare (double newSampleRate)
{
    // Zero, negative and NaN rates all fail this test and fall back to 44100.
    const double rate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    setSampleRateConstants (rate);
    silenceWheelLevels();
    for (size_t k = 0; k < shaftModulatorPhase.size(); ++k)
        shaftModulatorPhase[k] = (double) k * dsp::kPi / 6.0;
    updatePercussionCoefficients();
    resetKeys (true);
}

double TonewheelEngine::getWheelFrequencyHz (int wheel) const
{
    return validWheel (wheel) ? wheelFrequencies[(size_t) wheel] : 0.0;
}

double TonewheelEngine::getTunedWheelFrequencyHz (int wheel, double tuneHz) const
{
    return tunedWheelFrequency (getWheelFrequencyHz (wheel), tuneHz);
}

int TonewheelEngine::getWheelTeethCount (int wheel) const
{
    return validWheel (wheel) ? wheelTeethCount[(size_t) wheel] : 0;
}

float TonewheelEngine::getWheelFactoryMvRms (int wheel) const
{
    return validWheel (wheel) ? kOrlemFactoryTgMvRms[(size_t) wheel] : 0.0f;
}

float TonewheelEngine::getWheelBaseLevel (int wheel) const
{
    return validWheel (wheel) ? wheelBaseLevel[(size_t) wheel] : 1.0f;
}

float TonewheelEngine::getWheelCurrentActivity (int wheel) const
{
    return validWheel (wheel) ? wheelActivity[(size_t) wheel].load (std::memory_order_relaxed) : 0.0f;
}

void TonewheelEngine::publishWheelActivity() noexcept
{
    for (size_t w = 0; w < (size_t) kNumWheels; ++w)
    {
        // Percussion is weighted by its present charge, so the published activity follows the
        // strike as it fades.
        float sum = upperWheelAmplitude[w] + lowerWheelAmplitude[w] + percussionWheelAmplitude[w] * percussionCharge;
        // The pedal array covers only the lowest wheels, so the index must be checked first.
        if (w < (size_t) kNumPedalWheels) sum += pedalWheelAmplitude[w];
        // A sum of 0.1 publishes 0.45; from about 0.22 upwards the value stays at 1.
        wheelActivity[w].store (std::clamp (4.5f * sum, 0.0f, 1.0f), std::memory_order_relaxed);
    }
}

int TonewheelEngine::getWheelBakeliteTerminal (int wheel) const
{
    if (! validWheel (wheel)) return 1;
    // Searches the strip table for the wheel. Its entries count wheels from 1, and so does the
    // returned terminal.
    for (int t = 0; t < kNumWheels; ++t)
        if (kBakeliteStripOrder[(size_t) t] == wheel + 1) return t + 1;
    return 1;
}

int TonewheelEngine::getWheelBakeliteStrip (int wheel) const
{
    if (! validWheel (wheel)) return 1;
    // Terminals 1 to kTerminalsPerStrip give strip 1, and the next one starts strip 2.
    return (getWheelBakeliteTerminal (wheel) - 1) / kTerminalsPerStrip + 1;
}

int TonewheelEngine::getWheelAtBakeliteTerminal (int terminal) const
{
    // Terminals count from 0 here, but getWheelBakeliteTerminal returns them from 1: subtract 1
    // before passing its result in. Out-of-range terminals give wheel 0.
    if (terminal < 0 || terminal >= kNumWheels) return 0;
    return kBakeliteStripOrder[(size_t) terminal] - 1;
}
} // namespace qrv
