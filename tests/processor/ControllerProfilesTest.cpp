/*
 * Checks that each MIDI controller profile of the organ processor moves the right parameters, and
 * only those. A table lists, per group of profiles sharing a map, sample controller messages with
 * the value their target must take; one test plays those rows, and another uses the same table to
 * find the controllers that must change nothing. Messages go through the processor's MIDI entry
 * point, and results are read back from parameters, preset drawbar sets and atomics. The remaining
 * tests cover what a table row cannot express: learned controllers, preset keys, equaliser,
 * inversion, fixed keys, profile choice and real-time behaviour. Each test builds its own
 * processor, so state carries over only within one harness.
 */
#include "ConsoleState.h"
#include "ProcessorHarness.h"
#include "support/AllocationGuard.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <thread>
#include <utility>
#include <vector>

using qrvtest::ConsoleState;
using qrvtest::ProcessorHarness;
using qrvtest::rawValue;

namespace
{
// One controller message and the value, in the parameter's own units, that its target must take.
struct ProfileCase
{
    int controller;
    // Counted from 1, as JUCE's controllerEvent expects. Some maps use it to pick the manual: in
    // profile 0, controller 12 moves drawbar16 on channel 1 and lowerDrawbar16 on channel 2.
    int channel;
    int value;
    // Must name an existing parameter, because the helpers use the looked-up pointer straight
    // away. A controller with two targets needs one row for each, as controller 9 has for drive
    // and rotaryDrive in profile 3.
    const char* id;
    // Whole for drawbars, since the check of the B set casts it to int.
    float expected;
};

struct ProfileMap
{
    std::vector<int> profiles;                  // profiles that share the map
    std::vector<ProfileCase> cases;
    // Both ends are inclusive, so { 32, 32 } is a single controller. Overlap with cases does no
    // harm, as either source is enough to count a controller as claimed. In profile 3, 32, 103 and
    // 104 are listed only here because their effects have tests of their own.
    std::vector<std::pair<int, int>> claimed;   // controller ranges of the map beyond those in cases
};

// The drawbar rows fit nine equal zones over 128 values, value * 9 / 128 rounded down: 14 gives 0,
// 15 gives 1, 64 gives 4, 100 gives 7 and 127 gives 8. The vibratoMode rows fit six zones the same
// way: 30 gives 1, 64 gives 3 and 127 gives 5. Rows with neighbouring values, such as 44 and 45 or
// 82 and 83 for rotarySpeed in profile 4, pin the exact switching points, so changing a threshold
// means changing both rows of its pair.
const std::vector<ProfileMap> kProfileMaps {
    { { 0, 1 },
      { { 12, 1, 127, "drawbar16", 8 }, { 12, 2, 127, "lowerDrawbar16", 8 }, { 20, 1, 64, "drawbar1", 4 },
        { 20, 2, 15, "lowerDrawbar1", 1 }, { 21, 1, 100, "lowerDrawbar16", 7 }, { 29, 5, 127, "lowerDrawbar1", 8 },
        { 33, 1, 127, "pedal16", 8 }, { 35, 1, 64, "pedal8", 4 }, { 68, 1, 64, "rotarySpeed", 2 },
        { 68, 1, 63, "rotarySpeed", 1 }, { 80, 1, 127, "percEnabled", 1 }, { 80, 1, 0, "percEnabled", 0 },
        { 81, 1, 64, "percSoft", 1 }, { 82, 1, 63, "percFast", 0 }, { 83, 1, 127, "percThird", 1 },
        { 85, 1, 127, "vibratoEnabled", 1 }, { 86, 1, 127, "vibratoLowerEnabled", 1 }, { 87, 1, 127, "vibratoMode", 5 },
        { 87, 1, 64, "vibratoMode", 3 } },
      { { 12, 29 } } },
    { { 2, 6 },
      { { 12, 2, 127, "drawbar16", 8 }, { 20, 1, 64, "drawbar1", 4 }, { 21, 1, 127, "lowerDrawbar16", 8 },
        { 29, 1, 15, "lowerDrawbar1", 1 }, { 30, 1, 127, "vibratoLowerEnabled", 1 }, { 31, 1, 0, "vibratoEnabled", 0 },
        { 33, 1, 127, "pedal16", 8 }, { 35, 1, 127, "pedal8", 8 }, { 66, 1, 0, "percEnabled", 0 },
        { 68, 1, 0, "rotarySpeed", 0 }, { 68, 1, 1, "rotarySpeed", 1 }, { 68, 1, 64, "rotarySpeed", 2 },
        { 70, 1, 127, "percSoft", 1 }, { 71, 1, 0, "percFast", 0 }, { 72, 1, 0, "percThird", 0 },
        { 73, 1, 30, "vibratoMode", 1 }, { 75, 1, 127, "keyClick", 1 }, { 76, 1, 127, "drive", 1 },
        { 85, 1, 0, "rotaryEnabled", 0 }, { 86, 1, 0, "leakage", 0 }, { 91, 1, 127, "reverbMix", 1 } },
      { { 12, 29 } } },
    { { 3 },
      { { 12, 3, 127, "pedal16", 8 }, { 13, 3, 64, "pedal8", 4 }, { 14, 3, 127, "drawbar8", 8 },
        { 12, 1, 127, "drawbar16", 8 }, { 12, 2, 64, "lowerDrawbar16", 4 }, { 20, 1, 15, "drawbar1", 1 },
        { 21, 1, 127, "lowerDrawbar16", 8 }, { 29, 2, 127, "lowerDrawbar1", 8 }, { 30, 1, 127, "pedal16", 8 },
        { 31, 1, 0, "pedal8", 0 }, { 9, 1, 127, "drive", 1 }, { 9, 1, 127, "rotaryDrive", 1 },
        { 65, 1, 127, "rotaryEnabled", 0 }, { 65, 1, 0, "rotaryEnabled", 1 }, { 66, 1, 127, "rotarySpeed", 2 },
        { 66, 1, 0, "rotarySpeed", 1 }, { 67, 1, 127, "rotarySpeed", 0 }, { 67, 1, 0, "rotarySpeed", 1 },
        { 68, 1, 0, "rotarySpeed", 0 }, { 70, 1, 0, "percFast", 0 }, { 71, 1, 127, "percSoft", 1 },
        { 72, 1, 0, "percThird", 0 }, { 73, 1, 0, "percEnabled", 0 }, { 84, 1, 127, "percNormVol", 1.6f },
        { 84, 1, 0, "percSoftVol", 0.1f }, { 89, 1, 127, "keyClick", 1 }, { 90, 1, 127, "leakage", 1 },
        { 91, 1, 0, "reverbMix", 0 }, { 91, 1, 0, "reverbEnabled", 0 }, { 91, 1, 127, "reverbEnabled", 1 },
        { 92, 1, 0, "drive", 0 }, { 93, 1, 127, "vibratoMode", 5 }, { 95, 2, 127, "vibratoLowerEnabled", 1 },
        { 95, 1, 0, "vibratoEnabled", 0 }, { 107, 1, 0, "percCutoff", 0.35f }, { 107, 1, 127, "percCutoff", 2.0f } },
      { { 12, 29 }, { 32, 32 }, { 103, 104 } } },
    { { 4 },
      { { 12, 2, 127, "lowerDrawbar16", 8 }, { 12, 1, 127, "drawbar16", 8 }, { 29, 1, 127, "lowerDrawbar1", 8 },
        { 30, 1, 127, "pedal16", 8 }, { 31, 1, 127, "pedal8", 8 }, { 36, 1, 127, "keyClick", 1 },
        { 37, 1, 0, "leakage", 0 }, { 39, 1, 0, "percEnabled", 0 }, { 40, 1, 127, "percSoft", 1 },
        { 41, 1, 0, "percFast", 0 }, { 42, 1, 0, "percThird", 0 }, { 43, 1, 0, "vibratoEnabled", 0 },
        { 44, 1, 127, "vibratoLowerEnabled", 1 }, { 45, 1, 0, "vibratoMode", 0 }, { 47, 1, 0, "rotaryEnabled", 0 },
        { 48, 1, 127, "drive", 1 }, { 48, 1, 127, "rotaryDrive", 1 }, { 49, 1, 44, "rotarySpeed", 1 },
        { 49, 1, 45, "rotarySpeed", 0 }, { 49, 1, 82, "rotarySpeed", 0 }, { 49, 1, 83, "rotarySpeed", 2 },
        { 68, 1, 0, "rotarySpeed", 0 }, { 89, 1, 0, "reverbEnabled", 0 }, { 91, 1, 0, "reverbMix", 0 } },
      { { 12, 29 } } },
    { { 5 },
      { { 16, 1, 127, "drawbar16", 8 }, { 16, 2, 127, "drawbar16", 8 }, { 16, 1, 14, "drawbar16", 0 },
        { 16, 1, 15, "drawbar16", 1 }, { 24, 1, 127, "drawbar1", 8 }, { 70, 1, 127, "lowerDrawbar16", 8 },
        { 78, 1, 127, "lowerDrawbar1", 8 }, { 82, 1, 19, "rotarySpeed", 0 }, { 82, 1, 20, "rotarySpeed", 1 },
        { 82, 1, 63, "rotarySpeed", 1 }, { 82, 1, 64, "rotarySpeed", 2 }, { 84, 1, 127, "vibratoMode", 5 },
        { 85, 1, 0, "vibratoEnabled", 0 }, { 86, 1, 127, "vibratoLowerEnabled", 1 }, { 87, 1, 0, "percEnabled", 0 },
        { 88, 1, 127, "percSoft", 1 }, { 94, 1, 0, "percFast", 0 }, { 95, 1, 0, "percThird", 0 },
        { 111, 1, 127, "drive", 1 } },
      { { 16, 24 }, { 70, 78 } } },
    { { 7 },
      { { 12, 1, 127, "drawbar16", 8 }, { 12, 2, 127, "lowerDrawbar16", 8 }, { 70, 1, 64, "drawbar16", 4 },
        { 78, 2, 127, "lowerDrawbar1", 8 }, { 20, 1, 127, "drawbar1", 8 }, { 80, 1, 41, "rotarySpeed", 1 },
        { 80, 1, 42, "rotarySpeed", 0 }, { 80, 1, 84, "rotarySpeed", 0 }, { 80, 1, 85, "rotarySpeed", 2 },
        { 81, 1, 127, "rotarySpeed", 0 }, { 81, 1, 0, "rotarySpeed", 1 }, { 82, 1, 127, "reverbMix", 1 },
        { 85, 1, 0, "vibratoEnabled", 0 }, { 86, 1, 127, "vibratoLowerEnabled", 1 }, { 87, 1, 0, "vibratoMode", 0 },
        { 92, 1, 127, "rotarySpeed", 2 }, { 94, 1, 0, "percEnabled", 0 }, { 95, 1, 0, "percThird", 0 },
        { 102, 1, 0, "percSoft", 1 }, { 102, 1, 127, "percSoft", 0 }, { 103, 1, 0, "percFast", 1 },
        { 103, 1, 127, "percFast", 0 } },
      { { 12, 20 }, { 70, 78 } } },
};

// Controllers every profile leaves to the MIDI handler's own rules.
bool isGlobalController (int controller)
{
    // 122 is not in the list, so the test of unclaimed controllers sends it as well and expects no
    // effect.
    return controller == 1 || controller == 7 || controller == 11 || controller == 64 || controller == 120
        || controller == 121 || controller >= 123;
}

// Drawbar index and manual of a live drawbar ID; -1 for other parameters.
int drawbarIndex (const char* id, bool& lowerManual)
{
    for (int i = 0; i < qrv::kNumDrawbars; ++i)
        for (bool lower : { false, true })
            if (std::strcmp (id, (lower ? NewProjectAudioProcessor::kLowerDrawbarParamIds : NewProjectAudioProcessor::kDrawbarParamIds)[(size_t) i]) == 0)
            {
                // Written only on a match. For other parameters the caller's variable keeps its
                // value, which is why callers initialise it and look at the returned index first.
                lowerManual = lower;
                return i;
            }
    return -1;
}

// Moves the target to the far side of its range from the expected value, so the message must move it back.
void moveAwayFromExpected (NewProjectAudioProcessor& p, const ProfileCase& c)
{
    auto* parameter = p.apvts.getParameter (c.id);
    // The target ends up at least half its normalised range away. An expected 0 on an on/off
    // parameter starts from 1, and an expected 1 starts from 0; a value sitting exactly at 0.5
    // starts from 0.
    const float sentinel = parameter->convertTo0to1 (c.expected) < 0.5f ? 1.0f : 0.0f;
    bool lower = false;
    const int drawbar = drawbarIndex (c.id, lower);
    // Drawbars are set in steps and through the preset set call, not as a bare normalised value,
    // because the test afterwards checks the B set as well as the live parameter.
    if (drawbar >= 0)
        p.applyDrawbarStepToPresetSet (lower, drawbar, (int) parameter->convertFrom0to1 (sentinel));
    else
        p.setParamNormalizedRT (c.id, sentinel);
}

// Takes the channel first, whereas applyMidiProfileControl takes controller, value, channel. All
// are plain ints, so a swapped pair would still compile.
void sendController (NewProjectAudioProcessor& p, int channel, int controller, int value)
{
    p.handleMidiEvent (juce::MidiMessage::controllerEvent (channel, controller, value));
}
} // namespace

