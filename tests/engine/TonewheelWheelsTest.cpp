/*
 * Checks the generator's fixed wheel data (frequencies, teeth, base levels, tolerances, terminal
 * wiring) and how preparing and rendering treat its phases. Expected values are worked out here
 * and compared with the engine's getters or, where no getter is used, with its fields read
 * directly. Wheel arguments are zero-based indexes, while failure messages print index + 1, the
 * wheel number. Each test builds its own engines, so no state passes from one test to the next.
 */
#include "engine/TonewheelEngine.h"
#include "engine/WheelTables.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

namespace
{
using qrv::TonewheelEngine;

// Gear teeth as published for the generator, written out independently of the engine's table.
struct GearPair
{
    int driving, driven;
};
constexpr GearPair kGears[12] { { 85, 104 }, { 71, 82 }, { 67, 73 }, { 35, 36 }, { 103, 100 }, { 12, 11 },
                                { 37, 32 }, { 49, 40 }, { 48, 37 }, { 11, 8 }, { 67, 46 }, { 54, 35 } };

// Multiplies teeth by 20 and by the gear ratio of the wheel's class. Index 45 has class 9 and 2 <<
// 3 = 16 teeth, so 16 * 20 * 11 / 8 = 440 Hz.
double expectedWheelHz (int wheel)
{
    const bool high = wheel >= 84;
    // The last seven wheels do not restart at class 0: index 84 maps to class 5 and index 90 to
    // class 11. With wheel % 12 they would take the wrong ratios.
    const int cls = high ? wheel - 79 : wheel % 12;
    const int teeth = high ? 192 : 2 << (wheel / 12);
    return teeth * 20.0 * kGears[cls].driving / (double) kGears[cls].driven;
}

// Index 45 is the 440 Hz anchor, and twelve indexes make an octave.
double equalTemperedHz (int wheel) { return 440.0 * std::pow (2.0, (wheel - 45) / 12.0); }
} // namespace

TEST (TonewheelWheels, FrequenciesComeFromTheGearRatiosNotEqualTemperament)
{
    auto engine = std::make_unique<TonewheelEngine>();
    double previous = 0.0;
    int audiblyOffEqualTemperament = 0;
    for (int w = 0; w < qrv::kNumWheels; ++w)
    {
        const double hz = engine->getWheelFrequencyHz (w);
        EXPECT_NEAR (hz, expectedWheelHz (w), 1e-9 * hz) << "wheel " << w + 1;
        // Strictly rising order also covers the step from 128 to 192 teeth, where the frequency
        // goes from about 3949.7 Hz at index 83 to 4189.1 Hz at index 84.
        EXPECT_GT (hz, previous) << "wheel " << w + 1;
        previous = hz;
        // Gear ratios stay within about 2 cents of the tempered scale, but rarely on it.
        const double cents = qrvtest::centsBetween (hz, equalTemperedHz (w));
        EXPECT_LT (std::abs (cents), 2.5) << "wheel " << w + 1;
        // Class 9 below index 84 hits the tempered pitch exactly, for example 55 Hz at index 9, so
        // the count can't be expected to reach every wheel.
        if (std::abs (cents) > 0.1) ++audiblyOffEqualTemperament;
    }
    EXPECT_GT (audiblyOffEqualTemperament, 60);

    struct Case { int wheelNumber; double hz; double tolerance; };
    // Literal values guard against a mistake shared by the formula above and the engine. A
    // tolerance of 0.0 demands the exact double, which is possible because 440 and 4440 come out
    // as whole numbers.
    for (const Case c : { Case { 1, 32.6923, 1e-4 }, Case { 12, 61.7143, 1e-4 }, Case { 46, 440.0, 0.0 }, Case { 84, 3949.7143, 1e-4 },
                          Case { 85, 4189.0909, 1e-4 }, Case { 86, 4440.0, 0.0 }, Case { 91, 5924.5714, 1e-4 } })
        EXPECT_NEAR (engine->getWheelFrequencyHz (c.wheelNumber - 1), c.hz, c.tolerance) << "wheel " << c.wheelNumber;
}

TEST (TonewheelWheels, TeethDoubleEveryOctaveAndTheTopSevenWheelsHave192)
{
    auto engine = std::make_unique<TonewheelEngine>();
    for (int w = 0; w < qrv::kNumWheels; ++w)
    {
        const int expected = w >= 84 ? 192 : 2 << (w / 12);
        EXPECT_EQ (engine->getWheelTeethCount (w), expected) << "wheel " << w + 1;
    }
}

