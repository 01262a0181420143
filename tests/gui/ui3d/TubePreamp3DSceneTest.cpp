/*
 * Records the lines and glows that the preamp view submits to its z-buffer and compares their
 * places, colours and counts with values worked out here. A test writes view state through inside,
 * calls paintRecorded or recordUndersideCavity, and picks out submissions by colour with linesOf
 * or by place with glowAt. Tp91ReferenceCamera projects the expected world points, so it has to be
 * built once the view has the pose being tested. Other tests look at rendered pixels or at the hit
 * anchors left by a paint. Time moves only through tick, so an age or roll written by hand stays
 * put during a paint.
 */
#include "gui/GuiTestSupport.h"
#include "gui/ui3d/ManualFrameClock.h"
#include "gui/ui3d/ReferenceOrbitCamera.h"
#include "gui/ui3d/ZBufferTestSupport.h"
#include "gui/ui3d/TubePreamp3DViewTestAccess.h"
#include "ui3d/views/preamp/TubePreamp3DView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// What the TP-91 scene submits to its z-buffer for given values, what reaches the pixels, and
// where the hit anchors land against a camera worked out independently of the view.
namespace
{
using qrv::ui3d::TubePreamp3DView;
using qrv::ui3d::ZBufferSubmission3D;
using Kind = ZBufferSubmission3D::Kind;

constexpr float kPi = juce::MathConstants<float>::pi;

// One row of the tube table as the scene must draw it.
struct TubeRow
{
    float x, z, radius, height;
    int pins;
};
// Row order matters: the tests use row 5 as the percussion amplifier, row 6 as the keyer and row 7
// as the VCA. Rows 1, 4 and 7 have nine pins.
constexpr TubeRow kTubeRows[8] = {
    { -0.88f, 0.22f, 0.074f, 0.35f, 7 }, { -0.5f, -0.18f, 0.088f, 0.46f, 9 }, { -0.46f, 0.22f, 0.074f, 0.36f, 7 },
    { -0.12f, -0.22f, 0.074f, 0.36f, 7 }, { -0.06f, 0.22f, 0.084f, 0.42f, 9 }, { 0.96f, -0.2f, 0.074f, 0.34f, 7 },
    { 1.24f, 0.2f, 0.074f, 0.34f, 7 },   { 1.5f, -0.18f, 0.084f, 0.42f, 9 },
};

// The plate centre of a tube, where its glows sit.
TubePreamp3DView::V3 plateCentre (const TubeRow& t)
{
    // The base is at 0.032 and the plate centre 0.43 of the height above it: for the keyer, 0.032
    // + 0.43 x 0.34 = 0.1782.
    return { t.x, 0.032f + 0.2f * t.height + 0.23f * t.height, t.z };
}

// The view's orbit camera and projection worked out on their own in double precision.
struct Tp91ReferenceCamera : qrvtest::ReferenceOrbitCamera
{
    explicit Tp91ReferenceCamera (TubePreamp3DView& view) : Tp91ReferenceCamera (qrv::ui3d::TubePreamp3DViewTestAccess (view)) {}
    // Copies the view's target, yaw, pitch, zoom and viewport once, so a later change to the view
    // needs a new camera. The three sines and cosines form a unit vector from the target to the
    // eye; at yaw 0 and pitch 0 it is (0, 0, 1), which puts the eye 6.15 in front along z.
    explicit Tp91ReferenceCamera (const qrv::ui3d::TubePreamp3DViewTestAccess& v)
        : ReferenceOrbitCamera (v.cameraTarget().x, v.cameraTarget().y, v.cameraTarget().z,
                                std::sin ((double) v.yaw()) * std::cos ((double) v.pitch()), std::sin ((double) v.pitch()),
                                std::cos ((double) v.yaw()) * std::cos ((double) v.pitch()), 6.15)
    {
        const auto vp = v.viewportRect();
        const double w = vp.getWidth(), h = vp.getHeight();
        // At zoom 1 and at the target's distance of 6.15, the tighter side of the viewport spans
        // 4.55 units across or 2.25 units up. The minimum of 40 keeps the scale above zero for a
        // tiny viewport.
        focal = 6.15 * v.zoom() * std::min (std::max (w, 40.0) / 4.55, std::max (h, 40.0) / 2.25);
        cx = vp.getX() + w / 2.0;
        // The picture sits 3 percent of the height below the middle, or 6 percent on the
        // underside.
        cy = vp.getY() + h / 2.0 + (v.showUnderside() ? 0.06 : 0.03) * std::max (h, 40.0);
    }

