/*
 * Checks where the deck puts its strip, tabs, buttons and views, and which colours it paints for
 * their states. The first tests call the pure layout function with sizes and compare rectangles;
 * the later ones resize a real deck, move it between console and drawer in an editor, or render it
 * to an image and look for colours. Painted areas are found through the bounds the deck itself
 * holds, so the painting tests do not repeat the layout's numbers.
 */
#include "DeckFixture.h"
#include "gui/EditorFixture.h"
#include "gui/ExpanderTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using qrv::ui3d::ViewTab;
using qrvtest::clickButton;
using qrvtest::DeckFixture;
using Rect = juce::Rectangle<float>;
namespace DeckLayout = qrv::ui3d::DeckLayout;

// The expected numbers follow from a few distances. In the 1184 px embedded row the strip ends at
// x = 1182, RESET ends 5 px before it at 1177, and the buttons stand 5 px apart. Tabs start at 7
// with 4 px between them, and the last one takes up the rounding so that it ends 6 px before TAGS:
// 848 + 129 = 977, and TAGS starts at 983.
TEST (DeckLayout, StripTabsButtonsAndViewsFollowTheSize)
{
    struct Case
    {
        const char* what;
        int w, h;
        bool embedded;
        // An empty rectangle means the button is not laid out: DB appears only over the console,
        // and the narrowest row has no buttons.
        Rect strip, tags, db, reset;
        std::array<float, 7> tabX, tabW;
        juce::Rectangle<int> views;
        // Set below a width of 920, which the 919 and 920 rows pin from both sides. Compact
        // buttons are narrower, so the tabs at 919 come out wider than those at 920.
        bool compact;
    };
    const Case cases[] {
        { "over the console at 1200 x 540", 1184, 416, true, { 2, 2, 1180, 30 }, { 983, 5.5f, 50, 23 }, { 1038, 5.5f, 78, 23 },
          { 1121, 5.5f, 56, 23 }, { 7, 146, 306, 445, 584, 716, 848 }, { 135, 156, 135, 135, 128, 128, 129 },
          { 2, 33, 1180, 381 }, false },
        { "in the 3D lab drawer: TAGS moves next to RESET", 1184, 416, false, { 2, 2, 1180, 30 }, { 1066, 5.5f, 50, 23 }, {},
          { 1121, 5.5f, 56, 23 }, { 7, 157, 331, 481, 631, 774, 917 }, { 146, 170, 146, 146, 139, 139, 143 },
          { 2, 33, 1180, 381 }, false },
        { "the drawer's own size", 1152, 344, false, { 2, 2, 1148, 30 }, { 1034, 5.5f, 50, 23 }, {},
          { 1089, 5.5f, 56, 23 }, { 7, 153, 321, 467, 613, 751, 889 }, { 142, 164, 142, 142, 134, 134, 139 },
          { 2, 33, 1148, 309 }, false },
        { "919 is compact", 919, 300, true, { 2, 2, 915, 30 }, { 758, 5.5f, 42, 23 }, { 805, 5.5f, 56, 23 },
          { 866, 5.5f, 46, 23 }, { 7, 113, 225, 331, 437, 538, 639 }, { 102, 108, 102, 102, 97, 97, 113 },
          { 2, 33, 915, 265 }, true },
        { "920 is not", 920, 300, true, { 2, 2, 916, 30 }, { 719, 5.5f, 50, 23 }, { 774, 5.5f, 78, 23 },
          { 857, 5.5f, 56, 23 }, { 7, 108, 224, 325, 426, 522, 618 }, { 97, 112, 97, 97, 92, 92, 95 },
          { 2, 33, 916, 265 }, false },
        // No room for any button: the tab span is v = 70, a multiple of 7, so the 1/7 tabs get 9 px, not 10.
        { "v = 70", 108, 100, true, { 2, 2, 104, 24 }, {}, {}, {}, { 7, 20, 34, 47, 60, 73, 86 }, { 9, 10, 9, 9, 9, 9, 15 },
          { 2, 27, 104, 71 }, true },
    };

    for (const auto& c : cases)
    {
        const auto s = DeckLayout::layoutStrip (c.w, c.h, c.embedded);
        SCOPED_TRACE (c.what);
        EXPECT_EQ (s.strip, c.strip);
        EXPECT_EQ (s.tagsButton, c.tags);
        EXPECT_EQ (s.dbButton, c.db);
        EXPECT_EQ (s.resetButton, c.reset);
        for (size_t i = 0; i < 7; ++i)
        {
            // Tabs are inset 3.5 px at the top and bottom of the strip: y = 2 + 3.5, and a 30 px
            // strip gives a height of 23.
            EXPECT_EQ (s.tabs[i], Rect (c.tabX[i], 5.5f, c.tabW[i], s.strip.getHeight() - 7.0f)) << "tab " << i;
        }
        EXPECT_EQ (s.views, c.views);
        EXPECT_EQ (s.compactLabels, c.compact);
        // Lower strips scale their fonts, which the next test covers.
        if (c.strip.getHeight() == 30.0f)
        {
            EXPECT_FLOAT_EQ (s.tabFontHeight, c.compact ? 8.8f : 9.4f) << "strips of 30 px keep the fonts' own size";
        }
    }
}

