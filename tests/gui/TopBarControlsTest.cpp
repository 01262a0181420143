/*
 * Tests the controls of the editor's top bar by clicking them and comparing the editor's buttons
 * and boxes with the processor's state. Control runs from a click through the editor to the
 * processor, and the tests check both ends, since a button's lit state and the processor flag
 * behind it can drift apart. Box ids are the value plus one, for programs as for split notes. Some
 * buttons are hidden in one of the layouts and take no clicks there, so certain tests switch the
 * layout first.
 */
#include "TopBarFixture.h"

#include <gtest/gtest.h>

using qrvtest::TopBarFixture;

// Program i has id i + 1, because a combo box uses id 0 for nothing selected. The box must list
// each program in order and start on the processor's current one.
TEST (TopBarControls, CombosStartWithProgramsColoursAndCurrentChoice)
{
    TopBarFixture f;
    auto& e = f.editor();
    auto& p = f.processor();

    const auto programs = TopBarFixture::items (e.programCombo);
    // Stops the test here if the counts differ, as the loop below would otherwise read past the
    // end of the list.
    ASSERT_EQ ((int) programs.size(), p.getNumPrograms());
    for (int i = 0; i < p.getNumPrograms(); ++i)
        EXPECT_EQ (programs[(size_t) i], std::make_pair (i + 1, p.getProgramName (i)));
    EXPECT_EQ (e.programCombo.getSelectedId(), p.getCurrentProgram() + 1);

    struct BoxColours
    {
        juce::ComboBox* box;
        juce::uint32 text;
    };
    for (const auto& c : { BoxColours { &e.programCombo, 0xfff5e6c8 }, BoxColours { &e.midiProfileCombo, 0xffffb347 },
                           BoxColours { &e.splitCombo, 0xfff5e6c8 } })
    {
        EXPECT_EQ (c.box->findColour (juce::ComboBox::backgroundColourId).getARGB(), 0xff24180fu);
        EXPECT_EQ (c.box->findColour (juce::ComboBox::textColourId).getARGB(), c.text);
        EXPECT_EQ (c.box->findColour (juce::ComboBox::outlineColourId).getARGB(), 0xff7c5532u);
    }
}

// The tooltips are split into lines and the number of lines is asserted before single ones are
// read, so a lost or added line is noticed as well.
TEST (TopBarControls, TooltipsAndKeyboardFocus)
{
    TopBarFixture f;
    auto& e = f.editor();
    const auto tribute = juce::StringArray::fromLines (e.tributeButton.getTooltip());
    ASSERT_EQ (tribute.size(), 6);
    EXPECT_EQ (tribute[0], "Philly '56 Custom Console & RC-3 Rig:");
    EXPECT_EQ (tribute[5], "- Live Drawbar Banks (Upper Bb: 888888888, Upper B: 888000008 + Perc)");

    const auto lid = juce::StringArray::fromLines (e.openLidButton.getTooltip());
    ASSERT_EQ (lid.size(), 8);
    EXPECT_EQ (lid[6], "6. RC-1 / RC-3 Rotary Cabinet (V-21, 15\" Woofer, Dual 6550s & OC3)");
    EXPECT_EQ (lid[7], "Tip: Click [ DRAWBARS ] in the 3D top bar anytime to peek/pull all 38 live drawbars!");

    EXPECT_EQ (e.fullScreenButton.getTooltip(), "Toggle Standalone Full Screen (F11 / Cmd+Ctrl+F / Esc)");
    EXPECT_FALSE (e.openLidButton.getWantsKeyboardFocus());
    EXPECT_FALSE (e.fullScreenButton.getWantsKeyboardFocus());
}

// The button exists in the editor either way; what differs is whether it is added as a child, and
// without a parent it is not shown.
TEST (TopBarControls, FullButtonIsAChildOnlyInTheStandaloneApplication)
{
    TopBarFixture standalone (true);
    EXPECT_EQ (standalone.editor().fullScreenButton.getParentComponent(), &standalone.editor());
    TopBarFixture hosted (false);
    EXPECT_EQ (hosted.editor().fullScreenButton.getParentComponent(), nullptr);
}

TEST (TopBarControls, ProgramComboSelectsButProgramChangesElsewhereDoNotMoveIt)
{
    TopBarFixture f;
    // The synchronous notification runs the box's handler before the next line; with an
    // asynchronous one the program would not have changed yet. Id 5 selects program 4.
    f.editor().programCombo.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (f.processor().getCurrentProgram(), 4);

    // A program change from MIDI or the host leaves the box showing what it showed.
    f.processor().setCurrentProgram (9);
    EXPECT_EQ (f.editor().programCombo.getSelectedId(), 5);
}

