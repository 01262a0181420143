/*
 * Checks a 3D rotary cabinet view through its public calls and a test access object that exposes
 * its internals. State records go in through setState, and the tests then read back the stored
 * values, readout texts, pill rectangles, camera or anchor points, or count the repaints a record
 * asked for. A mouse driver exercises the opposite path, from clicks, drags and the wheel to the
 * view's callbacks. The last test builds frames directly and counts heap calls, locks and
 * primitives. Tests start from a new view, and the repaint tests replace it for each case, so no
 * earlier picture or state carries over.
 */
#include "gui/GuiTestSupport.h"
#include "gui/ui3d/RotaryCabinet3DViewTestAccess.h"
#include "support/RealtimeGuard.h"
#include "ui3d/views/rotary/RotaryCabinet3DView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using qrv::ui3d::RotaryCabinet3DView;
using Access = qrv::ui3d::RotaryCabinet3DViewTestAccess;
using State = RotaryCabinet3DView::State;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The view sits behind a unique_ptr so that a test can swap it for a new one halfway. An Access is
// tied to one view, so inside() makes a new one per call; one kept across showNewView() would
// refer to the destroyed view.
struct RotaryView : ::testing::Test
{
    void SetUp() override
    {
        view = std::make_unique<RotaryCabinet3DView>();
        // The size matters to the tests below: at 1000 x 400 the 3D viewport is 988 x 336 at (6,
        // 31), and the expected rectangles, focal length and mouse positions rest on it.
        view->setBounds (0, 0, 1000, 400);
    }
    // A new view on screen, where a record may ask for a frame: a hidden component asks for no repaint.
    void showNewView()
    {
        // Calling SetUp() again destroys the previous view and with it the last picture that new
        // records would be measured against.
        SetUp();
        view->setVisible (true);
    }
    Access inside() const { return Access (*view); }
    std::unique_ptr<RotaryCabinet3DView> view;
};

TEST_F (RotaryView, SetStateClampsAndFormatsTheReadouts)
{
    // Indices are clamped at both ends: 5 becomes 2, -1 becomes 0 and 7 becomes 3. A negative
    // speed becomes 0.
    State s;
    s.rotarySpeedIndex = 5;
    s.micModel = -1;
    s.rotaryRoomType = 7;
    s.hornSpeedHz = -0.3f;
    view->setState (s);
    EXPECT_EQ (inside().state().rotarySpeedIndex, 2);
    EXPECT_EQ (inside().state().micModel, 0);
    EXPECT_EQ (inside().state().rotaryRoomType, 3);
    EXPECT_EQ (inside().state().hornSpeedHz, 0.0f);

    struct Case { bool rc3; int speed; float horn, drum; const char* text; };
    // With RC-3 at index 0 and the horn still, a drum at 0.4 Hz reads as coasting, while 0.02 Hz
    // is too slow for that and falls back to the pair, rounded to 0.0. Without RC-3, two speeds of
    // 0.004 Hz at index 0 read as STOP.
    const Case cases[] = {
        { true, 0, 0.0f, 0.4f, "COAST 0.4 Hz" },
        { true, 0, 0.0f, 0.02f, "0.0 / 0.0 Hz" },
        { false, 0, 0.004f, 0.004f, "STOP" },
        { false, 2, 6.7f, 5.8f, "6.7 / 5.8 Hz" },
    };
    for (const auto& c : cases)
    {
        State r;
        r.modelRc3 = c.rc3;
        r.rotarySpeedIndex = c.speed;
        r.hornSpeedHz = c.horn;
        r.drumSpeedHz = c.drum;
        view->setState (r);
        EXPECT_EQ (inside().speedText(), c.text);
    }
    State d;
    d.micDistance = 0.25f;
    d.rotarySpread = 0.8f;
    view->setState (d);
    EXPECT_EQ (inside().distanceText(), "DIST 33cm");
    EXPECT_EQ (inside().spreadText(), "SPREAD 144" + juce::String::fromUTF8 ("\xc2\xb0"));
}

