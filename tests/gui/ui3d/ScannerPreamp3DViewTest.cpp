/*
 * Drives the scanner preamp view as its host would, with timed State records, mouse events and
 * renders, and checks what comes out. The first fixture moves a manual clock and then calls
 * setState, because the view measures its step from that clock. Results are read back as stored
 * state, smoothed phases and levels, layout rectangles, tags, drawn colours or recorded z-buffer
 * submissions. The scene maths is tested as plain functions without a view. A second fixture sets
 * the camera by hand, so that clipping, line widths and face counts can be worked out on paper.
 */
#include "gui/GuiTestSupport.h"
#include "gui/ui3d/ZBufferTestSupport.h"
#include "support/RealtimeGuard.h"
#include "gui/ui3d/ManualFrameClock.h"
#include "gui/ui3d/ScannerTestAccess.h"
#include "ui3d/views/scanner/ScannerPreamp3DView.h"
#include "ui3d/views/scanner/ScannerSceneMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using qrv::ui3d::ScannerPreamp3DView;
namespace SceneMath = qrv::ui3d::ScannerSceneMath;
using State = ScannerPreamp3DView::State;

constexpr float kTwoPi = juce::MathConstants<float>::twoPi;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A scanner view on a controllable clock, laid out at the deck's view size.
struct ScannerView : ::testing::Test
{
    // The clock is a fixture member and so already exists when the view is built. The bounds must
    // be set before a test reads a rectangle, as the layout follows from the size.
    void SetUp() override
    {
        view = std::make_unique<ScannerPreamp3DView>();
        view->setBounds (0, 0, 1180, 381);
    }
    void TearDown() override
    {
        view.reset();
    }

    // One deck tick dtSeconds after the previous one.
    void feed (const State& s, double dtSeconds = 1.0 / 60.0)
    {
        // The clock counts in milliseconds and has to move before setState, or the view would
        // measure no gap for this record.
        clock.advance (dtSeconds * 1000.0);
        view->setState (s);
    }

    // The common starting point: vibrato on, motor at synchronous speed and locked, a strong
    // output level. Tests change single fields from here, so altering a value shifts the
    // expectations of several of them.
    static State liveState()
    {
        State s;
        s.vibratoOn = true;
        s.vibratoEnabled = true;
        s.vibratoModeIndex = 2;
        s.motorSpeed = 1.0f;
        s.motorLocked = true;
        s.motorRunEnabled = true;
        s.outputMeter = 0.8f;
        return s;
    }

    // Built afresh from *view on each call, so it stays right when a test replaces the view
    // object.
    qrv::ui3d::ScannerPreamp3DViewTestAccess inside() { return qrv::ui3d::ScannerPreamp3DViewTestAccess (*view); }

    // Declared before view, so it is built first and destroyed last.
    qrvtest::ManualFrameClock clock;
    std::unique_ptr<ScannerPreamp3DView> view;
};

TEST_F (ScannerView, SetStateClampsEveryField)
{
    // The member pointer lets one table check different float fields with the same loop.
    struct Case { const char* what; State in; float State::*field; float expected; };
    State phase; phase.scannerPhase = 3.25f;
    State negative; negative.scannerPhase = -0.25f;
    State speed; speed.motorSpeed = 2.0f;
    State mix; mix.chorusMixDepth = 1.7f;
    State meter; meter.outputMeter = -3.0f;
    // Phases wrap while the others saturate: 3.25 turns leaves 0.25 and -0.25 becomes 0.75, but
    // speed stops at 1.25, mix at 1 and the meter at 0.
    const Case cases[] = {
        { "phase 3.25", phase, &State::scannerPhase, 0.25f },
        { "phase -0.25", negative, &State::scannerPhase, 0.75f },
        { "speed 2", speed, &State::motorSpeed, 1.25f },
        { "mix 1.7", mix, &State::chorusMixDepth, 1.0f },
        { "meter -3", meter, &State::outputMeter, 0.0f },
    };
    for (const auto& c : cases)
    {
        feed (c.in);
        EXPECT_FLOAT_EQ (inside().getState().*c.field, c.expected) << c.what;
    }

    // The two indices saturate rather than wrap: mode 9 becomes 5, the last of six, and era -1
    // becomes 0.
    State ints;
    ints.vibratoModeIndex = 9;
    ints.capacitorEra = -1;
    feed (ints);
    EXPECT_EQ (inside().getState().vibratoModeIndex, 5);
    EXPECT_EQ (inside().getState().capacitorEra, 0);

    // A tiny negative phase must not round up to a whole turn.
    State tiny;
    // Adding one turn to -1.0e-9 gives exactly 1.0f, because floats just below 1 are about 6.0e-8
    // apart. The phase range excludes 1, so a plain wrap is not enough here.
    tiny.scannerPhase = -1.0e-9f;
    feed (tiny);
    EXPECT_LT (inside().getState().scannerPhase, 1.0f);
}

TEST_F (ScannerView, NonFiniteFieldsKeepTheStoredValues)
{
    // Feeds one good record first, so that there are stored values, none of them zero, to fall
    // back on.
    auto good = liveState();
    good.scannerPhase = 0.4f;
    good.shaftPhase = 1.5;
    feed (good);

    // Each bad value goes into all five floating-point fields at once, one record after another,
    // so the stored values also have to survive a run of bad records.
    for (const auto bad : { kNaN, kInf, -kInf })
    {
        auto s = good;
        s.scannerPhase = bad;
        s.outputMeter = bad;
        s.chorusMixDepth = bad;
        s.motorSpeed = bad;
        s.shaftPhase = (double) bad;
        feed (s);
        EXPECT_FLOAT_EQ (inside().getState().scannerPhase, 0.4f);
        EXPECT_FLOAT_EQ (inside().getState().motorSpeed, 1.0f);
        EXPECT_DOUBLE_EQ (inside().getState().shaftPhase, 1.5);
        // These three are carried from step to step. A NaN that got into one of them would stay
        // there, since each later step builds on the last.
        EXPECT_TRUE (std::isfinite (inside().levelFollower()));
        EXPECT_TRUE (std::isfinite (inside().shaftAngle()));
        EXPECT_TRUE (std::isfinite (inside().loomPhase()));
    }

    const auto zoom = inside().zoom();
    // A magnify factor multiplies, so NaN would spoil the zoom for good and -2 would turn it
    // negative. Both must leave it as it was.
    view->mouseMagnify (qrvtest::MouseDriver (*view).eventAt ({ 500, 150 }, {}, 1, false), kNaN);
    view->mouseMagnify (qrvtest::MouseDriver (*view).eventAt ({ 500, 150 }, {}, 1, false), -2.0f);
    EXPECT_FLOAT_EQ (inside().zoom(), zoom);
}

