/*
 * Checks the emit kit by pushing small shapes at known places and comparing the outcome with
 * figures worked out by hand. Two recorders listen at different stages: the one on the emitter
 * notes its pushes, the one on the z-buffer notes what arrives there after projection, clipping
 * and size limits. The fixture starts each test from a level camera whose eye stands at z = 6.25
 * looking down -z, so a point's depth is then 6.25 - z. Two tests at the end build their own
 * emitter, one to count heap calls and locks over a frame, the other to compare the camera rules
 * of the styles.
 */
#include "ui3d/core/SceneEmitter3D.h"

#include "ZBufferTestSupport.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using qrv::ui3d::EmitPush3D;
using qrv::ui3d::SceneEmitter3D;
using qrv::ui3d::SoftwareZBuffer3D;
using qrv::ui3d::ZBufferSubmission3D;
using Vec3 = SceneEmitter3D::Vec3;

// Keeps pushes in order of arrival and never empties itself, so a test that counts shape by shape
// clears the list between shapes.
struct EmitLog : qrv::ui3d::EmitRecorder3D
{
    void record (const EmitPush3D& push) override { pushes.push_back (push); }
    int count (EmitPush3D::Kind kind) const
    {
        return (int) std::count_if (pushes.begin(), pushes.end(), [kind] (const EmitPush3D& p) { return p.kind == kind; });
    }
    std::vector<EmitPush3D> pushes;
};

// Counts what reached the z-buffer, so a shape dropped at the near plane adds nothing here.
int countSubmissions (const qrvtest::SubmissionLog& log, ZBufferSubmission3D::Kind kind)
{
    return (int) std::count_if (log.submissions.begin(), log.submissions.end(),
                                [kind] (const ZBufferSubmission3D& s) { return s.kind == kind; });
}

// The console's emit kit over a z-buffer at the deck's view size, both recorded.
struct ConsoleEmitter : ::testing::Test
{
    static constexpr float kWidth = 1180.0f, kHeight = 381.0f;
    const juce::Rectangle<float> viewport { 0.0f, 0.0f, kWidth, kHeight };

    // Googletest builds a new fixture for each test, so the logs start empty and the camera level.
    // A test that wants another view calls look again before it pushes.
    void SetUp() override
    {
        zbuffer.prepare ((int) kWidth, (int) kHeight, 2);
        zbuffer.beginFrame (viewport, juce::Colours::black, juce::Colours::black);
        zbuffer.setRecorder (&submissions);
        emitter.setRecorder (&pushes);
        look (0.0f, 0.0f);
    }

    // Replaces the whole pose: an argument left out goes back to zoom 1 or a target at the origin
    // and does not keep its last value.
    void look (float yaw, float pitch, float zoom = 1.0f, Vec3 target = {})
    {
        emitter.setupCameraBasis (yaw, pitch, zoom, target, viewport);
    }

    // Declared ahead of the emitter because members are built in this order and the emitter's
    // initializer takes the buffer.
    SoftwareZBuffer3D zbuffer;
    SceneEmitter3D emitter { zbuffer, qrv::ui3d::kConsoleEmitterStyle };
    qrvtest::SubmissionLog submissions;
    EmitLog pushes;
};

