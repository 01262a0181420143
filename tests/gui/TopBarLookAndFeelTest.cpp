/*
 * Checks how the bar's look and feel paints its keys, by drawing into images and reading the
 * pixels back. The first tests paint a single button through Key, pass the hover and press states
 * straight to the drawing methods and search small areas for expected colours. The last test
 * builds a whole editor for each layout, draws the text of every visible bar key on a clear image
 * and checks where the ink lies and how many lines it forms. Background and text are painted into
 * separate images, so neither can be mistaken for the other.
 */
#include "ExpanderTestSupport.h"
#include "GuiTestSupport.h"

#include "ui/editor/ExpanderTables.h"
#include "ui/editor/TopBarLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
struct Key
{
    QvHardwareBarLookAndFeel look;
    juce::TextButton button;

    Key (const juce::String& text, bool toggles, bool on, int width = 90, int height = 30)
    {
        button.setButtonText (text);
        button.setClickingTogglesState (toggles);
        button.setToggleState (on, juce::dontSendNotification);
        button.setSize (width, height);
        button.setLookAndFeel (&look);
    }
    // The button lets go of the look before either member is destroyed, because JUCE does not
    // allow a look and feel to be deleted while a component still uses it.
    ~Key() { button.setLookAndFeel (nullptr); }

    // Paints the background alone over a known flat colour. The green passed as base colour is
    // none of the colours the tests search for, so a match has to come from the look itself.
    juce::Image background (bool highlighted, bool down)
    {
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (qrvtest::kTestBackground);
        look.drawButtonBackground (g, button, juce::Colours::green, highlighted, down);
        return image;
    }

    juce::Image text()
    {
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        look.drawButtonText (g, button, false, false);
        return image;
    }

    // The lamp sits 5.8 px in from the shrunk bounds, halfway down.
    juce::Rectangle<int> lampArea() const { return { 4, button.getHeight() / 2 - 1, 4, 3 }; }
};

// Walks over the size of the first image, so both are expected to be equally large, as two
// pictures of one key are.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST (TopBarLook, TextHeightFollowsButtonHeightAndLines)
{
    struct Case { float height; const char* text; float size; };
    // One line: 20 and 32 both give the lower limit 11.2, 33 gives 0.36 x 33 = 11.88, and 60 gives
    // 15.5 where 0.36 would make 21.6. Two lines: 45 gives 0.28 x 45 = 12.6, 30 is held up at 10.5
    // and 60 is held down at 14.5.
    for (const auto& c : { Case { 20.0f, "MIDI", 11.2f }, Case { 32.0f, "MIDI", 11.2f }, Case { 33.0f, "MIDI", 11.88f },
                           Case { 60.0f, "MIDI", 15.5f }, Case { 60.0f, "AUDIO\nMIDI", 14.5f }, Case { 30.0f, "AUDIO\nMIDI", 10.5f },
                           Case { 45.0f, "AUDIO\nMIDI", 12.6f } })
        EXPECT_NEAR (QvHardwareBarLookAndFeel::textHeightFor (c.height, c.text), c.size, 1.0e-4f) << c.height << " " << c.text;
}

TEST (TopBarLook, PanicKeyIsRedWithoutALampWhateverItsState)
{
    // Toggling and switched on is the state that lights the lamp of another key, so a missing lamp
    // is due to this being the panic key.
    Key panic ("PANIC", true, true);
    const auto idle = panic.background (false, false);
    EXPECT_TRUE (qrvtest::hasColourIn (idle, { 0, 2, 90, 3 }, juce::Colour (0xff6e2018), 10)) << "red top";
    // For a key 30 high the lamp area covers x 4 to 7 and y 14 to 16.
    EXPECT_FALSE (qrvtest::hasColourIn (idle, panic.lampArea(), juce::Colour (0xffffb84d), 30)) << "no lamp";
    EXPECT_TRUE (qrvtest::hasColourIn (panic.background (false, true), { 0, 2, 90, 3 }, juce::Colour (0xff9e2a1e), 10)) << "pressed";
    EXPECT_TRUE (qrvtest::hasColourIn (panic.background (true, false), { 0, 0, 90, 2 }, juce::Colour (0xffd96b5b), 30)) << "hover outline";
    // Glyph edges blend with the black ground, so the test asks for a few pixels near the text
    // colour, not for an exact number.
    EXPECT_GT (qrvtest::countPixelsNear (panic.text(), { 0, 0, 90, 30 }, juce::Colour (0xffffefe0), 24), 5);
}