    double depth (TubePreamp3DView::V3 p) const { return ReferenceOrbitCamera::depth (p.x, p.y, p.z); }
    juce::Point<float> project (TubePreamp3DView::V3 p) const { return ReferenceOrbitCamera::project (p.x, p.y, p.z); }
};

// A chassis point after the chassis has rolled by angle about the axis along X through y 0.16, z 0.
TubePreamp3DView::V3 rolledChassisPoint (TubePreamp3DView::V3 p, double angle)
{
    // A positive angle carries the top of the chassis towards +z. At pi the cosine is -1, so a
    // height of 0.06 becomes 0.16 + 0.10 = 0.26.
    const double y = p.y - 0.16;
    return { p.x, (float) (0.16 + y * std::cos (angle) - p.z * std::sin (angle)), (float) (y * std::sin (angle) + p.z * std::cos (angle)) };
}

juce::Point<float> vertexAt (const ZBufferSubmission3D& s, int i)
{
    return { s.vertices[(size_t) i].x, s.vertices[(size_t) i].y };
}

// The TP-91 view at the deck's view size with a recorder for its z-buffer.
struct PreampScene : ::testing::Test
{
    void SetUp() override
    {
        view = std::make_unique<TubePreamp3DView>();
        view->setBounds (0, 0, 1180, 381);
    }
    void TearDown() override
    {
        // The z-buffer was given the address of log, so it lets go of it before the view is
        // destroyed.
        inside().zbuffer().setRecorder (nullptr);
        view.reset();
    }

    // One whole paint with every submission recorded.
    juce::Image paintRecorded()
    {
        // Old submissions go first, so pointers from glowAt last only until the next recording.
        log.submissions.clear();
        inside().zbuffer().setRecorder (&log);
        auto image = qrvtest::render (*view);
        inside().zbuffer().setRecorder (nullptr);
        return image;
    }

    // Only the underside cavity, in the flip space as the scene assembly runs it.
    void recordUndersideCavity()
    {
        log.submissions.clear();
        // The camera basis has to match the current yaw, pitch and target before anything is
        // projected.
        inside().setupCameraBasis();
        inside().zbuffer().beginFrame (inside().viewportRect(), juce::Colours::black, juce::Colours::black);
        // Attached after beginFrame and removed before the frame is presented, so the log holds
        // what the cavity submits.
        inside().zbuffer().setRecorder (&log);
        // Set only around the cavity, so that its points turn with the chassis; left on, it would
        // carry over into whatever is emitted next.
        inside().emitter().modelRolled = true;
        inside().buildUndersideCavity();
        inside().emitter().modelRolled = false;
        inside().zbuffer().setRecorder (nullptr);
        // Closes the frame opened by beginFrame, so the next recording starts with a new one.
        qrvtest::presentFrame (inside().zbuffer(), 1180, 381);
    }

    void tick()
    {
        // Advance the clock first: the callback then sees one sixtieth of a second gone by.
        clock.advance (1000.0 / 60.0);
        inside().timerCallback();
    }

    // Gives copies in the order they were submitted, which lets tests speak of the first vane or
    // the first seam. The match is on the exact colour with its alpha, so changing a part's colour
    // in the view needs the same change here.
    std::vector<ZBufferSubmission3D> linesOf (juce::uint32 argb) const
    {
        std::vector<ZBufferSubmission3D> out;
        for (const auto& s : log.submissions)
            if (s.kind == Kind::Line && s.colour.getARGB() == argb)
                out.push_back (s);
        return out;
    }

    // The glow of the given depth bias centred within half a pixel of p, or null.
    const ZBufferSubmission3D* glowAt (juce::Point<float> p, float bias) const
    {
        // Returns the first match in submission order. The bias keeps tube glows at -0.045 apart
        // from transformer glows at -0.04.
        for (const auto& s : log.submissions)
            if (s.kind == Kind::Glow && std::abs (s.depthBias - bias) < 1.0e-6f && vertexAt (s, 0).getDistanceFrom (p) < 0.5f)
                return &s;
        return nullptr;
    }

    // The world radius of a recorded glow, undoing the projection of its pixel radius.
    float worldRadius (const ZBufferSubmission3D& glow) const
    {
        // A pixel radius is the world radius times focal over depth, so multiplying by depth and
        // dividing by focal gives it back.
        return glow.radiusX * glow.vertices[0].depth / inside().emitter().camera.focal;
    }

    static void expectNear (juce::Point<float> actual, juce::Point<float> expected, float tolerance, const char* what)
    {
        EXPECT_NEAR (actual.x, expected.x, tolerance) << what;
        EXPECT_NEAR (actual.y, expected.y, tolerance) << what;
    }

    qrvtest::ManualFrameClock clock;
    qrv::ui3d::TubePreamp3DViewTestAccess inside() const { return qrv::ui3d::TubePreamp3DViewTestAccess (*view); }

