/*
 * Drives the reverb view with synthetic mouse events and checks both what it calls out and what it
 * changes in itself. A recorder bound to the view's slots collects the calls, while the view's own
 * state is read through the test access. Presses are matched against the footer controls and the
 * springs, and a press on empty viewport starts an orbit. Spring end points are screen positions
 * that have to be refreshed before a test aims at them. Wheel, magnify, double click and pinch are
 * covered through their effect on the camera.
 */
#include "SpringReverb3DViewFixture.h"

#include <cmath>
#include <vector>

using qrv::ui3d::SpringReverb3DView;
using qrvtest::SpringReverbViewTest;

namespace
{
struct Pluck
{
    // Index of the struck spring, or -1 when the whole tank is plucked.
    int spring;
    float position, strength;
};

// Every slot of the view, recording what it was called with.
struct SlotRecorder
{
    // The slots capture this object's address, so it must stay in place and alive for as long as
    // the view may call them.
    explicit SlotRecorder (SpringReverb3DView& v)
    {
        v.onReverbToggled = [this] (bool on) { toggles.push_back (on); };
        v.onStationaryAuxToggled = [this] (bool on) { auxToggles.push_back (on); };
        v.onReverbMixChanged = [this] (float mix) { mixes.push_back (mix); };
        v.onReverbDecayChanged = [this] (float decay) { decays.push_back (decay); };
        v.onSpringPluck = [this] (int s, float p, float k) { plucks.push_back ({ s, p, k }); };
    }
    std::vector<bool> toggles, auxToggles;
    std::vector<float> mixes, decays;
    std::vector<Pluck> plucks;
};

// t is not clamped: 0 gives a, 1 gives b, and values outside carry on along the line.
juce::Point<float> lerp (juce::Point<float> a, juce::Point<float> b, float t) { return a + (b - a) * t; }

// The unit normal of a screen segment, pointing to screen right.
juce::Point<float> rightNormal (juce::Point<float> a, juce::Point<float> b)
{
    // The two points must differ, since the length is a divisor below.
    const auto d = b - a;
    const float l = std::sqrt (d.x * d.x + d.y * d.y);
    // A quarter turn of the unit direction. For a segment straight down the screen this gives (-1,
    // 0), which the next line flips to (1, 0).
    juce::Point<float> n (-d.y / l, d.x / l);
    return n.x < 0.0f ? -n : n;
}
} // namespace

TEST_F (SpringReverbViewTest, ClickOnASpringPlucksItOnScreenAndInTheTank)
{
    SlotRecorder slots (*view);
    qrvtest::MouseDriver mouse (*view);
    in().refreshSpringSpineScreenPts();
    // Taken before the clicks, so both of them aim at the spring as it lay at rest.
    const auto a = in().spineScreenStart()[1], b = in().spineScreenEnd()[1];

    mouse.click (lerp (a, b, 0.5f));
    ASSERT_EQ (slots.plucks.size(), 1u);
    EXPECT_EQ (slots.plucks[0].spring, 1);
    EXPECT_NEAR (slots.plucks[0].position, 0.5f, 0.01f);
    EXPECT_FLOAT_EQ (slots.plucks[0].strength, 0.9f);
    EXPECT_FLOAT_EQ (in().springRing()[1], 1.18f);
    EXPECT_TRUE (in().isTimerRunning());
    // A press that plucks must not also take hold of the camera.
    EXPECT_EQ (in().dragMode(), SpringReverb3DView::dragNone);

    // Near the drive end the pluck point is held off the end.
    mouse.click (a);
    ASSERT_EQ (slots.plucks.size(), 2u);
    // The click falls at 0 along the spring, and the slot receives the clamped value, not the raw
    // one.
    EXPECT_FLOAT_EQ (slots.plucks[1].position, 0.08f);
}

