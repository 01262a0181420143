/*
 * Puts the deck's tick under strain in three ways: with non-finite and huge values in the fields
 * it reads, over ten simulated hours, and in alternation with audio blocks under a guard that
 * counts locks and heap calls. The first two tests write the processor's fields directly, tick
 * through DeckFixture and hand the deck to expectSane, which holds the limits its state must keep.
 * The third renders real notes through ProcessorHarness, so its telemetry comes from the audio
 * code.
 */
#include "DeckFixture.h"
#include "processor/ProcessorHarness.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using qrv::ui3d::ViewTab;
using qrvtest::DeckFixture;

constexpr double kTwoPi = juce::MathConstants<double>::twoPi;

// The limits are written as conditions that must be true, since a comparison with NaN is false and
// a NaN therefore fails them. The text in what names the source and value being tried.
void expectSane (const qrv::ui3d::OpenLid3DDeckComponent& deck, const std::string& what)
{
    EXPECT_TRUE (deck.outputMeter >= 0.0f && deck.outputMeter <= 1.0f) << what << ": meter " << deck.outputMeter;
    EXPECT_TRUE (deck.shaftPhase >= 0.0 && deck.shaftPhase < kTwoPi) << what << ": shaft " << deck.shaftPhase;
    // ASSERT leaves this helper at the first bad wheel, so one fault does not print 91 failures.
    // The calling test still goes on, but the checks below are skipped for that call.
    for (float w : deck.wheelRotationPhase)
        ASSERT_TRUE (w >= 0.0f && w < (float) kTwoPi) << what << ": wheel " << w;
    EXPECT_TRUE (std::isfinite (deck.hornAngle) && std::isfinite (deck.drumAngle)) << what;
    EXPECT_TRUE (std::isfinite (deck.cachedTuneHz)) << what;
    EXPECT_TRUE (deck.selectedWheel >= 0 && deck.selectedWheel <= 90) << what;
    const auto& k = deck.keyClickState;
    EXPECT_TRUE (k.lastKeyIndex >= 0 && k.lastKeyIndex <= 60) << what;
    // Only finiteness is asked of these: a huge finite input such as 1e30 may pass through, but
    // NaN and infinity may not.
    for (float v : { k.lastKeyVelocity, k.keyClickPeakLevel, k.motorRpm, deck.rotaryState.hornSpeedHz, deck.rotaryState.drumSpeedHz,
                     deck.rotaryState.micDistance, deck.rotaryState.kestroDirectDiBlend, deck.consoleState.scannerPhase,
                     deck.consoleState.swellPosition, deck.consoleState.motorStartContact, deck.scannerState.chorusMixDepth })
        EXPECT_TRUE (std::isfinite (v)) << what;
}

// Each value the tick reads from the audio side, and how a test writes it.
struct Source
{
    const char* name;
    std::function<void (NewProjectAudioProcessor&, float)> write;
    // Written back after the wild values. For masterTuneHz it has to be 440, because the recovery
    // checks expect cachedTuneHz to return to that.
    float normal;
};

