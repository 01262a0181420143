/*
 * Tests how MIDI controllers are bound to parameters and how bound messages then move them.
 * Bindings are made in three ways: by learning the next controller that arrives, directly through
 * setLearnedCC, or by invoking the menu callback with an item ID. The tests then send messages and
 * read back the parameter, the mapping table or the pending learn index. Each test builds its own
 * processor or table, so mappings do not carry over between tests, but within a test the order of
 * steps matters because mappings and flags stay set. The last two tests cover lifetime and
 * threading: a menu answer that outlives its processor, and a table read while another thread
 * writes it.
 */
#include "MidiTestSupport.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <thread>

namespace
{
using namespace qrvtest;

// Raw values of the rotarySpeed parameter, in the order the choice stores them.
constexpr int kStop = 0, kSlow = 1, kFast = 2;

// Gives the table slot for a parameter ID, or -1 for an ID that cannot be learned. The
// expectations on learnPendingIndex compare with the same slot number.
int learnIndex (const char* id) { return MidiLearnTable::indexOf (id); }
// Yields -1 while the parameter has no controller and 128 when it is bound to the pitch wheel.
int learnCC (const NewProjectAudioProcessor& p, const char* id) { return p.midiLearn.controllerOf (learnIndex (id)); }
// Rounds the raw float to the nearest integer, so that stepped parameters can be compared exactly.
int step (const NewProjectAudioProcessor& p, const char* id) { return (int) std::lround (rawValue (p, id)); }

// What the tests need from one menu item, copied out so that it does not depend on the menu. The
// found flag tells a missing item from one that is present but disabled and unticked.
struct MenuItemInfo
{
    juce::String text;
    bool enabled = false, ticked = false, found = false;
};

// Finds an item by its result ID, searching submenus.
MenuItemInfo findItem (const juce::PopupMenu& menu, int itemId)
{
    // The second argument makes the iterator descend into submenus, where an item might sit. The
    // first match wins if an ID occurs twice.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (item.itemID == itemId)
            return { item.text, item.isEnabled, item.isTicked, true };
    }
    return {};
}

// Collects the texts in menu order without entering submenus. Separators are skipped, so index 0
// is the title line that the menu test checks.
std::vector<juce::String> topLevelTexts (const juce::PopupMenu& menu)
{
    std::vector<juce::String> texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            texts.push_back (it.getItem().text);
    return texts;
}
} // namespace

TEST (MidiLearn, TheTableListsThirtyEightParametersWithSwitchesInToggleMode)
{
    NewProjectAudioProcessor p;
    // Fatal on purpose: the loop below uses this count to index both the table and the ID list.
    ASSERT_EQ (MidiLearnTable::kNumLearnable, 38);
    EXPECT_EQ (learnIndex ("drawbar16"), 0);
    EXPECT_EQ (learnIndex ("lowerDrawbar1"), 17);
    EXPECT_EQ (learnIndex ("pedal8"), 19);
    EXPECT_EQ (learnIndex ("rotarySpeed"), 28);
    EXPECT_EQ (learnIndex ("rotaryDrive"), 37);
    EXPECT_EQ (learnIndex ("masterTune"), -1);
    // The cast gives the null a pointer type; a null ID is answered like an unknown one.
    EXPECT_EQ (MidiLearnTable::indexOf ((const char*) nullptr), -1);

    for (int i = 0; i < MidiLearnTable::kNumLearnable; ++i)
    {
        // Nine slots start in toggle mode: 20 to 22 and 24 to 29. Slot 23 lies between them and
        // does not, so the set cannot be written as one range.
        const bool toggle = i == 20 || i == 21 || i == 22 || (i >= 24 && i <= 29);
        EXPECT_EQ (p.midiLearn.mapping (i).toggle, toggle) << ParameterSet::kLearnableParamIds[(size_t) i];
        EXPECT_EQ (p.midiLearn.mapping (i).controller, -1);
        EXPECT_EQ (p.midiLearn.mapping (i).channel, 0);
    }
    EXPECT_EQ (p.midiLearn.learnPendingIndex.load(), -1);
}

