/*
 * Checks the console view from the outside in: tests feed it state records on a controlled clock
 * or drive it with a simulated mouse, then read the resulting animation, camera and hit-test
 * values through the access object. Time moves the picture only when a record arrives, so each
 * expected value follows from the gap between records. Camera tests separate the current pose,
 * which drags change at once, from the goal that later records ease it towards. Cases that need
 * untouched state build their own view, because followers, phases and camera pose carry over from
 * one record to the next.
 */
#include "ConsoleInteriorFixture.h"

#include <cmath>
#include <functional>

using namespace qrvtest;

namespace
{
constexpr float kTwoPi = juce::MathConstants<float>::twoPi;
} // namespace

TEST_F (ConsoleInteriorTest, DefaultCameraProjectsTheAssembliesWhereTheyBelong)
{
    // Must run before the projections below, since it fills the frame camera they are checked
    // against. For a view of 1180 by 381 the expected numbers work out as 1180 / 2 = 590 for
    // centre x, 0.515 * 381 = 196.215 for centre y and 1.54 * 381 = 586.74 for the focal length.
    inside.setupCameraBasis();
    EXPECT_NEAR (inside.frameCamera().focal, 586.74f, 0.01f);
    EXPECT_NEAR (inside.frameCamera().centre.x, 590.0f, 1e-3f);
    EXPECT_NEAR (inside.frameCamera().centre.y, 196.215f, 1e-3f);

    struct Case
    {
        const char* name;
        ConsoleAccess::Vec3 world;
        float x, y;
    };
    // Screen y grows downwards while world y grows upwards: the upper switchbox at world y 1.32
    // lands at 67.6, and the socket at -1.26 lands at 332.8.
    const Case cases[] = {
        { "shaft middle", { 0.0f, 0.52f, -0.06f }, 589.6f, 146.0f },
        { "scanner hub", { -2.92f, 0.52f, -0.06f }, 304.2f, 148.9f },
        { "six-pin socket", { 1.95f, -1.26f, 0.807f }, 789.6f, 332.8f },
        { "reverb tank", { 3.26f, -0.62f, 0.18f }, 887.6f, 249.4f },
        { "TP-91 chassis", { 0.28f, -1.14f, 0.08f }, 615.9f, 297.6f },
        { "upper switchbox", { -0.82f, 1.32f, -0.68f }, 512.5f, 67.6f },
    };
    for (const auto& c : cases)
    {
        float depth = 0.0f;
        // The call returns the screen point and writes the depth through its second argument, so
        // depth is only meaningful after it.
        const auto p = inside.project (c.world, depth);
        EXPECT_NEAR (p.x, c.x, 0.1f) << c.name;
        EXPECT_NEAR (p.y, c.y, 0.1f) << c.name;
        EXPECT_GT (depth, 0.22f) << c.name;
    }
}