TEST (ControllerProfiles, EachMapDrivesTheControlsItLists)
{
    for (const auto& map : kProfileMaps)
        for (int profile : map.profiles)
        {
            // A fresh processor for each profile keeps one map's leftovers out of the next. Rows
            // of the same profile do share it and run in table order.
            ProcessorHarness h;
            auto& p = h.processor();
            p.setMidiControllerProfile (profile, true);

            for (const auto& c : map.cases)
            {
                SCOPED_TRACE (::testing::Message() << "profile " << profile << ", controller " << c.controller
                                                   << " value " << c.value << " on channel " << c.channel << " -> " << c.id);
                // Without this step a row could pass on a value left by an earlier row or by the
                // defaults, for instance one expecting 0 from a switch that is already off.
                moveAwayFromExpected (p, c);
                sendController (p, c.channel, c.controller, c.value);

                // Half a step of the finest parameter in the maps: what a 7-bit level can land on.
                EXPECT_NEAR (rawValue (p, c.id), c.expected, 0.005f);
                bool lower = false;
                const int drawbar = drawbarIndex (c.id, lower);
                if (drawbar >= 0)
                {
                    EXPECT_EQ (p.presetSteps.get (PresetDrawbarSets::bSet (lower), drawbar), (int) c.expected)
                        << "the B set sounds, so it takes the step too";
                }
            }
        }
}