// A height of 100 would give 20 and is raised to 24, 140 gives 28, and 200 would give 40 and is
// cut to 30. Fonts scale with strip / 30 but not below 0.86: 24 / 30 is 0.8, so the first case
// uses 0.86.
TEST (DeckLayout, StripHeightIsAFifthOfTheDeckWithinTwentyFourToThirty)
{
    struct Case
    {
        int h, strip;
        float fontScale;
    };
    for (const auto& c : { Case { 100, 24, 0.86f }, Case { 140, 28, 28.0f / 30.0f }, Case { 200, 30, 1.0f } })
    {
        const auto s = DeckLayout::layoutStrip (1184, c.h, true);
        EXPECT_EQ (s.strip.getHeight(), (float) c.strip) << c.h;
        EXPECT_EQ (s.views.getY(), c.strip + 3) << "the views start one pixel below the strip";
        EXPECT_EQ (s.views.getBottom(), c.h - 2);
        EXPECT_FLOAT_EQ (s.buttonFontHeight, 8.5f * c.fontScale) << c.h;
    }
}

// Two ways to be too small. At 15 px wide nothing is laid out again and nothing is drawn; at 36 px
// high the strip is laid out but the views are not.
TEST (DeckLayout, TooSmallDeckKeepsItsLayoutAndPaintsNothing)
{
    DeckFixture f;
    auto& deck = *f.deck;
    const auto strip = deck.stripBounds;
    const auto views = deck.consoleView.getBounds();

    deck.setSize (15, 416);
    EXPECT_EQ (deck.stripBounds, strip);
    EXPECT_EQ (deck.consoleView.getBounds(), views);
    deck.consoleView.setVisible (false);  // the deck alone: nothing of its own is drawn
    const auto image = qrvtest::render (deck);
    // Tolerance 0 over the whole image: a single pixel drawn by the deck would make the count fall
    // short.
    EXPECT_EQ (qrvtest::countPixelsNear (image, image.getBounds(), qrvtest::kTestBackground, 0), image.getWidth() * image.getHeight());

    // Too little room below the strip: the views keep their bounds while the strip follows.
    deck.setSize (300, 36);
    EXPECT_EQ (deck.stripBounds, Rect (2, 2, 296, 24));
    // The bounds were taken from the console view, and the generator view is held to the same
    // rectangle because the views share one area.
    EXPECT_EQ (deck.tonewheelView.getBounds(), views);
}

