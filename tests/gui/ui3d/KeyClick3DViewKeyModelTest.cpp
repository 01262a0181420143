/*
 * Checks how the view turns records of held keys and auditioned notes into a key window, key
 * travel, contact makes and breaks, flashes and sparks, and when it repaints or lets its timer
 * stop. Some tests go through setState, where elapsed clock time decides the step. Others write
 * state() directly, call syncPolyphonicKeyMask to take the mask over, and then call stepSimulation
 * with a step length of their own. Three number spaces meet here: a key index is the MIDI note
 * less 36, and a window slot is the key index less the window origin, so note 60 is key 24 and
 * slot 0 at origin 24.
 */
#include "KeyClick3DViewTestSupport.h"
#include "gui/GuiTestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using qrv::ui3d::KeyClick3DView;
using qrv::ui3d::KeyClick3DViewTestAccess;
using qrvtest::KeyClickViewTest;

namespace
{
// Reads one bit of the mask of lit slots, so the slot counts from the window's origin and is not a
// key index.
bool slotLit (KeyClick3DView& view, int slot)
{
    return ((KeyClick3DViewTestAccess (view).visibleKeyMask() >> slot) & 1u) != 0;
}
} // namespace

// A key outside the window is folded by octaves onto a slot: at origin 36, key 60 is 24 above and
// lands on 12, and key 5 is 31 below and lands on 5. In the rows with a mask lastKeyIndex is 24,
// which lies in the window at origin 24, so an origin of 36 can only come from the mask.
TEST_F (KeyClickViewTest, KeyWindowFollowsTheMaskAsOneTable)
{
    struct Case
    {
        const char* what;
        std::vector<std::vector<int>> masks;   // successive records' held keys
        bool anyKeyActive;
        int lastKeyIndex;
        int origin;
        int litSlot;
    };
    const Case cases[] = {
        { "no mask, a key active: the last key lights", { {} }, true, 30, 24, 6 },
        { "key 60 alone folds onto slot 12", { { 60 } }, true, 24, 36, 12 },
        { "key 40 alone moves the window", { { 40 } }, true, 24, 36, 4 },
        { "adding key 5 keeps the window and lights its note name", { { 40 }, { 40, 5 } }, true, 24, 36, 5 },
    };
    for (const auto& c : cases)
    {
        // A new view for each row, since the window keeps its place between records. The masks
        // within a row go to the same view, which is how the last row shows that adding key 5 does
        // not move a window key 40 has set.
        KeyClick3DView fresh;
        for (const auto& keys : c.masks)
        {
            KeyClick3DView::State s;
            for (auto k : keys)
                s.activeKeyMask |= std::uint64_t { 1 } << k;
            s.anyKeyActive = c.anyKeyActive;
            s.lastKeyIndex = c.lastKeyIndex;
            fresh.setState (s);
        }
        EXPECT_EQ (KeyClick3DViewTestAccess (fresh).keyWindowOrigin(), c.origin) << c.what;
        EXPECT_TRUE (slotLit (fresh, c.litSlot)) << c.what;
    }
}

// The audition is held by the view itself and is in no record's mask, yet it must count as a held
// key and light its slot.
TEST_F (KeyClickViewTest, AuditionNoteJoinsTheMaskAndSkewFollowsTheStrike)
{
    view.setState (KeyClick3DView::State {});
    inside.startAuditionKey (36 + 24 + 7, 1.0f);   // G in the default window
    EXPECT_TRUE (slotLit (view, 7));
    EXPECT_EQ (inside.heldKeyCount(), 1);

    // h = (1 - vel) 0.62 + strike vel, so a hard strike at full velocity-to-speed gives h 1: 0.9 ms.
    auto s = KeyClick3DView::State {};
    s.velToClick = 1.0f;
    view.releaseAuditionKeyIfHeld();
    view.setState (s);
    inside.startAuditionKey (36 + 24 + 9, 1.0f);
    EXPECT_NEAR (inside.contactSkewMs(), 0.9f, 1e-5f);
    inside.startAuditionKey (36 + 24 + 11, 0.1f);
    // With velToClick at 1, h is the strike alone, here 0.1, so the skew is 5.8 - 0.49 = 5.31 ms:
    // a softer strike spreads the contacts further apart in time.
    EXPECT_NEAR (inside.contactSkewMs(), 5.8f - 4.9f * 0.1f, 1e-5f);
}