TEST_F (ScannerView, StepsAreMeasuredAndClampedFromTheClock)
{
    // The loom advances by 6.5 dt at synchronous speed with no output level.
    auto s = liveState();
    s.outputMeter = 0.0f;
    struct Case { double gapSeconds; float expectedStep; };
    // The gap is held between 0.001 and 0.1 s: 0.0002 s counts as 0.001, 5 s counts as 0.1, and
    // 0.03 s passes unchanged. The expected advances are 0.0065, 0.65 and 0.195, together about
    // 0.85, far less than the 2 pi at which the phase wraps.
    for (const auto& c : { Case { 0.0002, 0.001f }, Case { 5.0, 0.1f }, Case { 0.03, 0.03f } })
    {
        const auto before = inside().loomPhase();
        feed (s, c.gapSeconds);
        EXPECT_NEAR (inside().loomPhase() - before, 6.5f * c.expectedStep, 1.0e-5f) << c.gapSeconds;
    }
}

TEST_F (ScannerView, LevelFollowerAndStallHumFollowTheirRates)
{
    auto s = liveState();
    s.outputMeter = 1.0f;
    s.motorRunEnabled = true;
    // Enabled, not locked and slow is the combination that makes the motor hum. The test later
    // breaks it first by locking and then by raising the speed.
    s.motorLocked = false;
    s.motorSpeed = 0.1f;
    feed (s);
    // After one step of 1/60 s from rest, 0.2667 is 16/60 and the hum's 0.3 is 18/60, so both
    // expectations depend on feed's default step.
    EXPECT_NEAR (inside().levelFollower(), 0.2667f, 0.001f);
    EXPECT_NEAR (inside().humLevel(), 0.3f, 1.0e-4f);

    for (int i = 0; i < 30; ++i)
        feed (s);
    const auto full = inside().humLevel();
    EXPECT_GT (full, 0.99f);

    s.motorLocked = true;  // locked: the hum decays by exp(-14 dt) a step
    feed (s);
    // One locked step keeps exp(-14/60), about 0.79, of the hum.
    EXPECT_NEAR (inside().humLevel(), full * std::exp (-14.0f / 60.0f), 1.0e-4f);

    s.motorLocked = false;
    // Unlocked again, but at 0.15 the motor is too fast to count as stalled, so the hum goes on
    // falling although it hummed at 0.1.
    s.motorSpeed = 0.15f;
    // At the same decay about 26 steps reach 0.002, so 60 leaves room, and the bound ends the loop
    // if the hum never gets there. The exact comparison with zero below relies on the snap, as a
    // decay by factors would only come near it.
    for (int i = 0; i < 60 && inside().humLevel() > 0.0f; ++i)
        feed (s);
    EXPECT_EQ (inside().humLevel(), 0.0f) << "snaps to zero below 0.002";
}

TEST_F (ScannerView, TheMachineStandsStillBelowAThousandthOfItsSpeed)
{
    auto s = liveState();
    s.scannerPhase = 0.3f;
    s.shaftPhase = 2.0;
    feed (s);
    // Taken after a record at full speed, so the values to be held are the ones from a running
    // machine.
    const auto rotor = inside().rotorPhase(), shaft = inside().shaftAngle(), loom = inside().loomPhase();

    // Half of the 0.001 threshold. The record also brings new phases, which must be ignored, and
    // the comparisons are exact because a standing machine may not move even by rounding.
    s.motorSpeed = 0.0005f;
    s.scannerPhase = 0.6f;
    s.shaftPhase = 4.0;
    feed (s);
    EXPECT_EQ (inside().rotorPhase(), rotor);
    EXPECT_EQ (inside().shaftAngle(), shaft);
    EXPECT_EQ (inside().loomPhase(), loom);

    // Just above the threshold. The record still holds phase 0.6 and shaft 4.0, and rotor and
    // shaft take them over at once, while the loom moves on from where it stopped.
    s.motorSpeed = 0.002f;
    feed (s);
    EXPECT_FLOAT_EQ (inside().rotorPhase(), 0.6f);
    EXPECT_FLOAT_EQ (inside().shaftAngle(), 4.0f);
    EXPECT_GT (inside().loomPhase(), loom);
}

TEST_F (ScannerView, CameraTakesTheShortWayAndTheResetTimerStopsWhenSettled)
{
    // From 3.0 to -3.0 the way through pi is 2 pi - 6, about 0.28, against 6 the other way. The
    // first smoothing step must therefore raise the yaw.
    inside().yaw() = 3.0f;
    inside().yawGoal() = -3.0f;
    const auto before = inside().yaw();
    inside().stepCameraSmoothing (1.0f / 60.0f);
    EXPECT_GT (inside().yaw(), before) << "through pi, not back through zero";

    view->resetCameraToDefaults();
    EXPECT_TRUE (inside().isCameraTimerRunning());
    int steps = 0;
    // The bound of 600 steps, ten seconds of clock time, turns a timer that never settles into a
    // failed check instead of an endless loop.
    while (inside().isCameraTimerRunning() && steps < 600)
    {
        clock.advance (1000.0 / 60.0);
        // Called by hand, so no message loop is needed. The clock must move first, as in feed.
        inside().timerCallback();
        ++steps;
    }
    EXPECT_FALSE (inside().isCameraTimerRunning());
    // More than five steps shows that the camera glides back rather than jumping.
    EXPECT_GT (steps, 5);
    EXPECT_NEAR (inside().yaw(), -0.2f, 0.002f);

    // A reset to where the camera already is stops on its first step.
    view->resetCameraToDefaults();
    clock.advance (1000.0 / 60.0);
    inside().timerCallback();
    EXPECT_FALSE (inside().isCameraTimerRunning());
}