TEST_F (ConsoleEmitter, ProjectionFollowsTheOrbitCamera)
{
    // A screen x is the centre plus focal x camera x / depth: for the point at x = 1 seen straight
    // on, 590 + 586.74 / 6.25 = 683.878. In the default view the origin lies 0.01 above the
    // target, so the raised eye is nearer to it by 0.01 x sin 0.23 = 0.00228, which gives the
    // depth 6.24772.
    struct Case { float yaw, pitch, targetY; Vec3 point; float x, y, depth; };
    const Case cases[] = {
        // Straight ahead at pitch 0.23: the target sits on the view axis, 0.015 h below the middle.
        { 0.0f, 0.23f, 0.0f, { 0, 0, 0 }, 590.0f, 196.215f, 6.25f },
        { 0.0f, 0.23f, 0.0f, { 1, 0, 0 }, 683.878f, 196.215f, 6.25f },
        // The console's default camera (yaw -0.07, target 0.01 below the origin).
        { -0.07f, 0.23f, -0.01f, { 0, 0, 0 }, 590.0f, 195.3006f, 6.24772f },
        { -0.07f, 0.23f, -0.01f, { 1, 0, 0 }, 682.6725f, 193.8291f, 6.31582f },
    };
    for (const auto& c : cases)
    {
        look (c.yaw, c.pitch, 1.0f, { 0.0f, c.targetY, 0.0f });
        // The focal equals 1.54 x 381 and must come out the same for both yaws.
        EXPECT_FLOAT_EQ (emitter.focal, 586.74f);
        const auto p = emitter.project (c.point);
        EXPECT_NEAR (p.x, c.x, 1e-3f) << c.yaw << " " << c.point.x;
        EXPECT_NEAR (p.y, c.y, 1e-3f) << c.yaw << " " << c.point.x;
        EXPECT_NEAR (p.depth, c.depth, 1e-4f);
    }
}

TEST_F (ConsoleEmitter, ShadingLightsFromAboveWithAWarmHighlight)
{
    // A colour channel holds 8 bits, so the tolerance is half a step, 0.5 / 255. With no highlight
    // the light has no tint, and red and blue agree.
    const auto lit = emitter.shadeSurface (juce::Colours::white, { 0, 1, 0 }, 0.0f);
    EXPECT_NEAR (lit.getFloatRed(), 0.908f, 0.5f / 255.0f);
    EXPECT_NEAR (lit.getFloatBlue(), 0.908f, 0.5f / 255.0f);

    // Facing away from the light: ambient less the back light, 0.54 - 0.15 x 0.8.
    const auto grey = juce::Colour (0x80808080);
    // Shading changes the colour channels only: green falls from 128 to about 54, while the alpha
    // of 0x80 comes back as it went in.
    const auto back = emitter.shadeSurface (grey, { 0, -1, 0 }, 0.0f);
    EXPECT_NEAR (back.getFloatGreen(), grey.getFloatGreen() * 0.42f, 0.5f / 255.0f);
    EXPECT_EQ (back.getAlpha(), 0x80);

    // A highlight adds more red than blue.
    const auto shiny = emitter.shadeSurface (juce::Colour (0xff404040), { 0, 0, 1 }, 0.8f);
    EXPECT_GT (shiny.getRed(), shiny.getBlue());
}

TEST_F (ConsoleEmitter, BoxCullsBackFacesUnlessOpenOrSeeThrough)
{
    look (0.6f, 0.4f);  // from the front, right and above
    const Vec3 centre {}, half { 0.5f, 0.5f, 0.5f };
    struct Case { juce::Colour fill; bool openTop, openFront; int faces; };
    // A solid closed box shows the three faces turned to the eye. With the top or front open its
    // inside can be seen, so nothing is culled and only the open side is left out, 6 - 1 = 5. A
    // fill with alpha below full shows all six.
    const Case cases[] = {
        { juce::Colour (0xff806040), false, false, 3 },
        { juce::Colour (0xff806040), true, false, 5 },
        { juce::Colour (0xff806040), false, true, 5 },
        { juce::Colour (0x80806040), false, false, 6 },
    };
    for (const auto& c : cases)
    {
        pushes.pushes.clear();
        emitter.pushBox3D (centre, half, c.fill, juce::Colours::black, 0.5f, c.openTop, c.openFront, 0.0f, 0);
        EXPECT_EQ (pushes.count (EmitPush3D::Kind::Poly), c.faces) << c.openTop << c.openFront;
    }
}