// The peak rises by 0.5 between two records with no key held, so the last key, 26, pulses at slot
// 26 - 24 = 2. The pulse moves the key without lighting it: the visible mask stays 0.
TEST_F (KeyClickViewTest, PeakRiseWithNoKeyPulsesTheLastKeysSlot)
{
    auto s = KeyClick3DView::State {};
    s.lastKeyIndex = 26;
    tick (s);
    s.keyClickPeakLevel = 0.5f;
    tick (s);
    EXPECT_EQ (inside.visibleKeyMask(), 0u);
    EXPECT_GT (inside.keyPulse()[2], 0.0f);
    EXPECT_LE (inside.keyPulse()[2], 0.085f);
    EXPECT_GT (inside.keyTravel()[2], 0.0f);

    // A rise of 0.2 or less is no new click.
    KeyClick3DView calm;
    auto quiet = s;
    quiet.keyClickPeakLevel = 0.2f;
    calm.setState (quiet);
    EXPECT_EQ (KeyClick3DViewTestAccess (calm).keyPulse()[2], 0.0f);
}

// With h as in the skew test, the three rows fit a last make point of 0.804 - 0.304 h. Row one has
// velToClick 0, so h is 0.62 whatever the strike, and gives 0.6155; h 0.1 gives 0.7736 and h 1
// gives 0.5.
TEST_F (KeyClickViewTest, PressedKeyReachesFullTravelAndContactsMakeInOrder)
{
    struct Case
    {
        float velToClick, strike, lastMakePoint;
    };
    // Contact 0 always makes at 0.42; the spread of the others follows the strike.
    const Case cases[] = { { 0.0f, 0.8f, 0.6155f }, { 1.0f, 0.1f, 0.7736f }, { 1.0f, 1.0f, 0.5f } };
    for (const auto& c : cases)
    {
        KeyClick3DView v;
        const KeyClick3DViewTestAccess vInside (v);
        auto s = KeyClick3DView::State {};
        s.velToClick = c.velToClick;
        s.lastKeyVelocity = c.strike;
        // Written past setState, so that no clock-driven step runs and the loops below own all the
        // movement. The sync with an empty mask already sets the make points from the strike,
        // before any key goes down.
        vInside.state() = s;
        vInside.syncPolyphonicKeyMask (c.strike, false);
        EXPECT_NEAR (vInside.makePoint (0), 0.42f, 1e-4f);
        EXPECT_NEAR (vInside.makePoint (8), c.lastMakePoint, 1e-4f);

        s.activeKeyMask = std::uint64_t { 1 } << 24;
        vInside.state() = s;
        vInside.syncPolyphonicKeyMask (c.strike, false);
        // The step at which each contact makes: a lower make point never makes later.
        std::array<int, 9> madeAt;
        // -1 marks a contact not yet seen to make; the first step that shows it made is kept and
        // later ones do not overwrite it.
        madeAt.fill (-1);
        for (int step = 0; step < 60; ++step)
        {
            vInside.stepSimulation (1.0f / 60.0f);
            for (int j = 0; j < 9; ++j)
                if (vInside.contactMade()[0][(size_t) j] && madeAt[(size_t) j] < 0)
                {
                    madeAt[(size_t) j] = step;
                    EXPECT_GE (vInside.keyTravel()[0], vInside.makePoint (j));
                }
        }
        EXPECT_NEAR (vInside.keyTravel()[0], 1.0f, 0.01f);

        // Clearing the mask alone releases nothing in this test; the sync after it hands the
        // change to the key model.
        vInside.state().activeKeyMask = 0;
        vInside.syncPolyphonicKeyMask (c.strike, false);
        std::array<int, 9> brokeAt;
        brokeAt.fill (-1);
        for (int step = 0; step < 90; ++step)
        {
            vInside.stepSimulation (1.0f / 60.0f);
            for (int j = 0; j < 9; ++j)
                if (! vInside.contactMade()[0][(size_t) j] && brokeAt[(size_t) j] < 0)
                    brokeAt[(size_t) j] = step;
        }
        for (int a = 0; a < 9; ++a)
            for (int b = 0; b < 9; ++b)
                if (vInside.makePoint (a) < vInside.makePoint (b))
                {
                    // Equality is allowed because a step of 1/60 s can carry the key past several
                    // make points at once. The order without ties is left to the test with steps
                    // of a millisecond.
                    EXPECT_LE (madeAt[(size_t) a], madeAt[(size_t) b]);
                    EXPECT_GE (brokeAt[(size_t) a], brokeAt[(size_t) b]) << "breaks run in reverse";
                }
        // A -1 left in the array would mean a contact still made after 90 steps, or 1.5 s, of
        // release.
        EXPECT_EQ (*std::min_element (brokeAt.begin(), brokeAt.end()) >= 0, true);
    }
}

