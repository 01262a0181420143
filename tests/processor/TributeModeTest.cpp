/*
 * Tests how the processor enters and leaves tribute mode, along with the cabinet switch,
 * percussion trim and chorus depth that belong to it. Tests that check for an unchanged console
 * take a ConsoleState snapshot, run the switches and compare it with a second snapshot. The first
 * argument of setKestroTributeMode turns the mode on or off. The second decides whether the
 * registration takes part: switching on with true loads the house registration and keeps the
 * player's console for the way back, while false moves flags alone. Switching off therefore gives
 * different results depending on how the mode was entered.
 */
#include "ConsoleState.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <limits>

using qrvtest::ConsoleState;
using qrvtest::describe;
using qrvtest::liveDrawbars;
using qrvtest::ProcessorHarness;
using qrvtest::rawValue;

namespace
{
// Rotary speed indices, used both as the raw "rotarySpeed" parameter value and with
// setRotarySpeedIndex, so they must follow that parameter's order.
constexpr int kStop = 0;
constexpr int kSlow = 1;
constexpr int kFast = 2;

// Reads a set as stored, whichever preset key is selected; liveDrawbars reads what is sounding,
// and the two can differ.
DrawbarSteps storedSet (const NewProjectAudioProcessor& p, int set)
{
    DrawbarSteps s {};
    for (int i = 0; i < qrv::kNumDrawbars; ++i)
        s[(size_t) i] = p.presetSteps.get (set, i);
    return s;
}

// A console far from the factory one: a program, fixed and A# keys, edited sets, an automated
// drawbar and every tribute setting away from what the house registration loads.
void setUpPlayersConsole (ProcessorHarness& h, int speed)
{
    auto& p = h.processor();
    static_cast<juce::AudioProcessor&> (p).setCurrentProgram (13);
    p.setUpperBDrawbarStep (6, 3);
    p.setLowerASharpDrawbarStep (1, 7);
    p.selectUpperPresetKey (5);
    p.selectLowerPresetKey (10);
    // Written after the preset keys are chosen, so that a key selection cannot replace the
    // automated value.
    h.setParameter ("lowerDrawbar2", 2.0f);
    h.setParameter ("pedal16", 3.0f);
    h.setParameter ("vibratoLowerEnabled", 1.0f);
    h.setParameter ("vibratoMode", 1.0f);
    h.setParameter ("percKeep9thMod", 1.0f);
    // The trim sets soft to half of normal, for example 0.9 and 0.45. The pair 0.47 and 1.13
    // breaks that ratio, so a restore that only rebuilt the volumes from a trim would be caught.
    h.setParameter ("percNormVol", 0.47f);
    h.setParameter ("percSoftVol", 1.13f);
    h.setParameter ("reverbEnabled", 0.0f);
    h.setParameter ("reverbMix", 0.83f);
    h.setParameter ("reverbDecay", 0.91f);
    h.setParameter ("rotaryEnabled", 0.0f);
    h.setParameter ("rotarySpeed", (float) speed);
    p.setChorusMixDepth (0.3f);
    p.kestroBassEqDb = -2.5f;
    p.kestroTrebleEqDb = 3.0f;
    p.kestroDirectDiBlend = 0.4f;
}
} // namespace