TEST (TopBarLook, LitToggleIgnoresHoverAndPress)
{
    Key key ("SPLIT", true, true);
    const auto idle = key.background (false, false);
    // Whole images are compared, so a change anywhere on the key would be noticed, not just one in
    // the sampled areas.
    EXPECT_TRUE (sameImage (idle, key.background (true, false)));
    EXPECT_TRUE (sameImage (idle, key.background (false, true)));
    EXPECT_TRUE (qrvtest::hasColourIn (idle, key.lampArea(), juce::Colour (0xffffb84d), 10)) << "lit lamp";
    // The strip starts at x 20 to keep clear of the lamp at the left end.
    EXPECT_TRUE (qrvtest::hasColourIn (idle, { 20, 2, 60, 3 }, juce::Colour (0xff784618), 12)) << "amber lacquer";
    EXPECT_GT (qrvtest::countPixelsNear (key.text(), { 0, 0, 90, 30 }, juce::Colour (0xfffff2cf), 24), 5);
}

TEST (TopBarLook, UnlitToggleShowsADarkLampAndNormalKeysNone)
{
    Key off ("SPLIT", true, false);
    EXPECT_TRUE (qrvtest::hasColourIn (off.background (false, false), off.lampArea(), juce::Colour (0xff291d14), 6));
    EXPECT_GT (qrvtest::countPixelsNear (off.text(), { 0, 0, 90, 30 }, juce::Colour (0xffc2b09b), 24), 5);

    Key plain ("PRESETS", false, false);
    // The dark lamp colour is only 9, 8 and 7 steps per channel away from the idle key's 20150d,
    // so the tolerance must stay small for a miss to mean anything.
    EXPECT_FALSE (qrvtest::hasColourIn (plain.background (false, false), plain.lampArea(), juce::Colour (0xff291d14), 3));
    EXPECT_GT (qrvtest::countPixelsNear (plain.text(), { 0, 0, 90, 30 }, juce::Colour (0xfff2e4ca), 24), 5);
}

TEST (TopBarLook, NormalKeyDarkensFromPressedToIdle)
{
    Key key ("PRESETS", false, false);
    struct Case { bool highlighted, down; juce::uint32 top; };
    // Pressed wins over hover: with down set, the expected colour is the same whether or not the
    // key is highlighted.
    for (const auto& c : { Case { false, false, 0xff20150d }, Case { true, false, 0xff2e1f14 }, Case { false, true, 0xff3d291a },
                           Case { true, true, 0xff3d291a } })
        EXPECT_TRUE (qrvtest::hasColourIn (key.background (c.highlighted, c.down), { 10, 2, 70, 2 }, juce::Colour (c.top), 4))
            << c.highlighted << c.down;
}

TEST (TopBarLook, ToggleTooNarrowForTextDrawsNothing)
{
    Key narrow ("SPLIT", true, true, 14, 30);  // 10 px of text box, all given to the lamp
    const auto image = narrow.text();
    // All 420 pixels must still be exactly the black that text() filled in.
    EXPECT_EQ (qrvtest::countPixelsNear (image, image.getBounds(), juce::Colours::black, 0), 14 * 30);
}

namespace
{
// A key's text drawn alone on a clear image: every pixel with alpha is ink.
juce::Image textInk (QvHardwareBarLookAndFeel& look, juce::TextButton& button)
{
    // The last argument clears the new image, so that leftover memory cannot pass for ink.
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    look.drawButtonText (g, button, false, false);
    return image;
}

// The box the text must stay in: the key less 2 at the sides and 1 at top and bottom, and a toggle's lamp.
juce::Rectangle<int> textBoxOf (const juce::TextButton& button)
{
    // A 90 x 30 toggle leaves 86 x 28 after the margins, and 74 x 28 starting at x 14 once the
    // lamp's 12 are gone. A toggle 14 wide has only 10 left, so its box is empty and any ink would
    // count as outside.
    auto box = button.getLocalBounds().reduced (2, 1);
    if (button.getClickingTogglesState())
        box.removeFromLeft (std::min (12, box.getWidth()));
    return box;
}

// Even the faintest alpha counts here, unlike in inkBands, so a soft glyph edge over the border is
// found too.
bool inkOutside (const juce::Image& ink, juce::Rectangle<int> box)
{
    for (int y = 0; y < ink.getHeight(); ++y)
        for (int x = 0; x < ink.getWidth(); ++x)
            if (! box.contains (x, y) && ink.getPixelAt (x, y).getAlpha() > 0)
                return true;
    return false;
}

// Runs of rows holding solid ink: one per line of text.
int inkBands (const juce::Image& ink)
{
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < ink.getHeight(); ++y)
    {
        bool rowHasInk = false;
        // The whole width is searched, so a gap within one letter, such as below the dot of an i,
        // splits a line only if no other letter fills those rows.
        for (int x = 0; x < ink.getWidth() && ! rowHasInk; ++x)
            rowHasInk = ink.getPixelAt (x, y).getAlpha() >= 128;
        // A band is counted at its first row only: rows without, with, with, without and with ink
        // give 2.
        bands += rowHasInk && ! inBand ? 1 : 0;
        inBand = rowHasInk;
    }
    return bands;
}
} // namespace