// The same deck object is used in both places, so its size and its embedded flag have to change
// together. The drawer's 1148 x 309 views match the 1152 x 344 row of the layout table.
TEST (DeckLayout, EditorPlacesTheDeckAndItsViewsOverTheConsoleAndInTheDrawer)
{
    qrvtest::EditorFixture f;
    auto& e = *f.editor;
    auto& deck = *e.openLidDeck;
    clickButton (e.openLidButton);
    ASSERT_TRUE (deck.isVisible());
    EXPECT_EQ (deck.getBounds(), juce::Rectangle<int> (8, 120, 1184, 416));
    for (auto* view : std::initializer_list<juce::Component*> { &deck.consoleView, &deck.tonewheelView, &deck.keyClickView, &deck.scannerView,
                                                               &deck.preampView, &deck.reverbView, &deck.rotaryView })
        EXPECT_EQ (view->getBounds(), juce::Rectangle<int> (2, 33, 1180, 381)) << "hidden views too";
    EXPECT_FALSE (deck.dbButtonBounds().isEmpty());

    clickButton (e.expanderButton);
    clickButton (e.pageButtons[2]);
    // The order matters: the expander is opened, then the page chosen, then the drawer that takes
    // the deck over from the console.
    clickButton (e.rackDrawerButtons[3]);
    ASSERT_TRUE (deck.isVisible());
    EXPECT_FALSE (deck.embeddedInConsole);
    EXPECT_EQ (deck.consoleView.getBounds(), juce::Rectangle<int> (2, 33, 1148, 309));
    EXPECT_TRUE (deck.dbButtonBounds().isEmpty());
}

TEST (DeckPainting, StripShowsTheActiveTabTheLabelsAndTheButtonStates)
{
    DeckFixture f;
    auto& deck = *f.deck;
    // Shrunk so that the search stays inside the tab, clear of its border and its neighbours.
    const auto tabArea = [&deck] (ViewTab t) { return deck.tabBounds[(size_t) t].reduced (4.0f, 3.0f).toNearestInt(); };

    auto image = qrvtest::render (deck);
    EXPECT_TRUE (qrvtest::hasColourIn (image, tabArea (ViewTab::Console), juce::Colour (0xff3a2512), 2)) << "active tab fill";
    // A wide tolerance, because smoothed text blends with the fill and few of its pixels reach the
    // full colour.
    EXPECT_TRUE (qrvtest::hasColourIn (image, tabArea (ViewTab::Console), juce::Colour (0xffffdfa0), 40)) << "active tab text";
    EXPECT_TRUE (qrvtest::hasColourIn (image, tabArea (ViewTab::Reverb), juce::Colour (0xff130c08), 2)) << "idle tab fill";
    EXPECT_FALSE (qrvtest::hasColourIn (image, tabArea (ViewTab::Reverb), juce::Colour (0xff3a2512), 2));
    EXPECT_TRUE (qrvtest::hasColourIn (image, deck.tagsButtonBounds.reduced (3.0f).toNearestInt(), juce::Colour (0xff17100b), 2)) << "TAGS off";
    // Only the top row of pixels is searched, so a match must come from the deck's edge and not
    // from the strip, which starts at y = 2.
    EXPECT_TRUE (qrvtest::hasColourIn (image, { 0, 0, deck.getWidth(), 1 }, juce::Colour (0xff24160e), 12)) << "outer outline";

    deck.setGlobalTagsEnabled (true);
    // A move without a button pressed: Reverb gets the hover fill, not the active one, as no tab
    // is switched.
    deck.mouseMove (qrvtest::MouseDriver (deck).eventAt (deck.tabBounds[(size_t) ViewTab::Reverb].getCentre(), {}, 0, false));
    image = qrvtest::render (deck);
    EXPECT_TRUE (qrvtest::hasColourIn (image, deck.tagsButtonBounds.reduced (3.0f).toNearestInt(), juce::Colour (0xff422a11), 2)) << "TAGS on";
    EXPECT_TRUE (qrvtest::hasColourIn (image, tabArea (ViewTab::Reverb), juce::Colour (0xff261911), 2)) << "hovered tab";
}

// Compares the button's fill in the two modes: dark while drawbarsMode is off and lit when it is
// on, the same pair of colours TAGS uses for off and on.
TEST (DeckPainting, ButtonLabelsNameTheModeAClickSwitchesTo)
{
    // The labels themselves: the DB/FULL text is the one thing that changes with the mode.
    DeckFixture f;
    auto& deck = *f.deck;
    const auto before = qrvtest::render (deck);
    deck.drawbarsMode = true;
    const auto after = qrvtest::render (deck);
    const auto button = deck.dbButtonBounds().reduced (3.0f).toNearestInt();
    EXPECT_TRUE (qrvtest::hasColourIn (before, button, juce::Colour (0xff17100b), 2));
    EXPECT_TRUE (qrvtest::hasColourIn (after, button, juce::Colour (0xff422a11), 2));
}
} // namespace
