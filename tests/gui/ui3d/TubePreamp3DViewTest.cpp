/*
 * Exercises a 3D tube preamp view without a real timer, by advancing a frame clock by hand and
 * calling the timer callback directly. Tests feed the view through setState, mouse events or
 * direct writes to its inner fields, step it, then read back state, projected points, callbacks or
 * pixels. Two orders recur: setupCameraBasis has to run before projectWorld can be relied on, and
 * a render has to come before a press on a tube, pot or pedal, because painting places those
 * targets. Expected numbers are worked from the view's own formulas, so a change to a rate, limit
 * or layout constant there has to be matched here.
 */
#include "gui/GuiTestSupport.h"
#include "support/RealtimeGuard.h"
#include "gui/ui3d/ManualFrameClock.h"
#include "gui/ui3d/TubePreamp3DViewTestAccess.h"
#include "ui3d/views/preamp/TubePreamp3DView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using qrv::ui3d::TubePreamp3DView;
using State = TubePreamp3DView::State;
using V3 = TubePreamp3DView::V3;

constexpr float kPi = juce::MathConstants<float>::pi;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A TP-91 view on a controllable clock, at the deck's view size.
struct PreampView : ::testing::Test
{
    void SetUp() override
    {
        // The clock is a member of the fixture, so it already exists when the view is built here.
        view = std::make_unique<TubePreamp3DView>();
        view->setBounds (0, 0, 1180, 381);
    }
    void TearDown() override
    {
        // Ends the view before the fixture's members are destroyed, so it is gone while the clock
        // is still alive.
        view.reset();
    }

    // The clock takes milliseconds, hence the factor of 1000. The callback is called whether or
    // not the animation timer is running, so a test that cares has to ask isAnimationTimerRunning
    // itself.
    void tick (double seconds = 1.0 / 60.0)
    {
        clock.advance (seconds * 1000.0);
        inside().timerCallback();
    }

    // Builds a left-button event with a click count of 1 but does not send it, for tests that call
    // a mouse handler directly.
    juce::MouseEvent eventAt (juce::Point<float> p) { return qrvtest::MouseDriver (*view).eventAt (p, qrvtest::MouseDriver::left(), 1, false); }

    qrvtest::ManualFrameClock clock;
    // Wraps the current view on each call, so a test that replaces the view still reaches the
    // right one. Many accessors return references, which lets tests assign to inner fields and
    // skip the clamping and flash detection of setState.
    qrv::ui3d::TubePreamp3DViewTestAccess inside() const { return qrv::ui3d::TubePreamp3DViewTestAccess (*view); }

    std::unique_ptr<TubePreamp3DView> view;
};

TEST_F (PreampView, SetStateClampsAndKeepsStoredValuesForNonFiniteFields)
{
    State s;
    s.preampTubeAgeMode = 5;
    s.capacitorEra = -1;
    s.percVolume = 3.0f;
    s.swellMin = 0.5f;
    s.percCutoff = 0.1f;
    // Finite values out of range move to the nearest limit: mode 5 becomes 2, era -1 becomes 0,
    // and 0.1 for the cutoff becomes 0.35.
    view->setState (s);
    EXPECT_EQ (inside().state().preampTubeAgeMode, 2);
    EXPECT_EQ (inside().state().capacitorEra, 0);
    EXPECT_FLOAT_EQ (inside().state().percVolume, 1.6f);
    EXPECT_FLOAT_EQ (inside().state().swellMin, 0.3f);
    EXPECT_FLOAT_EQ (inside().state().percCutoff, 0.35f);

    // Non-finite values cannot be clamped sensibly, so the stored value stays. The state above
    // left preampDrive at its default, and that 0.15 has to survive all three passes.
    for (const auto bad : { kNaN, kInf, -kInf })
    {
        State b;
        b.outputMeter = bad;
        b.percussionBusLevel = bad;
        b.preampDrive = bad;
        b.swellPosition = bad;
        view->setState (b);
        EXPECT_TRUE (std::isfinite (inside().state().outputMeter));
        EXPECT_FLOAT_EQ (inside().state().preampDrive, 0.15f);
        EXPECT_TRUE (std::isfinite (inside().percFlash()));
        // The follower moves in the timer step, not in setState, so a frame has to pass before a
        // bad meter value could show up in it.
        tick();
        EXPECT_TRUE (std::isfinite (inside().levelFollower()));
    }
    const auto zoom = inside().zoom();
    // A NaN scale factor would stick in the zoom, since any product with NaN is NaN again.
    view->mouseMagnify (eventAt ({ 500, 100 }), kNaN);
    EXPECT_FLOAT_EQ (inside().zoom(), zoom);
}