TEST (TributeMode, SwitchingOnLoadsTheHouseRegistration)
{
    ProcessorHarness h;
    auto& p = h.processor();
    // Both manuals start on keys other than 11, so the key checks below can pass only if the load
    // moved them.
    p.selectUpperPresetKey (4);
    p.selectLowerPresetKey (10);

    p.setKestroTributeMode (true, true);

    EXPECT_TRUE (p.kestroTributeMode.load());
    EXPECT_TRUE (p.cabinet.modelRc3);
    EXPECT_EQ (describe (storedSet (p, PresetDrawbarSets::upperASharp)), "888888888");
    EXPECT_EQ (describe (storedSet (p, PresetDrawbarSets::upperB)), "888000008");
    EXPECT_EQ (describe (storedSet (p, PresetDrawbarSets::lowerASharp)), "000808000");
    EXPECT_EQ (describe (storedSet (p, PresetDrawbarSets::lowerB)), "848000000");
    EXPECT_EQ (p.upperPresetKey.load(), 11);
    EXPECT_EQ (p.lowerPresetKey.load(), 11);
    // Key 11 sounds the B set, so the live drawbars must equal the upperB and lowerB sets checked
    // above.
    EXPECT_EQ (describe (liveDrawbars (p, false)), "888000008");
    EXPECT_EQ (describe (liveDrawbars (p, true)), "848000000");
    EXPECT_EQ (rawValue (p, "pedal16"), 8.0f);
    EXPECT_EQ (rawValue (p, "pedal8"), 6.0f);
    EXPECT_TRUE (p.isVibratoEnabled());
    EXPECT_FALSE (p.isVibratoLowerEnabled());
    EXPECT_EQ (p.getVibratoModeIndex(), 5);
    EXPECT_FLOAT_EQ (p.chorusMixDepth.load(), 0.64f);
    p.updateDrawbarsFromParameters();  // the next block's push carries the depth into the vibrato
    EXPECT_FLOAT_EQ (p.vibrato.chorusMix, 0.64f);
    EXPECT_TRUE (p.isPercussionEnabled());
    EXPECT_TRUE (p.isPercussionSoft());
    EXPECT_TRUE (p.isPercussionFast());
    EXPECT_TRUE (p.isPercussionThirdHarmonic());
    EXPECT_FALSE (p.isPercKeep9thMod());
    EXPECT_FLOAT_EQ (p.kestroBassEqDb.load(), 1.2f);
    EXPECT_FLOAT_EQ (p.kestroTrebleEqDb.load(), 1.5f);
    EXPECT_FLOAT_EQ (p.kestroDirectDiBlend.load(), 0.18f);
    // Percussion trim 0.78, on the parameters' 0.01 grid.
    EXPECT_NEAR (p.getPercNormalVolume(), 1.292f, 0.005f);
    EXPECT_NEAR (p.getPercSoftVolume(), 0.646f, 0.005f);
    EXPECT_TRUE (p.isReverbEnabled());
    EXPECT_FLOAT_EQ (p.getReverbMix(), 0.14f);
    EXPECT_FLOAT_EQ (p.getReverbDecay(), 0.25f);
    EXPECT_TRUE (p.isRotaryEnabled());
}

TEST (TributeMode, TheCabinetsSlowPositionBrakesAndFastStaysFast)
{
    struct SpeedCase
    {
        int before;
        int whileOn;
    };
    // The Stop case separates a restore from a mere swap: the cabinet switch alone turns Stop into
    // Slow when it goes off, yet here the player's Stop has to return.
    for (const auto& c : { SpeedCase { kSlow, kStop }, SpeedCase { kFast, kFast }, SpeedCase { kStop, kStop } })
    {
        ProcessorHarness h;
        auto& p = h.processor();
        p.setRotarySpeedIndex (c.before);
        p.setKestroTributeMode (true, true);
        EXPECT_EQ (p.getRotarySpeedIndex(), c.whileOn) << c.before;
        p.setKestroTributeMode (false, true);
        EXPECT_EQ (p.getRotarySpeedIndex(), c.before) << "the speed the player had comes back";
    }
}

TEST (TributeMode, OnThenOffGivesBackExactlyTheConsoleThatWasThere)
{
    for (int speed : { kStop, kSlow, kFast })
    {
        SCOPED_TRACE (::testing::Message() << "speed " << speed);
        ProcessorHarness h;
        auto& p = h.processor();
        setUpPlayersConsole (h, speed);
        // Done before the snapshot, because this switch can change the speed itself. The fast pass
        // enters tribute mode with the cabinet model already on, so leaving must not simply clear
        // it.
        p.setKestroRc3RotaryMode (speed == kFast);
        const auto before = ConsoleState::capture (p);

        p.setKestroTributeMode (true, true);
        // Playing in tribute mode: a drawbar pulled, the house registration reloaded.
        p.setUpperBDrawbarStep (4, 6);
        // Switching on a second time must not save the tribute console over the player's. If it
        // did, switching off would bring back the house registration instead of the state in the
        // first snapshot.
        p.setKestroTributeMode (true, true);
        p.setKestroTributeMode (false, true);

        qrvtest::expectSameConsole (before, ConsoleState::capture (p));
    }
}