TEST (ControllerProfiles, ControllersNoMapClaimsDoNothing)
{
    for (const auto& map : kProfileMaps)
        for (int profile : map.profiles)
        {
            ProcessorHarness h;
            auto& p = h.processor();
            p.setMidiControllerProfile (profile, true);
            // Captured after the profile is chosen, so that whatever the choice itself changes is
            // not counted against the controllers.
            const auto before = ConsoleState::capture (p);

            for (int controller = 0; controller < 128; ++controller)
            {
                const bool listed = std::any_of (map.cases.begin(), map.cases.end(), [controller] (const ProfileCase& c) { return c.controller == controller; })
                                 || std::any_of (map.claimed.begin(), map.claimed.end(), [controller] (const std::pair<int, int>& r) { return controller >= r.first && controller <= r.second; });
                if (listed || isGlobalController (controller))
                    continue;
                // Channels 1 to 3 are the ones the maps tell apart, and 16 is the highest there
                // is. The values take both ends and the middle, so a switch would be hit on either
                // side of its threshold.
                for (int channel : { 1, 2, 3, 16 })
                    for (int value : { 0, 64, 127 })
                        sendController (p, channel, controller, value);
            }

            SCOPED_TRACE (::testing::Message() << "profile " << profile);
            // One comparison covers the whole sweep, so a failure tells the profile and the
            // changed state but not the controller; narrow the loop to find it.
            qrvtest::expectSameConsole (before, ConsoleState::capture (p));
        }
}