TEST_F (RotaryView, NonFiniteValuesAreReadAsZeroAndAnglesKeepTheirLastValue)
{
    // This finite angle is the value the view has to hold on to. Each record in the loop is a new
    // State with a bad angle, so the 2.0 read back can only come from the view itself.
    State s;
    s.hornAngle = 2.0;
    view->setState (s);
    for (const auto bad : { kNaN, kInf, -kInf })
    {
        State b;
        b.hornSpeedHz = bad;
        b.drumSpeedHz = bad;
        b.outputMeter = bad;
        b.rotaryDrive = bad;
        b.hornAngle = (double) bad;
        view->setState (b);
        EXPECT_EQ (inside().state().hornSpeedHz, 0.0f);
        EXPECT_EQ (inside().state().outputMeter, 0.0f);
        EXPECT_DOUBLE_EQ (inside().state().hornAngle, 2.0);
        // Drawing after each bad record also runs the picture code on whatever the view kept.
        qrvtest::render (*view);
    }
    // A finite but huge speed takes another path than infinity: it is limited to 100 Hz instead of
    // being read as 0.
    State fast;
    fast.hornSpeedHz = 1.0e30f;
    view->setState (fast);
    EXPECT_EQ (inside().state().hornSpeedHz, 100.0f);
    qrvtest::render (*view);
}

TEST_F (RotaryView, ARecordPaintsWhenWhatItDrawsMovesByADrawnStep)
{
    // Each record is measured against the picture of the last frame asked for, not against the record
    // before it: a value creeping by less than a hair each record paints once it has moved by a step
    // of what is drawn from it, a value wavering within one such step paints nothing, and a turning
    // rotor paints every record. The cabinet stands still in each case but the last.
    enum Paints { none, some, every };
    struct Case
    {
        // The change function edits one State that lives through all the records of a case, so the
        // creeping cases add up with +=, while the wavering ones assign round a fixed level and
        // never drift.
        const char* what;
        bool enabled;
        float meter, hornHz;
        std::function<void (State&, int record)> change;
        Paints paints;
    };
    // Over 120 records the drive creeps by 0.006 in total, the horn by 0.006 rad and the meter by
    // 0.048. No single step would show, so a view that compared each record only with the one
    // before would never paint them. The last case turns the horn 0.8 / 60 of a turn a record,
    // about 0.084 rad, which has to show each time.
    const Case cases[] = {
        { "the drive creeping by 0.00005 a record", true, 0.0f, 0.0f, [] (State& s, int) { s.rotaryDrive += 0.00005f; }, some },
        { "the horn creeping by 0.00005 rad a record as it comes to rest", true, 0.0f, 0.0f,
          [] (State& s, int) { s.hornAngle += 0.00005; }, some },
        { "the meter creeping by 0.0004 a record", true, 0.1f, 0.0f, [] (State& s, int) { s.outputMeter += 0.0004f; }, some },
        { "the meter wavering by 0.0008 round a level", true, 0.2f, 0.0f,
          [] (State& s, int i) { s.outputMeter = 0.2f + (i % 2 == 0 ? 0.0008f : -0.0008f); }, none },
        { "the horn's speed wavering within its readout's tenth, the cabinet off", false, 0.2f, 0.72f,
          [] (State& s, int i) { s.hornSpeedHz = 0.72f + (i % 2 == 0 ? 0.002f : -0.002f); }, none },
        { "the horn turning at slow", true, 0.2f, 0.8f,
          [] (State& s, int) { s.hornAngle += 0.8 * juce::MathConstants<double>::twoPi / 60.0; }, every },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        showNewView();
        State s;
        s.rotaryEnabled = c.enabled;
        s.rotarySpeedIndex = 0;
        s.hornSpeedHz = c.hornHz;
        s.drumSpeedHz = 0.0f;
        s.outputMeter = c.meter;
        // This record sets the picture that later ones are measured against; it goes in before
        // counting starts, so its own repaint is not counted.
        view->setState (s);
        int repaints = 0;
        qrvtest::countRepaintsFromNow (*view, repaints);
        constexpr int kRecords = 120;
        for (int i = 0; i < kRecords; ++i)
        {
            c.change (s, i);
            view->setState (s);
        }
        // A creeping value has to paint at least once, with no upper limit checked; a turning
        // rotor has to ask for exactly one repaint a record.
        switch (c.paints)
        {
            case none: EXPECT_EQ (repaints, 0); break;
            case some: EXPECT_GE (repaints, 1); break;
            case every: EXPECT_EQ (repaints, kRecords); break;
        }
        // The view outlives this pass of the loop but the repaints counter does not, so the view's
        // cached image is dropped before the counter goes out of scope.
        view->setCachedComponentImage (nullptr);
    }
}