TEST_F (ScannerView, ALevelWaveringUnderOneDrawnStepPaintsNoFrame)
{
    // With the motor stopped the tap loom still shows the level, and the deck's meter wavers round it
    // on every record. Under one step of what the loom draws from it no frame is asked for; a whole
    // step is.
    struct Case
    {
        const char* what;
        float level, waver;
        bool paints;
    };
    // The waver is added and subtracted in turn, so the fed level swings by twice its value:
    // 0.0016, 0.005 and 0.06.
    const Case cases[] = {
        { "a noise floor under one step", 0.003f, 0.0008f, false },
        { "a sounding level wavering under one step", 0.2f, 0.0025f, false },
        { "a sounding level moving by whole steps", 0.2f, 0.03f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new view for each case, so that neither the follower nor the last drawn level carries
        // over from the case before.
        view = std::make_unique<ScannerPreamp3DView>();
        view->setBounds (0, 0, 1180, 381);
        view->setVisible (true);  // a hidden component asks for no repaint
        auto s = liveState();
        // A turning motor would move the loom and ask for frames of its own, hiding the effect of
        // the level.
        s.motorSpeed = 0.0f;
        s.motorRunEnabled = false;
        const auto feedWavering = [&] (int ticks)
        {
            for (int i = 0; i < ticks; ++i)
            {
                s.outputMeter = c.level + (i % 2 == 0 ? c.waver : -c.waver);
                feed (s);
            }
        };
        // Four seconds of ticks. The climb from zero to the level asks for frames rightly, so
        // counting must not begin before it is over.
        feedWavering (240);  // the follower settles
        int repaints = 0;
        qrvtest::countRepaintsFromNow (*view, repaints);
        feedWavering (120);
        if (c.paints)
            EXPECT_GE (repaints, 60);
        else
            EXPECT_EQ (repaints, 0);
        // Takes the counter off while repaints, a local of this loop body, still exists.
        view->setCachedComponentImage (nullptr);
    }
}

TEST_F (ScannerView, TheCameraTimerPaintsOnlyWhileTheCameraMoves)
{
    view->setVisible (true);
    auto s = liveState();
    s.motorSpeed = 0.0f;  // records move nothing
    feed (s);
    int repaints = 0;
    // The component takes ownership of the counter, which writes to the local repaints. It is
    // therefore removed at the end of the test, before that local goes.
    view->setCachedComponentImage (new qrvtest::RepaintCounter (repaints));
    const auto timerSteps = [&]
    {
        repaints = 0;  // the reset repaints by itself
        int steps = 0;
        while (inside().isCameraTimerRunning() && steps < 600)
        {
            clock.advance (1000.0 / 60.0);
            inside().timerCallback();
            ++steps;
        }
        return steps;
    };

    view->resetCameraToDefaults();
    // The timer still needs one step to find the camera settled, and that step must not ask for a
    // frame.
    EXPECT_EQ (timerSteps(), 1);
    EXPECT_EQ (repaints, 0) << "a reset to where the camera stands";

    inside().yaw() = 1.2f;
    view->resetCameraToDefaults();
    const auto steps = timerSteps();
    EXPECT_GT (steps, 5);
    // An exact match: one repaint for each step, including the last, and none left over from the
    // reset, since the count is cleared when the stepping starts.
    EXPECT_EQ (repaints, steps) << "every step of the glide back";
    view->setCachedComponentImage (nullptr);
}

TEST_F (ScannerView, LayoutThresholds)
{
    // Each threshold is tried on both sides, one pixel apart. At 739 a single era pill is laid out
    // and at 740 all four are; an empty rectangle marks a control that is absent.
    view->setSize (739, 381);
    EXPECT_TRUE (inside().compactEra());
    EXPECT_FALSE (inside().eraPillRects()[0].isEmpty());
    EXPECT_TRUE (inside().eraPillRects()[1].isEmpty());
    view->setSize (740, 381);
    EXPECT_FALSE (inside().compactEra());
    EXPECT_FALSE (inside().eraPillRects()[3].isEmpty());

    view->setSize (599, 381);
    EXPECT_TRUE (inside().rpmBoxRect().isEmpty());
    view->setSize (600, 381);
    EXPECT_FLOAT_EQ (inside().rpmBoxRect().getWidth(), 64.0f);

    // At 174 px there is no bottom bar and the viewport takes the full height. One pixel more
    // brings the bar back.
    view->setSize (900, 174);
    EXPECT_EQ (inside().bottomBarRect().getHeight(), 0.0f);
    EXPECT_EQ (inside().viewportRect().getHeight(), 174.0f);
    view->setSize (900, 175);
    // The bar is 30 px times the scale, held between 26 and 34, so a scale of 0.8 would give 26
    // rather than 24.
    EXPECT_FLOAT_EQ (inside().bottomBarRect().getHeight(), juce::jlimit (26.0f, 34.0f, 30.0f * inside().uiScale()));

    // So narrow that the slider has less than 56 px: neither drawn nor hit.
    view->setSize (380, 300);
    EXPECT_TRUE (inside().mixSliderRect().isEmpty());
    EXPECT_FALSE (inside().rpmBoxRect().getWidth() > 0.0f);

    view->setSize (8, 8);  // too small: the layout stays
    // Still 380 from the size before, which shows that the 8 px layout was refused and not merely
    // emptied.
    EXPECT_FLOAT_EQ (inside().viewportRect().getWidth(), 380.0f);
}

TEST_F (ScannerView, ReadoutsAndTheirColours)
{
    struct Case { float mix; float speed; bool run; bool locked; const char* mixText; const char* rpmText; juce::uint32 rpmColour; };
    // Full speed is 412.5 RPM, so 0.1 gives 41.25, shown as 41.3. A mix of 0.005 is half a percent
    // and shows as 1. Rows three and four differ only in the run switch, which decides between the
    // stall text and the plain speed.
    const Case cases[] = {
        { 0.005f, 1.0f, true, true, "CHORUS MIX  1%", "412.5 RPM", 0xFF8EE8C8 },
        { 0.64f, 0.0005f, true, true, "CHORUS MIX  64%", "0 RPM", 0xFF8E8070 },
        { 0.64f, 0.1f, true, false, "CHORUS MIX  64%", "60Hz STALL", 0xFFFFA84C },
        { 0.64f, 0.1f, false, false, "CHORUS MIX  64%", "41.3 RPM", 0xFFE8C878 },
    };
    for (const auto& c : cases)
    {
        State s = liveState();
        s.chorusMixDepth = c.mix;
        s.motorSpeed = c.speed;
        s.motorRunEnabled = c.run;
        s.motorLocked = c.locked;
        feed (s);
        EXPECT_EQ (inside().mixReadout(), c.mixText);
        EXPECT_EQ (inside().rpmReadout(), c.rpmText);
        const auto image = qrvtest::render (*view);
        // Searched inside the RPM box alone, so the same colour elsewhere in the picture cannot
        // satisfy the check.
        EXPECT_TRUE (qrvtest::hasColourIn (image, inside().rpmBoxRect().toNearestInt(), juce::Colour (c.rpmColour), 40)) << c.rpmText;
    }

    // At 0.5 % the fill bar stays under 1.5 px: no fill colour in the slider.
    const auto image = qrvtest::render (*view);
    juce::ignoreUnused (image);
    State s = liveState();
    s.chorusMixDepth = 0.005f;
    feed (s);
    const auto slider = qrvtest::render (*view);
    // The search area is drawn in by 3 px on each side to leave out the slider's edge, and the
    // small tolerance keeps similar tones from matching.
    EXPECT_FALSE (qrvtest::hasColourIn (slider, inside().mixSliderRect().toNearestInt().reduced (3), juce::Colour (0xFF2B8C74), 10));
}

TEST_F (ScannerView, ControlsChangeTheStateAndCallTheirSlots)
{
    int mode = -1, era = -1;
    std::vector<bool> upper, lower;
    std::vector<float> mixes;
    view->onVibratoModeSelected = [&] (int m) { mode = m; };
    view->onCapacitorEraSelected = [&] (int e) { era = e; };
    view->onUpperVibratoToggled = [&] (bool on) { upper.push_back (on); };
    view->onLowerVibratoToggled = [&] (bool on) { lower.push_back (on); };
    view->onChorusMixChanged = [&] (float m) { mixes.push_back (m); };
    qrvtest::MouseDriver mouse (*view);

    // No record has been fed, so the view holds State's defaults, upper switch on and lower off.
    // One click on each must therefore report false and true.
    mouse.click (inside().upperRect().getCentre());
    mouse.click (inside().lowerRect().getCentre());
    EXPECT_EQ (upper, std::vector<bool> { false });
    EXPECT_EQ (lower, std::vector<bool> { true });

    // Pills are not in mode order: from left to right they alternate between modes 0 to 2 and
    // modes 3 to 5, so pill 1 selects mode 3.
    const int expectedModes[] = { 0, 3, 1, 4, 2, 5 };
    for (int p = 0; p < 6; ++p)
    {
        mouse.click (inside().modePillRects()[(size_t) p].getCentre());
        EXPECT_EQ (mode, expectedModes[p]) << "pill " << p;
        EXPECT_EQ (inside().getState().vibratoModeIndex, expectedModes[p]);
    }
    mouse.click (inside().eraPillRects()[1].getCentre());
    EXPECT_EQ (era, 1);

    const auto slider = inside().mixSliderRect();
    // A press sets the value under the pointer at once, here 0.25, and the drag sets 0.75. The
    // release at the same place must not report a third time.
    mouse.press ({ slider.getX() + 0.25f * slider.getWidth(), slider.getCentreY() });
    mouse.drag ({ slider.getX() + 0.75f * slider.getWidth(), slider.getCentreY() });
    mouse.release ({ slider.getX() + 0.75f * slider.getWidth(), slider.getCentreY() });
    ASSERT_EQ (mixes.size(), 2u);
    EXPECT_NEAR (mixes[0], 0.25f, 0.01f);
    EXPECT_NEAR (mixes[1], 0.75f, 0.01f);
    EXPECT_NEAR (inside().getState().chorusMixDepth, 0.75f, 0.01f);

    // The RPM readout and the empty bar do nothing; an unbound slot keeps the local change.
    const auto calls = mixes.size();
    mouse.click (inside().rpmBoxRect().getCentre());
    EXPECT_EQ (mixes.size(), calls);
    // The first click left the upper switch off, so this one turns it on again. With the slot
    // empty the view must skip the call yet still keep the change.
    view->onUpperVibratoToggled = nullptr;
    mouse.click (inside().upperRect().getCentre());
    EXPECT_TRUE (inside().getState().vibratoEnabled);

    view->setSize (700, 381);  // one era pill cycles 1 -> 2 -> 3 -> 0
    // The era is 1 from the pill clicked earlier. The view is now narrower than 740 px, so its one
    // pill steps on from there and wraps after 3.
    for (int expected : { 2, 3, 0, 1 })
    {
        mouse.click (inside().eraPillRects()[0].getCentre());
        EXPECT_EQ (era, expected);
    }
}

TEST_F (ScannerView, OrbitPanAndZoomStayInTheirLimits)
{
    qrvtest::MouseDriver mouse (*view);
    // Far more travel than the limits allow, so the pitch must end exactly on them, 1.18 downwards
    // and -0.28 upwards.
    mouse.press ({ 500, 150 });
    mouse.drag ({ 500, 2000 });
    EXPECT_FLOAT_EQ (inside().pitch(), 1.18f);
    mouse.drag ({ 500, -2000 });
    EXPECT_FLOAT_EQ (inside().pitch(), -0.28f);
    mouse.release ({ 500, -2000 });

    mouse.press ({ 500, 150 }, qrvtest::MouseDriver::right());
    mouse.drag ({ -5000, 5000 });
    EXPECT_FLOAT_EQ (inside().target().x, 1.8f);
    EXPECT_FLOAT_EQ (inside().target().y, 0.9f);
    // The goal has to be limited along with the target, or smoothing would go on pulling the
    // target past its limit.
    EXPECT_FLOAT_EQ (inside().targetGoal().x, 1.8f);
    mouse.release ({ -5000, 5000 });

    // Forty notches are enough to reach either end, and the check wants the exact limit, not a
    // value near it.
    for (int i = 0; i < 40; ++i)
        mouse.wheel (1.0f, { 500, 150 });
    EXPECT_FLOAT_EQ (inside().zoom(), 2.65f);
    for (int i = 0; i < 40; ++i)
        mouse.wheel (-1.0f, { 500, 150 });
    EXPECT_FLOAT_EQ (inside().zoom(), 0.62f);
    // A wheel event without movement must not count as a notch. At the lower limit one wrongly
    // taken as upward would show.
    mouse.wheel (0.0f, { 500, 150 });
    EXPECT_FLOAT_EQ (inside().zoom(), 0.62f);
}

TEST (ScannerSceneMath, PlateGlowWeights)
{
    struct Case { float phase; std::array<int, 4> plates; std::array<float, 4> weights; };
    // Sixteen plates share a turn, so 1/32 is half a plate: plates 0 and 1 then glow alike at
    // 0.5333. At phase 0 plate 0 has 0.8833 and each neighbour 0.0583.
    const Case cases[] = {
        { 0.0f, { 15, 0, 1, 2 }, { 0.0583f, 0.8833f, 0.0583f, 0.0f } },
        { 1.0f / 32.0f, { 15, 0, 1, 2 }, { 0.0f, 0.5333f, 0.5333f, 0.0f } },
    };
    for (const auto& c : cases)
    {
        const auto glow = SceneMath::plateGlowWeights (c.phase);
        float sum = 0.0f;
        for (auto g : glow)
            sum += g;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR (glow[(size_t) c.plates[(size_t) i]], c.weights[(size_t) i], 1.0e-3f) << c.phase << " plate " << c.plates[(size_t) i];
        // The sum runs over every plate, so stray weight outside the four listed would show. It
        // need not be 1: the second case adds up to about 1.067.
        EXPECT_NEAR (sum, c.weights[0] + c.weights[1] + c.weights[2] + c.weights[3], 1.0e-3f);
    }
    // 0.99 turn: b = 15, so only plates 14, 15, 0 and 1 may carry weight, the most on plate 0.
    const auto wrapped = SceneMath::plateGlowWeights (0.99f);
    // 0.99 * 16 = 15.84, which is 0.84 past plate 15 but only 0.16 short of plate 0. The glow must
    // carry over the seam and be stronger on plate 0.
    float outside = 0.0f;
    for (int k = 2; k < 14; ++k)
        outside += wrapped[(size_t) k];
    EXPECT_EQ (outside, 0.0f);
    EXPECT_GT (wrapped[0], wrapped[15]);
    EXPECT_GT (wrapped[15], 0.1f);
}

TEST (ScannerSceneMath, ReadPositionAndTapGlow)
{
    EXPECT_FLOAT_EQ (SceneMath::scannerReadPosition (0.0f, 2), 0.0f);
    EXPECT_FLOAT_EQ (SceneMath::scannerReadPosition (0.5f, 2), 18.0f);  // plate 8: the last tap of V3
    // The same half turn reaches only position 8 in mode 0, against 18 in mode 2, so the mode sets
    // how far along the taps the scan goes.
    EXPECT_FLOAT_EQ (SceneMath::scannerReadPosition (0.5f, 0), 8.0f);
    EXPECT_FLOAT_EQ (SceneMath::scannerReadPosition (0.53125f, 2), 17.5f);  // halfway to plate 9's tap
    // V3 at phase 0: tap 0 full, tap 1 by 0.52, tap 3 dark.
    EXPECT_FLOAT_EQ (SceneMath::tapGlow (0.0f, 0, true), 0.65f);
    EXPECT_FLOAT_EQ (SceneMath::tapGlow (0.0f, 1, true), 0.65f * 0.52f);
    EXPECT_FLOAT_EQ (SceneMath::tapGlow (0.0f, 3, true), 0.0f);
    EXPECT_FLOAT_EQ (SceneMath::tapGlow (0.0f, 0, false), 0.0f);
    // Plate numbers run from 0 to 15 in a ring, so the one before 0 is 15 and the one after 15 is
    // 0.
    EXPECT_EQ (SceneMath::wrapPlate (-1), 15);
    EXPECT_EQ (SceneMath::wrapPlate (16), 0);
}

TEST_F (ScannerView, ProjectionAtTheDefaultCameraAndTags)
{
    inside().tagsEnabled() = true;
    // Rendered for its side effect: the tags are filled in while the frame is built.
    auto image = qrvtest::render (*view);
    juce::ignoreUnused (image);

    // The projection of the drum centre, from the camera formulas.
    const auto yaw = -0.2, pitch = 0.26, zoom = 0.96;
    const double tx = -0.05, ty = 0.02, tz = -0.02;
    const double ex = tx + 4.92 * std::sin (yaw) * std::cos (pitch), ey = ty + 4.92 * std::sin (pitch), ez = tz + 4.92 * std::cos (yaw) * std::cos (pitch);
    double fx = tx - ex, fy = ty - ey, fz = tz - ez;
    const double fl = std::sqrt (fx * fx + fy * fy + fz * fz);
    fx /= fl; fy /= fl; fz /= fl;
    // Forward crossed with world up (0, 1, 0) gives (-fz, 0, fx). The y part is zero, so it is
    // left out here and in the products below.
    double rx = -fz, rz = fx;
    const double rl = std::sqrt (rx * rx + rz * rz);
    rx /= rl; rz /= rl;
    const double ux = -rz * fy, uy = rz * fx - rx * fz, uz = rx * fy;
    const double w = 1180, h = inside().viewportRect().getHeight();
    // At the target's depth of 4.92 the distance cancels, leaving zoom * min(w / 4.22, h / 2.12)
    // pixels per unit. At zoom 1 an area of 4.22 by 2.12 units just fits.
    const double focal = 4.92 * zoom * std::min (w / 4.22, h / 2.12);
    const auto project = [&] (double px, double py, double pz) {
        const double dx = px - ex, dy = py - ey, dz = pz - ez;
        const double depth = dx * fx + dy * fy + dz * fz;
        // Screen y grows downwards, so the up part is subtracted. The picture's centre sits 1.5 %
        // of the height below the middle.
        return juce::Point<double> (w / 2 + focal * (dx * rx + dz * rz) / depth, h / 2 + 0.015 * h - focal * (dx * ux + dy * uy + dz * uz) / depth);
    };

    inside().setupCameraBasis();
    for (const auto& p : { std::array<float, 3> { -1.01f, -0.095f, -0.02f }, std::array<float, 3> { 0.472f, -0.095f, -0.02f } })
    {
        const auto expected = project (p[0], p[1], p[2]);
        const auto got = inside().projectCamera (inside().toCamera ({ p[0], p[1], p[2] }));
        EXPECT_NEAR (got.x, expected.x, 0.01);
        EXPECT_NEAR (got.y, expected.y, 0.01);
    }

    // Seven tags in builder order, the oil sump first at its projected anchor.
    ASSERT_EQ (inside().tagCount(), 7);
    const auto sump = project (-1.64, -0.085, -0.04);
    bool foundSump = false;
    // Looked up by labelId 0, so the check does not depend on the tag's place in the array.
    for (int i = 0; i < inside().tagCount(); ++i)
        if (inside().tags()[(size_t) i].labelId == 0)
        {
            foundSump = true;
            EXPECT_NEAR (inside().tags()[(size_t) i].x, sump.x, 0.01);
            EXPECT_NEAR (inside().tags()[(size_t) i].y, sump.y, 0.01);
        }
    EXPECT_TRUE (foundSump);

    inside().tagsEnabled() = false;
    image = qrvtest::render (*view);
    // The count must be cleared on a frame without tags, or the seven from before would remain.
    EXPECT_EQ (inside().tagCount(), 0);
}

TEST_F (ScannerView, PlatesUnderTheRotorGlowCyanOnlyWhileTheMotorTurns)
{
    auto s = liveState();
    s.scannerPhase = 0.25f;  // rotor over plate 4, at a = pi / 2 (toward the viewer)
    feed (s);
    inside().setupCameraBasis();
    // Drum centre plus 0.26 along z, towards the viewer, where plate 4 sits. The basis has to be
    // set up first, as both calls use it.
    const auto glowPoint = inside().projectCamera (inside().toCamera ({ -1.01f, -0.095f, -0.02f + 0.26f }));
    const auto area = juce::Rectangle<int> ((int) glowPoint.x - 12, (int) glowPoint.y - 12, 24, 24);
    const juce::Colour cyan (0xFF9EFAFF);
    auto image = qrvtest::render (*view);
    EXPECT_TRUE (qrvtest::hasColourIn (image, area, cyan, 60));

    // Nothing else changes: the phase stays at plate 4 and vibrato stays on, so a missing glow can
    // come only from the motor speed.
    s.motorSpeed = 0.0f;
    feed (s);
    image = qrvtest::render (*view);
    EXPECT_FALSE (qrvtest::hasColourIn (image, area, cyan, 60));
}

TEST_F (ScannerView, StrangeSizesAndValuesPaintWithoutHarm)
{
    State s;
    // At this size a float has no fractional digits left, yet the stored phase must still end up
    // from 0 up to, but not including, 1.
    s.scannerPhase = 1.0e9f;
    s.shaftPhase = 1.0e9;
    for (const auto size : { juce::Point<int> (0, 0), { 8, 8 }, { 19, 19 }, { 20, 20 }, { 4000, 3000 } })
    {
        view->setSize (size.x, size.y);
        feed (s);
        // A view of zero size has no picture to render, but it still receives the record and must
        // keep its values finite.
        if (size.x > 0)
        {
            const auto image = qrvtest::render (*view);
            EXPECT_EQ (image.getWidth(), size.x);
        }
        EXPECT_TRUE (std::isfinite (inside().shaftAngle()));
        EXPECT_GE (inside().getState().scannerPhase, 0.0f);
        EXPECT_LT (inside().getState().scannerPhase, 1.0f);
    }
}

TEST_F (ScannerView, TenHoursKeepThePhasesBoundedAndTheShaftOnTheDeck)
{
    auto s = liveState();
    s.motorRunEnabled = true;
    const double step = 1.0 / 60.0;
    double shaft = 0.0;
    // 2,160,000 ticks visited every 97th, about 22,000 records.
    for (int i = 0; i < 60 * 60 * 60 * 10; i += 97)  // every 97th tick of ten hours
    {
        // The shaft advances 97 ticks at a time to match the loop's stride, while feed moves the
        // clock by a single step.
        shaft = std::fmod (shaft + 2.0 * juce::MathConstants<double>::pi * 0.8 * step * 97.0, 2.0 * juce::MathConstants<double>::pi);
        // Ten thousand turns are about 62,832 radians, where floats are 0.004 apart. The view must
        // take off whole turns in double before narrowing, or the 1.0e-4 tolerance below could not
        // hold.
        s.shaftPhase = shaft + 2.0 * juce::MathConstants<double>::pi * 1.0e4;  // the deck's phase may grow
        s.scannerPhase = (float) std::fmod (i * 0.013, 1.0);
        feed (s, step);
        // ASSERT rather than EXPECT, so a failure ends the test at its first record instead of
        // repeating thousands of times.
        ASSERT_GE (inside().loomPhase(), 0.0f);
        ASSERT_LT (inside().loomPhase(), kTwoPi);
        ASSERT_GE (inside().humPhase(), 0.0f);
        ASSERT_LT (inside().humPhase(), kTwoPi);
        ASSERT_NEAR (inside().shaftAngle(), std::fmod (s.shaftPhase, 2.0 * juce::MathConstants<double>::pi), 1.0e-4);
    }
}

TEST_F (ScannerView, FramesAfterTheFirstMakeNoHeapCall)
{
    if (! qrvtest::RealtimeGuard::countsHeapCalls())
        GTEST_SKIP() << "heap calls are not counted under AddressSanitizer";
    auto s = liveState();
    s.motorRunEnabled = true;
    s.motorLocked = false;
    s.motorSpeed = 0.1f;  // humming: every builder path, glows included
    feed (s);
    inside().tagsEnabled() = true;

    juce::Image target (juce::Image::ARGB, 1180, 381, true, juce::SoftwareImageType());
    // The order matters: the tag count is cleared so tags don't pile up, and the camera basis and
    // z-buffer must be ready before the builders submit into them.
    const auto frame = [&] {
        inside().tagCount() = 0;
        inside().setupCameraBasis();
        inside().zbuffer().beginFrame (inside().viewportRect(), juce::Colour (0xFF17120E), juce::Colour (0xFF0A0806));
        inside().buildScene();
    };
    // The first frame may still allocate, so it runs and is presented before the guard exists.
    frame();
    {
        juce::Graphics g (target);
        inside().zbuffer().endAndPresent (g);
    }
    // Counting starts here. Only the building of the second frame is measured, not its
    // presentation.
    qrvtest::RealtimeGuard guard;
    frame();
    EXPECT_EQ (guard.heapCalls(), 0);
    EXPECT_EQ (guard.locks(), 0);
    // Shows that the frame really held a scene, as an empty one would make no heap calls either.
    // The budget checks then show that there is room to spare even with humming and tags.
    EXPECT_GT (inside().zbuffer().getOpaqueTriCount(), 1000);
    EXPECT_LT (inside().zbuffer().getOpaqueTriCount(), qrv::ui3d::SoftwareZBuffer3D::kOpaqueTriBudget);
    EXPECT_LT (inside().zbuffer().getTransPrimCount(), qrv::ui3d::SoftwareZBuffer3D::kTransPrimBudget);
}

} // namespace

