#include "gui/GuiTestSupport.h"
#include "ui3d/core/ZBufferRecorder3D.h"
#include "ui3d/views/rotary/RotaryCabinet3DView.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using qrv::ui3d::RotaryCabinet3DView;
using Kind = qrv::ui3d::ZBufferSubmission3D::Kind;

struct Log : qrv::ui3d::ZBufferRecorder3D
{
    void record (const qrv::ui3d::ZBufferSubmission3D& s) override { submissions.push_back (s); }
    int count (Kind kind, int alphaLow = 0, int alphaHigh = 255) const
    {
        int n = 0;
        for (const auto& s : submissions)
            n += (s.kind == kind && s.colour.getAlpha() >= alphaLow && s.colour.getAlpha() <= alphaHigh) ? 1 : 0;
        return n;
    }
    std::vector<qrv::ui3d::ZBufferSubmission3D> submissions;
};

// The slot colour's alpha: 0.94 (240) when solid, 0.16 (41) in X-RAY.
constexpr int kSolidSlotAlpha = 240, kXRaySlotAlpha = 41;

struct RotaryShell : ::testing::Test
{
    void SetUp() override
    {
        view.setBounds (0, 0, 1000, 400);
        qrvtest::render (view);
    }

    // One frame of the shell builders alone, with the given mode and yaw.
    Log build (int mode, float yaw, bool shell, bool wall)
    {
        view.shellMode = mode;
        view.yaw = yaw;
        view.fillCameraCache();
        Log log;
        view.zbuffer.beginFrame (view.viewportRect, juce::Colours::black, juce::Colours::black);
        view.zbuffer.setRecorder (&log);
        if (shell)
            view.buildCabinetShellAndShelves3D();
        if (wall)
            view.buildFrontWalnutLouverWall3D();
        view.zbuffer.setRecorder (nullptr);
        return log;
    }

    RotaryCabinet3DView view;
};

TEST_F (RotaryShell, FrontWallSlotsAndInsideViewPerMode)
{
    constexpr float kFront = -0.43f, kBehind = 3.0f;
    struct Case { int mode; float yaw; int solidSlots, xraySlots, polys, lines; };
    // From the front: CUTAWAY keeps 6 louvres left of its window, the full wall has 8.
    // From behind: CUTAWAY and CLOSED show only inner faces (outlined ones add four edge lines) and
    // battens; X-RAY the whole wall without slots.
    const Case cases[] = { { RotaryCabinet3DView::cutaway, kFront, 6, 0, -1, -1 },
                           { RotaryCabinet3DView::closed, kFront, 8, 0, -1, -1 },
                           { RotaryCabinet3DView::xRay, kFront, 0, 8, -1, -1 },
                           { RotaryCabinet3DView::cutaway, kBehind, 0, 0, 4, 4 * 4 + 5 },
                           { RotaryCabinet3DView::closed, kBehind, 0, 0, 2, 4 + 6 },
                           { RotaryCabinet3DView::xRay, kBehind, 0, 0, -1, -1 } };
    for (const auto& c : cases)
    {
        const auto log = build (c.mode, c.yaw, false, true);
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " yaw " << c.yaw);
        if (c.yaw == kBehind)
            ASSERT_LT (view.cameraCache.eye.z, 0.96f);
        else
            ASSERT_GT (view.cameraCache.eye.z, 1.015f);
        EXPECT_EQ (log.count (Kind::Poly, kSolidSlotAlpha, kSolidSlotAlpha), c.solidSlots);
        EXPECT_EQ (log.count (Kind::Poly, kXRaySlotAlpha, kXRaySlotAlpha), c.xraySlots);
        if (c.polys >= 0)
        {
            EXPECT_EQ (log.count (Kind::Poly), c.polys);
            EXPECT_EQ (log.count (Kind::Line), c.lines);
        }
        if (c.mode == RotaryCabinet3DView::xRay)
        {
            EXPECT_GT (log.count (Kind::Poly), 40);  // the full wall, even from behind
            EXPECT_EQ (log.count (Kind::Poly, 255, 255), 0);
        }
    }
}