TEST (MidiLearn, CaptureBindsTheNextControllerAndAppliesItAtOnce)
{
    ProcessorHarness h;
    auto& p = h.processor();
    // Starts from 0 so that the step of 8 after the capture can only come from the captured
    // message.
    h.setParameter ("drawbar8", 0.0f);

    p.startMidiLearnForParam ("drawbar8");
    // The arguments after the processor are channel, controller and value. Controllers 121 and 123
    // must leave the learn pending instead of using it up.
    sendController (p, 1, 121, 0);
    sendController (p, 1, 123, 0);
    EXPECT_EQ (p.midiLearn.learnPendingIndex.load(), learnIndex ("drawbar8")) << "channel-mode controllers are never learned";

    // Captured on channel 7, yet the mapping stores channel 0, which matches any channel. That is
    // why the later message on channel 3 still moves the drawbar.
    sendController (p, 7, 74, 127);
    EXPECT_EQ (learnCC (p, "drawbar8"), 74);
    EXPECT_EQ (p.midiLearn.mapping (learnIndex ("drawbar8")).channel, 0) << "listens on every channel";
    EXPECT_EQ (p.midiLearn.learnPendingIndex.load(), -1);
    EXPECT_EQ (step (p, "drawbar8"), 8) << "the same message moves the drawbar";

    sendController (p, 3, 74, 0);
    EXPECT_EQ (step (p, "drawbar8"), 0);

    p.startMidiLearnForParam ("notLearnable");
    EXPECT_EQ (p.midiLearn.learnPendingIndex.load(), -1);
}

TEST (MidiLearn, ThePitchWheelIsCapturedOnlyWhenMovedWellAwayFromCentre)
{
    ProcessorHarness h;
    auto& p = h.processor();
    h.setParameter ("drive", 0.5f);
    p.startMidiLearnForParam ("drive");

    // The centre is 8192, so 10192 and 6192 are both exactly 2000 away and must not be captured.
    // The next value, 10193, is 2001 away and is.
    send (p, juce::MidiMessage::pitchWheel (1, 10192));
    send (p, juce::MidiMessage::pitchWheel (1, 8192 - 2000));
    EXPECT_EQ (learnCC (p, "drive"), -1) << "2000 from the centre is a resting wheel";

    send (p, juce::MidiMessage::pitchWheel (1, 10193));
    EXPECT_EQ (learnCC (p, "drive"), 128);
    // The 14-bit wheel position is reduced to 7 bits before scaling: 10193 >> 7 is 79, and 79 /
    // 127 is about 0.622.
    EXPECT_NEAR (rawValue (p, "drive"), (float) (10193 >> 7) / 127.0f, 0.01f);
    EXPECT_EQ (step (p, "rotarySpeed"), kSlow) << "a learned wheel no longer toggles the rotary speed";

    send (p, juce::MidiMessage::pitchWheel (1, 0));
    EXPECT_NEAR (rawValue (p, "drive"), 0.0f, 0.01f);
}

TEST (MidiLearn, ALearnedControllerOverridesTheGlobalControllersAndTheProfile)
{
    ProcessorHarness h;
    auto& p = h.processor();
    // Read before any message is sent, so the later comparison does not depend on what the default
    // gain is.
    const float gain = rawValue (p, "masterGain");

    p.setLearnedCC ("warmth", 7, 0);
    sendController (p, 1, 7, 127);
    EXPECT_FLOAT_EQ (rawValue (p, "warmth"), 1.0f);
    EXPECT_FLOAT_EQ (rawValue (p, "masterGain"), gain) << "volume no longer moves the master gain";

    p.setLearnedCC ("keyClick", 64, 0);
    sendController (p, 1, 64, 127);
    EXPECT_FALSE (p.engine.sustainPedalDown) << "a learned 64 is not the sustain pedal";

    // Profile 0 maps 12 to the upper 16' drawbar; learned, it drives the leakage instead.
    h.setParameter ("drawbar16", 3.0f);
    // The drawbar stands at 3 so that a wrongly delivered message would show: value 0 would pull
    // it to 0, and 127 would push it to 8.
    p.setLearnedCC ("leakage", 12, 0);
    sendController (p, 1, 12, 0);
    EXPECT_FLOAT_EQ (rawValue (p, "leakage"), 0.0f);
    EXPECT_EQ (step (p, "drawbar16"), 3);

    // A negative controller number removes the binding, after which controller 12 falls through to
    // the profile again.
    p.setLearnedCC ("leakage", -5, 0);
    sendController (p, 1, 12, 127);
    EXPECT_EQ (step (p, "drawbar16"), 8) << "cleared, the profile has controller 12 back";
}

