/*
 * Checks the processor's setters and getters against the parameters behind them, mostly by running
 * tables of controls through the same sequence: push a value outside the range, read the raw
 * parameter, then read the getter. Further tests cover what lies beyond the parameters, namely the
 * members that take their values at the next rendered block, the plucks and click auditions queued
 * through counters, and setters called from a second thread under allocation and lock guards. Each
 * test builds its own harness, so no setting carries over from one test to another.
 */
#include "ConsoleState.h"
#include "ProcessorHarness.h"
#include "support/AllocationGuard.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <thread>

using qrvtest::ProcessorHarness;
using qrvtest::rawValue;

namespace
{
using Processor = NewProjectAudioProcessor;

// One row of the float table: a parameter id, the member functions that write and read it, and the
// range its raw value must stay in, both ends included.
struct FloatControl
{
    const char* id;
    void (Processor::*set) (float);
    float (Processor::*get)() const;  // null where the control has no getter
    float lo;
    float hi;
};

// The ranges are written out here and not read from the parameter table, so a changed range makes
// the clamp test fail instead of passing unnoticed.
const FloatControl kFloatControls[] {
    { "percNormVol", &Processor::setPercNormalVolume, &Processor::getPercNormalVolume, 0.2f, 1.6f },
    { "percSoftVol", &Processor::setPercSoftVolume, &Processor::getPercSoftVolume, 0.1f, 1.2f },
    { "percCutoff", &Processor::setPercCutoff, &Processor::getPercCutoff, 0.35f, 2.0f },
    { "keyClick", &Processor::setKeyClickLevel, &Processor::getKeyClickLevel, 0.0f, 1.0f },
    { "clickScrub", &Processor::setClickScrub, &Processor::getClickScrub, 0.0f, 1.0f },
    { "clickColor", &Processor::setClickColor, &Processor::getClickColor, 0.0f, 1.0f },
    { "clickRelease", &Processor::setClickRelease, &Processor::getClickRelease, 0.0f, 1.0f },
    { "velToClick", &Processor::setVelToClick, &Processor::getVelToClick, 0.0f, 1.0f },
    { "leakage", &Processor::setLeakageLevel, &Processor::getLeakageLevel, 0.0f, 1.0f },
    { "leakTone", &Processor::setLeakageTone, &Processor::getLeakageTone, 0.0f, 1.0f },
    { "masterTune", &Processor::setMasterTuneHz, &Processor::getMasterTuneHz, 430.0f, 450.0f },
    { "drive", &Processor::setPreampDrive, &Processor::getPreampDrive, 0.0f, 1.0f },
    { "warmth", &Processor::setPreampWarmth, &Processor::getPreampWarmth, 0.0f, 1.0f },
    { "preampTone", &Processor::setPreampTone, &Processor::getPreampTone, 0.0f, 1.0f },
    { "swellMin", &Processor::setSwellMin, &Processor::getSwellMin, 0.0f, 0.3f },
    { "swellCurve", &Processor::setSwellCurve, &Processor::getSwellCurve, 0.0f, 1.0f },
    { "masterGain", &Processor::setSwellPedalLevel, nullptr, 0.0f, 1.0f },
    { "reverbMix", &Processor::setReverbMix, &Processor::getReverbMix, 0.0f, 1.0f },
    { "reverbDecay", &Processor::setReverbDecay, &Processor::getReverbDecay, 0.0f, 1.0f },
    { "rotaryDrive", &Processor::setRotaryDrive, &Processor::getRotaryDrive, 0.0f, 1.0f },
    { "rotarySpread", &Processor::setRotarySpread, &Processor::getRotarySpread, 0.0f, 1.0f },
    { "rotaryRoomAmount", &Processor::setRotaryRoomAmount, &Processor::getRotaryRoomAmount, 0.0f, 1.0f },
};

// Choices run from 0 to max inclusive, so a max of 5 means six choices. std::function lets the
// tests write c.set (p, i), where the member pointers of the other tables need the (p.*c.set)
// form.
struct IndexControl
{
    const char* id;
    std::function<void (Processor&, int)> set;
    std::function<int (const Processor&)> get;
    int max;
};

const IndexControl kIndexControls[] {
    { "vibratoMode", &Processor::setVibratoModeIndex, &Processor::getVibratoModeIndex, 5 },
    { "capacitorEra", &Processor::setCapacitorEra, &Processor::getCapacitorEra, 3 },
    { "rotarySpeed", &Processor::setRotarySpeedIndex, &Processor::getRotarySpeedIndex, 2 },
    { "rotaryPulley", &Processor::setRotaryPulley, &Processor::getRotaryPulley, 2 },
    { "rotaryRoomType", &Processor::setRotaryRoomType, &Processor::getRotaryRoomType, 3 },
    { "rotaryPlacement", &Processor::setRotaryPlacement, &Processor::getRotaryPlacement, 2 },
    { "consoleOutputMode", &Processor::setConsoleOutputMode, &Processor::getConsoleOutputMode, 2 },
};

struct SwitchControl
{
    const char* id;
    void (Processor::*set) (bool);
    bool (Processor::*get)() const;
};

const SwitchControl kSwitchControls[] {
    { "vibratoEnabled", &Processor::setVibratoEnabled, &Processor::isVibratoEnabled },
    { "vibratoLowerEnabled", &Processor::setVibratoLowerEnabled, &Processor::isVibratoLowerEnabled },
    { "percEnabled", &Processor::setPercussionEnabled, &Processor::isPercussionEnabled },
    { "percSoft", &Processor::setPercussionSoft, &Processor::isPercussionSoft },
    { "percFast", &Processor::setPercussionFast, &Processor::isPercussionFast },
    { "percThird", &Processor::setPercussionThirdHarmonic, &Processor::isPercussionThirdHarmonic },
    { "percNoDropMod", &Processor::setPercNoDropMod, &Processor::isPercNoDropMod },
    { "percKeep9thMod", &Processor::setPercKeep9thMod, &Processor::isPercKeep9thMod },
    { "pedalDryMod", &Processor::setPedalDryMod, &Processor::isPedalDryMod },
    { "reverbEnabled", &Processor::setReverbEnabled, &Processor::isReverbEnabled },
    { "reverbStationaryAux", &Processor::setReverbStationaryAux, &Processor::isReverbStationaryAux },
    { "rotaryEnabled", &Processor::setRotaryEnabled, &Processor::isRotaryEnabled },
    { "rotaryDiffuser", &Processor::setRotaryDiffuser, &Processor::isRotaryDiffuser },
    { "rotaryModelRc2", &Processor::setRotaryModelRc2, &Processor::isRotaryModelRc2 },
};

// The three values need more than a clamp: NaN compares false with both range ends, and an
// infinity would be clamped to one end and so change the parameter.
constexpr float kNotNumbers[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity() };

// Half the finest parameter step among these controls (0.001): a clamped value lands on the range end.
constexpr float kStepTolerance = 0.0005f;
} // namespace

