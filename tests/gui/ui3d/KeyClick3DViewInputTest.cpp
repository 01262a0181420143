#include "KeyClick3DViewTestSupport.h"

#include "gui/GuiTestSupport.h"

#include <algorithm>
#include <tuple>
#include <vector>

using qrv::ui3d::KeyClick3DView;
using qrvtest::MouseDriver;
using qrvtest::SlotCall;

namespace
{
class KeyClickInputTest : public qrvtest::KeyClickViewTest
{
protected:
    KeyClickInputTest()
    {
        view.setState (KeyClick3DView::State {});
        qrvtest::render (view);   // the paint fills the key shapes the hit test reads
    }

    juce::Point<float> keyPoint (int slot) const { return qrvtest::pointOnKey (inside, slot); }

    // Replaces the painted scene by flat rectangles at a camera depth, drawn in a frame: slot -> screen box
    // and depth. A key's rectangle is its shape for the hit test; slot -1 is a part that stands still.
    void fakeKeyShapes (std::initializer_list<std::tuple<int, juce::Rectangle<float>, float>> keys)
    {
        for (auto& hit : inside.keyHits())
            hit = {};
        auto& zbuffer = inside.zbuffer();
        zbuffer.beginFrame (inside.viewportRect(), juce::Colours::black, juce::Colours::black);
        for (const auto& [slot, r, depth] : keys)
        {
            const std::array<juce::Point<float>, 4> outline { r.getTopLeft(), r.getTopRight(), r.getBottomRight(), r.getBottomLeft() };
            qrv::ui3d::SoftwareZBuffer3D::ScreenVert corners[4];
            for (size_t n = 0; n < 4; ++n)
                corners[n] = { outline[n].x, outline[n].y, depth };
            zbuffer.drawConvexPoly (corners, 4, juce::Colours::white, 0.0f);
            if (slot < 0)
                continue;
            auto& hit = inside.keyHits()[(size_t) slot];
            hit.faces[0].corners = outline;
            hit.faces[0].c = 1.0f / depth;
            hit.faceCount = 1;
            hit.bounds = r;
            hit.boundsPointCount = 8;
        }
        juce::Image frame (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        juce::Graphics g (frame);
        zbuffer.endAndPresent (g);
    }

    MouseDriver mouse { view };
    qrvtest::SlotRecorder recorder { view };
};
} // namespace

TEST_F (KeyClickInputTest, PresetButtonsSetTheCameraAndTheClickCharacter)
{
    struct CameraCase
    {
        int k;
        qrv::ui3d::Vec3 target;
        float yaw, pitch, zoom;
    };
    const CameraCase cameras[] = { { 1, { -0.46f, -0.23f, 0.38f }, -0.38f, 0.05f, 1.62f },
                                   { 2, { -0.44f, -0.03f, 0.28f }, -0.10f, 0.03f, 1.02f },
                                   { 0, { -0.2f, -0.03f, -0.22f }, -0.56f, 0.11f, 1.05f } };
    for (const auto& c : cameras)
    {
        mouse.click (inside.cameraPresetRects()[(size_t) c.k].getCentre());
        EXPECT_EQ (inside.activeCameraPreset(), c.k);
        EXPECT_FLOAT_EQ (inside.cameraTargetGoal().x, c.target.x);
        EXPECT_FLOAT_EQ (inside.cameraTargetGoal().z, c.target.z);
        EXPECT_FLOAT_EQ (inside.cameraYawGoal(), c.yaw);
        EXPECT_FLOAT_EQ (inside.cameraPitchGoal(), c.pitch);
        EXPECT_FLOAT_EQ (inside.cameraZoomGoal(), c.zoom);
        EXPECT_TRUE (view.isTimerRunning());
    }

    const float rows[4][5] = { { 0.24f, 0.46f, 0.35f, 0.26f, 0.52f },
                               { 0.32f, 0.58f, 0.55f, 0.34f, 0.62f },
                               { 0.20f, 0.28f, 0.42f, 0.24f, 0.45f },
                               { 0.54f, 0.76f, 0.74f, 0.46f, 0.78f } };
    for (int k = 0; k < 4; ++k)
    {
        recorder.calls.clear();
        mouse.click (inside.characterPresetRects()[(size_t) k].getCentre());
        ASSERT_EQ (recorder.calls.size(), 5u);
        for (int n = 0; n < 5; ++n)
        {
            EXPECT_EQ (recorder.calls[(size_t) n].slot, (SlotCall::Slot) n) << "slots in order";
            EXPECT_FLOAT_EQ (recorder.calls[(size_t) n].value, rows[k][n]);
        }
        EXPECT_EQ (inside.activeCharacterPreset(), k);
        EXPECT_FLOAT_EQ (inside.state().velToClick, rows[k][4]);
    }
}

TEST_F (KeyClickInputTest, BarsSetTheirValueFromTheMouseX)
{
    const auto& bar = inside.barRects()[2];
    mouse.press (bar.getCentre());
    mouse.drag ({ bar.getX() - 40.0f, bar.getCentreY() });
    EXPECT_FLOAT_EQ (recorder.calls.back().value, 0.0f);
    mouse.drag ({ bar.getRight() + 40.0f, bar.getCentreY() });
    mouse.release ({ bar.getRight() + 40.0f, bar.getCentreY() });
    EXPECT_EQ (recorder.calls.back().slot, SlotCall::scrub);
    EXPECT_FLOAT_EQ (recorder.calls.back().value, 1.0f);
    EXPECT_FLOAT_EQ (inside.state().clickScrub, 1.0f);
    EXPECT_EQ (inside.activeCharacterPreset(), -1);
    EXPECT_EQ (inside.barLabels()[2], "SCRUB  100%");

    recorder.calls.clear();
    inside.barRects()[3].setWidth (4.0f);   // a bar four pixels wide or less ignores the press
    inside.applyBarFromX (3, inside.barRects()[3].getX() + 2.0f);
    EXPECT_TRUE (recorder.calls.empty());
}

TEST_F (KeyClickInputTest, TestButtonInsetAndKeysAuditionUntilMouseUp)
{
    const auto origin = inside.keyWindowOrigin();
    struct Case
    {
        const char* what;
        juce::Point<float> at;
        int note;
        float velocity;
    };
    const Case cases[] = {
        { "TEST button", inside.testButtonRect().getCentre(), origin + 36, 0.84f },
        { "inset", inside.insetRect().getCentre(), origin + 36, 0.84f },
        { "key top", keyPoint (4), origin + 4 + 36, -1.0f },
        { "black key over the white below", keyPoint (3), origin + 3 + 36, -1.0f },
    };
    for (const auto& c : cases)
    {
        recorder.calls.clear();
        mouse.press (c.at);
        ASSERT_EQ (recorder.calls.size(), 1u) << c.what;
        EXPECT_EQ (recorder.calls[0].note, c.note) << c.what;
        EXPECT_TRUE (recorder.calls[0].down) << c.what;
        if (c.velocity > 0.0f)
        {
            EXPECT_NEAR (recorder.calls[0].value, c.velocity, 1e-4f) << c.what;
        }
        EXPECT_TRUE (inside.auditionHeld());
        mouse.release (c.at);
        ASSERT_EQ (recorder.calls.size(), 2u) << c.what;
        EXPECT_EQ (recorder.calls[1].note, c.note);
        EXPECT_FALSE (recorder.calls[1].down);
        EXPECT_EQ (recorder.calls[1].value, 0.0f);
    }
}

TEST_F (KeyClickInputTest, StrikeVelocityAndHitTestOnKeyShapes)
{
    // A white key (slot 4) behind a black one (slot 6) and in front of another (slot 5), partly hidden by a
    // board that stands still, a key whose box is too narrow to place a strike, and one seen edge-on.
    fakeKeyShapes ({ { 5, { 300.0f, 100.0f, 60.0f, 30.0f }, 2.0f }, { 4, { 300.0f, 100.0f, 100.0f, 60.0f }, 1.5f },
                     { 6, { 340.0f, 90.0f, 30.0f, 40.0f }, 1.2f }, { 7, { 500.0f, 100.0f, 4.0f, 60.0f }, 1.5f },
                     { -1, { 360.0f, 145.0f, 30.0f, 30.0f }, 1.0f }, { 8, { 600.0f, 100.0f, 4.0f, 0.3f }, 1.5f } });
    const auto origin = inside.keyWindowOrigin() + 36;
    struct Case
    {
        juce::Point<float> at;
        int note;
        float velocity;
    };
    const Case cases[] = {
        { { 400.0f, 150.0f }, origin + 4, 0.98f },          // the box's right edge, the key's front, strikes hardest
        { { 300.0f, 150.0f }, origin + 4, 0.2f },           // its left edge softest
        { { 350.0f, 150.0f }, origin + 4, 0.2f + 0.78f * 0.5f },
        { { 355.0f, 110.0f }, origin + 6, 0.2f + 0.78f * 0.5f },   // the nearer black key wins
        { { 330.0f, 110.0f }, origin + 4, 0.2f + 0.78f * 0.3f },   // the nearer white key wins over the farther
        { { 401.5f, 161.5f }, origin + 4, 0.98f },          // within the 2.5-pixel tolerance
        { { 502.0f, 130.0f }, origin + 7, 0.2f + 0.78f * 0.78f },
    };
    for (const auto& c : cases)
    {
        recorder.calls.clear();
        mouse.click (c.at);
        ASSERT_EQ (recorder.calls.size(), 2u) << c.at.toString();
        EXPECT_EQ (recorder.calls[0].note, c.note) << c.at.toString();
        EXPECT_NEAR (recorder.calls[0].value, c.velocity, 1e-4f) << c.at.toString();
    }
    // Beyond the tolerance, on the board well inside its edge, and along the edge-on key's line past its ends.
    for (const auto p : { juce::Point<float> (403.0f, 130.0f), juce::Point<float> (375.0f, 158.0f), juce::Point<float> (650.0f, 100.15f) })
        EXPECT_EQ (inside.hitTestVisibleKey (p), -1) << p.toString();
}

// A click where a resize has just made the view larger, before a frame is drawn at the new size, lands on
// nothing: the last frame showed nothing there, whatever an earlier and larger frame left in the depths.
// Once a frame is drawn at that size, the key it shows there is struck.
TEST_F (KeyClickInputTest, AClickWhereTheViewHasJustGrownStrikesOnlyWhatTheLastFrameShowed)
{
    const juce::Rectangle<float> box { 700.0f, 150.0f, 60.0f, 50.0f };
    const auto at = box.getCentre();
    // At full size a frame shows key 6 in the box. A narrower frame leaves the box outside its viewport,
    // with key 4 lying there past the frame's edge, as a key may reach past a view's edge.
    fakeKeyShapes ({ { 6, box, 1.5f } });
    ASSERT_EQ (inside.hitTestVisibleKey (at), 6);
    const auto fullSize = view.getBounds();
    view.setSize (800, fullSize.getHeight());
    ASSERT_LT (inside.viewportRect().getRight(), box.getX());
    fakeKeyShapes ({ { 4, box, 1.5f } });
    EXPECT_EQ (inside.hitTestVisibleKey (at), -1);

    view.setBounds (fullSize);
    ASSERT_TRUE (inside.viewportRect().contains (box));
    recorder.calls.clear();
    mouse.click (at);
    EXPECT_EQ (recorder.auditions (true), 0) << "struck through the depth of a frame no longer on screen";
    EXPECT_EQ (inside.hitTestVisibleKey (at), -1);

    fakeKeyShapes ({ { 4, box, 1.5f } });
    recorder.calls.clear();
    mouse.click (at);
    ASSERT_EQ (recorder.auditions (true), 1);
    EXPECT_EQ (recorder.calls[0].note, inside.keyWindowOrigin() + 36 + 4);
}

TEST_F (KeyClickInputTest, GlissandoSendsOneReleaseAndPressPerKey)
{
    mouse.press (keyPoint (0));
    mouse.drag (keyPoint (0) + juce::Point<float> (1.0f, 0.0f));
    mouse.drag (keyPoint (2));
    mouse.drag (keyPoint (4));
    mouse.release (keyPoint (4));
    const auto origin = inside.keyWindowOrigin() + 36;
    const std::vector<std::pair<int, bool>> expected { { origin, true }, { origin, false }, { origin + 2, true }, { origin + 2, false },
                                                       { origin + 4, true }, { origin + 4, false } };
    ASSERT_EQ (recorder.calls.size(), expected.size());
    for (size_t n = 0; n < expected.size(); ++n)
    {
        EXPECT_EQ (recorder.calls[n].note, expected[n].first) << n;
        EXPECT_EQ (recorder.calls[n].down, expected[n].second) << n;
    }
}

TEST_F (KeyClickInputTest, CameraDragsOrbitAndPanWithinTheirLimits)
{
    struct Case
    {
        const char* what;
        juce::Point<float> at;
        juce::ModifierKeys mods;
        std::uint8_t mode;
    };
    const auto empty = juce::Point<float> (inside.viewportRect().getX() + 30.0f, inside.viewportRect().getBottom() - 20.0f);
    ASSERT_LT (inside.hitTestVisibleKey (empty), 0);
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    const auto middle = juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier);
    const Case cases[] = {
        { "empty viewport orbits", empty, MouseDriver::left(), 1 },
        { "Alt on a key orbits", keyPoint (4), alt, 1 },
        { "right button on a key pans", keyPoint (4), MouseDriver::right(), 2 },
        { "Shift pans", empty, MouseDriver::shiftLeft(), 2 },
        { "middle button pans", empty, middle, 2 },
    };
    for (const auto& c : cases)
    {
        view.resetCameraToDefaults();
        mouse.press (c.at, c.mods);
        EXPECT_EQ (inside.dragMode(), c.mode) << c.what;
        // Far right and down: the scene turns and moves with the mouse.
        mouse.drag (c.at + juce::Point<float> (4000.0f, 4000.0f));
        if (c.mode == 1)
        {
            EXPECT_FLOAT_EQ (inside.cameraYawGoal(), -1.35f) << c.what;
            EXPECT_FLOAT_EQ (inside.cameraPitchGoal(), 0.68f) << c.what;
        }
        else
        {
            EXPECT_FLOAT_EQ (inside.cameraTargetGoal().x, 0.65f) << c.what;
            EXPECT_FLOAT_EQ (inside.cameraTargetGoal().y, 0.65f) << c.what;
            EXPECT_FLOAT_EQ (inside.cameraTargetGoal().z, -0.22f) << c.what;
        }
        EXPECT_EQ (inside.activeCameraPreset(), -1);
        mouse.release (c.at);
        EXPECT_EQ (recorder.auditions (true), 0) << c.what;
    }
}

