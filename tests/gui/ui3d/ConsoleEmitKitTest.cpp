/*
 * Tests the drawing primitives of the 3D console interior: projection, shading, near plane
 * clipping, culling, limits on sizes and segment counts, and module hit boxes. A shape is pushed
 * in world space, clipped and projected with the current camera, then submitted to the z-buffer,
 * and the fixture records both the pushes and the submissions. Most tests place the camera with
 * look(), draw through the test access class and read one of the two logs. The camera must be set
 * before drawing, and a log is cleared wherever one test draws several cases.
 */
#include "ConsoleInteriorFixture.h"
#include "ConsoleInteriorTestAccess.h"
#include "ZBufferTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Kit = qrv::ui3d::QvConsoleInterior3DViewTestAccess;
using Vec3 = Kit::Vec3;
using qrv::ui3d::ZBufferSubmission3D;
using qrvtest::ScenePush;

// Counts what reached the z-buffer after clipping and dropping, while countPushes counts the
// primitives the kit pushed.
int countSubmissions (const qrvtest::SubmissionLog& log, ZBufferSubmission3D::Kind kind)
{
    return (int) std::count_if (log.submissions.begin(), log.submissions.end(),
                                [kind] (const ZBufferSubmission3D& s) { return s.kind == kind; });
}

int countPushes (const qrvtest::ScenePushLog& log, ScenePush::Kind kind)
{
    return (int) std::count_if (log.pushes.begin(), log.pushes.end(), [kind] (const ScenePush& p) { return p.kind == kind; });
}

// A console view at the deck's size with an open z-buffer frame; the kit's pushes and the
// z-buffer's submissions both recorded.
struct ConsoleEmitKit : ::testing::Test
{
    static constexpr float kWidth = 1180.0f, kHeight = 381.0f;

    // The view gets its size before the frame is opened, since the frame is begun with the view's
    // viewport rectangle. The camera is then set to zero yaw and pitch, so tests that do not call
    // look() see straight along -z.
    void SetUp() override
    {
        view.setBounds (0, 0, (int) kWidth, (int) kHeight);
        inside.getZBuffer().beginFrame (inside.viewportRect(), juce::Colours::black, juce::Colours::black);
        inside.getZBuffer().setRecorder (&submissions);
        inside.setPushRecorder (&pushes);
        look (0.0f, 0.0f);
    }

    // The logs are declared after the view and so are destroyed before it. Detaching both
    // recorders first means the view never holds a pointer to a dead log.
    void TearDown() override
    {
        inside.setPushRecorder (nullptr);
        inside.getZBuffer().setRecorder (nullptr);
    }

    // The four values are inputs to setupCameraBasis(), which has to run after them; without that
    // call the projection would keep the previous camera.
    void look (float yaw, float pitch, float zoom = 1.0f, float targetY = 0.0f)
    {
        inside.cameraYaw() = yaw;
        inside.cameraPitch() = pitch;
        inside.cameraZoom() = zoom;
        inside.cameraTarget() = { 0.0f, targetY };
        inside.setupCameraBasis();
    }

    // Modules are numbered from 1 and stored from 0. Passing 0 would turn -1 into a huge index, so
    // callers must use 1 or more.
    const qrvtest::ConsoleAccess::ModuleHitBox& hitBox (int module) const { return inside.moduleHitBoxes()[(size_t) (module - 1)]; }

    void clearHitBoxes()
    {
        // Dropping the valid flag is enough to tell later whether a shape touched the box; the old
        // coordinates stay in place.
        for (auto& box : inside.moduleHitBoxes())
            box.valid = false;
    }

    qrvtest::ManualFrameClock clock;
    qrvtest::ConsoleView view;
    // Bound to the view, so it has to be declared after it.
    qrvtest::ConsoleAccess inside { view };
    qrvtest::SubmissionLog submissions;
    qrvtest::ScenePushLog pushes;
};