TEST_F (KeyClickViewTest, SlowPressMakesContactsOneByOneInMakePointOrder)
{
    // Steps of a millisecond pass every make point apart.
    auto s = KeyClick3DView::State {};
    s.velToClick = 0.0f;
    s.activeKeyMask = std::uint64_t { 1 } << 24;
    inside.state() = s;
    inside.syncPolyphonicKeyMask (0.8f, false);
    std::vector<int> order;
    for (int step = 0; step < 600; ++step)
    {
        // The contacts as they were before the step, so that only those that make within it are
        // added to the order.
        const auto before = inside.contactMade()[0];
        inside.stepSimulation (0.001f);
        for (int j = 0; j < 9; ++j)
            if (inside.contactMade()[0][(size_t) j] && ! before[(size_t) j])
                order.push_back (j);
    }
    // Make points do not rise with the contact's number: contact 0 comes first and 8 last, but 4
    // makes before 1. Contacts making in the same step would be listed by number, so a step too
    // coarse could change this list.
    EXPECT_EQ (order, (std::vector<int> { 0, 2, 4, 1, 6, 3, 5, 7, 8 }));
}

// Sparks need a powered motor turning fast enough, and either a drawbar pulled out or an audition,
// which sparks even with all drawbars in.
TEST_F (KeyClickViewTest, SparksNeedTheRunningMotorAndADrivenBusbar)
{
    struct Case
    {
        const char* what;
        bool motorPowered;
        float rpm;
        bool drawbarsIn;
        bool audition;
        bool sparks;
    };
    const Case cases[] = {
        { "running, drawbars out", true, 1200.0f, false, false, true },
        { "motor off", false, 1200.0f, false, false, false },
        { "motor at 20 RPM", true, 20.0f, false, false, false },
        { "drawbars all in, keys only", true, 1200.0f, true, false, false },
        { "drawbars all in, audition held", true, 1200.0f, true, true, true },
    };
    for (const auto& c : cases)
    {
        KeyClick3DView v;
        const KeyClick3DViewTestAccess vInside (v);
        auto s = KeyClick3DView::State {};
        s.motorPowered = c.motorPowered;
        s.motorRpm = c.rpm;
        if (c.drawbarsIn)
            s.upperDrawbarSteps.fill (0);
        // Both branches press the same key, as note 60 is key 24. The mask stays empty for the
        // audition, so that the sparks in that row come from the audition alone.
        s.activeKeyMask = c.audition ? 0 : std::uint64_t { 1 } << 24;
        vInside.state() = s;
        if (c.audition)
            vInside.startAuditionKey (60, 0.9f);
        else
            vInside.syncPolyphonicKeyMask (0.9f, false);
        // Highest values over 20 steps, a third of a second, because flashes and sparks die away
        // and the last step alone could miss them.
        auto maxSpark = 0.0f;
        auto maxFlash = 0.0f;
        for (int step = 0; step < 20; ++step)
        {
            vInside.stepSimulation (1.0f / 60.0f);
            for (const auto& contacts : vInside.contactSpark())
                for (auto spark : contacts)
                    maxSpark = std::max (maxSpark, spark);
            for (const auto& contacts : vInside.contactFlash())
                for (auto flash : contacts)
                    maxFlash = std::max (maxFlash, flash);
        }
        EXPECT_EQ (maxSpark > 0.0f, c.sparks) << c.what;
        // Asked of the rows without sparks too: it proves their contacts did make, so the missing
        // spark comes from the motor or the drawbars and not from a key that never moved.
        EXPECT_GT (maxFlash, 0.0f) << c.what << ": contacts still make and flash";
    }
}

