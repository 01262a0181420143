/*
 * Exercises the user's voicing of the wheels: trims and harmonic scales set one by one, by preset
 * or inside a batch. The getters show an edit at once, but the gains and scales the generator
 * plays from change only at a block start, so the tests render a block before reading those
 * fields. Single edits set the preset indicator to -1, while a preset rewrites the wheels and also
 * sets the tolerance switch. The last two tests hold a batch open to show that neither the
 * generator nor another thread gets in halfway.
 */
#include "engine/TonewheelEngine.h"
#include "support/EngineRender.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <thread>

namespace
{
using qrv::TonewheelEngine;

constexpr double kRate = 48000.0;

std::unique_ptr<TonewheelEngine> freshEngine() { return std::make_unique<TonewheelEngine>(); }

// The engine after a one-sample block: the generator takes the voicing published for it at a block start.
const TonewheelEngine& played (TonewheelEngine& engine)
{
    // One sample is enough to reach a block start, and no output buffers are needed because only
    // the engine's state is read afterwards.
    engine.renderBlock (nullptr, nullptr, nullptr, 1, false);
    // The caller gets the same engine, not a snapshot, so a later edit and render show through a
    // reference kept from here.
    return engine;
}
} // namespace

TEST (WheelCalibration, TrimSetterClampsAndMarksTheVoicingCustom)
{
    struct Case
    {
        float dB;
        float storedDb;
        float gain;
    };
    // Trims are held between -12 and +6 dB, and the gain follows from the stored value, not the
    // requested one: a request for 10 dB is stored as 6 dB and plays at 10^(6/20) = 1.99526.
    for (const Case c : { Case { 10.0f, 6.0f, 1.99526f }, Case { -20.0f, -12.0f, 0.251189f }, Case { -3.0f, -3.0f, 0.707946f } })
    {
        // A new engine for each case starts at preset 0, so the -1 checked below must come from
        // this case's own setter call.
        auto engine = freshEngine();
        engine->setWheelUserTrimDb (5, c.dB);
        EXPECT_FLOAT_EQ (engine->getWheelUserTrimDb (5), c.storedDb) << c.dB << " dB";
        EXPECT_NEAR (played (*engine).wheelUserTrimGain[5], c.gain, 1e-5f) << c.dB << " dB";
        EXPECT_EQ (engine->luthierVoicingPreset, -1);
    }

    auto engine = freshEngine();
    for (const int wheel : { -1, 91 })
    {
        engine->setWheelUserTrimDb (wheel, 3.0f);
        engine->setWheelUserHarmonicScales (wheel, 2.0f, 2.0f);
    }
    // A damaged value must not reach the audio thread, where it would turn the whole generator into NaNs.
    engine->setWheelUserTrimDb (5, std::numeric_limits<float>::quiet_NaN());
    // Only the H2 value is bad here, yet the whole call has to be dropped: accepting the valid H3
    // would still have changed the preset indicator.
    engine->setWheelUserHarmonicScales (5, std::numeric_limits<float>::infinity(), 1.0f);
    EXPECT_EQ (engine->luthierVoicingPreset, 0) << "ignored calls leave the preset indicator alone";
    EXPECT_EQ (engine->getWheelUserTrimDb (5), 0.0f);
    EXPECT_EQ (played (*engine).wheelUserTrimGain[5], 1.0f);
    EXPECT_EQ (engine->getWheelUserH2Scale (5), 1.0f);
    EXPECT_EQ (engine->getWheelUserTrimDb (91), 0.0f);
    EXPECT_EQ (engine->getWheelUserH2Scale (-1), 1.0f);
    EXPECT_EQ (engine->getWheelUserH3Scale (91), 1.0f);
}