TEST (ControlSurface, FloatSettersClampToTheParameterRange)
{
    ProcessorHarness h;
    auto& p = h.processor();

    for (const auto& c : kFloatControls)
    {
        SCOPED_TRACE (c.id);
        (p.*c.set) (c.lo - 5.0f);
        EXPECT_NEAR (rawValue (p, c.id), c.lo, kStepTolerance);
        (p.*c.set) (c.hi + 5.0f);
        EXPECT_NEAR (rawValue (p, c.id), c.hi, kStepTolerance);
        const float middle = 0.5f * (c.lo + c.hi);
        (p.*c.set) (middle);
        // Wider than kStepTolerance because the middle of a range may fall between two steps of a
        // coarser parameter and be moved to one of them.
        EXPECT_NEAR (rawValue (p, c.id), middle, 0.005f);
        if (c.get != nullptr)
        {
            // Compared with the raw value and not with the requested one, so rounding to a step
            // cannot cause a failure here.
            EXPECT_FLOAT_EQ ((p.*c.get)(), rawValue (p, c.id));
        }
    }

    // These values miss the range by less than the 5.0 used in the table loop or by exactly that
    // much, and the results are read through the getters with no step tolerance.
    p.setMasterTuneHz (425.0f);
    EXPECT_FLOAT_EQ (p.getMasterTuneHz(), 430.0f);
    p.setMasterTuneHz (455.0f);
    EXPECT_FLOAT_EQ (p.getMasterTuneHz(), 450.0f);
    p.setSwellMin (0.5f);
    EXPECT_FLOAT_EQ (p.getSwellMin(), 0.3f);
    p.setPercCutoff (0.1f);
    EXPECT_FLOAT_EQ (p.getPercCutoff(), 0.35f);
}

TEST (ControlSurface, ValuesThatAreNotNumbersChangeNothing)
{
    ProcessorHarness h;
    auto& p = h.processor();
    // Kept separately because ConsoleState holds the parameters and some plain settings, but not
    // these three members.
    const float clickRelease = p.engine.clickRelease;
    const float velToClick = p.engine.velToClick;
    const float roomAmount = p.cabinet.roomAmount;
    const auto before = qrvtest::ConsoleState::capture (p);

    for (const auto& c : kFloatControls)
        for (float bad : kNotNumbers)
            (p.*c.set) (bad);
    // These two setters have no row in the table. The chorus mix depth is a plain member, which
    // the console snapshot includes.
    p.setChorusMixDepth (kNotNumbers[0]);
    p.setKestroPercVolumeTrim (kNotNumbers[1]);

    qrvtest::expectSameConsole (before, qrvtest::ConsoleState::capture (p));
    // No block is rendered in this test, so these checks catch a setter that writes the member
    // directly. A change to the parameter itself shows up in the console comparison above.
    EXPECT_EQ (p.engine.clickRelease, clickRelease);
    EXPECT_EQ (p.engine.velToClick, velToClick);
    EXPECT_EQ (p.cabinet.roomAmount, roomAmount);
}