TEST_F (ConsoleEmitKit, ProjectionFollowsTheOrbitCamera)
{
    struct Case { float yaw, pitch, zoom, targetY; Vec3 point; float focal, x, y, depth; };
    // The focal length is 1.54 x 381 = 586.74 and the screen middle is x = 590. At depth 6.25 one
    // unit to the right adds 586.74 / 6.25 = 93.878 px, which gives 683.878. With the target 0.01
    // lower, the origin is nearer by 0.01 x sin 0.23, so its depth is 6.24772.
    const Case cases[] = {
        // Straight ahead at pitch 0.23: the target sits on the view axis, 0.015 h below the middle.
        { 0.0f, 0.23f, 1.0f, 0.0f, { 0, 0, 0 }, 586.74f, 590.0f, 196.215f, 6.25f },
        { 0.0f, 0.23f, 1.0f, 0.0f, { 1, 0, 0 }, 586.74f, 683.878f, 196.215f, 6.25f },
        // The default camera (yaw -0.07, target 0.01 below the origin).
        { -0.07f, 0.23f, 1.0f, -0.01f, { 0, 0, 0 }, 586.74f, 590.0f, 195.3006f, 6.24772f },
        { -0.07f, 0.23f, 1.0f, -0.01f, { 1, 0, 0 }, 586.74f, 682.6725f, 193.8291f, 6.31582f },
        // Zoom scales the focal length; the eye stays 6.25 from the target.
        { 0.0f, 0.23f, 1.2f, 0.0f, { 1, 0, 0 }, 1.2f * 586.74f, 590.0f + 1.2f * 93.878f, 196.215f, 6.25f },
    };
    for (const auto& c : cases)
    {
        look (c.yaw, c.pitch, c.zoom, c.targetY);
        EXPECT_NEAR (inside.frameCamera().focal, c.focal, 1e-3f);
        float depth = 0.0f;
        const auto p = inside.project (c.point, depth);
        EXPECT_NEAR (p.x, c.x, 2e-3f) << c.yaw << " " << c.point.x << " zoom " << c.zoom;
        EXPECT_NEAR (p.y, c.y, 1e-3f) << c.yaw << " " << c.point.x << " zoom " << c.zoom;
        EXPECT_NEAR (depth, c.depth, 1e-4f);
    }
}

TEST_F (ConsoleEmitKit, ShadingLightsFromAboveWithAWarmHighlight)
{
    const auto lit = Kit::shade (view, juce::Colours::white, { 0, 1, 0 }, 0.0f);
    // The tolerance is half a step of an 8 bit channel, which allows for rounding when the colour
    // is stored and nothing more.
    EXPECT_NEAR (lit.getFloatRed(), 0.908f, 0.5f / 255.0f);
    EXPECT_NEAR (lit.getFloatBlue(), 0.908f, 0.5f / 255.0f);

    // Facing away from the light: ambient less the back light, 0.54 - 0.15 x 0.8.
    const auto grey = juce::Colour (0x80808080);
    const auto back = Kit::shade (view, grey, { 0, -1, 0 }, 0.0f);
    // 128 x 0.42 = 53.76, so a stored green of 54 is the one value that passes. Alpha must come
    // through the shading unchanged.
    EXPECT_NEAR (back.getFloatGreen(), grey.getFloatGreen() * 0.42f, 0.5f / 255.0f);
    EXPECT_EQ (back.getAlpha(), 0x80);

    // A highlight adds more red than blue.
    const auto shiny = Kit::shade (view, juce::Colour (0xff404040), { 0, 0, 1 }, 0.8f);
    EXPECT_GT (shiny.getRed(), shiny.getBlue());
}

TEST_F (ConsoleEmitKit, BoxCullsBackFacesUnlessOpenOrSeeThrough)
{
    look (0.6f, 0.4f);  // from the front, right and above
    struct Case { juce::Colour fill; bool openTop, openFront; int faces; };
    // A closed opaque box shows its front, right and top faces. Opening a side removes one of the
    // six faces but exposes the inside, so the other five are all pushed; a translucent fill keeps
    // all six.
    const Case cases[] = {
        { juce::Colour (0xff806040), false, false, 3 },
        { juce::Colour (0xff806040), true, false, 5 },
        { juce::Colour (0xff806040), false, true, 5 },
        { juce::Colour (0x80806040), false, false, 6 },
    };
    for (const auto& c : cases)
    {
        // The log is emptied for each case, otherwise the face counts would add up.
        pushes.pushes.clear();
        Kit::box (view, {}, { 0.5f, 0.5f, 0.5f }, c.fill, c.openTop, c.openFront, 0);
        EXPECT_EQ (countPushes (pushes, ScenePush::Kind::Polygon), c.faces) << c.openTop << c.openFront;
    }
}

