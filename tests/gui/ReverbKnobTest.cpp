/*
 * Tests two reverb knobs by pressing, dragging and scrolling them through a mouse driver, then
 * reading back the processor, the recorded host events and the rendered pixels. Each fixture owns
 * a widget bound to a processor, so a gesture reaches the processor through the widget, and a
 * state written to the processor shows at the next render. The knob position p runs from 0 to 1: p
 * = 0 is reverb off, a small threshold above it gives the lowest mix, and p = 1 the highest. Both
 * fixtures clear the event log after their set-up, so events counted later come from the test's
 * own actions.
 */
#include "ConsoleFixture.h"

#include "ui/controls/ConsoleReverbKnobComponent.h"
#include "ui/controls/KestroUnderReverbKnobComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

namespace
{
using qrvtest::HostEvent;
using qrvtest::MouseDriver;

// Mixes are stored in steps of 0.01.
constexpr float kMixTolerance = 0.006f;

// The console knob at 80 x 60 turns around (40, 28).
const juce::Point<float> kPivot (40.0f, 28.0f);

// The reverb state is written before the log is cleared; the other way round, the set-up's own
// parameter changes would be counted as the knob's. The size is fixed at 80 x 60 because the
// pointer positions in the tests are given for it.
struct ConsoleKnob : qrvtest::ConsoleFixture
{
    // Held by pointer so that a test can destroy the widget in the middle of a drag while the
    // processor and host live on.
    std::unique_ptr<QvConsoleReverbKnobComponent> widget = std::make_unique<QvConsoleReverbKnobComponent> (processor);

    ConsoleKnob (bool on, float mix)
    {
        widget->setSize (80, 60);
        processor.setReverbEnabled (on);
        processor.setReverbMix (mix);
        host.clear();
    }

    // Adds up value changes of both parameters; gesture begins and ends are not part of the sum.
    int reverbChanges() { return count (HostEvent::change, "reverbEnabled") + count (HostEvent::change, "reverbMix"); }
};

// Tribute mode goes on before the reverb values are written, so the on state and mix passed in
// have the last word. As above, clearing the log must stay the last step.
struct UnderKnob : qrvtest::ConsoleFixture
{
    std::unique_ptr<QvKestroUnderReverbKnobComponent> widget = std::make_unique<QvKestroUnderReverbKnobComponent> (processor);

    UnderKnob (bool on, float mix)
    {
        widget->setSize (40, 40);
        processor.setKestroTributeMode (true, false);
        processor.setReverbEnabled (on);
        processor.setReverbMix (mix);
        host.clear();
    }
};
} // namespace

// With the reverb on, p = 0.08 + 0.92 * (mix - 0.05) / 0.65, the mix being held within 0.05 to
// 0.70 first. Mix 0.375 is halfway, so p = 0.08 + 0.46 = 0.54; mix 0.0 lands on 0.08 and 0.9 on
// 1.0. Off gives p = 0 whatever the mix.
TEST (ConsoleReverbKnob, PositionAndStateMapBothWays)
{
    struct Case { bool on; float mix; float position; };
    for (const auto& c : { Case { false, 0.4f, 0.0f }, Case { true, 0.05f, 0.08f }, Case { true, 0.0f, 0.08f },
                           Case { true, 0.70f, 1.0f }, Case { true, 0.9f, 1.0f }, Case { true, 0.375f, 0.54f } })
        EXPECT_NEAR (QvConsoleReverbKnobComponent::positionForReverb (c.on, c.mix), c.position, 1.0e-5f) << c.on << " " << c.mix;

    // The inverse, at both ends and in between: p = 0.5 lies 0.42 above the threshold, which gives
    // 0.05 + 0.65 * 0.457 = 0.347.
    EXPECT_NEAR (QvConsoleReverbKnobComponent::mixForPosition (0.08f), 0.05f, 1.0e-6f);
    EXPECT_NEAR (QvConsoleReverbKnobComponent::mixForPosition (0.5f), 0.05f + 0.65f * 0.42f / 0.92f, 1.0e-6f);
    EXPECT_NEAR (QvConsoleReverbKnobComponent::mixForPosition (1.0f), 0.70f, 1.0e-6f);
}

