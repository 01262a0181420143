#include "GuiTestSupport.h"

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
    ~Key() { button.setLookAndFeel (nullptr); }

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
    for (const auto& c : { Case { 20.0f, "MIDI", 11.2f }, Case { 32.0f, "MIDI", 11.2f }, Case { 33.0f, "MIDI", 11.88f },
                           Case { 60.0f, "MIDI", 15.5f }, Case { 60.0f, "AUDIO\nMIDI", 14.5f }, Case { 30.0f, "AUDIO\nMIDI", 10.5f },
                           Case { 45.0f, "AUDIO\nMIDI", 12.6f } })
        EXPECT_NEAR (QvHardwareBarLookAndFeel::textHeightFor (c.height, c.text), c.size, 1.0e-4f) << c.height << " " << c.text;
}

TEST (TopBarLook, PanicKeyIsRedWithoutALampWhateverItsState)
{
    Key panic ("PANIC", true, true);
    const auto idle = panic.background (false, false);
    EXPECT_TRUE (qrvtest::hasColourIn (idle, { 0, 2, 90, 3 }, juce::Colour (0xff6e2018), 10)) << "red top";
    EXPECT_FALSE (qrvtest::hasColourIn (idle, panic.lampArea(), juce::Colour (0xffffb84d), 30)) << "no lamp";
    EXPECT_TRUE (qrvtest::hasColourIn (panic.background (false, true), { 0, 2, 90, 3 }, juce::Colour (0xff9e2a1e), 10)) << "pressed";
    EXPECT_TRUE (qrvtest::hasColourIn (panic.background (true, false), { 0, 0, 90, 2 }, juce::Colour (0xffd96b5b), 30)) << "hover outline";
    EXPECT_GT (qrvtest::countPixelsNear (panic.text(), { 0, 0, 90, 30 }, juce::Colour (0xffffefe0), 24), 5);
}

TEST (TopBarLook, LitToggleIgnoresHoverAndPress)
{
    Key key ("SPLIT", true, true);
    const auto idle = key.background (false, false);
    EXPECT_TRUE (sameImage (idle, key.background (true, false)));
    EXPECT_TRUE (sameImage (idle, key.background (false, true)));
    EXPECT_TRUE (qrvtest::hasColourIn (idle, key.lampArea(), juce::Colour (0xffffb84d), 10)) << "lit lamp";
    EXPECT_TRUE (qrvtest::hasColourIn (idle, { 20, 2, 60, 3 }, juce::Colour (0xff784618), 12)) << "amber lacquer";
    EXPECT_GT (qrvtest::countPixelsNear (key.text(), { 0, 0, 90, 30 }, juce::Colour (0xfffff2cf), 24), 5);
}

TEST (TopBarLook, UnlitToggleShowsADarkLampAndNormalKeysNone)
{
    Key off ("SPLIT", true, false);
    EXPECT_TRUE (qrvtest::hasColourIn (off.background (false, false), off.lampArea(), juce::Colour (0xff291d14), 6));
    EXPECT_GT (qrvtest::countPixelsNear (off.text(), { 0, 0, 90, 30 }, juce::Colour (0xffc2b09b), 24), 5);

    Key plain ("PRESETS", false, false);
    EXPECT_FALSE (qrvtest::hasColourIn (plain.background (false, false), plain.lampArea(), juce::Colour (0xff291d14), 3));
    EXPECT_GT (qrvtest::countPixelsNear (plain.text(), { 0, 0, 90, 30 }, juce::Colour (0xfff2e4ca), 24), 5);
}

TEST (TopBarLook, NormalKeyDarkensFromPressedToIdle)
{
    Key key ("PRESETS", false, false);
    struct Case { bool highlighted, down; juce::uint32 top; };
    for (const auto& c : { Case { false, false, 0xff20150d }, Case { true, false, 0xff2e1f14 }, Case { false, true, 0xff3d291a },
                           Case { true, true, 0xff3d291a } })
        EXPECT_TRUE (qrvtest::hasColourIn (key.background (c.highlighted, c.down), { 10, 2, 70, 2 }, juce::Colour (c.top), 4))
            << c.highlighted << c.down;
}

TEST (TopBarLook, ToggleTooNarrowForTextDrawsNothing)
{
    Key narrow ("SPLIT", true, true, 14, 30);  // 10 px of text box, all given to the lamp
    const auto image = narrow.text();
    EXPECT_EQ (qrvtest::countPixelsNear (image, image.getBounds(), juce::Colours::black, 0), 14 * 30);
}
