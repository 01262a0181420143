#include "KeyClick3DViewTestSupport.h"

#include "gui/GuiTestSupport.h"
#include "support/RealtimeGuard.h"
#include "ReferenceOrbitCamera.h"
#include "ZBufferTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using qrv::ui3d::KeyClick3DView;
using qrv::ui3d::ZBufferSubmission3D;
using qrvtest::KeyClickViewTest;
using Vec3 = KeyClick3DView::Vec3;

namespace
{
// Set QRV_KEYCLICK_PNG to a directory to look at the renders.
void saveIfAsked (const juce::Image& image, const char* name)
{
    if (const auto* dir = std::getenv ("QRV_KEYCLICK_PNG"))
    {
        juce::File file (juce::File (dir).getChildFile (name));
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

bool hasPolyOfColour (const qrvtest::SubmissionLog& log, juce::Colour colour)
{
    return std::any_of (log.submissions.begin(), log.submissions.end(), [colour] (const ZBufferSubmission3D& s) {
        return s.kind == ZBufferSubmission3D::Kind::Poly && s.count >= 3 && s.colour == colour;
    });
}

int countOf (const qrvtest::SubmissionLog& log, ZBufferSubmission3D::Kind kind)
{
    return (int) std::count_if (log.submissions.begin(), log.submissions.end(), [kind] (const ZBufferSubmission3D& s) { return s.kind == kind; });
}

// The view's camera worked out on its own in double precision, to check what the view projects.
struct ReferenceCamera : qrvtest::ReferenceOrbitCamera
{
    explicit ReferenceCamera (const KeyClick3DView& v)
        : ReferenceOrbitCamera (v.cameraTarget.x, v.cameraTarget.y, v.cameraTarget.z,
                                -std::sin ((double) v.cameraYaw) * std::cos ((double) v.cameraPitch), std::sin ((double) v.cameraPitch),
                                std::cos ((double) v.cameraYaw) * std::cos ((double) v.cameraPitch), 4.65 / std::max ((double) v.cameraZoom, 0.35))
    {
        const auto vp = v.viewportRect;
        focal = std::min (0.92 * vp.getWidth(), 1.66 * vp.getHeight());
        cx = vp.getCentreX();
        cy = vp.getCentreY();
    }
};

class KeyClickSceneTest : public KeyClickViewTest
{
protected:
    // One paint with the recorder attached; returns the image.
    juce::Image paintRecorded()
    {
        log.submissions.clear();
        view.zbuffer.setRecorder (&log);
        auto image = qrvtest::render (view);
        view.zbuffer.setRecorder (nullptr);
        return image;
    }

    qrvtest::SubmissionLog log;
};
} // namespace

TEST_F (KeyClickSceneTest, LowestKeysPickShapeIsItsProjectedTopFace)
{
    view.setState (KeyClick3DView::State {});
    const auto image = paintRecorded();
    saveIfAsked (image, "keyclick_rest.png");

    const ReferenceCamera camera (view);
    const auto& hit = view.keyHits[0];
    ASSERT_TRUE (hit.topQuadValid);
    const double corners[4][3] = { { -2.04, 0.78, 0.682 }, { -0.28, 0.78, 0.682 }, { -0.28, 0.78, 0.438 }, { -2.04, 0.78, 0.438 } };
    for (int n = 0; n < 4; ++n)
    {
        const auto expected = camera.project (corners[n][0], corners[n][1], corners[n][2]);
        EXPECT_NEAR (hit.topQuad[(size_t) n].x, expected.x, 0.5f) << n;
        EXPECT_NEAR (hit.topQuad[(size_t) n].y, expected.y, 0.5f) << n;
    }
    EXPECT_GT (hit.boundsPointCount, 8);

    // The middle of its top is ivory.
    const auto middle = ((hit.topQuad[0] + hit.topQuad[1] + hit.topQuad[2] + hit.topQuad[3]) / 4.0f).toInt();
    const auto c = image.getPixelAt (middle.x, middle.y);
    EXPECT_GT (c.getRed(), 190) << c.toDisplayString (false);
    EXPECT_GT (c.getRed(), c.getBlue() + 20) << c.toDisplayString (false);
    EXPECT_GE (c.getGreen(), c.getBlue()) << c.toDisplayString (false);
}

TEST_F (KeyClickSceneTest, FeltAndBusbarColoursFollowEraAndDrawbars)
{
    struct Case
    {
        int era;
        int drawbarStep;
        juce::uint32 felt, busbar, notBusbar;
    };
    const Case cases[] = { { 0, 8, 0xff354a32, 0xffd28048, 0xffad6638 }, { 2, 0, 0xff25272a, 0xffad6638, 0xffd28048 } };
    for (const auto& c : cases)
    {
        auto s = KeyClick3DView::State {};
        s.capacitorEra = c.era;
        s.upperDrawbarSteps.fill (c.drawbarStep);
        view.setState (s);
        paintRecorded();
        // The down-stop felt's and the busbars' top faces.
        EXPECT_TRUE (hasPolyOfColour (log, view.shade (juce::Colour (c.felt), { 0, 1, 0 }, 0.08f))) << c.era;
        EXPECT_TRUE (hasPolyOfColour (log, view.shade (juce::Colour (c.busbar), { 0, 1, 0 }, 0.58f))) << c.era;
        EXPECT_FALSE (hasPolyOfColour (log, view.shade (juce::Colour (c.notBusbar), { 0, 1, 0 }, 0.58f))) << c.era;
    }
}

TEST_F (KeyClickSceneTest, TagsQueueInEmissionOrderOnlyWhenEnabled)
{
    view.setState (KeyClick3DView::State {});
    paintRecorded();
    EXPECT_EQ (view.tagCount, 0);

    view.setTagsEnabled (true);
    paintRecorded();
    ASSERT_EQ (view.tagCount, 8);
    const int expected[] = { 7, 3, 4, 5, 6, 0, 1, 2 };
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ (view.tags[(size_t) n].labelId, expected[n]);
}

TEST_F (KeyClickSceneTest, SparksAndTestButtonFollowTheRunMotor)
{
    auto s = withKeys ({ 24, 25, 26, 27, 28 });
    tick (s);
    for (int i = 0; i < 4; ++i)
        timerFrame();
    auto image = paintRecorded();
    EXPECT_GT (countOf (log, ZBufferSubmission3D::Kind::Glow), 0) << "a running motor sparks";
    EXPECT_TRUE (qrvtest::hasColourIn (image, view.testButtonRect.toNearestInt(), juce::Colour (0xff8c4e18), 2));

    s.motorPowered = false;
    KeyClick3DView off;
    off.setBounds (view.getBounds());
    off.setState (s);
    for (int i = 0; i < 6; ++i)
        off.stepSimulation (1.0f / 60.0f);
    log.submissions.clear();
    off.zbuffer.setRecorder (&log);
    image = qrvtest::render (off);
    saveIfAsked (image, "keyclick_off.png");
    EXPECT_EQ (countOf (log, ZBufferSubmission3D::Kind::Glow), 0) << "no spark with the motor off";
    EXPECT_TRUE (qrvtest::hasColourIn (image, off.testButtonRect.toNearestInt(), juce::Colour (0xff3a2e24), 2));
    EXPECT_TRUE (qrvtest::hasColourIn (image, off.testButtonRect.toNearestInt(), juce::Colour (0xffb29d86), 24)) << "RUN OFF text";
    EXPECT_FALSE (qrvtest::hasColourIn (image, off.insetRect.toNearestInt(), juce::Colour (0xffa8eeff), 10)) << "no spark in the inset";
}

TEST_F (KeyClickSceneTest, InsetHeadingsAndOhmLabelsNeedTheirRoom)
{
    view.setState (KeyClick3DView::State {});
    const auto insetImage = [this] (float width, float height) {
        view.insetRect = { 20.0f, 10.0f, width, height };
        juce::Image image (juce::Image::ARGB, 300, 300, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        view.paintPalineyBusbarsInset (g);
        return image;
    };
    const juce::Colour headingColour (0xff9c8468);
    // Headings sit under the header: a band from the header's line to 20 pixels below it.
    const auto headingBand = [this] { return juce::Rectangle<int> (27, 15 + (int) std::clamp (17.5f * view.uiScale, 15.0f, 21.0f) + 3, 200, 10); };
    EXPECT_TRUE (qrvtest::hasColourIn (insetImage (246.0f, 260.0f), headingBand(), headingColour, 8));
    EXPECT_FALSE (qrvtest::hasColourIn (insetImage (246.0f, 250.0f), headingBand(), headingColour, 8));

    // Ohm labels of the 16' row (drawbar out): the wire colour brightened, in the last 26 pixels.
    const auto labelColour = juce::Colour (KeyClick3DView::kOrlemWireHex[0]).brighter (0.35f);
    const auto ohmColumn = [] (float width) { return juce::Rectangle<int> (20 + (int) width - 7 - 24, 40, 22, 200); };
    EXPECT_TRUE (qrvtest::hasColourIn (insetImage (202.0f, 250.0f), ohmColumn (202.0f), labelColour, 16));
    EXPECT_FALSE (qrvtest::hasColourIn (insetImage (201.0f, 250.0f), ohmColumn (201.0f), labelColour, 16));
}

TEST_F (KeyClickSceneTest, EmitKitBoxesPickTheirFacesByTheEye)
{
    view.cameraTarget = { 0.0f, 0.0f, 0.0f };
    view.cameraYaw = 0.5f;    // eye at smaller x, larger z
    view.cameraPitch = 0.3f;  // and above
    view.buildCameraBasis();
    ASSERT_LT (view.eye.x, -0.1f);
    ASSERT_GT (view.eye.y, 0.1f);
    ASSERT_GT (view.eye.z, 0.1f);

    const juce::Colour fill (0xff808080);
    const auto polyColours = [this] {
        std::vector<juce::Colour> colours;
        for (const auto& s : log.submissions)
            if (s.kind == ZBufferSubmission3D::Kind::Poly)
                colours.push_back (s.colour);
        return colours;
    };

    view.zbuffer.setRecorder (&log);
    view.zbuffer.beginFrame (view.viewportRect, juce::Colours::black, juce::Colours::black);
    view.addBox (0.1f, -0.1f, -0.1f, 0.1f, 0.1f, -0.1f, fill, juce::Colours::transparentBlack, 0.4f, 0.0f);
    EXPECT_EQ (polyColours(), (std::vector<juce::Colour> { view.shade (fill, { 0, 1, 0 }, 0.4f), view.shade (fill.darker (0.06f), { -1, 0, 0 }, 0.4f),
                                                           view.shade (fill, { 0, 0, 1 }, 0.4f) }))
        << "top, x minimum and z maximum, in that order";

    log.submissions.clear();
    view.addRigidBoxZ (-0.1f, 0.1f, -0.1f, 0.1f, -0.1f, 0.1f, 0.0f, 0.0f, 1.0f, 0.0f, fill, juce::Colours::transparentBlack, 0.4f, -1, false,
                       false);
    EXPECT_EQ (polyColours(), (std::vector<juce::Colour> { view.shade (fill, { 0, 1, 0 }, 0.4f), view.shade (fill.darker (0.04f), { -1, 0, 0 }, 0.4f),
                                                           view.shade (fill.darker (0.05f), { 0, 0, 1 }, 0.4f) }))
        << "the turned box at angle 0 darkens its own way";

    log.submissions.clear();
    const auto e = view.eye;
    view.addBox (e.x - 0.1f, e.x + 0.1f, e.y - 0.1f, e.y + 0.1f, e.z - 0.1f, e.z + 0.1f, fill, juce::Colours::white, 0.4f, 0.0f);
    EXPECT_TRUE (log.submissions.empty()) << "an eye inside the box sees no face";

    // Polygons take three to six points.
    Vec3 points[7];
    for (int n = 0; n < 7; ++n)
    {
        const auto a = 6.2831853f * (float) n / 7.0f;
        points[n] = { 0.2f * std::cos (a), 0.0f, 0.2f * std::sin (a) };
    }
    view.pushPoly3D (points, 7, fill, 0.0f);
    EXPECT_TRUE (log.submissions.empty()) << "seven points would overrun the fixed arrays";
    view.pushPoly3D (points, 6, fill, 0.0f);
    EXPECT_EQ (log.submissions.size(), 1u);
    view.zbuffer.setRecorder (nullptr);
}

TEST_F (KeyClickSceneTest, EmitKitLinesShadeAndTagMargins)
{
    view.buildCameraBasis();
    view.focal = 600.0f;
    view.zbuffer.setRecorder (&log);
    view.zbuffer.beginFrame (view.viewportRect, juce::Colours::black, juce::Colours::black);
    const auto at = [this] (float depth, float sideways) {
        const auto& e = view.eye;
        const auto& f = view.forward;
        const auto& r = view.right;
        return Vec3 { e.x + f.x * depth + r.x * sideways, e.y + f.y * depth + r.y * sideways, e.z + f.z * depth + r.z * sideways };
    };
    view.pushLine3D (at (2.0f, 0.0f), at (4.0f, 0.3f), juce::Colours::white, 0.01f, 0.0f);
    view.pushLine3D (at (400.0f, 0.0f), at (500.0f, 3.0f), juce::Colours::white, 0.01f, 0.0f);
    view.pushLine3D (at (0.1f, 0.0f), at (0.2f, 0.1f), juce::Colours::white, 0.01f, 0.0f);
    ASSERT_EQ (log.submissions.size(), 2u) << "a line wholly nearer than 0.22 is dropped";
    EXPECT_NEAR (log.submissions[0].width, 2.25f, 1e-3f);
    EXPECT_FLOAT_EQ (log.submissions[1].width, 0.85f);

    // A line crossing the near plane is cut there.
    log.submissions.clear();
    view.pushLine3D (at (0.1f, 0.0f), at (2.0f, 0.0f), juce::Colours::white, 0.0f, 0.0f);
    ASSERT_EQ (log.submissions.size(), 1u);
    EXPECT_NEAR (std::min (log.submissions[0].vertices[0].depth, log.submissions[0].vertices[1].depth), 0.22f, 1e-4f);
    view.zbuffer.setRecorder (nullptr);

    const auto lit = view.shade (juce::Colours::white, { 0, 1, 0 }, 0.0f);
    EXPECT_NEAR (lit.getFloatRed(), 0.8185f, 0.003f);
    EXPECT_EQ (lit.getRed(), lit.getBlue());

    // Tag anchors must project 24 pixels inside the viewport's left edge.
    view.setTagsEnabled (true);
    view.tagCount = 0;
    const auto anchorAtScreenX = [&] (float x) {
        const auto depth = 3.0f;
        return at (depth, (x - view.centre.x) * depth / view.focal);
    };
    view.addTag3D (0, anchorAtScreenX (view.viewportRect.getX() + 20.0f), juce::Colours::white);
    EXPECT_EQ (view.tagCount, 0);
    view.addTag3D (0, anchorAtScreenX (view.viewportRect.getX() + 30.0f), juce::Colours::white);
    EXPECT_EQ (view.tagCount, 1);
    for (int n = 0; n < 12; ++n)
        view.addTag3D (1, anchorAtScreenX (view.centre.x), juce::Colours::white);
    EXPECT_EQ (view.tagCount, 10) << "ten tags at most";
}

TEST_F (KeyClickSceneTest, ScenePositionsFollowTheKeyTravel)
{
    // Full travel: the actuator's point sits at 0.518 and a white key's front top corner sinks.
    const auto angle = 0.058f;
    EXPECT_NEAR (0.66f - 0.985f * std::sin (angle) - 0.085f * std::cos (angle), 0.518f, 5e-4f);

    auto s = withKeys ({ 24 });
    tick (s);
    for (int i = 0; i < 40; ++i)
        timerFrame();
    ASSERT_NEAR (view.keyTravel[0], 1.0f, 1e-3f);
    paintRecorded();
    const ReferenceCamera camera (view);
    const auto& hit = view.keyHits[0];
    ASSERT_TRUE (hit.topQuadValid);
    // Top face corner (min x, max y, max z) turned with the key: (-2.0428, 0.6349).
    const auto expected = camera.project (-2.0428, 0.6349, 0.682);
    EXPECT_NEAR (hit.topQuad[0].x, expected.x, 0.5f);
    EXPECT_NEAR (hit.topQuad[0].y, expected.y, 0.5f);
}

TEST_F (KeyClickSceneTest, NoHeapCallInTheSimulationOrTheSceneAfterTheFirstFrame)
{
    view.setTagsEnabled (true);
    auto s = withKeys ({ 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45 });
    tick (s);
    for (int i = 0; i < 3; ++i)
        timerFrame();

    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());
    const auto frame3D = [&] {
        juce::Graphics g (image);
        view.buildCameraBasis();
        view.zbuffer.beginFrame (view.viewportRect, juce::Colour (0xff1a1511), juce::Colour (0xff0b0907));
        view.tagCount = 0;
        for (auto& hit : view.keyHits)
            hit = {};
        qrvtest::RealtimeGuard guard;
        view.buildScene3D();
        const auto sceneCalls = guard.heapCalls();
        view.zbuffer.endAndPresent (g);
        return std::make_pair (sceneCalls, guard.heapCalls());
    };
    frame3D();   // the first frame may grow the buffers
    const auto [sceneCalls, frameCalls] = frame3D();
    EXPECT_EQ (sceneCalls, 0) << "scene";

    // Presenting hands an image to the framework's renderer, which allocates its own scratch; the
    // whole frame must cost no more than a plain draw of the surface does.
    int presentCalls = 0;
    {
        juce::Graphics g (image);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        const auto& vp = view.viewportRect;
        qrvtest::RealtimeGuard guard;
        g.drawImage (view.zbuffer.getSurface(), (int) (vp.getX() + 0.5f), (int) (vp.getY() + 0.5f), (int) (vp.getWidth() + 0.5f),
                     (int) (vp.getHeight() + 0.5f), 0, 0, view.zbuffer.getSurfaceWidth(), view.zbuffer.getSurfaceHeight(), false);
        presentCalls = guard.heapCalls();
    }
    EXPECT_LE (frameCalls, presentCalls) << "scene and z-buffer";

    qrvtest::RealtimeGuard guard;
    for (int i = 0; i < 10; ++i)
        view.stepSimulation (1.0f / 60.0f);
    EXPECT_EQ (guard.heapCalls(), 0) << "simulation";
    EXPECT_EQ (guard.locks(), 0);
}

// The backgrounds are laid only around the 3D frame, which replaces every pixel it covers: at no
// size, inset shown or not, may a pixel of what lay under the view show.
TEST_F (KeyClickSceneTest, NoPixelIsLeftUnpaintedAtAnySize)
{
    const juce::Colour underneath (0xffff00ff);
    for (auto size : { juce::Point<int> { 1180, 381 }, juce::Point<int> { 1200, 540 }, juce::Point<int> { 641, 303 } })
    {
        SCOPED_TRACE (size.toString());
        view.setBounds (0, 0, size.x, size.y);
        const auto image = qrvtest::render (view, underneath);
        EXPECT_EQ (qrvtest::countPixelsNear (image, image.getBounds(), underneath, 0), 0);
    }
}
