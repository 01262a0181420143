/*
 * Renders the reverb view into images and judges it by pixels: colours at known places, or the
 * difference between two renders that differ in one setting. Helpers derive the sampled areas from
 * the view's own projected points and badge layout, so they follow the camera and the component
 * size. One test counts heap calls and locks while the scene is built and presented.
 */
#include "SpringReverb3DViewFixture.h"

#include "support/RealtimeGuard.h"
#include "ui/controls/ConsoleFonts.h"

#include <algorithm>
#include <vector>

using qrv::ui3d::SpringReverb3DView;
using qrvtest::SpringReverbViewTest;
using Access = qrv::ui3d::SpringReverb3DViewTestAccess;
using qrvtest::changedPixels;

namespace
{
const juce::Colour kSteel { 0xffb2bfcc };

// The pixels around spring 1's middle, where the lid or the springs show.
juce::Rectangle<int> springMiddleBox (const Access& v)
{
    // The spine ends are screen points, so they have to be projected with the present camera
    // before their midpoint means anything.
    v.refreshSpringSpineScreenPts();
    const auto mid = (v.spineScreenStart()[1] + v.spineScreenEnd()[1]) * 0.5f;
    // Beside the lid's label plate, whose light edge is near the steel.
    return juce::Rectangle<int> ((int) mid.x - 40, (int) mid.y + 30, 80, 60);
}

// Counts matches within 40 of either glow colour. Unlit parts can match too, so callers compare a
// count with one taken before the pluck.
int glowTintedPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    return qrvtest::countPixelsNear (image, area, juce::Colour (0xff4cd8ff), 40)
           + qrvtest::countPixelsNear (image, area, juce::Colour (0xffff9838), 40);
}
} // namespace

TEST_F (SpringReverbViewTest, FooterShowsCaptionsAndThePowerAccent)
{
    const auto image = qrvtest::render (*view);
    EXPECT_EQ (in().mixText(), "MIX  49%");
    EXPECT_EQ (in().decayText(), "DECAY  2.57s");
    EXPECT_TRUE (qrvtest::hasColourIn (image, in().mixBarRect().toNearestInt(), juce::Colour (0xfffff3dc), 24));
    EXPECT_TRUE (qrvtest::hasColourIn (image, in().decayBarRect().toNearestInt(), juce::Colour (0xfffff3dc), 24));
    EXPECT_TRUE (qrvtest::hasColourIn (image, in().powerPillRect().toNearestInt().expanded (1), juce::Colour (0xff42f0c8), 8));
    // Row 446 is the footer's top edge: 480 px of height less the 34 px footer.
    EXPECT_TRUE (qrvtest::hasColourIn (image, { 0, 446, 1200, 1 }, juce::Colour (0xff493521), 2));
    EXPECT_TRUE (qrvtest::hasColourIn (image, { 20, 15, 200, 20 }, juce::Colour (0xffffcf75), 24));
    // The frame around the whole component.
    EXPECT_EQ (image.getPixelAt (0, 200), juce::Colour (0xff4a3723));

    // Bypassed: the accent of the off state.
    view->mouseDown (qrvtest::MouseDriver (*view).eventAt (in().powerPillRect().getCentre(), {}, 1, false));
    const auto off = qrvtest::render (*view);
    EXPECT_FALSE (qrvtest::hasColourIn (off, in().powerPillRect().toNearestInt().expanded (1), juce::Colour (0xff42f0c8), 8));
}

TEST_F (SpringReverbViewTest, ClosedLidHidesTheSpringsAndOpenShowsThem)
{
    // The box is worked out once, before the shell changes, so both renders are sampled at the
    // same place.
    const auto box = springMiddleBox (in());
    in().shellMode() = SpringReverb3DView::shellClosed;
    const auto closed = qrvtest::render (*view);
    in().shellMode() = SpringReverb3DView::shellOpen;
    const auto open = qrvtest::render (*view);
    EXPECT_EQ (qrvtest::countPixelsNear (closed, box, kSteel, 12), 0);
    EXPECT_GT (qrvtest::countPixelsNear (open, box, kSteel, 12), 20);
}

