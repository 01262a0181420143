/*
 * Checks the expander layout, the paged alternative to the console, against exact rectangles and
 * sampled colours. Tests reach a page as a user would, by clicking the expander key, a page key
 * and, on the third page, a drawer key, and then compare bounds or paint. The pages share
 * components such as splitButton and give them different places, so a table holds only while its
 * own page and drawer are open. The header keeps its height at any window size, and extra height
 * goes to the content below it.
 */
#include "ExpanderTestSupport.h"

#include <gtest/gtest.h>

using qrvtest::clickButton;
using qrvtest::EditorFixture;
using Editor = NewProjectAudioProcessorEditor;

namespace
{
// One table row: a name for the failure message, a lookup that works on whichever editor the test
// built, and the expected bounds.
struct ExpectedBounds
{
    const char* name;
    juce::Component* (*child) (Editor&);
    juce::Rectangle<int> bounds;
};

// Wraps an expression in a captureless lambda, whose parameter must be called e because the
// expressions use that name. The stated return type turns buttons, sliders and knobs alike into
// juce::Component*, so that all rows fit one function pointer type.
#define QRV_CHILD(expr) [] (Editor& e) -> juce::Component* { return expr; }

// At 1200 x 540 in the standalone application: header 48, content from y 58, 474 high.
const ExpectedBounds kHeader[] {
    { "expanderButton", QRV_CHILD (&e.expanderButton), { 22, 9, 84, 38 } },
    { "prevProgramButton", QRV_CHILD (&e.prevProgramButton), { 112, 9, 36, 38 } },
    { "programCombo", QRV_CHILD (&e.programCombo), { 151, 9, 168, 38 } },
    { "nextProgramButton", QRV_CHILD (&e.nextProgramButton), { 322, 9, 36, 38 } },
    { "page 1", QRV_CHILD (&e.pageButtons[0]), { 366, 9, 179, 38 } },
    { "page 2", QRV_CHILD (&e.pageButtons[1]), { 551, 9, 179, 38 } },
    { "page 3 takes what is left", QRV_CHILD (&e.pageButtons[2]), { 736, 9, 180, 38 } },
    { "audioMidiButton", QRV_CHILD (&e.audioMidiButton), { 924, 9, 98, 38 } },
    { "fullScreenButton", QRV_CHILD (&e.fullScreenButton), { 1028, 9, 52, 38 } },
    { "panicButton", QRV_CHILD (&e.panicButton), { 1086, 9, 64, 38 } },
};

// The row runs from 280 to 1171. Less 48 for gaps, 843 / 11 gives units of 76.64, and both edges
// of a drawbar are rounded: the first ends at 356.64, so it is 77 wide, and the second runs from
// 359.64 to 436.27, so it is 76 wide.
const ExpectedBounds kPage0[] {
    { "first drawbar", QRV_CHILD (e.upperBDrawbars[0].get()), { 280, 122, 77, 404 } },
    { "second drawbar", QRV_CHILD (e.upperBDrawbars[1].get()), { 360, 122, 76, 404 } },
    { "ninth drawbar", QRV_CHILD (e.upperBDrawbars[8].get()), { 917, 122, 77, 404 } },
    { "pedal 16'", QRV_CHILD (e.pedalDrawbars[0].get()), { 1015, 122, 76, 404 } },
    { "pedal 8'", QRV_CHILD (e.pedalDrawbars[1].get()), { 1094, 122, 77, 404 } },
    { "bank upper B", QRV_CHILD (&e.bankButtons[0]), { 24, 86, 113, 38 } },
    { "bank lower B", QRV_CHILD (&e.bankButtons[1]), { 141, 86, 113, 38 } },
    { "bank upper A#", QRV_CHILD (&e.bankButtons[2]), { 24, 128, 113, 38 } },
    { "bank lower A#", QRV_CHILD (&e.bankButtons[3]), { 141, 128, 113, 38 } },
    { "splitButton", QRV_CHILD (&e.splitButton), { 24, 172, 126, 34 } },
    { "octaveDownButton", QRV_CHILD (&e.octaveDownButton), { 154, 172, 48, 34 } },
    { "octaveUpButton", QRV_CHILD (&e.octaveUpButton), { 206, 172, 48, 34 } },
    { "masterGainLabel", QRV_CHILD (&e.masterGainLabel), { 24, 210, 46, 36 } },
    { "masterGainSlider", QRV_CHILD (&e.masterGainSlider), { 70, 210, 184, 36 } },
    { "CHORALE", QRV_CHILD (&e.rotarySpeedButtons[0]), { 24, 288, 74, 44 } },
    { "TREMOLO", QRV_CHILD (&e.rotarySpeedButtons[2]), { 180, 288, 74, 44 } },
    { "halfMoonSwitch", QRV_CHILD (e.halfMoonSwitch.get()), { 30, 340, 218, 180 } },
};

// Six columns lie 93 apart, 89 for the key and 4 for the gap: 26 + 5 * 93 = 491. The twelve preset
// keys fill two such rows, so key 6 starts the second one at y = 316 + 102 + 4 = 422.
const ExpectedBounds kPage1[] {
    { "vibratoSwellRocker", QRV_CHILD (e.vibratoSwellRocker.get()), { 28, 90, 78, 164 } },
    { "vibratoGreatRocker", QRV_CHILD (e.vibratoGreatRocker.get()), { 118, 90, 78, 164 } },
    { "vibratoKnob", QRV_CHILD (e.vibratoKnob.get()), { 208, 90, 164, 164 } },
    { "consoleReverbKnob", QRV_CHILD (e.consoleReverbKnob.get()), { 380, 88, 205, 96 } },
    { "tributeButton", QRV_CHILD (&e.tributeButton), { 380, 190, 205, 48 } },
    { "V-1", QRV_CHILD (&e.vibratoModeButtons[0]), { 26, 264, 89, 44 } },
    { "C-3", QRV_CHILD (&e.vibratoModeButtons[5]), { 491, 264, 89, 44 } },
    { "key C", QRV_CHILD (&e.presetKeyButtons[0]), { 26, 316, 89, 102 } },
    { "key F#", QRV_CHILD (&e.presetKeyButtons[6]), { 26, 422, 89, 102 } },
    { "key B", QRV_CHILD (&e.presetKeyButtons[11]), { 491, 422, 89, 102 } },
    { "percPowerRocker", QRV_CHILD (e.percPowerRocker.get()), { 619, 90, 128, 174 } },
    { "percHarmRocker", QRV_CHILD (e.percHarmRocker.get()), { 1045, 90, 128, 174 } },
};

// splitButton is the same component as on the first page, here moved into the row of drawer keys.
// The four drawer keys start 157 apart: 26 + 3 * 157 = 497.
const ExpectedBounds kPage2DeckDrawer[] {
    { "studio rack drawer key", QRV_CHILD (&e.rackDrawerButtons[0]), { 26, 86, 152, 50 } },
    { "3D lab drawer key", QRV_CHILD (&e.rackDrawerButtons[3]), { 497, 86, 152, 50 } },
    { "midiProfileCombo", QRV_CHILD (&e.midiProfileCombo), { 657, 86, 193, 50 } },
    { "splitCombo", QRV_CHILD (&e.splitCombo), { 854, 86, 94, 50 } },
    { "splitButton", QRV_CHILD (&e.splitButton), { 952, 86, 52, 50 } },
    { "foldbackButton", QRV_CHILD (&e.foldbackButton), { 1008, 86, 64, 50 } },
    { "testToneButton", QRV_CHILD (&e.testToneButton), { 1076, 86, 50, 50 } },
    { "initButton", QRV_CHILD (&e.initButton), { 1130, 86, 44, 50 } },
    { "openLidDeck", QRV_CHILD (e.openLidDeck.get()), { 24, 180, 1152, 344 } },
};

// The rack has three columns 392 apart, starting at 28, 420 and 812. The drive slider therefore
// ends at 388 and the reverb mix slider at 388 + 392 = 780, and the two rockers are 392 apart as
// well.
const ExpectedBounds kPage2StudioRack[] {
    { "driveLabel", QRV_CHILD (&e.driveLabel), { 28, 184, 72, 78 } },
    { "driveSlider", QRV_CHILD (&e.driveSlider), { 100, 184, 288, 78 } },
    { "leakageSlider", QRV_CHILD (&e.leakageSlider), { 100, 442, 288, 78 } },
    { "springTankRocker", QRV_CHILD (e.springTankRocker.get()), { 554, 190, 92, 136 } },
    { "reverbMixSlider", QRV_CHILD (&e.reverbMixSlider), { 476, 340, 304, 87 } },
    { "rotaryRc1Rocker", QRV_CHILD (e.rotaryRc1Rocker.get()), { 946, 190, 92, 136 } },
    { "rotarySpreadLabel", QRV_CHILD (&e.rotarySpreadLabel), { 812, 435, 66, 87 } },
};

void expectBounds (Editor& e, const ExpectedBounds* rows, size_t n, const char* where)
{
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ (rows[i].child (e)->getBounds(), rows[i].bounds) << where << ": " << rows[i].name;
}

// Deduces the row count from the array, so a table can grow without a number to keep in step. The
// call inside passes four arguments and so reaches the overload above, not this one.
template <size_t N>
void expectBounds (Editor& e, const ExpectedBounds (&rows)[N], const char* where)
{
    expectBounds (e, rows, N, where);
}

void openPage (Editor& e, int page)
{
    // The expander key is clicked only while the mode is off, so a test can call this repeatedly
    // without clicking it a second time. The page counts from 0 to 2.
    if (! e.expanderMode)
        clickButton (e.expanderButton);
    clickButton (e.pageButtons[(size_t) page]);
}
} // namespace