// Full travel is 90 px, so 45 px move p by 0.5. The drag starts exactly on the threshold, where a
// single pixel decides between on and off.
TEST (ConsoleReverbKnob, DragAcrossTheBottomSwitchesTheReverb)
{
    ConsoleKnob knob (true, 0.05f);  // shown at p = 0.08
    MouseDriver mouse (*knob.widget);
    mouse.press (kPivot);            // on the pivot: grabs without moving
    EXPECT_EQ (knob.reverbChanges(), 0);
    EXPECT_EQ (knob.openGestures ("reverbEnabled"), 1);
    EXPECT_EQ (knob.openGestures ("reverbMix"), 1);

    // One pixel down takes p to 0.08 - 1/90 = 0.069, below the threshold, so the reverb goes off.
    mouse.drag (kPivot.translated (0.0f, 1.0f));
    EXPECT_FALSE (knob.processor.isReverbEnabled());
    // Back at the press point p is 0.08 again. A knob that took its position anew from the
    // switched-off state would start at 0, reach 0.011 with this pixel and stay off.
    mouse.drag (kPivot);
    EXPECT_TRUE (knob.processor.isReverbEnabled());
    EXPECT_NEAR (knob.processor.getReverbMix(), 0.05f, kMixTolerance);
    mouse.drag (kPivot.translated (0.0f, -45.0f));  // half the travel up: p = 0.58
    // The expected mix is 0.403, stored as 0.40; the tolerance covers half a storage step.
    EXPECT_NEAR (knob.processor.getReverbMix(), 0.05f + 0.65f * 0.5f / 0.92f, kMixTolerance);
    // 200 px is more than the whole travel, so p stops at 1 and the mix at 0.70.
    mouse.drag (kPivot.translated (0.0f, -200.0f));
    EXPECT_NEAR (knob.processor.getReverbMix(), 0.70f, kMixTolerance);

    mouse.release (kPivot.translated (0.0f, -200.0f));
    EXPECT_EQ (knob.openGestures ("reverbEnabled"), 0);
    EXPECT_EQ (knob.openGestures ("reverbMix"), 0);
    EXPECT_EQ (knob.count (HostEvent::begin, "reverbMix"), 1) << "one gesture for the whole drag";
}

// Away from the pivot a press turns the knob to the pointer's angle, measured from straight up,
// with -2.35 rad as p = 0 and +2.35 rad as p = 1. The point (30, 50) is 10 left of and 22 below
// the pivot, about -2.71 rad, so it is held at p = 0: the reverb goes off and the stored mix stays
// at 0.3. Its mirror image (50, 50) is held at p = 1.
TEST (ConsoleReverbKnob, PressSetsThePositionUnderThePointer)
{
    struct Case { juce::Point<float> at; bool on; float mix; };
    const Case cases[] {
        { { 40.0f, 8.0f }, true, 0.05f + 0.65f * 0.42f / 0.92f },  // straight above: p = 0.5
        { { 30.0f, 50.0f }, false, 0.3f },                         // below left, past -2.35 rad
        { { 50.0f, 50.0f }, true, 0.70f },                         // below right
        { { 42.0f, 30.0f }, true, 0.3f },                          // within 6 px of the pivot: unchanged
    };
    for (const auto& c : cases)
    {
        // A new knob for each case, so that one press cannot set the starting state of the next.
        ConsoleKnob knob (true, 0.3f);
        MouseDriver (*knob.widget).click (c.at);
        EXPECT_EQ (knob.processor.isReverbEnabled(), c.on) << c.at.toString();
        EXPECT_NEAR (knob.processor.getReverbMix(), c.mix, kMixTolerance) << c.at.toString();
    }
}

// Starts from off to show that the double click also switches the reverb on. The expected mix
// belongs to p = 0.08 + 0.623 = 0.703 and comes to 0.49. The gestures opened by the presses must
// be closed again afterwards.
TEST (ConsoleReverbKnob, DoubleClickRestoresTheHouseSetting)
{
    ConsoleKnob knob (false, 0.1f);
    MouseDriver (*knob.widget).doubleClick (kPivot);
    EXPECT_TRUE (knob.processor.isReverbEnabled());
    EXPECT_NEAR (knob.processor.getReverbMix(), 0.05f + 0.65f * 0.623f / 0.92f, kMixTolerance);
    EXPECT_EQ (knob.openGestures ("reverbMix"), 0);
}

