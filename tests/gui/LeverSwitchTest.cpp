/*
 * Checks the two three-position lever switches, one for the rotary speed and one for the output
 * routing, together with the zone function that turns a pointer position into left, middle or
 * right. Most tests build a fresh console fixture, click a widget through MouseDriver and read the
 * result back from the processor, the host recorder or the menu catcher. The look tests call the
 * static lookFor functions with plain values and need no widget. The painting tests set the
 * processor's state, render the widget and count pixels near known colours.
 */
#include "ConsoleFixture.h"

#include "ui/controls/HalfMoonSwitchComponent.h"
#include "ui/controls/LeverSwitchPlate.h"
#include "ui/controls/MainEchoSwitchComponent.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
using qrvtest::MouseDriver;

// At this width the three test points lie at 0.15, 0.5 and 0.85 of the widget, well inside the
// left, middle and right zones.
constexpr int kWidth = 200;
constexpr float kLeft = 30.0f, kMiddle = 100.0f, kRight = 170.0f;

// The fixture base is constructed before these members and destroyed after them, so the processor
// outlives both switches that refer to it.
struct Switches : qrvtest::ConsoleFixture
{
    QvHalfMoonSwitchComponent halfMoon { processor };
    QvMainEchoSwitchComponent output { processor };

    Switches()
    {
        halfMoon.setSize (kWidth, 80);
        output.setSize (kWidth, 80);
    }
};

// Pixels of the lever's chrome rod left and right of the pivot (a strip of 4 px each side of it excluded).
std::pair<int, int> rodPixelsBesidePivot (const juce::Image& image, int top, int bottom)
{
    // For a 240 px image cx is 120: the left count covers x 0 to 115 and the right one 125 to 239.
    // An upright rod falls into the gap between them and adds to neither.
    const int cx = image.getWidth() / 2;
    const juce::Colour rod (0xffd8dde6);
    return { qrvtest::countPixelsNear (image, { 0, top, cx - 4, bottom - top }, rod, 6),
             qrvtest::countPixelsNear (image, { cx + 5, top, cx - 5, bottom - top }, rod, 6) };
}
} // namespace

TEST (LeverSwitch, ZonesSplitTheWidthAtThirtySixAndSixtyFourPercent)
{
    struct Case { float x; int width; int zone; };
    // Both borders belong to the middle: 36.0 and 64.0 of 100 give zone 1, while 35.9 and 64.1
    // fall outside it. Dividing 0.2 by a width of 0 would be infinite and land on the right, so
    // the last case pins zone 0 for a widget without width.
    for (const auto& c : { Case { 35.9f, 100, 0 }, Case { 36.0f, 100, 1 }, Case { 64.0f, 100, 1 }, Case { 64.1f, 100, 2 },
                           Case { 0.0f, 100, 0 }, Case { 100.0f, 100, 2 }, Case { 0.5f, 1, 1 }, Case { 0.2f, 0, 0 } })
        EXPECT_EQ (leverSwitchZone (c.x, c.width), c.zone) << c.x << " of " << c.width;
}

TEST (HalfMoonSwitch, RunningSpeedsSwitchTheCabinetOnAndStopLeavesIt)
{
    struct Case { bool cabinetOn; float x; int speed; bool onAfter; };
    // The left zone selects speed 1, the middle 0 and the right 2. Stop keeps the cabinet as it
    // was, on or off, while the two running speeds always leave it on.
    const Case cases[] {
        { false, kLeft, 1, true },
        { false, kMiddle, 0, false },
        { false, kRight, 2, true },
        { true, kMiddle, 0, true },
        { true, kLeft, 1, true },
        { false, 72.0f, 0, false },   // exactly r = 0.36: the middle zone
        { false, 128.0f, 0, false },  // exactly r = 0.64
    };
    for (const auto& c : cases)
    {
        Switches console;
        console.processor.setRotaryEnabled (c.cabinetOn);
        // Starts from a speed other than the expected one, so a click that did nothing would fail.
        // The recorder is cleared afterwards, which drops the events of this setup.
        console.processor.setRotarySpeedIndex (c.speed == 0 ? 2 : 0);
        console.host.clear();
        MouseDriver (console.halfMoon).click ({ c.x, 40.0f });
        EXPECT_EQ (console.processor.getRotarySpeedIndex(), c.speed) << c.x;
        EXPECT_EQ (console.processor.isRotaryEnabled(), c.onAfter) << c.x;
        // Each gesture the click began must also have ended, or a host would go on treating the
        // parameter as held.
        EXPECT_EQ (console.openGestures ("rotarySpeed"), 0);
    }
}