TEST (MidiLearn, AChannelFilterFromAStateListensOnlyThere)
{
    ProcessorHarness h;
    auto& p = h.processor();
    // The last argument is the channel: 2 restricts the mapping to channel 2, while 0 accepts
    // every channel.
    p.setLearnedCC ("reverbMix", 40, 2);
    sendController (p, 1, 40, 127);
    EXPECT_NE (rawValue (p, "reverbMix"), 1.0f);
    sendController (p, 2, 40, 127);
    EXPECT_FLOAT_EQ (rawValue (p, "reverbMix"), 1.0f);

    // Out-of-range numbers are clamped rather than rejected: 300 becomes 128 and channel 99
    // becomes 16.
    p.setLearnedCC ("reverbMix", 300, 99);
    EXPECT_EQ (learnCC (p, "reverbMix"), 128) << "controller clamped to the wheel";
    EXPECT_EQ (p.midiLearn.mapping (learnIndex ("reverbMix")).channel, 16);
    p.setLearnedCC ("masterTune", 20, 0);
    for (int i = 0; i < MidiLearnTable::kNumLearnable; ++i)
        EXPECT_NE (p.midiLearn.controllerOf (i), 20) << "an unlearnable ID changes nothing";
}

TEST (MidiLearn, ToggleModeFlipsOnEachPress)
{
    ProcessorHarness h;
    auto& p = h.processor();
    h.setParameter ("percEnabled", 0.0f);
    p.setLearnedCC ("percEnabled", 20, 0);

    struct Step { int value; float expected; };
    // Only the change from released to pressed flips the value. The first 127 turns it on, the
    // second is still the same press, 0 releases without changing anything, and the next 127 turns
    // it off.
    for (const auto& s : { Step { 127, 1.0f }, Step { 127, 1.0f }, Step { 0, 1.0f }, Step { 127, 0.0f } })
    {
        sendController (p, 1, 20, s.value);
        EXPECT_FLOAT_EQ (rawValue (p, "percEnabled"), s.expected) << "value " << s.value;
    }

    // A toggle ignores the invert flag: it acts on presses.
    p.midiLearn.setInverted (learnIndex ("percEnabled"), true);
    // The last step left the control pressed, so 0 releases it and 100 is a new press that flips 0
    // to 1. With inversion applied, 0 would read as 127 and 100 as 27, giving no new press.
    sendController (p, 1, 20, 0);
    sendController (p, 1, 20, 100);
    EXPECT_FLOAT_EQ (rawValue (p, "percEnabled"), 1.0f);
}

TEST (MidiLearn, RotarySpeedToggleAlternatesSlowAndFast)
{
    ProcessorHarness h;
    auto& p = h.processor();
    h.setParameter ("rotarySpeed", (float) kStop);
    p.setLearnedCC ("rotarySpeed", 25, 0);

    // From stop the first press goes to fast, and later presses alternate between slow and fast
    // without returning to stop. The 0 after each 127 is needed, since a held control does not
    // count as a new press.
    for (int expected : { kFast, kSlow, kFast })
    {
        sendController (p, 1, 25, 127);
        sendController (p, 1, 25, 0);
        EXPECT_EQ (step (p, "rotarySpeed"), expected);
    }
}