TEST_F (RotaryView, ARotorSlowingWithinADrawnStepPaintsNoFrame)
{
    // The rotors' speeds glide as after STOP, from one speed to another over the records. What is drawn
    // from them is the readout's tenth, the arcs' and the coasting ring's shades and the bend of the horn's
    // beams: a glide within a step of each paints nothing, a glide across a step of one paints.
    struct Case
    {
        const char* what;
        bool enabled, rc3;
        float meter, hornFrom, hornTo, drumFrom, drumTo;
        bool paints;
    };
    // Both ends of a glide round to the same tenth: 6.74 and 6.68 read 6.7, 0.14 and 0.06 read
    // 0.1, 0.44 and 0.36 read 0.4. A repaint can therefore come only from a shade or a beam. The
    // two glides from 1.0 to 1.02 differ only in the meter: at 0.2 the beams are drawn and bend,
    // at 0 there are none and nothing may be painted.
    const Case cases[] = {
        { "coming to rest under the readout's last step", true, false, 0.0f, 0.008f, 0.0f, 0.008f, 0.0f, false },
        { "slowing within the readout's tenth and the arcs' faintest shade", true, false, 0.0f, 0.14f, 0.06f, 0.14f, 0.06f, false },
        { "at fast, within the readout's tenth, the arcs' fullest shade and the beams' fullest bend", true, false, 0.2f, 6.74f,
          6.68f, 5.8f, 5.78f, false },
        { "the RC-3's drum coasting within its ring's faintest shade, the cabinet off", false, true, 0.0f, 0.0f, 0.0f, 0.44f, 0.36f,
          false },
        { "the arcs' shades by a step", true, false, 0.0f, 0.6f, 0.64f, 0.6f, 0.64f, true },
        { "the horn bending its beams by steps", true, false, 0.2f, 1.0f, 1.02f, 0.5f, 0.5f, true },
        { "the same glide with no beams drawn", true, false, 0.0f, 1.0f, 1.02f, 0.5f, 0.5f, false },
        { "the coasting ring's shade by a step", false, true, 0.0f, 0.0f, 0.0f, 3.0f, 3.04f, true },
    };
    constexpr int kRecords = 120;
    // A geometric glide cannot reach 0, so a rotor going from 0.008 Hz to rest shrinks to 1e-12 at
    // record 118 and jumps to exactly 0 at record 119. This covers both the tiny speeds and the
    // final stop.
    const auto glide = [] (float from, float to, int record)
    {
        // Geometric, as a rotor slows; a rotor coming to rest ends on exactly 0.
        if (to == 0.0f)
            return record == kRecords - 1 ? 0.0f : from * std::pow (1.0e-12f / from, (float) record / (float) (kRecords - 2));
        // Record 0 gives the start and record 119 the end, with a constant ratio between
        // neighbours. From 1.0 to 1.02 each record is about 0.017 percent faster than the last.
        return from * std::pow (to / from, (float) record / (float) (kRecords - 1));
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        showNewView();
        State s;
        s.rotaryEnabled = c.enabled;
        s.modelRc3 = c.rc3;
        // Only the case starting at 6.74 Hz runs at the fast index; the others use index 0.
        s.rotarySpeedIndex = c.hornFrom > 6.0f ? 2 : 0;
        s.outputMeter = c.meter;
        s.hornSpeedHz = c.hornFrom;
        s.drumSpeedHz = c.drumFrom;
        view->setState (s);
        const auto text = inside().speedText();
        int repaints = 0;
        qrvtest::countRepaintsFromNow (*view, repaints);
        for (int i = 0; i < kRecords; ++i)
        {
            s.hornSpeedHz = glide (c.hornFrom, c.hornTo, i);
            s.drumSpeedHz = glide (c.drumFrom, c.drumTo, i);
            view->setState (s);
        }
        // If this fails, the case itself is wrong: a changed readout would be a reason to paint of
        // its own, and the repaint count would no longer tell about shades and beams.
        EXPECT_EQ (inside().speedText(), text) << "each glide keeps its readout";
        if (c.paints)
            EXPECT_GE (repaints, 1);
        else
            EXPECT_EQ (repaints, 0);
        view->setCachedComponentImage (nullptr);
    }
}

