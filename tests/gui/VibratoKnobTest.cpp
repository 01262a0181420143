/*
 * Drives the vibrato knob with simulated mouse input and checks the mode it leaves in the
 * processor, the events the host sees and the pixels it paints. The knob works with two
 * numberings, slots counted clockwise round the dial and mode indices, and the expected values
 * here place modes 0, 3, 1, 4, 2, 5 in slots 0 to 5. A pointer position becomes an angle, the
 * angle a slot and the slot a mode, which is written to the processor inside a host gesture opened
 * by the press and closed by the release. Tests that count events clear the host log after setting
 * a start mode, so that their own setup is not counted.
 */
#include "ConsoleFixture.h"

#include "ui/controls/VibratoKnobComponent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using qrvtest::HostEvent;
using qrvtest::MouseDriver;

// A knob 100 x 100: the angle rule pivots on (50, 52).
constexpr float kSize = 100.0f;
// The 2 px offset matters near the middle: (50, 51) is above this pivot but below the plain centre
// (50, 50), so the two would give opposite directions.
const juce::Point<float> kPivot (50.0f, 52.0f);

// Degrees run clockwise from straight up. The y term is subtracted because screen y grows
// downwards: 45 degrees at radius 30 gives about (71.2, 30.8).
juce::Point<float> atAngle (float degrees, float radius = 30.0f)
{
    const float a = juce::degreesToRadians (degrees);
    return { kPivot.x + radius * std::sin (a), kPivot.y - radius * std::cos (a) };
}

// The widget is built on the fixture's processor and, as a member of the derived struct, is
// destroyed before the base parts it uses. The host log is cleared last, so a test starts with no
// events from construction or sizing.
struct Knob : qrvtest::ConsoleFixture
{
    std::unique_ptr<QvVibratoKnobComponent> widget;
    Knob (int size = 100)
    {
        widget = std::make_unique<QvVibratoKnobComponent> (processor);
        widget->setSize (size, size);
        host.clear();
    }
};
} // namespace

TEST (VibratoKnob, SlotTablesAreInverse)
{
    // Getting all six slots back also proves that no two slots share a mode. Presses read one
    // table and the drawn pointer is looked up through the other, so a mismatch would show a mode
    // other than the one selected.
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ (QvVibratoKnobComponent::kModeToDialSlot[(size_t) QvVibratoKnobComponent::kDialSlotToMode[(size_t) slot]], slot);
}

TEST (VibratoKnob, AngleRulePicksTheSlotUnderThePointer)
{
    struct Case { float degrees; int slot; };
    const Case cases[] {
        { 0.0f, 3 },     // straight up: 2.5 rounds away from zero, C-2
        { -10.0f, 2 },   // V-2
        { -45.0f, 1 }, { 45.0f, 4 }, { -75.0f, 0 }, { 75.0f, 5 },
        { -100.0f, 0 }, { -150.0f, 0 },  // left of -75 degrees, also below the pivot
        { 100.0f, 5 }, { 150.0f, 5 },
    };
    // The expected slots fit (degrees + 75) / 30, rounded and held to 0..5: -10 gives 2.17 and
    // slot 2, while -100 gives -0.83 and is held at slot 0.
    for (const auto& c : cases)
        EXPECT_EQ (QvVibratoKnobComponent::slotForPointer (atAngle (c.degrees), kSize, kSize), c.slot) << c.degrees;

    // The pivot is the centre moved 2 px down: a point 1 px above it reads as straight up.
    EXPECT_EQ (QvVibratoKnobComponent::slotForPointer ({ 50.0f, 51.0f }, kSize, kSize), 3);
}