TEST (MidiLearn, ContinuousMappingsScaleInvertAndShareAController)
{
    ProcessorHarness h;
    auto& p = h.processor();

    // Three parameters share controller 30; binding a later one does not take the controller from
    // an earlier one.
    p.setLearnedCC ("drive", 30, 0);
    p.setLearnedCC ("pedal16", 30, 0);
    p.setLearnedCC ("vibratoMode", 30, 0);
    sendController (p, 1, 30, 127);
    EXPECT_FLOAT_EQ (rawValue (p, "drive"), 1.0f) << "one message drives every mapping of its controller";
    EXPECT_EQ (step (p, "pedal16"), 8);
    EXPECT_EQ (step (p, "vibratoMode"), 5);

    struct Case { int value; int pedalStep; };
    // The expected steps fit value * 9 / 128 rounded down, which gives the nine positions nearly
    // equal shares. For example, 14 gives 126 / 128, so 0; 15 gives 135 / 128, so 1; 113 gives
    // 1017 / 128, so 7; and 114 gives 1026 / 128, so 8. Plain rounding of value * 8 / 127 would
    // already give 1 at 14.
    for (const auto& c : { Case { 14, 0 }, Case { 15, 1 }, Case { 71, 4 }, Case { 113, 7 }, Case { 114, 8 } })
    {
        sendController (p, 1, 30, c.value);
        EXPECT_EQ (step (p, "pedal16"), c.pedalStep) << "value " << c.value;
    }

    // The invert flag belongs to the mapping, not the controller, so pedal16 still reaches 8 from
    // the same message.
    p.midiLearn.setInverted (learnIndex ("drive"), true);
    sendController (p, 1, 30, 127);
    EXPECT_FLOAT_EQ (rawValue (p, "drive"), 0.0f);
    EXPECT_EQ (step (p, "pedal16"), 8);

    // The drive's own flag is still set here. If the global flag reached it as well, the two would
    // cancel and the drive would read 1 instead of 0.
    p.invertDrawbarCCs = true;
    sendController (p, 1, 30, 127);
    EXPECT_EQ (step (p, "pedal16"), 0) << "the global invert turns drawbars and pedals";
    EXPECT_FLOAT_EQ (rawValue (p, "drive"), 0.0f) << "but not the other parameters";
}

TEST (MidiLearn, DrawbarInvertFlagsCancelAndFixedPresetKeysKeepTheLiveDrawbar)
{
    ProcessorHarness h;
    auto& p = h.processor();
    p.setLearnedCC ("drawbar4", 40, 0);

    p.invertDrawbarCCs = true;
    // Each flag mirrors the value once: 127 becomes 0 and then 127 again, which is step 8. With
    // only the global flag left, 127 becomes 0 and the step is 0.
    p.midiLearn.setInverted (learnIndex ("drawbar4"), true);
    sendController (p, 1, 40, 127);
    EXPECT_EQ (step (p, "drawbar4"), 8) << "the two inversions cancel";
    p.midiLearn.setInverted (learnIndex ("drawbar4"), false);
    sendController (p, 1, 40, 127);
    EXPECT_EQ (step (p, "drawbar4"), 0);
    p.invertDrawbarCCs = false;

    p.selectUpperPresetKey (5);
    // Read after the key is selected, so any change made by the selection itself is not counted
    // against the controller message.
    const int live = step (p, "drawbar4");
    sendController (p, 1, 40, 127);
    EXPECT_EQ (step (p, "drawbar4"), live) << "a fixed preset key keeps the sounding drawbar";
    EXPECT_EQ (p.presetSteps.get (PresetDrawbarSets::upperB, 3), 8) << "the B set takes the step";

    p.setLearnedCC ("lowerDrawbar2", 41, 0);
    p.selectLowerPresetKey (10);
    sendController (p, 1, 41, 60);
    // Value 60 gives 60 * 9 / 128 = 4.2, so step 4, both in the stored A# set and in the live
    // parameter.
    EXPECT_EQ (p.presetSteps.get (PresetDrawbarSets::lowerASharp, 5), 4);
    EXPECT_EQ (step (p, "lowerDrawbar2"), 4) << "on A# the live drawbar follows";
}

