/*
 * Tests a two-position rocker switch by rendering it and sampling pixels, and by sending it mouse
 * clicks. The widget keeps no switch state of its own here: it asks function objects whether it is
 * on and active, and calls another one to toggle. The tests therefore write plain flags, render,
 * and compare face, bar and text colours with the expected ones. Two styles are covered, a console
 * style and a compact rack style, which share the layout but differ in colours and in whether the
 * active flag counts.
 */
#include "GuiTestSupport.h"

#include "ui/controls/RockerTabletComponent.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using qrvtest::MouseDriver;

// A tablet bound to plain flags, counting the toggles it asks for.
struct Tablet
{
    bool on = false;
    bool active = true;
    int toggles = 0;
    // Declared after the flags, so it is destroyed before the values its functions read.
    std::unique_ptr<QvRockerTabletComponent> widget;

    // The functions capture this, so a Tablet must stay where it was built; moving it would leave
    // them pointing at the old object.
    Tablet (const juce::String& title, const juce::String& onText, const juce::String& offText, bool compact = false,
            int width = 46, int height = 62)
    {
        widget = std::make_unique<QvRockerTabletComponent> (
            title, onText, offText, [this] { return on; },
            [this]
            {
                ++toggles;
                on = ! on;
            },
            compact, [this] { return active; });
        widget->setSize (width, height);
    }
};

// Mean face colour of a console-style paddle at the height of its gradient's middle stop, in a
// strip left of the centred texts. The tablet is 46 x 62: well from y 2.2 to 59.8.
juce::Colour consoleFaceMiddle (const juce::Image& image, bool on)
{
    // The paddle shifts by a pixel and its middle stop changes with the state: on gives 5.4 + 22.6
    // = 28, off 6.4 + 27.6 = 34. The flag passed in must match the state that was rendered, or the
    // wrong row is sampled.
    const float y = on ? 5.4f + 0.45f * 50.2f : 6.4f + 0.55f * 50.2f;
    return qrvtest::averageColour (image, { 3, juce::roundToInt (y), 3, 1 });
}

// Compares channel by channel and ignores alpha; each channel may be off by the tolerance itself.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Runs of image rows between top and bottom that hold dark ink in the paddle's centre columns.
int inkLineCount (const juce::Image& image, int top, int bottom)
{
    // A line is counted at its first inked row, so one that runs into the bottom limit still
    // counts. Two text lines are told apart by at least one row without ink between them.
    int lines = 0;
    bool inLine = false;
    for (int y = top; y < bottom; ++y)
    {
        // Leaves out 8 px at either side, so dark edges of the paddle are not taken for text.
        const bool ink = qrvtest::countPixelsNear (image, { 8, y, image.getWidth() - 16, 1 }, juce::Colour (0xff3a342c), 40) > 0;
        if (ink && ! inLine)
            ++lines;
        inLine = ink;
    }
    return lines;
}
} // namespace

// The scale jumps at 63 px: 62 gives 1, while 63 gives 63 / 54 = 1.17. From there it grows with
// height / 54 up to a cap that depends on the style: 150 / 54 = 2.78 is cut to 2.6 for the console
// and 2.5 for the rack.
TEST (RockerTablet, TextScaleFollowsHeightFromSixtyThreePixels)
{
    struct Case { float height; bool compact; float scale; };
    for (const auto& c : { Case { 62.0f, false, 1.0f }, Case { 62.0f, true, 1.0f }, Case { 63.0f, false, 63.0f / 54.0f },
                           Case { 63.0f, true, 63.0f / 54.0f }, Case { 150.0f, false, 2.6f }, Case { 150.0f, true, 2.5f } })
        EXPECT_FLOAT_EQ (QvRockerTabletComponent::textScaleForHeight (c.height, c.compact), c.scale)
            << c.height << (c.compact ? " rack" : " console");
}

// With OFF as its off word the tablet is a plain switch, dark while off even when active. The lit
// and dark colours are 20 to 25 apart in each channel, so with a tolerance of 10 no face can pass
// for both.
TEST (RockerTablet, PlainSwitchIsLitOnlyWhileOn)
{
    Tablet perc ("PERC\nPOWER", "ON", "OFF");
    perc.active = true;
    EXPECT_TRUE (near (consoleFaceMiddle (qrvtest::render (*perc.widget), false), juce::Colour (0xffcfc5b2), 10))
        << "off and active, still the dark face";

    perc.on = true;
    EXPECT_TRUE (near (consoleFaceMiddle (qrvtest::render (*perc.widget), true), juce::Colour (0xffe8dec6), 10));
}

// With another off word both positions are real choices, so the face is lit on either side, and
// the active flag alone makes it dark.
TEST (RockerTablet, ChoiceSwitchIsLitInBothPositionsWhileActive)
{
    struct Case { bool on; bool active; juce::uint32 middle; };
    for (const auto& c : { Case { false, true, 0xffe8dec6 }, Case { true, true, 0xffe8dec6 }, Case { false, false, 0xffcfc5b2 },
                           Case { true, false, 0xffcfc4ae } })
    {
        Tablet volume ("VOLUME", "SOFT", "NORM");
        volume.on = c.on;
        volume.active = c.active;
        const auto face = consoleFaceMiddle (qrvtest::render (*volume.widget), c.on);
        EXPECT_TRUE (near (face, juce::Colour (c.middle), 10))
            << "on " << c.on << " active " << c.active << ": " << face.toDisplayString (false);
    }
}

