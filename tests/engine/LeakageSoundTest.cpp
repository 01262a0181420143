#include "engine/TonewheelEngine.h"
#include "support/EngineRender.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using qrvtest::noteOnAt;

constexpr double kRate = 48000.0;
const qrvtest::DrawbarSteps kAllOut { 8, 8, 8, 8, 8, 8, 8, 8, 8 };
const qrvtest::DrawbarSteps kAllIn { 0, 0, 0, 0, 0, 0, 0, 0, 0 };

int ms (double milliseconds) { return qrvtest::samplesFor (milliseconds * 0.001, kRate); }

// One second of the manuals after the attack has settled.
std::vector<float> steadySecond (qrv::TonewheelEngine& engine, std::vector<qrvtest::EngineEvent> events)
{
    return qrvtest::segment (qrvtest::manualsMix (qrvtest::renderEngine (engine, ms (1200), std::move (events))), ms (200), ms (1000));
}

// MIDI 48 at 16' sounds wheel 13 (65.41 Hz); a fifth above it, wheel 20 (98.000 Hz) picks up its crosstalk.
std::vector<float> sixteenFootC (float leakageLevel)
{
    auto engine = qrvtest::makePreparedEngine (kRate);
    engine->percussionEnabled = false;
    engine->leakageLevel = leakageLevel;
    // Wheel 1's third harmonic (98.08 Hz, itself a crosstalk target) would blur the 98 Hz line in a one-second window.
    engine->setWheelUserH3Scale (0, 0.0f);
    qrvtest::setUpperDrawbars (*engine, { 8, 0, 0, 0, 0, 0, 0, 0, 0 });
    return steadySecond (*engine, { noteOnAt (0, 48) });
}

double wheelLevelDb (const qrv::TonewheelEngine& engine, int wheel) { return 20.0 * std::log10 (engine.wheelLevel[(size_t) wheel]); }
} // namespace

TEST (LeakageSound, ASoundingWheelLeaksIntoTheWheelAFifthAbove)
{
    constexpr double kSourceHz = 65.406, kFifthHz = 98.0;
    const auto x = sixteenFootC (1.0f);
    const double source = qrvtest::partialLevelDb (x, kRate, kSourceHz, 0.2);
    const double leaked = qrvtest::partialLevelDb (x, kRate, kFifthHz, 0.05);

    // Full leakage, neutral spread, one key: 0.044 x 0.32 of the source's drive (-37.0 dB), scaled by the two
    // wheels' levels; the source's own loading adds about half a decibel.
    auto engine = qrvtest::makePreparedEngine (kRate);
    qrvtest::renderEngine (*engine, 64);
    const double expected = 20.0 * std::log10 (0.044 * 0.32) + wheelLevelDb (*engine, 19) - wheelLevelDb (*engine, 12);
    EXPECT_NEAR (leaked - source, expected, 1.0);
}

TEST (LeakageSound, NothingLeaksAtOrBelowTheThreshold)
{
    const auto off = sixteenFootC (0.0f);
    EXPECT_EQ (sixteenFootC (0.001f), off) << "at 0.001 the crosstalk and the hum are skipped altogether";
    const double leakedWhenOff = qrvtest::partialLevelDb (off, kRate, 98.0, 0.05);
    EXPECT_LT (leakedWhenOff, qrvtest::partialLevelDb (sixteenFootC (1.0f), kRate, 98.0, 0.05) - 40.0);
}

// With no key down the turning generator hums on wheels 4..27, most on wheels 5, 8 and 12, through the drawn drawbars.
TEST (LeakageSound, IdleHumFollowsItsWheelWeightsAndVanishesWithTheDrawbarsIn)
{
    struct Line
    {
        int wheel;
        double hz;
        double weight;
    };
    const Line lines[] { { 4, 41.2, 1.35 }, { 7, 49.0, 1.70464 }, { 11, 61.7143, 1.45714 } };

    auto drawn = qrvtest::makePreparedEngine (kRate);
    drawn->leakageLevel = 1.0f;
    drawn->leakageFloor = 1.0f;
    qrvtest::setUpperDrawbars (*drawn, kAllOut);
    qrvtest::setLowerDrawbars (*drawn, kAllOut);
    drawn->setPedalDrawbarSteps (8, 8);
    const auto hum = steadySecond (*drawn, {});

    const double reference = qrvtest::partialLevelDb (hum, kRate, lines[0].hz, 0.05);
    EXPECT_GT (reference, -80.0);
    for (const Line& line : lines)
    {
        const double expected = 20.0 * std::log10 (line.weight / lines[0].weight) + wheelLevelDb (*drawn, line.wheel) - wheelLevelDb (*drawn, lines[0].wheel);
        EXPECT_NEAR (qrvtest::partialLevelDb (hum, kRate, line.hz, 0.05) - reference, expected, 0.5) << "wheel index " << line.wheel;
    }

    auto closed = qrvtest::makePreparedEngine (kRate);
    closed->leakageLevel = 1.0f;
    closed->leakageFloor = 1.0f;
    qrvtest::setUpperDrawbars (*closed, kAllIn);
    qrvtest::setLowerDrawbars (*closed, kAllIn);
    closed->setPedalDrawbarSteps (0, 0);
    const auto silence = steadySecond (*closed, {});
    EXPECT_EQ (qrvtest::peakAbs (silence.data(), (int) silence.size()), 0.0);
}

// The crosstalk is kept from slice to slice while nothing it depends on changes; a kept one must be exactly
// what a fresh computation gives, through chord changes, every leakage control and the active-key count.
TEST (LeakageSound, KeptCrosstalkEqualsAFreshOne)
{
    using Manual = qrv::TonewheelEngine::Manual;
    auto kept = qrvtest::makePreparedEngine (kRate);
    auto fresh = qrvtest::makePreparedEngine (kRate);
    constexpr int kBlock = 16, kBlocks = 1500;
    std::vector<float> keptOut (3 * kBlocks * kBlock), freshOut (3 * kBlocks * kBlock);
    for (int b = 0; b < kBlocks; ++b)
    {
        for (auto* engine : { kept.get(), fresh.get() })
        {
            if (b == 0)
            {
                qrvtest::setUpperDrawbars (*engine, kAllOut);
                for (int note : { 36, 48, 55, 60, 67 }) engine->noteOn (note, 100, Manual::upper);
                engine->noteOn (41, 90, Manual::lower);
            }
            if (b == 300) engine->leakageTone = 0.9f;
            if (b == 400) engine->leakageFloor = 0.2f;
            if (b == 500) engine->leakageSpread = 0.9f;
            if (b == 600) engine->leakageLevel = 0.8f;
            if (b == 700) engine->noteOn (72, 100, Manual::upper);
            if (b == 900) engine->noteOff (48, Manual::upper);
            if (b == 1100) engine->setLowerDrawbarStep (0, 3);
        }
        fresh->crosstalkMemo.activeKeys = -1; // forget the last slice's crosstalk
        const auto at = (size_t) (3 * b * kBlock);
        kept->renderBlock (&keptOut[at], &keptOut[at + kBlock], &keptOut[at + 2 * kBlock], kBlock, false);
        fresh->renderBlock (&freshOut[at], &freshOut[at + kBlock], &freshOut[at + 2 * kBlock], kBlock, false);
    }
    EXPECT_EQ (std::memcmp (keptOut.data(), freshOut.data(), keptOut.size() * sizeof (float)), 0);
    EXPECT_GT (qrvtest::peakAbs (keptOut.data(), (int) keptOut.size()), 0.01);
}
