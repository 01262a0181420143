#include "engine/TonewheelEngine.h"
#include "support/EngineRender.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using qrv::TonewheelEngine;
using qrvtest::noteOffAt;
using qrvtest::noteOnAt;

constexpr double kRate = 48000.0;
constexpr int kMiddleC = 60;
constexpr int kMiddleCKey = kMiddleC - 24;
constexpr double kSecondOfMiddleC = 523.077; // wheel 49
constexpr double kThirdOfMiddleC = 784.0;    // wheel 56
constexpr int kOneFoot = 8;

int ms (double milliseconds) { return qrvtest::samplesFor (milliseconds * 0.001, kRate); }

// Level of the percussion just after a strike at sample 0, on the partial it sounds.
double strikeLevelDb (const std::vector<float>& percussion, double hz)
{
    return qrvtest::partialLevelDb (qrvtest::segment (percussion, ms (5), ms (20)), kRate, hz, 2.0);
}

// The keyer holds off its recharge while the manual's 1' busbar contact is still made.
bool oneFootMade (const TonewheelEngine::ManualKeyState& key)
{
    return key.contactState[kOneFoot] > TonewheelEngine::contactPending && key.contactLevel[kOneFoot] > 0.25f;
}
} // namespace

// Decay of the percussion in dB/s: 20 log10(e) over 43.2 ms (fast) or 123.5 ms (slow), times the decay scale.
TEST (Percussion, DecaySlopeFollowsSpeedAndScale)
{
    struct Case
    {
        bool fast;
        float scale;
        double dbPerSecond;
    };
    for (const Case c : { Case { true, 1.0f, 201.1 }, Case { false, 1.0f, 70.3 }, Case { true, 2.0f, 100.5 }, Case { false, 0.5f, 140.7 } })
    {
        auto engine = qrvtest::makePreparedEngine (kRate);
        engine->setPercussionFastDecay (c.fast);
        engine->setPercCutoffDecay (c.scale);
        const auto buses = qrvtest::renderEngine (*engine, ms (1200), { noteOnAt (0, kMiddleC) });
        // Measured where the charge is below a few per cent, so the keyer's gain follows the charge linearly.
        const double tau = (c.fast ? 0.0432 : 0.1235) * c.scale;
        const double slope = qrvtest::decaySlopeDbPerSecond (buses.percussion, kRate, 3.5 * tau, 8.0 * tau);
        EXPECT_NEAR (-slope, c.dbPerSecond, 0.02 * c.dbPerSecond) << "fast " << c.fast << ", scale " << c.scale;
    }
}

// After a long note has spent the charge, the next strike's level depends on how long the manual rested.
// The rest counts from the moment the keyer sees the manual idle: the released key's 1' contact holds it
// for about 4.3 ms after key-up, and the charge only starts to recover once that contact has opened.
TEST (Percussion, RestrikeRecoversWithTheRestAfterAllKeysAreUp)
{
    struct Case
    {
        double restMs;
        double relativeDb;
    };
    for (const Case c : { Case { 5.0, -12.4 }, Case { 35.0, -2.2 }, Case { 100.0, -0.25 }, Case { 200.0, 0.0 } })
    {
        auto played = qrvtest::makePreparedEngine (kRate);
        qrvtest::renderEngine (*played, ms (600), { noteOnAt (0, kMiddleC) }, { 16 });
        ASSERT_EQ (played->percussionCharge, 0.0f);
        played->noteOff (kMiddleC, qrvtest::Manual::upper);
        int elapsed = ms (600);
        while (oneFootMade (played->upperKeys[kMiddleCKey]))
        {
            qrvtest::renderEngine (*played, 16, {}, { 16 });
            elapsed += 16;
        }
        qrvtest::renderEngine (*played, ms (c.restMs), {}, { 16 });
        elapsed += ms (c.restMs);

        // The reference strikes a rested keyer with every wheel at the same phase as the re-strike.
        auto rested = qrvtest::makePreparedEngine (kRate);
        qrvtest::renderEngine (*rested, elapsed, {}, { 16 });

        double level[2] {};
        int i = 0;
        for (auto* engine : { played.get(), rested.get() })
        {
            // A slow decay keeps the measuring window's own fade out of the comparison.
            engine->setPercussionFastDecay (false);
            engine->setPercCutoffDecay (2.0f);
            level[i++] = strikeLevelDb (qrvtest::renderEngine (*engine, ms (30), { noteOnAt (0, kMiddleC) }).percussion, kThirdOfMiddleC);
        }
        EXPECT_NEAR (level[0] - level[1], c.relativeDb, 0.3) << c.restMs << " ms rest";
    }
}