// Each case changes one field of a fresh quiet record and reads it back from the view's stored
// state, so a wrong limit points at a single field.
TEST_F (ConsoleInteriorTest, SetStateClampsEveryFieldAsItEnters)
{
    struct Case
    {
        const char* name;
        std::function<void (ConsoleView::State&)> set;
        std::function<float (const ConsoleView::State&)> get;
        float expected;
    };
    // Two kinds of rule are mixed here. Levels, indices and speeds stop at a limit, such as
    // motorSpeed 2 becoming 1.35. Phases wrap instead: scannerPhase counts whole turns, so 3.25
    // becomes 0.25 and -0.25 becomes 0.75, while shaft and wheel phases are in radians, so 7
    // becomes 7 - 2 pi, about 0.717, and -1 becomes about 5.283.
    const Case cases[] = {
        { "motorSpeed 2", [] (auto& s) { s.motorSpeed = 2.0f; }, [] (auto& s) { return s.motorSpeed; }, 1.35f },
        { "scannerPhase 3.25", [] (auto& s) { s.scannerPhase = 3.25f; }, [] (auto& s) { return s.scannerPhase; }, 0.25f },
        { "scannerPhase -0.25", [] (auto& s) { s.scannerPhase = -0.25f; }, [] (auto& s) { return s.scannerPhase; }, 0.75f },
        { "vibratoModeIndex 9", [] (auto& s) { s.vibratoModeIndex = 9; }, [] (auto& s) { return (float) s.vibratoModeIndex; }, 5.0f },
        { "wheel activity 1.5", [] (auto& s) { s.wheelActivity[7] = 1.5f; }, [] (auto& s) { return s.wheelActivity[7]; }, 1.0f },
        { "key count -3", [] (auto& s) { s.activeKeyCount = -3; }, [] (auto& s) { return (float) s.activeKeyCount; }, 0.0f },
        { "capacitorEra 7", [] (auto& s) { s.capacitorEra = 7; }, [] (auto& s) { return (float) s.capacitorEra; }, 3.0f },
        { "voicingPresetIndex -1", [] (auto& s) { s.voicingPresetIndex = -1; }, [] (auto& s) { return (float) s.voicingPresetIndex; }, 0.0f },
        { "swell 1.2", [] (auto& s) { s.swellPosition = 1.2f; }, [] (auto& s) { return s.swellPosition; }, 1.0f },
        { "start contact -1", [] (auto& s) { s.motorStartContact = -1.0f; }, [] (auto& s) { return s.motorStartContact; }, 0.0f },
        { "horn -3", [] (auto& s) { s.hornSpeedHz = -3.0f; }, [] (auto& s) { return s.hornSpeedHz; }, 0.0f },
        { "horn 1000", [] (auto& s) { s.hornSpeedHz = 1000.0f; }, [] (auto& s) { return s.hornSpeedHz; }, 40.0f },
        { "shaft 7", [] (auto& s) { s.shaftPhase = 7.0; }, [] (auto& s) { return (float) s.shaftPhase; }, 7.0f - kTwoPi },
        { "wheel phase -1", [] (auto& s) { s.wheelRotationPhase[3] = -1.0f; }, [] (auto& s) { return s.wheelRotationPhase[3]; },
          kTwoPi - 1.0f },
    };
    for (const auto& c : cases)
    {
        auto s = quietState();
        c.set (s);
        tick (s);
        EXPECT_NEAR (c.get (inside.currentState()), c.expected, 1e-5f) << c.name;
    }
}

// Three gaps cover the whole rule: no earlier record to measure from, a gap above the upper limit
// and a gap below the lower one.
TEST_F (ConsoleInteriorTest, FrameTimeIsTheClampedGapBetweenTicks)
{
    auto s = quietState();
    s.hornSpeedHz = 1.0f;  // the horn angle integrates the frame time: 2 pi per second
    tick (s);
    EXPECT_NEAR (inside.hornRotorAngle(), kTwoPi / 60.0f, 1e-5f) << "the first tick ever steps 1/60 s";

    const float before = inside.hornRotorAngle();
    tick (s, 200.0);
    // Without the cap a stall would show as a leap. At one revolution per second the 200 ms gap
    // would turn the horn 1.257 radians; held to 0.08 s it turns about 0.503.
    EXPECT_NEAR (inside.hornRotorAngle() - before, kTwoPi * 0.08f, 1e-5f) << "a 200 ms gap steps only 0.08 s";

    const float later = inside.hornRotorAngle();
    // The lower limit keeps the step above zero: 0.2 ms counts as 1 ms, which turns the horn by
    // about 0.0063 radians.
    tick (s, 0.2);
    EXPECT_NEAR (inside.hornRotorAngle() - later, kTwoPi * 0.001f, 1e-5f) << "ticks 0.2 ms apart step 1 ms";
}

TEST_F (ConsoleInteriorTest, AnimationFollowsTheRecordAtItsRates)
{
    const float dt = 1.0f / 60.0f;
    auto s = quietState();
    s.outputMeter = 1.0f;
    s.percussionBusLevel = 1.0f;
    s.hornSpeedHz = 0.0f;
    tick (s);
    // A follower moves by rate * dt of its remaining distance. From 0 towards 1 at rate 16 the
    // first tick covers 16 / 60, about 0.267; the percussion follower at rate 26 covers about
    // 0.433.
    EXPECT_NEAR (inside.smoothedOutputMeter(), 16.0f * dt, 1e-5f);
    EXPECT_NEAR (inside.smoothedPercussionLevel(), 26.0f * dt, 1e-5f);
    EXPECT_NEAR (inside.hornRotorAngle(), kTwoPi * 0.4f * dt, 1e-5f) << "a stopped horn still creeps at 0.4 rev/s";

    const float meter = inside.smoothedOutputMeter(), percussion = inside.smoothedPercussionLevel();
    s.outputMeter = 0.0f;
    s.percussionBusLevel = 0.0f;
    tick (s);
    // Falling uses slower rates than rising, so levels jump up quickly and linger. The meter drops
    // from 0.267 to 0.267 * (1 - 6.5 / 60), about 0.238, and percussion from 0.433 to about 0.376.
    EXPECT_NEAR (inside.smoothedOutputMeter(), meter * (1.0f - 6.5f * dt), 1e-5f);
    EXPECT_NEAR (inside.smoothedPercussionLevel(), percussion * (1.0f - 8.0f * dt), 1e-5f);
}