// With all drawbars in, only the audition drives the sparks, so its release sets a latch that
// outlives the held note. The latch lasts until the sync sees a newly pressed key, here key 30.
TEST_F (KeyClickViewTest, LatchedSoloClickKeepsSparkingAfterItsRelease)
{
    auto s = KeyClick3DView::State {};
    s.upperDrawbarSteps.fill (0);
    view.setState (s);
    inside.startAuditionKey (60, 0.9f);
    view.releaseAuditionKeyIfHeld();
    EXPECT_TRUE (inside.soloClickLatched());
    inside.state().activeKeyMask = std::uint64_t { 1 } << 30;
    inside.syncPolyphonicKeyMask (0.9f, false);   // a fresh key press ends the latch
    EXPECT_FALSE (inside.soloClickLatched());
}

TEST_F (KeyClickViewTest, StepLengthRulesAndCameraGlide)
{
    view.setState (KeyClick3DView::State {});
    inside.cameraYawGoal() = 0.44f;
    const auto yaw0 = inside.cameraYaw();
    const auto tick0 = inside.lastTickMs();

    clock.advance (3.0);   // under 3.5 ms: no step, strings and repaint only
    view.setState (KeyClick3DView::State {});
    EXPECT_EQ (inside.cameraYaw(), yaw0);
    // The skipped step must leave the last tick time alone. The 3 ms then still count, and the
    // next advance of 197 ms makes a full 200 ms since the last step.
    EXPECT_EQ (inside.lastTickMs(), tick0);

    clock.advance (197.0);   // a 200 ms stall steps 50 ms
    view.setState (KeyClick3DView::State {});
    // The glide covers 1 - exp (-15 dt) of the remaining way. With dt held to 0.05 s that is 1 -
    // exp (-0.75), about 53 percent of the distance to 0.44.
    const auto expected = yaw0 + (0.44f - yaw0) * (1.0f - std::exp (-15.0f * 0.05f));
    EXPECT_NEAR (inside.cameraYaw(), expected, 1e-5f);
    // The tick time moves to now and not by the 50 ms stepped, so the other 150 ms of the stall
    // are dropped and do not come back as extra steps.
    EXPECT_EQ (inside.lastTickMs(), clock.now());

    const auto before = inside.cameraYaw();
    timerFrame();
    EXPECT_NEAR (inside.cameraYaw(), before + (0.44f - before) * (1.0f - std::exp (-15.0f / 60.0f)), 1e-4f);
}