TEST (Percussion, OnlyTheFirstKeyOfALegatoPhraseStrikes)
{
    constexpr int kE = 64;
    constexpr double kSecondOfE = 659.2; // wheel 53
    const int second = ms (300);
    const auto legato = [&] (bool detached) {
        auto engine = qrvtest::makePreparedEngine (kRate);
        engine->percussionThird = false;
        std::vector<qrvtest::EngineEvent> events { noteOnAt (0, kMiddleC), noteOnAt (second, kE) };
        if (detached) events.push_back (noteOffAt (second - ms (250), kMiddleC));
        const auto percussion = qrvtest::renderEngine (*engine, second + ms (30), events).percussion;
        return strikeLevelDb (qrvtest::segment (percussion, second, ms (30)), kSecondOfE);
    };
    const double struck = legato (true);
    EXPECT_GT (struck, -40.0);
    EXPECT_LT (legato (false), struck - 40.0) << "a key pressed while another is held only joins the fading percussion";
}

TEST (Percussion, SoundsTheSecondOrThirdHarmonicOfTheKey)
{
    for (const bool third : { false, true })
    {
        auto engine = qrvtest::makePreparedEngine (kRate);
        engine->percussionThird = third;
        engine->setPercussionFastDecay (false);
        engine->setPercCutoffDecay (2.0f);
        const auto percussion = qrvtest::renderEngine (*engine, ms (400), { noteOnAt (0, kMiddleC) }).percussion;
        const double expected = third ? kThirdOfMiddleC : kSecondOfMiddleC;
        // The search range holds both the second and the third, so the wrong one would be found if it were stronger.
        const double hz = qrvtest::peakFrequency (qrvtest::segment (percussion, ms (10), ms (380)), kRate, 0.6 * expected, 1.6 * expected);
        EXPECT_NEAR (qrvtest::centsBetween (hz, expected), 0.0, 1.5) << (third ? "third" : "second");
    }
}

TEST (Percussion, SoftIsQuieterAndFastIsLouder)
{
    const auto strike = [] (bool fast, float decayScale, bool soft) {
        auto engine = qrvtest::makePreparedEngine (kRate);
        engine->setPercussionFastDecay (fast);
        engine->setPercCutoffDecay (decayScale);
        engine->percussionSoft = soft;
        return strikeLevelDb (qrvtest::renderEngine (*engine, ms (30), { noteOnAt (0, kMiddleC) }).percussion, kThirdOfMiddleC);
    };
    EXPECT_NEAR (strike (false, 1.0f, true) - strike (false, 1.0f, false), -8.3, 0.3);
    // Fast at twice the decay time and slow at 0.7 of it fade alike (86.4 and 86.45 ms), leaving the volume step alone.
    EXPECT_NEAR (strike (true, 2.0f, false) - strike (false, 0.7f, false), 3.75, 0.3);
}

TEST (Percussion, UpperOneFootIsSilentUnderPercussionUnlessKept)
{
    constexpr double kOneFootOfMiddleC = 2092.31; // wheel 73
    struct Case
    {
        bool percussion;
        bool keepOneFoot;
        bool audible;
    };
    for (const Case c : { Case { true, false, false }, Case { false, false, true }, Case { true, true, true } })
    {
        auto engine = qrvtest::makePreparedEngine (kRate);
        engine->leakageLevel = 0.0f;
        engine->percussionEnabled = c.percussion;
        engine->percKeep9thMod = c.keepOneFoot;
        qrvtest::setUpperDrawbars (*engine, { 0, 0, 0, 0, 0, 0, 0, 0, 8 });
        const auto vibrato = qrvtest::renderEngine (*engine, ms (200), { noteOnAt (0, kMiddleC) }).vibrato;
        const double level = qrvtest::partialLevelDb (qrvtest::segment (vibrato, ms (50), ms (150)), kRate, kOneFootOfMiddleC, 2.0);
        if (c.audible) EXPECT_GT (level, -40.0) << "percussion " << c.percussion << ", keep " << c.keepOneFoot;
        else EXPECT_LT (level, -100.0) << "percussion " << c.percussion << ", keep " << c.keepOneFoot;
    }
}

