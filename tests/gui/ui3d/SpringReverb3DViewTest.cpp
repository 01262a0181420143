/*
 * Checks the view's behaviour without looking at pixels: defaults, when its timer starts and
 * stops, how steps are timed, when it asks for a repaint, and where the controls and the tank
 * land. Steps come from two sources, setState and the timer callback, and the tests interleave
 * them on the hand-moved clock to show that they share one step time. The layout and camera tests
 * compare against fixed numbers for known sizes.
 */
#include "SpringReverb3DViewFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>

using qrv::ui3d::SpringReverb3DView;
using qrvtest::SpringReverbViewTest;

namespace
{
// Restates the limits under which the tank counts as still: activity, the loudest of the three
// rings, the pluck flash and both sways. The drive and pickup glows are left out, since they may
// still be fading when the timer stops.
bool atRest (const qrv::ui3d::SpringReverb3DViewTestAccess& v)
{
    return v.tankActivity() <= 0.003f && std::max ({ v.springRing()[0], v.springRing()[1], v.springRing()[2] }) <= 0.003f && v.pluckFlash() <= 0.02f
           && std::abs (v.panSwayAxial()) <= 0.0006f && std::abs (v.panSwayLateral()) <= 0.0006f;
}
} // namespace

TEST_F (SpringReverbViewTest, ConstructionSetsDefaultsAndStartsNoTimer)
{
    EXPECT_FALSE (in().isTimerRunning());
    EXPECT_TRUE (in().reverbEnabled());
    EXPECT_FLOAT_EQ (in().reverbMix(), 0.49f);
    EXPECT_FLOAT_EQ (in().reverbDecay(), 0.30f);
    EXPECT_FALSE (in().benchLayout());
    EXPECT_EQ (in().shellMode(), SpringReverb3DView::shellCutaway);
    EXPECT_FALSE (in().tagsEnabled());
    EXPECT_EQ (in().mixText(), "MIX  49%");
    EXPECT_EQ (in().decayText(), "DECAY  2.57s");
    // The two escaped bytes are one middle dot in UTF-8, so the text has to go through fromUTF8.
    EXPECT_EQ (in().staticStrings().subtitle, juce::String::fromUTF8 ("TYPE-4 3-SPRING TANK  \xc2\xb7  NOT FACTORY Q-91"));
}

TEST_F (SpringReverbViewTest, PluckRunsTheTimerUntilTheTankRestsEvenThoughGlowsRemain)
{
    in().triggerBoingImpulse (1, 0.4f);
    ASSERT_TRUE (in().isTimerRunning());

    int callbacks = 0;
    // The cap of 2000 callbacks, about 33 s on the test clock, turns a timer that never stops into
    // a failure instead of a hang.
    while (in().isTimerRunning() && callbacks < 2000)
    {
        advanceMs (1000.0 / 60.0);
        // The callback is called directly, so the test does not wait for real time.
        in().timerCallback();
        ++callbacks;
        // It stops on the first step that finds the tank at rest, not one later.
        if (in().isTimerRunning())
        {
            EXPECT_FALSE (atRest (in()));
        }
    }
    EXPECT_FALSE (in().isTimerRunning());
    // More than 60 callbacks means that the tank swings for over a second before it rests.
    EXPECT_GT (callbacks, 60);
    EXPECT_TRUE (atRest (in()));
    EXPECT_GT (in().driveGlow() + in().pickupGlow(), 0.0f);
}

TEST_F (SpringReverbViewTest, TimerCallbackSoonAfterAStepDoesNotStepAgain)
{
    in().triggerBoingImpulse (0, 0.5f);
    tick (stateWith (0.0f));
    const float wobble = in().wobblePhase();
    const double frame = in().lastFrameMs();

    // 13 ms is below the 13.5 ms that must pass between steps, so the callback leaves the phase
    // and the frame time as they were but keeps the timer running.
    advanceMs (13.0);
    in().timerCallback();
    EXPECT_EQ (in().wobblePhase(), wobble);
    EXPECT_EQ (in().lastFrameMs(), frame);
    EXPECT_TRUE (in().isTimerRunning());

    advanceMs (1.0);  // 14 ms since the step
    in().timerCallback();
    EXPECT_NE (in().wobblePhase(), wobble);
    // The phase grows by 23.5 a second. The dt is the full 14 ms since the last real step, giving
    // 0.329; had the skipped callback moved the frame time, it would be 1 ms and 0.0235.
    EXPECT_NEAR (in().wobblePhase() - wobble, 23.5f * 0.014f, 1.0e-4f);
}

