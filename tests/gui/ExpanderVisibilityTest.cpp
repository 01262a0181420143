/*
 * Drives a real editor through its own buttons into each console and expander layout, then
 * compares every listed child's visibility with an expected set. Children are sorted into groups,
 * and each table row pairs a click path with the groups that must be shown; whatever a row leaves
 * out must be hidden. The main test builds a new editor for each row, replays the clicks, walks
 * all groups and finally checks the deck's console flag and the timer rate. Two shorter tests
 * cover transitions that the table can't express: closing the lid again, and switching from the
 * open lid to a rack drawer.
 */
#include "ExpanderTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using qrvtest::clickButton;
using qrvtest::EditorFixture;
using Editor = NewProjectAudioProcessorEditor;

namespace
{
// Children that the visibility pass switches together.
enum Group
{
    // The values index kGroupNames and bound the loop in the test, so they must stay consecutive
    // from zero with kNumGroups last. Two groups, profileKeys and drawerToggles, are in no row's
    // shown set, so their children are expected to be hidden in every layout tested here.
    always, programKeys, pageKeys, bankKeys, speedKeys, presetKeys, vibratoKeys, drawerKeys, profileKeys,
    upperB, lowerB, upperASharp, lowerASharp, pedals, consoleTablets, reverbKnob, tribute, split, octave,
    rackTopBar, openLid, drawerToggles, swell, halfMoon, manuals, cheek, luthier, deck,
    clickAndLeak, studioRack, reverbAndDrive, expertVoicing, kNumGroups
};

// Indexed by Group for failure messages, so it needs one entry per enumerator, in the same order.
const char* const kGroupNames[] { "always", "programKeys", "pageKeys", "bankKeys", "speedKeys", "presetKeys", "vibratoKeys",
                                  "drawerKeys", "profileKeys", "upperB", "lowerB", "upperASharp", "lowerASharp", "pedals",
                                  "consoleTablets", "reverbKnob", "tribute", "split", "octave", "rackTopBar", "openLid",
                                  "drawerToggles", "swell", "halfMoon", "manuals", "cheek", "luthier", "deck", "clickAndLeak",
                                  "studioRack", "reverbAndDrive", "expertVoicing" };

// N is deduced, so button arrays of different lengths can share this helper.
template <size_t N>
void addAll (std::vector<juce::Component*>& out, std::array<juce::TextButton, N>& buttons)
{
    for (auto& button : buttons)
        out.push_back (&button);
}

// A slider and its label go in as a pair, so a pass that hides one and leaves the other fails the
// test.
void addRecords (std::vector<juce::Component*>& out, std::initializer_list<std::pair<juce::Slider*, juce::Label*>> records)
{
    for (auto& [slider, label] : records)
    {
        out.push_back (slider);
        out.push_back (label);
    }
}

// Returns borrowed pointers that are valid only while the editor lives. An entry taken from a
// smart pointer can be null, which the caller must check. A new group needs a case here, because
// an empty list makes the visibility loop pass without checking anything.
std::vector<juce::Component*> membersOf (Editor& e, Group group)
{
    std::vector<juce::Component*> c;
    switch (group)
    {
        case always: c = { &e.expanderButton, &e.programCombo, &e.panicButton, &e.fullScreenButton }; break;
        case programKeys: c = { &e.prevProgramButton, &e.nextProgramButton, &e.audioMidiButton }; break;
        case pageKeys: addAll (c, e.pageButtons); break;
        case bankKeys: addAll (c, e.bankButtons); break;
        case speedKeys: addAll (c, e.rotarySpeedButtons); break;
        case presetKeys: addAll (c, e.presetKeyButtons); break;
        case vibratoKeys: addAll (c, e.vibratoModeButtons); break;
        case drawerKeys: addAll (c, e.rackDrawerButtons); break;
        case profileKeys: addAll (c, e.conditionProfileButtons); break;
        case upperB: for (auto& d : e.upperBDrawbars) c.push_back (d.get()); break;
        case lowerB: for (auto& d : e.lowerBDrawbars) c.push_back (d.get()); break;
        case upperASharp: for (auto& d : e.upperASharpDrawbars) c.push_back (d.get()); break;
        case lowerASharp: for (auto& d : e.lowerASharpDrawbars) c.push_back (d.get()); break;
        case pedals: for (auto& d : e.pedalDrawbars) c.push_back (d.get()); break;
        case consoleTablets:
            c = { e.rotaryCabinetRocker.get(), e.vibratoSwellRocker.get(), e.vibratoGreatRocker.get(), e.vibratoKnob.get(),
                  e.percPowerRocker.get(), e.percVolumeRocker.get(), e.percDecayRocker.get(), e.percHarmRocker.get() };
            break;
        case reverbKnob: c = { e.consoleReverbKnob.get() }; break;
        case tribute: c = { &e.tributeButton }; break;
        case split: c = { &e.splitButton }; break;
        case octave: c = { &e.octaveDownButton, &e.octaveUpButton }; break;
        case rackTopBar: c = { &e.initButton, &e.midiProfileCombo, &e.splitCombo, &e.foldbackButton, &e.testToneButton }; break;
        case openLid: c = { &e.openLidButton }; break;
        case drawerToggles: c = { &e.studioRackButton, &e.expertButton, &e.luthierButton }; break;
        case swell: c = { &e.masterGainSlider, &e.masterGainLabel }; break;
        case halfMoon: c = { e.halfMoonSwitch.get() }; break;
        case manuals: c = { e.upperManualKeyboard.get(), e.lowerManualKeyboard.get(), e.mainEchoSwitch.get() }; break;
        case cheek: c = { e.kestroCheekPanel.get(), e.kestroUnderReverbKnob.get() }; break;
        case luthier: c = { e.luthierDeck.get() }; break;
        case deck: c = { e.openLidDeck.get() }; break;
        case clickAndLeak: addRecords (c, { { &e.keyClickSlider, &e.keyClickLabel }, { &e.leakageSlider, &e.leakageLabel } }); break;
        case studioRack:
            addRecords (c, { { &e.warmthSlider, &e.warmthLabel }, { &e.rotaryDriveSlider, &e.rotaryDriveLabel },
                             { &e.rotarySpreadSlider, &e.rotarySpreadLabel } });
            c.push_back (e.rotaryRc1Rocker.get());
            break;
        case reverbAndDrive:
            addRecords (c, { { &e.driveSlider, &e.driveLabel }, { &e.reverbMixSlider, &e.reverbMixLabel },
                             { &e.reverbDecaySlider, &e.reverbDecayLabel } });
            c.push_back (e.springTankRocker.get());
            break;
        case expertVoicing:
            addRecords (c, { { &e.clickColorSlider, &e.clickColorLabel }, { &e.clickScrubSlider, &e.clickScrubLabel },
                             { &e.clickReleaseSlider, &e.clickReleaseLabel }, { &e.velToClickSlider, &e.velToClickLabel },
                             { &e.masterTuneSlider, &e.masterTuneLabel }, { &e.leakToneSlider, &e.leakToneLabel },
                             { &e.leakFloorSlider, &e.leakFloorLabel }, { &e.leakSpreadSlider, &e.leakSpreadLabel },
                             { &e.swellMinSlider, &e.swellMinLabel }, { &e.swellCurveSlider, &e.swellCurveLabel },
                             { &e.percNormVolSlider, &e.percNormVolLabel }, { &e.percSoftVolSlider, &e.percSoftVolLabel },
                             { &e.percCutoffSlider, &e.percCutoffLabel } });
            c.push_back (e.noDropModRocker.get());
            c.push_back (e.keepOneFootDrawbarRocker.get());
            break;
        case kNumGroups: break;
    }
    return c;
}

// How the user reached the state: every step is a click on the editor's own controls.
struct ConsoleState
{
    // The rows of kCases fill these fields by position, so their order matters: { false, 0, 0, 3,
    // true, true, false } means console view, lid open, drawbars mode on, tribute off.
    bool expander = false;
    // Bank counts only on page 0 and drawer only on page 2; reach ignores them elsewhere. Drawers
    // 0 to 3 are studio rack, expert voicing, luthier deck and 3D lab.
    int page = 0, bank = 0, drawer = 3;
    bool lidOpen = false, drawbarsMode = false, tributeOn = false;
    bool visitExpanderFirst = false;  // show the 3D lab drawer, then come back to the console
};

// Expects a newly built editor: a click on a toggle flips it rather than setting it, so running
// this twice on one editor could undo the first run.
void reach (EditorFixture& f, const ConsoleState& s)
{
    auto& e = *f.editor;
    if (s.tributeOn)
        clickButton (e.tributeButton);
    if (s.lidOpen)
        clickButton (e.openLidButton);
    if (s.drawbarsMode)
    {
        // What the deck's DB/FULL button does.
        e.openLidDeck->drawbarsMode = true;
        e.openLidDeck->onDrawbarsModeChanged (true);
    }
    // Returns to the console having left page 2 and drawer 3 selected in the expander, which shows
    // whether that detour leaks into the console layout.
    if (s.visitExpanderFirst)
    {
        clickButton (e.expanderButton);
        clickButton (e.pageButtons[2]);
        clickButton (e.rackDrawerButtons[3]);
        clickButton (e.expanderButton);
    }
    if (s.expander)
    {
        clickButton (e.expanderButton);
        clickButton (e.pageButtons[(size_t) s.page]);
        // The click is skipped when the wanted bank is already current, so such a row checks the
        // layout that opening the page gives by itself.
        if (s.page == 0 && s.bank != e.expanderBank)
            clickButton (e.bankButtons[(size_t) s.bank]);
        if (s.page == 2 && s.drawer != e.rackDrawer)
            clickButton (e.rackDrawerButtons[(size_t) s.drawer]);
    }
}

// A row's shown set is exhaustive: a group missing from it is asserted hidden. The deck flag is
// checked even where the deck itself is hidden, as on expander page 0.
struct VisibilityCase
{
    const char* name;
    ConsoleState state;
    std::set<Group> shown;
    bool embeddedInConsole;
};

// These sets must stay above kCases. Objects in one source file are initialised from top to
// bottom, and the table copies them through join while it is being built.
const std::set<Group> kConsoleBar { always, reverbKnob, tribute, split, octave, rackTopBar, openLid, swell };
const std::set<Group> kConsoleDrawbars { upperB, lowerB, upperASharp, lowerASharp, pedals, consoleTablets };
const std::set<Group> kExpanderBar { always, programKeys, pageKeys };

// Forms the union; a group named in several sets counts once.
std::set<Group> join (std::initializer_list<std::set<Group>> sets)
{
    std::set<Group> all;
    for (const auto& s : sets)
        all.insert (s.begin(), s.end());
    return all;
}

// Leaves the lid, drawbars mode and tribute at their false defaults, so these rows reach the
// expander straight from the closed console.
ConsoleState expanderPage (int page, int bank = 0, int drawer = 3)
{
    ConsoleState s;
    s.expander = true;
    s.page = page;
    s.bank = bank;
    s.drawer = drawer;
    return s;
}

// The empty state in the first row means all defaults: console with the lid closed. Opening the
// lid takes away the half-moon switch and the manuals in both modes, while the drawbars and
// tablets go only in full 3D. The tribute adds the cheek only under a closed lid. Deck embedding
// is true for all console rows and false for all expander rows.
const VisibilityCase kCases[] {
    { "console, lid closed", {}, join ({ kConsoleBar, kConsoleDrawbars, { halfMoon, manuals } }), true },
    { "console, lid closed, tribute", { false, 0, 0, 3, false, false, true }, join ({ kConsoleBar, kConsoleDrawbars, { halfMoon, manuals, cheek } }),
      true },
    { "console, lid open, full 3D", { false, 0, 0, 3, true, false, false }, join ({ kConsoleBar, { deck } }), true },
    { "console, lid open, full 3D, tribute", { false, 0, 0, 3, true, false, true }, join ({ kConsoleBar, { deck } }), true },
    { "console, lid open, drawbars mode", { false, 0, 0, 3, true, true, false }, join ({ kConsoleBar, kConsoleDrawbars, { deck } }), true },
    { "console after the 3D lab, lid open, drawbars mode", { false, 0, 0, 3, true, true, false, true },
      join ({ kConsoleBar, kConsoleDrawbars, { deck } }), true },
    { "expander page 0, upper B", expanderPage (0, 0), join ({ kExpanderBar, { bankKeys, speedKeys, upperB, pedals, split, octave, swell, halfMoon } }),
      false },
    { "expander page 0, lower B", expanderPage (0, 1), join ({ kExpanderBar, { bankKeys, speedKeys, lowerB, pedals, split, octave, swell, halfMoon } }),
      false },
    { "expander page 0, upper A#", expanderPage (0, 2),
      join ({ kExpanderBar, { bankKeys, speedKeys, upperASharp, pedals, split, octave, swell, halfMoon } }), false },
    { "expander page 0, lower A#", expanderPage (0, 3),
      join ({ kExpanderBar, { bankKeys, speedKeys, lowerASharp, pedals, split, octave, swell, halfMoon } }), false },
    { "expander page 1", expanderPage (1), join ({ kExpanderBar, { presetKeys, vibratoKeys, consoleTablets, reverbKnob, tribute, reverbAndDrive } }),
      false },
    { "expander page 2, studio rack", expanderPage (2, 0, 0),
      join ({ kExpanderBar, { drawerKeys, split, rackTopBar, clickAndLeak, studioRack, reverbAndDrive } }), false },
    { "expander page 2, expert voicing", expanderPage (2, 0, 1),
      join ({ kExpanderBar, { drawerKeys, split, rackTopBar, clickAndLeak, expertVoicing } }), false },
    { "expander page 2, luthier deck", expanderPage (2, 0, 2), join ({ kExpanderBar, { drawerKeys, split, rackTopBar, luthier } }), false },
    { "expander page 2, 3D lab", expanderPage (2, 0, 3), join ({ kExpanderBar, { drawerKeys, split, rackTopBar, deck } }), false },
};
} // namespace