TEST (ControllerProfiles, ALearnedControllerOverridesTheProfile)
{
    ProcessorHarness h;
    auto& p = h.processor();
    p.setMidiControllerProfile (0, true);
    p.setLearnedCC ("reverbMix", 80, 0);

    // In profile 0, controller 80 at value 0 would switch percussion off, as the table shows.
    // Starting from on makes a message that slips through to the profile visible.
    p.setParamNormalizedRT ("percEnabled", 1.0f);
    sendController (p, 1, 80, 0);
    EXPECT_EQ (rawValue (p, "percEnabled"), 1.0f) << "the profile's percussion switch never sees the controller";
    EXPECT_EQ (rawValue (p, "reverbMix"), 0.0f);
}

TEST (ControllerProfiles, PresetKeyControllerOfTheLegendSoulSelectsKeysBelowTwelve)
{
    ProcessorHarness h;
    auto& p = h.processor();
    p.setMidiControllerProfile (3, true);
    p.selectUpperPresetKey (0);

    // 11 is the highest key the controller can select. The channel picks the manual: 1 for the
    // upper keys, 2 for the lower.
    sendController (p, 1, 32, 11);
    EXPECT_EQ (p.upperPresetKey.load(), 11);
    EXPECT_EQ (qrvtest::describe (qrvtest::liveDrawbars (p, false)), "888000000");

    sendController (p, 2, 32, 5);
    EXPECT_EQ (p.lowerPresetKey.load(), 5);
    // The upper key must survive a lower selection, since both arrive on the same controller
    // number.
    EXPECT_EQ (p.upperPresetKey.load(), 11);

    const auto before = ConsoleState::capture (p);
    // 12 is the first value past the last key and 127 the highest possible. Both must be ignored,
    // not clamped to key 11, and the lower key would show a clamp by moving from 5.
    sendController (p, 1, 32, 12);
    sendController (p, 2, 32, 127);
    qrvtest::expectSameConsole (before, ConsoleState::capture (p));
}