TEST (TributeMode, FactoryConsoleRoundTripsToo)
{
    ProcessorHarness h;
    auto& p = h.processor();
    const auto before = ConsoleState::capture (p);

    p.setKestroTributeMode (true, true);
    p.setKestroTributeMode (false, true);
    qrvtest::expectSameConsole (before, ConsoleState::capture (p));
}

// Entering with false saves no console, so leaving has nothing to restore even though it passes
// true. The tribute settings go to fixed neutral values, Stop becomes Slow, and the selected key
// and drawbars are left alone.
TEST (TributeMode, WithoutALoadedRegistrationSwitchingOffOnlyResetsTheTributeSettings)
{
    ProcessorHarness h;
    auto& p = h.processor();
    p.setKestroTributeMode (true, false);
    p.selectUpperPresetKey (7);
    p.setChorusMixDepth (0.8f);
    p.kestroBassEqDb = 3.0f;
    p.kestroTrebleEqDb = -1.0f;
    p.kestroDirectDiBlend = 0.5f;
    // Gives volumes of 0.48 and 0.24, clear of the 1.0 and 0.5 expected after switching off.
    p.setKestroPercVolumeTrim (0.2f);
    p.setRotarySpeedIndex (kStop);
    const auto drawbars = liveDrawbars (p, false);

    p.setKestroTributeMode (false, true);

    EXPECT_FALSE (p.kestroTributeMode.load());
    EXPECT_FALSE (p.cabinet.modelRc3);
    EXPECT_FLOAT_EQ (p.chorusMixDepth.load(), 0.5f);
    EXPECT_FLOAT_EQ (p.vibrato.chorusMix, 0.5f);
    EXPECT_EQ (p.kestroBassEqDb.load(), 0.0f);
    EXPECT_EQ (p.kestroTrebleEqDb.load(), 0.0f);
    EXPECT_EQ (p.kestroDirectDiBlend.load(), 0.0f);
    EXPECT_FLOAT_EQ (p.getPercNormalVolume(), 1.0f);
    EXPECT_FLOAT_EQ (p.getPercSoftVolume(), 0.5f);
    EXPECT_EQ (p.getRotarySpeedIndex(), kSlow);
    EXPECT_EQ (p.upperPresetKey.load(), 7);
    EXPECT_EQ (describe (liveDrawbars (p, false)), describe (drawbars)) << "the registration stays as it is";
}

TEST (TributeMode, WithoutThePresetOnlyTheFlagsMove)
{
    ProcessorHarness h;
    auto& p = h.processor();
    // The expected state is the starting snapshot with two flags edited by hand, so a change to
    // another compared field fails the test.
    auto expected = ConsoleState::capture (p);

    p.setKestroTributeMode (true, false);
    expected.tributeMode = true;
    expected.modelRc3 = true;
    qrvtest::expectSameConsole (expected, ConsoleState::capture (p));

    p.setKestroTributeMode (false, false);
    expected.tributeMode = false;
    expected.modelRc3 = false;
    qrvtest::expectSameConsole (expected, ConsoleState::capture (p));
}

TEST (TributeMode, TheFactoryResetForgetsTheSavedConsole)
{
    ProcessorHarness h;
    auto& p = h.processor();
    setUpPlayersConsole (h, kFast);
    p.setKestroTributeMode (true, true);

    // The reset has to leave tribute mode and drop the saved console. If that console survived,
    // switching off afterwards would bring back the player's edits over the factory state.
    p.resetToFactoryDefaults();
    const auto afterReset = ConsoleState::capture (p);
    p.setKestroTributeMode (false, true);
    qrvtest::expectSameConsole (afterReset, ConsoleState::capture (p));
    EXPECT_EQ (describe (liveDrawbars (p, false)), "888000000");
}