TEST_F (SpringReverbViewTest, PluckedSpringsLightTowardsTheGlowColours)
{
    view->setState (stateWith (0.0f));
    // Adding 100 px above and below makes the 80 x 60 box 80 x 260, enough to take in more of the
    // spring's length.
    const auto box = springMiddleBox (in()).expanded (0, 100);
    const auto before = qrvtest::render (*view);
    in().triggerBoingImpulse (1, 0.5f);
    // The pluck comes after the first render, and this step lets it act on the view before the
    // second one.
    tick (stateWith (0.0f));
    const auto after = qrvtest::render (*view);
    // The count has to rise by more than 20, so pixels that already had such a tint prove nothing.
    EXPECT_GT (glowTintedPixels (after, box), glowTintedPixels (before, box) + 20);
}

namespace
{
// One expected callout: the tank point it belongs to and the pixel offset of its badge from that
// point on screen.
struct CalloutRow
{
    SpringReverb3DView::CalloutAnchor anchor;
    float dx, dy;
};

// The order matters, because the tests expect the badges that show to be a leading part of the
// list. The two RCA rows have to stay last: the CLOSED check takes the first six rows as the ones
// that must vanish.
const std::vector<CalloutRow> kVertRows { { SpringReverb3DView::driveAnchor, 38, -16 },    { SpringReverb3DView::damperAnchor, 42, 6 },
                                          { SpringReverb3DView::nodeAnchor, 44, -6 },      { SpringReverb3DView::pickupAnchor, 38, 4 },
                                          { SpringReverb3DView::springsAnchor, -196, -4 }, { SpringReverb3DView::cornerSpringsAnchor, -198, -22 },
                                          { SpringReverb3DView::redRcaAnchor, -142, 2 },   { SpringReverb3DView::blueRcaAnchor, -146, -6 } };
// BENCH has its own order and offsets. The node is third, which is where the compact list ends.
const std::vector<CalloutRow> kBenchRows { { SpringReverb3DView::driveAnchor, -168, -34 }, { SpringReverb3DView::pickupAnchor, 18, -34 },
                                           { SpringReverb3DView::nodeAnchor, -84, 26 },    { SpringReverb3DView::damperAnchor, -82, -40 },
                                           { SpringReverb3DView::redRcaAnchor, -138, 24 }, { SpringReverb3DView::blueRcaAnchor, 24, 24 } };
const std::vector<CalloutRow> kClosedRows { { SpringReverb3DView::redRcaAnchor, -128, -12 },
                                            { SpringReverb3DView::blueRcaAnchor, -132, 4 } };

// Which rows show a badge: a strip through the middle of each expected badge changes when the tags
// come on. Renders the view with tags off and on.
std::vector<bool> badgesShown (SpringReverb3DView& view, const std::vector<CalloutRow>& rows)
{
    // The two renders differ in the tags alone, so a changed pixel comes from a callout.
    view.setTagsEnabled (false);
    const auto plain = qrvtest::render (view);
    view.setTagsEnabled (true);
    const auto tagged = qrvtest::render (view);

    const qrv::ui3d::CabinetOverlayWidgets widgets (qrv::ui3d::kReverbWidgetStyle);
    // Read after the renders, so the camera and the anchors are those of the frame being judged.
    const Access in (view);
    const auto& camera = in.emitter().camera;
    std::vector<bool> shown;
    for (const auto& r : rows)
    {
        // The layout needs the depth as well as the screen point, so the anchor goes into camera
        // space first and is projected from there.
        const auto c = camera.toCamera (in.calloutAnchors()[(size_t) r.anchor]);
        const auto badge = widgets.layoutCalloutBadge (in.viewportRect(), { camera.projectCamera (c), c.z }, r.dx, r.dy,
                                                       in.calloutLabel (r.anchor).length());
        // The strip keeps 4 px clear of the badge's sides and is 3 px high. A badge 124 px wide
        // gives a strip of 116 x 3, or 348 pixels, of which more than 58 must change.
        const juce::Rectangle<int> strip ((int) badge.badge.getX() + 4, (int) badge.badge.getY() + 6, (int) badge.badge.getWidth() - 8, 3);
        // Both are needed: the layout may call a badge visible that the view does not draw, and
        // pixels may change because of a neighbouring callout.
        shown.push_back (badge.visible && changedPixels (plain, tagged, strip) > strip.getWidth() / 2);
    }
    return shown;
}

// Builds the expected pattern: 5 of 8 gives five true values, then three false. The number shown
// must not exceed the total, or the fill would run past the end.
std::vector<bool> firstShown (size_t shown, size_t total)
{
    std::vector<bool> v (total, false);
    std::fill (v.begin(), v.begin() + (long) shown, true);
    return v;
}
} // namespace