// Stepping wraps at both ends of the 24 programs, 23 to 0 and 0 to 23, and unlike a program change
// from elsewhere it also moves the box.
TEST (TopBarControls, PreviousAndNextProgramWrapAround)
{
    TopBarFixture f;
    auto& e = f.editor();
    auto& p = f.processor();
    const int n = p.getNumPrograms();
    ASSERT_EQ (n, 24);

    // Changes to the expander layout first, where the two stepping buttons can be clicked.
    TopBarFixture::click (e.expanderButton);
    // Set directly, which does not move the box: the next click has to step from the processor's
    // program, 23, and not from what the box shows.
    p.setCurrentProgram (n - 1);
    TopBarFixture::click (e.nextProgramButton);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (e.programCombo.getSelectedId(), 1);

    TopBarFixture::click (e.prevProgramButton);
    EXPECT_EQ (p.getCurrentProgram(), n - 1);
    EXPECT_EQ (e.programCombo.getSelectedId(), n);

    TopBarFixture::click (e.prevProgramButton);
    EXPECT_EQ (p.getCurrentProgram(), n - 2);
    EXPECT_EQ (e.programCombo.getSelectedId(), n - 1);
}

// Moves as much state as possible away from its defaults, clicks once and checks what went back.
// The expander page, the rack drawer and the MIDI profile list have to survive.
TEST (TopBarControls, InitResetsTheOrganAndTheTopBarButNotTheMidiMenu)
{
    TopBarFixture f (true, { "HX3 Expander" });
    auto& e = f.editor();
    auto& p = f.processor();

    e.programCombo.setSelectedId (7, juce::sendNotificationSync);
    TopBarFixture::click (e.tributeButton);
    TopBarFixture::click (e.splitButton);
    TopBarFixture::click (e.testToneButton);
    TopBarFixture::click (e.foldbackButton);
    // Without these checks the expectations after the reset would pass even if the clicks had done
    // nothing.
    ASSERT_TRUE (p.kestroTributeMode.load());
    ASSERT_TRUE (p.splitEnabled.load());
    ASSERT_TRUE (p.testToneEnabled.load());
    e.luthierDeck->selectedPreset = 3;
    e.luthierDeck->statusText = "Saved wheels.qrvcal";
    e.openLidDeck->statusMessage = "Loaded";
    e.expanderPage = 2;
    e.rackDrawer = 1;
    // The list is kept for comparison, so the test does not depend on which entries it holds.
    const auto profileItems = TopBarFixture::items (e.midiProfileCombo);

    TopBarFixture::click (e.initButton);

    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (e.programCombo.getSelectedId(), 1);
    EXPECT_FALSE (e.tributeButton.getToggleState());
    EXPECT_FALSE (p.kestroTributeMode.load());
    EXPECT_FALSE (e.splitButton.getToggleState());
    EXPECT_FALSE (p.splitEnabled.load());
    // Compared with the engine and not with a fixed value: what matters is that button and engine
    // agree after the reset.
    EXPECT_EQ (e.foldbackButton.getToggleState(), p.engine.lowerFoldbackEnabled.load());
    EXPECT_FALSE (e.testToneButton.getToggleState());
    EXPECT_FALSE (p.testToneEnabled.load());
    EXPECT_EQ (e.luthierDeck->selectedPreset, 0);
    EXPECT_TRUE (e.luthierDeck->statusText.isEmpty());
    EXPECT_TRUE (e.openLidDeck->statusMessage.isEmpty());
    // Split is off and no learn is pending, so the box shows the split note itself, as note + 1.
    EXPECT_EQ (e.splitCombo.getSelectedId(), p.splitPointMidiNote.load() + 1);
    EXPECT_EQ (e.expanderPage, 2);
    EXPECT_EQ (e.rackDrawer, 1);
    EXPECT_EQ (TopBarFixture::items (e.midiProfileCombo), profileItems);
}

// Id 200 stands for the pending learn. It lies outside the note ids, which end at 127 + 1 = 128,
// so the two cannot collide.
TEST (TopBarControls, SplitOffCancelsAPendingLearnSplitOnKeepsIt)
{
    TopBarFixture f;
    auto& e = f.editor();
    auto& p = f.processor();

    // The flag is set directly; the click on split that follows must leave it standing and bring
    // the box into line with it.
    p.learnSplitPointPending = true;
    TopBarFixture::click (e.splitButton);
    EXPECT_TRUE (p.splitEnabled.load());
    EXPECT_TRUE (p.learnSplitPointPending.load());
    EXPECT_EQ (e.splitCombo.getSelectedId(), 200);

    // Switching split off drops the learn, and the box returns to the stored split note.
    TopBarFixture::click (e.splitButton);
    EXPECT_FALSE (p.splitEnabled.load());
    EXPECT_FALSE (p.learnSplitPointPending.load());
    EXPECT_EQ (e.splitCombo.getSelectedId(), p.splitPointMidiNote.load() + 1);
}