TEST_F (ConsoleEmitter, PerspectiveLinesScaleWithDistanceWithinTheirLimits)
{
    look (0.0f, 0.0f, 600.0f / 586.74f);   // focal 600; the eye at z = 6.25 looking down -z
    ASSERT_NEAR (emitter.focal, 600.0f, 1e-3f);
    const float atDepth3 = 6.25f - 3.0f;
    // Width in pixels is world width x focal / depth, here 0.02 x 600 / 3 = 4.
    emitter.pushLine3D ({ -0.5f, 0, atDepth3 }, { 0.5f, 0, atDepth3 }, juce::Colours::white, 0.02f, true, 0.0f, 0);
    // At depth 506.25 the sum gives 0.024 pixels, which is raised to the minimum of 0.65.
    emitter.pushLine3D ({ -0.5f, 0, -500.0f }, { 0.5f, 0, -500.0f }, juce::Colours::white, 0.02f, true, 0.0f, 0);
    // Depth 0.25 is just beyond the near plane at 0.22, so the line survives; 3 x 600 / 0.25 =
    // 7200 pixels is held at 20.
    emitter.pushLine3D ({ -0.5f, 0, 6.0f }, { 0.5f, 0, 6.0f }, juce::Colours::white, 3.0f, true, 0.0f, 0);
    emitter.pushLine3D ({ -0.5f, 0, atDepth3 }, { 0.5f, 0, atDepth3 }, juce::Colours::white, 2.5f, false, 0.0f, 0);
    // An ASSERT ends the test here if a line is missing, before the indexing below could read past
    // the list.
    ASSERT_EQ (submissions.submissions.size(), 4u);
    EXPECT_NEAR (submissions.submissions[0].width, 4.0f, 1e-4f);
    EXPECT_FLOAT_EQ (submissions.submissions[1].width, 0.65f);
    EXPECT_FLOAT_EQ (submissions.submissions[2].width, 20.0f);
    EXPECT_FLOAT_EQ (submissions.submissions[3].width, 2.5f);  // not perspective: pixels as given
}

TEST_F (ConsoleEmitter, LinesAreCutAtTheNearPlane)
{
    // Eye at z = 6.25: z = 6.1 is at depth 0.15, behind the near plane.
    emitter.pushLine3D ({ 0, 0, 6.1f }, { 1, 0, 6.12f }, juce::Colours::white, 1.0f, false, 0.0f, 1);
    // The other end is at depth 0.13, so the whole line goes, and a line that is not drawn must
    // not mark its module either.
    EXPECT_EQ (submissions.submissions.size(), 0u);
    EXPECT_FALSE (emitter.moduleHitBox (1).valid);

    // Depth runs from 2.0 to 0.15, so the cut falls at (2 - 0.22) / (2 - 0.15) = 0.962 of the
    // length. Module 1 had no hit box until now, so the visible part alone makes it valid.
    emitter.pushLine3D ({ 0, 0, 6.25f - 2.0f }, { 0, 1, 6.1f }, juce::Colours::white, 1.0f, false, 0.0f, 1);
    ASSERT_EQ (submissions.submissions.size(), 1u);
    const auto& line = submissions.submissions[0];
    EXPECT_NEAR (line.vertices[0].depth, 2.0f, 1e-5f);
    EXPECT_NEAR (line.vertices[1].depth, 0.22f, 1e-5f);
    EXPECT_TRUE (emitter.moduleHitBox (1).valid);
}

TEST_F (ConsoleEmitter, PolygonCrossingTheNearPlaneKeepsItsFrontPartWithAnEdgeAlongTheCut)
{
    // A floor quad running from depth 2 to behind the eye.
    const Vec3 quad[4] = { { -1, -1, 4.25f }, { 1, -1, 4.25f }, { 1, -1, 7.0f }, { -1, -1, 7.0f } };
    // The two far-end corners are at depth -0.75, where a perspective divide would mirror them, so
    // the cut has to come before projection. Two new corners at 0.22 take their place and the
    // count stays at four.
    emitter.pushClippedConvexPoly3D (quad, 4, juce::Colour (0xff404040), juce::Colours::white, 1.0f, 0.0f, 0);
    ASSERT_EQ (countSubmissions (submissions, ZBufferSubmission3D::Kind::Poly), 1);
    const auto& poly = submissions.submissions[0];
    EXPECT_EQ (poly.count, 4);
    int onCut = 0;
    for (int i = 0; i < poly.count; ++i)
    {
        EXPECT_GE (poly.vertices[(size_t) i].depth, 0.22f - 1e-5f);
        // Cut corners are interpolated, so they are matched to the near plane within a tolerance
        // and not exactly.
        onCut += std::abs (poly.vertices[(size_t) i].depth - 0.22f) < 1e-4f ? 1 : 0;
    }
    EXPECT_EQ (onCut, 2);
    EXPECT_EQ (countSubmissions (submissions, ZBufferSubmission3D::Kind::Line), 4);  // three sides and the cut
    // The fill is submitted first and its outline after it, so index 1 is an edge. Its bias
    // differs from the 0 given for the fill, which keeps the two from sharing one depth.
    EXPECT_FLOAT_EQ (submissions.submissions[1].depthBias, -0.002f);
}