TEST_F (SpringReverbViewTest, CalloutListsFollowLayoutCutAndWidth)
{
    struct Case
    {
        int w, h;
        bool bench;
        int shell;
        const std::vector<CalloutRow>* rows;
        size_t shown;
    };
    // Every case names the list for its layout and how many of its leading rows must show. A badge
    // too many fails as surely as a missing one.
    const Case cases[] {
        { 1200, 480, false, SpringReverb3DView::shellCutaway, &kVertRows, 8 },
        { 640, 300, false, SpringReverb3DView::shellOpen, &kVertRows, 5 },  // compact: ends after the springs
        { 1200, 480, true, SpringReverb3DView::shellCutaway, &kBenchRows, 6 },
        { 640, 300, true, SpringReverb3DView::shellCutaway, &kBenchRows, 3 },  // compact: ends after the node
        { 1200, 480, false, SpringReverb3DView::shellClosed, &kClosedRows, 2 },
        { 1200, 480, true, SpringReverb3DView::shellClosed, &kClosedRows, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + (c.bench ? " BENCH" : " VERT") + " shell " + juce::String (c.shell));
        // The size is set first so that the compact layout is settled; the layout and shell fields
        // are then written directly and picked up by the next render.
        view->setSize (c.w, c.h);
        in().benchLayout() = c.bench;
        in().shellMode() = c.shell;
        EXPECT_EQ (badgesShown (*view, *c.rows), firstShown (c.shown, c.rows->size()));
    }
    // In CLOSED no other callout shows.
    view->setSize (1200, 480);
    in().benchLayout() = false;
    in().shellMode() = SpringReverb3DView::shellClosed;
    // These are the six rows before the RCA pair, tested with the offsets they have when the shell
    // is not closed.
    const std::vector<CalloutRow> others (kVertRows.begin(), kVertRows.begin() + 6);
    EXPECT_EQ (badgesShown (*view, others), std::vector<bool> (6, false));
}

TEST_F (SpringReverbViewTest, CalloutsNeedTagsAndRoom)
{
    // The sizes straddle the limits. 430 x 180 just meets both, 429 x 300 misses the width by one
    // pixel, 640 x 179 misses the height by one, and 355 x 200 is far too narrow.
    for (auto [w, h] : { std::pair { 430, 180 }, std::pair { 429, 300 }, std::pair { 640, 179 }, std::pair { 355, 200 } })
    {
        SCOPED_TRACE (juce::String (w) + "x" + juce::String (h));
        view->setSize (w, h);
        view->setTagsEnabled (false);
        const auto off = qrvtest::render (*view);
        view->setTagsEnabled (true);
        // The whole component is compared, so a leader line or a stray mark would count as much as
        // a badge.
        EXPECT_EQ (changedPixels (off, qrvtest::render (*view), view->getLocalBounds()) > 0, w >= 430 && h >= 180);
    }
}

TEST_F (SpringReverbViewTest, StationaryAuxWidensTheBlueRcaBadge)
{
    // CLOSED puts the blue RCA badge at the offset -132, 4, which the sampled area below relies
    // on.
    in().shellMode() = SpringReverb3DView::shellClosed;
    view->setTagsEnabled (true);
    const auto preRotary = qrvtest::render (*view);
    auto s = stateWith (0.0f);
    s.reverbStationaryAux = true;
    view->setState (s);
    const auto stationary = qrvtest::render (*view);

    float depth = 0.0f;
    const auto anchor = in().emitter().camera.project (in().calloutAnchors()[SpringReverb3DView::blueRcaAnchor], depth);
    // "BLUE RCA -> PRE-ROTARY" ends at 12 + 5.1 x 22 px, "BLUE RCA -> STATIONARY AUX" at 12 + 5.1 x 26.
    const juce::Rectangle<int> extra ((int) (anchor.x - 132 + 128), (int) anchor.y + 4 + 2, 14, 10);
    EXPECT_GT (changedPixels (preRotary, stationary, extra), 30);
    EXPECT_EQ (in().calloutLabel (SpringReverb3DView::blueRcaAnchor), "BLUE RCA -> STATIONARY AUX");
}