TEST_F (PreampView, PercussionFlashDetector)
{
    State s;
    s.percussionOn = true;
    s.outputMeter = 0.5f;  // the first state compares with 0: w = min(1, 5.5 x 0.5)
    view->setState (s);
    EXPECT_FLOAT_EQ (inside().percFlash(), 1.0f);
    EXPECT_FLOAT_EQ (inside().percFlashAge(), 0.0f);

    // A bus rise of 0.04 or less raises no candidate, but the flash is at least 0.85 x bus.
    inside().percFlash() = 0.0f;
    // An age of 3 is a marker: a restarted flash would set it back to 0, as the first state did.
    inside().percFlashAge() = 3.0f;
    s.percussionBusLevel = 0.04f;
    view->setState (s);
    EXPECT_NEAR (inside().percFlash(), 0.85f * 0.04f, 1.0e-6f);
    EXPECT_FLOAT_EQ (inside().percFlashAge(), 3.0f);

    // A candidate of at most 0.6 x the flash keeps the age.
    inside().percFlash() = 1.0f;
    // The floor of 0.85 x 0.6 = 0.51 lies under the flash of 1, so it does not raise the flash
    // either.
    s.percussionBusLevel = 0.6f;
    view->setState (s);
    EXPECT_FLOAT_EQ (inside().percFlashAge(), 3.0f);

    // Percussion off: no flash raised; an existing one decays with exp(-(7.5 + 20) dt) when fast.
    s.percussionOn = false;
    s.percussionFast = true;
    // With percussion on, a full bus would lift the flash to at least 0.85. Staying at 0.5 shows
    // that the switch gates the floor as well as the candidates.
    s.percussionBusLevel = 1.0f;
    inside().percFlash() = 0.5f;
    view->setState (s);
    EXPECT_FLOAT_EQ (inside().percFlash(), 0.5f);
    // A gap of 0.02 s lies inside the step limits and reaches the decay unchanged: 0.5 x
    // exp(-0.55) is about 0.288.
    tick (0.02);
    EXPECT_NEAR (inside().percFlash(), 0.5f * std::exp (-27.5f * 0.02f), 1.0e-5f);
}

TEST_F (PreampView, TimerRunsWhileFedAndStopsWhenSettledOrHidden)
{
    EXPECT_FALSE (inside().isAnimationTimerRunning());
    State s;
    s.outputMeter = 0.0f;
    s.percussionOn = false;
    view->setState (s);
    EXPECT_TRUE (inside().isAnimationTimerRunning());
    // The cap of 2000 frames, about 33 simulated seconds, turns a timer that never settles into a
    // failed check instead of an endless loop.
    int ticks = 0;
    while (inside().isAnimationTimerRunning() && ticks < 2000)
    {
        tick();
        ++ticks;
    }
    EXPECT_FALSE (inside().isAnimationTimerRunning());

    // With sound playing, hiding the view stops it; the next state starts it again.
    view->setVisible (true);
    s.outputMeter = 0.6f;
    view->setState (s);
    for (int i = 0; i < 100; ++i)
        tick();
    EXPECT_TRUE (inside().isAnimationTimerRunning());
    view->setVisible (false);
    EXPECT_FALSE (inside().isAnimationTimerRunning());
    view->setState (s);
    EXPECT_TRUE (inside().isAnimationTimerRunning());

    // Steps clamp to 0.001..0.05 s: the pulse phase advances by 5 dt.
    for (const auto& [gap, step] : { std::pair { 0.2, 0.05f }, std::pair { 0.0, 0.001f } })
    {
        const auto before = inside().pulsePhase();
        tick (gap);
        EXPECT_NEAR (inside().pulsePhase() - before, 5.0f * step, 1.0e-5f) << gap;
    }
}