TEST (HalfMoonSwitch, TributeSlowSideCoastsToStopUnlessShiftIsHeld)
{
    // The same three zones in the tribute console; only the left one changes its speed.
    struct Case { bool cabinetOn; float x; bool shift; int speed; bool onAfter; };
    // With the 200 px width, 71.9 is 0.3595 and falls left, whereas 72.0 is exactly 0.36 and falls
    // in the middle. 128.1 is 0.6405 and falls right.
    const Case cases[] {
        { true, kLeft, false, 0, true },
        { false, kLeft, false, 0, true },   // still switches the cabinet on, to coast
        { true, kLeft, true, 1, true },     // Shift reaches CHORALE
        { false, kLeft, true, 1, true },
        { true, 71.9f, false, 0, true },    // just left of r = 0.36
        { false, kMiddle, false, 0, false },
        { true, 72.0f, true, 0, true },     // r = 0.36 is the middle, Shift or not
        { false, kRight, false, 2, true },
        { true, 128.1f, true, 2, true },
    };
    for (const auto& c : cases)
    {
        Switches console;
        // Tribute mode is set first, so the cabinet and speed of the case are the last values
        // written before the click.
        console.processor.setKestroTributeMode (true, false);
        console.processor.setRotaryEnabled (c.cabinetOn);
        // Again a start that differs from the expected speed: 2 for the cases that end at 0 or 1,
        // and 1 for those that end at 2.
        console.processor.setRotarySpeedIndex (c.speed == 2 ? 1 : 2);
        MouseDriver (console.halfMoon).click ({ c.x, 40.0f }, c.shift ? MouseDriver::shiftLeft() : MouseDriver::left());
        EXPECT_EQ (console.processor.getRotarySpeedIndex(), c.speed) << c.x << (c.shift ? " shift" : "") << " on " << c.cabinetOn;
        EXPECT_EQ (console.processor.isRotaryEnabled(), c.onAfter) << c.x << (c.shift ? " shift" : "") << " on " << c.cabinetOn;
    }
}

TEST (HalfMoonSwitch, LookFollowsSpeedCabinetAndTributeMode)
{
    // selected is the index of the lit label, 0 left and 2 right, with -1 for none. Stop in the
    // normal console lights nothing and keeps the lever upright, whereas tribute mode shows speeds
    // 0 and 1 alike on the left. The selected colour depends on the cabinet: bright when it is on,
    // dimmed when it is off.
    struct Case { int speed; bool on; bool tribute; const char* left; int selected; float angle; juce::uint32 selectedColour; };
    const Case cases[] {
        { 1, true, false, "CHORALE", 0, -0.62f, 0xffffe2b0 },
        { 0, true, false, "CHORALE", -1, 0.0f, 0xffffe2b0 },
        { 2, true, false, "CHORALE", 2, 0.62f, 0xffffe2b0 },
        { 2, false, false, "CHORALE", 2, 0.62f, 0xffc8bdb0 },
        { 0, true, true, "OFF/COAST", 0, -0.62f, 0xffffe2b0 },
        { 1, true, true, "OFF/COAST", 0, -0.62f, 0xffffe2b0 },  // Shift's CHORALE still shows OFF/COAST
        { 2, true, true, "OFF/COAST", 2, 0.62f, 0xffffe2b0 },
    };
    for (const auto& c : cases)
    {
        const auto look = QvHalfMoonSwitchComponent::lookFor (c.speed, c.on, c.tribute);
        EXPECT_EQ (look.leftLabel, c.left);
        EXPECT_EQ (look.rightLabel, "TREMOLO");
        EXPECT_TRUE (look.middleLabel.isEmpty());
        EXPECT_EQ (look.selectedLabel, c.selected) << c.speed << c.on << c.tribute;
        EXPECT_FLOAT_EQ (look.leverAngle, c.angle);
        EXPECT_EQ (look.selectedColour, juce::Colour (c.selectedColour));
        EXPECT_EQ (look.caption, c.tribute ? "ROTARY RC-3" : "ROTARY");
        EXPECT_EQ (look.plateOutline, juce::Colour (c.tribute ? 0xffb88642 : 0xff4a3c34));
    }
}

TEST (HalfMoonSwitch, PaintsTheSelectedSpeedAndTheTributeTrim)
{
    // 240 x 96: s = 2.3, labels in the top 25 px; TREMOLO on the right.
    Switches console;
    console.halfMoon.setSize (240, 96);
    // Starts 10 px right of the centre at x 120, so the left label cannot add to the count, and
    // its 30 px of height take in the whole label row.
    const juce::Rectangle<int> rightLabel (130, 0, 110, 30);
    const juce::Colour lit (0xffffe2b0), dimmed (0xffc8bdb0), brass (0xffb88642);

    console.processor.setRotaryEnabled (true);
    console.processor.setRotarySpeedIndex (2);
    auto image = qrvtest::render (console.halfMoon);
    EXPECT_GT (qrvtest::countPixelsNear (image, rightLabel, lit, 12), 10);
    // The baseline for the last check: without tribute mode no pixel is brass, so brass found
    // later must come from the mode.
    EXPECT_EQ (qrvtest::countPixelsNear (image, image.getBounds(), brass, 10), 0);

    console.processor.setRotaryEnabled (false);
    image = qrvtest::render (console.halfMoon);
    // Lit and dimmed differ by 55 in red and 37 in green, far more than either tolerance, so one
    // cannot be counted as the other.
    EXPECT_EQ (qrvtest::countPixelsNear (image, rightLabel, lit, 6), 0);
    EXPECT_GT (qrvtest::countPixelsNear (image, rightLabel, dimmed, 12), 10);

    console.processor.setKestroTributeMode (true, false);
    image = qrvtest::render (console.halfMoon);
    EXPECT_GT (qrvtest::countPixelsNear (image, image.getBounds(), brass, 10), 50) << "brass outline";
}

