/*
 * Ticks a deck by hand and checks how one tick turns elapsed time and the processor's state into
 * rotation angles, a meter level and the records its views draw from. Each test writes processor
 * or deck fields, runs ticks or opens a tab, then reads the deck's fields. No test here renders
 * audio, so a value written to the processor stands until the test writes another. A running
 * deck's first tick counts as one frame however long the wait, so tests that measure elapsed time
 * spend that tick first.
 */
#include "DeckFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using qrv::ui3d::ViewTab;
using qrvtest::DeckFixture;

constexpr double kPi = juce::MathConstants<double>::pi;
constexpr double kTwoPi = 2.0 * kPi;

// The shaft at synchronous speed and 440 Hz turns 0.8 turn a second in the drawing.
constexpr double kShaftRadPerSecond = kTwoPi * 20.0 * 0.04;

// A deck whose motor runs at synchronous speed, the shaft at 0, as if no tick had run yet.
struct RunningDeck : DeckFixture
{
    RunningDeck()
    {
        processor->motor.motorSpeed = 1.0f;
        deck->shaftPhase = 0.0;
        deck->lastTickMs = 0.0;
    }
    double shaftStep (double ms)
    {
        const double before = deck->shaftPhase;
        tickAfter (ms);
        return deck->shaftPhase - before;
    }
};

TEST (DeckTick, TimeStepIsClampedAndOneFrameAfterAPause)
{
    RunningDeck f;
    EXPECT_NEAR (f.shaftStep (5000.0), kShaftRadPerSecond / 60.0, 1e-12) << "first tick: one frame";
    EXPECT_NEAR (f.shaftStep (2000.0), 0.08 * kPi, 1e-12) << "2 s apart: 50 ms";
    EXPECT_NEAR (f.shaftStep (50.0), 0.08 * kPi, 1e-12);
    EXPECT_NEAR (f.shaftStep (0.2), kShaftRadPerSecond * 0.001, 1e-12) << "0.2 ms apart: 1 ms";
    EXPECT_NEAR (f.shaftStep (-30.0), kShaftRadPerSecond * 0.001, 1e-12) << "a clock going back steps the least";

    // A change of visibility makes the next tick a first one again. Were the 60 s counted as a
    // gap, the limit of 50 ms would give three times the expected step.
    f.deck->setVisible (true);
    f.deck->setVisible (false);
    EXPECT_NEAR (f.shaftStep (60000.0), kShaftRadPerSecond / 60.0, 1e-12) << "after hide and show: one frame";

    f.processor->motor.motorSpeed = 0.0f;
    EXPECT_EQ (f.shaftStep (20.0), 0.0) << "a stopped motor turns nothing";
    const auto wheels = f.deck->wheelRotationPhase;
    f.tickAfter (20.0);
    EXPECT_EQ (f.deck->wheelRotationPhase, wheels);
}

TEST (DeckTick, WhilePacedATickASlowFrameHeldBackStepsItsWholeTime)
{
    namespace FramePacer3D = qrv::ui3d::FramePacer3D;
    RunningDeck f;
    // Spends the first tick, which would count as one frame and hide the 120 ms measured next.
    f.shaftStep (0.0);
    // Frames of 100 ms: one at most every 200 ms, and a tick may wait for one of them.
    for (int i = 0; i < 60; ++i)
        FramePacer3D::framePainted (f.clock.now(), f.clock.now() + 100.0);
    EXPECT_NEAR (f.shaftStep (120.0), kShaftRadPerSecond * 0.12, 1e-12) << "held back 120 ms";
    EXPECT_NEAR (f.shaftStep (2000.0), kShaftRadPerSecond * (0.2 + 1.0 / 60.0), 1e-9) << "a stall: the interval and a tick at most";
    // The pacer's state belongs to no deck, so without this reset the slow frames could also reach
    // the tests that follow.
    FramePacer3D::reset();
    EXPECT_NEAR (f.shaftStep (120.0), 0.08 * kPi, 1e-12) << "frames quick again: 50 ms at most";
}

