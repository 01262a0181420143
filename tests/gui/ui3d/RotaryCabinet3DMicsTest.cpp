#include "gui/GuiTestSupport.h"
#include "gui/ui3d/RotaryCabinet3DViewTestAccess.h"
#include "gui/ui3d/ZBufferTestSupport.h"
#include "ui3d/views/rotary/RotaryCabinet3DView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using qrv::ui3d::RotaryCabinet3DView;
using Access = qrv::ui3d::RotaryCabinet3DViewTestAccess;
using qrv::ui3d::ZBufferSubmission3D;
using MicState = RotaryCabinet3DView::State;
using MicVec3 = RotaryCabinet3DView::Vec3;
using MicKind = ZBufferSubmission3D::Kind;

constexpr double kTenHoursAtFast = 2.0 * juce::MathConstants<double>::pi * 6.7 * 36000.0;

std::vector<ZBufferSubmission3D> ofColour (const qrvtest::SubmissionLog& log, MicKind kind, std::uint32_t rgb)
{
    std::vector<ZBufferSubmission3D> found;
    for (const auto& s : log.submissions)
        if (s.kind == kind && (s.colour.getARGB() & 0xFFFFFFu) == rgb)
            found.push_back (s);
    return found;
}

struct RotaryMics : ::testing::Test
{
    void SetUp() override
    {
        view.setBounds (0, 0, 1000, 400);
        qrvtest::render (view);
    }

    // One frame of the microphone builder alone, recorded.
    qrvtest::SubmissionLog mics (const MicState& s)
    {
        view.setState (s);
        return micsOfStoredState();
    }

    qrvtest::SubmissionLog micsOfStoredState()
    {
        inside.setupFrame();
        qrvtest::SubmissionLog log;
        inside.zbuffer().beginFrame (inside.viewportRect(), juce::Colours::black, juce::Colours::black);
        inside.zbuffer().setRecorder (&log);
        inside.run (Access::buildVirtualStudioMics3D);
        inside.zbuffer().setRecorder (nullptr);
        return log;
    }

    juce::Point<float> screenOf (MicVec3 p) const { return inside.screenOf (p); }

    RotaryCabinet3DView view;
    const Access inside { view };
};

void expectNear (MicVec3 a, MicVec3 b, float tolerance)
{
    EXPECT_NEAR (a.x, b.x, tolerance);
    EXPECT_NEAR (a.y, b.y, tolerance);
    EXPECT_NEAR (a.z, b.z, tolerance);
}

TEST_F (RotaryMics, AnchorsAndHandlesStandWhereSpreadAndDistancePutThem)
{
    MicState s;
    s.rotarySpread = 0.8f;
    s.micDistance = 0.25f;
    view.setState (s);
    qrvtest::render (view);
    expectNear (inside.micAnchor1(), { -1.658f, 1.54f, -0.403f }, 1.0e-3f);
    expectNear (inside.micAnchor2(), { 1.658f, 1.54f, -0.403f }, 1.0e-3f);
    expectNear (inside.micAnchor3(), { -0.518f, -1.24f, -1.355f }, 1.0e-3f);
    const juce::Point<float> handles[3] = { { 414.7f, 95.8f }, { 627.9f, 89.4f }, { 505.5f, 262.1f } };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR (inside.micHandlePoints()[(size_t) i].x, handles[i].x, 0.5f) << i;
        EXPECT_NEAR (inside.micHandlePoints()[(size_t) i].y, handles[i].y, 0.5f) << i;
    }

    // Farther away at every distance step; at distance 1 the drum microphone stands at z -1.94.
    float lastHorn = 0.0f, lastDrum = 0.0f;
    for (const auto d : { 0.0f, 0.5f, 1.0f })
    {
        s.micDistance = d;
        mics (s);
        const auto horn = std::hypot (inside.micAnchor2().x + 0.34f, inside.micAnchor2().z - 0.02f);
        const auto drum = std::hypot (inside.micAnchor3().x + 0.34f, inside.micAnchor3().z - 0.04f);
        EXPECT_GT (horn, lastHorn) << d;
        EXPECT_GT (drum, lastDrum) << d;
        lastHorn = horn;
        lastDrum = drum;
    }
    EXPECT_FLOAT_EQ (inside.micAnchor3().z, -1.94f);
}