// A drag to the right moves the scene with the mouse: an orbit brings a point between the eye and the
// orbit centre to the right, a pan the old orbit centre.
TEST_F (KeyClickInputTest, CameraDragsMoveTheSceneWithTheMouse)
{
    const auto empty = juce::Point<float> (inside.viewportRect().getX() + 30.0f, inside.viewportRect().getBottom() - 20.0f);
    const auto settle = [this] {
        for (int i = 0; i < 8; ++i)
            inside.stepSimulation (0.05f);
        inside.buildCameraBasis();
    };
    struct Case
    {
        const char* what;
        juce::ModifierKeys mods;
        float towardsEye;
    };
    for (const auto& c : { Case { "orbit", MouseDriver::left(), 0.5f }, Case { "pan", MouseDriver::shiftLeft(), 0.0f } })
    {
        view.resetCameraToDefaults();
        settle();
        const auto t = inside.cameraTarget(), e = inside.emitter().camera.eye;
        const qrv::ui3d::Vec3 probe { t.x + (e.x - t.x) * c.towardsEye, t.y + (e.y - t.y) * c.towardsEye, t.z + (e.z - t.z) * c.towardsEye };
        const auto before = inside.project (probe);
        mouse.press (empty, c.mods);
        mouse.drag (empty + juce::Point<float> (40.0f, 0.0f));
        mouse.release (empty + juce::Point<float> (40.0f, 0.0f));
        settle();
        EXPECT_GT (inside.project (probe).x, before.x + 5.0f) << c.what;
    }
}