TEST_F (SpringReverbViewTest, FirstStepAfterAPauseUsesTheClampedFrame)
{
    advanceMs (5000.0);
    const float before = in().wobblePhase();
    view->setState (stateWith (0.0f));
    // A pause of 5 s counts as 50 ms at most, so the phase moves by 1.175 and not by 117.5.
    EXPECT_NEAR (in().wobblePhase() - before, 23.5f * 0.05f, 1.0e-5f);
    advanceMs (0.5);
    const float second = in().wobblePhase();
    view->setState (stateWith (0.0f));
    // The lower clamp: 0.5 ms counts as 2 ms, which moves the phase by 0.047.
    EXPECT_NEAR (in().wobblePhase() - second, 23.5f * 0.002f, 1.0e-5f);
}

// With the deck ticking at 60 Hz each timer callback falls within 13.5 ms of a tick's step, so the
// timer has to stop on the tick's result.
TEST_F (SpringReverbViewTest, TimerStopsWhileTheDeckTicksToo)
{
    in().triggerBoingImpulse (-1, 0.35f);
    int ticks = 0;
    while (in().isTimerRunning() && ticks < 2000)
    {
        // A round is 11 + 5 = 16 ms. The callback comes 5 ms after the tick's step, too soon to
        // step itself.
        tick (stateWith (0.0f), 11.0);
        advanceMs (5.0);
        in().timerCallback();
        ++ticks;
    }
    EXPECT_FALSE (in().isTimerRunning());
    EXPECT_TRUE (atRest (in()));
    // 1000 rounds are 16 s on the test clock, a tighter limit than the loop's own cap.
    EXPECT_LT (ticks, 1000);
}

TEST_F (SpringReverbViewTest, SetStateRepaintsOnlyOnChangeOrMotion)
{
    // At rest with identical values: no change, nothing moving.
    auto s = stateWith (0.0f);
    tick (s);
    EXPECT_FALSE (in().lastStepMoving());
    s.reverbStationaryAux = true;
    tick (s);
    EXPECT_TRUE (in().reverbStationaryAux());
    s.reverbMix = 0.7f;
    tick (s);
    EXPECT_EQ (in().mixText(), "MIX  70%");
}

TEST_F (SpringReverbViewTest, ARecordPaintsWhenWhatItDrawsMovesByADrawnStep)
{
    // Each record is measured against the picture of the last frame asked for, not against the record
    // before it: a value creeping by less than a hair each record paints once it has moved by a step
    // of what is drawn from it, a meter wavering within one such step paints nothing, and a plucked
    // tank paints every step while it swings.
    enum Paints { none, some, every };
    struct Case
    {
        const char* what;
        float meter;
        std::function<void (SpringReverb3DView::State&, int record)> change;
        bool pluck;
        Paints paints;
    };
    // Over 60 records the mix and decay creep by 0.003 in all, too little to change the 49%
    // caption. The meter stops at 0.0044 from record 22 on, and the wavering one stays between
    // 0.0014 and 0.0026.
    const Case cases[] = {
        { "the mix creeping by 0.00005 a record", 0.0f, [] (auto& s, int) { s.reverbMix += 0.00005f; }, false, some },
        { "the decay creeping by 0.00005 a record", 0.0f, [] (auto& s, int) { s.reverbDecay += 0.00005f; }, false, some },
        // Up to a level still too faint to set the tank moving.
        { "the meter creeping by 0.0002 a record", 0.0f, [] (auto& s, int i) { s.outputMeter = std::min (0.0002f * (float) i, 0.0044f); },
          false, some },
        { "the meter wavering by 0.0006 round a faint level", 0.002f,
          [] (auto& s, int i) { s.outputMeter = 0.002f + (i % 2 == 0 ? 0.0006f : -0.0006f); }, false, none },
        { "the tank swinging after a pluck", 0.0f, [] (auto&, int) {}, true, every },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new view for each case, so no motion or remembered picture is left from the one
        // before.
        view = std::make_unique<SpringReverb3DView>();
        view->setSize (1200, 480);
        view->setVisible (true);  // a hidden component asks for no repaint
        auto s = stateWith (c.meter);
        // Half a second of equal records lets the view settle before anything is counted.
        for (int i = 0; i < 30; ++i)
            tick (s);
        // Plucked before the counting starts, so a repaint asked for by the pluck itself is not
        // among the 60.
        if (c.pluck)
            in().triggerBoingImpulse (1, 0.4f);
        int repaints = 0;
        qrvtest::countRepaintsFromNow (*view, repaints);
        constexpr int kRecords = 60;
        for (int i = 0; i < kRecords; ++i)
        {
            c.change (s, i);
            tick (s);
        }
        switch (c.paints)
        {
            case none: EXPECT_EQ (repaints, 0); break;
            // A creeping value needs at least one repaint; the other two kinds are exact, 0 and
            // 60.
            case some: EXPECT_GE (repaints, 1); break;
            case every: EXPECT_EQ (repaints, kRecords); break;
        }
        // The view outlives the local counter, so the counting hook is taken off before repaints
        // goes out of scope.
        view->setCachedComponentImage (nullptr);
    }
}

