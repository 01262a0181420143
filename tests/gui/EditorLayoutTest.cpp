/*
 * Pins the console editor's child components to exact pixel rectangles for a set of window sizes
 * and modes. Each test builds its own EditorFixture, changes the size, lid or full-screen state,
 * and reads the bounds back once the layout has run. The expected numbers fall into two zones: a
 * top strip 36 high that stays put when the window grows taller, and a block below it that is
 * centred in the extra height while the lid is closed. State set without a notification, or
 * written straight into a field, moves nothing by itself, so those tests call
 * updateDrawerVisibility or resized before they compare.
 */
#include "EditorFixture.h"

#include <gtest/gtest.h>

using qrvtest::EditorFixture;

namespace
{
// One table row. The child is looked up through a function and not a stored pointer, because the
// table outlives each test's editor.
struct ExpectedBounds
{
    const char* name;
    // Captureless lambdas convert to this type, and they hide whether a child is a plain member or
    // sits behind a smart pointer.
    juce::Component* (*child) (NewProjectAudioProcessorEditor&);
    juce::Rectangle<int> bounds;
};

// The console layout at the design size, lid closed, in the standalone application.
const ExpectedBounds kDesignLayout[] {
    { "expanderButton", [] (NewProjectAudioProcessorEditor& e) -> juce::Component* { return &e.expanderButton; }, { 8, 4, 64, 28 } },
    { "programCombo", [] (NewProjectAudioProcessorEditor& e) -> juce::Component* { return &e.programCombo; }, { 75, 4, 104, 28 } },
    { "splitButton", [] (NewProjectAudioProcessorEditor& e) -> juce::Component* { return &e.splitButton; }, { 399, 4, 44, 28 } },
    { "splitCombo", [] (NewProjectAudioProcessorEditor& e) -> juce::Component* { return &e.splitCombo; }, { 443, 4, 74, 28 } },
    { "openLidButton", [] (NewProjectAudioProcessorEditor& e) -> juce::Component* { return &e.openLidButton; }, { 649, 4, 116, 28 } },
    { "fullScreenButton", [] (NewProjectAudioProcessorEditor& e) -> juce::Component* { return &e.fullScreenButton; }, { 769, 4, 48, 28 } },
    { "panicButton", [] (NewProjectAudioProcessorEditor& e) -> juce::Component* { return &e.panicButton; }, { 866, 4, 44, 28 } },
    { "masterGainLabel", [] (NewProjectAudioProcessorEditor& e) -> juce::Component* { return &e.masterGainLabel; }, { 914, 4, 32, 28 } },
    { "masterGainSlider", [] (NewProjectAudioProcessorEditor& e) -> juce::Component* { return &e.masterGainSlider; }, { 946, 4, 224, 28 } },
    { "studioRackButton", [] (NewProjectAudioProcessorEditor& e) -> juce::Component* { return &e.studioRackButton; }, { 0, 0, 0, 0 } },
    { "consoleReverbKnob", [] (NewProjectAudioProcessorEditor& e) -> juce::Component* { return e.consoleReverbKnob.get(); }, { 40, 48, 84, 58 } },
    { "vibratoGreatRocker", [] (NewProjectAudioProcessorEditor& e) -> juce::Component* { return e.vibratoGreatRocker.get(); }, { 110, 127, 28, 54 } },
    { "vibratoKnob", [] (NewProjectAudioProcessorEditor& e) -> juce::Component* { return e.vibratoKnob.get(); }, { 142, 126, 56, 56 } },
    { "percPowerRocker", [] (NewProjectAudioProcessorEditor& e) -> juce::Component* { return e.percPowerRocker.get(); }, { 1009, 127, 28, 54 } },
    { "percHarmRocker", [] (NewProjectAudioProcessorEditor& e) -> juce::Component* { return e.percHarmRocker.get(); }, { 1108, 127, 28, 54 } },
    { "first drawbar", [] (NewProjectAudioProcessorEditor& e) -> juce::Component* { return e.upperASharpDrawbars[0].get(); }, { 206, 118, 18, 68 } },
    // The float cursor reaches 609.5 at the right edge of the 16' pedal, which rounds away from zero.
    { "pedal 16'", [] (NewProjectAudioProcessorEditor& e) -> juce::Component* { return e.pedalDrawbars[0].get(); }, { 592, 118, 18, 68 } },
    { "upperManualKeyboard", [] (NewProjectAudioProcessorEditor& e) -> juce::Component* { return e.upperManualKeyboard.get(); }, { 94, 188, 1052, 140 } },
    { "lowerManualKeyboard", [] (NewProjectAudioProcessorEditor& e) -> juce::Component* { return e.lowerManualKeyboard.get(); }, { 108, 346, 1024, 128 } },
    { "kestroCheekPanel", [] (NewProjectAudioProcessorEditor& e) -> juce::Component* { return e.kestroCheekPanel.get(); }, { 46, 347, 62, 126 } },
    { "halfMoonSwitch", [] (NewProjectAudioProcessorEditor& e) -> juce::Component* { return e.halfMoonSwitch.get(); }, { 134, 473, 132, 38 } },
    { "mainEchoSwitch", [] (NewProjectAudioProcessorEditor& e) -> juce::Component* { return e.mainEchoSwitch.get(); }, { 974, 473, 132, 38 } },
    { "kestroUnderReverbKnob", [] (NewProjectAudioProcessorEditor& e) -> juce::Component* { return e.kestroUnderReverbKnob.get(); }, { 74, 473, 58, 38 } },
    { "luthierDeck", [] (NewProjectAudioProcessorEditor& e) -> juce::Component* { return e.luthierDeck.get(); }, { 36, 190, 1128, 282 } },
};

// Moves a rectangle with the block only if it starts at y = 36 or lower, where the top strip ends.
// With dy = 130 the upper manual goes from y = 188 to 318, while programCombo at y = 4 and the
// empty studioRackButton at y = 0 stay as they are.
juce::Rectangle<int> shifted (juce::Rectangle<int> r, int dy)
{
    return r.getY() >= 36 ? r.translated (0, dy) : r;
}
} // namespace