TEST_F (KeyClickViewTest, TimerRunsWhileAnythingMovesAndStopsWhenSettled)
{
    EXPECT_FALSE (view.isTimerRunning()) << "no timer after construction";

    // Plays frames by hand until the view stops its own timer. The limit of 2000 ends the loop if
    // it never does, and the check after the call then fails.
    const auto settle = [this] {
        int ticks = 0;
        while (view.isTimerRunning() && ticks < 2000)
        {
            timerFrame();
            ++ticks;
        }
        return ticks;
    };

    tick (withKeys ({ 28 }));
    EXPECT_TRUE (view.isTimerRunning()) << "setState starts it";
    // A held key settles at the key bed; contacts stop flashing and sparking.
    const auto heldTicks = settle();
    EXPECT_FALSE (view.isTimerRunning());
    EXPECT_GT (heldTicks, 10);
    EXPECT_LT (heldTicks, 400);
    // Key 28 is slot 4 in the window at origin 24.
    EXPECT_NEAR (inside.keyTravel()[4], 1.0f, 0.01f);

    view.resetCameraToDefaults();
    EXPECT_TRUE (view.isTimerRunning()) << "RESET starts it";
    settle();

    inside.startAuditionKey (60, 0.8f);
    EXPECT_TRUE (view.isTimerRunning()) << "an audition starts it";
    // The audition is still held here: a held key at rest must not keep the timer running.
    settle();
    EXPECT_FALSE (view.isTimerRunning());
}

