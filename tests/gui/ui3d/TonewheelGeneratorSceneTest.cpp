/*
 * Checks the 3D scene at three depths. Camera tests compare the view's picks with a separate
 * projection, colour tests sample the painted image, and primitive tests call the drawing
 * functions directly and count what a recorder receives from the z-buffer. The recorder keeps
 * adding to its log across frames and calls, so a test must clear it before counting something
 * new.
 */
#include <gtest/gtest.h>

#include "gui/ui3d/TonewheelGeneratorViewSupport.h"
#include "gui/ui3d/ZBufferTestSupport.h"

#include <cmath>

using qrv::ui3d::ZBufferSubmission3D;
using qrvtest::GeneratorView;
using qrvtest::GeneratorViewFixture;
using qrvtest::SubmissionLog;

namespace
{
// The projection of a world point, written out independently of the view's code.
juce::Point<float> projectByHand (juce::Rectangle<float> viewport, float yaw, float pitch, float tx, float ty, float tz, float distance,
                                  float focalFactor, float px, float py, float pz)
{
    // The smaller of 1.55 x height and width sets the focal length, so a wide viewport of 1192 x
    // 257.5 uses 399.1. The offset from the target is turned by yaw, then by pitch. A point on the
    // target itself gets the depth "distance" and lands in the centre; y is subtracted because
    // screen y runs downwards.
    const float focal = std::min (viewport.getHeight() * 1.55f, viewport.getWidth()) * focalFactor;
    const float dx = px - tx, dy = py - ty, dz = pz - tz;
    const float camX = dx * std::cos (yaw) + dz * std::sin (yaw);
    const float r = dz * std::cos (yaw) - dx * std::sin (yaw);
    const float camY = dy * std::cos (pitch) + r * std::sin (pitch);
    const float depth = r * std::cos (pitch) - dy * std::sin (pitch) + distance;
    return { viewport.getCentreX() + camX * focal / depth, viewport.getCentreY() - camY * focal / depth };
}

// Searches only the entries below the current count. The result points into the view's own list
// and is null for a wheel without a pick, so look it up again after each paint.
const TonewheelAccess::WheelPick* pickOf (GeneratorView& v, int wheel)
{
    for (size_t i = 0; i < TonewheelAccess (v).wheelPickCount(); ++i)
        if (TonewheelAccess (v).wheelPicks()[i].wheel == wheel)
            return &TonewheelAccess (v).wheelPicks()[i];
    return nullptr;
}

bool brightWheelPixel (const juce::Image& image, juce::Point<float> p)
{
    const auto c = image.getPixelAt ((int) p.x, (int) p.y);
    return c.getRed() > 110 && c.getGreen() > 100 && c.getBlue() > 70;
}

// Matches the exact colour and skips anything that is not a polygon, so outlines in the same
// colour do not count.
int countColour (const std::vector<ZBufferSubmission3D>& log, juce::Colour colour)
{
    int n = 0;
    for (const auto& s : log)
        n += s.kind == ZBufferSubmission3D::Kind::Poly && s.colour == colour ? 1 : 0;
    return n;
}

juce::Rectangle<int> whole (const juce::Rectangle<float>& r)
{
    return r.toNearestInt();
}
} // namespace

TEST (TonewheelGeneratorScene, DefaultCamerasPutTheSelectedWheelOnItsPick)
{
    for (auto size : { juce::Point<int> { 1200, 500 }, juce::Point<int> { 1180, 381 } })
    {
        GeneratorViewFixture f (size.x, size.y);
        auto image = f.paint();
        const auto& vp = f.inside.viewportRect();
        // A wider viewport brings the camera closer, up to a limit. At 1192 x 257.5 the ratio is
        // 2.22, clamped to 1.32, which gives a distance of 27.2 / 1.32 = 20.6.
        const float aspect = std::clamp (0.48f * vp.getWidth() / vp.getHeight(), 0.68f, 1.32f);
        // Wheel #46: compartment 17, slot 0 on shaft B; its face toward the eye is the left one.
        const float x = (17 * 0.92f - 11.04f) + 0.92f * 0.19f - 0.028f;
        const auto expected = projectByHand (vp, -0.28f, 0.52f, 0.0f, 0.12f, 0.0f, 27.2f / aspect, 1.28f, x, -0.26f, -0.02f);
        const auto* pick = pickOf (f.view, 45);
        ASSERT_NE (pick, nullptr);
        EXPECT_NEAR (pick->x, expected.x, 0.5f);
        EXPECT_NEAR (pick->y, expected.y, 0.5f);
        EXPECT_TRUE (brightWheelPixel (image, { pick->x, pick->y })) << image.getPixelAt ((int) pick->x, (int) pick->y).toDisplayString (true);

        f.inside.setViewMode (1);
        image = f.paint();
        const auto& scene = f.inside.cutawaySceneRect();
        // The cutaway camera aims at 0.28 of the wheel's own x, -0.414 instead of -1.48, so the
        // wheel appears off centre. It projects into the scene rectangle, which leaves out the
        // scope beside it.
        const auto cut = projectByHand (scene, 0.88f, 0.26f, 0.28f * -1.48f, -0.05f, -0.32f, 10.6f, 1.38f, -1.48f, -0.30f, 0.58f);
        pick = pickOf (f.view, 45);
        ASSERT_NE (pick, nullptr);
        EXPECT_NEAR (pick->x, cut.x, 0.5f);
        EXPECT_NEAR (pick->y, cut.y, 0.5f);
        EXPECT_TRUE (scene.contains (pick->x, pick->y));
    }
}