TEST (ExpanderVisibility, EachLayoutShowsExactlyItsChildrenAndPlacesTheDeck)
{
    for (const auto& c : kCases)
    {
        // A new fixture per row keeps toggles, pages and banks of one row from reaching the next.
        EditorFixture f;
        reach (f, c.state);
        auto& e = *f.editor;
        // Runs over all groups, not just the shown ones, so a child left visible by mistake fails
        // just as a missing one does.
        for (int g = 0; g < kNumGroups; ++g)
        {
            const bool expected = c.shown.count ((Group) g) > 0;
            for (auto* child : membersOf (e, (Group) g))
            {
                // Stops the whole test on a null child, because the next line dereferences it.
                ASSERT_NE (child, nullptr) << kGroupNames[g];
                EXPECT_EQ (child->isVisible(), expected) << c.name << ": " << kGroupNames[g] << " / " << child->getName();
            }
        }
        EXPECT_EQ (e.openLidDeck->embeddedInConsole, c.embeddedInConsole) << c.name;
        EXPECT_FALSE (e.openLidDeck->dbButtonHovered) << c.name;

        // The deck drives the refresh rate: 60 Hz while it is shown, 30 Hz otherwise.
        const bool deckShown = c.shown.count (deck) > 0;
        EXPECT_EQ (e.deckTimerFast, deckShown) << c.name;
        // Integer division makes these intervals 16 ms and 33 ms.
        EXPECT_EQ (e.getTimerInterval(), deckShown ? 1000 / 60 : 1000 / 30) << c.name;
    }
}

