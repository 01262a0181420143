#include "gui/GuiTestSupport.h"
#include "gui/ui3d/RotaryCabinet3DViewTestAccess.h"
#include "ui3d/core/ZBufferRecorder3D.h"
#include "ui3d/views/rotary/RotaryCabinet3DView.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using qrv::ui3d::RotaryCabinet3DView;
using Access = qrv::ui3d::RotaryCabinet3DViewTestAccess;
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
        inside.shellMode() = mode;
        inside.yaw() = yaw;
        inside.setupFrame();
        Log log;
        inside.zbuffer().beginFrame (inside.viewportRect(), juce::Colours::black, juce::Colours::black);
        inside.zbuffer().setRecorder (&log);
        if (shell)
            inside.run (Access::buildCabinetShellAndShelves3D);
        if (wall)
            inside.run (Access::buildFrontWalnutLouverWall3D);
        inside.zbuffer().setRecorder (nullptr);
        return log;
    }

    RotaryCabinet3DView view;
    const Access inside { view };
};

TEST_F (RotaryShell, FrontWallSlotsAndInsideViewPerMode)
{
    constexpr float kFront = -0.43f, kBehind = 3.0f;
    struct Case { int mode; float yaw; int solidSlots, xraySlots, polys, lines; };
    // From the front: CUTAWAY keeps 6 louvres left of its window, the full wall has 8.
    // From behind: CUTAWAY and CLOSED show only inner faces (outlined ones add four edge lines) and
    // battens; X-RAY the whole wall without slots.
    const Case cases[] = { { Access::cutaway, kFront, 6, 0, -1, -1 },
                           { Access::closed, kFront, 8, 0, -1, -1 },
                           { Access::xRay, kFront, 0, 8, -1, -1 },
                           { Access::cutaway, kBehind, 0, 0, 4, 4 * 4 + 5 },
                           { Access::closed, kBehind, 0, 0, 2, 4 + 6 },
                           { Access::xRay, kBehind, 0, 0, -1, -1 } };
    for (const auto& c : cases)
    {
        const auto log = build (c.mode, c.yaw, false, true);
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " yaw " << c.yaw);
        if (c.yaw == kBehind)
            ASSERT_LT (inside.camera().eye.z, 0.96f);
        else
            ASSERT_GT (inside.camera().eye.z, 1.015f);
        EXPECT_EQ (log.count (Kind::Poly, kSolidSlotAlpha, kSolidSlotAlpha), c.solidSlots);
        EXPECT_EQ (log.count (Kind::Poly, kXRaySlotAlpha, kXRaySlotAlpha), c.xraySlots);
        if (c.polys >= 0)
        {
            EXPECT_EQ (log.count (Kind::Poly), c.polys);
            EXPECT_EQ (log.count (Kind::Line), c.lines);
        }
        if (c.mode == Access::xRay)
        {
            EXPECT_GT (log.count (Kind::Poly), 40);  // the full wall, even from behind
            EXPECT_EQ (log.count (Kind::Poly, 255, 255), 0);
        }
    }
}

TEST_F (RotaryShell, XRayFadesAllWoodAndOutlinesItInAmber)
{
    const auto xray = build (Access::xRay, -0.43f, true, true);
    EXPECT_EQ (xray.count (Kind::Poly, 255, 255), 0);
    int amber = 0;
    for (const auto& s : xray.submissions)
        amber += (s.kind == Kind::Line && (s.colour.getARGB() & 0xFFFFFF) == 0xC8963E) ? 1 : 0;
    EXPECT_GT (amber, 100);

    const auto cutaway = build (Access::cutaway, -0.43f, true, true);
    EXPECT_GT (cutaway.count (Kind::Poly, 255, 255), 100);
    for (const auto& s : cutaway.submissions)
        EXPECT_NE (s.colour.getARGB() & 0xFFFFFF, 0xC8963Eu);
}

TEST_F (RotaryShell, SideVentSlotsFollowTheEye)
{
    // From the default camera (eye right and in front) the right panel's eight slots show because
    // the eye is beyond its inner plane, the left panel's because eyeZ exceeds every half-width.
    const auto front = build (Access::cutaway, -0.43f, true, false);
    ASSERT_GT (inside.camera().eye.x, 1.43f);
    EXPECT_EQ (front.count (Kind::Poly, kSolidSlotAlpha, kSolidSlotAlpha), 16);
    // From behind and to the right only the right panel's slots remain.
    const auto behind = build (Access::cutaway, -2.4f, true, false);
    ASSERT_GT (inside.camera().eye.x, 1.43f);
    ASSERT_LT (inside.camera().eye.z, 0.0f);
    EXPECT_EQ (behind.count (Kind::Poly, kSolidSlotAlpha, kSolidSlotAlpha), 8);
}