TEST (TonewheelGeneratorScene, PanelColours)
{
    GeneratorViewFixture f;
    auto s = f.defaultState();
    s.wheelUserTrimDb[5] = 6.0f;
    s.wheelUserTrimDb[70] = -12.0f;
    f.view.setState (s);
    auto image = f.paint();
    const auto& v = f.inside;
    EXPECT_TRUE (qrvtest::hasColourIn (image, whole (v.chassisButtonRect()), juce::Colour (0xff7c4815), 2));
    EXPECT_TRUE (qrvtest::hasColourIn (image, whole (v.footerRect()), juce::Colour (0xff3bd6c6), 8));

    const auto& g = v.barGraphRect();
    // Trims run from +6 dB at the top to -12 dB at the bottom, which puts zero at 6 / 18, a third
    // of the way down. Wheels 5 and 70 are at the two limits, so their bars fill the whole of
    // their side; the sample areas are inset to miss the edges.
    const float column = g.getWidth() / 91.0f, zero = g.getY() + g.getHeight() / 3.0f;
    const juce::Rectangle<int> above ((int) (g.getX() + 5 * column + 2), (int) g.getY() + 2, (int) column - 3, (int) (zero - g.getY()) - 4);
    const juce::Rectangle<int> below ((int) (g.getX() + 70 * column + 2), (int) zero + 3, (int) column - 3, (int) (g.getBottom() - zero) - 6);
    // Unarmed bars are drawn at alpha 0.84 over the graph's background.
    const juce::Colour graph (0xff0a0c0f);
    // The blend comes to about 196, 134, 49 in red, green and blue. More matches than rows means
    // the bar averages over one matching pixel per row.
    EXPECT_GT (qrvtest::countPixelsNear (image, above, graph.overlaidWith (juce::Colour (0xffe89d38).withAlpha (0.84f)), 12), above.getHeight());
    EXPECT_GT (qrvtest::countPixelsNear (image, below, graph.overlaidWith (juce::Colour (0xff3cc7ba).withAlpha (0.84f)), 12), below.getHeight());

    s.motorRunning = false;
    s.motorSpeed = 0.0f;
    f.view.setState (s);
    image = f.paint();
    EXPECT_TRUE (qrvtest::hasColourIn (image, whole (f.inside.footerRect()), juce::Colour (0xffd9534f), 8));
    EXPECT_FALSE (qrvtest::hasColourIn (image, whole (f.inside.footerRect()), juce::Colour (0xff3bd6c6), 8));
}