TEST_F (PreampView, AMeterWaveringUnderOneDrawnStepPaintsNoFrame)
{
    // The deck's meter wavers round a level on every record, as an idle output's noise floor or a held
    // chord's beating make it. Under one step of what the view draws from it no frame is asked for;
    // a whole step is. The swell doghouse's glow pulses on its own while it is drawn and the level is
    // more than a step, so the sounding cases keep the swell shut.
    struct Case
    {
        const char* what;
        // The meter alternates between level + waver and level - waver, so the full swing from
        // frame to frame is twice the waver.
        float level, waver, swell;
        // The two flags are independent: in the second case the timer keeps running for a sounding
        // level although nothing is repainted.
        bool paints, timerStops;
    };
    // The swings are 0.0016, 0.005 and 0.06. The first case can leave the swell open because its
    // level is itself under one step, so the glow does not pulse.
    const Case cases[] = {
        { "a noise floor under one step", 0.003f, 0.0008f, 0.85f, false, true },
        { "a sounding level wavering under one step", 0.2f, 0.0025f, 0.0f, false, false },
        { "a sounding level moving by whole steps", 0.2f, 0.03f, 0.0f, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh view keeps one case's camera, follower and timer from leaking into the next. It
        // does not inherit the bounds given in SetUp, so they are set again.
        view = std::make_unique<TubePreamp3DView>();
        view->setBounds (0, 0, 1180, 381);
        view->setVisible (true);  // a hidden component asks for no repaint
        State s;
        s.percussionOn = false;
        s.swellPosition = c.swell;
        // Unlike tick, this calls the callback just when the timer runs, as a real timer would.
        // Otherwise a settled view would go on being stepped and could ask for frames it would not
        // ask for in use.
        const auto feed = [&] (int ticks)
        {
            for (int i = 0; i < ticks; ++i)
            {
                s.outputMeter = c.level + (i % 2 == 0 ? c.waver : -c.waver);
                clock.advance (1000.0 / 60.0);
                view->setState (s);
                if (inside().isAnimationTimerRunning())
                    inside().timerCallback();
            }
        };
        // Four simulated seconds. The count is even, so the alternation carries on without a break
        // into the counted run.
        feed (240);  // the camera and the follower settle
        int repaints = 0;
        qrvtest::countRepaintsFromNow (*view, repaints);
        feed (120);
        // Whole steps have to paint in at least half of the 120 frames, which leaves room for
        // frames that are merged or skipped. Under one step the count must be exactly zero.
        if (c.paints)
            EXPECT_GE (repaints, 60);
        else
            EXPECT_EQ (repaints, 0);
        EXPECT_EQ (inside().isAnimationTimerRunning(), ! c.timerStops);
        // The view outlives this pass's repaint counter, so whatever is attached as its cached
        // image is removed before the counter goes out of scope.
        view->setCachedComponentImage (nullptr);
    }
}

TEST_F (PreampView, FlipRollsOverAndBack)
{
    qrvtest::MouseDriver mouse (*view);
    // The comma operator runs setupCameraBasis first, so the centre is read from an up-to-date
    // camera.
    const auto centreTop = (inside().setupCameraBasis(), inside().emitter().camera.centre.y);
    mouse.click (inside().viewButtonRect().getCentre());
    EXPECT_TRUE (inside().showUnderside());
    // No tick has passed since the click, so the shift of the centre does not wait for the roll to
    // ease over.
    inside().setupCameraBasis();
    EXPECT_NEAR (inside().emitter().camera.centre.y - centreTop, 0.03f * inside().viewportRect().getHeight(), 0.01f) << "the centre drops at once";

    tick();
    // A frame closes the share 1 - exp(-9.5 dt) of the remaining way, about 14.6 % at 60 Hz, so
    // the first step reaches roughly 0.46 rad.
    EXPECT_NEAR (inside().flipRoll(), kPi * (1.0f - std::exp (-9.5f / 60.0f)), 1.0e-4f);
    for (int i = 1; i < 5; ++i)
        tick();
    EXPECT_GT (inside().flipRoll(), kPi / 2.0f) << "past the half-way point after five steps";
    // Starts at 5 for the frames already made. The rest of the way after n steps is pi x exp(-9.5
    // n / 60), which falls below 0.0015 at n = 48.3, hence 49.
    int steps = 5;
    while (std::abs (kPi - inside().flipRoll()) >= 0.0015f && steps < 200)
    {
        tick();
        ++steps;
    }
    EXPECT_EQ (steps, 49);

    // A second flip reverses from where the roll is; a RESET returns to the top.
    mouse.click (inside().viewButtonRect().getCentre());
    EXPECT_FALSE (inside().showUnderside());
    EXPECT_FLOAT_EQ (inside().flipRollGoal(), 0.0f);
    mouse.click (inside().viewButtonRect().getCentre());
    view->resetCameraToDefaults();
    EXPECT_FALSE (inside().showUnderside());
    EXPECT_FLOAT_EQ (inside().yawGoal(), 0.26f);
    EXPECT_FLOAT_EQ (inside().pitchGoal(), 0.48f);

    // From 3 to -3 is 6 rad downwards but just 2 pi - 6 = 0.28 rad upwards, so the smoothing has
    // to raise the yaw. Plain interpolation would spin the camera nearly all the way round.
    inside().yaw() = 3.0f;
    inside().yawGoal() = -3.0f;
    const auto before = inside().yaw();
    inside().stepCameraSmoothing (1.0f / 60.0f);
    EXPECT_GT (inside().yaw(), before) << "the short way through pi";
}

TEST_F (PreampView, ReadoutsAndLayout)
{
    State s;
    s.preampDrive = 0.154f;
    s.percVolume = 1.0f;
    s.percCutoff = 0.35f;
    // The position and the gain differ on purpose: a bar that read swellPosition would show 86%.
    s.swellPosition = 0.864f;  // where the linkage of a pedal set to 0.82 stands
    s.masterGain = 0.82f;
    view->setState (s);
    EXPECT_EQ (inside().readouts()[0], "DRIVE 15%");
    EXPECT_EQ (inside().readouts()[3], "SWELL 82%") << "the bar shows the gain the pedal is set to";
    EXPECT_EQ (inside().readouts()[4], "PERC VOL x1.00");
    EXPECT_EQ (inside().readouts()[5], "CUTOFF x0.35");

    // Row 2 ends one margin inside the right edge.
    const auto m = std::max (7.0f * inside().uiScale(), 5.0f);
    EXPECT_NEAR (inside().toggleRects()[6].getRight(), 1180.0f - m, 0.05f);
    // The control strip sits on the bottom edge and the viewport takes the height above it, with
    // no gap or overlap.
    EXPECT_FLOAT_EQ (inside().hudRect().getBottom(), 381.0f);
    EXPECT_FLOAT_EQ (inside().viewportRect().getHeight(), inside().hudRect().getY());
}

TEST_F (PreampView, ControlsEditTheStateAndCallTheirSlots)
{
    std::vector<float> drive, volume, swell, cutoff, tone;
    std::vector<int> ages;
    std::vector<bool> perc;
    view->onPreampDriveChanged = [&] (float v) { drive.push_back (v); };
    view->onPercVolumeChanged = [&] (float v) { volume.push_back (v); };
    view->onSwellPedalChanged = [&] (float v) { swell.push_back (v); };
    view->onPercCutoffChanged = [&] (float v) { cutoff.push_back (v); };
    view->onPreampToneChanged = [&] (float v) { tone.push_back (v); };
    view->onTubeAgeModeSelected = [&] (int m) { ages.push_back (m); };
    view->onPercussionToggled = [&] (bool on) { perc.push_back (on); };
    qrvtest::MouseDriver mouse (*view);

    const auto bar0 = inside().barRects()[0];
    // The value follows the place of the press along the bar, so a click at 80 % of the width
    // gives 0.8.
    mouse.click ({ bar0.getX() + 0.8f * bar0.getWidth(), bar0.getCentreY() });
    ASSERT_EQ (drive.size(), 1u);
    EXPECT_NEAR (drive[0], 0.8f, 0.01f);
    // The presses of a double-click set the value by position as well, so the list grows by more
    // than one entry and just the last one is checked.
    mouse.doubleClick (bar0.getCentre());
    EXPECT_FLOAT_EQ (drive.back(), 0.15f) << "the default comes last";
    EXPECT_EQ (inside().readouts()[0], "DRIVE 15%");

    const auto bar4 = inside().barRects()[4].getCentre();
    // One wheel unit is worth 0.014. 1.59 + 0.014 passes the limit and stops at 1.6, the second
    // turn stays there, and the turn down starts from 1.6 with no overshoot to undo.
    inside().state().percVolume = 1.59f;
    view->mouseWheelMove (eventAt (bar4), juce::MouseWheelDetails { 0.0f, 1.0f, false, false, false });
    view->mouseWheelMove (eventAt (bar4), juce::MouseWheelDetails { 0.0f, 1.0f, false, false, false });
    EXPECT_FLOAT_EQ (volume.back(), 1.6f);
    view->mouseWheelMove (eventAt (bar4), juce::MouseWheelDetails { 0.0f, -1.0f, false, false, false });
    EXPECT_NEAR (volume.back(), 1.6f - 0.014f, 1.0e-6f);

    // PERC off then on: the keyer flashes 0.85. A double-click toggles twice.
    inside().state().percussionOn = true;
    mouse.click (inside().toggleRects()[0].getCentre());
    mouse.click (inside().toggleRects()[0].getCentre());
    EXPECT_EQ (perc, (std::vector<bool> { false, true }));
    EXPECT_FLOAT_EQ (inside().percFlash(), 0.85f);
    // Two toggles bring the list to four entries and leave percussion on, as it was before.
    mouse.doubleClick (inside().toggleRects()[0].getCentre());
    EXPECT_EQ (perc.size(), 4u);
    EXPECT_TRUE (inside().state().percussionOn);

    mouse.click (inside().agePillRects()[2].getCentre());
    EXPECT_EQ (ages.back(), 2);

    // Paint once so the scene leaves its anchors, then a tube tap cycles the age once the double-click
    // time has passed: 2 -> 0.
    qrvtest::render (*view);
    const auto& tube = inside().tubeAnchors()[4];
    ASSERT_GT (tube.radius, 1.0f);
    mouse.click ({ tube.x, tube.y });
    // One long tick is enough, so the wait for the double-click is measured on the clock and not
    // by adding up animation steps, which are limited to 0.05 s.
    tick (0.45);
    EXPECT_EQ (ages.back(), 0);
    const auto taps = ages.size();
    mouse.press ({ tube.x, tube.y });
    mouse.drag ({ tube.x + 6.0f, tube.y });
    mouse.release ({ tube.x + 6.0f, tube.y });
    tick (0.45);
    EXPECT_EQ (ages.size(), taps) << "moving more than 5 px cancels the tap";

    // The pots turn by their drag formulas; R40 is tested before the pedal box that covers it.
    inside().state().preampTone = 0.5f;
    qrvtest::render (*view);
    const auto r40 = inside().r40Anchor();
    ASSERT_GT (r40.radius, 1.0f);
    mouse.press ({ r40.x, r40.y });
    // Dragging up by 125 x uiScale raises the tone by 1, so a quarter of that takes it from 0.5 to
    // 0.75.
    mouse.drag ({ r40.x, r40.y - 0.25f * 125.0f * inside().uiScale() });
    mouse.release ({ r40.x, r40.y - 0.25f * 125.0f * inside().uiScale() });
    ASSERT_FALSE (tone.empty());
    EXPECT_NEAR (tone.back(), 0.75f, 1.0e-3f);
    // The press landed where the pedal's box also reaches; an empty list shows that R40 took it.
    EXPECT_TRUE (swell.empty());

    const auto r67 = inside().r67Anchor();
    inside().state().percCutoff = 1.0f;
    mouse.press ({ r67.x, r67.y });
    mouse.drag ({ r67.x + 10.0f, r67.y });
    // Sideways movement counts 0.65 as much as vertical movement, so 10 px act as 6.5. The result
    // scales by 1.65 and starts from the cutoff of 1.
    EXPECT_NEAR (cutoff.back(), 1.0f + 1.65f * 6.5f / (125.0f * inside().uiScale()), 1.0e-3f);
    mouse.release ({ r67.x + 10.0f, r67.y });

    // The swell pedal: dragging down by 130 x uiScale raises the gain by 1.
    inside().state().swellPosition = 0.0f;
    inside().state().masterGain = 0.0f;
    // The pedal's hit box comes from the last paint, so it has to be drawn again after the swell
    // fields are changed.
    qrvtest::render (*view);
    ASSERT_GT (inside().pedalHitRect().getWidth(), 4.0f);
    inside().setupCameraBasis();
    const auto front = inside().projectWorld ({ 0.805f, 0.4401f - 0.8f, 0.4659f - 0.04f });  // the pedal's rear edge at swell 0
    const auto grab = juce::Point<float> (front.x, front.y);
    ASSERT_TRUE (inside().viewportRect().contains (grab));
    mouse.press (grab);
    mouse.drag ({ grab.x, grab.y + 130.0f * inside().uiScale() });
    mouse.release ({ grab.x, grab.y + 130.0f * inside().uiScale() });
    ASSERT_FALSE (swell.empty());
    EXPECT_FLOAT_EQ (swell.back(), 1.0f);
}

// A press that belongs to a double-click is not a tap: a tap waits out the double-click time, and any
// later press either makes it final at once (a single press) or turns it into a double-click.
TEST_F (PreampView, TubeTapWaitsOutTheDoubleClickTime)
{
    std::vector<int> ages;
    view->onTubeAgeModeSelected = [&] (int m) { ages.push_back (m); };
    qrvtest::MouseDriver mouse (*view);
    qrvtest::render (*view);
    const juce::Point<float> tube { inside().tubeAnchors()[4].x, inside().tubeAnchors()[4].y };
    const auto timeout = juce::MouseEvent::getDoubleClickTimeout() / 1000.0;

    mouse.click (tube);
    // Half the double-click time is too early for the tap to count, so the callback must still be
    // silent.
    tick (0.5 * timeout);
    EXPECT_TRUE (ages.empty());
    // Follows the order JUCE uses: the second press carries a click count of 2, and
    // mouseDoubleClick comes as a separate call.
    mouse.press (tube, qrvtest::MouseDriver::left(), 2);
    mouse.release (tube);
    view->mouseDoubleClick (mouse.eventAt (tube, qrvtest::MouseDriver::left(), 2, false));
    tick (2.0 * timeout);
    EXPECT_TRUE (ages.empty()) << "a double-click";

    mouse.press (tube);
    // No tap is pending while the button is down. The wait has run out by the release, so the
    // callback comes from the release itself, with no further tick.
    tick (1.1 * timeout);
    mouse.release (tube);
    EXPECT_EQ (ages, (std::vector<int> { 1 })) << "held past the double-click time: a tap at once";

    mouse.click (tube);
    // The waiting tap moves the age from 1 to 2, then the pill selects 0. In the other order the
    // late tap would overwrite the choice made on the pill.
    mouse.click (inside().agePillRects()[0].getCentre());
    EXPECT_EQ (ages, (std::vector<int> { 1, 2, 0 })) << "a press elsewhere makes the tap final first";
    // The count stays at 3, so a tap made final by a press does not fire again when its time runs
    // out.
    tick (2.0 * timeout);
    EXPECT_EQ (ages.size(), 3u);
    EXPECT_EQ (inside().state().preampTubeAgeMode, 0);
}

TEST_F (PreampView, NothingIsGrabbedBeforeAPaintNorThePedalOnTheUnderside)
{
    int ages = 0, swells = 0;
    view->onTubeAgeModeSelected = [&] (int) { ++ages; };
    view->onSwellPedalChanged = [&] (float) { ++swells; };
    qrvtest::MouseDriver mouse (*view);
    mouse.click ({ 2.0f, 2.0f });  // tube anchors start at the corner with radius 0
    EXPECT_EQ (ages, 0);

    qrvtest::render (*view);
    // The box is copied before the flip, because the underside paint empties it and the press
    // below needs the old place.
    const auto pedal = inside().pedalHitRect();
    mouse.click (inside().viewButtonRect().getCentre());
    // Sixty frames are more than the 49 the roll takes to settle.
    for (int i = 0; i < 60; ++i)
        tick();
    qrvtest::render (*view);
    EXPECT_TRUE (inside().pedalHitRect().isEmpty());
    mouse.press (pedal.getCentre());
    mouse.drag (pedal.getCentre() + juce::Point<float> (0, 40));
    mouse.release (pedal.getCentre() + juce::Point<float> (0, 40));
    EXPECT_EQ (swells, 0);
}

TEST_F (PreampView, AtRestEveryHeaterGlowsAndNoTubeRedPlates)
{
    // At rest every heater glows at J = 0.48 x 1.08 and no tube red-plates.
    State quiet;
    quiet.preampDrive = 0.0f;
    quiet.preampWarmth = 0.0f;
    quiet.outputMeter = 0.0f;
    quiet.percussionOn = false;
    view->setState (quiet);
    // 0.48 x 1.08 = 0.5184 is under 1, so the limit does not hide a wrong heater gain.
    EXPECT_NEAR (juce::jlimit (0.0f, 1.0f, 0.48f * inside().ageLook().heaterGain), 0.5184f, 1.0e-4f);
    // With the activity gain of age mode 0 this is 0.32 x 0.55 = 0.176, below the 0.22 limit.
    EXPECT_LE (0.32f * inside().ageLook().activityGain, 0.22f);
}

TEST_F (PreampView, TagsRespectTheirLimits)
{
    inside().tagsEnabled() = true;
    qrvtest::render (*view);
    EXPECT_GT (inside().tagCount(), 5);
    EXPECT_LE (inside().tagCount(), TubePreamp3DView::kMaxTags);

    inside().setupCameraBasis();
    // Switched on by hand so that the tag is refused for its label number and not because tags are
    // not being shown.
    inside().tagsShown() = true;
    const auto count = inside().tagCount();
    inside().pushTag ({ 0.0f, 0.0f, 0.0f }, 40, juce::Colours::white, 0.0f);
    EXPECT_EQ (inside().tagCount(), count) << "label 40 is dropped";

    // Tags are still enabled here; the narrow width alone leaves them out.
    view->setSize (299, 381);
    qrvtest::render (*view);
    EXPECT_EQ (inside().tagCount(), 0);
}

TEST_F (PreampView, PlatesGlowRedAtFullDriveAndLevel)
{
    State hot;
    hot.preampDrive = 1.0f;
    hot.outputMeter = 1.0f;
    view->setState (hot);
    // Half a simulated second lets the level follower rise towards the full meter before the
    // plate's colour is checked.
    for (int i = 0; i < 30; ++i)
        tick();
    inside().setupCameraBasis();
    // Projected after the ticks, so the point matches the camera the render uses. The height adds
    // up to about 0.23.
    const auto plate = inside().projectWorld ({ -0.5f, 0.032f + 0.2f * 0.46f + 0.23f * 0.46f, -0.18f });
    const auto image = qrvtest::render (*view);
    EXPECT_TRUE (qrvtest::hasColourIn (image, juce::Rectangle<int> ((int) plate.x - 10, (int) plate.y - 14, 20, 28), juce::Colour (0xFFFF4A2A), 70));
}

TEST_F (PreampView, StrangeSizesAndLongRuns)
{
    for (const auto size : { juce::Point<int> (0, 0), { 8, 8 }, { 19, 19 }, { 20, 20 }, { 4000, 3000 } })
    {
        view->setSize (size.x, size.y);
        // An image of zero size cannot be drawn into, so the empty view is resized but not
        // rendered. For the other sizes the check is that painting completes.
        if (size.x > 0)
            qrvtest::render (*view);
    }
    view->setSize (1180, 381);
    State loud;
    loud.outputMeter = 1.0f;
    view->setState (loud);
    for (int i = 0; i < 60 * 60 * 60 * 10; i += 53)  // ten simulated hours, a step now and then
    {
        clock.advance (53.0 * 1000.0 / 60.0);
        // The clock jumps 53 frames but the animation moves by one, about 40,800 times in all. The
        // pulse phase would pass 3000 rad without wrapping, and large floats lose the precision
        // small steps need.
        inside().advanceVisuals (1.0f / 60.0f);
        ASSERT_LT (inside().flickerPhase(), 8.0f * kPi);
        ASSERT_LT (inside().pulsePhase(), 2.0f * kPi);
    }
}

TEST_F (PreampView, FramesAfterTheFirstMakeNoHeapCall)
{
    if (! qrvtest::RealtimeGuard::countsHeapCalls())
        GTEST_SKIP() << "heap calls are not counted under AddressSanitizer";
    inside().tagsEnabled() = true;
    State s;
    s.outputMeter = 0.9f;
    s.percussionBusLevel = 0.7f;
    view->setState (s);
    juce::Image target (juce::Image::ARGB, 1180, 381, true, juce::SoftwareImageType());
    // Covers building the scene but not presenting it. The tag count goes back to zero so that
    // both frames start from the same point.
    const auto frame = [&] {
        inside().tagCount() = 0;
        inside().setupCameraBasis();
        inside().zbuffer().beginFrame (inside().viewportRect(), juce::Colour (0xFF17120E), juce::Colour (0xFF0B0907));
        inside().buildScene3D();
    };
    // The first frame may allocate its buffers, so it runs, and is presented once, before the
    // guard starts counting.
    frame();
    {
        juce::Graphics g (target);
        inside().zbuffer().endAndPresent (g);
    }
    qrvtest::RealtimeGuard guard;
    frame();
    EXPECT_EQ (guard.heapCalls(), 0);
    EXPECT_EQ (guard.locks(), 0);
    EXPECT_LT (inside().zbuffer().getOpaqueTriCount(), qrv::ui3d::SoftwareZBuffer3D::kOpaqueTriBudget);
}

} // namespace