TEST (EditorLayout, DesignSizeTableAndTallerWindowMovesTheBlockOnly)
{
    EditorFixture f;
    // The editor must open at the design size by itself. The loop below sets the size explicitly
    // and would hide a wrong default.
    ASSERT_EQ (f.editor->getWidth(), 1200);
    ASSERT_EQ (f.editor->getHeight(), 540);

    for (int height : { 540, 800 })
    {
        f.setSize (1200, height);
        // Half of the extra height goes above the block: (800 - 540) / 2 = 130.
        const int dy = height == 800 ? 130 : 0;
        for (const auto& row : kDesignLayout)
            EXPECT_EQ (row.child (*f.editor)->getBounds(), shifted (row.bounds, dy)) << row.name << " at height " << height;
    }
}

TEST (EditorLayout, DrawbarRowHasNoGapsInsideGroupsAndEndsAtWidthLess201)
{
    EditorFixture f;
    // The design width, an odd one and a wide one, so that different roundings of fractional
    // positions are tried.
    for (int width : { 1200, 1517, 2560 })
    {
        f.setSize (width, 540);
        const NewProjectAudioProcessorEditor::DrawbarBank* banks[] { &f.editor->upperASharpDrawbars, &f.editor->upperBDrawbars,
                                                                     &f.editor->lowerASharpDrawbars, &f.editor->lowerBDrawbars };
        for (const auto* bank : banks)
            for (size_t i = 1; i < bank->size(); ++i)
            {
                // Neighbours share an edge exactly: rounding may change a drawbar's width but must
                // not leave a gap or an overlap.
                EXPECT_EQ ((*bank)[i]->getX(), (*bank)[i - 1]->getRight());
                EXPECT_LE (std::abs ((*bank)[i]->getWidth() - (*bank)[0]->getWidth()), 1);
            }
        // At 1200 the last drawbar ends at 999 and the percussion rocker starts at 1009, the x it
        // has in the design table.
        EXPECT_EQ (f.editor->lowerBDrawbars[8]->getRight(), width - 201) << width;
        EXPECT_EQ (f.editor->percPowerRocker->getX() - f.editor->lowerBDrawbars[8]->getRight(), 10);
    }
}

TEST (EditorLayout, HostedEditorHasNoFullButtonAndPanicMovesLeft)
{
    // Passing false gives the hosted editor, where the full-screen key has no parent and takes no
    // room in the bar.
    EditorFixture f (false);
    EXPECT_EQ (f.editor->fullScreenButton.getParentComponent(), nullptr);
    // 866 - 814 = 52: the key's width of 48 and a gap of 4 have left the row.
    EXPECT_EQ (f.editor->panicButton.getBounds(), juce::Rectangle<int> (814, 4, 44, 28));
    // 1170 is also where the slider ends in the design table (946 + 224), so its right edge does
    // not depend on the key.
    EXPECT_EQ (f.editor->masterGainSlider.getRight(), 1200 - 8 - 22);
}