TEST_F (RotaryMics, AMicrophoneBehindTheEyeKeepsItsLastHandle)
{
    RotaryCabinet3DView fresh;
    for (const auto& handle : Access (fresh).micHandlePoints())
        EXPECT_EQ (handle, juce::Point<float> (-100.0f, -100.0f)) << "not drawn yet";

    mics (MicState {});
    const auto seen = inside.micHandlePoints();
    // A camera tipped so far that everything at the horn's height lies behind the eye, the drum
    // microphone still in front of it.
    inside.camera().sinPitch = 10.0f;
    inside.camera().cosPitch = 0.0f;
    ASSERT_LT (inside.camera().toCamera (inside.micAnchor1()).z, 0.16f);
    ASSERT_GT (inside.camera().toCamera (inside.micAnchor3()).z, 0.16f);
    inside.run (Access::buildVirtualStudioMics3D);
    EXPECT_EQ (inside.micHandlePoints()[0], seen[0]);
    EXPECT_EQ (inside.micHandlePoints()[1], seen[1]);
    EXPECT_NE (inside.micHandlePoints()[2], seen[2]);
}

TEST_F (RotaryMics, TheCrossedPairAimsAcrossTheAxis)
{
    // At spread 0 the pair stands 0.065 either side of the centre line and each capsule aims past the
    // axis: the left at x -0.088, the right at -0.592. The beam runs from the capsule along the aim.
    MicState s;
    s.rotarySpread = 0.0f;
    s.micDistance = 0.25f;
    const auto log = mics (s);
    EXPECT_NEAR (inside.micAnchor1().x, -0.065f, 1.0e-5f);
    EXPECT_NEAR (inside.micAnchor2().x, 0.065f, 1.0e-5f);
    struct Case { MicVec3 p; float targetX; std::uint32_t beam; };
    const Case cases[] = { { inside.micAnchor1(), -0.088f, 0x5CE1FF }, { inside.micAnchor2(), -0.592f, 0xFFB84D } };
    for (const auto& c : cases)
    {
        const MicVec3 toTarget { c.targetX - c.p.x, 0.0f, 0.02f - c.p.z };
        const auto length = std::hypot (toTarget.x, toTarget.z);
        const MicVec3 f { toTarget.x / length, 0.0f, toTarget.z / length };
        const MicVec3 capsule { c.p.x + 0.11f * f.x, c.p.y, c.p.z + 0.11f * f.z };
        const MicVec3 tip { capsule.x + 0.42f * f.x, capsule.y, capsule.z + 0.42f * f.z };
        const auto beams = ofColour (log, MicKind::Line, c.beam);
        ASSERT_EQ (beams.size(), 1u);
        const auto a = screenOf (capsule), b = screenOf (tip);
        EXPECT_NEAR (beams[0].vertices[0].x, a.x, 0.05f);
        EXPECT_NEAR (beams[0].vertices[0].y, a.y, 0.05f);
        EXPECT_NEAR (beams[0].vertices[1].x, b.x, 0.05f);
        EXPECT_NEAR (beams[0].vertices[1].y, b.y, 0.05f);
    }
}