TEST_F (ConsoleEmitter, OctagonCutAcrossOneCornerDrawsEightOfItsNineCorners)
{
    Vec3 octagon[8];
    for (int i = 0; i < 8; ++i)
    {
        const float a = (float) i * juce::MathConstants<float>::twoPi / 8.0f;
        // Only the corner at i = 2 is cut off, at depth 1 - 0.85 = 0.15; its neighbours are at 1 -
        // 0.85 x 0.707 = 0.40. Seven corners stay and the cut adds two, which makes nine.
        octagon[i] = { std::cos (a), -0.5f, 6.25f - 1.0f + 0.85f * std::sin (a) };  // depths 0.15 .. 1.85
    }
    emitter.pushClippedConvexPoly3D (octagon, 8, juce::Colour (0xff404040), juce::Colours::white, 1.0f, 0.0f, 0);
    ASSERT_GE (submissions.submissions.size(), 1u);
    EXPECT_EQ (submissions.submissions[0].kind, ZBufferSubmission3D::Kind::Poly);
    // The polygon stops at eight corners, and the outline follows the corners drawn, so it has
    // eight lines and not nine.
    EXPECT_EQ (submissions.submissions[0].count, 8);
    EXPECT_EQ (countSubmissions (submissions, ZBufferSubmission3D::Kind::Line), 8);
}

TEST_F (ConsoleEmitter, SeeThroughFillWithVisibleEdgeDrawsOnlyItsOutline)
{
    const Vec3 quad[4] = { { -1, -1, 3 }, { 1, -1, 3 }, { 1, 1, 3 }, { -1, 1, 3 } };
    emitter.pushClippedConvexPoly3D (quad, 4, juce::Colour (0x00ffffff), juce::Colours::white, 1.0f, 0.0f, 0);
    EXPECT_EQ (countSubmissions (submissions, ZBufferSubmission3D::Kind::Line), 4);
    // A fill of alpha 0 is not queued as a see-through primitive at all. The outline has its own
    // solid colour and lands among the opaque triangles, two for each line.
    EXPECT_EQ (zbuffer.getTransPrimCount(), 0);
    EXPECT_EQ (zbuffer.getOpaqueTriCount(), 8);  // the four outline quads
}

TEST_F (ConsoleEmitter, SegmentCountsAreClampedPerShape)
{
    struct Case { EmitPush3D::Kind shape; int segments, drawn; };
    // The last number is the count after clamping: cylinders keep within 6 to 16 and x disks
    // within 6 to 20, and z disks stop at 16.
    const Case cases[] = {
        { EmitPush3D::Kind::Cylinder, 3, 6 }, { EmitPush3D::Kind::Cylinder, 40, 16 },
        { EmitPush3D::Kind::DiskX, 40, 20 }, { EmitPush3D::Kind::DiskX, 2, 6 },
        { EmitPush3D::Kind::DiskZ, 40, 16 },
    };
    look (0.3f, -0.3f);  // from below: no cylinder cap
    // See-through sides are not culled, so each rim quad is pushed whichever way it faces and
    // their number equals the segments used.
    const auto seeThrough = juce::Colour (0x80a0a0a0), solid = juce::Colour (0xffa0a0a0);
    for (const auto& c : cases)
    {
        pushes.pushes.clear();
        if (c.shape == EmitPush3D::Kind::Cylinder)
            emitter.pushVerticalCylinder3D ({ 0, 0, 0 }, 0.5f, 1.0f, c.segments, seeThrough, solid, juce::Colours::black, 0.3f, 0.0f, 0);
        else if (c.shape == EmitPush3D::Kind::DiskX)
            emitter.pushDiskX3D (0, 0, 0, 0.5f, 0.1f, c.segments, 0.0f, seeThrough, solid, juce::Colours::black, false, 0.0f, 0);
        else
            emitter.pushDiskZ3D (0, 0, -3.0f, 0.5f, 0.1f, c.segments, seeThrough, solid, juce::Colours::black, 0.0f, 0);
        // The rim quads are the pushes whose corners are not all at one x (disk x) or z (disk z) or y (cap).
        int rimQuads = 0;
        for (const auto& p : pushes.pushes)
            if (p.kind == EmitPush3D::Kind::Poly)
                rimQuads += (c.shape == EmitPush3D::Kind::DiskX ? p.points[0].x != p.points[1].x
                             : c.shape == EmitPush3D::Kind::DiskZ ? p.points[0].z != p.points[2].z
                                                                  : p.points[0].y != p.points[2].y) ? 1 : 0;
        EXPECT_EQ (rimQuads, c.drawn) << (int) c.shape << " with " << c.segments;
    }
}