    std::unique_ptr<TubePreamp3DView> view;
    qrvtest::SubmissionLog log;
};

TEST_F (PreampScene, KeyerStrikeIsCappedAt135ThenSettlesTo055)
{
    // percVolume 1.6, not soft: g0 = flash x 1.25, small enough that g = g0 x strike stays below 1.
    inside().state().percussionOn = true;
    inside().state().percussionFast = true;
    inside().state().percussionSoft = false;
    inside().state().percVolume = 1.6f;
    inside().percFlash() = 0.4f;
    // This is 0.5, so the strongest glow is 0.5 x 1.35 = 0.675, clear of the limit of 1 that would
    // hide the strike.
    const auto g0 = 0.4f * 1.25f;
    struct Case { float age; float strike; };
    // The strike is 0.55 + 1.35 x exp(-9 x age), held at 1.35. At 0.05 s the sum is about 1.41 and
    // still capped; at 0.2 s it is about 0.77.
    const Case cases[] = {
        { 0.0f, 1.35f },                                           // 0.55 + 1.35 = 1.9, capped
        { 0.05f, 1.35f },                                          // still above the cap until about 0.058 s
        { 0.2f, 0.55f + 1.35f * std::exp (-9.0f * 0.2f) },
        { 10.0f, 0.55f },
    };
    for (const auto& c : cases)
    {
        inside().percFlashAge() = c.age;
        paintRecorded();
        Tp91ReferenceCamera camera (*view);
        const auto* keyer = glowAt (camera.project (plateCentre (kTubeRows[6])), -0.045f);
        ASSERT_NE (keyer, nullptr) << c.age;
        // The glow's world radius is the tube radius times 0.82 + 0.62 g. Solving for g gives the
        // strength without reading it from the view.
        const auto g = (worldRadius (*keyer) / kTubeRows[6].radius - 0.82f) / 0.62f;
        EXPECT_NEAR (g / g0, c.strike, 2.0e-3f) << "age " << c.age;
        // The alpha has to follow the same g: at age 0 it is 0.88 x 0.675, about 0.59.
        EXPECT_NEAR (keyer->colour.getFloatAlpha(), 0.88f * g, 0.003f) << "age " << c.age;
        // Its core: a pale strike colour 45 % of the way to the cooling amber-to-blue flash colour.
        const auto cooling = juce::Colour (0xFFFFB24A).interpolatedWith (juce::Colour (0xFF52B4FF), std::min (1.0f, 5.0f * c.age));
        const auto strikeColour = juce::Colour (0xFFFFD07A).interpolatedWith (cooling, 0.45f);
        EXPECT_NEAR (keyer->colour.getRed(), strikeColour.getRed(), 1) << "age " << c.age;
        EXPECT_NEAR (keyer->colour.getGreen(), strikeColour.getGreen(), 1) << "age " << c.age;
        EXPECT_NEAR (keyer->colour.getBlue(), strikeColour.getBlue(), 1) << "age " << c.age;

        // The percussion amplifier and VCA tubes carry no strike, only their fixed shares.
        const auto* amplifier = glowAt (camera.project (plateCentre (kTubeRows[5])), -0.045f);
        const auto* vca = glowAt (camera.project (plateCentre (kTubeRows[7])), -0.045f);
        ASSERT_NE (amplifier, nullptr);
        ASSERT_NE (vca, nullptr);
        // Without a strike these shares are the same at each age: 0.68 x 0.5 = 0.34 here and 0.95
        // x 0.5 = 0.475 for the VCA.
        EXPECT_NEAR ((worldRadius (*amplifier) / kTubeRows[5].radius - 0.82f) / 0.62f, 0.68f * g0, 2.0e-3f);
        EXPECT_NEAR ((worldRadius (*vca) / kTubeRows[7].radius - 0.82f) / 0.62f, 0.95f * g0, 2.0e-3f);
    }
}

TEST_F (PreampScene, PotPointersTurnOverTheirTravel)
{
    struct Case { bool r67; float value; float angle; };
    // The travel is 4.4 rad, from -2.2 to 2.2, spread evenly over the range of the value. R67 runs
    // from 0.35 to 2.0, so its middle, 1.175, points straight ahead at 0; R40 runs from 0 to 1.
    const Case cases[] = {
        { true, 0.35f, -2.2f }, { true, 2.0f, 2.2f }, { true, 1.175f, 0.0f },
        { true, 0.2f, -2.2f },  // below the range, written straight into the state: still the first tick
        { false, 0.0f, -2.2f }, { false, 1.0f, 2.2f }, { false, 0.5f, 0.0f },
    };
    for (const auto& c : cases)
    {
        (c.r67 ? inside().state().percCutoff : inside().state().preampTone) = c.value;
        paintRecorded();
        const auto centreX = c.r67 ? 1.68f : 0.88f, centreZ = c.r67 ? 0.22f : 0.34f, pointerY = c.r67 ? 0.114f : 0.118f;
        const auto pointers = linesOf (c.r67 ? 0xFFFFE6A4 : 0xFFFFEBA8);
        // Each pot draws one line in its pointer colour, so the colour alone finds it.
        ASSERT_EQ (pointers.size(), 1u);
        Tp91ReferenceCamera camera (*view);
        const auto reach = 1.15f * 0.028f;
        // Angle 0 points to -z, and a positive angle swings the tip towards +x.
        const auto tip = camera.project ({ centreX + reach * std::sin (c.angle), pointerY, centreZ - reach * std::cos (c.angle) });
        expectNear (vertexAt (pointers[0], 0), camera.project ({ centreX, pointerY, centreZ }), 0.01f, "pointer root");
        expectNear (vertexAt (pointers[0], 1), tip, 0.01f, c.r67 ? "R67 pointer tip" : "R40 pointer tip");
    }
}

TEST_F (PreampScene, RotorVanesMeshAtFullSwellAndStandUpAtNone)
{
    // A point on a vane's rim: a circle of radius 0.2 about the axis at y 0.26, z 0.12, with theta
    // 0 towards +z.
    const auto rim = [] (float x, float theta) { return TubePreamp3DView::V3 { x, 0.26f + 0.2f * std::sin (theta), 0.12f + 0.2f * std::cos (theta) }; };
    struct Case { float swell; float rotorAngle; };
    // The rotor turns by 0.94 pi over the whole swell, and at 1 it lies at pi like the stator.
    // Half swell gives pi + 0.47 pi = 1.47 pi.
    for (const auto& c : { Case { 1.0f, kPi }, Case { 0.0f, 1.94f * kPi }, Case { 0.5f, 1.47f * kPi } })
    {
        inside().state().swellPosition = c.swell;
        paintRecorded();
        Tp91ReferenceCamera camera (*view);
        const auto rotorRims = linesOf (0xFF6A7480), statorRims = linesOf (0xFF7A5A20);
        // Each rim is drawn as seven segments: six rotor vanes make 42 lines and seven stator
        // vanes make 49.
        ASSERT_EQ (rotorRims.size(), 6u * 7u);
        ASSERT_EQ (statorRims.size(), 7u * 7u);
        // The first rim segment of the first vane spans angle to angle + pi/7.
        expectNear (vertexAt (rotorRims[0], 0), camera.project (rim (0.266f, c.rotorAngle)), 0.01f, "rotor rim start");
        expectNear (vertexAt (rotorRims[0], 1), camera.project (rim (0.266f, c.rotorAngle + kPi / 7.0f)), 0.01f, "rotor rim end");
        expectNear (vertexAt (statorRims[0], 0), camera.project (rim (0.23f, kPi)), 0.01f, "the stator stays at pi");
    }
}

TEST_F (PreampScene, TrimSlotTurnsWithTheSwellMinimum)
{
    struct Case { float swellMin; float b; };
    // The slot angle goes from -1.6 to 1.6 rad as the minimum goes from 0 to 0.3, so 0.15 lies at
    // 0, with the slot along z.
    for (const auto& c : { Case { 0.0f, -1.6f }, Case { 0.3f, 1.6f }, Case { 0.15f, 0.0f } })
    {
        inside().state().swellMin = c.swellMin;
        paintRecorded();
        const auto slots = linesOf (0xFF2B1C08);
        ASSERT_EQ (slots.size(), 1u);
        Tp91ReferenceCamera camera (*view);
        // Half the slot's length, 0.012, split into x and z. The two ends lie on opposite sides of
        // the screw's centre.
        const auto sx = 0.012f * std::sin (c.b), sz = 0.012f * std::cos (c.b);
        expectNear (vertexAt (slots[0], 0), camera.project ({ 0.305f - sx, 0.522f, -0.058f - sz }), 0.01f, "slot start");
        expectNear (vertexAt (slots[0], 1), camera.project ({ 0.305f + sx, 0.522f, -0.058f + sz }), 0.01f, "slot end");
    }
}

TEST_F (PreampScene, PushRodAndPedalFollowTheSwell)
{
    // Rod top A as stated to four decimals, and the hinge z; a small roll carries A round with the crank.
    struct Case { float swell; float roll; TubePreamp3DView::V3 rodTop; float hingeZ; };
    // The tilt of 0.3 rad moves the rod top from (0.26, 0.51) in y and z to about (0.105, 0.517).
    // It stays below the 0.35 rad at which the linkage is no longer drawn.
    const auto rolledTop = rolledChassisPoint ({ 0.805f, 0.26f, 0.51f }, 0.3);
    // The rod top moves on a circle of radius 0.39 about the rotor's axis, y 0.26 and z 0.12, from
    // 0.48 rad above level to 0.48 rad below. At swell 0 that gives y = 0.26 + 0.39 x sin 0.48 =
    // 0.4401 and z = 0.12 + 0.39 x cos 0.48 = 0.4659. The hinge stays 0.6 further along z.
    const Case cases[] = {
        { 0.0f, 0.0f, { 0.805f, 0.4401f, 0.4659f }, 1.0659f },
        { 1.0f, 0.0f, { 0.805f, 0.0799f, 0.4659f }, 1.0659f },
        { 0.5f, 0.0f, { 0.805f, 0.26f, 0.51f }, 1.11f },
        { 0.5f, 0.3f, rolledTop, rolledTop.z + 0.6f },
    };
    for (const auto& c : cases)
    {
        inside().state().swellPosition = c.swell;
        inside().flipRoll() = c.roll;
        paintRecorded();
        Tp91ReferenceCamera camera (*view);
        const auto rods = linesOf (0xFFAAB4BE);
        ASSERT_EQ (rods.size(), 1u) << c.swell;
        const auto A = c.rodTop;
        // Four decimals of world position are worth about 0.015 px here.
        expectNear (vertexAt (rods[0], 0), camera.project (A), 0.03f, "rod top");
        // The rod hangs straight down for 0.8 units, also when the chassis is tilted.
        expectNear (vertexAt (rods[0], 1), camera.project ({ A.x, A.y - 0.8f, A.z }), 0.03f, "rod bottom");

        // The pedal outline: its rear edge at the rod bottom, its front edge at the hinge.
        const auto outline = linesOf (0xFF4E4E56);
        ASSERT_EQ (outline.size(), 4u);
        // The pedal spans x 0.67 to 0.94, so its middle is 0.805, the x of the rod. The order of
        // the four outline lines matters here: the first starts at the rear edge and the second
        // ends at the front.
        expectNear (vertexAt (outline[0], 0), camera.project ({ 0.67f, A.y - 0.8f, A.z - 0.04f }), 0.03f, "pedal rear edge");
        expectNear (vertexAt (outline[1], 1), camera.project ({ 0.94f, -0.63f, c.hingeZ }), 0.03f, "pedal front edge at the hinge");
    }
}

TEST_F (PreampScene, LinkageVanishesOnTheFlipAndReturnsBelow035Rad)
{
    // Tags are switched on so that the two linkage labels, 19 and 20, can be counted along with
    // the rod.
    inside().tagsEnabled() = true;
    const auto linkageTags = [this] {
        int n = 0;
        for (int i = 0; i < inside().tagCount(); ++i)
            n += inside().tags()[(size_t) i].labelId == 19 || inside().tags()[(size_t) i].labelId == 20 ? 1 : 0;
        return n;
    };
    paintRecorded();
    EXPECT_EQ (linesOf (0xFFAAB4BE).size(), 1u);
    EXPECT_EQ (linkageTags(), 2);
    EXPECT_FALSE (inside().pedalHitRect().isEmpty());

    qrvtest::MouseDriver mouse (*view);
    mouse.click (inside().viewButtonRect().getCentre());
    paintRecorded();
    EXPECT_EQ (inside().flipRoll(), 0.0f) << "no step has run yet";
    // The roll is still 0 here, so the linkage must vanish because of the flip itself and not
    // because of the angle.
    EXPECT_TRUE (linesOf (0xFFAAB4BE).empty()) << "gone at once";
    EXPECT_EQ (linkageTags(), 0);
    EXPECT_TRUE (inside().pedalHitRect().isEmpty());

    // Eighty ticks are about 1.33 seconds, time for the turn before the second click sends it
    // back.
    for (int i = 0; i < 80; ++i)
        tick();
    mouse.click (inside().viewButtonRect().getCentre());
    int hiddenOnTheWayBack = 0, shown = 0;
    for (int i = 0; i < 80; ++i)
    {
        tick();
        paintRecorded();
        const bool drawn = ! linesOf (0xFFAAB4BE).empty();
        // Rod, tags and pedal hit area have to switch on the same frame. If they did not, the user
        // could grab a pedal that is not drawn.
        EXPECT_EQ (drawn, inside().flipRoll() <= 0.35f) << "roll " << inside().flipRoll();
        EXPECT_EQ (linkageTags(), drawn ? 2 : 0);
        EXPECT_EQ (inside().pedalHitRect().isEmpty(), ! drawn);
        (drawn ? shown : hiddenOnTheWayBack) += 1;
    }
    // Both counters have to move, or the loop would have watched only one side of the 0.35 rad
    // limit.
    EXPECT_GT (hiddenOnTheWayBack, 0);
    EXPECT_GT (shown, 0);
}

TEST_F (PreampScene, UndersideBenchStandsFromTheFlipUntilTheRollIsBelow045Rad)
{
    struct Case { bool underside; float roll; bool undersideBench; };
    // 0.44 and 0.46 stand on either side of the limit. The last case is the moment after a flip:
    // underside chosen, roll still 0, and the bench has already changed.
    const Case cases[] = {
        { false, 0.0f, false }, { false, 0.44f, false }, { false, 0.46f, true }, { false, kPi, true }, { true, 0.0f, true },
    };
    for (const auto& c : cases)
    {
        // Flag and roll are written by hand, which gives pairs that need no running animation.
        inside().showUnderside() = c.underside;
        inside().flipRoll() = c.roll;
        paintRecorded();
        // Five plank seams on the underside bench, four on the top one.
        EXPECT_EQ (linesOf (0xFF20140B).size(), c.undersideBench ? 5u : 0u) << c.underside << " " << c.roll;
        // The two benches use nearly equal seam colours, 0xFF20140B and 0xFF22140B. Exactly one
        // set may appear, so the benches are never drawn together.
        EXPECT_EQ (linesOf (0xFF22140B).size(), c.undersideBench ? 0u : 4u) << c.underside << " " << c.roll;
    }
}

TEST_F (PreampScene, PercussionTransformersPassTheFlashFromT4ToT6)
{
    inside().state().percussionOn = true;
    inside().percFlash() = 0.6f;
    recordUndersideCavity();
    Tp91ReferenceCamera camera (*view);
    // The x places of the three transformers in the order the flash reaches them; they share the
    // same y and z.
    const float txX[3] = { 0.88f, 1.24f, 1.6f };
    float peakAge[3] = {}, peakRadius[3] = {};
    // Samples 0 to 0.25 s in steps of 1 ms, which is why the peak times below are good to 0.001 s.
    for (int step = 0; step <= 250; ++step)
    {
        const auto age = 0.001f * (float) step;
        inside().percFlashAge() = age;
        recordUndersideCavity();
        for (int n = 0; n < 3; ++n)
        {
            const auto* glow = glowAt (camera.project ({ txX[n], -0.11f, -0.26f }), -0.04f);
            ASSERT_NE (glow, nullptr) << n;
            const auto r = worldRadius (*glow);
            // The small margin ignores rounding in the recovered radius, so the first age that
            // reaches the peak is kept.
            if (r > peakRadius[n] + 1.0e-7f)
            {
                peakRadius[n] = r;
                peakAge[n] = age;
            }
        }
    }
    EXPECT_NEAR (peakAge[0], 0.0f, 0.001f) << "T4 first";
    // Each transformer follows the one before by 0.55 / 7.5 = 0.0733 s, so the third peaks two
    // delays after the first, at 0.147 s.
    EXPECT_NEAR (peakAge[1], 0.55f / 7.5f, 0.001f);
    EXPECT_NEAR (peakAge[2] - peakAge[0], 0.147f, 0.001f) << "T6 0.147 s after T4";
}

TEST_F (PreampScene, FlashCoolsFromAmberToBlueFastOrSlow)
{
    inside().state().percussionOn = true;
    inside().percFlash() = 0.6f;
    struct Case { bool fast; float age; float cool; };
    // The colour cools by 5 per second when fast and by 1.8 per second when slow, and stops at 1.
    // Slow at 0.5 s gives 0.9; at 0.56 s the 1.008 is held at 1.
    const Case cases[] = {
        { true, 0.1f, 0.5f }, { true, 0.19f, 0.95f }, { true, 0.2f, 1.0f },
        { false, 0.2f, 0.36f }, { false, 0.5f, 0.9f }, { false, 0.56f, 1.0f },
    };
    const juce::Colour hot (0xFFFFB24A), cold (0xFF52B4FF);
    for (const auto& c : cases)
    {
        inside().state().percussionFast = c.fast;
        inside().percFlashAge() = c.age;
        paintRecorded();
        Tp91ReferenceCamera camera (*view);
        const auto expected = hot.interpolatedWith (cold, c.cool);
        // The T4 transformer's core and the V5 percussion tube's core share the colour.
        for (const auto* glow : { glowAt (camera.project ({ 0.88f, -0.11f, -0.26f }), -0.04f),
                                  glowAt (camera.project (plateCentre (kTubeRows[5])), -0.045f) })
        {
            ASSERT_NE (glow, nullptr);
            EXPECT_NEAR (glow->colour.getRed(), expected.getRed(), 1) << (c.fast ? "fast " : "slow ") << c.age;
            EXPECT_NEAR (glow->colour.getGreen(), expected.getGreen(), 1) << (c.fast ? "fast " : "slow ") << c.age;
            EXPECT_NEAR (glow->colour.getBlue(), expected.getBlue(), 1) << (c.fast ? "fast " : "slow ") << c.age;
        }
    }
}

TEST_F (PreampScene, TwinTriodeSocketsHaveNinePinsTheOthersSeven)
{
    inside().showUnderside() = true;
    // Fully turned over, so the expected pins are rolled by pi as well.
    inside().flipRoll() = kPi;
    recordUndersideCavity();
    Tp91ReferenceCamera camera (*view);
    const auto pins = linesOf (0xFFD2B884);
    // Three sockets with nine pins and five with seven make 62 lines.
    ASSERT_EQ (pins.size(), 3u * 9u + 5u * 7u);
    // Runs on across the sockets, so the pins have to be submitted tube by tube in table order and
    // by rising angle within a tube.
    size_t next = 0;
    for (const auto& t : kTubeRows)
        for (int k = 0; k < t.pins; ++k, ++next)
        {
            // Pins are spread evenly round the whole circle, 40 degrees apart on a nine-pin
            // socket, at 0.8 of the tube's radius.
            const auto theta = (double) k * 2.0 * juce::MathConstants<double>::pi / t.pins;
            const auto px = (float) (t.x + 0.8 * t.radius * std::cos (theta)), pz = (float) (t.z + 0.8 * t.radius * std::sin (theta));
            expectNear (vertexAt (pins[next], 0), camera.project (rolledChassisPoint ({ px, -0.046f, pz }, kPi)), 0.01f, "pin top");
            expectNear (vertexAt (pins[next], 1), camera.project (rolledChassisPoint ({ px, -0.066f, pz }, kPi)), 0.01f, "pin end");
        }
}

TEST_F (PreampScene, AnchorsBehindTheNearPlaneCannotBeGrabbed)
{
    // Looking straight down -z from z = eyeZ: a point's depth is eyeZ - z.
    for (const auto eyeZ : { -1.0f, 0.05f })
    {
        // The goals are set with the values, so the camera has nowhere to ease to and stays in
        // this pose.
        inside().yaw() = inside().yawGoal() = 0.0f;
        inside().pitch() = inside().pitchGoal() = 0.0f;
        // With no yaw or pitch the eye stands 6.15 in front of the target, which puts it at eyeZ.
        inside().cameraTarget() = inside().cameraTargetGoal() = { 0.0f, 0.2f, eyeZ - 6.15f };
        paintRecorded();
        for (size_t i = 0; i < 8; ++i)
        {
            const auto& a = inside().tubeAnchors()[i];
            // Points must be more than 0.18 in front. At -1 none of the tubes is. At 0.05 the rear
            // row is, for example 0.05 + 0.18 = 0.23 for tube 1, while the front row at z 0.2 and
            // 0.22 lies behind the eye.
            if (eyeZ - kTubeRows[i].z > 0.18f)
            {
                EXPECT_GT (a.radius, 1.0f) << "tube " << i << " in front at eye z " << eyeZ;
                continue;
            }
            // The far-off place and zero radius keep a hidden anchor from matching a pointer. The
            // values are written on each paint, so an anchor from an earlier pose must not remain.
            EXPECT_EQ (a.x, -9999.0f) << "tube " << i;
            EXPECT_EQ (a.y, -9999.0f) << "tube " << i;
            EXPECT_EQ (a.radius, 0.0f) << "tube " << i;
        }
        for (const auto* pot : { &inside().r67Anchor(), &inside().r40Anchor() })
        {
            EXPECT_EQ (pot->x, -9999.0f);
            EXPECT_EQ (pot->y, -9999.0f);
            EXPECT_EQ (pot->radius, 0.0f);
        }
        EXPECT_TRUE (inside().pedalHitRect().isEmpty()) << "fewer than two linkage points in front";
    }
}

TEST_F (PreampScene, KeyerFlashShowsNearTubeSixAfterAStrike)
{
    inside().state().preampWarmth = 0.0f;
    inside().state().percussionOn = true;
    inside().state().percussionFast = true;
    const auto around = [this] {
        const auto c = Tp91ReferenceCamera (*view).project (plateCentre (kTubeRows[6])).toInt();
        return juce::Rectangle<int> (c.x - 8, c.y - 10, 16, 20);
    };
    // The keyer's strike colour at age 0: 0xFFFFD07A 45 % of the way to the hot amber. Seen through
    // the glass it pales a little, hence the wide tolerance; nothing near it glows so without a strike.
    const auto strike = juce::Colour (0xFFFFD07A).interpolatedWith (juce::Colour (0xFFFFB24A), 0.45f);

    inside().percFlash() = 0.0f;
    const auto quiet = qrvtest::render (*view);
    // The tolerance of 40 is wider than the 32 used for the struck image, so the quiet picture
    // must be free even of colours a little further off.
    EXPECT_EQ (qrvtest::countPixelsNear (quiet, around(), strike, 40), 0);

    inside().percFlash() = 1.0f;
    inside().percFlashAge() = 0.0f;
    const auto struck = qrvtest::render (*view);
    EXPECT_GT (qrvtest::countPixelsNear (struck, around(), strike, 32), 20);
}

TEST_F (PreampScene, DoghouseGlowsCyanOnlyAboveSwell003)
{
    inside().levelFollower() = 1.0f;
    // The pulse and the level are fixed at full, which leaves the swell as the only thing that
    // changes between cases.
    inside().pulsePhase() = kPi / 2.0f;  // the pulse at its crest
    // Pixels clearly bluer and greener than red: the housing's metals and vanes have none.
    const auto cyanPixels = [] (const juce::Image& image, juce::Rectangle<int> area) {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // JUCE's channel bytes widen to int here, so a red pixel gives a negative
                // difference and not a large one.
                n += c.getBlue() - c.getRed() >= 40 && c.getGreen() - c.getRed() >= 20 ? 1 : 0;
            }
        return n;
    };
    struct Case { float swell; bool glow; };
    // 0.03 itself must give no glow and 0.031 must submit one, so the limit is exclusive.
    for (const auto& c : { Case { 0.0f, false }, Case { 0.03f, false }, Case { 0.031f, true }, Case { 1.0f, true } })
    {
        inside().state().swellPosition = c.swell;
        const auto image = paintRecorded();
        const auto centre = Tp91ReferenceCamera (*view).project ({ 0.45f, 0.16f, 0.12f });
        const auto* glow = glowAt (centre, -0.045f);
        EXPECT_EQ (glow != nullptr, c.glow) << c.swell;
        if (glow != nullptr)
        {
            // The alpha carries the strength of the glow, so it is set to 255 to compare the
            // colour alone.
            EXPECT_EQ (glow->colour.withAlpha ((juce::uint8) 255).getARGB(), 0xFF8ADCFFu);
        }

        const auto cyan = cyanPixels (image, juce::Rectangle<int> (60, 50).withCentre (centre.toInt()));
        // At 0.031 the glow is submitted but too faint to count as cyan, so only full swell has to
        // show in the pixels.
        if (c.swell > 0.5f)
            EXPECT_GT (cyan, 50) << c.swell;
        else
            EXPECT_EQ (cyan, 0) << c.swell << ": barely lit or not at all";
    }
}