TEST (RockerTablet, IndicatorBarShowsTheStateAndItsAccent)
{
    // 108 px high: text scale 2, bars 2.2 px high.
    struct Case { const char* offText; bool on; bool active; juce::uint32 bar; };
    const Case cases[] {
        { "OFF", true, true, 0xffa83212 },    // a plain switch on: red accent
        { "OFF", false, true, 0xff4a4339 },   // off: the dark bar under OFF
        { "NORM", true, true, 0xff945614 },   // a choice: amber accent
        { "NORM", false, true, 0xff945614 },
        { "NORM", true, false, 0xff5c5346 },  // unavailable: idle bar
        { "NORM", false, false, 0xff5c5346 },
    };
    for (const auto& c : cases)
    {
        // Title and on word are the same in each case, so the off word alone decides between the
        // red accent of a plain switch and the amber of a choice.
        Tablet tablet ("", "SOFT", c.offText, false, 92, 108);
        tablet.on = c.on;
        tablet.active = c.active;
        const auto image = qrvtest::render (*tablet.widget);
        // The bar sits on the side in force: in the upper half while on, in the lower half while
        // off.
        const auto half = c.on ? juce::Rectangle<int> (0, 0, 92, 54) : juce::Rectangle<int> (0, 54, 92, 54);
        EXPECT_GT (qrvtest::countPixelsNear (image, half, juce::Colour (c.bar), 3), 20)
            << c.offText << " on " << c.on << " active " << c.active;
    }
}

// The one-line tablet is the control: same size and same rows, so the second run of ink comes from
// the line break. The empty on and off words add no ink of their own.
TEST (RockerTablet, TitleLinesSplitAtLineBreaks)
{
    // Title band 0.26 H .. 0.74 H of the text area; on and off words left empty.
    Tablet twoLines ("KEEP 1'\nDRAWBAR", "", "", false, 92, 108);
    Tablet oneLine ("DRAWBAR", "", "", false, 92, 108);
    EXPECT_EQ (inkLineCount (qrvtest::render (*twoLines.widget), 30, 80), 2);
    EXPECT_EQ (inkLineCount (qrvtest::render (*oneLine.widget), 30, 80), 1);
}

// The amber outline belongs to the on state and must vanish completely when off. The indicator
// bar's amber is 33 away from it in red, well beyond the tolerance of 8, so the bar is not counted
// as outline.
TEST (RockerTablet, RackStyleShowsTheSideInForce)
{
    Tablet rack ("KEEP 1'\nDRAWBAR", "ON", "OFF", true, 92, 108);
    rack.active = false;  // the rack style ignores it
    rack.on = true;
    auto image = qrvtest::render (*rack.widget);
    EXPECT_GT (qrvtest::countPixelsNear (image, image.getBounds(), juce::Colour (0xffb87b32), 8), 40) << "amber outline";
    EXPECT_GT (qrvtest::countPixelsNear (image, { 0, 0, 92, 40 }, juce::Colour (0xffffd27d), 12), 5) << "lit ON word";
    EXPECT_GT (qrvtest::countPixelsNear (image, { 0, 0, 92, 40 }, juce::Colour (0xffd98a26), 6), 20) << "indicator bar";

    // The state changes through the flag alone; the next render has to ask for it again.
    rack.on = false;
    image = qrvtest::render (*rack.widget);
    EXPECT_EQ (qrvtest::countPixelsNear (image, image.getBounds(), juce::Colour (0xffb87b32), 8), 0);
    EXPECT_GT (qrvtest::countPixelsNear (image, { 0, 70, 92, 38 }, juce::Colour (0xfff2f6fc), 12), 5) << "bright OFF word";
    EXPECT_GT (qrvtest::countPixelsNear (image, { 0, 70, 92, 38 }, juce::Colour (0xff8a909c), 6), 20) << "indicator bar";
}

// Inactive changes the look but not the handling: the first click switches on and the second press
// off again. The long drag across the paddle must not add a third toggle.
TEST (RockerTablet, PressTogglesEvenWhenInactive)
{
    Tablet tablet ("VOLUME", "SOFT", "NORM");
    tablet.active = false;
    MouseDriver mouse (*tablet.widget);
    mouse.click ({ 20.0f, 30.0f });
    EXPECT_EQ (tablet.toggles, 1);
    EXPECT_TRUE (tablet.on);
    mouse.press ({ 20.0f, 50.0f });
    mouse.drag ({ 20.0f, 5.0f });
    mouse.release ({ 20.0f, 5.0f });
    EXPECT_EQ (tablet.toggles, 2) << "toggles on the press; drags and releases do nothing";
}

// Right click and ctrl-click count as popup clicks. The handler is bound after the first click, so
// the count of one comes from the second, and neither may change the switch.
TEST (RockerTablet, PopupClicksNeverToggle)
{
    for (const auto mods : { MouseDriver::right(), MouseDriver::ctrlLeft() })
    {
        Tablet tablet ("PERC", "ON", "OFF");
        int menus = 0;
        MouseDriver mouse (*tablet.widget);
        mouse.click ({ 20.0f, 30.0f }, mods);  // no menu bound: nothing at all
        tablet.widget->onRightClick = [&menus] { ++menus; };
        mouse.click ({ 20.0f, 30.0f }, mods);
        EXPECT_EQ (menus, 1);
        EXPECT_EQ (tablet.toggles, 0);
    }
}

// The click finds no toggle function to call and must simply do nothing. With no state function
// the tablet counts as off, and with no active function as active, which for a choice switch means
// a lit face.
TEST (RockerTablet, EmptyFunctionObjectsCountAsOffAndActive)
{
    QvRockerTabletComponent tablet ("VOLUME", "SOFT", "NORM", {}, {}, false, {});
    tablet.setSize (46, 62);
    MouseDriver (tablet).click ({ 20.0f, 30.0f });
    // Off, and lit because it counts as active.
    EXPECT_TRUE (near (consoleFaceMiddle (qrvtest::render (tablet), false), juce::Colour (0xffe8dec6), 10));
}