TEST_F (ConsoleEmitter, ModuleHitBoxesGrowOnlyForModulesOneToSix)
{
    look (0.4f, 0.3f);
    emitter.clearModuleHitBoxes();
    emitter.pushBox3D ({ 0, 0, 0 }, { 0.5f, 0.3f, 0.4f }, juce::Colour (0xff806040), juce::Colours::black, 0.3f, false, false, 0.0f, 3);
    // Modules 0 and 7 are the numbers on either side of the valid range, so neither push may make
    // a hit box valid.
    emitter.pushBox3D ({ 2, 0, 0 }, { 0.5f, 0.3f, 0.4f }, juce::Colour (0xff806040), juce::Colours::black, 0.3f, false, false, 0.0f, 0);
    emitter.pushBox3D ({ 2, 0, 0 }, { 0.5f, 0.3f, 0.4f }, juce::Colour (0xff806040), juce::Colours::black, 0.3f, false, false, 0.0f, 7);
    const auto box = emitter.moduleHitBox (3);
    ASSERT_TRUE (box.valid);
    // The centre of a box projects inside its outline, so it must lie strictly within the hit box
    // on both axes, wherever the corners fall.
    const auto middle = emitter.project ({ 0, 0, 0 });
    EXPECT_LT (box.minX, middle.x);
    EXPECT_GT (box.maxX, middle.x);
    EXPECT_LT (box.minY, middle.y);
    EXPECT_GT (box.maxY, middle.y);
    for (int m : { 0, 1, 2, 4, 5, 6, 7 })
        EXPECT_FALSE (emitter.moduleHitBox (m).valid) << m;
    emitter.clearModuleHitBoxes();
    EXPECT_FALSE (emitter.moduleHitBox (3).valid);
}

TEST_F (ConsoleEmitter, GlowRadiusFollowsDistanceWithinTheCallersLimits)
{
    // The radius scales as line widths do: 0.1 x 586.74 / 2 = 29.3 pixels. The factor 0.5 shortens
    // only the vertical radius.
    emitter.pushGlow3D ({ 0, 0, 6.25f - 2.0f }, 0.1f, 0.5f, 1.4f, 120.0f, juce::Colours::white, juce::Colours::orange, 0.0f);
    emitter.pushGlow3D ({ 0, 0, 6.25f - 0.1f }, 0.1f, 0.5f, 1.4f, 120.0f, juce::Colours::white, juce::Colours::orange, 0.0f);
    emitter.pushGlow3D ({ 0, 0, -400.0f }, 0.1f, 1.0f, 1.4f, 120.0f, juce::Colours::white, juce::Colours::orange, 0.0f);
    ASSERT_EQ (submissions.submissions.size(), 2u);  // the one at depth 0.1 is dropped
    EXPECT_NEAR (submissions.submissions[0].radiusX, 0.1f * emitter.focal / 2.0f, 1e-3f);
    EXPECT_NEAR (submissions.submissions[0].radiusY, 0.05f * emitter.focal / 2.0f, 1e-3f);
    // Index 1 is the third glow, since the second was dropped. At depth 406.25 it would measure
    // 0.14 pixels and is raised to the caller's 1.4.
    EXPECT_FLOAT_EQ (submissions.submissions[1].radiusX, 1.4f);
}