TEST_F (RotaryShell, OnlyClosedHasARearPanel)
{
    const auto cutaway = build (Access::cutaway, 3.0f, true, false).count (Kind::Poly);
    const auto closed = build (Access::closed, 3.0f, true, false).count (Kind::Poly);
    EXPECT_GT (closed, cutaway);
    // Seen from behind the rear panel hides the mechanism: its dark brown fills the middle of the view.
    inside.shellMode() = Access::closed;
    inside.yaw() = 3.0f;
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
            inside.shellMode() = mode;
            inside.yaw() = yaw;
            RotaryCabinet3DView::State s;
            s.rotarySpeedIndex = 2;
            s.hornSpeedHz = 6.7f;
            s.drumSpeedHz = 5.8f;
            view.setState (s);
            qrvtest::render (view);
            EXPECT_LT (inside.zbuffer().getOpaqueTriCount(), qrv::ui3d::SoftwareZBuffer3D::kOpaqueTriBudget) << mode;
            EXPECT_LT (inside.zbuffer().getTransPrimCount(), qrv::ui3d::SoftwareZBuffer3D::kTransPrimBudget) << mode;
        }
}

TEST_F (RotaryShell, WalnutShowsAtTheFrontCorner)
{
    inside.shellMode() = Access::closed;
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

namespace
{
struct RotaryStage : RotaryShell
{
    Log stage (RotaryCabinet3DView::State s)
    {
        view.setState (s);
        inside.setupFrame();
        Log log;
        inside.zbuffer().beginFrame (inside.viewportRect(), juce::Colours::black, juce::Colours::black);
        inside.zbuffer().setRecorder (&log);
        inside.run (Access::buildStudioStageAndBoundaries3D);
        inside.zbuffer().setRecorder (nullptr);
        return log;
    }
    static int linesOf (const Log& log, std::uint32_t rgb)
    {
        int n = 0;
        for (const auto& s : log.submissions)
            n += (s.kind == Kind::Line && (s.colour.getARGB() & 0xFFFFFF) == rgb) ? 1 : 0;
        return n;
    }
};

TEST_F (RotaryStage, GatesPlacementsAndWavefronts)
{
    constexpr std::uint32_t kCyan = 0x5CE1FF, kAmber = 0xE6B254, kSideFront = 0xFFAA3B;
    struct Case { float amount; int placement, room; bool on; float meter; int polys, cyan, amber, side; };
    const Case cases[] = {
        { 0.005f, 2, 0, true, 0.5f, 0, 0, 0, 0 },   // no stage at all, not even the floor
        { 0.05f, 1, 0, true, 0.5f, 6, 0, 0, 0 },    // walls and booth panels, but no fronts yet
        { 0.5f, 0, 0, true, 0.5f, 1, 0, 0, 0 },     // FREE: the floor alone
        { 0.5f, 1, 0, true, 0.5f, 6, 6, 0, 0 },     // WALL: floor, wall, baseboard, three panels; six fronts
        { 0.5f, 1, 1, true, 0.5f, 3, 0, 6, 0 },     // STUDIO fronts are amber
        { 0.5f, 2, 0, true, 0.5f, 8, 6, 0, 2 },     // CORNER adds the side wall and its two fronts
        { 0.5f, 2, 0, false, 0.5f, 8, 0, 0, 0 },    // cabinet off: no fronts
        { 0.5f, 2, 0, true, 0.004f, 8, 0, 0, 0 },   // silent: no fronts
    };
    for (const auto& c : cases)
    {
        RotaryCabinet3DView::State s;
        s.rotaryRoomAmount = c.amount;
        s.rotaryPlacement = c.placement;
        s.rotaryRoomType = c.room;
        s.rotaryEnabled = c.on;
        s.outputMeter = c.meter;
        const auto log = stage (s);
        SCOPED_TRACE (testing::Message() << "amount " << c.amount << " placement " << c.placement << " room " << c.room);
        EXPECT_EQ (log.count (Kind::Poly), c.polys);
        EXPECT_EQ (log.count (Kind::Poly, 255, 255), 0);  // always blended
        EXPECT_EQ (linesOf (log, kCyan), c.cyan);
        EXPECT_EQ (linesOf (log, kAmber), c.amber);
        EXPECT_EQ (linesOf (log, kSideFront), c.side);
    }
}

TEST_F (RotaryStage, FrontPhaseFollowsTheHornAngleInDouble)
{
    // 1.8 x angle = -0.25 gives phase 0.75: the first front has travelled u = 0.25 and fades to 0.75 of
    // A = 0.5 x clamp(1.35 sqrt 0.5) x 0.42; ten hours at fast later it stands in the same place.
    for (const auto turns : { 0.0, 2.0 * juce::MathConstants<double>::pi * 6.7 * 36000.0 })
    {
        RotaryCabinet3DView::State s;
        s.rotaryRoomAmount = 0.5f;
        s.rotaryPlacement = 1;
        s.rotaryRoomType = 0;
        s.outputMeter = 0.5f;
        s.hornAngle = -0.25 / 1.8 + std::round (turns * 1.8) / 1.8;
        const auto log = stage (s);
        const qrv::ui3d::ZBufferSubmission3D* first = nullptr;
        for (const auto& sub : log.submissions)
            if (sub.kind == Kind::Line && (sub.colour.getARGB() & 0xFFFFFF) == 0x5CE1FF && first == nullptr)
                first = &sub;
        ASSERT_NE (first, nullptr);
        const auto expected = 0.5f * juce::jlimit (0.08f, 1.0f, 1.35f * std::sqrt (0.5f)) * 0.42f * 0.75f;
        EXPECT_NEAR (first->colour.getFloatAlpha(), expected, 0.006f) << turns;
    }
}
} // namespace