TEST (HalfMoonSwitch, PopupClicksOpenTheLearnMenuOnly)
{
    for (const auto mods : { MouseDriver::right(), MouseDriver::ctrlLeft() })
    {
        Switches console;
        console.processor.setRotaryEnabled (false);
        console.processor.setRotarySpeedIndex (0);
        console.host.clear();
        // A plain click at this point would select speed 2 and switch the cabinet on, so the
        // unchanged state shows that the popup click never reached the lever.
        MouseDriver (console.halfMoon).click ({ kRight, 40.0f }, mods);
        EXPECT_EQ (console.menus.takeShownMenus(), 1);
        EXPECT_FALSE (console.processor.isRotaryEnabled());
        EXPECT_EQ (console.processor.getRotarySpeedIndex(), 0);
        EXPECT_TRUE (console.host.events().empty());
    }
}

TEST (OutputSwitch, ZonesSelectMainEnsembleAndEcho)
{
    Switches console;
    MouseDriver mouse (console.output);
    struct Case { float x; int mode; };
    // One console serves all the cases, so each click starts from the mode the previous one left.
    // The last, at exactly 0.64, is still the middle and leaves mode 1.
    for (const auto& c : { Case { kMiddle, 1 }, Case { kLeft, 0 }, Case { kRight, 2 }, Case { 128.0f, 1 } })
    {
        mouse.click ({ c.x, 10.0f });
        EXPECT_EQ (console.processor.getConsoleOutputMode(), c.mode) << c.x;
    }

    // Its learn menu is asked for the output routing, which MIDI learn does not offer.
    console.host.clear();
    mouse.click ({ kLeft, 10.0f }, MouseDriver::right());
    // A left click here would have selected mode 0; the mode is still the 1 that the loop ended
    // on.
    EXPECT_EQ (console.processor.getConsoleOutputMode(), 1);
    EXPECT_TRUE (console.host.events().empty());
    EXPECT_EQ (console.menus.takeShownMenus(), 0);
}

TEST (OutputSwitch, LookMarksTheCurrentMode)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        const auto look = QvMainEchoSwitchComponent::lookFor (mode);
        EXPECT_EQ (look.selectedLabel, mode);
        // Modes 0, 1 and 2 give -0.62, 0 and 0.62, so the lever is upright in the middle mode.
        EXPECT_FLOAT_EQ (look.leverAngle, 0.62f * (float) (mode - 1));
        EXPECT_EQ (look.middleLabel, "ENS");
        EXPECT_EQ (look.caption, "MAIN / ECHO");
    }
}

TEST (OutputSwitch, LeverLeansTowardsTheCurrentMode)
{
    // 240 x 96: s = 2.3; the pivot at y 11.5 s, the lever tip about 13.6 s below it.
    Switches console;
    console.output.setSize (240, 96);
    for (int mode = 0; mode < 3; ++mode)
    {
        console.processor.setConsoleOutputMode (mode);
        // The strip starts at y 30, below the labels and the pivot at about y 26. The tip hangs
        // about 31 px under the pivot, so the strip holds nearly the whole rod.
        const auto [left, right] = rodPixelsBesidePivot (qrvtest::render (console.output), 30, 96);
        // A lean of 0.62 radians moves the tip about 18 px sideways, clear of the excluded middle.
        // The margin of 20 pixels keeps stray matches on the other side from deciding the result.
        if (mode == 0)
            EXPECT_GT (left, right + 20);
        else if (mode == 2)
            EXPECT_GT (right, left + 20);
        else
            EXPECT_LT (left + right, 10) << "upright";
    }
}

TEST (LeverSwitch, TallWidgetKeepsThePlateProportionsCentred)
{
    Switches console;
    // The plate keeps the 5 to 2 shape of the other sizes used here: 100 wide gives 40 high, and
    // (200 - 40) / 2 puts its top at 80.
    console.output.setSize (100, 200);  // the plate area is 100 x 40 from y = 80
    const auto image = qrvtest::render (console.output);
    // Tolerance 0 demands untouched background. The checks stop 2 px above the plate and resume 10
    // px below it, so its edges are not judged.
    EXPECT_EQ (qrvtest::countPixelsNear (image, { 0, 0, 100, 78 }, qrvtest::kTestBackground, 0), 100 * 78);
    EXPECT_EQ (qrvtest::countPixelsNear (image, { 0, 130, 100, 70 }, qrvtest::kTestBackground, 0), 100 * 70);
    EXPECT_GT (qrvtest::countPixelsNear (image, { 0, 80, 100, 40 }, juce::Colour (0xff0a0807), 4), 50) << "the plate's top strip";
}