TEST (TonewheelWheels, BaseLevelsFollowTheFactoryModel)
{
    auto engine = std::make_unique<TonewheelEngine>();
    EXPECT_NEAR (engine->getWheelBaseLevel (0), 14.89f / 12.2f * 1.18f, 1e-5);
    EXPECT_NEAR (engine->getWheelBaseLevel (90), std::pow (10.0, -4.6 / 20.0), 1e-4);
    // Wheel 46: the middle-octave rule at s = 1.32 - 0.035 * 3, with 30 % of its measured +0.83 dB.
    EXPECT_NEAR (engine->getWheelBaseLevel (45), 1.215 * std::pow (10.0, 0.3 * 0.83 / 20.0), 1e-4);
    // Wheel 36: its measured deviation of 3.65 dB is limited to 0.65 dB.
    const double curve36 = std::pow (3.89 / 4.74, 0.52) * (1.32 + 0.16 * std::sin (11.0 / 18.0 * M_PI));
    // The curve gives about 1.327 and the limited 0.65 dB multiplies it by about 1.078, so roughly
    // 1.430 is expected. The full 3.65 dB would give about 2.02, far above the ceiling checked
    // below.
    EXPECT_NEAR (engine->getWheelBaseLevel (35), curve36 * std::pow (10.0, 0.65 / 20.0), 1e-4);
    for (int w = 0; w < qrv::kNumWheels; ++w)
    {
        // The bounds sit just outside the two end wheels: index 90 is at about 0.5888 and index 0
        // at about 1.4402. A change to either end's level is likely to need new bounds.
        EXPECT_GE (engine->getWheelBaseLevel (w), 0.588f) << "wheel " << w + 1;
        EXPECT_LE (engine->getWheelBaseLevel (w), 1.441f) << "wheel " << w + 1;
    }
}

TEST (TonewheelWheels, FactoryTolerancesStayInTheirRangesAndRepeatFromRunToRun)
{
    auto a = std::make_unique<TonewheelEngine>();
    auto b = std::make_unique<TonewheelEngine>();
    std::set<float> distinctTolerances;
    for (int w = 0; w < qrv::kNumWheels; ++w)
    {
        const auto i = (size_t) w;
        EXPECT_GE (a->wheelLevelTolerance[i], 0.955f);
        EXPECT_LE (a->wheelLevelTolerance[i], 1.045f);
        EXPECT_GE (a->wheelEccentricityDepth[i], 0.01f);
        EXPECT_LE (a->wheelEccentricityDepth[i], 0.024f + 1e-6f);
        // Even indexes store the skew negated and scaled by 0.85, so this undoes both before the
        // shared range check. A stored -0.85 at index 0 reads as 1.0, while odd indexes are taken
        // as stored.
        const float skew = w % 2 == 0 ? -a->wheelH2Skew[i] / 0.85f : a->wheelH2Skew[i];
        EXPECT_GE (skew, 0.82f - 1e-5f) << "wheel " << w + 1;
        EXPECT_LE (skew, 1.18f + 1e-5f) << "wheel " << w + 1;
        // Exact equality between two separately built engines means the tolerances must be
        // reproducible, not drawn afresh for each instance.
        EXPECT_EQ (a->wheelLevelTolerance[i], b->wheelLevelTolerance[i]);
        EXPECT_EQ (a->wheelH2Skew[i], b->wheelH2Skew[i]);
        distinctTolerances.insert (a->wheelLevelTolerance[i]);
    }
    // The range checks alone would pass if every wheel had the same tolerance, so this demands
    // real spread while leaving room for a few chance duplicates.
    EXPECT_GT (distinctTolerances.size(), 80u);
    for (int k = 0; k < qrv::kNumEngineKeys; ++k)
        for (int j = 0; j < qrv::kNumManualContacts; ++j)
        {
            // Removes the regular stagger, 1.28 for contact 0 and 0.16 less for each following
            // one, to leave the random part. That part may reach 0.42, more than one step, so
            // neighbouring contacts may swap order.
            const float scatter = a->contactTimingOffsets[(size_t) k][(size_t) j] - (8 - j) * 0.16f;
            EXPECT_GE (scatter, -1e-6f);
            EXPECT_LE (scatter, 0.42f + 1e-6f);
            EXPECT_EQ (a->contactTimingOffsets[(size_t) k][(size_t) j], b->contactTimingOffsets[(size_t) k][(size_t) j]);
        }
}