TEST (WheelCalibration, HarmonicScalesClampAndTheSingleSettersKeepTheOther)
{
    auto engine = freshEngine();
    // Scales are held between 0 and 4, so -1 becomes 0 and 9 becomes 4.
    engine->setWheelUserHarmonicScales (0, -1.0f, 9.0f);
    EXPECT_EQ (engine->getWheelUserH2Scale (0), 0.0f);
    EXPECT_EQ (engine->getWheelUserH3Scale (0), 4.0f);
    EXPECT_EQ (engine->luthierVoicingPreset, -1);

    // H3 is left at its clamped 4.0 on purpose: a single setter that wrote the default 1.0 for the
    // other harmonic would show up here.
    engine->setWheelUserH2Scale (0, 1.5f);
    EXPECT_EQ (engine->getWheelUserH2Scale (0), 1.5f);
    EXPECT_EQ (engine->getWheelUserH3Scale (0), 4.0f);
    engine->setWheelUserH3Scale (0, 0.5f);
    EXPECT_EQ (engine->getWheelUserH2Scale (0), 1.5f);
    EXPECT_EQ (engine->getWheelUserH3Scale (0), 0.5f);
}

// Trim in dB, H2 and H3 scale of wheels 46, 65 and 86..91 under each preset.
TEST (WheelCalibration, VoicingPresetsFillEveryWheelByTheirFormula)
{
    struct Expect
    {
        int preset;
        int wheelNumber;
        float trimDb, h2, h3;
    };
    // Preset 1 lowers the trim by 0.11 dB for each wheel number above 45: wheel 65 gets 20 * 0.11
    // = 2.2 dB less and wheel 91 gets 5.06 dB less. Its row for wheel 13 shows a different rule
    // lower down. Preset 3 can't join this table, because the loop expects the tolerances to stay
    // on; the next test covers it.
    const Expect table[] {
        { 0, 46, 0.0f, 1.0f, 1.0f },     { 0, 65, 0.0f, 1.0f, 1.0f },     { 0, 91, 0.0f, 1.0f, 1.0f },
        { 1, 46, -0.11f, 1.38f, 1.26f }, { 1, 65, -2.2f, 1.38f, 1.26f },  { 1, 86, -4.51f, 1.38f, 1.26f },
        { 1, 87, -4.62f, 1.38f, 1.26f }, { 1, 88, -4.73f, 1.38f, 1.26f }, { 1, 89, -4.84f, 1.38f, 1.26f },
        { 1, 90, -4.95f, 1.38f, 1.26f }, { 1, 91, -5.06f, 1.38f, 1.26f }, { 1, 13, 1.25f, 1.0f, 1.0f },
        { 2, 46, 0.199028f, 1.68f, 1.52f }, { 2, 65, 2.598092f, 1.68f, 1.52f }, { 2, 86, 0.0f, 1.28f, 1.22f },
        { 2, 89, 0.0f, 1.28f, 1.22f },   { 2, 91, 0.0f, 1.28f, 1.22f },
        { 4, 46, 1.148050f, 1.1f, 1.06f }, { 4, 65, 0.0f, 1.08f, 1.05f },  { 4, 85, 1.2f, 1.05f, 1.04f },
        { 4, 86, 1.2f, 1.05f, 1.04f },   { 4, 91, 1.2f, 1.05f, 1.04f },
    };
    // One engine serves all rows, so each preset must fully replace the values the previous one
    // left behind.
    auto engine = freshEngine();
    for (const Expect& e : table)
    {
        engine->applyLuthierVoicingPreset (e.preset);
        const int wheel = e.wheelNumber - 1;
        EXPECT_NEAR (engine->getWheelUserTrimDb (wheel), e.trimDb, 1e-4f) << "preset " << e.preset << ", wheel " << e.wheelNumber;
        EXPECT_NEAR (played (*engine).wheelUserTrimGain[(size_t) wheel], std::pow (10.0f, e.trimDb / 20.0f), 1e-5f) << "preset " << e.preset << ", wheel " << e.wheelNumber;
        EXPECT_FLOAT_EQ (engine->getWheelUserH2Scale (wheel), e.h2) << "preset " << e.preset << ", wheel " << e.wheelNumber;
        EXPECT_FLOAT_EQ (engine->getWheelUserH3Scale (wheel), e.h3) << "preset " << e.preset << ", wheel " << e.wheelNumber;
        // The indicator must hold the preset's own number, not the -1 that editing wheels one by
        // one would leave.
        EXPECT_EQ (engine->luthierVoicingPreset, e.preset);
        EXPECT_TRUE (engine->factoryTolerance);
    }
}