TEST (DeckTick, WheelsTurnAtTheirOwnRateAndTheCachesFollowTheTune)
{
    RunningDeck f;
    auto& deck = *f.deck;
    auto& engine = f.processor->engine;
    for (int w : { 0, 45, 90 })
    {
        EXPECT_EQ (deck.wheelFrequencyHz[(size_t) w], (float) engine.getWheelFrequencyHz (w));
        EXPECT_EQ (deck.wheelTeeth[(size_t) w], engine.getWheelTeethCount (w));
    }
    deck.wheelRotationPhase.fill (0.0f);
    f.tickAfter (50.0);
    // This is the deck's first tick, so 1/60 s counts here and not the 50 ms passed. The frequency
    // is divided by the teeth because each tooth going by is one cycle.
    const double expected45 = std::fmod (kTwoPi * engine.getWheelFrequencyHz (45) / engine.getWheelTeethCount (45) * 0.04 * (1.0 / 60.0), kTwoPi);
    EXPECT_NEAR (deck.wheelRotationPhase[45], expected45, 1e-5);

    // A wheel whose cached teeth count is 0 counts one tooth.
    deck.wheelTeeth[3] = 0;
    deck.wheelFrequencyHz[3] = 10.0f;
    deck.wheelRotationPhase[3] = 0.0f;
    f.tickAfter (50.0);
    EXPECT_NEAR (deck.wheelRotationPhase[3], kTwoPi * 10.0 * 0.04 * 0.05, 1e-6);

    deck.wheelFrequencyHz[0] = -1.0f;
    engine.masterTuneHz = 440.0005f;
    f.tickAfter (16.0);
    EXPECT_EQ (deck.cachedTuneHz, 440.0f) << "below 0.001 Hz the caches stay";
    EXPECT_EQ (deck.wheelFrequencyHz[0], -1.0f);
    EXPECT_EQ (deck.wheelTeeth[3], 0);

    // The nearest float lies about 0.00101 above 440, so the difference does reach the 0.001 Hz
    // that refreshes the caches.
    engine.masterTuneHz = 440.001f;
    f.tickAfter (16.0);
    EXPECT_EQ (deck.cachedTuneHz, 440.001f);
    EXPECT_FLOAT_EQ (deck.wheelFrequencyHz[0], (float) (engine.getWheelFrequencyHz (0) * 440.001f / 440.0)) << "as it sounds at that tune";
    EXPECT_EQ (deck.wheelTeeth[3], engine.getWheelTeethCount (3));
}

// The cabinet on, its rotors published as turning at these speeds, the deck seeded.
struct RotorDeck : DeckFixture
{
    RotorDeck()
    {
        processor->setRotaryEnabled (true);
        publish (0.25f, 0.5f, 6.7f, 5.8f);
        tickAfter (50.0);
    }
    // Phases are in turns, speeds in turns a second. A tick with nothing new published finds the
    // phases where they were, which the deck counts as a still tick.
    void publish (float horn, float drum, float hornHz, float drumHz)
    {
        processor->cabinet.hornPhase = horn;
        processor->cabinet.drumPhase = drum;
        processor->cabinet.hornSpeedHz = hornHz;
        processor->cabinet.drumSpeedHz = drumHz;
    }
};

TEST (DeckTick, RotorAnglesSeedFollowTheShorterWayAndFreeRunWhenTheAudioStalls)
{
    {
        DeckFixture f;  // construction seeded the angles from the cabinet's initial phases
        const double h = f.processor->cabinet.hornPhase, d = f.processor->cabinet.drumPhase;
        EXPECT_TRUE (f.deck->rotorAnglesSeeded);
        EXPECT_NEAR (f.deck->hornAngle, kTwoPi * h, 1e-9);
        // The drum's angle is its phase less a whole turn, the same position kept at or below 0: a
        // phase of 0.25 gives -1.5 pi. Phase 0 stays 0.
        EXPECT_NEAR (f.deck->drumAngle, d > 0.0 ? kTwoPi * (d - 1.0) : 0.0, 1e-9);
    }

    RotorDeck f;
    auto& deck = *f.deck;
    f.publish (0.98f, 0.5f, 6.7f, 5.8f);
    f.tickAfter (50.0);
    const double horn = deck.hornAngle;
    f.publish (0.02f, 0.5f, 6.7f, 5.8f);
    f.tickAfter (50.0);
    EXPECT_NEAR (deck.hornAngle - horn, kTwoPi * 0.04, 1e-6) << "0.98 -> 0.02 is 0.04 turn on, not 0.96 back";

    // The audio stops: the phases stand still.
    const double hornStill = deck.hornAngle, drumStill = deck.drumAngle;
    // The drum's phase has stood at 0.5 since the fixture's own tick, yet its angle holds here for
    // five ticks more: still ticks are counted for both rotors together, and the horn's last move
    // started the count again.
    for (int i = 0; i < 5; ++i)
    {
        f.tickAfter (50.0);
        EXPECT_EQ (deck.hornAngle, hornStill) << "tick " << i + 1;
        EXPECT_EQ (deck.drumAngle, drumStill);
    }
    f.tickAfter (50.0);
    // The free run takes the published speed without the shaft's factor of 0.04: 6.7 Hz for 0.05 s
    // is 0.335 turn.
    EXPECT_NEAR (deck.hornAngle - hornStill, kTwoPi * 6.7 * 0.05, 1e-5) << "sixth still tick: free run";
    EXPECT_NEAR (deck.drumAngle - drumStill, -kTwoPi * 5.8 * 0.05, 1e-5) << "the drum turns the other way";

    // Audio again: the free run ends and the angles follow the phases.
    f.publish (0.1f, 0.5f, 6.7f, 5.8f);
    const double before = deck.hornAngle;
    f.tickAfter (50.0);
    // The step is 0.1 - 0.02, taken from the last published phase; the 0.335 turn of the free run
    // stays in the angle.
    EXPECT_NEAR (deck.hornAngle - before, kTwoPi * 0.08, 1e-6);
    EXPECT_EQ (deck.rotorStillTicks, 0);
}