TEST_F (SpringReverbViewTest, SpringPickReachesEighteenPixels)
{
    SlotRecorder slots (*view);
    qrvtest::MouseDriver mouse (*view);
    in().refreshSpringSpineScreenPts();
    // Spring 2 is the rightmost: points right of it are nearest to it.
    const auto a = in().spineScreenStart()[2], b = in().spineScreenEnd()[2];
    const auto middle = lerp (a, b, 0.5f);
    // The offset is measured square to the spring, so its length is exactly the distance the pick
    // compares.
    const auto n = rightNormal (a, b);

    const float yawBefore = in().yaw();
    // Just inside the reach: the press belongs to the spring and starts no orbit.
    mouse.press (middle + n * 17.99f);
    EXPECT_EQ (in().dragMode(), SpringReverb3DView::dragNone);
    mouse.release (middle + n * 17.99f);
    ASSERT_EQ (slots.plucks.size(), 1u);
    EXPECT_EQ (slots.plucks[0].spring, 2);

    // Just outside: the same gesture now turns the camera and plucks nothing.
    mouse.press (middle + n * 18.1f);
    EXPECT_EQ (in().dragMode(), SpringReverb3DView::dragOrbit);
    mouse.drag (middle + n * 18.1f + juce::Point<float> (50.0f, 0.0f));
    mouse.release (middle + n * 18.1f + juce::Point<float> (50.0f, 0.0f));
    EXPECT_EQ (slots.plucks.size(), 1u);
    // 50 px gave 0.4 rad, so the orbit runs at 0.008 rad per pixel.
    EXPECT_NEAR (in().yaw(), yawBefore + 0.4f, 1.0e-4f);
}

TEST_F (SpringReverbViewTest, FooterControlsCallTheirSlots)
{
    SlotRecorder slots (*view);
    qrvtest::MouseDriver mouse (*view);

    mouse.click (in().pluckPillRect().getCentre());
    ASSERT_EQ (slots.plucks.size(), 1u);
    // The pill plucks the whole tank with its own fixed position and strength. Its ring of 0.78 is
    // softer than the 1.18 of a spring clicked directly.
    EXPECT_EQ (slots.plucks[0].spring, -1);
    EXPECT_FLOAT_EQ (slots.plucks[0].position, 0.35f);
    EXPECT_FLOAT_EQ (slots.plucks[0].strength, 0.95f);
    EXPECT_FLOAT_EQ (in().pluckFlash(), 1.0f);
    EXPECT_FLOAT_EQ (in().springRing()[0], 0.78f);

    mouse.click (in().powerPillRect().getCentre());
    // The fixture starts with the reverb on, so the first click reports off. The slot gets the new
    // state, not the old one.
    EXPECT_EQ (slots.toggles, std::vector<bool> { false });
    EXPECT_FALSE (in().reverbEnabled());

    // Pills take a 2 px margin.
    mouse.click ({ in().auxPillRect().getRight() + 1.5f, in().auxPillRect().getY() - 1.5f });
    EXPECT_EQ (slots.auxToggles, std::vector<bool> { true });
    EXPECT_TRUE (in().reverbStationaryAux());
    // The label follows the switch at once, without waiting for a new state from outside.
    EXPECT_EQ (in().calloutLabel (SpringReverb3DView::blueRcaAnchor), "BLUE RCA -> STATIONARY AUX");

    // Starting from the cutaway, the pill goes on to closed and then open.
    mouse.click (in().shellPillRect().getCentre());
    EXPECT_EQ (in().shellMode(), SpringReverb3DView::shellClosed);
    mouse.click (in().shellPillRect().getCentre());
    EXPECT_EQ (in().shellMode(), SpringReverb3DView::shellOpen);
}