TEST (Percussion, StrikeScalesWithChargeAndNeedsATurningMotor)
{
    struct Case
    {
        bool soft;
        float motor;
        float kick;
    };
    for (const Case c : { Case { false, 1.0f, 0.012f }, Case { true, 1.0f, 0.007f }, Case { false, 0.0f, 0.0f }, Case { false, 0.5f, 0.006f } })
    {
        auto engine = qrvtest::makePreparedEngine (kRate);
        engine->percussionSoft = c.soft;
        engine->motorSpeedRatio = c.motor;
        engine->noteOn (kMiddleC, 100, qrvtest::Manual::upper);
        EXPECT_FLOAT_EQ (engine->percussionKick, c.kick) << "soft " << c.soft << ", motor " << c.motor;
    }

    auto engine = qrvtest::makePreparedEngine (kRate);
    engine->percussionEnabled = false;
    engine->noteOn (kMiddleC, 100, qrvtest::Manual::upper);
    EXPECT_EQ (engine->percussionKick, 0.0f) << "no strike with percussion off";
}

// Switching percussion off (or leaving the B preset key) under held keys must not let the raw, unshaped
// tap through: 300 ms after a strike the fast percussion has faded by some 50 dB and must stay there.
TEST (Percussion, SwitchingOffUnderHeldKeysLeavesNoBurst)
{
    auto engine = qrvtest::makePreparedEngine (kRate);
    const auto before = qrvtest::renderEngine (*engine, ms (300), { noteOnAt (0, kMiddleC), noteOnAt (0, 64) }).percussion;
    const double decayedPeak = qrvtest::peakAbs (before.data() + ms (280), ms (20));
    engine->percussionEnabled = false;
    const auto after = qrvtest::renderEngine (*engine, ms (30), {}, { 128 }).percussion;
    EXPECT_LE (qrvtest::peakAbs (after.data(), (int) after.size()), decayedPeak);
    EXPECT_EQ (engine->percussionCharge, 1.0f);
}

TEST (Percussion, WithoutABusTheChargeStillDecaysAndRecharges)
{
    auto engine = qrvtest::makePreparedEngine (kRate);
    qrvtest::EngineRenderOptions noBus;
    noBus.percussionBus = false;
    qrvtest::renderEngine (*engine, ms (500), { noteOnAt (0, kMiddleC) }, noBus);
    EXPECT_LT (engine->percussionCharge, 0.001f);
    qrvtest::renderEngine (*engine, ms (200), { noteOffAt (0, kMiddleC) }, noBus);
    EXPECT_GT (engine->percussionCharge, 0.99f) << "the next phrase starts recharged";
}

TEST (Percussion, DecaySettersClampAndIgnoreNegligibleChanges)
{
    auto engine = qrvtest::makePreparedEngine (kRate);
    engine->setPercCutoffDecay (0.1f);
    EXPECT_FLOAT_EQ (engine->percCutoffDecay, 0.35f);
    EXPECT_FLOAT_EQ (engine->percussionDecayCoef, (float) std::exp (-1.0 / (0.35 * 0.0432 * kRate)));
    engine->setPercCutoffDecay (5.0f);
    EXPECT_FLOAT_EQ (engine->percCutoffDecay, 2.0f);

    engine->setPercCutoffDecay (1.0f);
    const float coefficient = engine->percussionDecayCoef;
    engine->setPercCutoffDecay (1.00005f);
    EXPECT_EQ (engine->percCutoffDecay, 1.0f);
    EXPECT_EQ (engine->percussionDecayCoef, coefficient);
    engine->setPercCutoffDecay (std::nanf (""));
    EXPECT_EQ (engine->percCutoffDecay, 1.0f);
    EXPECT_EQ (engine->percussionDecayCoef, coefficient);

    engine->setPercussionFastDecay (false);
    EXPECT_FLOAT_EQ (engine->percussionDecayCoef, (float) std::exp (-1.0 / (0.1235 * kRate)));
    EXPECT_FLOAT_EQ (engine->percussionRechargeCoef, (float) std::exp (-1.0 / (0.035 * kRate)));
}