// In tribute mode the same widget edits the chorus depth instead, with the same 90 px travel: 9 px
// up adds 0.1, from 0.5 to 0.6. The reverb must keep its state and the host must see no events.
TEST (ConsoleReverbKnob, TributeKnobSetsOnlyTheChorusDepth)
{
    ConsoleKnob knob (true, 0.3f);
    knob.processor.setKestroTributeMode (true, false);
    knob.processor.setChorusMixDepth (0.5f);
    // Cleared a second time because the mode and depth were set after the fixture's own clearing.
    knob.host.clear();
    MouseDriver mouse (*knob.widget);

    mouse.press (kPivot);
    mouse.drag (kPivot.translated (0.0f, -9.0f));
    EXPECT_NEAR (knob.processor.chorusMixDepth.load(), 0.6f, 1.0e-5f);
    mouse.release (kPivot.translated (0.0f, -9.0f));
    EXPECT_TRUE (knob.processor.isReverbEnabled());
    EXPECT_NEAR (knob.processor.getReverbMix(), 0.3f, kMixTolerance);
    EXPECT_TRUE (knob.host.events().empty()) << "no gesture and no reverb write";

    mouse.doubleClick (kPivot);
    EXPECT_NEAR (knob.processor.chorusMixDepth.load(), 0.64f, 1.0e-5f);
}

TEST (ConsoleReverbKnob, TributeTextReadsSweetAroundTheHouseDepth)
{
    // The text sits in rows 43 to 55, below the knob: identical text gives identical rows.
    ConsoleKnob knob (true, 0.3f);
    knob.processor.setKestroTributeMode (true, false);
    // Renders the knob at a given depth and returns the strip that holds the text. The clipped
    // image refers to the rendered picture's pixels; the copy holds the strip's own.
    auto textRows = [&knob] (float depth)
    {
        knob.processor.setChorusMixDepth (depth);
        return qrvtest::render (*knob.widget).getClippedImage ({ 0, 43, 80, 13 }).createCopy();
    };
    // Compares pixel by pixel and stops at the first difference. The strips have the same size, so
    // going over the bounds of the first is enough.
    auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    const auto sweet = textRows (0.64f);
    EXPECT_TRUE (same (sweet, textRows (0.58f)));
    EXPECT_TRUE (same (sweet, textRows (0.70f)));
    EXPECT_FALSE (same (sweet, textRows (0.75f)));
    EXPECT_FALSE (same (sweet, textRows (0.5f)));
    // Makes sure that the strip really holds text in the pale colour, since blank strips would
    // also compare equal.
    EXPECT_GT (qrvtest::countPixelsNear (sweet, sweet.getBounds(), juce::Colour (0xffffe6b5), 24), 10);
}

// A wheel event without vertical movement must write nothing. If the knob wrote its position back,
// a mix of 0.85 would drop to 0.70, the most the knob can give.
TEST (ConsoleReverbKnob, WheelWithoutVerticalMovementLeavesAHighMixAlone)
{
    ConsoleKnob knob (true, 0.85f);  // above the knob's range, as MIDI can set it
    MouseDriver mouse (*knob.widget);
    mouse.wheel (0.0f);
    EXPECT_NEAR (knob.processor.getReverbMix(), 0.85f, kMixTolerance);
    EXPECT_TRUE (knob.host.events().empty());

    // A real step does pull the mix into range: the knob already stands at p = 1, so scrolling up
    // leaves it there and writes 0.70.
    mouse.wheel (0.5f);
    EXPECT_NEAR (knob.processor.getReverbMix(), 0.70f, kMixTolerance);

    ConsoleKnob low (true, 0.05f);
    // Scrolling down from p = 0.08 passes the threshold and switches off, and the gesture is
    // closed without any mouse release.
    MouseDriver (*low.widget).wheel (-1.0f);
    EXPECT_FALSE (low.processor.isReverbEnabled());
    EXPECT_EQ (low.openGestures ("reverbEnabled"), 0);
}

TEST (ConsoleReverbKnob, PopupClicksOpenTheLearnMenuOnly)
{
    for (const auto mods : { MouseDriver::right(), MouseDriver::ctrlLeft() })
    {
        ConsoleKnob knob (true, 0.3f);
        MouseDriver mouse (*knob.widget);
        // A plain left press at this point would set the mix to 0.70, so an unchanged 0.3 shows
        // that the popup press never reached the knob's own handling. The drag and release after
        // it must be ignored too.
        mouse.press ({ 50.0f, 50.0f }, mods);
        mouse.drag ({ 50.0f, 0.0f });
        mouse.release ({ 50.0f, 0.0f });
        EXPECT_EQ (knob.menus.takeShownMenus(), 1);
        EXPECT_NEAR (knob.processor.getReverbMix(), 0.3f, kMixTolerance);
        EXPECT_TRUE (knob.host.events().empty());
    }
}