TEST_F (SpringReverbViewTest, SceneAndZBufferMakeNoHeapCallFromTheSecondFrame)
{
    view->setTagsEnabled (true);
    in().triggerBoingImpulse (-1, 0.4f);
    // A few steps with a strong meter and a pluck put the tank in motion, so the measured frames
    // are busy ones.
    for (int i = 0; i < 8; ++i)
        tick (stateWith (0.5f));

    juce::Image image (juce::Image::ARGB, view->getWidth(), view->getHeight(), true);
    juce::Graphics g (image);
    in().submitScene3D();  // the first frame sizes everything
    in().zbuffer().endAndPresent (g);

    for (bool bench : { false, true })
    {
        SCOPED_TRACE (bench ? "BENCH" : "VERT");
        in().benchLayout() = bench;
        // The step and the camera refresh stay outside the guard, which is created after them;
        // what they allocate is not counted.
        tick (stateWith (0.6f));
        in().refreshSpringSpineScreenPts();  // the frame's camera

        qrvtest::RealtimeGuard guard;
        // Steps the waves with a dt given directly, so the test clock plays no part here.
        in().stepSpringWavePhysics (1.0f / 60.0f);
        // The builders fill the frame opened here, and endAndPresent closes it, so the calls have
        // to keep this order.
        in().zbuffer().beginFrame (in().viewportRect(), juce::Colour (0xff17120e), juce::Colour (0xff0b0907));
        in().buildWalnutBracketAndGrommets3D();
        in().buildOuterHammertoneChannel3D();
        in().buildInnerFloatingPanAndCornerSprings3D();
        // The two ends of the tank are built by the same code, with the end position and the
        // direction mirrored.
        in().buildDriveAndPickupTransducers3D (1.54f, -1.0f);
        in().buildDriveAndPickupTransducers3D (-1.54f, 1.0f);
        in().buildThreeHelicalTransmissionSprings3D();
        in().buildBraidedRcaJacksAndLeads3D (1.48f);
        in().buildBraidedRcaJacksAndLeads3D (-1.48f);
        EXPECT_EQ (guard.heapCalls(), 0);
        EXPECT_EQ (guard.locks(), 0);

        // Presenting rasterises without the heap; only the framework's scaled image draw into the
        // graphics context allocates, as much as the same draw does on its own.
        const int beforePresent = guard.heapCalls();
        // The guard's counter keeps running, so presenting is measured as the difference between
        // two readings.
        in().zbuffer().endAndPresent (g);
        const int presentCalls = guard.heapCalls() - beforePresent;
        const int beforePlainDraw = guard.heapCalls();
        // The baseline scales the same surface to the same target size with medium resampling, and
        // presenting may not make more heap calls than this.
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.drawImage (in().zbuffer().getSurface(), 0, 0, view->getWidth(), (int) in().viewportRect().getHeight(), 0, 0,
                     in().zbuffer().getSurfaceWidth(), in().zbuffer().getSurfaceHeight(), false);
        EXPECT_LE (presentCalls, guard.heapCalls() - beforePlainDraw);
    }
    // Read after the loop, so the counts come from the BENCH frame. The lower bound shows that a
    // real scene was built; the upper ones keep it under a quarter of each budget.
    EXPECT_GT (in().zbuffer().getOpaqueTriCount(), 500);
    EXPECT_LT (in().zbuffer().getOpaqueTriCount(), qrv::ui3d::SoftwareZBuffer3D::kOpaqueTriBudget / 4);
    EXPECT_LT (in().zbuffer().getTransPrimCount(), qrv::ui3d::SoftwareZBuffer3D::kTransPrimBudget / 4);
}

TEST_F (SpringReverbViewTest, TooSmallViewPaintsNothing)
{
    view->setSize (12, 40);
    const auto image = qrvtest::render (*view);
    // With a tolerance of 0, all 480 pixels must still have the background colour.
    EXPECT_EQ (qrvtest::countPixelsNear (image, image.getBounds(), qrvtest::kTestBackground, 0), 12 * 40);
}