TEST (ControllerProfiles, LegendSoulEqualiserControllersSpanSixDecibelsEachWay)
{
    ProcessorHarness h;
    auto& p = h.processor();
    p.setMidiControllerProfile (3, true);

    struct EqCase
    {
        int controller;
        int value;
        float bassDb;
        float trebleDb;
    };
    // The rows build on each other, so each states both bands: the third moves only the bass and
    // still expects the treble at -6 from the second. The level follows 12 * value / 127 - 6, so
    // 64 gives about 0.05 dB; no 7-bit value lands exactly on 0 dB.
    for (const auto& c : { EqCase { 103, 127, 6.0f, 0.0f }, EqCase { 104, 0, 6.0f, -6.0f }, EqCase { 103, 64, 12.0f * 64.0f / 127.0f - 6.0f, -6.0f } })
    {
        sendController (p, 1, c.controller, c.value);
        EXPECT_FLOAT_EQ (p.kestroBassEqDb.load(), c.bassDb) << c.controller << " " << c.value;
        EXPECT_FLOAT_EQ (p.kestroTrebleEqDb.load(), c.trebleDb) << c.controller << " " << c.value;
    }
}

TEST (ControllerProfiles, GlobalInvertTurnsPedalAndDrawbarControllersAround)
{
    ProcessorHarness h;
    auto& p = h.processor();
    p.setMidiControllerProfile (0, true);
    p.invertDrawbarCCs = true;

    // Uninverted, 127 on this controller gives pedal step 8, as in the table. Inverted, full
    // travel gives 0, and on the drawbar below zero travel gives 8.
    sendController (p, 1, 33, 127);
    EXPECT_EQ (rawValue (p, "pedal16"), 0.0f);
    sendController (p, 1, 13, 0);
    EXPECT_EQ (rawValue (p, "drawbar5_13"), 8.0f);
}