TEST_F (RotaryView, LayoutAtThreeSizes)
{
    EXPECT_EQ (inside().viewportRect(), juce::Rectangle<float> (6, 31, 988, 336));
    EXPECT_FLOAT_EQ (inside().driveBarRect().getWidth(), 105.0f);
    EXPECT_FALSE (inside().micPillRects()[2].isEmpty());
    // The last microphone pill ends at 994, the viewport's right edge (6 + 988).
    EXPECT_FLOAT_EQ (inside().micPillRects()[2].getRight(), 994.0f);

    State rc3;
    rc3.modelRc3 = true;
    view->setState (rc3);
    // The RC-3 state goes in first, so this resize lays out its two speed pills: the middle one is
    // empty and the third stands 45 px right of the first. The microphone pills step by 47 px.
    view->setSize (600, 300);
    EXPECT_TRUE (inside().compactLayout());
    EXPECT_FLOAT_EQ (inside().speedPillRects()[0].getX(), 118.0f);
    EXPECT_FLOAT_EQ (inside().speedPillRects()[2].getX(), 163.0f);
    EXPECT_TRUE (inside().speedPillRects()[1].isEmpty());
    EXPECT_FLOAT_EQ (inside().micPillRects()[0].getX(), 456.0f);
    EXPECT_FLOAT_EQ (inside().micPillRects()[1].getX(), 503.0f);
    EXPECT_FLOAT_EQ (inside().micPillRects()[2].getX(), 550.0f);
    EXPECT_FLOAT_EQ (inside().roomPillRect().getX(), 372.0f);
    EXPECT_TRUE (inside().placementPillRect().isEmpty());

    view->setState (State {});
    // In the minimal layout an empty rectangle marks a control that is left out, here the pulley,
    // microphone and microphone cycle pills, while the diffuser pill and the drive bar stay.
    view->setSize (360, 200);
    EXPECT_TRUE (inside().minimalLayout());
    EXPECT_EQ (inside().viewportRect(), juce::Rectangle<float> (4, 29, 352, 140));
    EXPECT_FLOAT_EQ (inside().diffuserPillRect().getWidth(), 45.0f);
    EXPECT_TRUE (inside().pulleyPillRect().isEmpty());
    EXPECT_FLOAT_EQ (inside().driveBarRect().getWidth(), 48.0f);
    EXPECT_TRUE (inside().micPillRects()[0].isEmpty());
    EXPECT_TRUE (inside().micCyclePillRect().isEmpty());
}

TEST_F (RotaryView, CameraCacheAndProjection)
{
    inside().setupFrame();
    // The smaller product governs: 1.4 x 988 = 1383.2 against 1.54 x 336 = 517.44, so the height
    // decides and the focal length is about 527.8.
    EXPECT_NEAR (inside().camera().focal, 1.02f * std::min (1.4f * 988.0f, 1.54f * 336.0f), 1.0e-3f);
    // The margins take 12 px of the width and 64 px of the height. The focal length is then 1.02 x
    // 1.54 x 400 = 628.32, which shows that a resize alone, with no new state, refreshes the
    // camera.
    view->setSize (912, 464);  // a 900 x 400 viewport
    inside().setupFrame();
    EXPECT_NEAR (inside().camera().focal, 628.32f, 0.01f);
    view->setSize (1000, 400);
    inside().setupFrame();
    // The world origin has to land on the camera's centre, so the view turns about that point.
    const auto origin = inside().camera().projectCamera (inside().camera().toCamera ({ 0.0f, 0.0f, 0.0f }));
    EXPECT_NEAR (origin.x, inside().camera().centre.x, 1.0e-3f);
    EXPECT_NEAR (origin.y, inside().camera().centre.y, 1.0e-3f);
}