TEST_F (ConsoleInteriorTest, SpringsDecayInSilenceAndRingWithSound)
{
    const float dt = 1.0f / 60.0f;
    auto s = quietState();
    s.reverbEnabled = true;
    s.reverbMix = 0.5f;
    s.outputMeter = 1.0f;
    tick (s);
    // With mix 0.5 and a full meter this is 1 * (0.9 * 0.5 + 0.4) = 0.85, reached within one tick:
    // the excitation takes the raw level at once rather than the smoothed one, which is still at
    // 0.267.
    EXPECT_NEAR (inside.springExcitation(), 0.85f, 1e-5f) << "meter times (0.9 mix + 0.4)";
    EXPECT_NEAR (inside.springWavePhase(), 22.0f * dt, 1e-5f);

    s.outputMeter = 0.0f;
    const float excitation = inside.springExcitation(), phase = inside.springWavePhase();
    tick (s);
    // Only the fall is gradual. One tick multiplies the excitation by exp (-0.1), about 0.905,
    // taking 0.85 to about 0.769.
    EXPECT_NEAR (inside.springExcitation(), excitation * std::exp (-6.0f * dt), 1e-6f);
    // The wave keeps travelling after the sound stops, but slower: 16 radians per second against
    // 22 while the meter was full.
    EXPECT_NEAR (inside.springWavePhase() - phase, 16.0f * dt, 1e-5f);
}