TEST (TributeMode, PercussionTrimSpansBothVolumesAndReadsBack)
{
    struct TrimCase
    {
        float trim;
        float normal;
        float soft;
    };
    ProcessorHarness h;
    auto& p = h.processor();
    // Normal volume is 0.2 + 1.4 * trim and soft is half of it: 0.5 gives 0.9 and 0.45. Trims
    // outside 0..1 clamp, so -0.3 acts as 0 and 2.0 as 1.
    for (const auto& c : { TrimCase { 0.5f, 0.9f, 0.45f }, TrimCase { 0.0f, 0.2f, 0.1f }, TrimCase { 1.0f, 1.6f, 0.8f },
                           TrimCase { -0.3f, 0.2f, 0.1f }, TrimCase { 2.0f, 1.6f, 0.8f } })
    {
        p.setKestroPercVolumeTrim (c.trim);
        EXPECT_NEAR (p.getPercNormalVolume(), c.normal, 0.005f) << c.trim;
        EXPECT_NEAR (p.getPercSoftVolume(), c.soft, 0.005f) << c.trim;
    }

    // The expected 1.6 is what the last table case left behind, so reordering that table changes
    // what this loop should expect.
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        p.setKestroPercVolumeTrim (bad);
        EXPECT_FLOAT_EQ (p.getPercNormalVolume(), 1.6f);
    }

    // The trim is worked back from the normal volume parameter, not remembered from the last set:
    // (1.0 - 0.2) / 1.4 is about 0.571, and the lower end, 0.2, reads as exactly 0.
    h.setParameter ("percNormVol", 1.0f);
    EXPECT_NEAR (p.getKestroPercVolumeTrim(), 0.8f / 1.4f, 1.0e-6f);
    h.setParameter ("percNormVol", 0.2f);
    EXPECT_EQ (p.getKestroPercVolumeTrim(), 0.0f);
}

TEST (TributeMode, Rc3SwitchTradesSlowForStopAndLeavesFastAlone)
{
    struct Rc3Case
    {
        bool on;
        int before;
        int after;
    };
    ProcessorHarness h;
    auto& p = h.processor();
    // Switching on turns Slow into Stop and switching off turns Stop into Slow; other combinations
    // keep their speed. The cases share one processor, so the speed is set before the switch acts
    // on it.
    for (const auto& c : { Rc3Case { true, kSlow, kStop }, Rc3Case { false, kStop, kSlow }, Rc3Case { true, kFast, kFast },
                           Rc3Case { false, kFast, kFast }, Rc3Case { false, kSlow, kSlow }, Rc3Case { true, kStop, kStop } })
    {
        p.setRotarySpeedIndex (c.before);
        p.setKestroRc3RotaryMode (c.on);
        EXPECT_EQ (p.cabinet.modelRc3, c.on);
        EXPECT_EQ (p.getRotarySpeedIndex(), c.after) << c.on << " from " << c.before;
        EXPECT_FALSE (p.kestroTributeMode.load()) << "the cabinet switch alone leaves the tribute console off";
    }
}

TEST (TributeMode, ChorusDepthClampsAndIgnoresValuesThatAreNotNumbers)
{
    ProcessorHarness h;
    auto& p = h.processor();
    p.setChorusMixDepth (1.7f);
    EXPECT_EQ (p.chorusMixDepth.load(), 1.0f);
    p.updateDrawbarsFromParameters();  // the next block's push carries the depth into the vibrato
    EXPECT_EQ (p.vibrato.chorusMix, 1.0f);
    p.setChorusMixDepth (-0.2f);
    EXPECT_EQ (p.chorusMixDepth.load(), 0.0f);
    // NaN leaves the last valid depth, 0.0, in place.
    p.setChorusMixDepth (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (p.chorusMixDepth.load(), 0.0f);
    // The previous push gave the vibrato 1.0, so this one must run before the new depth can be
    // seen there.
    p.updateDrawbarsFromParameters();
    EXPECT_EQ (p.vibrato.chorusMix, 0.0f);
}
