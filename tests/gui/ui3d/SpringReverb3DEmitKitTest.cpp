/*
 * Checks the drawing helpers of the reverb view by catching what they hand to the z-buffer instead
 * of looking at pixels. The fixture turns the camera straight ahead, fixes its centre and focal
 * length, and hooks a recorder into the buffer, so clipped depths, widths and radii can be worked
 * out by hand. Shading tests skip the recorder and compare returned colours. Camera and glow
 * values are taken when the frame camera is computed, so a test that changes the view's glow, mix
 * or layout has to call setupCamera again before it shades.
 */
#include "SpringReverb3DViewFixture.h"

#include "ui3d/core/ZBufferRecorder3D.h"

#include <vector>

using qrv::ui3d::SpringReverb3DView;
using qrv::ui3d::ZBufferSubmission3D;
using qrvtest::SpringReverbViewTest;
using Vec3 = SpringReverb3DView::Vec3;

namespace
{
struct Recorder : qrv::ui3d::ZBufferRecorder3D
{
    // Stores a copy, so a test can inspect the submission after the helper that made it has
    // returned.
    void record (const ZBufferSubmission3D& s) override { submissions.push_back (s); }
    std::vector<ZBufferSubmission3D> submissions;
};

// A camera looking straight down -z from the eye at z = 6.85: camera x = x, y = y and depth = 6.85 - z.
class ReverbEmitKitTest : public SpringReverbViewTest
{
protected:
    // The base class goes first, since the lines below already use its view. Yaw and pitch must be
    // zero before the camera is computed from them.
    void SetUp() override
    {
        SpringReverbViewTest::SetUp();
        in().yaw() = in().pitch() = 0.0f;
        setupCamera();
        in().zbuffer().beginFrame ({ 0, 0, 400, 300 }, juce::Colours::black, juce::Colours::black);
        in().zbuffer().setRecorder (&recorder);
    }
    void TearDown() override
    {
        // The buffer was given the address of a member of this fixture, so it is detached before
        // the base class takes its own state down.
        in().zbuffer().setRecorder (nullptr);
        SpringReverbViewTest::TearDown();
    }

    // Turns a wanted camera depth into a world z: depth 2 gives z = 4.85.
    static float atDepth (float depth) { return 6.85f - depth; }

    // The frame's camera and glows from the view's state, with the screen centre at 0 and focal 1000.
    void setupCamera() const
    {
        in().computeFrameCamera();
        // Set after computeFrameCamera so that these values are the ones in force. With focal 1000
        // a world length w at depth d covers 1000 w / d pixels, which the expected sizes below
        // rely on.
        in().emitter().camera.centre = { 0.0f, 0.0f };
        in().emitter().camera.focal = 1000.0f;
    }

    Recorder recorder;
};
} // namespace

TEST_F (ReverbEmitKitTest, PolygonsAreClippedAtTheNearPlane)
{
    struct Case
    {
        // Depth of each corner, in order around the quad.
        float depths[4];
        int vertices;  // 0 = dropped
    };
    // The near plane lies at depth 0.24. Cutting off one corner removes one vertex and adds two
    // where the edges cross the plane, giving 5. Two neighbouring corners remove two and add two,
    // giving 4. With all four in front of the plane nothing is left.
    const Case cases[] { { { 2, 2, 2, 2 }, 4 }, { { 0.1f, 2, 2, 2 }, 5 }, { { 0.1f, 0.1f, 2, 2 }, 4 }, { { 0.1f, 0.2f, 0.1f, 0.05f }, 0 } };
    for (const auto& c : cases)
    {
        recorder.submissions.clear();
        const Vec3 quad[4] { { -1, -1, atDepth (c.depths[0]) }, { 1, -1, atDepth (c.depths[1]) }, { 1, 1, atDepth (c.depths[2]) },
                             { -1, 1, atDepth (c.depths[3]) } };
        in().pushPoly3D (quad, 4, juce::Colours::white, 0.0f);
        if (c.vertices == 0)
        {
            EXPECT_TRUE (recorder.submissions.empty());
            continue;
        }
        ASSERT_EQ (recorder.submissions.size(), 1u);
        EXPECT_EQ (recorder.submissions[0].count, c.vertices);
        // Cut vertices lie on the plane itself, so a little rounding is allowed below 0.24.
        for (int i = 0; i < c.vertices; ++i)
            EXPECT_GE (recorder.submissions[0].vertices[(size_t) i].depth, 0.24f - 1.0e-5f);
    }
}