TEST (MidiLearn, SetDrawbarStepFromControllerHonoursTheInvertFlagsAndRange)
{
    ProcessorHarness h;
    auto& p = h.processor();

    // The drawbar field counts 0 to 8 within its manual, and id names the parameter expected to
    // move.
    struct Case { bool lower; int drawbar; int value; bool ownInvert; bool globalInvert; const char* id; int expected; };
    const Case cases[] {
        { false, 0, 127, false, false, "drawbar16", 8 },
        { false, 0, 14, false, false, "drawbar16", 0 },
        { false, 0, 15, false, false, "drawbar16", 1 },
        { true, 8, 127, false, true, "lowerDrawbar1", 0 },
        { true, 8, 127, true, true, "lowerDrawbar1", 8 },
        { true, 8, 0, true, false, "lowerDrawbar1", 8 },
        { false, 2, 500, false, false, "drawbar8", 8 },
        { false, 2, -20, false, false, "drawbar8", 0 },
    };
    for (const auto& c : cases)
    {
        p.invertDrawbarCCs = c.globalInvert;
        // Lower drawbars follow the nine upper ones in the table, so lower drawbar 8 has slot 17,
        // the slot of lowerDrawbar1. Both flags are written for every case, so none is inherited
        // from the previous one.
        p.midiLearn.setInverted ((c.drawbar + (c.lower ? 9 : 0)), c.ownInvert);
        // Called directly, without any mapping. Values are limited to the 7-bit range first, so
        // 500 acts like 127 and -20 like 0.
        p.setDrawbarStepFromCC (c.lower, c.drawbar, c.value);
        EXPECT_EQ (step (p, c.id), c.expected) << c.id << " value " << c.value;
    }

    h.setParameter ("drawbar1", 4.0f);
    p.setDrawbarStepFromCC (false, 9, 127);
    p.setDrawbarStepFromCC (false, -1, 127);
    EXPECT_EQ (step (p, "drawbar1"), 4) << "drawbar indices outside 0..8 do nothing";
}