TEST_F (KeyClickInputTest, DoubleClickResetsOnlyOffAKeyAndTheWheelZooms)
{
    const auto empty = juce::Point<float> (inside.viewportRect().getX() + 30.0f, inside.viewportRect().getBottom() - 20.0f);
    inside.cameraYawGoal() = 0.3f;
    inside.activeCameraPreset() = -1;
    mouse.doubleClick (keyPoint (4));
    EXPECT_FLOAT_EQ (inside.cameraYawGoal(), 0.3f) << "a double-click on a key does not reset";
    EXPECT_EQ (recorder.auditions (true), 2);
    EXPECT_EQ (recorder.auditions (false), 2);
    mouse.doubleClick (empty);
    EXPECT_FLOAT_EQ (inside.cameraYawGoal(), -0.56f);
    EXPECT_EQ (inside.activeCameraPreset(), 0);

    mouse.wheel (1.0f, empty);
    EXPECT_NEAR (inside.cameraZoomGoal(), 1.05f * 1.28f, 1e-5f);
    for (int i = 0; i < 10; ++i)
        mouse.wheel (1.0f, empty);
    EXPECT_FLOAT_EQ (inside.cameraZoomGoal(), 2.25f);
    for (int i = 0; i < 20; ++i)
        mouse.wheel (-1.0f, empty);
    EXPECT_FLOAT_EQ (inside.cameraZoomGoal(), 0.68f);
    view.mouseMagnify (mouse.eventAt (empty, MouseDriver::left(), 1, false), 2.0f);
    EXPECT_FLOAT_EQ (inside.cameraZoomGoal(), 1.36f);
}