// No release arrives once the widget is gone, so its destruction has to end both gestures;
// otherwise the host would go on waiting for the end of a change.
TEST (ConsoleReverbKnob, DestroyedMidDragClosesItsGestures)
{
    ConsoleKnob knob (true, 0.3f);
    MouseDriver (*knob.widget).press (kPivot);
    knob.widget.reset();
    EXPECT_EQ (knob.openGestures ("reverbEnabled"), 0);
    EXPECT_EQ (knob.openGestures ("reverbMix"), 0);
}

// The one widget is rendered three times with just the processor changed in between, so painting
// has to follow the processor's present state.
TEST (ConsoleReverbKnob, PaintsTheSwitchStateAndTheTributeTrim)
{
    ConsoleKnob knob (true, 0.3f);
    knob.widget->setSize (160, 108);  // s = 2.35: ring and outline over 2 px wide
    const juce::Colour onRing (0xff8a7a60), offRing (0xff454850), brass (0xffb88642);
    auto image = qrvtest::render (*knob.widget);
    EXPECT_GT (qrvtest::countPixelsNear (image, image.getBounds(), onRing, 8), 20);

    knob.processor.setReverbEnabled (false);
    image = qrvtest::render (*knob.widget);
    // Exactly zero: the off ring replaces the on ring and is not drawn over part of it.
    EXPECT_EQ (qrvtest::countPixelsNear (image, image.getBounds(), onRing, 8), 0);
    EXPECT_GT (qrvtest::countPixelsNear (image, image.getBounds(), offRing, 8), 20);

    knob.processor.setKestroTributeMode (true, false);
    image = qrvtest::render (*knob.widget);
    EXPECT_GT (qrvtest::countPixelsNear (image, image.getBounds(), brass, 10), 50);
}

// Here p = 0.06 + 0.94 * mix / 0.55, with the mix capped at 0.55. Mix 0.14 gives 0.06 + 0.239 =
// 0.299, and 0.8 is held at p = 1. Unlike the console knob, the threshold position stands for a
// mix of 0.
TEST (UnderReverbKnob, PositionAndStateMapBothWays)
{
    EXPECT_NEAR (QvKestroUnderReverbKnobComponent::positionForReverb (true, 0.14f), 0.14f / 0.55f * 0.94f + 0.06f, 1.0e-6f);
    EXPECT_NEAR (QvKestroUnderReverbKnobComponent::positionForReverb (true, 0.14f), 0.299f, 0.001f);
    EXPECT_FLOAT_EQ (QvKestroUnderReverbKnobComponent::positionForReverb (false, 0.3f), 0.0f);
    EXPECT_FLOAT_EQ (QvKestroUnderReverbKnobComponent::positionForReverb (true, 0.8f), 1.0f);
    EXPECT_FLOAT_EQ (QvKestroUnderReverbKnobComponent::mixForPosition (0.06f), 0.0f);
    EXPECT_FLOAT_EQ (QvKestroUnderReverbKnobComponent::mixForPosition (1.0f), 0.55f);
}

// This knob moves by dragging alone: a press opens the gestures but leaves p where it is. Full
// travel is 75 px, so from off, p = 0, that distance just reaches p = 1.
TEST (UnderReverbKnob, DragFromOffReachesFullMixAtSeventyFivePixels)
{
    UnderKnob knob (false, 0.3f);
    MouseDriver mouse (*knob.widget);
    mouse.press ({ 20.0f, 30.0f });
    EXPECT_EQ (knob.count (HostEvent::change, "reverbMix"), 0) << "a press does not move the knob";
    EXPECT_EQ (knob.openGestures ("reverbEnabled"), 1);
    EXPECT_EQ (knob.openGestures ("reverbMix"), 1);

    mouse.drag ({ 20.0f, 30.0f - 75.0f });
    EXPECT_TRUE (knob.processor.isReverbEnabled());
    EXPECT_NEAR (knob.processor.getReverbMix(), 0.55f, kMixTolerance);
    mouse.drag ({ 20.0f, 30.0f - 150.0f });
    EXPECT_NEAR (knob.processor.getReverbMix(), 0.55f, kMixTolerance);
    // Returning to the press point brings p back to 0, so one drag can switch the reverb on and
    // off again.
    mouse.drag ({ 20.0f, 30.0f });
    EXPECT_FALSE (knob.processor.isReverbEnabled());

    mouse.release ({ 20.0f, 30.0f });
    EXPECT_EQ (knob.openGestures ("reverbEnabled"), 0);
    EXPECT_EQ (knob.openGestures ("reverbMix"), 0);
}