TEST (DeckTick, CabinetOffGivesZeroSpeedsAndNoFreeRun)
{
    RotorDeck f;
    auto& deck = *f.deck;
    f.processor->setRotaryEnabled (false);
    // Opening the tab fills the rotary record without a tick. The cabinet's fields still hold 6.7
    // and 5.8 Hz, so the zeros come from the cabinet being off.
    deck.setViewTab (ViewTab::Rotary);
    EXPECT_EQ (deck.rotaryState.hornSpeedHz, 0.0f);
    EXPECT_EQ (deck.rotaryState.drumSpeedHz, 0.0f);
    const double horn = deck.hornAngle;
    for (int i = 0; i < 10; ++i)
        f.tickAfter (50.0);
    EXPECT_EQ (deck.hornAngle, horn);

    f.processor->setRotaryEnabled (true);
    f.tickAfter (50.0);
    EXPECT_FLOAT_EQ (deck.rotaryState.hornSpeedHz, 6.7f);
    f.processor->cabinet.hornSpeedHz = -3.0f;
    f.tickAfter (50.0);
    EXPECT_EQ (deck.rotaryState.hornSpeedHz, 0.0f) << "raised to 0";
}

TEST (DeckTick, OutputMeterRisesFastAndFallsSlowly)
{
    DeckFixture f;
    auto& deck = *f.deck;
    deck.outputMeter = 0.0f;
    f.processor->outputLevel = 0.5f;  // target 1
    f.tickAfter (16.0);
    // A rise covers 0.48 of the way to the target: 0.48, then 0.48 + 0.48 * 0.52 = 0.7296. A fall
    // covers only 0.12 of it, so towards 0 the meter keeps 0.88 of its value.
    EXPECT_FLOAT_EQ (deck.outputMeter, 0.48f);
    f.tickAfter (16.0);
    EXPECT_FLOAT_EQ (deck.outputMeter, 0.7296f);
    f.processor->outputLevel = 0.0f;
    f.tickAfter (16.0);
    EXPECT_FLOAT_EQ (deck.outputMeter, 0.7296f * 0.88f);
    f.processor->outputLevel = 0.1f;  // target 0.265, below the meter: it falls towards it
    f.tickAfter (16.0);
    EXPECT_FLOAT_EQ (deck.outputMeter, 0.88f * 0.7296f * 0.88f + 0.12f * 0.265f);
}

TEST (DeckTick, CustomVoicingKeepsTheLastPresetOnTheConsoleOnly)
{
    DeckFixture f;
    auto& deck = *f.deck;
    f.processor->engine.luthierVoicingPreset = 2;
    f.tickAfter (16.0);
    f.processor->engine.luthierVoicingPreset = -1;
    f.tickAfter (16.0);
    EXPECT_EQ (deck.consoleState.voicingPresetIndex, 2);
    deck.setViewTab (ViewTab::Tonewheels);
    EXPECT_EQ (deck.tonewheelState.luthierVoicingPreset, -1);
}

TEST (DeckTick, PercussionVolumeShowsTwiceTheSoftVolumeWhileSoft)
{
    struct Case
    {
        bool soft;
        float softVolume, normalVolume, shown;
    };
    // Twice 0.05 is 0.1 and twice 0.9 is 1.8, yet 0.2 and 1.6 are shown: the soft volume counts as
    // at least 0.1 and at most 0.8. With soft off the normal volume shows as it is.
    for (const auto& c : { Case { true, 0.05f, 1.0f, 0.2f }, Case { true, 0.9f, 1.0f, 1.6f }, Case { true, 0.4f, 1.0f, 0.8f },
                           Case { false, 0.9f, 1.3f, 1.3f } })
    {
        DeckFixture f;
        f.processor->setPercussionSoft (c.soft);
        f.processor->setPercSoftVolume (c.softVolume);
        f.processor->setPercNormalVolume (c.normalVolume);
        f.deck->setViewTab (ViewTab::Preamp);
        EXPECT_NEAR (f.deck->preampState.percVolume, c.shown, 1e-6f) << c.soft << " " << c.softVolume;
    }
}

TEST (DeckTick, OnlyTheVisibleViewGetsItsRecord)
{
    DeckFixture f;
    auto& deck = *f.deck;
    deck.setViewTab (ViewTab::Reverb);
    // Both values change while Reverb is open, so only the reverb record may take its new one.
    f.processor->setReverbMix (0.61f);
    f.processor->setPreampDrive (0.33f);
    f.tickAfter (16.0);
    EXPECT_FLOAT_EQ (deck.reverbState.reverbMix, 0.61f);
    EXPECT_NE (deck.preampState.preampDrive, 0.33f) << "a hidden view keeps its last record";
    deck.setViewTab (ViewTab::Preamp);
    EXPECT_FLOAT_EQ (deck.preampState.preampDrive, 0.33f) << "fresh within the tab switch";
}
} // namespace