TEST (ExpanderLayout, PagesAtTheDesignSize)
{
    EditorFixture f;
    auto& e = *f.editor;
    openPage (e, 0);
    // The page keys share what is left from 366 to 916: 550 less two gaps of 6 is 538, split into
    // 179, 179 and 180, so the last one takes the odd pixel.
    expectBounds (e, kHeader, "header");
    expectBounds (e, kPage0, "page 0");

    openPage (e, 1);
    expectBounds (e, kPage1, "page 1");

    // No drawer is chosen here: the table expects the 3D lab to be the one open at first.
    openPage (e, 2);
    expectBounds (e, kPage2DeckDrawer, "page 2, 3D lab");
    clickButton (e.rackDrawerButtons[0]);
    expectBounds (e, kPage2StudioRack, "page 2, studio rack");
    clickButton (e.rackDrawerButtons[2]);
    // The third drawer fills the same rectangle as openLidDeck does in the 3D lab.
    EXPECT_EQ (e.luthierDeck->getBounds(), juce::Rectangle<int> (24, 180, 1152, 344));
}

TEST (ExpanderLayout, HostedHeaderHasNoFullScreenKey)
{
    EditorFixture f (false);
    auto& e = *f.editor;
    openPage (e, 0);
    // The missing key frees 52 and a gap of 6, so audioMidiButton moves from 924 to 982. The page
    // keys gain the same 58, and the last one ends at 974 instead of 916.
    EXPECT_EQ (e.audioMidiButton.getBounds(), juce::Rectangle<int> (982, 9, 98, 38));
    EXPECT_EQ (e.pageButtons[2].getRight(), 974);
}