TEST (DeckRobustness, WildPublishedValuesNeitherCrashNorStick)
{
    // The lastKeyIndex entry has to turn a float into an int, and C++ leaves that undefined when
    // the value does not fit. Finite values are clamped first, so 1e30 becomes 2000000000, and NaN
    // or infinity becomes -7; both lie outside the key range 0 to 60.
    const Source sources[] {
        { "motorSpeed", [] (NewProjectAudioProcessor& p, float v) { p.motor.motorSpeed = v; }, 1.0f },
        { "motorStartContact", [] (NewProjectAudioProcessor& p, float v) { p.motor.motorStartContact = v; }, 0.0f },
        { "motorRunLevel", [] (NewProjectAudioProcessor& p, float v) { p.motor.motorRunLevel = v; }, 1.0f },
        { "outputLevel", [] (NewProjectAudioProcessor& p, float v) { p.outputLevel = v; }, 0.5f },
        { "swellPosition", [] (NewProjectAudioProcessor& p, float v) { p.swellPosition = v; }, 0.5f },
        { "percussionBusLevel", [] (NewProjectAudioProcessor& p, float v) { p.percussionBusLevel = v; }, 0.1f },
        { "keyClickFlashLevel", [] (NewProjectAudioProcessor& p, float v) { p.keyClickFlashLevel = v; }, 0.1f },
        { "chorusMixDepth", [] (NewProjectAudioProcessor& p, float v) { p.chorusMixDepth = v; }, 0.5f },
        { "kestroDirectDiBlend", [] (NewProjectAudioProcessor& p, float v) { p.kestroDirectDiBlend = v; }, 0.2f },
        { "masterTuneHz", [] (NewProjectAudioProcessor& p, float v) { p.engine.masterTuneHz = v; }, 440.0f },
        { "lastKeyVelocity", [] (NewProjectAudioProcessor& p, float v) { p.engine.lastKeyVelocity = v; }, 0.8f },
        { "keyClickPeakLevel", [] (NewProjectAudioProcessor& p, float v) { p.engine.keyClickPeakLevel = v; }, 0.2f },
        { "lastKeyIndex", [] (NewProjectAudioProcessor& p, float v) { p.engine.lastKeyIndex = std::isfinite (v) ? (int) std::clamp (v, -2e9f, 2e9f) : -7; }, 24.0f },
        { "scannerPhase", [] (NewProjectAudioProcessor& p, float v) { p.vibrato.scannerPhase = v; }, 0.3f },
        { "hornPhase", [] (NewProjectAudioProcessor& p, float v) { p.cabinet.hornPhase = v; }, 0.3f },
        { "drumPhase", [] (NewProjectAudioProcessor& p, float v) { p.cabinet.drumPhase = v; }, 0.6f },
        { "hornSpeedHz", [] (NewProjectAudioProcessor& p, float v) { p.cabinet.hornSpeedHz = v; }, 6.7f },
        { "drumSpeedHz", [] (NewProjectAudioProcessor& p, float v) { p.cabinet.drumSpeedHz = v; }, 5.8f },
        { "micDistance", [] (NewProjectAudioProcessor& p, float v) { p.cabinet.micDistance = v; }, 0.3f },
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float wild[] { std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e30f, -1e30f };

    for (const auto& source : sources)
    {
        // A fresh organ for each source, so damage left by one cannot hide or cause a failure
        // under the next name.
        DeckFixture f;
        auto& deck = *f.deck;
        auto& p = *f.processor;
        p.setRotaryEnabled (true);
        for (float value : wild)
        {
            source.write (p, value);
            for (int tab = 0; tab < 7; ++tab)
            {
                deck.setViewTab ((ViewTab) tab);
                // The second tick starts from whatever state the first one left after reading the
                // wild value.
                f.tickAfter (16.0);
                f.tickAfter (16.0);
            }
            expectSane (deck, std::string (source.name) + " = " + std::to_string (value));
        }

        // Back to normal: everything moves again.
        source.write (p, source.normal);
        // The shaft, meter and horn checks below need these three at working values, whichever
        // source is being tried.
        p.motor.motorSpeed = 1.0f;
        p.outputLevel = 0.5f;
        p.cabinet.hornSpeedHz = 6.7f;
        deck.setViewTab (ViewTab::Rotary);
        // One tick with normal values comes before the baseline, which keeps the jump back from
        // the wild value out of the movement measured next.
        f.tickAfter (16.0);
        const double shaft = deck.shaftPhase, horn = deck.hornAngle;
        const float meter = deck.outputMeter;
        // A tenth of a turn forward, wrapped to stay below 1: 0.3 becomes 0.4, and 0.95 becomes
        // 0.05. hornAngle must grow in both cases.
        p.cabinet.hornPhase = (float) std::fmod (p.cabinet.hornPhase + 0.1, 1.0);
        f.tickAfter (16.0);
        EXPECT_NE (deck.shaftPhase, shaft) << source.name;
        EXPECT_GT (deck.hornAngle, horn) << source.name;
        // A meter already at full scale cannot rise, so there it only has to stay at exactly 1.
        EXPECT_TRUE (meter < 1.0f ? deck.outputMeter > meter : deck.outputMeter == 1.0f) << source.name;
        EXPECT_FLOAT_EQ ((float) deck.cachedTuneHz, 440.0f) << source.name;
        expectSane (deck, std::string (source.name) + " after");
    }
}

// Ten hours at 20 ticks a second, the audio side turning the rotors (the drum backwards).
TEST (DeckRobustness, TenHoursKeepPhasesWrappedAndAnglesOnTheSummedTurns)
{
    DeckFixture f;
    auto& deck = *f.deck;
    auto& p = *f.processor;
    p.setRotaryEnabled (true);
    p.motor.motorSpeed = 1.0f;
    f.tickAfter (50.0);

    const double hornStart = deck.hornAngle, drumStart = deck.drumAngle;
    long double hornTurns = 0.0L, drumTurns = 0.0L;
    float horn = p.cabinet.hornPhase, drum = p.cabinet.drumPhase;
    // The true phases run in double and are published as floats. The reference turns are summed
    // from the floats, since those are all the deck gets to see.
    double hornTrue = horn, drumTrue = drum;
    constexpr int kTicks = 10 * 3600 * 20;
    for (int i = 0; i < kTicks; ++i)
    {
        // The horn moves 6.7 * 0.05 = 0.335 turn a tick and the drum 0.29 backwards. Both stay
        // under half a turn, without which the direction could not be told from two phases. The
        // drum adds 1 before fmod because fmod keeps the sign of its argument: 0.1 - 0.29 + 1 =
        // 0.81.
        hornTrue = std::fmod (hornTrue + 6.7 * 0.05, 1.0);
        drumTrue = std::fmod (drumTrue - 5.8 * 0.05 + 1.0, 1.0);
        const auto newHorn = (float) hornTrue, newDrum = (float) drumTrue;
        // Takes the shorter way round. Horn 0.9 to 0.235 differs by -0.665 and counts as +0.335;
        // drum 0.1 to 0.81 differs by 0.71 and counts as -0.29.
        const auto turn = [] (double d) { return d < -0.5 ? d + 1.0 : (d > 0.5 ? d - 1.0 : d); };
        hornTurns += turn ((double) newHorn - (double) horn);
        drumTurns += turn ((double) newDrum - (double) drum);
        horn = newHorn;
        drum = newDrum;
        p.cabinet.hornPhase = horn;
        p.cabinet.drumPhase = drum;
        f.tickAfter (50.0);
    }
    // After 720000 ticks the horn has made about 241200 turns, some 1.5 million radians. A float
    // total has steps of 0.125 at that size, so this tolerance needs the angle summed in double.
    EXPECT_NEAR (deck.hornAngle - hornStart, (double) (kTwoPi * hornTurns), 1e-6);
    EXPECT_NEAR (deck.drumAngle - drumStart, (double) (kTwoPi * drumTurns), 1e-6);
    EXPECT_LT (deck.drumAngle, drumStart) << "the drum turned backwards";
    expectSane (deck, "ten hours");
}

TEST (DeckRobustness, TicksBetweenBlocksLeaveTheAudioThreadWithoutLocksOrHeapCalls)
{
    qrvtest::ProcessorHarness harness (48000.0, 512);
    auto& p = harness.processor();
    qrv::ui3d::OpenLid3DDeckComponent deck (p);
    deck.setSize (1184, 416);
    p.setRotaryEnabled (true);
    harness.render (4096, { qrvtest::noteOn (0, 1, 60), qrvtest::noteOn (0, 1, 64) });

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Fourteen rounds show each of the seven tabs twice.
    for (int round = 0; round < 14; ++round)
    {
        deck.setViewTab ((ViewTab) (round % 7));
        {
            // This guard ends with its block, so the tick's locks are counted apart from those of
            // processBlock. Only locks are checked for the tick; the audio block must make no heap
            // calls either.
            qrvtest::RealtimeGuard tickGuard;
            deck.tickAndPushTelemetry();
            EXPECT_EQ (tickGuard.locks(), 0) << "tab " << round % 7;
        }
        buffer.clear();
        qrvtest::RealtimeGuard audio;
        p.processBlock (buffer, midi);
        EXPECT_EQ (audio.heapCalls(), 0);
        EXPECT_EQ (audio.locks(), 0);
    }
    // Two held notes were started before the loop. Without sound the guards would have watched an
    // idle organ and proved little.
    EXPECT_GT (p.outputLevel.load(), 0.0f) << "the organ sounded";
}
} // namespace