TEST_F (RotaryView, PillsBarsAndHandlesCallTheirSlots)
{
    std::vector<int> speeds, mics;
    std::vector<bool> rc3, rc2;
    std::vector<float> drives, spreads, distances;
    view->onRotarySpeedSelected = [&] (int v) { speeds.push_back (v); };
    view->onMicModelSelected = [&] (int v) { mics.push_back (v); };
    view->onRotaryRc3ModeToggled = [&] (bool v) { rc3.push_back (v); };
    view->onModelRc2Toggled = [&] (bool v) { rc2.push_back (v); };
    view->onRotaryDriveChanged = [&] (float v) { drives.push_back (v); };
    view->onRotarySpreadChanged = [&] (float v) { spreads.push_back (v); };
    view->onMicDistanceChanged = [&] (float v) { distances.push_back (v); };
    qrvtest::MouseDriver mouse (*view);

    mouse.click (inside().speedPillRects()[2].getCentre());
    EXPECT_EQ (speeds, std::vector<int> { 2 });
    mouse.click (inside().modelRc1PillRect().getCentre());  // already RC-1: nothing
    EXPECT_TRUE (rc2.empty());

    // Written straight into the state, so no callback fires. RC-3 has no middle speed, and
    // switching to it has to move index 1 to 0 as well as report RC-3 on and RC-2 off.
    inside().state().rotarySpeedIndex = 1;
    mouse.click (inside().modelRc3PillRect().getCentre());
    EXPECT_EQ (inside().state().rotarySpeedIndex, 0);
    EXPECT_EQ (rc3, std::vector<bool> { true });
    EXPECT_EQ (rc2, std::vector<bool> { false });
    EXPECT_TRUE (inside().speedPillRects()[1].isEmpty());

    mouse.click (inside().micPillRects()[1].getCentre());
    EXPECT_EQ (mics, std::vector<int> { 1 });

    const auto bar = inside().driveBarRect();
    mouse.press ({ bar.getX(), bar.getCentreY() });
    mouse.drag ({ bar.getRight(), bar.getCentreY() });
    mouse.release ({ bar.getRight(), bar.getCentreY() });
    EXPECT_FLOAT_EQ (drives.front(), 0.0f);
    EXPECT_FLOAT_EQ (drives.back(), 1.0f);

    // A microphone handle: released after 3 px it cycles the model; after 4 px it drags.
    inside().micHandlePoints()[0] = { 300.0f, 200.0f };
    // The handle was placed here by hand, so the test does not depend on where a drawn frame would
    // put it. The model stands at 1 from the pill click above, so a short press cycles it to 2.
    mouse.press ({ 300.0f, 200.0f });
    mouse.drag ({ 303.0f, 200.0f });
    mouse.release ({ 303.0f, 200.0f });
    EXPECT_EQ (mics.back(), 2);
    // The count is taken before the long drag, so an unchanged size afterwards shows that one
    // gesture cannot both move the microphones and cycle the model.
    const auto micCalls = mics.size();
    mouse.press ({ 300.0f, 200.0f });
    mouse.drag ({ 300.0f, 240.0f });
    mouse.release ({ 300.0f, 240.0f });
    EXPECT_EQ (mics.size(), micCalls);
    ASSERT_FALSE (distances.empty());
    EXPECT_GT (distances.back(), 0.25f) << "down moves the microphones away";

    // Orbit 300 px right from yaw 3.0 wraps to about -0.943.
    inside().yaw() = 3.0f;
    // 300 px at 0.0078 rad each add 2.34 to the yaw; 5.34 less a full turn is -0.943. The view
    // thereby goes from the rear to the front, and viewFromRear() has to follow the wrapped value.
    mouse.press ({ 500.0f, 300.0f });
    mouse.drag ({ 800.0f, 300.0f });
    mouse.release ({ 800.0f, 300.0f });
    EXPECT_NEAR (inside().yaw(), -0.943f, 0.002f);
    EXPECT_FALSE (inside().viewFromRear());

    inside().zoom() = 1.5f;
    mouse.wheel (1.0f, { 500.0f, 200.0f });
    EXPECT_FLOAT_EQ (inside().zoom(), 1.62f);
}