TEST_F (SpringReverbViewTest, BarsDragToTheirEnds)
{
    SlotRecorder slots (*view);
    qrvtest::MouseDriver mouse (*view);
    const auto mix = in().mixBarRect();

    // Bars take 4 px above and below.
    mouse.press ({ mix.getX() + 0.5f, mix.getY() - 3.5f });
    EXPECT_EQ (in().dragMode(), SpringReverb3DView::dragMix);
    ASSERT_EQ (slots.mixes.size(), 1u);
    EXPECT_FLOAT_EQ (slots.mixes.back(), mix.getWidth() > 0 ? 0.5f / mix.getWidth() : 0.0f);
    // Once the bar is held, the pointer may leave it. Positions past either end are clamped to 0
    // and 1.
    mouse.drag ({ mix.getX() - 30.0f, mix.getCentreY() });
    EXPECT_FLOAT_EQ (slots.mixes.back(), 0.0f);
    EXPECT_EQ (in().mixText(), "MIX  0%");
    mouse.drag ({ mix.getRight() + 30.0f, mix.getCentreY() });
    EXPECT_FLOAT_EQ (slots.mixes.back(), 1.0f);
    EXPECT_EQ (in().mixText(), "MIX  100%");
    // The bar is already at 1 here, so a further drag to the right gives the same clamped value.
    const auto calls = slots.mixes.size();
    mouse.drag ({ mix.getRight() + 60.0f, mix.getCentreY() });  // no change, no call
    EXPECT_EQ (slots.mixes.size(), calls);
    mouse.release ({ mix.getRight() + 60.0f, mix.getCentreY() });
    EXPECT_EQ (in().dragMode(), SpringReverb3DView::dragNone);

    const auto decay = in().decayBarRect();
    // A press exactly on the right edge still has to count as a hit, or the full value could not
    // be reached by a click.
    mouse.press ({ decay.getRight(), decay.getCentreY() });
    EXPECT_FLOAT_EQ (slots.decays.back(), 1.0f);
    // The shown time is 1.1 + 4.9 x value seconds, so the two ends read 6.00 and 1.10.
    EXPECT_EQ (in().decayText(), "DECAY  6.00s");
    mouse.drag ({ decay.getX(), decay.getCentreY() });
    EXPECT_FLOAT_EQ (slots.decays.back(), 0.0f);
    EXPECT_EQ (in().decayText(), "DECAY  1.10s");
    mouse.release ({ decay.getX(), decay.getCentreY() });
}

// No recorder is bound, so each control has to change the view's own state without a listener.
TEST_F (SpringReverbViewTest, UnboundSlotsAreSkipped)
{
    qrvtest::MouseDriver mouse (*view);
    in().refreshSpringSpineScreenPts();
    mouse.click (in().powerPillRect().getCentre());
    mouse.click (in().auxPillRect().getCentre());
    mouse.click (in().pluckPillRect().getCentre());
    mouse.click (in().mixBarRect().getCentre());
    mouse.click (in().decayBarRect().getCentre());
    mouse.click (lerp (in().spineScreenStart()[0], in().spineScreenEnd()[0], 0.4f));
    // The plucks after the power click leave the view's switch off. In the deck it is the
    // processor that turns the reverb on after a pluck, and the view learns of it on a later tick.
    EXPECT_FALSE (in().reverbEnabled());
    EXPECT_TRUE (in().reverbStationaryAux());
    EXPECT_FLOAT_EQ (in().reverbMix(), 0.5f);
    // The direct click on spring 0 comes last and raises the 0.78 left by the pill.
    EXPECT_FLOAT_EQ (in().springRing()[0], 1.18f);
}

TEST_F (SpringReverbViewTest, RightPillsAreNotHitBelow620Pixels)
{
    view->setSize (600, 300);
    qrvtest::MouseDriver mouse (*view);
    // Where the shell pill would sit at 620 px and more: the viewport's footer strip, no control.
    mouse.click ({ 600.0f - 8.0f - 33.0f, 300.0f - 14.0f });
    EXPECT_EQ (in().shellMode(), SpringReverb3DView::shellCutaway);
    EXPECT_FALSE (in().benchLayout());
}