TEST_F (ConsoleInteriorTest, ASilentStillOrganHoldsItsPulsesAndAnyLifeRunsThem)
{
    // Motor stopped with RUN off, nothing sounding, the cabinet's rotors stopped.
    auto silent = quietState();
    silent.motorRunning = false;
    silent.motorRunEnabled = false;
    silent.motorLocked = false;
    silent.motorSpeed = 0.0f;

    struct Case
    {
        const char* name;
        std::function<void (ConsoleView::State&)> change;
        bool runs;
    };
    // Each row after the first adds one sign of life to the silent record, and one is enough to
    // run all four phases. The levels are small on purpose, to show that faint activity counts
    // too.
    const Case cases[] = {
        { "silent and still", [] (auto&) {}, false },
        { "generator coasting", [] (auto& s) { s.motorSpeed = 0.02f; }, true },
        { "RUN on, motor humming", [] (auto& s) { s.motorRunEnabled = true; }, true },
        { "START held", [] (auto& s) { s.motorStartHeld = true; }, true },
        { "a key held", [] (auto& s) { s.activeKeyCount = 1; }, true },
        { "output sounding", [] (auto& s) { s.outputMeter = 0.05f; }, true },
        { "percussion sounding", [] (auto& s) { s.percussionBusLevel = 0.05f; }, true },
        { "cabinet turning", [] (auto& s) { s.hornSpeedHz = 0.8f; }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new view per case, so that no follower or spring left ringing by an earlier row can
        // keep the phases running.
        ConsoleView v;
        const qrv::ui3d::QvConsoleInterior3DViewTestAccess access (v);
        v.setBounds (0, 0, 400, 200);
        auto s = silent;
        c.change (s);
        clock.advance (1000.0 / 60.0);
        v.setState (s);
        // The baseline is taken after the first record, so the comparison covers one ordinary step
        // between two identical records.
        const float pulse = access.outputPulsePhase(), percussion = access.percussionPulsePhase(), horn = access.hornRotorAngle(), wave = access.springWavePhase();
        clock.advance (1000.0 / 60.0);
        v.setState (s);
        // Compared exactly, without a tolerance: a held phase has to keep the same value, because
        // even a tiny drift would change the picture.
        EXPECT_EQ (access.outputPulsePhase() != pulse, c.runs);
        EXPECT_EQ (access.percussionPulsePhase() != percussion, c.runs);
        EXPECT_EQ (access.hornRotorAngle() != horn, c.runs);
        EXPECT_EQ (access.springWavePhase() != wave, c.runs);
    }

    // Springs still swaying after the sound has gone keep the clocks running until they rest.
    ConsoleView v;
    const qrv::ui3d::QvConsoleInterior3DViewTestAccess access (v);
    auto ringing = silent;
    ringing.reverbEnabled = true;
    ringing.outputMeter = 1.0f;
    clock.advance (1000.0 / 60.0);
    v.setState (ringing);
    int ticks = 0;
    float wave = access.springWavePhase();
    // Runs until one tick leaves the wave phase unchanged. The cap of 600 ticks, ten seconds at 60
    // per second, ends the loop if the springs never rest, and the last check then fails. The
    // lower bound of 30 ticks is half a second of ringing.
    for (; ticks < 600; ++ticks)
    {
        clock.advance (1000.0 / 60.0);
        v.setState (silent);
        if (access.springWavePhase() == wave)
            break;
        wave = access.springWavePhase();
    }
    EXPECT_GT (ticks, 30) << "the springs ring on for a while";
    EXPECT_LT (ticks, 600) << "and then rest";
}

TEST_F (ConsoleInteriorTest, ARecordThatLeavesThePictureAloneAsksForNoFrame)
{
    int repaints = 0;
    // Visibility matters here, since a component that is not visible passes no repaint on to the
    // counter.
    view.setVisible (true);
    // The component takes ownership of the counter, which itself writes to the local variable by
    // reference.
    view.setCachedComponentImage (new RepaintCounter (repaints));

    auto s = quietState();
    s.motorRunning = false;
    s.motorRunEnabled = false;
    s.motorSpeed = 0.0f;
    for (int i = 0; i < 120; ++i)  // the camera settles on its goals
        tick (s);
    // Repaints made while the camera was settling, or by installing the counter, are not what is
    // being measured.
    repaints = 0;
    for (int i = 0; i < 60; ++i)
        tick (s);
    EXPECT_EQ (repaints, 0) << "a silent organ at rest";

    s.preampDrive = 0.7f;
    tick (s);
    EXPECT_EQ (repaints, 1) << "a knob moved";
    // The same record again must not paint: a changed value costs one frame, not one for each
    // record that carries it.
    tick (s);
    EXPECT_EQ (repaints, 1);

    // Wheel phases are compared one by one, so a single wheel among many is enough to ask for a
    // frame.
    s.wheelRotationPhase[40] = 0.5f;
    tick (s);
    EXPECT_EQ (repaints, 2) << "one wheel turned";
    // Detaches the counter while the variable it refers to still exists. The view belongs to the
    // fixture and outlives this function's locals.
    view.setCachedComponentImage (nullptr);
}

TEST_F (ConsoleInteriorTest, ALevelWaveringUnderOneStepPaintsNoFrameAndAWholeStepPaints)
{
    // A silent, still organ whose levels stay under what shows any life: the pulses hold, so only the
    // levels themselves could ask for a frame. Their followers waver across a rounding edge of a finer
    // step, or die away, by far less than one shade of the glows and the springs' sway.
    auto still = quietState();
    still.motorRunning = false;
    still.motorRunEnabled = false;
    still.motorSpeed = 0.0f;
    still.reverbEnabled = true;
    struct Case
    {
        const char* name;
        std::function<void (ConsoleView::State&, int tick)> vary;
        float springsAtStart;
        bool paints;
    };
    // The wavering rows alternate between two tiny levels on even and odd ticks, so the followers
    // never come to rest, yet no frame may be painted. The last row climbs by 0.004 per tick and
    // reaches 0.956 at tick 239, below the limit of 1, so the level is still rising on the final
    // measured tick.
    const Case cases[] = {
        { "the output's follower wavering", [] (auto& s, int t) { s.outputMeter = t % 2 == 0 ? 0.00015f : 0.00005f; }, 0.0f, false },
        { "the percussion's follower wavering", [] (auto& s, int t) { s.percussionBusLevel = t % 2 == 0 ? 0.00014f : 0.00005f; }, 0.0f, false },
        { "the springs' last sway dying away", [] (auto&, int) {}, 0.0002f, false },
        { "the output rising by whole steps", [] (auto& s, int t) { s.outputMeter = 0.004f * (float) t; }, 0.0f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ConsoleView v;
        const qrv::ui3d::QvConsoleInterior3DViewTestAccess access (v);
        v.setBounds (0, 0, 1180, 381);
        v.setVisible (true);  // a hidden component asks for no repaint
        auto s = still;
        const auto record = [&] (int t)
        {
            c.vary (s, t);
            clock.advance (1000.0 / 60.0);
            v.setState (s);
        };
        for (int t = 0; t < 120; ++t)
            record (t);  // the camera and the followers settle into their swing
        // Set only after the settling ticks, which would otherwise have let the sway decay before
        // counting begins.
        access.springExcitation() = c.springsAtStart;
        int repaints = 0;
        v.setCachedComponentImage (new RepaintCounter (repaints));
        // Installing the cached image asks for a repaint of its own, so the count starts again
        // from zero.
        repaints = 0;
        // Tick numbers continue from the settling loop, so the even and odd swing and the steady
        // rise carry on without a jump at the start of the count.
        for (int t = 120; t < 240; ++t)
            record (t);
        if (c.paints)
            EXPECT_EQ (repaints, 120);
        else
            EXPECT_EQ (repaints, 0);
        v.setCachedComponentImage (nullptr);
    }
}

TEST_F (ConsoleInteriorTest, WithoutTicksNothingMovesAndNothingRepaints)
{
    auto s = quietState();
    s.outputMeter = 1.0f;
    tick (s);
    const float horn = inside.hornRotorAngle(), pulse = inside.outputPulsePhase(), meter = inside.smoothedOutputMeter();
    // Painting must not advance the animation by itself. If it read the clock, the two renders
    // below would move the horn after these five seconds.
    clock.advance (5000.0);  // a hidden tab: time passes, no record arrives
    render (view);
    render (view);
    EXPECT_EQ (inside.hornRotorAngle(), horn);
    EXPECT_EQ (inside.outputPulsePhase(), pulse);
    EXPECT_EQ (inside.smoothedOutputMeter(), meter);
    tick (s);
    // The long pause falls under the same cap as any late record, so the creeping horn turns 2 pi
    // * 0.4 * 0.08, about 0.201 radians, rather than five seconds' worth.
    EXPECT_NEAR (inside.hornRotorAngle() - horn, kTwoPi * 0.4f * 0.08f, 1e-5f) << "the first tick after the pause steps 0.08 s";
}

TEST_F (ConsoleInteriorTest, CameraEasesTowardsItsGoalsExceptWhileDragging)
{
    tick (quietState());
    inside.cameraYawGoal() = 0.93f;  // 1 from the default -0.07
    tick (quietState());
    // The share covered is 1 - exp (-12 * dt), which depends on elapsed time rather than on the
    // number of ticks. The distance is exactly 1 here, so the share can be read directly as the
    // change in yaw.
    EXPECT_NEAR (inside.cameraYaw(), -0.07f + (1.0f - std::exp (-12.0f / 60.0f)), 1e-5f) << "0.181 of the way at 1/60 s";

    const float yaw = inside.cameraYaw();
    // After 1 ms the exponential share would be only about 1.2 %, so the 5 % floor takes over and
    // moves yaw from about 0.111 to about 0.152.
    tick (quietState(), 1.0);
    EXPECT_NEAR (inside.cameraYaw(), yaw + 0.05f * (0.93f - yaw), 1e-5f) << "never less than 5 % per tick";

    MouseDriver mouse (view);
    mouse.press ({ 500.0f, 200.0f });
    const float held = inside.cameraYaw();
    // The goal is moved away by hand while the button is down, so any easing during the drag would
    // show as a change of yaw.
    inside.cameraYawGoal() = -1.0f;
    tick (quietState());
    EXPECT_EQ (inside.cameraYaw(), held) << "no easing while a drag is in progress";
    mouse.release ({ 500.0f, 200.0f });
}

TEST_F (ConsoleInteriorTest, MouseMovesTheCameraWithinItsLimits)
{
    struct Case
    {
        const char* name;
        std::function<void (MouseDriver&, ConsoleView&)> act;
        float yaw, pitch, zoom, targetX, targetY;
    };
    const juce::Point<float> from { 500.0f, 200.0f };
    auto dragBy = [from] (juce::Point<float> delta, juce::ModifierKeys mods) {
        // Captures by copy, because the returned action runs later in the loop, after the
        // arguments of dragBy are gone.
        return [from, delta, mods] (MouseDriver& m, ConsoleView&) {
            m.press (from, mods);
            m.drag (from + delta);
            m.release (from + delta);
        };
    };
    auto magnify = [] (float scale) {
        return [scale] (MouseDriver& m, ConsoleView& v) { v.mouseMagnify (m.eventAt ({ 500.0f, 200.0f }, {}, 1, false), scale); };
    };
    // One wheel unit multiplies the zoom by 1.16 to the power 2.4, about 1.428, and a unit the
    // other way divides by the same amount, so opposite turns cancel out.
    const float wheelStep = std::pow (1.16f, 2.4f);
    // The ordinary orbit row gives the scale: 100 pixels add 0.2663 to yaw and 0.226 to pitch. The
    // far rows then hit the limits: 300 pixels up would give a pitch of -0.448 and stops at -0.18.
    // Panning moves the target against the drag in x and with it in y. Five wheel units would give
    // a zoom of about 5.94, held at 2.65. A NaN scale leaves the zoom at 1, since once stored it
    // would spoil every later product.
    const Case cases[] = {
        { "orbit (+100, +100)", dragBy ({ 100.0f, 100.0f }, MouseDriver::left()), 0.1963f, 0.4560f, 1.0f, 0.0f, -0.01f },
        { "orbit up 300", dragBy ({ 0.0f, -300.0f }, MouseDriver::left()), -0.07f, -0.18f, 1.0f, 0.0f, -0.01f },
        { "orbit far right", dragBy ({ 2000.0f, 2000.0f }, MouseDriver::left()), 1.18f, 1.08f, 1.0f, 0.0f, -0.01f },
        { "shift pan (+100, +100)", dragBy ({ 100.0f, 100.0f }, MouseDriver::shiftLeft()), -0.07f, 0.23f, 1.0f, -0.3027f, 0.2927f },
        { "right-button pan (+100, +100)", dragBy ({ 100.0f, 100.0f }, MouseDriver::right()), -0.07f, 0.23f, 1.0f, -0.3027f, 0.2927f },
        { "pan to the limits", dragBy ({ -3000.0f, -3000.0f }, MouseDriver::right()), -0.07f, 0.23f, 1.0f, 1.85f, -0.95f },
        { "wheel +1", [] (MouseDriver& m, ConsoleView&) { m.wheel (1.0f, { 500.0f, 200.0f }); }, -0.07f, 0.23f, wheelStep, 0.0f, -0.01f },
        { "wheel -1", [] (MouseDriver& m, ConsoleView&) { m.wheel (-1.0f, { 500.0f, 200.0f }); }, -0.07f, 0.23f, 1.0f / wheelStep, 0.0f,
          -0.01f },
        { "wheel +5", [] (MouseDriver& m, ConsoleView&) { m.wheel (5.0f, { 500.0f, 200.0f }); }, -0.07f, 0.23f, 2.65f, 0.0f, -0.01f },
        { "wheel -5", [] (MouseDriver& m, ConsoleView&) { m.wheel (-5.0f, { 500.0f, 200.0f }); }, -0.07f, 0.23f, 0.62f, 0.0f, -0.01f },
        { "magnify 2", magnify (2.0f), -0.07f, 0.23f, 2.0f, 0.0f, -0.01f },
        { "magnify 5", magnify (5.0f), -0.07f, 0.23f, 2.65f, 0.0f, -0.01f },
        { "magnify NaN", magnify (std::numeric_limits<float>::quiet_NaN()), -0.07f, 0.23f, 1.0f, 0.0f, -0.01f },
    };
    for (const auto& c : cases)
    {
        // A new view puts each gesture at the default pose of yaw -0.07, pitch 0.23 and zoom 1,
        // from which the expected values are counted.
        ConsoleView fresh;
        fresh.setBounds (0, 0, 1180, 381);
        MouseDriver mouse (fresh);
        c.act (mouse, fresh);
        ConsoleAccess in (fresh);
        EXPECT_NEAR (in.cameraYawGoal(), c.yaw, 1e-4f) << c.name;
        EXPECT_NEAR (in.cameraPitchGoal(), c.pitch, 1e-4f) << c.name;
        EXPECT_NEAR (in.cameraZoomGoal(), c.zoom, 1e-4f) << c.name;
        EXPECT_NEAR (in.cameraTargetGoal().x, c.targetX, 1e-4f) << c.name;
        EXPECT_NEAR (in.cameraTargetGoal().y, c.targetY, 1e-4f) << c.name;
        // The hand moves the camera itself, not only its goals.
        EXPECT_EQ (in.cameraYaw(), in.cameraYawGoal()) << c.name;
        EXPECT_EQ (in.cameraZoom(), in.cameraZoomGoal()) << c.name;
        EXPECT_EQ (in.cameraTarget(), in.cameraTargetGoal()) << c.name;
    }
}

TEST_F (ConsoleInteriorTest, APinchZoomsAndStopsTheOrbit)
{
    // Two fingers through the tracker's seam; the second press ends the one-finger orbit.
    using Finger = TouchPinchGesture::FingerRecord;
    auto& pinch = inside.getPinchForTests();
    // One finger alone is not a pinch, so the first press returns false and the second returns
    // true.
    EXPECT_FALSE (pinch.fingerDown (Finger { 1, true, true, { 400.0f, 200.0f } }));
    EXPECT_TRUE (pinch.fingerDown (Finger { 2, true, true, { 500.0f, 200.0f } }));
    // The fingers start 100 pixels apart and end 110 apart, so the scale is 110 / 100 = 1.1.
    // Applied to the default zoom of 1, it gives the goal checked below.
    const auto step = pinch.fingerDrag (Finger { 2, true, true, { 510.0f, 200.0f } });
    ASSERT_TRUE (step.magnify);
    EXPECT_TRUE (step.ignoreDrag);
    view.mouseMagnify (MouseDriver (view).eventAt (step.centre, {}, 1, false), step.scale);
    EXPECT_NEAR (inside.cameraZoomGoal(), 1.1f, 1e-5f);
}

TEST_F (ConsoleInteriorTest, DoubleClickOnBackgroundEasesTheCameraHome)
{
    int inspected = 0;
    view.onInspectModule = [&] (int) { ++inspected; };
    // A record has to arrive first, because until then a camera reset jumps instead of gliding.
    tick (quietState());
    MouseDriver mouse (view);
    mouse.press ({ 20.0f, 20.0f });
    mouse.drag ({ 220.0f, 120.0f });
    mouse.release ({ 220.0f, 120.0f });
    const float draggedYaw = inside.cameraYaw();
    ASSERT_GT (draggedYaw, 0.3f);

    render (view);  // the hit boxes of a painted frame
    // Guards the premise: if an assembly covered this point, the double click would inspect it and
    // leave the camera alone.
    ASSERT_EQ (inside.hitTestAssembly ({ 3.0f, 3.0f }), 0);
    mouse.doubleClick ({ 3.0f, 3.0f });
    EXPECT_EQ (inspected, 0);
    EXPECT_FLOAT_EQ (inside.cameraYawGoal(), -0.07f);
    EXPECT_EQ (inside.cameraYaw(), draggedYaw) << "after the first tick the camera glides, it does not jump";
    float previous = inside.cameraYaw();
    // Each tick leaves exp (-0.2), about 0.819, of the distance. After 30 ticks about 0.25 % of it
    // remains, well inside the tolerance, and yaw must fall on every tick without overshooting.
    for (int i = 0; i < 30; ++i)
    {
        tick (quietState());
        EXPECT_LT (inside.cameraYaw(), previous);
        previous = inside.cameraYaw();
    }
    EXPECT_NEAR (inside.cameraYaw(), -0.07f, 0.01f);

    // RESET does the same.
    inside.cameraYawGoal() = 0.5f;
    inside.cameraYaw() = 0.5f;
    view.resetCameraToDefaults();
    EXPECT_FLOAT_EQ (inside.cameraYawGoal(), -0.07f);
    EXPECT_EQ (inside.cameraYaw(), 0.5f);
}

// With no record yet there is no animation to glide with, so the reset writes the current pose as
// well as the goal.
TEST_F (ConsoleInteriorTest, BeforeTheFirstRecordACameraResetJumps)
{
    MouseDriver mouse (view);
    mouse.press ({ 20.0f, 20.0f });
    mouse.drag ({ 220.0f, 120.0f });
    mouse.release ({ 220.0f, 120.0f });
    view.resetCameraToDefaults();
    EXPECT_FLOAT_EQ (inside.cameraYaw(), -0.07f);
    EXPECT_FLOAT_EQ (inside.cameraPitch(), 0.23f);
}

TEST_F (ConsoleInteriorTest, HitTestPrefersTheSmallAssembliesInFront)
{
    // Places a box by its module number, which starts at one, and overwrites whatever was stored
    // there. Boxes stay in place between the checks, so later expectations depend on the earlier
    // calls.
    auto setBox = [this] (int module, float minX, float maxX, float minY, float maxY) {
        inside.moduleHitBoxes()[(size_t) (module - 1)] = { minX, maxX, minY, maxY, true };
    };
    setBox (1, 100.0f, 700.0f, 50.0f, 250.0f);
    setBox (6, 300.0f, 500.0f, 40.0f, 90.0f);
    EXPECT_EQ (inside.hitTestAssembly ({ 400.0f, 60.0f }), 6) << "6 wins outright over an overlapping 1";
    EXPECT_EQ (inside.hitTestAssembly ({ 400.0f, 200.0f }), 1);

    setBox (4, 800.0f, 900.0f, 200.0f, 300.0f);
    setBox (5, 850.0f, 950.0f, 280.0f, 330.0f);
    EXPECT_EQ (inside.hitTestAssembly ({ 880.0f, 290.0f }), 5) << "5 beats 4";

    // 2 against 3: the lower score wins; a box's area is penalised.
    setBox (2, 200.0f, 300.0f, 300.0f, 360.0f);
    setBox (3, 100.0f, 600.0f, 280.0f, 375.0f);
    EXPECT_EQ (inside.hitTestAssembly ({ 250.0f, 330.0f }), 2);
    EXPECT_EQ (inside.hitTestAssembly ({ 500.0f, 330.0f }), 3);

    // Equal boxes tie: the higher module number keeps it.
    setBox (2, 100.0f, 600.0f, 280.0f, 375.0f);
    EXPECT_EQ (inside.hitTestAssembly ({ 350.0f, 330.0f }), 3);

    // 7 pixels of growth, half-open: the left edge in, the right edge out.
    EXPECT_EQ (inside.hitTestAssembly ({ 793.0f, 210.0f }), 4);
    EXPECT_EQ (inside.hitTestAssembly ({ 792.9f, 210.0f }), 0);
    EXPECT_EQ (inside.hitTestAssembly ({ 957.0f, 300.0f }), 0);
    EXPECT_EQ (inside.hitTestAssembly ({ 956.9f, 300.0f }), 5);

    EXPECT_EQ (inside.hitTestAssembly ({ -1.0f, 100.0f }), 0) << "outside the viewport";
    // Grown by 7 this box reaches x = -57 and would contain the point, so only the viewport test
    // can reject it. That test therefore has to come before the boxes are considered.
    setBox (1, -50.0f, 100.0f, 50.0f, 250.0f);
    EXPECT_EQ (inside.hitTestAssembly ({ -2.0f, 100.0f }), 0) << "even inside a grown box";
}

TEST_F (ConsoleInteriorTest, DoubleClickOnAnAssemblyOnlyInspects)
{
    std::vector<int> inspected;
    view.onInspectModule = [&] (int module) { inspected.push_back (module); };
    tick (quietState());
    // Index 3 is module 4. The box is written by hand and no frame is painted afterwards, so it is
    // still in place when the clicks arrive.
    inside.moduleHitBoxes()[3] = { 880.0f, 900.0f, 240.0f, 260.0f, true };
    MouseDriver mouse (view);
    mouse.click ({ 890.0f, 250.0f });
    EXPECT_TRUE (inspected.empty()) << "a single click never inspects";

    // A marker away from the default of -0.07: had the double click also sent the camera home, the
    // goal would no longer read 0.4.
    inside.cameraYawGoal() = 0.4f;
    mouse.doubleClick ({ 890.0f, 250.0f });
    ASSERT_EQ (inspected.size(), 1u);
    EXPECT_EQ (inspected[0], 4);
    EXPECT_FLOAT_EQ (inside.cameraYawGoal(), 0.4f) << "and nothing else happens";
}