TEST_F (RotaryMics, BeamsAndGlowsFollowTheRotorThatFacesThem)
{
    // The left horn microphone's bearing from the horn axis, and the drum microphone's from the drum's.
    MicState s;
    mics (s);
    const auto hornBearing = std::atan2 (inside.micAnchor1().x + 0.34, inside.micAnchor1().z - 0.02);
    const auto drumBearing = std::atan2 (inside.micAnchor3().x + 0.34, inside.micAnchor3().z - 0.04);
    const auto pi = juce::MathConstants<double>::pi;
    // Facing: k = 1 for the left microphone (level min(1, 2.1 x 0.362 + 0.24) = 1) and 0.944 for the
    // drum's (level 2 x 0.362 + 0.22); the right microphone, far round the horn, stays below the glow
    // threshold. Facing away, k = 0 and only the right microphone, now nearly faced, glows.
    struct Case { bool on; double horn, drum; float meter; float leftBeam, drumBeam; int glows; bool leftGlow; };
    const Case cases[] = {
        { true, hornBearing, drumBearing, 0.362f, 0.68f, 0.18f + 0.45f * 0.944f, 2, true },
        { true, hornBearing + pi, drumBearing + pi, 0.362f, 0.2f, 0.18f, 1, false },
        { true, hornBearing + kTenHoursAtFast, drumBearing + kTenHoursAtFast, 0.362f, 0.68f, 0.18f + 0.45f * 0.944f, 2, true },
        { false, hornBearing, drumBearing, 0.362f, -1.0f, -1.0f, 0, false },
    };
    for (const auto& c : cases)
    {
        s.rotaryEnabled = c.on;
        s.hornAngle = c.horn;
        s.drumAngle = c.drum;
        s.outputMeter = c.meter;
        s.rotarySpread = 0.8f;
        const auto log = mics (s);
        SCOPED_TRACE (testing::Message() << "on " << c.on << " horn " << c.horn);
        const auto left = ofColour (log, MicKind::Line, 0x5CE1FF), drum = ofColour (log, MicKind::Line, 0xFF8C42);
        if (c.leftBeam < 0.0f)
        {
            EXPECT_TRUE (left.empty());
            EXPECT_TRUE (drum.empty());
        }
        else
        {
            ASSERT_EQ (left.size(), 1u);
            ASSERT_EQ (drum.size(), 1u);
            EXPECT_NEAR (left[0].colour.getFloatAlpha(), c.leftBeam, 0.005f);
            EXPECT_NEAR (drum[0].colour.getFloatAlpha(), c.drumBeam, 0.005f);
        }
        int glows = 0;
        for (const auto& sub : log.submissions)
            glows += sub.kind == MicKind::Glow ? 1 : 0;
        EXPECT_EQ (glows, c.glows);
        const auto leftGlows = ofColour (log, MicKind::Glow, 0x5CE1FF);
        ASSERT_EQ (leftGlows.size(), c.leftGlow ? 1u : 0u);
        if (c.leftGlow)
        {
            EXPECT_NEAR (leftGlows[0].colour.getFloatAlpha(), 0.72f, 0.005f);
        }
    }
}

TEST_F (RotaryMics, EachSetDrawsItsOwnModelsOnAllThreeStands)
{
    // Lines only the given set draws: SM57 clips and MD 421 arm; U67 suspension bands and RE20 slots;
    // ribbons and slats and the ribbon microphone's grille bars.
    struct Case { int model; std::uint32_t hornMark; size_t hornCount; std::uint32_t drumMark; size_t drumCount; size_t badgeGlows; };
    const Case cases[] = { { 0, 0x181A1E, 2, 0x1A1D22, 1, 0 },
                           { 1, 0x282B30, 12, 0x1C1A17, 8, 2 },
                           { 2, 0xFFD278, 2, 0x786C5E, 5, 0 },
                           { 7, 0xFFD278, 2, 0x786C5E, 5, 0 } };
    for (const auto& c : cases)
    {
        MicState s;
        s.rotaryEnabled = false;
        view.setState (s);
        inside.state().micModel = c.model;  // out of range here too: the builder clamps again
        const auto log = micsOfStoredState();
        EXPECT_EQ (ofColour (log, MicKind::Line, c.hornMark).size(), c.hornCount) << c.model;
        EXPECT_EQ (ofColour (log, MicKind::Line, c.drumMark).size(), c.drumCount) << c.model;
        EXPECT_EQ (ofColour (log, MicKind::Glow, 0xD63828).size(), c.badgeGlows) << c.model;
    }
}