TEST_F (ConsoleEmitKit, PerspectiveLinesScaleWithDistanceWithinTheirLimits)
{
    look (0.0f, 0.0f, 600.0f / 586.74f);  // focal 600; the eye at z = 6.25 looking down -z
    ASSERT_NEAR (inside.frameCamera().focal, 600.0f, 1e-3f);
    const float atDepth3 = 6.25f - 3.0f;
    // The width is in world units: 0.02 x 600 / 3 = 4 px. These lines run parallel to the screen,
    // so both ends have the same depth and one width describes the whole line.
    Kit::line (view, { -0.5f, 0, atDepth3 }, { 0.5f, 0, atDepth3 }, juce::Colours::white, 0.02f, true);
    // At depth 506.25 the width would be about 0.024 px and is raised to the minimum of 0.65.
    Kit::line (view, { -0.5f, 0, -500.0f }, { 0.5f, 0, -500.0f }, juce::Colours::white, 0.02f, true);
    // At depth 0.25, just in front of the near plane, 3 x 600 / 0.25 = 7200 px is held to 20.
    Kit::line (view, { -0.5f, 0, 6.0f }, { 0.5f, 0, 6.0f }, juce::Colours::white, 3.0f, true);
    Kit::line (view, { -0.5f, 0, atDepth3 }, { 0.5f, 0, atDepth3 }, juce::Colours::white, 2.5f, false);
    // An assert, because the checks below index the log and must not run if a line was dropped.
    ASSERT_EQ (submissions.submissions.size(), 4u);
    EXPECT_NEAR (submissions.submissions[0].width, 4.0f, 1e-4f);
    EXPECT_FLOAT_EQ (submissions.submissions[1].width, 0.65f);
    EXPECT_FLOAT_EQ (submissions.submissions[2].width, 20.0f);
    EXPECT_FLOAT_EQ (submissions.submissions[3].width, 2.5f);  // not perspective: pixels as given
}

TEST_F (ConsoleEmitKit, LinesAreCutAtTheNearPlane)
{
    clearHitBoxes();
    // Eye at z = 6.25: z = 6.1 is at depth 0.15, behind the near plane.
    Kit::line (view, { 0, 0, 6.1f }, { 1, 0, 6.12f }, juce::Colours::white, 1.0f, false, 1);
    EXPECT_EQ (submissions.submissions.size(), 0u);
    // A line that is entirely behind the near plane must not make its module clickable either.
    EXPECT_FALSE (hitBox (1).valid);

    // The depth runs from 2 to 0.15, so the cut at 0.22 falls at 1.78 / 1.85, about 96 percent of
    // the way along. The part in front is still drawn and still marks the module.
    Kit::line (view, { 0, 0, 6.25f - 2.0f }, { 0, 1, 6.1f }, juce::Colours::white, 1.0f, false, 1);
    ASSERT_EQ (submissions.submissions.size(), 1u);
    const auto& line = submissions.submissions[0];
    EXPECT_NEAR (line.vertices[0].depth, 2.0f, 1e-5f);
    EXPECT_NEAR (line.vertices[1].depth, 0.22f, 1e-5f);
    EXPECT_TRUE (hitBox (1).valid);
}

TEST_F (ConsoleEmitKit, PolygonCrossingTheNearPlaneKeepsItsFrontPartWithAnEdgeAlongTheCut)
{
    // A floor quad running from depth 2 to behind the eye.
    const Vec3 quad[4] = { { -1, -1, 4.25f }, { 1, -1, 4.25f }, { 1, -1, 7.0f }, { -1, -1, 7.0f } };
    Kit::poly (view, quad, 4, juce::Colour (0xff404040), juce::Colours::white);
    ASSERT_EQ (countSubmissions (submissions, ZBufferSubmission3D::Kind::Poly), 1);
    const auto& poly = submissions.submissions[0];
    // Two corners at depth 2 remain and two at depth -0.75 are cut away, replaced by two new ones
    // on the near plane, so the count is four again.
    EXPECT_EQ (poly.count, 4);
    int onCut = 0;
    for (int i = 0; i < poly.count; ++i)
    {
        EXPECT_GE (poly.vertices[(size_t) i].depth, 0.22f - 1e-5f);
        onCut += std::abs (poly.vertices[(size_t) i].depth - 0.22f) < 1e-4f ? 1 : 0;
    }
    EXPECT_EQ (onCut, 2);
    EXPECT_EQ (countSubmissions (submissions, ZBufferSubmission3D::Kind::Line), 4);  // three sides and the cut
    // The fill is submitted first and its outline after it, so index 1 is the first edge. The
    // negative bias stops an edge from fighting for depth with the face it borders.
    EXPECT_FLOAT_EQ (submissions.submissions[1].depthBias, -0.002f);                 // outlines sit in front of their face
}