TEST (ExpanderVisibility, LeavingTheLidDropsTheRateAndTheDeckIsTickedWhenShown)
{
    EditorFixture f;
    auto& e = *f.editor;
    const auto ticksBefore = e.openLidDeck->telemetryTicks;
    clickButton (e.openLidButton);
    EXPECT_EQ (e.getTimerInterval(), 1000 / 60);
    // Opening the lid has to tick the deck once within the click itself. Nothing here waits for a
    // timer callback, so exactly one more tick is expected.
    EXPECT_EQ (e.openLidDeck->telemetryTicks, ticksBefore + 1);

    // The second click flips the same toggle back, which must restore the closed console: deck
    // hidden, slow timer, drawbars visible.
    clickButton (e.openLidButton);
    EXPECT_FALSE (e.openLidDeck->isVisible());
    EXPECT_EQ (e.getTimerInterval(), 1000 / 30);
    EXPECT_TRUE (e.upperBDrawbars[0]->isVisible());
}

TEST (ExpanderVisibility, DrawerTogglesAreSwitchedOffInTheConsoleAndExclusive)
{
    EditorFixture f;
    auto& e = *f.editor;
    // Opened first so that the next click has an active toggle to close.
    clickButton (e.openLidButton);
    clickButton (e.studioRackButton);  // the group of four: opening one closes the others
    EXPECT_FALSE (e.openLidButton.getToggleState());
    // The console has no room for the three rack toggles; the pass turns them off again.
    EXPECT_FALSE (e.studioRackButton.getToggleState());
    // One button closed the lid and then lost its own state, so no toggle is left on and the deck
    // must be hidden.
    EXPECT_FALSE (e.openLidDeck->isVisible());
}