namespace
{
using Vec3 = qrv::ui3d::ScannerPreamp3DViewTestAccess::Vec3;
using Kind = qrv::ui3d::ZBufferSubmission3D::Kind;

// The scanner view's emit kit on a recorded z-buffer, with a camera looking down -z from z = 5.
struct ScannerEmitKit : ::testing::Test
{
    // With these values a point lands at 400 + 400 * x / depth, where depth is 5 - z: x = 1 at z =
    // 0 gives 480. The camera and viewport are set after setSize so that the layout does not
    // overwrite them.
    void SetUp() override
    {
        view.setSize (1180, 381);
        inside.viewportRect() = { 0.0f, 0.0f, 800.0f, 400.0f };
        inside.emitter().camera.eye = { 0.0f, 0.0f, 5.0f };
        inside.emitter().camera.forward = { 0.0f, 0.0f, -1.0f };
        inside.emitter().camera.right = { 1.0f, 0.0f, 0.0f };
        inside.emitter().camera.up = { 0.0f, 1.0f, 0.0f };
        inside.target() = { 0.0f, 0.0f, 0.0f };
        inside.emitter().camera.focal = 400.0f;
        inside.emitter().camera.centre = { 400.0f, 200.0f };
        inside.zbuffer().beginFrame (inside.viewportRect(), juce::Colours::black, juce::Colours::black);
        inside.zbuffer().setRecorder (&log);
    }
    // The log is declared after the view and so is destroyed first. Detaching it here keeps the
    // z-buffer from holding a pointer to a dead object.
    void TearDown() override { inside.zbuffer().setRecorder (nullptr); }