TEST (TonewheelGeneratorScene, SelectedCompartmentWallsRoofModesAndRibbons)
{
    GeneratorViewFixture f;
    SubmissionLog log;
    f.inside.zbuffer().setRecorder (&log);
    auto s = f.defaultState();
    s.leakageLevel = 0.04f;
    f.view.setState (s);
    f.paint();
    // Walls 17 and 18 of the selected compartment carry the orange front; no leakage ribbon at 0.04.
    EXPECT_GT (countColour (log.submissions, juce::Colour (0xffd69e49)), 0);
    const juce::Colour brassCap = juce::Colour (0xffffdf96).darker (0.12f);
    EXPECT_GT (countColour (log.submissions, brassCap), 0);
    // Ribbons are recognised by their depth bias of -0.03, compared with a tolerance because it is
    // a float.
    const auto ribbons = [&log]
    {
        int n = 0;
        for (const auto& sub : log.submissions)
            n += sub.kind == ZBufferSubmission3D::Kind::Poly && std::abs (sub.depthBias + 0.03f) < 1e-6f ? 1 : 0;
        return n;
    };
    EXPECT_EQ (ribbons(), 0);
    // Four blank discs of compartment 23 and one of compartment 22; no pick for any of them.
    EXPECT_GT (countColour (log.submissions, juce::Colour (0xff8a96a6).darker (0.22f)), 0);
    EXPECT_LE (f.inside.wheelPickCount(), 91u);
    for (size_t i = 0; i < f.inside.wheelPickCount(); ++i)
        EXPECT_LT (f.inside.wheelCompartment()[(size_t) f.inside.wheelPicks()[i].wheel], 23);
    EXPECT_LE (f.inside.compartmentPickCount(), 24u);

    // Drops the frame painted above; otherwise its brass caps would still be counted after the
    // roof mode changes.
    log.submissions.clear();
    s.leakageLevel = 0.1f;
    f.view.setState (s);
    f.inside.roofMode() = 2;
    f.paint();
    // One ribbon fewer than there are compartments. Their alpha is compared after conversion to 8
    // bits, where 0.06 becomes 15.
    EXPECT_EQ (ribbons(), 23);
    EXPECT_EQ (countColour (log.submissions, brassCap), 0);
    for (const auto& sub : log.submissions)
        if (std::abs (sub.depthBias + 0.03f) < 1e-6f)
        {
            EXPECT_EQ (sub.colour.getAlpha(), juce::Colour (0xff000000).withAlpha (0.06f).getAlpha());
        }
}

TEST (TonewheelGeneratorScene, StoppedScopeStandsStillAndTinyViewDrawsNothing)
{
    GeneratorViewFixture f;
    f.inside.setViewMode (1);
    auto s = f.defaultState();
    s.motorRunning = false;
    s.motorSpeed = 0.0f;
    f.view.setState (s);
    const auto plot = whole (f.inside.scopePlotRect());
    const auto first = f.paint().getClippedImage (plot).createCopy();
    // Two further updates with the motor at rest must not advance the trace, so the frames have to
    // match pixel for pixel.
    f.view.setState (s);
    f.view.setState (s);
    const auto second = f.paint().getClippedImage (plot);
    for (int y = 0; y < plot.getHeight(); ++y)
        for (int x = 0; x < plot.getWidth(); ++x)
            ASSERT_EQ (first.getPixelAt (x, y).getARGB(), second.getPixelAt (x, y).getARGB());

    GeneratorViewFixture tiny (20, 300);
    const auto image = tiny.paint();
    EXPECT_EQ (qrvtest::countPixelsNear (image, image.getBounds(), qrvtest::kTestBackground, 0), image.getWidth() * image.getHeight());
}