TEST_F (RotaryShell, XRayFadesAllWoodAndOutlinesItInAmber)
{
    const auto xray = build (RotaryCabinet3DView::xRay, -0.43f, true, true);
    EXPECT_EQ (xray.count (Kind::Poly, 255, 255), 0);
    int amber = 0;
    for (const auto& s : xray.submissions)
        amber += (s.kind == Kind::Line && (s.colour.getARGB() & 0xFFFFFF) == 0xC8963E) ? 1 : 0;
    EXPECT_GT (amber, 100);

    const auto cutaway = build (RotaryCabinet3DView::cutaway, -0.43f, true, true);
    EXPECT_GT (cutaway.count (Kind::Poly, 255, 255), 100);
    for (const auto& s : cutaway.submissions)
        EXPECT_NE (s.colour.getARGB() & 0xFFFFFF, 0xC8963Eu);
}

TEST_F (RotaryShell, SideVentSlotsFollowTheEye)
{
    // From the default camera (eye right and in front) the right panel's eight slots show because
    // the eye is beyond its inner plane, the left panel's because eyeZ exceeds every half-width.
    const auto front = build (RotaryCabinet3DView::cutaway, -0.43f, true, false);
    ASSERT_GT (view.cameraCache.eye.x, 1.43f);
    EXPECT_EQ (front.count (Kind::Poly, kSolidSlotAlpha, kSolidSlotAlpha), 16);
    // From behind and to the right only the right panel's slots remain.
    const auto behind = build (RotaryCabinet3DView::cutaway, -2.4f, true, false);
    ASSERT_GT (view.cameraCache.eye.x, 1.43f);
    ASSERT_LT (view.cameraCache.eye.z, 0.0f);
    EXPECT_EQ (behind.count (Kind::Poly, kSolidSlotAlpha, kSolidSlotAlpha), 8);
}

TEST_F (RotaryShell, OnlyClosedHasARearPanel)
{
    const auto cutaway = build (RotaryCabinet3DView::cutaway, 3.0f, true, false).count (Kind::Poly);
    const auto closed = build (RotaryCabinet3DView::closed, 3.0f, true, false).count (Kind::Poly);
    EXPECT_GT (closed, cutaway);
    // Seen from behind the rear panel hides the mechanism: its dark brown fills the middle of the view.
    view.shellMode = RotaryCabinet3DView::closed;
    view.yaw = 3.0f;
    const auto image = qrvtest::render (view);
    const auto centre = image.getPixelAt (500, 200);
    EXPECT_GT (centre.getRed(), centre.getBlue());
    EXPECT_LT (centre.getBrightness(), 0.35f);
}

TEST_F (RotaryShell, EveryModeStaysUnderBothBudgets)
{
    for (const auto mode : { 0, 1, 2 })
        for (const auto yaw : { -0.43f, 1.2f, 3.0f })
        {
            view.shellMode = mode;
            view.yaw = yaw;
            RotaryCabinet3DView::State s;
            s.rotarySpeedIndex = 2;
            s.hornSpeedHz = 6.7f;
            s.drumSpeedHz = 5.8f;
            view.setState (s);
            qrvtest::render (view);
            EXPECT_LT (view.zbuffer.getOpaqueTriCount(), qrv::ui3d::SoftwareZBuffer3D::kOpaqueTriBudget) << mode;
            EXPECT_LT (view.zbuffer.getTransPrimCount(), qrv::ui3d::SoftwareZBuffer3D::kTransPrimBudget) << mode;
        }
}

TEST_F (RotaryShell, WalnutShowsAtTheFrontCorner)
{
    view.shellMode = RotaryCabinet3DView::closed;
    const auto image = qrvtest::render (view);
    // Somewhere in the cabinet's middle band, a reddish-brown walnut pixel.
    int walnut = 0;
    for (int x = 380; x < 620; x += 2)
    {
        const auto c = image.getPixelAt (x, 200);
        walnut += (c.getRed() > c.getGreen() + 25 && c.getGreen() > c.getBlue() && c.getRed() > 60) ? 1 : 0;
    }
    EXPECT_GT (walnut, 20);
}
} // namespace