// Nine bank drawbars and two pedals share eleven equal units; 3 between drawbars, 18 before the pedals.
TEST (ExpanderLayout, DrawbarRowSharesElevenUnitsAtAnyWidth)
{
    struct Case
    {
        int width;
        int bank;
        int firstWidth, pedal16X, pedal8Right;
    };
    // The row ends 29 before the window's right edge. At 1600 that is 1571, and (1571 - 280 - 48)
    // / 11 gives exactly 113. The pedals then start at 280 + 9 * 116 + 18 = 1342, so 21 lies
    // between the last bank drawbar and the first pedal.
    const Case cases[] {
        { 1200, 3, 77, 1015, 1171 },
        { 1600, 1, 113, 1342, 1571 },
    };
    for (const auto& c : cases)
    {
        EditorFixture f;
        auto& e = *f.editor;
        f.setSize (c.width, 540);
        openPage (e, 0);
        clickButton (e.bankButtons[(size_t) c.bank]);
        // In the order of the bank keys, so that the index clicked above also picks the drawbars
        // to measure. Whichever bank is chosen takes the same place on the page.
        const Editor::DrawbarBank* banks[] { &e.upperBDrawbars, &e.lowerBDrawbars, &e.upperASharpDrawbars, &e.lowerASharpDrawbars };
        const auto& bank = *banks[c.bank];
        EXPECT_EQ (bank[0]->getBounds(), juce::Rectangle<int> (280, 122, c.firstWidth, 404)) << c.width;
        for (size_t i = 1; i < bank.size(); ++i)
            EXPECT_EQ (bank[i]->getX(), bank[i - 1]->getRight() + 3) << c.width << " drawbar " << i;
        EXPECT_EQ (e.pedalDrawbars[0]->getX(), c.pedal16X) << c.width;
        EXPECT_EQ (e.pedalDrawbars[1]->getX(), e.pedalDrawbars[0]->getRight() + 3) << c.width;
        EXPECT_EQ (e.pedalDrawbars[1]->getRight(), c.pedal8Right) << c.width;
    }
}