TEST_F (ConsoleEmitKit, SeeThroughFillWithVisibleEdgeDrawsOnlyItsOutline)
{
    const Vec3 quad[4] = { { -1, -1, 3 }, { 1, -1, 3 }, { 1, 1, 3 }, { -1, 1, 3 } };
    Kit::poly (view, quad, 4, juce::Colour (0x00ffffff), juce::Colours::white);
    EXPECT_EQ (countSubmissions (submissions, ZBufferSubmission3D::Kind::Line), 4);
    EXPECT_EQ (inside.getZBuffer().getTransPrimCount(), 0);
    // Each of the four edges becomes a quad of two triangles. A fill with zero alpha must add
    // neither opaque nor transparent primitives.
    EXPECT_EQ (inside.getZBuffer().getOpaqueTriCount(), 8);  // the four outline quads
}

TEST_F (ConsoleEmitKit, SegmentCountsAreClampedPerShape)
{
    struct Case { ScenePush::Kind shape; int segments, drawn; };
    // Too few segments are raised to 6. The upper limit depends on the shape: 40 becomes 16 for
    // the cylinder and the z disk but 20 for the x disk.
    const Case cases[] = {
        { ScenePush::Kind::Cylinder, 3, 6 }, { ScenePush::Kind::Cylinder, 40, 16 },
        { ScenePush::Kind::DiskX, 40, 20 }, { ScenePush::Kind::DiskX, 2, 6 },
        { ScenePush::Kind::DiskZ, 40, 16 },
    };
    look (0.3f, -0.3f);  // from below: no cylinder cap
    // The expected counts cover the whole way round, including the segments that face away, so the
    // first colour is half transparent as in the box test, where such a fill is not culled.
    const auto seeThrough = juce::Colour (0x80a0a0a0), solid = juce::Colour (0xffa0a0a0);
    for (const auto& c : cases)
    {
        pushes.pushes.clear();
        if (c.shape == ScenePush::Kind::Cylinder)
            Kit::cylinder (view, { 0, 0, 0 }, 0.5f, c.segments, seeThrough, solid);
        else if (c.shape == ScenePush::Kind::DiskX)
            Kit::diskX (view, c.segments, seeThrough, solid);
        else
            Kit::diskZ (view, c.segments, seeThrough, solid);
        // The rim quads are the pushes whose corners are not all at one x (disk x) or z (disk z) or y (cap).
        int rimQuads = 0;
        // Corners 0 and 2 are diagonal in a quad, so on a rim they lie on different ends of the
        // shape. For the x disk, corners 0 and 1 already lie across its thickness. Flat faces have
        // equal values and are not counted.
        for (const auto& p : pushes.pushes)
            if (p.kind == ScenePush::Kind::Polygon)
                rimQuads += (c.shape == ScenePush::Kind::DiskX ? p.points[0].x != p.points[1].x
                             : c.shape == ScenePush::Kind::DiskZ ? p.points[0].z != p.points[2].z
                                                                 : p.points[0].y != p.points[2].y) ? 1 : 0;
        EXPECT_EQ (rimQuads, c.drawn) << (int) c.shape << " with " << c.segments;
    }
}