// Every key of the top bar and the expander at the sizes the layouts give it: the text stays inside its
// box, on two lines at most when it holds a line break and on one otherwise.
TEST (TopBarLook, EveryKeyTextStaysInItsBoxOnItsLines)
{
    // Pages count from 0, so "expander page 1" has page 0. The drawer is used only when page is 2.
    struct Layout { const char* name; int width, height, page, drawer; };  // page -1: the console
    const Layout layouts[] {
        { "console", 1200, 540, -1, 0 },          { "console", 1600, 900, -1, 0 },
        { "expander page 1", 1200, 540, 0, 0 },   { "expander page 2", 1200, 540, 1, 0 },
        { "studio rack drawer", 1200, 540, 2, 0 }, { "expert drawer", 1200, 540, 2, 1 },
        { "luthier drawer", 1200, 540, 2, 2 },    { "3D lab drawer", 1200, 540, 2, 3 },
        { "expander page 1", 1600, 900, 0, 0 },   { "expander page 2", 1600, 900, 1, 0 },
        { "studio rack drawer", 1600, 900, 2, 0 }, { "expert drawer", 1600, 900, 2, 1 },
        { "luthier drawer", 1600, 900, 2, 2 },    { "3D lab drawer", 1600, 900, 2, 3 },
    };
    // Collected over all layouts, because each layout shows only some of the keys.
    juce::StringArray checkedTwoLineTexts;
    for (const auto& layout : layouts)
    {
        qrvtest::EditorFixture f;
        auto& e = *f.editor;
        f.setSize (layout.width, layout.height);
        if (layout.page >= 0)
        {
            // The clicks go from the outside in: open the expander, choose the page, then on the
            // third page the drawer.
            qrvtest::clickButton (e.expanderButton);
            qrvtest::clickButton (e.pageButtons[(size_t) layout.page]);
            if (layout.page == 2)
                qrvtest::clickButton (e.rackDrawerButtons[(size_t) layout.drawer]);
        }

        int keys = 0;
        for (auto* child : e.getChildren())
        {
            auto* key = dynamic_cast<juce::TextButton*> (child);
            // Comparing addresses picks the keys that the bar's own look paints. Hidden or empty
            // keys are left out, since there is nothing of them on screen to check.
            if (key == nullptr || &key->getLookAndFeel() != &e.barLookAndFeel || ! key->isVisible() || key->getBounds().isEmpty())
                continue;
            const auto text = key->getButtonText();
            const bool twoLines = text.containsChar ('\n');
            const auto ink = textInk (e.barLookAndFeel, *key);
            const auto where = juce::String (layout.name) + " " + juce::String (layout.width) + "x" + juce::String (layout.height)
                               + ", key " + text.replace ("\n", "|") + " at " + key->getBounds().toString();
            EXPECT_FALSE (inkOutside (ink, textBoxOf (*key))) << where;
            // Without a lower limit a key that drew no text at all would pass the box check.
            EXPECT_GE (inkBands (ink), 1) << where;
            EXPECT_LE (inkBands (ink), twoLines ? 2 : 1) << where;
            if (twoLines)
                checkedTwoLineTexts.addIfNotAlreadyThere (text);
            ++keys;
        }
        // Guards against a layout in which the filter above lets almost nothing through and the
        // checks never run.
        EXPECT_GT (keys, 3) << layout.name;
    }
    // Only texts holding a line break were collected, so this proves that each drawer text was
    // seen on a visible key and has two lines.
    for (const auto* drawerKey : ExpanderTables::kRackDrawerTexts)
        EXPECT_TRUE (checkedTwoLineTexts.contains (drawerKey)) << drawerKey;
}