TEST_F (RotaryMics, SolidMicrophoneBoxesShowOnlyTheSidesFacingTheEye)
{
    // The drum microphone's body and grille are opaque boxes with outlines: every face drawn adds four
    // edges, and from any eye outside a box at most three of its six faces face it.
    for (const auto yaw : { -0.43f, 1.4f, 3.0f })
    {
        inside.yaw() = yaw;
        const auto log = mics (MicState {});
        for (const auto edge : { 0x101215u, 0x404850u })
        {
            const auto edges = ofColour (log, MicKind::Line, edge).size();
            EXPECT_GE (edges, 4u) << yaw;
            EXPECT_LE (edges, 12u) << yaw;
            EXPECT_EQ (edges % 4, 0u) << yaw;
        }
    }
}

TEST_F (RotaryMics, TheDiBoxLightsWithTheDirectBlend)
{
    struct Case { float blend, meter; size_t glows; float radius, alpha; };
    const Case cases[] = { { 0.01f, 1.0f, 0, 0, 0 }, { 0.6f, 0.5f, 1, 0.2f, 0.552f }, { 1.0f, 0.0f, 1, 0.14f + 0.028f, 0.24f + 0.52f * 0.28f } };
    for (const auto& c : cases)
    {
        MicState s;
        s.rotaryEnabled = false;  // only the DI box glows
        s.kestroDirectDiBlend = c.blend;
        s.outputMeter = c.meter;
        const auto log = mics (s);
        const auto top = ofColour (log, MicKind::Glow, 0x5CE1FF);
        ASSERT_EQ (top.size(), c.glows) << c.blend;
        EXPECT_EQ (ofColour (log, MicKind::Glow, 0xFFB84D).size(), c.glows) << c.blend;
        EXPECT_EQ (ofColour (log, MicKind::Line, 0x525860).size() > 0, c.glows == 0) << "plain box edges";
        if (c.glows == 0)
            continue;
        const auto centre = inside.camera().toCamera ({ 0.83f, -1.73f, -1.24f });
        EXPECT_NEAR (top[0].radiusX, c.radius * inside.camera().focal / centre.z, 0.01f);
        EXPECT_NEAR (top[0].colour.getFloatAlpha(), c.alpha, 0.005f);
    }
}

TEST_F (RotaryMics, ClicksAndDragsHitTheMicrophonesWhereTheyAreDrawn)
{
    std::vector<int> models;
    std::vector<float> distances;
    view.onMicModelSelected = [&] (int m) { models.push_back (m); };
    view.onMicDistanceChanged = [&] (float d) { distances.push_back (d); };
    qrvtest::render (view);
    // The right microphone is drawn around its handle: its grille ring lies within the hit radius.
    const auto handle = inside.micHandlePoints()[1];
    ASSERT_TRUE (inside.viewportRect().contains (handle));
    const auto log = mics (inside.state());
    int nearHandle = 0;
    for (const auto& s : log.submissions)
        if (s.kind == MicKind::Poly && s.vertices[0].x > 500.0f)
            nearHandle += juce::Point<float> (s.vertices[0].x, s.vertices[0].y).getDistanceFrom (handle) < 22.0f ? 1 : 0;
    EXPECT_GT (nearHandle, 20);

    qrvtest::MouseDriver mouse (view);
    mouse.click (handle + juce::Point<float> (5.0f, 5.0f));
    EXPECT_EQ (models, std::vector<int> { 1 });
    mouse.press (handle);
    mouse.drag (handle + juce::Point<float> (0.0f, 30.0f));
    mouse.release (handle + juce::Point<float> (0.0f, 30.0f));
    ASSERT_FALSE (distances.empty());
    EXPECT_GT (distances.back(), 0.25f);
    EXPECT_EQ (models.size(), 1u);
    // The next frame draws the microphone farther away and its handle follows.
    qrvtest::render (view);
    EXPECT_NE (inside.micHandlePoints()[1], handle);
}
} // namespace