TEST_F (KeyClickViewTest, ARecordChangingUnderOneDrawnStepPaintsNoFrame)
{
    // The deck's record changes on every tick by less than the picture shows: the click's peak as it
    // creeps up or dies away, a turning motor's speed, the velocity within a step of the strike. Over
    // settled keys no frame is asked for; a change the player can see is.
    using State = KeyClick3DView::State;
    // Swings between +by and -by on alternate ticks, so neighbouring records differ by twice the
    // amount: 0.003 for the velocity within a step, 0.02 for whole steps.
    const auto waver = [] (int tick, float by) { return tick % 2 == 0 ? by : -by; };
    struct Case
    {
        const char* what;
        std::function<void (State&, int tick)> vary;
        int fewestFrames;  // 0: none at all
    };
    // The creeping peak reaches 0.24 at tick 120, more than the 0.2 that counts as a click, but
    // rises only 0.002 from record to record, so it must not strike. The motor row reaches 0 RPM
    // at tick 60. In the last row the velocity changes visibly on all 120 ticks, hence at least
    // 120 frames.
    const Case cases[] = {
        { "the click's peak creeping up", [] (State& s, int t) { s.keyClickPeakLevel = 0.002f * (float) t; }, 0 },
        { "the click's peak dying away", [] (State& s, int t) { s.keyClickPeakLevel = 0.0025f * std::exp (-0.05f * (float) t); }, 0 },
        // A loud peak strikes its key once while the keys settle; held or dying away it shows nothing more.
        { "a loud click's peak held", [] (State& s, int) { s.keyClickPeakLevel = 0.6f; }, 0 },
        { "a loud click's peak dying away", [] (State& s, int t) { s.keyClickPeakLevel = 0.6f * std::exp (-0.02f * (float) t); }, 0 },
        { "a click heard again", [] (State& s, int t) { s.keyClickPeakLevel = t == 60 ? 0.5f : 0.0f; }, 1 },
        { "a turning motor's speed wavering", [waver] (State& s, int t) { s.motorRpm = 1200.0f + waver (t, 2.0f); }, 0 },
        { "the motor running down to a stop", [] (State& s, int t) { s.motorRpm = std::max (0.0f, 1200.0f - 20.0f * (float) t); }, 1 },
        { "the velocity wavering within a step", [waver] (State& s, int t) { s.lastKeyVelocity = 0.6f + waver (t, 0.0015f); }, 0 },
        { "the velocity moving by whole steps", [waver] (State& s, int t) { s.lastKeyVelocity = 0.6f + waver (t, 0.01f); }, 120 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KeyClick3DView v;
        v.setBounds (0, 0, 1180, 381);
        v.setVisible (true);  // a hidden component asks for no repaint
        const KeyClick3DViewTestAccess vInside (v);
        State s;
        s.velToClick = 1.0f;  // the strike is the velocity
        const auto record = [&] (int t)
        {
            c.vary (s, t);
            clock.advance (1000.0 / 60.0);
            v.setState (s);
            if (v.isTimerRunning())
                vInside.timerCallback();
        };
        // The timer is stopped after construction, so the first ten records go in regardless; from
        // then on the loop waits for the view to settle, for at most 600 records.
        for (int i = 0; i < 600 && (i < 10 || v.isTimerRunning()); ++i)
            record (0);  // the keys and the camera settle
        ASSERT_FALSE (v.isTimerRunning());

        int repaints = 0;
        // Counting starts only once the view is at rest, or the frames of the settling would be
        // taken for frames the varying record asked for.
        qrvtest::countRepaintsFromNow (v, repaints);
        for (int t = 1; t <= 120; ++t)
            record (t);
        if (c.fewestFrames == 0)
        {
            EXPECT_EQ (repaints, 0);
            EXPECT_FALSE (v.isTimerRunning());
        }
        else
        {
            EXPECT_GE (repaints, c.fewestFrames);
        }
        v.setCachedComponentImage (nullptr);
    }
}

// One view goes through both passes, and the release starts from the pressed key the first pass
// left settled. The peak stays at 0.6 in both, so the timer has to stop in spite of it.
TEST_F (KeyClickViewTest, AStrokePaintsEveryStepThatMovesItUntilItSettles)
{
    // The deck holds the click's loud peak for the whole stroke: the keys, flashes and sparks paint,
    // the peak alone does not keep the timer once they are still.
    view.setVisible (true);
    auto s = withKeys ({ 28 });
    s.keyClickPeakLevel = 0.6f;
    int repaints = 0;
    view.setCachedComponentImage (new qrvtest::RepaintCounter (repaints));
    for (const bool held : { true, false })
    {
        SCOPED_TRACE (held ? "pressed" : "released");
        if (! held)
        {
            s.activeKeyMask = 0;
            s.anyKeyActive = false;
        }
        tick (s);
        ASSERT_TRUE (view.isTimerRunning());
        int movingSteps = 0, paintedSteps = 0;
        for (int i = 0; i < 2000 && view.isTimerRunning(); ++i)
        {
            // Copies taken before the frame, compared with the values after it: a step counts as
            // moving if travel, flash or spark changed anywhere.
            const auto travel = inside.keyTravel();
            const auto flash = inside.contactFlash();
            const auto spark = inside.contactSpark();
            const auto before = repaints;
            timerFrame();
            if (inside.keyTravel() != travel || inside.contactFlash() != flash || inside.contactSpark() != spark)
            {
                ++movingSteps;
                paintedSteps += repaints > before ? 1 : 0;
            }
        }
        EXPECT_FALSE (view.isTimerRunning());
        EXPECT_GT (movingSteps, 10);
        EXPECT_EQ (paintedSteps, movingSteps);
    }
    // The view belongs to the fixture and outlives the local count, so the counter that writes to
    // it has to go before the test returns.
    view.setCachedComponentImage (nullptr);
}

TEST_F (KeyClickViewTest, HiddenViewReleasesItsAuditionAndStopsItsTimer)
{
    qrvtest::SlotRecorder recorder (view);
    view.setVisible (true);
    auto s = KeyClick3DView::State {};
    s.keyClickPeakLevel = 0.5f;   // a peak frozen by the last record would never let the timer stop
    tick (s);
    inside.startAuditionKey (60, 0.8f);
    view.setVisible (false);
    EXPECT_FALSE (view.isTimerRunning());
    EXPECT_FALSE (inside.auditionHeld());
    EXPECT_EQ (recorder.auditions (false), 1);

    tick (s);
    // The view is still hidden at this point; a new record starts the timer all the same.
    EXPECT_TRUE (view.isTimerRunning()) << "the next record starts it again";
}

// Two rules apply. A float that is not finite falls back to the default of its field, or to 0 for
// the peak, while an integer out of range goes to the nearest limit: key -5 to 0 and 99 to 60, era
// 9 to 3, drawbar step 12 to 8.
TEST_F (KeyClickViewTest, NonFiniteAndOutOfRangeRecordsAreClamped)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    const KeyClick3DView::State defaults;

    auto s = KeyClick3DView::State {};
    s.keyClickLevel = nan;
    s.clickColor = inf;
    s.clickScrub = -inf;
    s.clickRelease = nan;
    s.velToClick = nan;
    s.motorRpm = inf;
    s.lastKeyVelocity = nan;
    s.keyClickPeakLevel = nan;
    s.lastKeyIndex = -5;
    s.capacitorEra = 9;
    s.upperDrawbarSteps.fill (12);
    s.activeKeyMask = ~std::uint64_t { 0 };
    s.anyKeyActive = true;
    tick (s);

    EXPECT_EQ (inside.state().keyClickLevel, defaults.keyClickLevel);
    EXPECT_EQ (inside.state().clickColor, defaults.clickColor);
    EXPECT_EQ (inside.state().clickScrub, defaults.clickScrub);
    EXPECT_EQ (inside.state().motorRpm, defaults.motorRpm);
    EXPECT_EQ (inside.state().keyClickPeakLevel, 0.0f);
    EXPECT_EQ (inside.state().lastKeyIndex, 0);
    EXPECT_EQ (inside.state().capacitorEra, 3);
    EXPECT_EQ (inside.state().upperDrawbarSteps[4], 8);
    // All 64 bits were set, but there are only 61 keys, so bits 61 to 63 must be cleared or the
    // held count would come to 64.
    EXPECT_EQ (inside.state().activeKeyMask >> 61, 0u);
    EXPECT_EQ (inside.heldKeyCount(), 61);

    s.lastKeyIndex = 99;
    s.motorRpm = -inf;
    tick (s);
    EXPECT_EQ (inside.state().lastKeyIndex, 60);
    EXPECT_EQ (inside.state().motorRpm, defaults.motorRpm);

    // Five seconds of frames, since a bad value that slipped into the state would show in travel,
    // sparks or peak hold only after stepping.
    for (int i = 0; i < 300; ++i)
        timerFrame();
    for (int i = 0; i < KeyClick3DView::kNumWindowSlots; ++i)
    {
        EXPECT_TRUE (std::isfinite (inside.keyTravel()[(size_t) i]));
        for (int j = 0; j < 9; ++j)
            EXPECT_TRUE (std::isfinite (inside.contactSpark()[(size_t) i][(size_t) j]));
    }
    EXPECT_TRUE (std::isfinite (inside.peakHold()));

    // Released, everything settles and the timer stops.
    tick (KeyClick3DView::State {});
    for (int i = 0; i < 2000 && view.isTimerRunning(); ++i)
        timerFrame();
    EXPECT_FALSE (view.isTimerRunning());
}