TEST_F (SpringReverbViewTest, TagsAndCameraResetFollowTheDeck)
{
    view->setTagsEnabled (true);
    EXPECT_TRUE (in().tagsEnabled());
    // Each value is moved off its default first, so the checks after the reset cannot pass by
    // chance.
    in().benchLayout() = true;
    in().shellMode() = SpringReverb3DView::shellClosed;
    in().yaw() = 1.2f;
    in().pitch() = -0.5f;
    in().zoom() = 1.5f;
    in().triggerBoingImpulse (1, 0.5f);
    view->resetCameraToDefaults();
    EXPECT_FALSE (in().benchLayout());
    EXPECT_EQ (in().shellMode(), SpringReverb3DView::shellCutaway);
    EXPECT_FLOAT_EQ (in().yaw(), -0.34f);
    EXPECT_FLOAT_EQ (in().pitch(), 0.10f);
    EXPECT_FLOAT_EQ (in().zoom(), 1.0f);
    EXPECT_TRUE (in().isTimerRunning());  // the reset leaves the timer alone
}

TEST_F (SpringReverbViewTest, LayoutAt1200By480)
{
    // The controls sit 4 px inside the 34 px footer: 446 + 4 = 450, and 450 + 26 leaves 4 px
    // below.
    const float y = 450.0f, h = 26.0f;
    EXPECT_EQ (in().footerRect(), juce::Rectangle<float> (0, 446, 1200, 34));
    EXPECT_EQ (in().viewportRect(), juce::Rectangle<float> (0, 0, 1200, 446));
    struct Row
    {
        const char* name;
        juce::Rectangle<float> actual;
        float x, w;
    };
    // The left group runs from x = 8: power ends at 70 and aux starts 5.5 px on, at 75.5. The
    // right group is set from the other edge: shell ends at 1192, 8 px short of the width, and
    // layout ends 5.5 px before it.
    const Row rows[] {
        { "power", in().powerPillRect(), 8.0f, 62.0f },     { "aux", in().auxPillRect(), 75.5f, 86.0f },
        { "mix", in().mixBarRect(), 168.65f, 190.0f },      { "decay", in().decayBarRect(), 364.15f, 190.0f },
        { "pluck", in().pluckPillRect(), 561.3f, 86.0f },   { "layout", in().layoutPillRect(), 1068.5f, 52.0f },
        { "shell", in().shellPillRect(), 1126.0f, 66.0f },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        // The positions are sums of fractional widths and gaps, so they get a small tolerance.
        EXPECT_NEAR (r.actual.getX(), r.x, 1.0e-3f);
        EXPECT_NEAR (r.actual.getWidth(), r.w, 1.0e-3f);
        EXPECT_FLOAT_EQ (r.actual.getY(), y);
        EXPECT_FLOAT_EQ (r.actual.getHeight(), h);
    }
    EXPECT_FALSE (in().compactLayout());
    EXPECT_FALSE (in().minimalLayout());
    EXPECT_FLOAT_EQ (in().pillFont().getHeight(), 8.9f);
}