TEST (ControllerProfiles, DrawbarControllersOnAFixedKeyOnlyEditTheBSet)
{
    ProcessorHarness h;
    auto& p = h.processor();
    p.setMidiControllerProfile (5, true);
    p.selectUpperPresetKey (5);

    sendController (p, 1, 16, 127);
    EXPECT_EQ (p.presetSteps.get (PresetDrawbarSets::upperB, 0), 8);
    // Pulls the stored step from 8 back to 2 behind the controller's back. The repeated 127 must
    // write 8 again, so a shortcut that skips a controller value equal to the last one would fail
    // here.
    p.setUpperBDrawbarStep (0, 2);
    sendController (p, 1, 16, 127);
    EXPECT_EQ (p.presetSteps.get (PresetDrawbarSets::upperB, 0), 8);
    EXPECT_EQ (rawValue (p, "drawbar16"), 0.0f) << "the fixed key's registration keeps sounding";
}

TEST (ControllerProfiles, ProfileChoiceClampsAndOnlyAHandChosenProfileAboveZeroStaysManual)
{
    ProcessorHarness h;
    auto& p = h.processor();

    struct ChoiceCase
    {
        int profile;
        bool manual;
        int stored;
        bool storedManual;
    };
    // The rows share one processor. 9 clamps to 7 and stays manual, while -2 clamps to 0 and loses
    // the manual flag, as does a plain 0. The last row follows an automatic choice, so it also
    // shows the flag coming back on.
    for (const auto& c : { ChoiceCase { 9, true, 7, true }, ChoiceCase { -2, true, 0, false }, ChoiceCase { 0, true, 0, false },
                           ChoiceCase { 3, false, 3, false }, ChoiceCase { 5, true, 5, true } })
    {
        p.setMidiControllerProfile (c.profile, c.manual);
        EXPECT_EQ (p.midiProfile.load(), c.stored) << c.profile;
        EXPECT_EQ (p.midiProfileManual.load(), c.storedManual) << c.profile;
    }

    EXPECT_STREQ (NewProjectAudioProcessor::getMidiProfileName (0), "MIDI: Generic / Single Keyb");
    EXPECT_STREQ (NewProjectAudioProcessor::getMidiProfileName (5), "MIDI: Nord C2D / Electro / Stage");
    // Indexes outside the range still yield a usable name: -1 gives that of profile 0.
    EXPECT_STREQ (NewProjectAudioProcessor::getMidiProfileName (-1), "MIDI: Generic / Single Keyb");
    EXPECT_STREQ (NewProjectAudioProcessor::getMidiProfileName (8), "MIDI: Roland VK / Korg CX");
}

TEST (ControllerProfiles, MapsNeitherAllocateNorLockOnTheAudioThread)
{
    ProcessorHarness h;
    auto& p = h.processor();

    // The guards are created inside the thread, so the allocation made by starting it comes before
    // they begin to watch. The processor is captured by reference, so the thread has to be joined
    // before the harness goes.
    std::thread audio ([&p]
    {
        qrvtest::AllocationGuard allocations;
        qrvtest::RealtimeGuard realtime;
        for (int profile = 0; profile < kNumMidiProfiles; ++profile)
        {
            p.setMidiControllerProfile (profile, true);
            for (int controller = 0; controller < 128; ++controller)
                for (int channel : { 1, 2, 3 })
                {
                    // Calls the map directly instead of going through handleMidiEvent, so the
                    // counts concern the profile code alone. Both ends of the range are sent to
                    // reach the on and off sides of switches.
                    p.applyMidiProfileControl (controller, 127, channel);
                    p.applyMidiProfileControl (controller, 0, channel);
                }
            // Values beyond 7 bits, above and below. Only the allocation and lock counts are
            // checked here, not the resulting drawbar step.
            p.applyMidiProfileControl (12, 500, 1);
            p.applyMidiProfileControl (12, -7, 1);
        }
        // Read inside the lambda because the guards end with it.
        EXPECT_EQ (allocations.allocations(), 0);
        EXPECT_EQ (realtime.heapCalls(), 0);
        EXPECT_EQ (realtime.locks(), 0);
    });
    audio.join();
}