namespace
{
// Needs no clock or bounds: the mode is written straight into the state and ageLook is read back,
// so the look must follow the mode without a setState or a frame. From mode 0 to 2 the activity
// and glow gains rise while the heater gain falls.
TEST (PreampAgeLook, EachModeHasItsRow)
{
    struct Row { int mode; juce::uint32 glass, core, halo, plate; float activity, glow, heater; };
    const Row rows[] = {
        { 0, 0x38DCE8F2, 0xFFFFC070, 0xFFFF9438, 0xFF505258, 0.55f, 0.4f, 1.08f },
        { 1, 0x46E8C890, 0xFFFFA040, 0xFFFF7420, 0xFF45403A, 0.85f, 0.75f, 1.0f },
        { 2, 0x5A8A7058, 0xFFFF7A2A, 0xFFD8401A, 0xFF3A3430, 1.2f, 1.35f, 0.82f },
    };
    TubePreamp3DView view;
    const qrv::ui3d::TubePreamp3DViewTestAccess inside (view);
    for (const auto& r : rows)
    {
        inside.state().preampTubeAgeMode = r.mode;
        const auto look = inside.ageLook();
        EXPECT_EQ (look.glassTint.getARGB(), r.glass) << r.mode;
        EXPECT_EQ (look.glowCore.getARGB(), r.core) << r.mode;
        EXPECT_EQ (look.glowHalo.getARGB(), r.halo) << r.mode;
        EXPECT_EQ (look.plateColour.getARGB(), r.plate) << r.mode;
        EXPECT_FLOAT_EQ (look.activityGain, r.activity);
        EXPECT_FLOAT_EQ (look.tubeGlowGain, r.glow);
        EXPECT_FLOAT_EQ (look.heaterGain, r.heater);
    }
}

TEST_F (PreampView, AtRollPiTheChassisTurnsOverAndTheBenchStays)
{
    // Sets the roll directly instead of stepping to it; setupCameraBasis then has to run for the
    // projection to use it.
    inside().flipRoll() = kPi;
    inside().setupCameraBasis();
    const V3 chassisPoint { 0.5f, 0.1f, 0.3f };
    inside().emitter().modelRolled = true;
    const auto rolled = inside().projectWorld (chassisPoint);
    inside().emitter().modelRolled = false;
    // A half turn about the line y = 0.16, z = 0 maps y to 0.32 - y and z to -z and keeps x, so
    // (0.5, 0.1, 0.3) lands on (0.5, 0.22, -0.3).
    const auto expected = inside().projectWorld ({ 0.5f, 0.32f - 0.1f, -0.3f });
    EXPECT_NEAR (rolled.x, expected.x, 0.01f);
    EXPECT_NEAR (rolled.y, expected.y, 0.01f);

    const V3 benchPoint { 0.0f, -0.265f, -0.29f };
    // modelRolled is still false here, so the bench point is projected without the roll, once at
    // pi and once at 0, and both must agree.
    const auto benchFlat = inside().projectWorld (benchPoint);
    inside().flipRoll() = 0.0f;
    inside().setupCameraBasis();
    const auto benchTop = inside().projectWorld (benchPoint);
    EXPECT_NEAR (benchFlat.x, benchTop.x, 0.01f) << "the bench is built outside the flip space";
    EXPECT_NEAR (benchFlat.y, benchTop.y, 0.01f);
}
} // namespace