TEST_F (PreampScene, DriftedTubesAgeTheChassisColour)
{
    // A bare patch of the deck top between the R40 pot and the keyer tube.
    struct Case { int ageMode; juce::uint32 chassis; };
    // Modes 0 and 1 share the bright metal; only mode 2 darkens it.
    for (const auto& c : { Case { 0, 0xFFB6BEC6 }, Case { 1, 0xFFB6BEC6 }, Case { 2, 0xFF9DA4AC } })
    {
        inside().state().preampTubeAgeMode = c.ageMode;
        const auto image = qrvtest::render (*view);
        // shade is called with the flag set, as for chassis parts in the scene, and the flag is
        // cleared again so that it does not reach the next paint.
        inside().emitter().modelRolled = true;
        const auto expected = inside().shade (juce::Colour (c.chassis), { 0.0f, 1.0f, 0.0f }, 0.36f * 1.25f);
        inside().emitter().modelRolled = false;
        const auto p = Tp91ReferenceCamera (*view).project ({ 1.05f, 0.0f, 0.42f }).toInt();
        // Averages a patch of 4 by 2 pixels, so a single pixel cannot decide the result.
        const auto seen = qrvtest::averageColour (image, { p.x - 2, p.y - 1, 4, 2 });
        EXPECT_NEAR (seen.getRed(), expected.getRed(), 2) << c.ageMode;
        EXPECT_NEAR (seen.getGreen(), expected.getGreen(), 2) << c.ageMode;
        EXPECT_NEAR (seen.getBlue(), expected.getBlue(), 2) << c.ageMode;
    }
}