    int count (Kind kind) const
    {
        int n = 0;
        for (const auto& s : log.submissions)
            n += s.kind == kind ? 1 : 0;
        return n;
    }

    qrv::ui3d::ScannerPreamp3DView view;
    // Binds to view, which must therefore be declared above it.
    qrv::ui3d::ScannerPreamp3DViewTestAccess inside { view };
    qrvtest::SubmissionLog log;
};

TEST_F (ScannerEmitKit, NearPlaneClipsPolygonsAndLines)
{
    const juce::Colour white (0xffffffff);
    // Depth is 5 - z: z = 4.9 is depth 0.1, behind the near plane.
    const Vec3 behind[4] = { { -1, -1, 4.9f }, { 1, -1, 4.9f }, { 1, 1, 4.9f }, { -1, 1, 4.9f } };
    inside.pushPoly3D (behind, 4, white, 0.0f);
    EXPECT_TRUE (log.submissions.empty());

    // Two corners at depth 0.1 and two at depth 5, so the near plane at 0.22 cuts the polygon.
    // What remains is still one submission, with each corner at or beyond the plane.
    const Vec3 straddling[4] = { { -1, -1, 4.9f }, { 1, -1, 4.9f }, { 1, 1, 0.0f }, { -1, 1, 0.0f } };
    inside.pushPoly3D (straddling, 4, white, 0.0f);
    ASSERT_EQ (log.submissions.size(), 1u);
    EXPECT_LE (log.submissions[0].count, 6);
    for (int i = 0; i < log.submissions[0].count; ++i)
        EXPECT_GE (log.submissions[0].vertices[(size_t) i].depth, 0.22f - 1.0e-5f);

    log.submissions.clear();
    inside.pushLine3D ({ 0, 0, 4.9f }, { 1, 0, 4.9f }, white, 0.01f, true, 0.0f);
    EXPECT_TRUE (log.submissions.empty());

    inside.pushLine3D ({ 0, 0, 0.0f }, { 1, 0, 0.0f }, white, 0.01f, true, 0.0f);  // mean depth 5, focal 400
    ASSERT_EQ (log.submissions.size(), 1u);
    // World width times focal over mean depth: 0.01 * 400 / 5 = 0.8 px.
    EXPECT_NEAR (log.submissions[0].width, 0.8f, 1.0e-4f);

    log.submissions.clear();
    // A width of 100 at these depths would come to thousands of pixels, so the upper limit of 18
    // applies.
    inside.pushLine3D ({ 0, 0, 0.0f }, { 0, 0, 4.85f }, white, 100.0f, true, 0.0f);
    ASSERT_EQ (log.submissions.size(), 1u);
    EXPECT_FLOAT_EQ (log.submissions[0].width, 18.0f);
    log.submissions.clear();
    // At depth 105 the width works out at about 0.0004 px and is raised to 0.65, so that far lines
    // don't vanish.
    inside.pushLine3D ({ 0, 0, -100.0f }, { 1, 0, -100.0f }, white, 0.0001f, true, 0.0f);
    EXPECT_FLOAT_EQ (log.submissions[0].width, 0.65f);
}

TEST_F (ScannerEmitKit, BoxesCullOpaqueFacesAndTraysAreFiveBoxes)
{
    inside.emitter().camera.eye = { 0.0f, 5.0f, 5.0f };  // above and in front: top and front faces only
    inside.pushBox3D ({ 0, 0, 0 }, { 0.5f, 0.5f, 0.5f }, juce::Colour (0xff808080), juce::Colour (0x00000000), 0.3f, false, 0.0f);
    EXPECT_LE (count (Kind::Poly), 3);
    EXPECT_GE (count (Kind::Poly), 1);

    log.submissions.clear();
    // The same box with alpha 0x80. Its far faces can be seen through the near ones, so none may
    // be culled.
    inside.pushBox3D ({ 0, 0, 0 }, { 0.5f, 0.5f, 0.5f }, juce::Colour (0x80808080), juce::Colour (0x00000000), 0.3f, false, 0.0f);
    EXPECT_EQ (count (Kind::Poly), 6) << "a translucent box shows all its faces";

    // An open tray: floor and four walls, each wall 0.014 thick (the world x extent of the left wall).
    log.submissions.clear();
    inside.emitter().camera.eye = { 0.0f, 0.0f, 5.0f };
    inside.pushBox3D ({ 0, 0, 0 }, { 0.155f, 0.115f, 0.18f }, juce::Colour (0x80808080), juce::Colour (0x00000000), 0.3f, true, 0.0f);
    EXPECT_EQ (count (Kind::Poly), 30) << "five translucent boxes of six faces";
}

TEST_F (ScannerEmitKit, SegmentCountsAreClampedAndTheBackLightShade)
{
    const juce::Colour translucent (0x80808080), none (0x00000000);
    // Asking for 2 segments gives 4 polygons and asking for 40 gives 24, so the request is bounded
    // at both ends. The cylinder along x has a higher ceiling, 28.
    inside.pushVerticalCylinder3D ({ 0, 0, 0 }, 0.3f, 0.2f, 2, translucent, translucent, none, 0.0f, false, 0.0f);
    EXPECT_EQ (count (Kind::Poly), 4);
    log.submissions.clear();
    inside.pushVerticalCylinder3D ({ 0, 0, 0 }, 0.3f, 0.2f, 40, translucent, translucent, none, 0.0f, false, 0.0f);
    EXPECT_EQ (count (Kind::Poly), 24);
    log.submissions.clear();
    inside.pushCylinderX3D (-0.5f, 0.5f, 0.0f, 0.0f, 0.3f, 40, translucent, translucent, none, 0.0f, false, false,
                          0.0f, juce::MathConstants<float>::twoPi, 0.018f, 0.0f);
    EXPECT_EQ (count (Kind::Poly), 28);

    // A normal facing straight away from the light: 0.5 - 0.15 |n.L| of the base, no specular.
    const float L[3] = { -0.34f, 0.78f, 0.52f };
    const float len = std::sqrt (L[0] * L[0] + L[1] * L[1] + L[2] * L[2]);
    // The normal has unit length but L does not, at about 0.997. Their product is therefore
    // -0.997, and the expected red is 0.5 - 0.15 * 0.997, about 0.35.
    const Vec3 away { -L[0] / len, -L[1] / len, -L[2] / len };
    const auto shaded = inside.shadeSurface (juce::Colour (0xffffffff), away, 1.0f);
    EXPECT_NEAR (shaded.getFloatRed(), 0.5f - 0.15f * len, 0.005f);
}

TEST_F (ScannerView, RotorTonesFollowTheVibratoSwitches)
{
    auto s = liveState();
    // With the motor stopped the plates don't glow, so the tones around the rotor are not tinted
    // by them.
    s.motorSpeed = 0.0f;
    feed (s);
    inside().setupCameraBasis();
    const auto rotor = inside().projectCamera (inside().toCamera ({ -1.01f, -0.095f + 0.23f, -0.02f }));
    const juce::Rectangle<int> area ((int) rotor.x - 30, (int) rotor.y - 30, 60, 60);
    auto image = qrvtest::render (*view);
    EXPECT_TRUE (qrvtest::hasColourIn (image, area, juce::Colour (0xFFF0D480), 40));

    // vibratoOn stays true: the two row switches alone must bring the duller tone.
    s.vibratoEnabled = false;
    s.vibratoLowerEnabled = false;
    feed (s);
    image = qrvtest::render (*view);
    // The tolerance is tighter for the absent colour than for the present one, so that the duller
    // metal is not mistaken for the bright one.
    EXPECT_FALSE (qrvtest::hasColourIn (image, area, juce::Colour (0xFFF0D480), 12));
    EXPECT_TRUE (qrvtest::hasColourIn (image, area, juce::Colour (0xFF988664), 40));
}
} // namespace