TEST (EditorLayout, DeckTakesTheBlockBelowTheBandInFull3dAndTheManualAreaInDrawbarsMode)
{
    EditorFixture f;
    auto& e = *f.editor;
    // Without a notification no click handler runs, so updateDrawerVisibility is called by hand to
    // apply the new state.
    e.openLidButton.setToggleState (true, juce::dontSendNotification);
    e.updateDrawerVisibility();
    // The deck leaves 8 at each side and 4 at the bottom: 8 + 1184 = 1192 and 120 + 416 = 536.
    EXPECT_EQ (e.openLidDeck->getBounds(), juce::Rectangle<int> (8, 120, 1184, 416));

    f.setSize (1200, 800);
    // The deck fills the taller window: the block is no longer centred.
    EXPECT_EQ (e.openLidDeck->getBounds(), juce::Rectangle<int> (8, 120, 1184, 676));

    e.openLidDeck->drawbarsMode = true;
    e.updateDrawerVisibility();
    // The block is centred again, with its top at 36 + 130 = 166. The deck now covers the
    // rectangle luthierDeck has in the design table, moved to y = 190 + 130 = 320, and the first
    // drawbar sits at 118 + 130 = 248.
    EXPECT_EQ (e.openLidDeck->getBounds(), juce::Rectangle<int> (36, 166 + 154, 1128, 282));
    EXPECT_EQ (e.upperASharpDrawbars[0]->getY(), 166 + 82);
}

TEST (EditorLayout, TopBarTakesWhatIsLeftInNarrowShortOrFullScreenWindows)
{
    EditorFixture f;
    auto& e = *f.editor;
    struct Case
    {
        const char* what;
        int width, height;
        bool fullScreen;
        juce::Rectangle<int> midiProfile, split, fullButton, panic, swell;
    };
    // Heights are the window's less 8: 30 gives 22, while 6 would give -2 and is held at 0. In the
    // narrow window the bar ends at 400 - 8 = 392, and the children that find no room left lie
    // there with width 0.
    const Case cases[] {
        // 8 + 67 + 107 + 37 + 81 = 300: the profile combo gets the last 92 of 384, everything after it none.
        { "narrow", 400, 540, false, { 300, 4, 92, 28 }, { 392, 4, 0, 28 }, { 392, 4, 0, 28 }, { 392, 4, 0, 28 }, { 392, 4, 0, 28 } },
        { "short", 1200, 30, false, { 300, 4, 96, 22 }, { 399, 4, 44, 22 }, { 769, 4, 48, 22 }, { 866, 4, 44, 22 }, { 946, 4, 224, 22 } },
        { "flat", 1200, 6, false, { 300, 4, 96, 0 }, { 399, 4, 44, 0 }, { 769, 4, 48, 0 }, { 866, 4, 44, 0 }, { 946, 4, 224, 0 } },
        // "EXIT FULL" needs 20 more: PANIC moves right and the swell slider gives the room.
        { "full screen", 1200, 540, true, { 300, 4, 96, 28 }, { 399, 4, 44, 28 }, { 769, 4, 68, 28 }, { 886, 4, 44, 28 }, { 966, 4, 204, 28 } },
    };
    for (const auto& c : cases)
    {
        // The flag decides the width of the full-screen key, so it must be set before the layout
        // runs. A component whose size stays the same is not laid out again, hence the explicit
        // call to resized below.
        e.standaloneFullScreen = c.fullScreen;
        f.setSize (c.width, c.height);
        e.resized();
        EXPECT_EQ (e.midiProfileCombo.getBounds(), c.midiProfile) << c.what;
        EXPECT_EQ (e.splitButton.getBounds(), c.split) << c.what;
        EXPECT_EQ (e.fullScreenButton.getBounds(), c.fullButton) << c.what;
        EXPECT_EQ (e.panicButton.getBounds(), c.panic) << c.what;
        EXPECT_EQ (e.masterGainSlider.getBounds(), c.swell) << c.what;
    }
    // Put back so that the editor is destroyed in its windowed state.
    e.standaloneFullScreen = false;
}