TEST_F (PreampScene, AnchorsAndRodTopAreTheProjectionsOfTheirPoints)
{
    const auto checkAnchors = [this] (double roll) {
        Tp91ReferenceCamera camera (*view);
        struct Pot { const TubePreamp3DView::ScreenAnchor* anchor; TubePreamp3DView::V3 point; float radius; const char* name; };
        for (const auto& pot : { Pot { &inside().r67Anchor(), { 1.68f, 0.06f, 0.22f }, 0.095f, "R67" },
                                 Pot { &inside().r40Anchor(), { 0.88f, 0.06f, 0.34f }, 0.098f, "R40" } })
        {
            const auto p = rolledChassisPoint (pot.point, roll);
            expectNear ({ pot.anchor->x, pot.anchor->y }, camera.project (p), 0.01f, pot.name);
            // A grab circle shrinks with distance like the part itself: world radius times focal
            // over depth.
            EXPECT_NEAR (pot.anchor->radius, pot.radius * camera.focal / camera.depth (p), 0.01f) << pot.name;
        }
        for (size_t i = 0; i < 8; ++i)
        {
            const auto& t = kTubeRows[i];
            // Tube anchors sit at half height and reach 1.45 times the tube's radius. For the
            // keyer that is y = 0.032 + 0.17 = 0.202 and a radius of 0.107.
            const auto p = rolledChassisPoint ({ t.x, 0.032f + 0.5f * t.height, t.z }, roll);
            expectNear ({ inside().tubeAnchors()[i].x, inside().tubeAnchors()[i].y }, camera.project (p), 0.01f, "tube anchor");
            EXPECT_NEAR (inside().tubeAnchors()[i].radius, 1.45f * t.radius * camera.focal / camera.depth (p), 0.01f) << "tube " << i;
        }
    };

    // Half swell puts the rod top level with the crank's axis, at y 0.26 and z 0.51.
    inside().state().swellPosition = 0.5f;
    paintRecorded();
    checkAnchors (0.0);
    const auto rods = linesOf (0xFFAAB4BE);
    ASSERT_EQ (rods.size(), 1u);
    expectNear (vertexAt (rods[0], 0), Tp91ReferenceCamera (*view).project ({ 0.805f, 0.26f, 0.51f }), 0.01f, "rod top");

    // On the underside, rolled by pi: a chassis point (x, y, z) stands at (x, 0.32 - y, -z); the bench stays.
    qrvtest::MouseDriver (*view).click (inside().viewButtonRect().getCentre());
    for (int i = 0; i < 80; ++i)
        tick();
    // Sets the roll to exactly pi, so that any remainder of the animated turn does not count
    // against the 0.01 px tolerance.
    inside().flipRoll() = kPi;
    paintRecorded();
    // Worked out directly and not through rolledChassisPoint, which gives a check on that helper
    // too.
    const auto r67 = Tp91ReferenceCamera (*view).project ({ 1.68f, 0.32f - 0.06f, -0.22f });
    expectNear ({ inside().r67Anchor().x, inside().r67Anchor().y }, r67, 0.01f, "R67 turned over");
    checkAnchors (kPi);
    const auto seams = linesOf (0xFF20140B);
    ASSERT_EQ (seams.size(), 5u);
    expectNear (vertexAt (seams[0], 0), Tp91ReferenceCamera (*view).project ({ -2.5f, -0.219f, -0.8f }), 0.01f, "bench seam unrolled");
}
} // namespace