TEST (TonewheelWheels, BakeliteTerminalsMapBothWays)
{
    auto engine = std::make_unique<TonewheelEngine>();
    std::set<int> terminals;
    for (int w = 0; w < qrv::kNumWheels; ++w)
    {
        const int terminal = engine->getWheelBakeliteTerminal (w);
        terminals.insert (terminal);
        // Terminals count from 1 but the reverse lookup takes a zero-based position, hence the -
        // 1. The round trip must return the same wheel.
        EXPECT_EQ (engine->getWheelAtBakeliteTerminal (terminal - 1), w);
        EXPECT_EQ (engine->getWheelBakeliteStrip (w), (terminal - 1) / 24 + 1);
    }
    EXPECT_EQ (terminals.size(), 91u);
    EXPECT_EQ (engine->getWheelAtBakeliteTerminal (0), 84);
    EXPECT_EQ (engine->getWheelBakeliteStrip (84), 1);
    // Terminals 1..24, 25..48, 49..72 and 73..91 make up strips 1 to 4.
    EXPECT_EQ (engine->getWheelBakeliteStrip (engine->getWheelAtBakeliteTerminal (23)), 1);
    EXPECT_EQ (engine->getWheelBakeliteStrip (engine->getWheelAtBakeliteTerminal (24)), 2);
    EXPECT_EQ (engine->getWheelBakeliteStrip (engine->getWheelAtBakeliteTerminal (71)), 3);
    EXPECT_EQ (engine->getWheelBakeliteStrip (engine->getWheelAtBakeliteTerminal (72)), 4);
    EXPECT_EQ (engine->getWheelBakeliteStrip (engine->getWheelAtBakeliteTerminal (90)), 4);
}

TEST (TonewheelWheels, OutOfRangeWheelsGiveNeutralValues)
{
    auto engine = std::make_unique<TonewheelEngine>();
    for (int w : { -1, 91, 1000 })
    {
        EXPECT_EQ (engine->getWheelFrequencyHz (w), 0.0);
        EXPECT_EQ (engine->getWheelTeethCount (w), 0);
        EXPECT_EQ (engine->getWheelFactoryMvRms (w), 0.0f);
        EXPECT_EQ (engine->getWheelBaseLevel (w), 1.0f);
        EXPECT_EQ (engine->getWheelCurrentActivity (w), 0.0f);
        // Terminal 1 and, below, wheel index 0 are also genuine answers, so callers can't use them
        // to detect a bad index.
        EXPECT_EQ (engine->getWheelBakeliteTerminal (w), 1);
        EXPECT_EQ (engine->getWheelBakeliteStrip (w), 1);
        EXPECT_EQ (engine->getWheelAtBakeliteTerminal (w), 0);
    }
    EXPECT_EQ (engine->getWheelFactoryMvRms (0), 14.89f);
    EXPECT_EQ (engine->getWheelFactoryMvRms (90), 6.36f);
}

TEST (TonewheelWheels, PrepareWithoutARateUses44100AndKeepsThePhases)
{
    auto zero = std::make_unique<TonewheelEngine>();
    auto reference = std::make_unique<TonewheelEngine>();
    // A valid rate goes first so that the zero rate has to replace it with 44100 rather than leave
    // 48000 in place.
    zero->prepare (48000.0);
    zero->prepare (0.0);
    reference->prepare (44100.0);
    EXPECT_EQ (zero->sampleRate, 44100.0);
    EXPECT_EQ (zero->wheelPhaseIncrement, reference->wheelPhaseIncrement);
    EXPECT_EQ (zero->wheelShaftIncrement, reference->wheelShaftIncrement);
    EXPECT_EQ (zero->contactCoef, reference->contactCoef);
    EXPECT_EQ (zero->amplitudeCoef, reference->amplitudeCoef);
    // Increments are radians per sample: 440 Hz at 44100 gives about 0.0627.
    EXPECT_NEAR (reference->wheelPhaseIncrement[45], 2.0 * M_PI * 440.0 / 44100.0, 1e-15);
    EXPECT_NEAR (reference->crossfadeCoef, 1.0 - std::exp (-1.0 / (0.0022 * 44100.0)), 1e-6);

    // Phases run freely from construction on: prepare does not restart them, and idle rendering advances them.
    auto engine = std::make_unique<TonewheelEngine>();
    engine->prepare (48000.0);
    // This is a copy, so the render below can't change it.
    const auto before = engine->wheelToothPhase;
    EXPECT_EQ (before, reference->wheelToothPhase);
    float out[256];
    engine->renderBlock (out, nullptr, nullptr, 256, false);
    for (int w = 0; w < qrv::kNumWheels; ++w)
    {
        // Nominal advance, give or take the gear train's wander (well under 0.1 %).
        const double advance = 256 * engine->wheelPhaseIncrement[(size_t) w];
        // The remainder folds whole turns away, since a stored phase may have been wrapped. Index
        // 90 advances about 198.5 radians in this block, over 31 turns, and the tolerance grows
        // with that distance.
        EXPECT_NEAR (std::remainder (engine->wheelToothPhase[(size_t) w] - before[(size_t) w] - advance, 2.0 * M_PI), 0.0, 0.001 * advance)
            << "wheel " << w + 1;
    }
}