TEST_F (ConsoleEmitKit, ModuleHitBoxesGrowOnlyForModulesOneToSix)
{
    look (0.4f, 0.3f);
    clearHitBoxes();
    const auto wood = juce::Colour (0xff806040);
    // Three boxes are drawn, but module 3 alone is a valid number; 0 and 7 lie just outside the
    // range on either side and must leave the other hit boxes unset.
    Kit::box (view, { 0, 0, 0 }, { 0.5f, 0.3f, 0.4f }, wood, false, false, 3);
    Kit::box (view, { 2, 0, 0 }, { 0.5f, 0.3f, 0.4f }, wood, false, false, 0);
    Kit::box (view, { 2, 0, 0 }, { 0.5f, 0.3f, 0.4f }, wood, false, false, 7);
    const auto box = hitBox (3);
    ASSERT_TRUE (box.valid);
    float depth = 0.0f;
    // The centre of the box projects to a point strictly inside its outline on screen, so the hit
    // box has to reach past it on all four sides.
    const auto middle = inside.project ({ 0, 0, 0 }, depth);
    EXPECT_LT (box.minX, middle.x);
    EXPECT_GT (box.maxX, middle.x);
    EXPECT_LT (box.minY, middle.y);
    EXPECT_GT (box.maxY, middle.y);
    for (int m : { 1, 2, 4, 5, 6 })
        EXPECT_FALSE (hitBox (m).valid) << m;
}

TEST_F (ConsoleEmitKit, GlowRadiusFollowsDistanceWithinItsLimits)
{
    Kit::glow (view, { 0, 0, 6.25f - 2.0f }, 0.1f, 0.5f);
    // Depth 0.1 is nearer than the near plane, so nothing is submitted and the indices below skip
    // this call.
    Kit::glow (view, { 0, 0, 6.25f - 0.1f }, 0.1f, 0.5f);
    Kit::glow (view, { 0, 0, -400.0f }, 0.1f, 1.0f);
    Kit::glow (view, { 0, 0, 6.25f - 0.3f }, 1.0f, 1.0f);
    ASSERT_EQ (submissions.submissions.size(), 3u);  // the one at depth 0.1 is dropped
    // 0.1 x 586.74 / 2 is about 29.3 px; the last argument scales the vertical radius, giving half
    // of that here.
    EXPECT_NEAR (submissions.submissions[0].radiusX, 0.1f * inside.frameCamera().focal / 2.0f, 1e-3f);
    EXPECT_NEAR (submissions.submissions[0].radiusY, 0.05f * inside.frameCamera().focal / 2.0f, 1e-3f);
    // At depth 406.25 the radius would be about 0.14 px and is raised to 1.4. At depth 0.3 with
    // radius 1 it would be near 1956 px and is held to 120.
    EXPECT_FLOAT_EQ (submissions.submissions[1].radiusX, 1.4f);
    EXPECT_FLOAT_EQ (submissions.submissions[2].radiusX, 120.0f);
}

TEST_F (ConsoleEmitKit, CorruptGeometryNeverReachesThePixels)
{
    clearHitBoxes();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // 1e30 is finite and would pass a simple check of the input, but its square overflows a float
    // to infinity, so results have to be checked as well.
    for (const float bad : { nan, inf, -inf, 1e30f })
    {
        const Vec3 quad[4] = { { -1, -1, 3 }, { bad, -1, 3 }, { 1, 1, bad }, { -1, 1, 3 } };
        Kit::poly (view, quad, 4, juce::Colours::white, juce::Colours::black, 2);
        Kit::line (view, { 0, 0, 3 }, { bad, bad, 3 }, juce::Colours::white, 2.0f, true, 2);
        Kit::box (view, { 0, bad, 0 }, { 1, 1, 1 }, juce::Colours::white, false, false, 2);
        Kit::cylinder (view, { 0, 0, 0 }, bad, 12, juce::Colours::white, juce::Colours::white, 2);
        Kit::glow (view, { 0, 0, 3 }, bad, 1.0f);
    }
    // Presenting makes the z-buffer work through whatever the bad shapes left in the frame, which
    // the pushes alone might not do.
    qrvtest::presentFrame (inside.getZBuffer(), (int) kWidth, (int) kHeight);  // no crash, no write outside the surface
    const auto& box = hitBox (2);
    // Whether the module is hit at all is left open, since some corners are good. If it is, one
    // NaN or infinite corner must not have spread into its bounds.
    if (box.valid)
    {
        EXPECT_TRUE (std::isfinite (box.minX) && std::isfinite (box.maxX) && std::isfinite (box.minY) && std::isfinite (box.maxY));
    }
}
} // namespace