// For "vibratoMode", with a max of 5, the setter gets -2, 10 and 1 and must give 0, 5 and 1. The
// last value shows that a choice inside the range passes unchanged. Exact comparison works because
// small integers are exact as floats.
TEST (ControlSurface, IndexSettersClampToTheirChoices)
{
    ProcessorHarness h;
    auto& p = h.processor();

    for (const auto& c : kIndexControls)
    {
        SCOPED_TRACE (c.id);
        c.set (p, -2);
        EXPECT_EQ (c.get (p), 0);
        EXPECT_EQ (rawValue (p, c.id), 0.0f);
        c.set (p, c.max + 5);
        EXPECT_EQ (c.get (p), c.max);
        EXPECT_EQ (rawValue (p, c.id), (float) c.max);
        c.set (p, 1);
        EXPECT_EQ (c.get (p), 1);
    }
}

TEST (ControlSurface, SwitchesWriteOneOrZeroAndReadBack)
{
    ProcessorHarness h;
    auto& p = h.processor();

    // Three writes cover both directions whatever the default is: a switch that starts on ignores
    // the first write, but still has to go off and on again.
    for (const auto& c : kSwitchControls)
        for (bool on : { true, false, true })
        {
            (p.*c.set) (on);
            EXPECT_EQ (rawValue (p, c.id), on ? 1.0f : 0.0f) << c.id;
            EXPECT_EQ ((p.*c.get)(), on) << c.id;
        }
}

TEST (ControlSurface, GettersFollowTheHostsAutomation)
{
    ProcessorHarness h;
    auto& p = h.processor();

    // The values go in through the harness and not through the setters, so a getter that returned
    // a copy kept by its setter would fail.
    h.setParameter ("rotarySpeed", 0.0f);
    h.setParameter ("percSoft", 1.0f);
    h.setParameter ("masterTune", 445.0f);
    h.setParameter ("consoleOutputMode", 1.0f);
    EXPECT_EQ (p.getRotarySpeedIndex(), 0);
    EXPECT_TRUE (p.isPercussionSoft());
    EXPECT_FLOAT_EQ (p.getMasterTuneHz(), 445.0f);
    EXPECT_EQ (p.getConsoleOutputMode(), 1);
}

// The audio thread is the only writer of the effects' members: a setter's clamped value reaches them
// through the parameter push at the next block.
TEST (ControlSurface, MirroredMembersTakeTheClampedValueAtTheNextBlock)
{
    ProcessorHarness h;
    auto& p = h.processor();

    // Four of the values lie outside their range and must arrive clamped: era 9 as 3, release 1.4
    // as 1.0, pulley -1 as 0 and placement 5 as 2.
    p.setCapacitorEra (9);
    p.setClickRelease (1.4f);
    p.setVelToClick (0.2f);
    p.setPedalDryMod (true);
    p.setReverbStationaryAux (true);
    p.setRotaryDiffuser (false);
    p.setRotaryPulley (-1);
    p.setRotaryModelRc2 (true);
    p.setRotaryRoomType (3);
    p.setRotaryPlacement (5);
    p.setRotaryRoomAmount (0.4f);
    // This block carries the parameters to the members. Without it the checks below would read the
    // values from before the setters.
    h.render (h.blockSize());

    EXPECT_EQ (p.vibrato.capacitorEra, 3);
    EXPECT_EQ (p.engine.clickRelease, 1.0f);
    EXPECT_FLOAT_EQ (p.engine.velToClick, 0.2f);
    EXPECT_TRUE (p.engine.pedalDryMod);
    EXPECT_TRUE (p.reverb.stationaryAux.load());
    EXPECT_FALSE (p.cabinet.diffuser);
    EXPECT_EQ (p.cabinet.pulley, 0);
    EXPECT_TRUE (p.cabinet.modelRc2);
    EXPECT_EQ (p.cabinet.roomType, 3);
    EXPECT_EQ (p.cabinet.cabinetPlacement, 2);
    EXPECT_FLOAT_EQ (p.cabinet.roomAmount, 0.4f);
}