// Bursts of quick taps on a far key from the player's side, where a pressed key leaves pixels it covers at
// rest: a tap there whose key has gone down by the double-click still leaves the camera where it is, as
// any double-click on a key does. The same burst in empty space puts the camera back.
TEST_F (KeyClickInputTest, TapBurstsOnAKeyNeverResetTheCameraWhereverTheKeyWent)
{
    // Frames at 60 Hz, each painted as on screen: the hit test reads the keys where they were last drawn.
    const auto framesFor = [this] (double ms) {
        for (; ms > 0.0; ms -= 1000.0 / 60.0)
        {
            clock.advance (std::min (ms, 1000.0 / 60.0));
            inside.timerCallback();
            qrvtest::render (view);
        }
    };
    const auto viewFromThePlayersSide = [&] {
        inside.cameraYaw() = inside.cameraYawGoal() = 0.7f;
        inside.cameraPitch() = inside.cameraPitchGoal() = 0.55f;
        inside.activeCameraPreset() = -1;
        framesFor (300.0);
    };
    // A point of the key at rest that the key leaves first as it goes down.
    const auto pointTheKeyLeaves = [&] (int slot) {
        std::vector<juce::Point<float>> onKeyAtRest;
        const auto area = inside.viewportRect();
        for (float y = area.getY(); y < area.getBottom(); y += 2.0f)
            for (float x = area.getX(); x < area.getRight(); x += 2.0f)
                if (inside.hitTestVisibleKey ({ x, y }) == slot)
                    onKeyAtRest.push_back ({ x, y });
        inside.startAuditionKey (inside.keyWindowOrigin() + slot + 36, 0.8f);
        juce::Point<float> left { -1.0f, -1.0f };
        for (int frame = 0; frame < 20 && left.x < 0.0f; ++frame)
        {
            framesFor (1000.0 / 60.0);
            for (const auto p : onKeyAtRest)
                if (inside.hitTestVisibleKey (p) != slot)
                {
                    left = p;
                    break;
                }
        }
        view.releaseAuditionKeyIfHeld();
        framesFor (300.0);
        return left;
    };

    struct Case
    {
        const char* name;
        int key;  // key index, MIDI note - 36; -1: empty space
    };
    const Case cases[] { { "G#5", 44 }, { "E5", 40 }, { "A5", 45 }, { "empty space", -1 } };
    for (const auto& c : cases)
    {
        viewFromThePlayersSide();
        const auto slot = c.key - inside.keyWindowOrigin();
        const auto at = c.key >= 0 ? pointTheKeyLeaves (slot)
                                   : juce::Point<float> (inside.viewportRect().getX() + 30.0f, inside.viewportRect().getBottom() - 20.0f);
        ASSERT_EQ (inside.hitTestVisibleKey (at), c.key >= 0 ? slot : -1) << c.name << ": no point of the key that its press leaves";
        recorder.calls.clear();

        // Eight 15 ms taps 100 ms apart, each press counted with those before it as the framework counts
        // them, and the double-click every release from the second brings.
        bool wasReset = false;
        for (int tap = 0; tap < 8 && ! wasReset; ++tap)
        {
            const auto clicks = std::min (tap + 1, 4);
            mouse.press (at, MouseDriver::left(), clicks);
            framesFor (15.0);
            mouse.release (at);
            if (clicks >= 2)
                view.mouseDoubleClick (mouse.eventAt (at, MouseDriver::left(), clicks, false));
            wasReset = inside.activeCameraPreset() == 0;
            framesFor (85.0);
        }
        const bool shouldReset = c.key < 0;
        EXPECT_EQ (wasReset, shouldReset) << c.name;
        EXPECT_FLOAT_EQ (inside.cameraYawGoal(), shouldReset ? -0.56f : 0.7f) << c.name;
        EXPECT_FLOAT_EQ (inside.cameraPitchGoal(), shouldReset ? 0.11f : 0.55f) << c.name;
        if (c.key >= 0)
        {
            EXPECT_GE (recorder.auditions (true), 1) << c.name;
        }
    }
}