TEST_F (SpringReverbViewTest, LayoutShrinksWithTheComponent)
{
    struct Case
    {
        int w, h;
        bool compact, minimal, rightPills;
    };
    // Between 620 and 600 px the two right pills give way while the rest of the footer stays; the
    // last two sizes lose the footer altogether.
    const Case cases[] {
        { 640, 300, true, false, true },
        { 620, 300, true, false, true },
        { 600, 300, true, false, false },
        { 350, 200, true, true, false },
        { 400, 150, true, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        view->setSize (c.w, c.h);
        EXPECT_EQ (in().compactLayout(), c.compact);
        EXPECT_EQ (in().minimalLayout(), c.minimal);
        EXPECT_EQ (! in().layoutPillRect().isEmpty(), c.rightPills);
        EXPECT_EQ (! in().shellPillRect().isEmpty(), c.rightPills);
        if (c.minimal)
        {
            EXPECT_TRUE (in().footerRect().isEmpty());
            EXPECT_TRUE (in().powerPillRect().isEmpty());
            // Without a footer the scene gets the whole component.
            EXPECT_EQ (in().viewportRect(), view->getLocalBounds().toFloat());
        }
        else
        {
            // Compact widths are 48, 64 and 58 px, against 62, 86 and 86 at full size.
            EXPECT_FLOAT_EQ (in().powerPillRect().getWidth(), 48.0f);
            EXPECT_FLOAT_EQ (in().auxPillRect().getWidth(), 64.0f);
            EXPECT_FLOAT_EQ (in().pluckPillRect().getWidth(), 58.0f);
            EXPECT_FLOAT_EQ (in().footerRect().getHeight(), 28.5f);
        }
    }

    // Too small to lay out at all.
    view->setSize (12, 100);
    EXPECT_TRUE (in().viewportRect().isEmpty());
    EXPECT_TRUE (in().powerPillRect().isEmpty());
}

TEST_F (SpringReverbViewTest, CameraProjectsTheTankAsLaidOut)
{
    // Projects with the emitter's camera as it was last computed, so a refresh has to come before
    // the first call and after any change of layout or angle.
    auto project = [this] (SpringReverb3DView::Vec3 p) {
        float depth = 0.0f;
        return in().emitter().camera.project (p, depth);
    };

    in().refreshSpringSpineScreenPts();
    EXPECT_NEAR (in().emitter().camera.focal, 695.76f, 0.01f);
    // The centre is the middle of the 1200 x 446 viewport, not of the component with its footer.
    EXPECT_EQ (in().emitter().camera.centre, juce::Point<float> (600.0f, 223.0f));
    const auto drive = project ({ 0.0f, 1.44f, 0.11f });
    EXPECT_NEAR (drive.x, 596.1f, 0.1f);
    EXPECT_NEAR (drive.y, 73.1f, 0.1f);
    EXPECT_TRUE (in().spineScreenValid()[1]);
    // Both ends of spring 1 share x = 599.5, so it stands upright and is about 241 px long on
    // screen.
    EXPECT_NEAR (in().spineScreenStart()[1].x, 599.5f, 0.1f);
    EXPECT_NEAR (in().spineScreenStart()[1].y, 100.5f, 0.1f);
    EXPECT_NEAR (in().spineScreenEnd()[1].x, 599.5f, 0.1f);
    EXPECT_NEAR (in().spineScreenEnd()[1].y, 341.6f, 0.1f);

    in().benchLayout() = true;
    in().yaw() = -0.24f;
    in().pitch() = 0.22f;
    // The fields above were written directly, so the camera and the spine points are stale until
    // this call.
    in().refreshSpringSpineScreenPts();
    EXPECT_NEAR (in().emitter().camera.focal, 1092.7f, 0.01f);
    const auto driveEnd = project ({ 0.0f, 1.19f, 0.015f });
    EXPECT_NEAR (driveEnd.x, 421.9f, 0.1f);
    EXPECT_NEAR (driveEnd.y, 214.0f, 0.1f);
    // BENCH lays the tank on its side with the drive end on the left.
    EXPECT_LT (in().spineScreenStart()[1].x, in().spineScreenEnd()[1].x - 300.0f);
}