TEST_F (ReverbEmitKitTest, PolygonUsesAtMostItsFirstFourPoints)
{
    // The last two points lie far outside the square, so taking them in would change the vertex
    // count.
    const Vec3 points[6] { { -1, -1, 4 }, { 1, -1, 4 }, { 1, 1, 4 }, { -1, 1, 4 }, { 50, 50, 4 }, { 60, -50, 4 } };
    in().pushPoly3D (points, 6, juce::Colours::white, 0.0f);
    ASSERT_EQ (recorder.submissions.size(), 1u);
    EXPECT_EQ (recorder.submissions[0].count, 4);
    // Two points make no area and a fully transparent colour shows nothing, so neither call may
    // add to the one submission already there.
    in().pushPoly3D (points, 2, juce::Colours::white, 0.0f);
    in().pushPoly3D (points, 4, juce::Colours::transparentWhite, 0.0f);
    EXPECT_EQ (recorder.submissions.size(), 1u);
}

TEST_F (ReverbEmitKitTest, LineWidthsScaleWithDepthWithinTheirLimits)
{
    struct Case
    {
        float worldWidth, depth, pixels;
    };
    // At depth 2 a width of 0.01 gives 0.01 x 1000 / 2 = 5 px. At depth 0.5 it would be 20 px and
    // is capped at 11. Zero, negative and very thin lines (0.0001 at depth 5 is 0.02 px) are
    // raised to 0.85 px.
    for (const auto& c : { Case { 0.01f, 2.0f, 5.0f }, Case { 0.01f, 0.5f, 11.0f }, Case { 0.0f, 2.0f, 0.85f },
                           Case { -1.0f, 2.0f, 0.85f }, Case { 0.0001f, 5.0f, 0.85f } })
    {
        recorder.submissions.clear();
        in().pushLine3D ({ 0, 0, atDepth (c.depth) }, { 1, 0, atDepth (c.depth) }, juce::Colours::white, c.worldWidth, 0.0f);
        ASSERT_EQ (recorder.submissions.size(), 1u);
        EXPECT_NEAR (recorder.submissions[0].width, c.pixels, 1.0e-4f) << c.worldWidth << " at " << c.depth;
    }

    // One end nearer than the plane moves onto it; both nearer draw nothing.
    recorder.submissions.clear();
    in().pushLine3D ({ 0, 0, atDepth (0.1f) }, { 0, 1, atDepth (2.0f) }, juce::Colours::white, 0.01f, 0.0f);
    ASSERT_EQ (recorder.submissions.size(), 1u);
    EXPECT_NEAR (recorder.submissions[0].vertices[0].depth, 0.24f, 1.0e-5f);
    in().pushLine3D ({ 0, 0, atDepth (0.1f) }, { 0, 1, atDepth (0.2f) }, juce::Colours::white, 0.01f, 0.0f);
    EXPECT_EQ (recorder.submissions.size(), 1u);
}

TEST_F (ReverbEmitKitTest, BoxesCullAgainstTheEyeOnlyWhenBothEndsAreDrawn)
{
    // Counts filled faces and leaves out the outline edges, which are recorded in the same list.
    auto polygons = [this] {
        int n = 0;
        for (const auto& s : recorder.submissions)
            n += s.kind == ZBufferSubmission3D::Kind::Poly && s.count >= 3 ? 1 : 0;
        return n;
    };
    // Seen from straight ahead only the front face faces the eye.
    in().addBox3D (-1, 1, -1, 1, -1, 1, juce::Colours::grey, juce::Colours::transparentBlack, true, true, 0.0f, 0.3f);
    EXPECT_EQ (polygons(), 1);
    recorder.submissions.clear();
    // With one end left out the other five faces are all submitted, including those turned away
    // from the eye.
    in().addBox3D (-1, 1, -1, 1, -1, 1, juce::Colours::grey, juce::Colours::transparentBlack, false, true, 0.0f, 0.3f);
    EXPECT_EQ (polygons(), 5);
    // Outlines: four edges per face at the outline bias.
    recorder.submissions.clear();
    in().addBox3D (-1, 1, -1, 1, -1, 1, juce::Colours::grey, juce::Colour (0x66000000), true, true, 0.01f, 0.3f);
    // One visible face plus its four edges makes five, so index 4 is an edge.
    ASSERT_EQ (recorder.submissions.size(), 5u);
    EXPECT_FLOAT_EQ (recorder.submissions[4].depthBias, 0.008f);

    // A cylinder seen from the side: no caps, only the sides turned to the eye.
    recorder.submissions.clear();
    // The eye is level with y = 0, between the two ends, so it sees neither cap. Half of the eight
    // sides face it.
    in().addCylinderY3D (0, 0, -1, 1, 0.5f, 8, juce::Colours::grey, juce::Colours::white, 0.5f);
    EXPECT_EQ (polygons(), 4);
    recorder.submissions.clear();
    // Zero sides must give an empty drawing, not a division by zero.
    in().addCylinderY3D (0, 0, -1, 1, 0.5f, 0, juce::Colours::grey, juce::Colours::white, 0.5f);
    EXPECT_EQ (polygons(), 0);
}