TEST_F (KeyClickInputTest, ASecondPointerOrTouchReleasesTheHeldAudition)
{
    mouse.press (keyPoint (4));
    ASSERT_TRUE (inside.auditionHeld());
    // A press from another pointer while the first holds its key: the held note is released first.
    view.mouseDown (mouse.eventAt (inside.testButtonRect().getCentre(), MouseDriver::left(), 1, false));
    ASSERT_GE (recorder.calls.size(), 2u);
    EXPECT_FALSE (recorder.calls[1].down);
    EXPECT_EQ (recorder.calls[1].note, inside.keyWindowOrigin() + 4 + 36);
    mouse.release (inside.testButtonRect().getCentre());
    EXPECT_EQ (recorder.auditions (true), recorder.auditions (false));

    recorder.calls.clear();
    mouse.press (keyPoint (4));
    TouchPinchGesture::FingerRecord finger;
    finger.isTouch = true;
    finger.stillDragging = true;
    finger.sourceIndex = 10;
    finger.position = { 100.0f, 100.0f };
    EXPECT_FALSE (inside.fingerDown (finger));
    finger.sourceIndex = 11;
    finger.position = { 200.0f, 120.0f };
    EXPECT_TRUE (inside.fingerDown (finger)) << "the second touch starts a pinch";
    EXPECT_FALSE (inside.auditionHeld());
    EXPECT_EQ (recorder.auditions (false), 1);
    EXPECT_EQ (inside.dragMode(), 0);
}