TEST_F (RotaryView, HornMouthFollowsTheRotorAngleEvenAfterHours)
{
    // The mouth runs on a circle of radius 0.74 about x = -0.34, z = 0.02 at a fixed height. At
    // angle 0 it is at (-0.34, 0.76), a quarter turn later at (0.40, 0.02).
    for (const auto theta : { 0.0, juce::MathConstants<double>::halfPi })
    {
        // Ten hours at 6.7 Hz are 241200 whole turns, about 1.5 million radians. A float that
        // large has steps of 0.125 rad, far beyond the 0.001 allowed below, so the angle has to
        // stay a double until whole turns are taken off.
        for (const auto turns : { 0.0, 2.0 * juce::MathConstants<double>::pi * 6.7 * 36000.0 })
        {
            State s;
            s.hornAngle = turns + theta;
            view->setState (s);
            qrvtest::render (*view);
            EXPECT_NEAR (inside().hornAnchor().x, -0.34f + 0.74f * (float) std::sin (theta), 1.0e-3f) << turns;
            EXPECT_NEAR (inside().hornAnchor().z, 0.02f + 0.74f * (float) std::cos (theta), 1.0e-3f) << turns;
            EXPECT_FLOAT_EQ (inside().hornAnchor().y, 1.66f);
        }
    }
}

TEST_F (RotaryView, FramesAfterTheFirstMakeNoHeapCallAndStayInBudget)
{
    if (! qrvtest::RealtimeGuard::countsHeapCalls())
        GTEST_SKIP() << "heap calls are not counted under AddressSanitizer";
    State s;
    s.rotarySpeedIndex = 2;
    s.outputMeter = 0.8f;
    s.hornSpeedHz = 6.7f;
    s.drumSpeedHz = 5.8f;
    view->setState (s);
    // Only the camera setup, the buffer's start and the scene building are measured, not the
    // component's painting. The buffer has to begin its frame before the builders submit to it.
    const auto frame = [&] {
        inside().setupFrame();
        inside().zbuffer().beginFrame (inside().viewportRect(), juce::Colours::black, juce::Colours::black);
        inside().buildScene();
    };
    // This first frame runs before any guard exists, so what it allocates to warm up is not
    // counted.
    frame();
    // Every builder's branches: each microphone set, the DI box lit, RC-2 and RC-3, the cabinet off,
    // the shell modes, a wall and a corner, ten hours of turning.
    State variants[6] = { s, s, s, s, s, s };
    variants[1].micModel = 1;
    variants[1].kestroDirectDiBlend = 0.7f;
    variants[1].rotaryPlacement = 2;
    variants[2].micModel = 2;
    variants[2].rotaryModelRc2 = true;
    variants[2].rotaryPlacement = 1;
    variants[2].rotaryRoomAmount = 0.8f;
    variants[3].rotaryEnabled = false;
    variants[3].rotaryDiffuser = false;
    variants[4].modelRc3 = true;
    variants[4].rotarySpeedIndex = 0;
    variants[4].drumSpeedHz = 0.4f;
    variants[5].hornAngle = 2.0 * juce::MathConstants<double>::pi * 6.7 * 36000.0 + 0.3;
    variants[5].drumAngle = -2.0 * juce::MathConstants<double>::pi * 5.8 * 36000.0 - 0.2;
    // Each variant is built in one shell mode, i % 3, so each mode gets two variants: 0 and 3, 1
    // and 4, 2 and 5. A branch that needs another pairing is not reached here.
    for (int i = 0; i < 6; ++i)
    {
        view->setState (variants[i]);
        inside().shellMode() = i % 3;
        // The guard starts after setState and the mode change, so the no-heap, no-lock rule is
        // checked for the frame alone.
        qrvtest::RealtimeGuard guard;
        frame();
        EXPECT_EQ (guard.heapCalls(), 0) << i;
        EXPECT_EQ (guard.locks(), 0) << i;
        // The lower bound keeps an empty or nearly empty scene from passing the heap and budget
        // checks.
        EXPECT_GT (inside().zbuffer().getOpaqueTriCount(), 500) << i;
        EXPECT_LT (inside().zbuffer().getOpaqueTriCount(), qrv::ui3d::SoftwareZBuffer3D::kOpaqueTriBudget) << i;
        EXPECT_LT (inside().zbuffer().getTransPrimCount(), qrv::ui3d::SoftwareZBuffer3D::kTransPrimBudget) << i;
    }
}

} // namespace