// The shift runs from -3 to 3. A click at an end has to leave the value alone, without wrapping or
// going beyond.
TEST (TopBarControls, OctaveButtonsStepAndStopAtTheEnds)
{
    TopBarFixture f;
    auto& e = f.editor();
    auto& p = f.processor();

    TopBarFixture::click (e.octaveUpButton);
    EXPECT_EQ (p.octaveShift.load(), 1);
    p.setOctaveShift (3);
    // Cleared after the shift was set, so a pending reset seen below could come from the click
    // alone. A click that changes nothing must not ask for a note reset.
    p.resetNotesPending = false;
    TopBarFixture::click (e.octaveUpButton);
    EXPECT_EQ (p.octaveShift.load(), 3);
    EXPECT_FALSE (p.resetNotesPending.load());

    p.setOctaveShift (-3);
    TopBarFixture::click (e.octaveDownButton);
    EXPECT_EQ (p.octaveShift.load(), -3);
}

TEST (TopBarControls, TogglesDriveTheProcessor)
{
    TopBarFixture f;
    auto& e = f.editor();
    auto& p = f.processor();

    // The starting value is read from the engine, so the test holds whatever the default is.
    const bool foldback = p.engine.lowerFoldbackEnabled.load();
    EXPECT_EQ (e.foldbackButton.getToggleState(), foldback);
    TopBarFixture::click (e.foldbackButton);
    EXPECT_EQ (p.engine.lowerFoldbackEnabled.load(), ! foldback);

    TopBarFixture::click (e.tributeButton);
    EXPECT_TRUE (p.kestroTributeMode.load());
    TopBarFixture::click (e.tributeButton);
    EXPECT_FALSE (p.kestroTributeMode.load());
}

// Panic has to act on three things: the button's lit state, the tone itself and the request to
// reset the notes.
TEST (TopBarControls, PanicSwitchesTheTestToneOffAndAsksForANoteReset)
{
    TopBarFixture f;
    auto& e = f.editor();
    auto& p = f.processor();

    TopBarFixture::click (e.testToneButton);
    ASSERT_TRUE (p.testToneEnabled.load());
    // Cleared after the test tone click, so that the flag checked at the end is raised by panic.
    p.resetNotesPending = false;

    TopBarFixture::click (e.panicButton);
    EXPECT_FALSE (e.testToneButton.getToggleState());
    EXPECT_FALSE (p.testToneEnabled.load());
    EXPECT_TRUE (p.resetNotesPending.load());
}

TEST (TopBarControls, DrawerTogglesAreExclusive)
{
    TopBarFixture f;
    auto& e = f.editor();
    juce::TextButton* drawers[] { &e.studioRackButton, &e.expertButton, &e.luthierButton, &e.openLidButton };

    // In the expander layout the visibility pass hides the four but leaves their states alone; each
    // is shown for its click, since a hidden button takes none.
    TopBarFixture::click (e.expanderButton);
    for (auto* clicked : drawers)
    {
        // Lights the other three at once, so a single click has to clear them all. No notification
        // is sent, so their handlers do not run while the state is prepared.
        for (auto* other : drawers)
            other->setToggleState (other != clicked, juce::dontSendNotification);
        clicked->setVisible (true);
        TopBarFixture::click (*clicked);
        for (auto* d : drawers)
            EXPECT_EQ (d->getToggleState(), d == clicked) << clicked->getButtonText() << " / " << d->getButtonText();

        // Clicking the lit one again turns it off and nothing else on.
        clicked->setVisible (true);
        // The button was made visible again just before, because handling the first click hides it
        // once more in this layout.
        TopBarFixture::click (*clicked);
        for (auto* d : drawers)
            EXPECT_FALSE (d->getToggleState());
    }
}

// Checks the deck along with the buttons: the lit button and the visible deck must change together
// when opening and when closing.
TEST (TopBarControls, OpenLidSwitchesAnotherDrawerOffAndClosesAgain)
{
    TopBarFixture f;
    auto& e = f.editor();
    // Set without notification: the expert button merely looks lit, which is enough to see whether
    // the lid button clears it.
    e.expertButton.setToggleState (true, juce::dontSendNotification);

    TopBarFixture::click (e.openLidButton);
    EXPECT_TRUE (e.openLidButton.getToggleState());
    EXPECT_FALSE (e.expertButton.getToggleState());
    EXPECT_TRUE (e.openLidDeck->isVisible());

    TopBarFixture::click (e.openLidButton);
    EXPECT_FALSE (e.openLidButton.getToggleState());
    EXPECT_FALSE (e.openLidDeck->isVisible());
}