TEST (MidiLearn, TheMenuShowsTheMappingAndTheOptions)
{
    NewProjectAudioProcessor p;
    // The mapping and flag must be set before the menu is created, because the title and ticks are
    // taken from the state at that moment.
    p.setLearnedCC ("drawbar8", 74, 0);
    p.midiLearn.setInverted (learnIndex ("drawbar8"), true);

    const auto menu = p.createMidiLearnPopupMenu ("drawbar8", "Upper 8'", false);
    const auto texts = topLevelTexts (menu);
    // Stops the test before the title is read from a list that could be empty.
    ASSERT_GE (texts.size(), 9u);
    EXPECT_EQ (texts[0], "Upper 8'  [MIDI CC 74 (Inverted)]");
    EXPECT_EQ (findItem (menu, 1).text, "MIDI Learn CC (Move any physical Fader / Knob / Button)...");
    EXPECT_TRUE (findItem (menu, 2).ticked);
    EXPECT_FALSE (findItem (menu, 3).found) << "no toggle mode for a drawbar";
    // Items that assign a controller directly use 1000 plus the controller number, so 1074 is
    // controller 74 and 1128 the pitch wheel. Only the current assignment is ticked.
    EXPECT_TRUE (findItem (menu, 1074).ticked);
    EXPECT_FALSE (findItem (menu, 1075).ticked);
    EXPECT_EQ (findItem (menu, 1128).text, "Pitch Bend Wheel (CC 128)");
    EXPECT_EQ (findItem (menu, 1064).text, "CC 64 (Sustain Pedal)");
    EXPECT_EQ (findItem (menu, 1012).text, "MIDI CC 12");
    EXPECT_TRUE (findItem (menu, 1095).found);
    EXPECT_FALSE (findItem (menu, 1096).found);
    EXPECT_FALSE (findItem (menu, 1000).found);
    EXPECT_TRUE (findItem (menu, 6).ticked) << "the pitch wheel option is on at construction";
    EXPECT_FALSE (findItem (menu, 4).ticked);
    EXPECT_EQ (findItem (menu, 7).text, "Clear Custom MIDI Assignment for Upper 8'");
    EXPECT_TRUE (findItem (menu, 7).enabled);

    int assignItems = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        assignItems += it.getItem().itemID > 1000 ? 1 : 0;
    // The 84 equals the number of controllers from 12 to 95, counting both ends; five more assign
    // items come on top. The ID 1000 itself is not used, so the count starts above it.
    EXPECT_EQ (assignItems, 5 + 84);

    // With a learn pending for this very parameter, item 1 changes from starting a learn to
    // cancelling it.
    p.startMidiLearnForParam ("rotarySpeed");
    const auto speedMenu = p.createMidiLearnPopupMenu ("rotarySpeed", "Speed", false);
    EXPECT_EQ (topLevelTexts (speedMenu)[0], "Speed  [Default Hardware Profile]");
    EXPECT_EQ (findItem (speedMenu, 1).text, "Waiting for MIDI CC... (Click to Cancel)");
    EXPECT_TRUE (findItem (speedMenu, 1).ticked);
    EXPECT_TRUE (findItem (speedMenu, 3).ticked) << "the speed offers toggle mode, on by default";
    EXPECT_FALSE (findItem (speedMenu, 7).enabled) << "nothing to clear";

    p.setLearnedCC ("percSoft", 128, 0);
    const auto buttonMenu = p.createMidiLearnPopupMenu ("percSoft", "Soft", true);
    EXPECT_EQ (topLevelTexts (buttonMenu)[0], "Soft  [Pitch Bend Wheel]");
    EXPECT_TRUE (findItem (buttonMenu, 3).found);

    EXPECT_EQ (topLevelTexts (p.createMidiLearnPopupMenu ("masterTune", "Tune", false)).size(), 0u);
    p.showMidiLearnPopupMenu ("masterTune", "Tune", false);  // unlearnable: no menu, no crash
}

TEST (MidiLearn, MenuAnswersActOnWhatTheMenuShowed)
{
    NewProjectAudioProcessor p;
    // Bound to no controller at first, which lets the option items be tried on an otherwise
    // default mapping.
    const int slot = learnIndex ("reverbDecay");

    p.createMidiLearnMenuCallback ("reverbDecay") (1);
    EXPECT_EQ (p.midiLearn.learnPendingIndex.load(), slot);
    // A new callback is made for each click, because a callback acts on the state recorded when it
    // was created. This one is created while the learn is pending, so item 1 cancels.
    p.createMidiLearnMenuCallback ("reverbDecay") (1);
    EXPECT_EQ (p.midiLearn.learnPendingIndex.load(), -1) << "clicked while waiting: cancel";

    // Created while inversion is off, so item 2 means "turn on" whatever happens to the flag
    // later. Flipping the current value instead would turn it off here.
    auto invert = p.createMidiLearnMenuCallback ("reverbDecay");
    p.midiLearn.setInverted (slot, true);  // changed after the menu was built
    invert (2);
    EXPECT_TRUE (p.midiLearn.mapping (slot).inverted) << "the menu showed it off, so the click turns it on";
    p.createMidiLearnMenuCallback ("reverbDecay") (2);
    EXPECT_FALSE (p.midiLearn.mapping (slot).inverted);

    p.createMidiLearnMenuCallback ("reverbDecay") (3);
    EXPECT_TRUE (p.midiLearn.mapping (slot).toggle);

    // Each option is switched to the opposite of its state: the first two flags end up on, and the
    // pitch wheel option, on at construction, ends up off.
    for (int option : { 4, 5, 6 })
        p.createMidiLearnMenuCallback ("reverbDecay") (option);
    EXPECT_TRUE (p.invertDrawbarCCs.load());
    EXPECT_TRUE (p.sustainControlsRotary.load());
    EXPECT_FALSE (p.pitchBendRotary.load());

    p.createMidiLearnMenuCallback ("reverbDecay") (1091);
    EXPECT_EQ (p.midiLearn.mapping (slot).controller, 91);
    p.createMidiLearnMenuCallback ("reverbDecay") (1128);
    EXPECT_EQ (p.midiLearn.mapping (slot).controller, 128);
    // A result of 0 is what JUCE reports when a menu closes without a choice.
    p.createMidiLearnMenuCallback ("reverbDecay") (0);
    EXPECT_EQ (p.midiLearn.mapping (slot).controller, 128) << "a dismissed menu does nothing";
}

