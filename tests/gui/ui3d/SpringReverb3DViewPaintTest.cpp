#include "SpringReverb3DViewFixture.h"

#include "support/RealtimeGuard.h"
#include "ui/controls/ConsoleFonts.h"

#include <cstdlib>

using qrv::ui3d::SpringReverb3DView;
using qrvtest::SpringReverbViewTest;

namespace
{
const juce::Colour kSteel { 0xffb2bfcc };

// Pixels that differ between two renders inside an area.
int changedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int n = 0;
    area = area.getIntersection (a.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

// The pixels around spring 1's middle, where the lid or the springs show.
juce::Rectangle<int> springMiddleBox (SpringReverb3DView& v)
{
    v.refreshSpringSpineScreenPts();
    const auto mid = (v.spineScreenStart[1] + v.spineScreenEnd[1]) * 0.5f;
    // Beside the lid's label plate, whose light edge is near the steel.
    return juce::Rectangle<int> ((int) mid.x - 40, (int) mid.y + 30, 80, 60);
}

int glowTintedPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    return qrvtest::countPixelsNear (image, area, juce::Colour (0xff4cd8ff), 40)
           + qrvtest::countPixelsNear (image, area, juce::Colour (0xffff9838), 40);
}
} // namespace

TEST_F (SpringReverbViewTest, FooterShowsCaptionsAndThePowerAccent)
{
    const auto image = qrvtest::render (*view);
    EXPECT_EQ (view->mixText, "MIX  49%");
    EXPECT_EQ (view->decayText, "DECAY  2.57s");
    EXPECT_TRUE (qrvtest::hasColourIn (image, view->mixBarRect.toNearestInt(), juce::Colour (0xfffff3dc), 24));
    EXPECT_TRUE (qrvtest::hasColourIn (image, view->decayBarRect.toNearestInt(), juce::Colour (0xfffff3dc), 24));
    EXPECT_TRUE (qrvtest::hasColourIn (image, view->powerPillRect.toNearestInt().expanded (1), juce::Colour (0xff42f0c8), 8));
    EXPECT_TRUE (qrvtest::hasColourIn (image, { 0, 446, 1200, 1 }, juce::Colour (0xff493521), 2));
    EXPECT_TRUE (qrvtest::hasColourIn (image, { 20, 15, 200, 20 }, juce::Colour (0xffffcf75), 24));
    // The frame around the whole component.
    EXPECT_EQ (image.getPixelAt (0, 200), juce::Colour (0xff4a3723));

    // Bypassed: the accent of the off state.
    view->mouseDown (qrvtest::MouseDriver (*view).eventAt (view->powerPillRect.getCentre(), {}, 1, false));
    const auto off = qrvtest::render (*view);
    EXPECT_FALSE (qrvtest::hasColourIn (off, view->powerPillRect.toNearestInt().expanded (1), juce::Colour (0xff42f0c8), 8));
}

TEST_F (SpringReverbViewTest, ClosedLidHidesTheSpringsAndOpenShowsThem)
{
    const auto box = springMiddleBox (*view);
    view->shellMode = SpringReverb3DView::shellClosed;
    const auto closed = qrvtest::render (*view);
    view->shellMode = SpringReverb3DView::shellOpen;
    const auto open = qrvtest::render (*view);
    EXPECT_EQ (qrvtest::countPixelsNear (closed, box, kSteel, 12), 0);
    EXPECT_GT (qrvtest::countPixelsNear (open, box, kSteel, 12), 20);
}

TEST_F (SpringReverbViewTest, PluckedSpringsLightTowardsTheGlowColours)
{
    view->setState (stateWith (0.0f));
    const auto box = springMiddleBox (*view).expanded (0, 100);
    const auto before = qrvtest::render (*view);
    view->triggerBoingImpulse (1, 0.5f);
    tick (stateWith (0.0f));
    const auto after = qrvtest::render (*view);
    EXPECT_GT (glowTintedPixels (after, box), glowTintedPixels (before, box) + 20);
}