// Quick taps on a key: the release reaches the view before the records that show the audition's key,
// and only a record with no audition pending holds every one the view sent. A key a record shows while
// one is pending, or shows as the last key still sounding with none held, is no fresh press and leaves
// the window where it is, and TEST still plays its first key; a tap no record ever shows leaves no mark
// behind, so a later press of its key moves the window like any other.
TEST_F (KeyClickInputTest, QuickTapsLeaveTheKeyWindowWhereItIs)
{
    // From the player's side every key of the window can be seen.
    inside.cameraYaw() = inside.cameraYawGoal() = 0.7f;
    inside.cameraPitch() = inside.cameraPitchGoal() = 0.55f;
    qrvtest::render (view);
    const auto origin = inside.keyWindowOrigin();
    ASSERT_EQ (origin, 24);
    // A record holding a key, or with none held the key whose contacts still break.
    const auto holding = [] (int key, bool pending) {
        auto s = withKeys ({ key });
        s.lastKeyIndex = key;
        s.auditionPending = pending;
        return s;
    };
    const auto sounding = [] (int key) {
        KeyClick3DView::State s;
        s.lastKeyIndex = key;
        s.anyKeyActive = true;
        return s;
    };
    const auto none = [] (bool pending) {
        KeyClick3DView::State s;
        s.auditionPending = pending;
        return s;
    };
    // A 5 ms tap on a key of the window.
    const auto tap = [&] (int key) {
        const auto at = keyPoint (key - origin);
        mouse.press (at);
        clock.advance (5.0);
        mouse.release (at);
    };

    for (int key = 36; key <= 45; ++key)   // C5 to A5
        for (int n = 0; n < 10; ++n)
        {
            tick (none (false));
            tap (key);
            tick (holding (key, true));
            ASSERT_EQ (inside.keyWindowOrigin(), origin) << "key " << key << ", tap " << n;
        }

    // Bursts of taps 40 ms apart, the audio behind the mouse: a tap's key still sounds in the record just
    // before the next tap's release, the record after that shows no key, as the next press is not yet
    // heard, and the one after shows it held.
    const auto recordAfter = [this] (double ms, const KeyClick3DView::State& s) {
        clock.advance (ms);
        view.setState (s);
    };
    for (int key = 36; key <= 45; ++key)
    {
        tick (none (false));
        for (int n = 0; n < 8; ++n)
        {
            tap (key);
            recordAfter (2.0, none (true));
            ASSERT_EQ (inside.keyWindowOrigin(), origin) << "key " << key << ", tap " << n;
            recordAfter (13.0, holding (key, true));
            ASSERT_EQ (inside.keyWindowOrigin(), origin) << "key " << key << ", tap " << n;
            recordAfter (13.0, sounding (key));
            ASSERT_EQ (inside.keyWindowOrigin(), origin) << "key " << key << ", tap " << n;
            clock.advance (7.0);
        }
    }

    tick (none (false));
    recorder.calls.clear();
    mouse.click (inside.testButtonRect().getCentre());
    ASSERT_FALSE (recorder.calls.empty());
    EXPECT_EQ (recorder.calls[0].note, origin + 36);

    // A tap the audio thread takes whole within one block, past once its contacts are still, and then a
    // played press of its key.
    tap (40);
    tick (none (false));
    tick (holding (40, false));
    EXPECT_EQ (inside.keyWindowOrigin(), 36);
}