TEST_F (ReverbEmitKitTest, DriveGlowWarmsNearbySurfaces)
{
    const juce::Colour black (0xff000000);
    const Vec3 near { 0.0f, 1.38f + 0.5f, 0.08f };  // 0.5 from the drive glow centre
    in().reverbMix() = 0.49f;
    in().driveGlow() = 0.0f;
    setupCamera();
    const auto cold = in().shadeSurface (black, near, { 0, 0, 1 }, 0.0f);
    in().driveGlow() = 1.0f;
    setupCamera();
    const auto warm = in().shadeSurface (black, near, { 0, 0, 1 }, 0.0f);
    // The falloff is (1 - r² / 0.75)² with r² = 0.25, which is 4/9. The mix of 0.49 scales the
    // strength to 0.24 x 0.6022 = 0.1445, so red rises by about 0.064.
    const float d = 0.24f * (0.22f + 0.78f * 0.49f) * (1.0f - 0.25f / 0.75f) * (1.0f - 0.25f / 0.75f);
    // Subtracting the cold colour removes the light both share. Each is rounded to 8 bits, hence a
    // tolerance of one and a half steps.
    EXPECT_NEAR (warm.getFloatRed() - cold.getFloatRed(), d, 1.5f / 255.0f);
    EXPECT_NEAR (d, 0.064f, 0.001f);
    EXPECT_NEAR (warm.getFloatGreen() - cold.getFloatGreen(), 0.42f * d, 1.5f / 255.0f);
    // Far from both glows nothing changes; alpha is kept.
    in().driveGlow() = 1.0f;
    setupCamera();
    // Both points are over 4 units from the drive glow, so the small move between them must not
    // show in the colour.
    EXPECT_EQ (in().shadeSurface (black, { 0, -3, 0 }, { 0, 0, 1 }, 0.0f), in().shadeSurface (black, { 0, -3.1f, 0 }, { 0, 0, 1 }, 0.0f));
    EXPECT_EQ (in().shadeSurface (juce::Colour (0x80ffffff), { 0, 0, 0 }, { 0, 0, 1 }, 0.0f).getAlpha(), 0x80);
}

TEST_F (ReverbEmitKitTest, BenchTurnsTheNormalsButNotTheGlowCentres)
{
    const juce::Colour base (0xff808080);
    in().benchLayout() = false;
    setupCamera();
    const auto vertSide = in().shadeSurface (base, { 3, 3, 3 }, { -1, 0, 0 }, 0.4f);
    in().benchLayout() = true;
    setupCamera();
    // A normal along -x upright and one along +y on the bench are the same direction after a
    // quarter turn, so equal colours show that the turn was applied.
    EXPECT_EQ (in().shadeSurface (base, { 3, 3, 3 }, { 0, 1, 0 }, 0.4f), vertSide);

    in().driveGlow() = 1.0f;
    setupCamera();
    // The point is the upright glow centre, used while the bench layout is on. Had the centre
    // turned too, from y = 1.38 to x = 1.38 or -1.38, it would be at a squared distance of 3.8,
    // beyond the reach of 0.75, and red would not rise.
    const auto lit = in().shadeSurface (juce::Colour (0xff000000), { 0.0f, 1.38f, 0.08f }, { 0, 0, 1 }, 0.0f);
    in().driveGlow() = 0.0f;
    setupCamera();
    const auto unlit = in().shadeSurface (juce::Colour (0xff000000), { 0.0f, 1.38f, 0.08f }, { 0, 0, 1 }, 0.0f);
    EXPECT_GT (lit.getRed(), unlit.getRed() + 20);
}

TEST_F (ReverbEmitKitTest, GlowsBehindTheDepthLimitAreDropped)
{
    // A glow is placed by its centre alone, so one too close to the eye is dropped whole instead
    // of being clipped.
    in().pushGlow3D ({ 0, 0, atDepth (0.18f) }, 0.1f, juce::Colours::orange, -0.035f);
    EXPECT_TRUE (recorder.submissions.empty());
    in().pushGlow3D ({ 0, 0, atDepth (2.0f) }, 0.1f, juce::Colours::orange, -0.035f);
    ASSERT_EQ (recorder.submissions.size(), 1u);
    // 0.1 x 1000 / 2 = 50 px. The last call would come to 5000 px and is held at 130.
    EXPECT_FLOAT_EQ (recorder.submissions[0].radiusX, 50.0f);
    EXPECT_EQ (recorder.submissions[0].haloColour.getAlpha(), juce::Colours::orange.withMultipliedAlpha (0.28f).getAlpha());
    in().pushGlow3D ({ 0, 0, atDepth (2.0f) }, 10.0f, juce::Colours::orange, -0.035f);
    EXPECT_FLOAT_EQ (recorder.submissions[1].radiusX, 130.0f);
}