TEST (VibratoKnob, PressSelectsTheModeUnderThePointerInsideOneGesture)
{
    struct Case { float degrees; int mode; };
    for (const auto& c : { Case { 0.0f, 4 }, Case { -10.0f, 1 }, Case { -120.0f, 0 }, Case { 80.0f, 5 }, Case { -45.0f, 3 } })
    {
        // A new knob for each case keeps the event counts separate, so the single begin at the end
        // belongs to this press alone.
        Knob knob;
        MouseDriver mouse (*knob.widget);
        mouse.press (atAngle (c.degrees));
        EXPECT_EQ (knob.processor.getVibratoModeIndex(), c.mode) << c.degrees;
        // Read between press and release, because a host records automation correctly only if the
        // gesture is still open while the value changes.
        EXPECT_EQ (knob.openGestures ("vibratoMode"), 1);
        mouse.release (atAngle (c.degrees));
        EXPECT_EQ (knob.openGestures ("vibratoMode"), 0);
        EXPECT_EQ (knob.count (HostEvent::begin, "vibratoMode"), 1);
    }
}

TEST (VibratoKnob, ClickWithHandJitterKeepsThePressedSlot)
{
    Knob knob;
    // Starting from mode 0 makes the press a real change, and clearing the log afterwards keeps
    // this setup write out of the change count below.
    knob.processor.setVibratoModeIndex (0);
    knob.host.clear();
    MouseDriver mouse (*knob.widget);

    const auto pressAt = atAngle (80.0f);  // C-3
    mouse.press (pressAt);
    ASSERT_EQ (knob.processor.getVibratoModeIndex(), 5);
    // The longest offset, (4, 4.5), is about 6.0 px from the press point. The later drag to -10
    // degrees is about 42 px away, so the distance at which a drag starts to select lies between
    // the two.
    for (const auto jitter : { juce::Point<float> (0.0f, 3.0f), { 2.0f, -4.0f }, { -6.0f, 0.0f }, { 4.0f, 4.5f } })
    {
        mouse.drag (pressAt + jitter);
        EXPECT_EQ (knob.processor.getVibratoModeIndex(), 5) << "moved " << jitter.toString();
    }
    // The mode checks in the loop cannot see a drag that writes mode 5 again; the change count
    // can.
    EXPECT_EQ (knob.count (HostEvent::change, "vibratoMode"), 1) << "the scanner switches once";

    mouse.drag (atAngle (-10.0f));  // far enough: the angle rule selects again
    EXPECT_EQ (knob.processor.getVibratoModeIndex(), 1);
    mouse.release (atAngle (-10.0f));
    EXPECT_EQ (knob.count (HostEvent::begin, "vibratoMode"), 1);
    EXPECT_EQ (knob.openGestures ("vibratoMode"), 0);
}

TEST (VibratoKnob, WheelStepsOnePositionWithoutAGesture)
{
    struct Case { int mode; float delta; int result; };
    const Case cases[] {
        { 0, 1.0f, 3 },   // V-1 up: one position clockwise, C-1
        { 0, -1.0f, 0 },  // V-1 down stays
        { 4, -0.3f, 1 },  // C-2 down: V-2
        { 4, 0.3f, 2 },   // C-2 up: V-3
        { 5, 1.0f, 5 },
    };
    // The sign of the delta decides the direction and its size does not matter: -0.3 moves mode 4
    // from slot 3 to slot 2, which is mode 1. At the end slots the step is held, so modes 0 and 5
    // stay.
    for (const auto& c : cases)
    {
        Knob knob;
        knob.processor.setVibratoModeIndex (c.mode);
        knob.host.clear();
        MouseDriver (*knob.widget).wheel (c.delta);
        EXPECT_EQ (knob.processor.getVibratoModeIndex(), c.result) << c.mode << " " << c.delta;
        EXPECT_EQ (knob.count (HostEvent::change, "vibratoMode"), 1) << "written even when it stays";
        EXPECT_EQ (knob.openGestures ("vibratoMode"), 0);
    }

    Knob still;
    // A zero delta has no direction, so nothing at all may reach the host, not even a write of the
    // current mode.
    MouseDriver (*still.widget).wheel (0.0f);
    EXPECT_TRUE (still.host.events().empty());
}