TEST (TonewheelGeneratorPrimitives, NearPlaneCullingAndCounts)
{
    GeneratorView view;
    view.setBounds (0, 0, 600, 400);
    SubmissionLog log;
    TonewheelAccess (view).zbuffer().setRecorder (&log);
    // The primitives are pushed outside a paint, so the frame must be opened by hand first.
    TonewheelAccess (view).zbuffer().beginFrame ({ 0, 0, 600, 400 }, juce::Colours::black, juce::Colours::black);
    const qrv::ui3d::TonewheelGenerator3DViewTestAccess inside (view);
    // Camera at the origin's front, 10 units away, looking along +z.
    const auto& cam = inside.setCamera ({ 0, 0, 600, 400 }, 0.0f, 0.0f, { 0, 0, 0 }, 10.0f, 1.0f);
    ASSERT_NEAR (cam.eye.z, -10.0f, 1e-5f);
    const juce::Colour fill (0xff808080), edge (0xffffffff), none (0x00000000);

    // Returns the number of primitives since the last call and empties the log, so every check
    // starts from zero.
    auto take = [&log] { auto n = log.submissions.size(); log.submissions.clear(); return n; };

    // A box around the eye emits nothing.
    inside.pushBox3D (-1, -1, -11, 1, 1, -9, fill, fill, fill, edge, 1.0f, 0);
    EXPECT_EQ (take(), 0u);
    // A box in front shows one face (front) with four outline lines.
    inside.pushBox3D (-1, -1, -1, 1, 1, 1, fill, fill, fill, edge, 1.0f, 0);
    EXPECT_EQ (take(), 5u);
    inside.pushBox3D (-1, -1, -1, 1, 1, 1, fill, fill, fill, edge, 0.0f, 0);
    EXPECT_EQ (take(), 1u);
    inside.pushBox3D (-1, -1, -1, 1, 1, 1, fill, fill, fill, none, 1.0f, 0);
    EXPECT_EQ (take(), 1u);

    // A polygon wholly nearer than 0.2 emits nothing; one crossing it is cut exactly there.
    const qrv::ui3d::Vec3 nearQuad[4] { { -1, -1, -9.9f }, { 1, -1, -9.9f }, { 1, 1, -9.9f }, { -1, 1, -9.9f } };
    inside.pushClippedPoly3D (nearQuad, 4, fill, none, 0, 0);
    EXPECT_EQ (take(), 0u);
    // With the eye at z = -10, depth is z + 10, so this quad runs from 0.1 to 5. Both of its long
    // edges are cut at z = -9.8, which leaves two vertices at depth 0.2.
    const qrv::ui3d::Vec3 crossing[4] { { -1, 0, -9.9f }, { 1, 0, -9.9f }, { 1, 0, -5 }, { -1, 0, -5 } };
    inside.pushClippedPoly3D (crossing, 4, fill, none, 0, 0);
    ASSERT_EQ (log.submissions.size(), 1u);
    int onPlane = 0;
    for (int i = 0; i < log.submissions[0].count; ++i)
        onPlane += std::abs (log.submissions[0].vertices[(size_t) i].depth - 0.2f) < 1e-6f ? 1 : 0;
    EXPECT_EQ (onPlane, 2);
    take();
    inside.pushClippedPoly3D (crossing, 2, fill, none, 0, 0);
    const qrv::ui3d::Vec3 nine[9] {};
    inside.pushClippedPoly3D (nine, 9, fill, none, 0, 0);
    EXPECT_EQ (take(), 0u);

    // Segment clamps: 3 draws 6 sides, 40 draws 28 along x and 24 along z; eye between the ends: no caps.
    auto facets = [&] (int segments, bool alongZ)
    {
        inside.setCamera ({ 0, 0, 600, 400 }, 0.0f, 0.0f, { 0, 0, 0 }, 10.0f, 1.0f);
        // The eye lies on this cylinder's axis, so it sees the end but none of the sides. Seen
        // across, as in the other branch, half of the sides face it: 3 of 6 or 14 of 28.
        if (alongZ)
            inside.pushCylinderZ3D (0, 0, 20, 22, 1.0f, segments, fill, fill, none, 0, 0);
        else
            inside.pushCylinderX3D (-1, 1, 0, 0, 1.0f, segments, fill, none, 0, true, 0, 0);
        return take();
    };
    EXPECT_EQ (facets (3, false), 3u);    // 6 sides, the 3 facing the eye, no caps (eye between the ends)
    EXPECT_EQ (facets (40, false), 14u);  // 28 sides
    EXPECT_EQ (facets (40, true), 24u);   // end-on: no side facet faces the eye, the near cap is a fan of 24
}

TEST (TonewheelGeneratorPrimitives, GearDiskOutlineAndCaps)
{
    GeneratorView view;
    view.setBounds (0, 0, 600, 400);
    SubmissionLog log;
    TonewheelAccess (view).zbuffer().setRecorder (&log);
    TonewheelAccess (view).zbuffer().beginFrame ({ 0, 0, 600, 400 }, juce::Colours::black, juce::Colours::black);
    const qrv::ui3d::TonewheelGenerator3DViewTestAccess inside (view);
    // Looking along +x from x = -10: the disk's x0 face and its full fan are in view.
    const auto& cam = inside.setCamera ({ 0, 0, 600, 400 }, -1.5707963f, 0.0f, { 0, 0, 0 }, 10.0f, 1.0f);
    ASSERT_LT (cam.eye.x, -9.9f);
    // A count of 4 is passed, yet five teeth are drawn. The fan has a triangle for each outline
    // vertex, and testing for three vertices separates it from the other polygons.
    inside.pushGearDiskX3D (0, 0.1f, 0, 0, 1.0f, 4, 0.0f, juce::Colour (0xff808080), juce::Colour (0xff404040), 0);
    int fan = 0;
    for (const auto& s : log.submissions)
        fan += s.kind == ZBufferSubmission3D::Kind::Poly && s.count == 3 ? 1 : 0;
    EXPECT_EQ (fan, 10);  // 10 outline vertices: 5 teeth
    log.submissions.clear();

    // A cylinder seen end-on shows its near cap as n fan triangles and no far cap.
    inside.pushCylinderX3D (-1, 1, 0, 0, 1.0f, 12, juce::Colour (0xff808080), juce::Colour (0x00000000), 0, true, 0, 0);
    int caps = 0;
    for (const auto& s : log.submissions)
        caps += s.count == 3 ? 1 : 0;
    // A far cap would double this to 24.
    EXPECT_EQ (caps, 12);
}