TEST (UnderReverbKnob, DoubleClickSwitchesOnAtTheHouseMix)
{
    UnderKnob knob (false, 0.4f);
    MouseDriver (*knob.widget).doubleClick ({ 20.0f, 20.0f });
    EXPECT_TRUE (knob.processor.isReverbEnabled());
    EXPECT_NEAR (knob.processor.getReverbMix(), 0.14f, kMixTolerance);
    // Half a storage step of the mix is 0.005 / 0.55 * 0.94 = 0.0085 in p, which the tolerance of
    // 0.01 covers.
    EXPECT_NEAR (knob.widget->shownPosition(), 0.299f, 0.01f);
}

// The popup press opens no gesture, so the release must not send an end for one. The 60 px drag
// would move p by 0.8 if it were followed.
TEST (UnderReverbKnob, PopupClickOpensTheMenuAndItsReleaseClosesNothing)
{
    UnderKnob knob (true, 0.3f);
    MouseDriver mouse (*knob.widget);
    mouse.press ({ 20.0f, 20.0f }, MouseDriver::right());
    mouse.drag ({ 20.0f, -40.0f });
    mouse.release ({ 20.0f, -40.0f });
    EXPECT_EQ (knob.menus.takeShownMenus(), 1);
    EXPECT_TRUE (knob.host.events().empty());
    EXPECT_NEAR (knob.processor.getReverbMix(), 0.3f, kMixTolerance);
}

TEST (UnderReverbKnob, WheelStepsTheKnobAndIgnoresSidewaysScrolls)
{
    UnderKnob high (true, 0.8f);  // above the knob's range
    MouseDriver (*high.widget).wheel (0.0f);
    EXPECT_NEAR (high.processor.getReverbMix(), 0.8f, kMixTolerance);
    EXPECT_TRUE (high.host.events().empty());

    UnderKnob off (false, 0.3f);
    MouseDriver (*off.widget).wheel (1.0f);  // p = 0.1
    EXPECT_TRUE (off.processor.isReverbEnabled());
    // One full wheel step adds 0.1 to p, which is 0.04 above the threshold: 0.55 * 0.04 / 0.94 =
    // 0.023, stored as 0.02.
    EXPECT_NEAR (off.processor.getReverbMix(), 0.55f * 0.04f / 0.94f, kMixTolerance);
    EXPECT_EQ (off.openGestures ("reverbMix"), 0);
}

TEST (UnderReverbKnob, DestroyedMidDragClosesItsGestures)
{
    UnderKnob knob (true, 0.3f);
    MouseDriver (*knob.widget).press ({ 20.0f, 20.0f });
    // Destroyed between press and release, as in the console knob's test; both gestures must end
    // here.
    knob.widget.reset();
    EXPECT_EQ (knob.openGestures ("reverbEnabled"), 0);
    EXPECT_EQ (knob.openGestures ("reverbMix"), 0);
}

TEST (UnderReverbKnob, RingShowsTheSwitchState)
{
    // The ring is 0.85 px wide at a fixed size: compare its mean colour, centre (20, 13.5), radius 8.5.
    auto ringMean = [] (const juce::Image& image)
    {
        // Sums red and green over pixels whose centre, hence the added 0.5, lies within half a
        // pixel of the ring's radius. Blue is left out because the two ring colours differ least
        // there, by 33.
        int r = 0, g = 0, n = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                if (std::abs (std::hypot ((float) x + 0.5f - 20.0f, (float) y + 0.5f - 13.5f) - 8.5f) < 0.5f)
                {
                    const auto c = image.getPixelAt (x, y);
                    r += c.getRed();
                    g += c.getGreen();
                    ++n;
                }
        return std::pair<float, float> ((float) r / (float) n, (float) g / (float) n);
    };
    UnderKnob knob (true, 0.3f);
    const auto on = ringMean (qrvtest::render (*knob.widget));
    knob.processor.setReverbEnabled (false);
    const auto off = ringMean (qrvtest::render (*knob.widget));
    // Gold 0xffd4a359 against brown 0xff5c4838: both channels well apart, even half covered.
    EXPECT_GT (on.first, off.first + 25.0f);
    // Fully covered pixels would differ by 212 - 92 = 120 in red and 163 - 72 = 91 in green; the
    // lower limits leave room for the ring's soft edges.
    EXPECT_GT (on.second, off.second + 20.0f);
}