TEST (WheelCalibration, FlatPresetLevelsEveryWheelAndSwitchesTolerancesOff)
{
    auto engine = freshEngine();
    engine->applyLuthierVoicingPreset (3);
    EXPECT_EQ (engine->luthierVoicingPreset, 3);
    EXPECT_FALSE (engine->factoryTolerance);
    for (int i = 0; i < qrv::kNumWheels; ++i)
    {
        // The trim has to cancel the wheel's base level. Index 0 has a base of about 1.440 and
        // needs a gain of 0.694, or -3.17 dB; index 90 has 0.589 and needs +4.6 dB. Both fit
        // within the trim limits.
        EXPECT_NEAR (engine->getWheelBaseLevel (i) * played (*engine).wheelUserTrimGain[(size_t) i], 1.0f, 1e-5f) << "wheel index " << i;
        EXPECT_EQ (engine->getWheelUserH2Scale (i), 1.0f);
        EXPECT_EQ (engine->getWheelUserH3Scale (i), 1.0f);
    }
    engine->applyLuthierVoicingPreset (1);
    EXPECT_TRUE (engine->factoryTolerance) << "any other preset turns the tolerances back on";
}

TEST (WheelCalibration, OutOfRangePresetsClampAndKeepTolerancesOn)
{
    struct Case
    {
        int argument;
        int applied;
    };
    for (const Case c : { Case { 7, 4 }, Case { -3, 0 }, Case { 5, 4 } })
    {
        auto expected = freshEngine();
        expected->applyLuthierVoicingPreset (c.applied);
        auto engine = freshEngine();
        // Starting from the flat preset switches the tolerances off and fills in its own trims, so
        // the checks below prove that the clamped preset restores the switch and overwrites the
        // wheels.
        engine->applyLuthierVoicingPreset (3);
        engine->applyLuthierVoicingPreset (c.argument);
        EXPECT_EQ (engine->luthierVoicingPreset, c.applied) << "argument " << c.argument;
        EXPECT_TRUE (engine->factoryTolerance) << "argument " << c.argument;
        for (int w = 0; w < qrv::kNumWheels; ++w)
            EXPECT_TRUE (engine->getWheelUserTrimDb (w) == expected->getWheelUserTrimDb (w)
                         && engine->getWheelUserH2Scale (w) == expected->getWheelUserH2Scale (w)
                         && engine->getWheelUserH3Scale (w) == expected->getWheelUserH3Scale (w))
                << "argument " << c.argument << ", wheel index " << w;
        // This line renders both engines, which is why the H3 arrays on the next line can be
        // compared without rendering again. Swapping the two lines would compare fields not yet
        // refreshed.
        EXPECT_EQ (played (*engine).wheelUserH2Scale, played (*expected).wheelUserH2Scale) << "argument " << c.argument;
        EXPECT_EQ (engine->wheelUserH3Scale, expected->wheelUserH3Scale) << "argument " << c.argument;
    }
}

TEST (WheelCalibration, TrimLowersItsWheelsLineByTheTrim)
{
    const auto a440Level = [] (float trimDb) {
        auto engine = qrvtest::makePreparedEngine (kRate);
        // Percussion and leakage are turned off because either could add sound that does not come
        // from the trimmed wheel through the held key.
        engine->percussionEnabled = false;
        engine->leakageLevel = 0.0f;
        // Only the third drawbar is pulled, so the key sounds a single wheel at 440 Hz.
        qrvtest::setUpperDrawbars (*engine, { 0, 0, 8, 0, 0, 0, 0, 0, 0 });
        engine->setWheelUserTrimDb (45, trimDb); // wheel 46: MIDI 69 at 8'
        const auto vibrato = qrvtest::renderEngine (*engine, qrvtest::samplesFor (0.6, kRate), { qrvtest::noteOnAt (0, 69) }).vibrato;
        return qrvtest::partialLevelDb (qrvtest::segment (vibrato, qrvtest::samplesFor (0.1, kRate), qrvtest::samplesFor (0.5, kRate)), kRate, 440.0, 1.0);
    };
    // Subtracting the two levels cancels the gains common to both runs, leaving just the trim. -12
    // dB is the lower limit, so it is applied unclamped.
    EXPECT_NEAR (a440Level (-12.0f) - a440Level (0.0f), -12.0, 0.3);
}