TEST (VibratoKnob, PopupClicksOpenTheLearnMenuOnly)
{
    for (const auto mods : { MouseDriver::right(), MouseDriver::ctrlLeft() })
    {
        Knob knob;
        // Mode 2 is neither of the modes under the path of the drag, 0 at -80 degrees and 5 at 80,
        // so a selection by the press or the drag would show.
        knob.processor.setVibratoModeIndex (2);
        knob.host.clear();
        MouseDriver mouse (*knob.widget);
        mouse.press (atAngle (-80.0f), mods);
        mouse.drag (atAngle (80.0f));
        mouse.release (atAngle (80.0f));
        EXPECT_EQ (knob.menus.takeShownMenus(), 1);
        EXPECT_EQ (knob.processor.getVibratoModeIndex(), 2);
        EXPECT_TRUE (knob.host.events().empty());
    }
}

TEST (VibratoKnob, DestroyedMidDragClosesTheGesture)
{
    Knob knob;
    // The driver is a temporary and is gone at the end of this statement, so it does not outlive
    // the widget destroyed below. No release is ever sent, which leaves the closing of the gesture
    // to the widget's destruction.
    MouseDriver (*knob.widget).press (atAngle (0.0f));
    EXPECT_EQ (knob.openGestures ("vibratoMode"), 1);
    knob.widget.reset();
    EXPECT_EQ (knob.openGestures ("vibratoMode"), 0);
}

TEST (VibratoKnob, CurrentPositionIsLitWhileEitherVibratoIsOn)
{
    // 180 px: s = 3.2, the indicator bar is 35 x 3.5 px.
    struct Case { bool upper, lower; juce::uint32 bar; };
    for (const auto& c : { Case { false, false, 0xffb8b0a0 }, Case { true, false, 0xffe89b32 }, Case { false, true, 0xffe89b32 } })
    {
        Knob knob (180);
        knob.processor.setVibratoEnabled (c.upper);
        knob.processor.setVibratoLowerEnabled (c.lower);
        const auto image = qrvtest::render (*knob.widget);
        // The bar covers about 122 px, so asking for more than 50 leaves room for its blended
        // edges and still needs a solid bar.
        EXPECT_GT (qrvtest::countPixelsNear (image, image.getBounds(), juce::Colour (c.bar), 4), 50) << c.upper << c.lower;
        const juce::uint32 other = c.bar == 0xffe89b32 ? 0xffb8b0a0 : 0xffe89b32;
        EXPECT_LT (qrvtest::countPixelsNear (image, image.getBounds(), juce::Colour (other), 4), 5) << "antialiased edges at most";
        const juce::uint32 label = c.upper || c.lower ? 0xffffe2a8 : 0xfffff9ed;
        EXPECT_GT (qrvtest::countPixelsNear (image, image.getBounds(), juce::Colour (label), 12), 10);
    }
}

TEST (VibratoKnob, PointerShowsTheModesEngraving)
{
    // Knob 180 px: cap centre (90, 102.8), radius 45; the pointer reaches R - 0.6 s.
    const juce::Point<float> capCentre (90.0f, 90.0f + 4.0f * 3.2f);
    // Mode 4, for example, sits in slot 3, so the pointer colour must be found at the angle of
    // slot 3 and at none of the other five.
    for (int mode = 0; mode < 6; ++mode)
    {
        Knob knob (180);
        knob.processor.setVibratoModeIndex (mode);
        const auto image = qrvtest::render (*knob.widget);
        const float drawn = QvVibratoKnobComponent::kAnglesDeg[(size_t) QvVibratoKnobComponent::kModeToDialSlot[(size_t) mode]];
        for (int slot = 0; slot < 6; ++slot)
        {
            const float a = juce::degreesToRadians (QvVibratoKnobComponent::kAnglesDeg[(size_t) slot]);
            // A radius of 38 px samples well inside the pointer, which ends at 45 - 1.92 = 43.08
            // px.
            const juce::Point<float> tip (capCentre.x + 38.0f * std::sin (a), capCentre.y - 38.0f * std::cos (a));
            const bool pointer = qrvtest::hasColourIn (image, juce::Rectangle<int> (5, 5).withCentre (tip.roundToInt()),
                                                       juce::Colour (0xfffaf2dc), 10);
            // Comparing floats with == is exact here, since both sides are read from the same
            // table.
            EXPECT_EQ (pointer, QvVibratoKnobComponent::kAnglesDeg[(size_t) slot] == drawn) << "mode " << mode << " slot " << slot;
        }
    }
}