TEST_F (SpringReverbViewTest, OrbitWheelAndMagnifyMoveTheCamera)
{
    qrvtest::MouseDriver mouse (*view);
    // Clear of the springs and the footer, so a press here starts an orbit.
    const juce::Point<float> empty (100.0f, 300.0f);

    in().yaw() = 3.0f;
    mouse.press (empty);
    ASSERT_EQ (in().dragMode(), SpringReverb3DView::dragOrbit);
    mouse.drag (empty + juce::Point<float> (400.0f, 500.0f));
    // 400 px add 3.2 rad, and 6.2 is wrapped by one full turn to about -0.083. Pitch does not wrap
    // but stops at 0.82.
    EXPECT_NEAR (in().yaw(), 3.0f + 3.2f - juce::MathConstants<float>::twoPi, 1.0e-4f);
    EXPECT_FLOAT_EQ (in().pitch(), 0.82f);
    mouse.release (empty + juce::Point<float> (400.0f, 500.0f));

    in().zoom() = 1.6f;
    mouse.wheel (1.0f, empty);
    // A wheel step from 1.6 would pass the upper limit, so the zoom stops at 1.65.
    EXPECT_FLOAT_EQ (in().zoom(), 1.65f);

    in().zoom() = 1.0f;
    view->mouseMagnify (mouse.eventAt (empty, {}, 1, false), 0.5f);
    // The factor multiplies the zoom: 1.0 x 0.5 is 0.5, held at the lower limit of 0.7.
    EXPECT_FLOAT_EQ (in().zoom(), 0.7f);
    view->mouseMagnify (mouse.eventAt (empty, {}, 1, false), -2.0f);
    // NaN compares false with both limits, so a plain clamp would let it through and the camera
    // would be lost. Such a factor has to be turned away before it is used.
    view->mouseMagnify (mouse.eventAt (empty, {}, 1, false), NAN);
    EXPECT_FLOAT_EQ (in().zoom(), 0.7f);
    // Over the footer the wheel does nothing.
    mouse.wheel (1.0f, in().pluckPillRect().getCentre());
    EXPECT_FLOAT_EQ (in().zoom(), 0.7f);
}

TEST_F (SpringReverbViewTest, LayoutPillAndDoubleClickRestoreThePresetCamera)
{
    qrvtest::MouseDriver mouse (*view);
    in().zoom() = 1.4f;
    mouse.click (in().layoutPillRect().getCentre());
    EXPECT_TRUE (in().benchLayout());
    // Each layout has its own preset angles, and switching layout loads them and sets the zoom
    // back to 1.
    EXPECT_FLOAT_EQ (in().yaw(), -0.24f);
    EXPECT_FLOAT_EQ (in().pitch(), 0.22f);
    EXPECT_FLOAT_EQ (in().zoom(), 1.0f);

    in().yaw() = 2.0f;
    in().zoom() = 1.3f;
    in().shellMode() = SpringReverb3DView::shellOpen;
    mouse.doubleClick ({ 100.0f, 300.0f });
    // A double click reloads the preset of the layout in use. It leaves both the layout and the
    // shell mode alone.
    EXPECT_TRUE (in().benchLayout());
    EXPECT_EQ (in().shellMode(), SpringReverb3DView::shellOpen);
    EXPECT_FLOAT_EQ (in().yaw(), -0.24f);
    EXPECT_FLOAT_EQ (in().pitch(), 0.22f);
    EXPECT_FLOAT_EQ (in().zoom(), 1.0f);

    mouse.click (in().layoutPillRect().getCentre());
    EXPECT_FALSE (in().benchLayout());
    EXPECT_FLOAT_EQ (in().yaw(), -0.34f);
    EXPECT_FLOAT_EQ (in().pitch(), 0.10f);
}

TEST_F (SpringReverbViewTest, PinchZoomsThroughTheFingerRecords)
{
    using Finger = TouchPinchGesture::FingerRecord;
    // Two fingers 100 px apart, then 150: a zoom by 1.5 about their midpoint.
    in().pinchGesture().fingerDown (Finger { 1, true, true, { 300.0f, 200.0f } });
    // The second finger is what makes it a pinch, so this call returns true.
    EXPECT_TRUE (in().pinchGesture().fingerDown (Finger { 2, true, true, { 400.0f, 200.0f } }));
    // One finger moves and the other stays, so the scale is the new distance over the old: 150 /
    // 100.
    const auto step = in().pinchGesture().fingerDrag (Finger { 2, true, true, { 450.0f, 200.0f } });
    ASSERT_TRUE (step.magnify);
    qrvtest::MouseDriver mouse (*view);
    view->mouseMagnify (mouse.eventAt (step.centre, {}, 1, false), step.scale);
    // The zoom starts at 1, and 1.5 lies inside the limits of 0.7 and 1.65, so the factor arrives
    // unclamped.
    EXPECT_NEAR (in().zoom(), 1.5f, 1.0e-4f);
}