// The tube age mode is read straight after the setter, with no block rendered in between, and must
// lie in 0 to 2.
TEST (ControlSurface, PlainMembersClamp)
{
    ProcessorHarness h;
    auto& p = h.processor();

    p.setPreampTubeAgeMode (5);
    EXPECT_EQ (p.preampTubeAgeMode.load(), 2);
    p.setPreampTubeAgeMode (-1);
    EXPECT_EQ (p.preampTubeAgeMode.load(), 0);
    p.setTestToneEnabled (true);
    EXPECT_TRUE (p.testToneEnabled.load());
}

// A pluck goes through when the run switch is on or the run level is high enough: 0.01 is too low
// and 0.5 is enough. It then turns the reverb on, raises a mix of 0.02 to 0.16 and leaves a mix of
// 0.3 as it is. A refused pluck changes none of these.
TEST (ControlSurface, SpringPluckNeedsATurningGeneratorAndMakesItselfHeard)
{
    struct PluckCase
    {
        bool runSwitch;
        float runLevel;
        float mixBefore;
        bool plucks;
        float mixAfter;
    };
    for (const auto& c : { PluckCase { false, 0.0f, 0.02f, false, 0.02f }, PluckCase { false, 0.01f, 0.02f, false, 0.02f },
                           PluckCase { false, 0.5f, 0.02f, true, 0.16f }, PluckCase { true, 0.0f, 0.02f, true, 0.16f },
                           PluckCase { true, 1.0f, 0.3f, true, 0.3f } })
    {
        SCOPED_TRACE (::testing::Message() << "run " << c.runSwitch << ", level " << c.runLevel << ", mix " << c.mixBefore);
        // A new processor for each case, so that a reverb switched on or a mix raised by one pluck
        // cannot affect the next.
        ProcessorHarness h;
        auto& p = h.processor();
        p.motor.motorRunEnabled = c.runSwitch;
        p.motor.motorRunLevel = c.runLevel;
        // Off beforehand, so that finding the reverb on afterwards proves the pluck did it.
        p.setReverbEnabled (false);
        p.setReverbMix (c.mixBefore);
        // The test looks at the growth of the counter, so it need not start at zero.
        const auto queued = p.reverb.pluckWriteCount.load();

        p.triggerSpringReverbPluck (1, 0.4f, 0.9f);

        EXPECT_EQ (p.isReverbEnabled(), c.plucks);
        EXPECT_FLOAT_EQ (p.getReverbMix(), c.mixAfter);
        EXPECT_EQ (p.reverb.pluckWriteCount.load() - queued, c.plucks ? 1u : 0u);
    }

    ProcessorHarness h;
    auto& p = h.processor();
    const auto queued = p.reverb.pluckWriteCount.load();
    // A NaN argument must not reach the queue, so the counter stays where it was.
    p.triggerSpringReverbPluck (0, kNotNumbers[0], 0.9f);
    EXPECT_EQ (p.reverb.pluckWriteCount.load(), queued);
}

TEST (ControlSurface, SoloClickAuditionIsQueuedForTheAudioThread)
{
    ProcessorHarness h;
    auto& p = h.processor();
    const int before = p.engine.soloClickWriteIndex.load();

    p.triggerKeyClickSoloAudition (60, 0.8f, true);
    // The write index runs round a ring of 32 slots: from 31 it goes back to 0, which the modulo
    // allows for.
    EXPECT_EQ (p.engine.soloClickWriteIndex.load(), (before + 1) % 32);
    // A second audition with NaN must be dropped, which leaves the index one step past its start
    // and not two.
    p.triggerKeyClickSoloAudition (60, kNotNumbers[0], true);
    EXPECT_EQ (p.engine.soloClickWriteIndex.load(), (before + 1) % 32);
}

TEST (ControlSurface, MidiSettersNeitherAllocateNorLockOnTheAudioThread)
{
    ProcessorHarness h;
    auto& p = h.processor();

    std::thread audio ([&p]
    {
        // Both guards are created inside the thread function, so starting the thread is outside
        // what they count.
        qrvtest::AllocationGuard allocations;
        qrvtest::RealtimeGuard realtime;
        // -2 to 7 takes in values below, inside and above both index ranges, so the clamping paths
        // are checked for allocations and locks as well. The trim runs from -0.5 to 1.75.
        for (int i = -2; i < 8; ++i)
        {
            p.setRotarySpeedIndex (i);
            p.setVibratoModeIndex (i);
            p.setKestroPercVolumeTrim ((float) i / 4.0f);
        }
        EXPECT_EQ (allocations.allocations(), 0);
        EXPECT_EQ (realtime.heapCalls(), 0);
        EXPECT_EQ (realtime.locks(), 0);
    });
    audio.join();
    // The last pass asked for index 7, which clamps to 2 for the speed and 5 for the vibrato. This
    // shows that the calls on the other thread took effect and did not stay clear of the heap by
    // doing nothing.
    EXPECT_EQ (p.getRotarySpeedIndex(), 2);
    EXPECT_EQ (p.getVibratoModeIndex(), 5);
}