TEST_F (ConsoleEmitter, CorruptGeometryNeverReachesThePixels)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // 1e30 is finite, so a check of the input for NaN and infinity lets it through, yet its square
    // overflows a float. It tries the results of the sums as well as the input.
    for (const float bad : { nan, inf, -inf, 1e30f })
    {
        const Vec3 quad[4] = { { -1, -1, 3 }, { bad, -1, 3 }, { 1, 1, bad }, { -1, 1, 3 } };
        emitter.pushClippedConvexPoly3D (quad, 4, juce::Colours::white, juce::Colours::black, 1.0f, 0.0f, 2);
        emitter.pushLine3D ({ 0, 0, 3 }, { bad, bad, 3 }, juce::Colours::white, 2.0f, true, 0.0f, 2);
        emitter.pushBox3D ({ 0, bad, 0 }, { 1, 1, 1 }, juce::Colours::white, juce::Colours::black, 0.5f, false, false, 0.0f, 2);
        emitter.pushVerticalCylinder3D ({ 0, 0, 0 }, bad, 1.0f, 12, juce::Colours::white, juce::Colours::white, juce::Colours::black, 0.3f, 0.0f, 2);
        emitter.pushGlow3D ({ 0, 0, 3 }, bad, 1.0f, 1.4f, 120.0f, juce::Colours::white, juce::Colours::white, 0.0f);
    }
    // The frame has to be drawn and not only queued, because a bad coordinate would do its harm
    // when it is turned into pixel positions.
    qrvtest::presentFrame (zbuffer, 1180, 381);  // no crash, no write outside the surface
    const auto box = emitter.moduleHitBox (2);
    // The module may end up with no box or with one made from good corners; both are allowed, but
    // a box that counts as valid must have finite limits.
    if (box.valid)
    {
        EXPECT_TRUE (std::isfinite (box.minX) && std::isfinite (box.maxX) && std::isfinite (box.minY) && std::isfinite (box.maxY));
    }
}
// Every push goes straight into the z-buffer's reserved lists: a scene touches neither heap nor lock.
TEST (SceneEmitter3DRealtime, PushesMakeNoHeapCall)
{
    SoftwareZBuffer3D zbuffer;
    SceneEmitter3D emitter { zbuffer, qrv::ui3d::kConsoleEmitterStyle };
    zbuffer.prepare (1180, 381, 2);
    // A whole frame from beginFrame on, with solid and see-through shapes, so both runs below do
    // the same work.
    const auto scene = [&] {
        zbuffer.beginFrame ({ 0, 0, 1180, 381 }, juce::Colours::black, juce::Colours::grey);
        emitter.setupCameraBasis (-0.07f, 0.23f, 1.0f, { 0.0f, -0.01f, 0.0f }, { 0, 0, 1180, 381 });
        emitter.clearModuleHitBoxes();
        emitter.pushBox3D ({ 0, 0, 0 }, { 1, 0.5f, 0.5f }, juce::Colour (0xff806040), juce::Colours::black, 0.5f, false, false, 0.0f, 1);
        emitter.pushBox3D ({ 1, 0, 0 }, { 0.3f, 0.3f, 0.3f }, juce::Colour (0x80806040), juce::Colours::black, 0.5f, true, false, 0.0f, 2);
        emitter.pushVerticalCylinder3D ({ -1, 0, 0 }, 0.3f, 0.6f, 12, juce::Colours::grey, juce::Colours::white, juce::Colours::black, 0.4f, 0.0f, 3);
        emitter.pushDiskX3D (0, 1, 0, 0.4f, 0.05f, 16, 0.3f, juce::Colours::grey, juce::Colours::white, juce::Colours::black, true, 0.0f, 4);
        emitter.pushDiskZ3D (0, -1, 0, 0.4f, 0.05f, 16, juce::Colours::grey, juce::Colours::white, juce::Colours::black, 0.0f, 5);
        emitter.pushLine3D ({ -2, 0, 0 }, { 2, 0, 6.2f }, juce::Colours::yellow, 0.02f, true, 0.0f, 6);
        emitter.pushGlow3D ({ 0, 0.5f, 0.6f }, 0.1f, 1.0f, 1.4f, 120.0f, juce::Colours::white, juce::Colours::orange, 0.0f);
    };
    // This frame runs before the guard exists, so anything set up once on first use is not counted
    // and the guard sees a repeat frame only.
    scene();
    qrv::ui3d::SoftwareZBuffer3DTestAccess::renderWithoutPresenting (zbuffer);

    qrvtest::RealtimeGuard guard;
    scene();
    qrv::ui3d::SoftwareZBuffer3DTestAccess::renderWithoutPresenting (zbuffer);
    EXPECT_EQ (guard.heapCalls(), 0);
    EXPECT_EQ (guard.locks(), 0);
    // Guards against an empty pass: a scene that drew nothing would make no heap calls either.
    EXPECT_GT (zbuffer.getOpaqueTriCount(), 40);
}
// Each view's focal, eye distance and centre rule, through the one kit and the style table.
TEST (SceneEmitter3DStyles, CameraRulesFollowEachViewsStyle)
{
    using namespace qrv::ui3d;
    struct Case { const char* view; const EmitterStyle3D& style; float w, h, zoom, eyeOverride; float focal, eyeDistance, centreY; };
    // The key contacts zoom by moving the eye and not the focal, and a zoom of 0.2 is held at
    // 0.35, so the distance is 4.65 / 0.35 = 13.29. The scanner's 30 x 20 view counts as 40 x 40
    // for focal and offset, giving 4.92 x 40 / 4.22 x 1.5 = 69.95, while its middle stays at the
    // true half size. The preamp takes its distance from the override.
    const Case cases[] = {
        { "console", kConsoleEmitterStyle, 1180, 381, 1.2f, 0, 1.2f * 586.74f, 6.25f, 190.5f + 0.015f * 381 },
        { "key contacts", kKeyClickEmitterStyle, 1180, 381, 0.2f, 0, std::min (0.92f * 1180, 1.66f * 381), 4.65f / 0.35f, 190.5f },
        { "scanner", kScannerEmitterStyle, 30, 20, 1.5f, 0, 4.92f * std::min (40 / 4.22f, 40 / 2.12f) * 1.5f, 4.92f, 10 + 0.015f * 40 },
        { "preamp", kPreampEmitterStyle, 1180, 381, 1.0f, 5.5f, 5.5f * std::min (1180 / 4.55f, 381 / 2.25f), 5.5f, 190.5f + 0.03f * 381 },
        { "reverb", kReverbEmitterStyle, 1180, 381, 0.8f, 0, 0.8f * std::min (1.62f * 1180, 1.56f * 381), 6.85f, 190.5f },
        { "rotary", kRotaryEmitterStyle, 1180, 381, 1.0f, 0, std::min (1.4f * 1180, 1.54f * 381), 7.45f, 190.5f + 0.01f * 381 },
    };
    SoftwareZBuffer3D zbuffer;
    for (const auto& c : cases)
    {
        SceneEmitter3D emitter { zbuffer, c.style };
        emitter.setupCameraBasis (0.3f, 0.2f, c.zoom, { 0.5f, 0.1f, 0.0f }, { 0, 0, c.w, c.h }, c.eyeOverride);
        EXPECT_NEAR (emitter.focal, c.focal, 1e-2f) << c.view;
        // The distance is measured from the target at (0.5, 0.1, 0) and not from the origin, so
        // yaw and pitch have no effect on it.
        const auto toEye = SceneEmitter3D::Vec3 { emitter.eye.x - 0.5f, emitter.eye.y - 0.1f, emitter.eye.z };
        EXPECT_NEAR (std::sqrt (toEye.x * toEye.x + toEye.y * toEye.y + toEye.z * toEye.z), c.eyeDistance, 1e-4f) << c.view;
        EXPECT_NEAR (emitter.centre.y, c.centreY, 1e-3f) << c.view;
        EXPECT_FLOAT_EQ (emitter.centre.x, 0.5f * c.w);
    }
}
} // namespace