TEST_F (SpringReverbViewTest, CalloutsNeedTagsAndRoom)
{
    const auto plain = qrvtest::render (*view);
    view->setTagsEnabled (true);
    const auto tagged = qrvtest::render (*view);
    EXPECT_GT (changedPixels (plain, tagged, { 0, 0, 1200, 446 }), 2000);

    // Every callout of the VERT list: its badge lands where its anchor and offset put it.
    const qrv::ui3d::CabinetOverlayWidgets widgets (qrv::ui3d::kReverbWidgetStyle);
    struct Row
    {
        SpringReverb3DView::CalloutAnchor anchor;
        float dx, dy;
    };
    const Row vert[] { { SpringReverb3DView::driveAnchor, 38, -16 },          { SpringReverb3DView::damperAnchor, 42, 6 },
                       { SpringReverb3DView::nodeAnchor, 44, -6 },            { SpringReverb3DView::pickupAnchor, 38, 4 },
                       { SpringReverb3DView::springsAnchor, -196, -4 },       { SpringReverb3DView::cornerSpringsAnchor, -198, -22 },
                       { SpringReverb3DView::redRcaAnchor, -142, 2 },         { SpringReverb3DView::blueRcaAnchor, -146, -6 } };
    auto badgeOf = [&] (const Row& r) {
        const auto c = view->transformToCamera (view->calloutAnchors[(size_t) r.anchor]);
        return widgets.layoutCalloutBadge (view->viewportRect, { view->projectCameraPoint (c), c.depth }, r.dx, r.dy,
                                           view->calloutLabel (r.anchor).length());
    };
    for (const auto& r : vert)
    {
        const auto badge = badgeOf (r);
        ASSERT_TRUE (badge.visible) << r.anchor;
        EXPECT_GT (changedPixels (plain, tagged, badge.badge.reduced (3).toNearestInt()), 40) << r.anchor;
    }

    // Compact VERT ends after the springs callout: the corner springs and RCA badges are gone.
    view->setSize (640, 300);
    view->setTagsEnabled (false);
    const auto compactPlain = qrvtest::render (*view);
    view->setTagsEnabled (true);
    const auto compactTagged = qrvtest::render (*view);
    int drawn = 0;
    for (const auto& r : vert)
    {
        const auto badge = badgeOf (r);
        if (badge.visible && changedPixels (compactPlain, compactTagged, { (int) badge.badge.getX() + 3, (int) badge.badge.getY() + 6,
                                                                            (int) badge.badge.getWidth() - 6, 3 }) > 20)
            ++drawn;
    }
    EXPECT_EQ (drawn, 5);

    // Too small or minimal: none.
    for (auto [w, h] : { std::pair { 429, 300 }, std::pair { 640, 179 }, std::pair { 355, 200 } })
    {
        view->setSize (w, h);
        view->setTagsEnabled (false);
        const auto off = qrvtest::render (*view);
        view->setTagsEnabled (true);
        EXPECT_EQ (changedPixels (off, qrvtest::render (*view), view->getLocalBounds()), 0) << w << "x" << h;
    }
}

TEST_F (SpringReverbViewTest, ClosedAndBenchCalloutListsDiffer)
{
    view->setTagsEnabled (true);
    view->shellMode = SpringReverb3DView::shellClosed;
    view->setTagsEnabled (true);
    const auto closed = qrvtest::render (*view);
    view->setTagsEnabled (false);
    const auto closedPlain = qrvtest::render (*view);
    // Two badges, about 125 and 126 px wide.
    const int closedChange = changedPixels (closed, closedPlain, { 0, 0, 1200, 446 });
    EXPECT_GT (closedChange, 1000);

    view->setTagsEnabled (true);
    view->shellMode = SpringReverb3DView::shellCutaway;
    const auto full = qrvtest::render (*view);
    view->setTagsEnabled (false);
    EXPECT_GT (changedPixels (full, qrvtest::render (*view), { 0, 0, 1200, 446 }), 3 * closedChange);

    // BENCH in compact width ends after the node callout: three badges.
    view->setSize (640, 300);
    view->benchLayout = true;
    view->setTagsEnabled (true);
    const auto bench = qrvtest::render (*view);
    view->setTagsEnabled (false);
    const auto benchPlain = qrvtest::render (*view);
    const int benchChange = changedPixels (bench, benchPlain, { 0, 0, 640, 271 });
    EXPECT_GT (benchChange, 1000);
}