// Edits made inside a batch reach the generator together when the batch ends, never a part of them.
TEST (WheelCalibration, BatchedEditsReachTheGeneratorWhole)
{
    auto engine = freshEngine();
    {
        // The batch lasts until the closing brace, and its end is what releases the edits, so the
        // scope must close before the second render.
        const TonewheelEngine::VoicingEditBatch batch (*engine);
        // The preset has to come before the single edits, because it rewrites all wheels and would
        // wipe them out.
        engine->applyLuthierVoicingPreset (1);
        engine->setWheelUserTrimDb (0, -6.0f);
        engine->setWheelUserHarmonicScales (90, 2.0f, 3.0f);
        EXPECT_FLOAT_EQ (engine->getWheelUserTrimDb (0), -6.0f) << "the editor reads its edits at once";

        // Rendering with the batch still open must leave the generator on the neutral values it
        // was built with.
        const auto& during = played (*engine);
        for (int w = 0; w < qrv::kNumWheels; ++w)
            EXPECT_TRUE (during.wheelUserTrimGain[(size_t) w] == 1.0f && during.wheelUserH2Scale[(size_t) w] == 1.0f
                         && during.wheelUserH3Scale[(size_t) w] == 1.0f) << "wheel index " << w << " played an unfinished voicing";
    }

    // A second block is needed, since ending the batch only makes the voicing available and the
    // generator takes it at a block start.
    const auto& after = played (*engine);
    EXPECT_NEAR (after.wheelUserTrimGain[0], 0.501187f, 1e-5f);
    EXPECT_NEAR (after.wheelUserTrimGain[45], std::pow (10.0f, -0.11f / 20.0f), 1e-5f) << "the preset came with the batch";
    EXPECT_EQ (after.wheelUserH2Scale[90], 2.0f);
    EXPECT_EQ (after.wheelUserH3Scale[90], 3.0f);
}

// A batch is one step to other threads too: a voicing picked on another thread while a restore's batch runs waits for
// the whole batch, never landing among its wheels, and then replaces it whole.
TEST (WheelCalibration, AnotherThreadsVoicingWaitsForAWholeBatch)
{
    auto engine = freshEngine();
    std::promise<void> pickerStarted, picked;
    auto started = pickerStarted.get_future();
    auto pickedOne = picked.get_future();
    // Declared outside the batch scope because the thread can finish only after the batch ends.
    // Joining it inside the scope would wait forever.
    std::thread picker;
    {
        const TonewheelEngine::VoicingEditBatch batch (*engine);
        engine->applyLuthierVoicingPreset (0);
        engine->setWheelUserTrimDb (0, -6.0f);
        picker = std::thread ([&] {
            pickerStarted.set_value();
            engine->applyLuthierVoicingPreset (1);
            picked.set_value();
        });
        // Once the picker runs, a batch that let it in would see its voicing land within moments.
        started.wait();
        // A timeout is the passing result: the picker has started but its preset call has not
        // returned after 200 ms.
        EXPECT_EQ (pickedOne.wait_for (std::chrono::milliseconds (200)), std::future_status::timeout)
            << "the voicing was picked inside the batch";
        // The batch's own thread must still be able to edit and read while the other one waits.
        engine->setWheelUserTrimDb (90, -3.0f);
        EXPECT_FLOAT_EQ (engine->getWheelUserTrimDb (0), -6.0f);
    }
    pickedOne.wait();
    picker.join();

    // The result must equal preset 1 alone. The batch's -6 dB at index 0 and -3 dB at index 90
    // must both be gone, with index 90 now at -5.06 dB.
    auto reference = freshEngine();
    reference->applyLuthierVoicingPreset (1);
    for (int w = 0; w < qrv::kNumWheels; ++w)
        EXPECT_FLOAT_EQ (engine->getWheelUserTrimDb (w), reference->getWheelUserTrimDb (w)) << "wheel index " << w;
    // The single edits in the batch would have left -1, so reading 1 shows that the picked preset
    // landed last.
    EXPECT_EQ (engine->luthierVoicingPreset.load(), 1);
}