TEST (MidiLearn, ClearingRemovesOnlyThatMapping)
{
    NewProjectAudioProcessor p;
    p.setLearnedCC ("drive", 21, 0);
    p.setLearnedCC ("warmth", 22, 3);
    p.midiLearn.setInverted (learnIndex ("drive"), true);
    p.midiLearn.setToggle (learnIndex ("drive"), true);
    // Puts percFast away from its default, so that the clear-all below can be seen to restore
    // toggle mode even for a parameter without a controller.
    p.midiLearn.setToggle (learnIndex ("percFast"), false);

    // Only one learn can be pending at a time. Holding it on warmth shows that item 7 compares the
    // pending slot with its own before cancelling.
    p.startMidiLearnForParam ("warmth");
    p.createMidiLearnMenuCallback ("drive") (7);
    EXPECT_EQ (learnCC (p, "drive"), -1);
    EXPECT_FALSE (p.midiLearn.mapping (learnIndex ("drive")).inverted);
    EXPECT_FALSE (p.midiLearn.mapping (learnIndex ("drive")).toggle) << "back to its default";
    EXPECT_EQ (learnCC (p, "warmth"), 22) << "other mappings stay";
    EXPECT_EQ (p.midiLearn.learnPendingIndex.load(), learnIndex ("warmth")) << "another parameter's learn stays pending";

    // Starting this learn replaces the one pending for warmth, so the clear now finds its own slot
    // waiting.
    p.startMidiLearnForParam ("drive");
    p.createMidiLearnMenuCallback ("drive") (7);
    EXPECT_EQ (p.midiLearn.learnPendingIndex.load(), -1) << "clearing cancels the parameter's own learn";

    // Item 8 clears every mapping, including those of parameters other than the one the menu was
    // opened for.
    p.createMidiLearnMenuCallback ("drive") (8);
    EXPECT_EQ (learnCC (p, "warmth"), -1);
    EXPECT_EQ (p.midiLearn.mapping (learnIndex ("warmth")).channel, 0);
    EXPECT_TRUE (p.midiLearn.mapping (learnIndex ("percFast")).toggle);

    p.setLearnedCC ("keyClick", 50, 0);
    p.startMidiLearnForParam ("leakage");
    // The direct call must cancel a pending learn too, even though leakage had no mapping to
    // clear.
    p.clearAllMidiLearnMappings();
    EXPECT_EQ (learnCC (p, "keyClick"), -1);
    EXPECT_EQ (p.midiLearn.learnPendingIndex.load(), -1);
}

// The processor lives in storage of the test's own; once it is destroyed the storage is filled with a
// pattern, and any answer that still reached into the processor would write over the pattern (or crash).
TEST (MidiLearn, AMenuAnswerAfterTheProcessorIsGoneIsDropped)
{
    constexpr auto size = sizeof (NewProjectAudioProcessor);
    constexpr std::align_val_t alignment { alignof (NewProjectAudioProcessor) };
    // The deleter only releases raw memory and runs no destructor, so the bytes stay valid to
    // inspect after the processor has been destroyed explicitly. The aligned delete has to match
    // the aligned new.
    const std::unique_ptr<void, void (*) (void*)> storage (::operator new (size, alignment),
                                                           [] (void* raw) { ::operator delete (raw, alignment); });
    auto* p = new (storage.get()) NewProjectAudioProcessor;
    p->setLearnedCC ("drive", 21, 0);
    std::function<void (int)> answer = p->createMidiLearnMenuCallback ("drive");
    p->~NewProjectAudioProcessor();

    // The fill must come after the destructor, which may itself write to the storage.
    auto* bytes = static_cast<unsigned char*> (storage.get());
    std::fill (bytes, bytes + size, (unsigned char) 0xA5);
    // Covers each fixed item ID and two direct assignments. Counting after every answer lets a
    // failure name the one that wrote.
    for (const int result : { 1, 2, 3, 4, 5, 6, 7, 8, 1000 + 30, 1128 })
    {
        answer (result);
        EXPECT_EQ (std::count (bytes, bytes + size, (unsigned char) 0xA5), (std::ptrdiff_t) size) << "answer " << result;
    }
}