TEST_F (KeyClickViewTest, TenHoursOfStepsKeepThePhaseWrappedAndStepping)
{
    constexpr float kTwoPi = 6.28318530718f;
    // The step between two wrapped phases. It works because a step is shorter than a full turn:
    // from 5.0, a step of 3.5 wraps to about 2.217, the difference is -2.783, and adding a turn
    // gives 3.5 again.
    const auto stepOf = [] (float before, float after) {
        auto d = after - before;
        if (d < 0.0f)
            d += kTwoPi;
        return d;
    };
    auto before = inside.runPhase();
    inside.stepSimulation (1.0f / 60.0f);
    const auto firstStep = stepOf (before, inside.runPhase());
    EXPECT_NEAR (firstStep, 210.0f / 60.0f, 1e-4f);

    // 2,160,000 steps of 3.5 radians. Unwrapped, the phase would reach about 7.56 million, where
    // neighbouring floats lie 0.5 apart and a step could no longer be held to the 1e-4 checked at
    // the end.
    const long steps = 10L * 3600L * 60L;
    for (long n = 0; n < steps; ++n)
    {
        inside.stepSimulation (1.0f / 60.0f);
        ASSERT_GE (inside.runPhase(), 0.0f);
        ASSERT_LT (inside.runPhase(), kTwoPi);
    }
    before = inside.runPhase();
    inside.stepSimulation (1.0f / 60.0f);
    EXPECT_NEAR (stepOf (before, inside.runPhase()), firstStep, 1e-4f);
}