namespace
{
TEST_F (ScannerView, HumGlowOnlyAboveItsThresholdAndEraOneAddsItsParts)
{
    // The amber hum glow is a glow submission; count them with the motor humming and at rest.
    qrvtest::SubmissionLog log;
    // Renders one frame with the recorder attached only for that time, then returns the number of
    // amber glows and of polygons.
    const auto glowsInFrame = [&] {
        log.submissions.clear();
        inside().zbuffer().setRecorder (&log);
        qrvtest::render (*view);
        inside().zbuffer().setRecorder (nullptr);
        int glows = 0, polys = 0;
        for (const auto& s : log.submissions)
        {
            // Amber is recognised by red 0xFF and green 0xA4 together, which leaves blue and alpha
            // free to vary.
            glows += s.kind == qrv::ui3d::ZBufferSubmission3D::Kind::Glow && s.colour.getRed() == 0xFF && s.colour.getGreen() == 0xA4 ? 1 : 0;
            polys += s.kind == qrv::ui3d::ZBufferSubmission3D::Kind::Poly ? 1 : 0;
        }
        return std::pair { glows, polys };
    };
    auto s = liveState();
    s.vibratoOn = false;  // no plate glows: only the hum can glow amber
    feed (s);
    EXPECT_EQ (glowsInFrame().first, 0);

    // Written straight into the view. Rendering does not step the hum, only a fed record does, so
    // the frame shows exactly this level.
    inside().humLevel() = 0.03f;
    EXPECT_EQ (glowsInFrame().first, 0) << "not at 0.03";
    inside().humLevel() = 0.04f;
    EXPECT_EQ (glowsInFrame().first, 1);

    // Put back to zero so that the two eras are compared without a glow, in frames that differ in
    // the era alone.
    inside().humLevel() = 0.0f;
    s.capacitorEra = 2;
    feed (s);
    const auto era2 = glowsInFrame().second;
    s.capacitorEra = 1;
    feed (s);
    EXPECT_GT (glowsInFrame().second, era2) << "era 1 adds its network and split termination";
}
} // namespace