// The message thread replaces whole bindings while the audio thread reads them: every read is one of the
// bindings written, never a controller of one with the channel or modes of another.
TEST (MidiLearn, TheAudioThreadNeverReadsAHalfWrittenMapping)
{
    MidiLearnTable table;
    const int index = MidiLearnTable::indexOf ("drive");
    const MidiLearnTable::Mapping a { 30, MidiLearnTable::kAnyChannel, false, false };
    const MidiLearnTable::Mapping b { MidiLearnTable::kPitchWheel, 16, true, true };
    // Written before the thread starts, so even the first read finds one of the two bindings.
    table.setMapping (index, a);

    std::atomic<bool> done { false };
    std::thread writer ([&] {
        for (int i = 0; i < 200000; ++i)
        {
            // The two bindings differ in all four fields, so a mixture of controller and channel
            // matches neither. Even passes write b and odd ones a, and the part-changes below
            // repeat the modes just written.
            table.setMapping (index, i % 2 == 0 ? b : a);
            // Part-changes too, as the menu and a learn capture make them.
            table.setInverted (index, i % 2 == 0);
            table.setToggle (index, i % 2 == 0);
        }
        done = true;
    });

    int torn = 0, reads = 0;
    // This thread plays the audio thread. The second condition guarantees at least 1000 reads even
    // if the writer finishes first.
    while (! done.load() || reads < 1000)
    {
        // Takes one copy and compares only that; reading the table separately for each field could
        // mix two valid bindings. The check covers controller and channel.
        const auto m = table.mapping (index);
        const bool aController = m.controller == a.controller && m.channel == a.channel;
        const bool bController = m.controller == b.controller && m.channel == b.channel;
        torn += ! (aController || bController);
        ++reads;
    }
    // The join must be reached on every path, since destroying a joinable std::thread ends the
    // program. It also leaves the table to this thread for the checks below.
    writer.join();
    EXPECT_EQ (torn, 0) << "of " << reads << " reads";

    // A part-change keeps the rest of the binding.
    table.setMapping (index, b);
    table.setInverted (index, false);
    EXPECT_EQ (table.mapping (index), (MidiLearnTable::Mapping { MidiLearnTable::kPitchWheel, 16, false, true }));
    // Changes controller and channel together and leaves both modes alone, so toggle stays true
    // from b.
    table.setController (index, 12, 0);
    EXPECT_EQ (table.mapping (index), (MidiLearnTable::Mapping { 12, 0, false, true }));

    // Values beyond the packed ranges are clamped, never spilled into a neighbouring field.
    table.setMapping (index, { 500, 99, false, false });
    EXPECT_EQ (table.mapping (index), (MidiLearnTable::Mapping { MidiLearnTable::kPitchWheel, 16, false, false }));
    table.setMapping (index, { -7, -3, true, false });
    // Negative input is clamped to the lowest value of each field: the controller to unmapped and
    // the channel to 0, with the invert flag untouched.
    EXPECT_EQ (table.mapping (index), (MidiLearnTable::Mapping { MidiLearnTable::kUnmapped, 0, true, false }));
    // An index just below or just past the table yields a default mapping instead of reading
    // outside it.
    EXPECT_EQ (table.mapping (-1), MidiLearnTable::Mapping {});
    EXPECT_EQ (table.mapping (MidiLearnTable::kNumLearnable), MidiLearnTable::Mapping {});
}