TEST_F (SpringReverbViewTest, StationaryAuxWidensTheBlueRcaBadge)
{
    view->shellMode = SpringReverb3DView::shellClosed;
    view->setTagsEnabled (true);
    const auto preRotary = qrvtest::render (*view);
    auto s = stateWith (0.0f);
    s.reverbStationaryAux = true;
    view->setState (s);
    const auto stationary = qrvtest::render (*view);

    const auto c = view->transformToCamera (view->calloutAnchors[SpringReverb3DView::blueRcaAnchor]);
    const auto anchor = view->projectCameraPoint (c);
    // "BLUE RCA -> PRE-ROTARY" ends at 12 + 5.1 x 22 px, "BLUE RCA -> STATIONARY AUX" at 12 + 5.1 x 26.
    const juce::Rectangle<int> extra ((int) (anchor.x - 132 + 128), (int) anchor.y + 4 + 2, 14, 10);
    EXPECT_GT (changedPixels (preRotary, stationary, extra), 30);
    EXPECT_EQ (view->calloutLabel (SpringReverb3DView::blueRcaAnchor), "BLUE RCA -> STATIONARY AUX");
}

TEST_F (SpringReverbViewTest, SceneAndZBufferMakeNoHeapCallFromTheSecondFrame)
{
    view->setTagsEnabled (true);
    view->triggerBoingImpulse (-1, 0.4f);
    for (int i = 0; i < 8; ++i)
        tick (stateWith (0.5f));

    juce::Image image (juce::Image::ARGB, view->getWidth(), view->getHeight(), true);
    juce::Graphics g (image);
    view->paintScene3D (g);  // the first frame sizes everything

    for (bool bench : { false, true })
    {
        SCOPED_TRACE (bench ? "BENCH" : "VERT");
        view->benchLayout = bench;
        tick (stateWith (0.6f));
        view->refreshSpringSpineScreenPts();  // the frame's camera

        qrvtest::RealtimeGuard guard;
        view->stepSpringWavePhysics (1.0f / 60.0f);
        view->zbuffer.beginFrame (view->viewportRect, juce::Colour (0xff17120e), juce::Colour (0xff0b0907));
        view->buildWalnutBracketAndGrommets3D();
        view->buildOuterHammertoneChannel3D();
        view->buildInnerFloatingPanAndCornerSprings3D();
        view->buildDriveAndPickupTransducers3D (1.54f, -1.0f);
        view->buildDriveAndPickupTransducers3D (-1.54f, 1.0f);
        view->buildThreeHelicalTransmissionSprings3D();
        view->buildBraidedRcaJacksAndLeads3D (1.48f);
        view->buildBraidedRcaJacksAndLeads3D (-1.48f);
        EXPECT_EQ (guard.heapCalls(), 0);
        EXPECT_EQ (guard.locks(), 0);

        // Presenting rasterises without the heap; only the framework's scaled image draw into the
        // graphics context allocates, as much as the same draw does on its own.
        const int beforePresent = guard.heapCalls();
        view->zbuffer.endAndPresent (g);
        const int presentCalls = guard.heapCalls() - beforePresent;
        const int beforePlainDraw = guard.heapCalls();
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.drawImage (view->zbuffer.getSurface(), 0, 0, view->getWidth(), (int) view->viewportRect.getHeight(), 0, 0,
                     view->zbuffer.getSurfaceWidth(), view->zbuffer.getSurfaceHeight(), false);
        EXPECT_LE (presentCalls, guard.heapCalls() - beforePlainDraw);
    }
    EXPECT_GT (view->zbuffer.getOpaqueTriCount(), 500);
    EXPECT_LT (view->zbuffer.getOpaqueTriCount(), qrv::ui3d::SoftwareZBuffer3D::kOpaqueTriBudget / 4);
    EXPECT_LT (view->zbuffer.getTransPrimCount(), qrv::ui3d::SoftwareZBuffer3D::kTransPrimBudget / 4);
}

TEST_F (SpringReverbViewTest, TooSmallViewPaintsNothing)
{
    view->setSize (12, 40);
    const auto image = qrvtest::render (*view);
    EXPECT_EQ (qrvtest::countPixelsNear (image, image.getBounds(), qrvtest::kTestBackground, 0), 12 * 40);
}

TEST_F (SpringReverbViewTest, WritesPreviewWhenAsked)
{
    const char* dir = std::getenv ("QRV_REVERB_PREVIEW");
    if (dir == nullptr)
        GTEST_SKIP();
    view->setTagsEnabled (true);
    for (auto [w, h, bench] : { std::tuple { 1180, 381, false }, std::tuple { 1180, 381, true }, std::tuple { 640, 300, false } })
    {
        view->setSize (w, h);
        view->benchLayout = bench;
        view->triggerBoingImpulse (1, 0.3f);
        for (int i = 0; i < 10; ++i)
            tick (stateWith (0.4f));
        auto image = qrvtest::render (*view);
        juce::File file (juce::String (dir) + "/reverb_" + juce::String (w) + (bench ? "_bench" : "") + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}