TEST (ExpanderLayout, TallerWindowGrowsTheContentNotTheHeader)
{
    EditorFixture f;
    auto& e = *f.editor;
    f.setSize (1200, 800);
    openPage (e, 0);
    EXPECT_EQ (e.expanderButton.getBounds(), juce::Rectangle<int> (22, 9, 84, 38));
    // The drawbars take all of the extra height: 404 + (800 - 540) = 664.
    EXPECT_EQ (e.upperBDrawbars[0]->getBounds(), juce::Rectangle<int> (280, 122, 77, 664));
}

TEST (ExpanderPainting, FrameReadoutsAndLamp)
{
    EditorFixture f;
    auto& e = *f.editor;
    auto& p = *f.processor;
    // One drawbar fully out and the rest at 0, so that the first two readouts must show different
    // colours.
    for (int i = 0; i < 9; ++i)
        p.setUpperBDrawbarStep (i, i == 0 ? 8 : 0);
    openPage (e, 0);
    const auto image = f.paint();

    EXPECT_TRUE (qrvtest::hasColourIn (image, { 0, 0, 2, 540 }, juce::Colour (0xff0a0705), 2)) << "window fill";
    EXPECT_TRUE (qrvtest::hasColourIn (image, { 2, 100, 14, 300 }, juce::Colour (0xff6b3e20), 12)) << "walnut strip";
    EXPECT_TRUE (qrvtest::hasColourIn (image, { 272, 58, 40, 40 }, juce::Colour (0xff6b3e20), 12)) << "walnut above the drawbars";
    // The digits: 8 in amber on the 16' readout, 0 dimmed on the 5 1/3' one.
    const juce::Rectangle<int> readout16 (283, 93, 72, 19), readout513 (363, 93, 71, 19);
    EXPECT_TRUE (qrvtest::hasColourIn (image, readout16, juce::Colour (0xffffb84d), 20));
    // Each readout must also lack the other one's colour. The tolerance is narrower here than in
    // the positive checks, so that blended pixels at the edges of a digit are less likely to count
    // as a match.
    EXPECT_FALSE (qrvtest::hasColourIn (image, readout16, juce::Colour (0xff6e5a44), 8));
    EXPECT_TRUE (qrvtest::hasColourIn (image, readout513, juce::Colour (0xff6e5a44), 20));
    EXPECT_FALSE (qrvtest::hasColourIn (image, readout513, juce::Colour (0xffffb84d), 8));
    // Pedal readouts carry the lighter outline.
    EXPECT_TRUE (qrvtest::hasColourIn (image, { 1015, 80, 76, 33 }, juce::Colour (0xffb86b35), 12));
    // The MIDI lamp: dark at rest, orange while a learn waits.
    const juce::Rectangle<int> lamp (1164, 24, 12, 12);
    EXPECT_TRUE (qrvtest::hasColourIn (image, lamp, juce::Colour (0xff243324), 4));
    // Index 0 is a valid pending learn, not an idle state. The lamp's colour is chosen while
    // painting, so the next line paints a new image.
    p.midiLearn.learnPendingIndex.store (0);
    EXPECT_TRUE (qrvtest::hasColourIn (f.paint(), lamp, juce::Colour (0xffff901f), 4));
}

TEST (ExpanderPainting, EveryPageAndDrawerPaintsItsPanels)
{
    EditorFixture f;
    auto& e = *f.editor;
    const juce::Colour titleBand (0xff2b1c11), panelOutline (0xff6e4b2a);
    for (int page = 0; page < 3; ++page)
    {
        openPage (e, page);
        // Only the last page has drawers, so the loops give 1 + 1 + 4 = 6 pictures.
        for (int drawer = 0; drawer < (page == 2 ? 4 : 1); ++drawer)
        {
            if (page == 2)
                clickButton (e.rackDrawerButtons[(size_t) drawer]);
            const auto image = f.paint();
            EXPECT_TRUE (qrvtest::hasColourIn (image, { 16, 58, 240, 30 }, titleBand, 6)) << page << "/" << drawer;
            EXPECT_TRUE (qrvtest::hasColourIn (image, { 14, 56, 6, 400 }, panelOutline, 10)) << page << "/" << drawer;
            // With a tolerance of 0 a single pixel of the bare test background fails the check, so
            // the frame and panels together must cover the whole window.
            EXPECT_FALSE (qrvtest::hasColourIn (image, image.getBounds(), qrvtest::kTestBackground, 0)) << page << "/" << drawer;
        }
    }
}
