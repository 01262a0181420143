#include "gui/GuiTestSupport.h"
#include "gui/ui3d/DeckFixture.h"
#include "gui/ui3d/ScannerTestAccess.h"
#include "gui/ui3d/TubePreamp3DViewTestAccess.h"
#include "ui3d/deck/OpenLid3DDeckComponent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using qrv::ui3d::TubePreamp3DView;

// The SCANNER and TP-91 views in the real deck on a prepared processor.
struct PreampViewsDeckRun : qrvtest::PreparedDeckRun
{
    explicit PreampViewsDeckRun (qrv::ui3d::ViewTab tab) : PreparedDeckRun (tab) { qrvtest::render (*deck); }
};

TEST (PreampViewsDeck, ScannerControlsReachTheProcessorWithoutBlockingTheAudioThread)
{
    PreampViewsDeckRun run (qrv::ui3d::ViewTab::Scanner);
    auto& p = run.harness.processor();
    auto& view = run.deck->scannerView;
    qrv::ui3d::ScannerPreamp3DViewTestAccess inside (view);
    qrvtest::MouseDriver mouse (view);

    mouse.click (inside.modePillRects()[3].getCentre());  // C2
    EXPECT_EQ (p.getVibratoModeIndex(), 4);
    mouse.click (inside.eraPillRects()[0].getCentre());
    EXPECT_EQ (p.getCapacitorEra(), 0);

    const auto slider = inside.mixSliderRect();
    mouse.press ({ slider.getX() + 0.2f * slider.getWidth(), slider.getCentreY() });
    for (int step = 1; step <= 4; ++step)
    {
        mouse.drag ({ slider.getX() + (0.2f + 0.15f * (float) step) * slider.getWidth(), slider.getCentreY() });
        run.renderGuardedBlock();
    }
    mouse.release ({ slider.getX() + 0.8f * slider.getWidth(), slider.getCentreY() });
    EXPECT_NEAR (p.chorusMixDepth.load(), 0.8f, 0.01f);

    run.tick();
    EXPECT_EQ (inside.getState().vibratoModeIndex, 4) << "the next record confirms the edit";
}

TEST (PreampViewsDeck, Tp91BarsReachThePreampWithoutBlockingTheAudioThread)
{
    PreampViewsDeckRun run (qrv::ui3d::ViewTab::Preamp);
    auto& p = run.harness.processor();
    auto& view = run.deck->preampView;
    const qrv::ui3d::TubePreamp3DViewTestAccess inside (view);
    qrvtest::MouseDriver mouse (view);

    const auto drive = inside.barRects()[0];
    mouse.press ({ drive.getX() + 0.1f * drive.getWidth(), drive.getCentreY() });
    for (int step = 1; step <= 4; ++step)
    {
        mouse.drag ({ drive.getX() + (0.1f + 0.2f * (float) step) * drive.getWidth(), drive.getCentreY() });
        run.renderGuardedBlock();
    }
    mouse.release ({ drive.getX() + 0.9f * drive.getWidth(), drive.getCentreY() });
    EXPECT_NEAR (p.getPreampDrive(), 0.9f, 0.01f);

    // The percussion volume bar sets both volumes; the swell bar sets the master gain.
    view.mouseDoubleClick (qrvtest::MouseDriver (view).eventAt (inside.barRects()[4].getCentre(), qrvtest::MouseDriver::left(), 2, false));
    EXPECT_NEAR (p.getPercNormalVolume(), 1.0f, 0.01f);
    EXPECT_NEAR (p.getPercSoftVolume(), 0.5f, 0.01f);
    mouse.click ({ inside.barRects()[3].getRight() - 1.0f, inside.barRects()[3].getCentreY() });
    EXPECT_GT (p.getParameters().size(), 0);
    run.renderGuardedBlock();

    run.tick();
    EXPECT_NEAR (inside.state().preampDrive, 0.9f, 0.01f) << "the next record confirms the edit";
}

// A point half-way along the drawn pedal plate, from the linkage position the view holds.
juce::Point<float> pedalPoint (TubePreamp3DView& view)
{
    const qrv::ui3d::TubePreamp3DViewTestAccess inside (view);
    const float theta = 0.48f - 0.96f * inside.state().swellPosition;
    const float rodBottomY = 0.26f + 0.39f * std::sin (theta) - 0.8f;
    const float crankZ = 0.12f + 0.39f * std::cos (theta);
    inside.setupCameraBasis();
    const auto p = inside.projectWorld ({ 0.805f, 0.5f * (rodBottomY - 0.63f), crankZ + 0.28f });
    return { p.x, p.y };
}

// The SWELL bar and the pedal show the gain the organ is set to, the one the top bar shows, and every
// edit starts from it, however far the lagging linkage trails behind.
TEST (PreampViewsDeck, Tp91SwellBarAndPedalShowAndWriteTheOrgansGain)
{
    PreampViewsDeckRun run (qrv::ui3d::ViewTab::Preamp);
    auto& p = run.processor();
    auto& view = run.deck->preampView;
    const qrv::ui3d::TubePreamp3DViewTestAccess inside (view);
    qrvtest::MouseDriver mouse (view);
    const auto settle = [&]
    {
        run.renderGuardedBlock();
        run.tick();
    };
    const auto hudText = [&] { return "SWELL " + juce::String (juce::roundToInt (100.0f * p.getSwellPedalLevel())) + "%"; };

    run.tick();
    EXPECT_FLOAT_EQ (p.getSwellPedalLevel(), 0.82f);
    EXPECT_EQ (inside.readouts()[3], "SWELL 82%") << "the top bar reads 0.820";

    const auto bar = inside.barRects()[3].getCentre();
    for (const float start : { 0.82f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (start);
        p.setSwellPedalLevel (start);
        settle();  // one block: the linkage has only begun to move
        mouse.wheel (-1.0f, bar);
        const float down = p.getSwellPedalLevel();
        EXPECT_NEAR (down, start - 0.01f, 1.0e-4f) << "a notch down lowers the gain";
        settle();
        EXPECT_EQ (inside.readouts()[3], hudText());
        mouse.wheel (1.0f, bar);
        EXPECT_NEAR (p.getSwellPedalLevel() - down, 0.01f, 1.0e-4f) << "a notch up raises it by the same step";
        settle();
        EXPECT_EQ (inside.readouts()[3], hudText());
    }

    // Three presses on the pedal, each dragged 10 px down and back and released, leave the gain where it was.
    p.setSwellPedalLevel (0.82f);
    for (int touch = 0; touch < 3; ++touch)
    {
        for (int i = 0; i < 30; ++i)
            settle();
        qrvtest::render (*run.deck);
        const auto grab = pedalPoint (view);
        const float before = p.getSwellPedalLevel();
        mouse.press (grab);
        ASSERT_EQ (inside.dragMode(), TubePreamp3DView::dragSwellPedal) << "touch " << touch;
        for (const int dy : { 1, 2, 4, 6, 8, 10, 8, 6, 4, 2, 0 })
        {
            mouse.drag (grab + juce::Point<float> (0.0f, (float) dy));
            settle();
        }
        mouse.release (grab);
        settle();
        EXPECT_NEAR (p.getSwellPedalLevel(), before, 0.001f) << "touch " << touch;
        EXPECT_EQ (inside.readouts()[3], hudText());
    }

    // A 1 px drag moves the gain by one pixel's worth, down raising it.
    qrvtest::render (*run.deck);
    const auto grab = pedalPoint (view);
    const float before = p.getSwellPedalLevel();
    mouse.press (grab);
    mouse.drag (grab + juce::Point<float> (0.0f, 1.0f));
    EXPECT_GT (p.getSwellPedalLevel(), before);
    EXPECT_LE (p.getSwellPedalLevel() - before, 0.01f);
    mouse.release (grab + juce::Point<float> (0.0f, 1.0f));

    // A double-click on the bar gives the organ's default.
    mouse.doubleClick (bar);
    EXPECT_NEAR (p.getSwellPedalLevel(), 0.82f, 1.0e-4f);
    settle();
    EXPECT_EQ (inside.readouts()[3], "SWELL 82%");
}

// A double-click on a tube recentres the camera; neither of its presses is a tap. A single tap cycles the
// tube age once the double-click time has passed.
TEST (PreampViewsDeck, Tp91DoubleClickOnATubeRecentresAndLeavesTheTubeAge)
{
    PreampViewsDeckRun run (qrv::ui3d::ViewTab::Preamp);
    auto& p = run.processor();
    auto& view = run.deck->preampView;
    const qrv::ui3d::TubePreamp3DViewTestAccess inside (view);
    qrvtest::MouseDriver mouse (view);
    const auto wait = [&] (double ms)
    {
        for (double t = 0.0; t < ms; t += 1000.0 / 60.0)
        {
            run.clock.advance (1000.0 / 60.0);
            inside.timerCallback();
        }
        run.renderGuardedBlock();
        run.tick();
    };
    const auto v4 = [&]
    {
        qrvtest::render (*run.deck);
        const auto& anchor = inside.tubeAnchors()[4];
        EXPECT_GT (anchor.radius, 1.0f);
        return juce::Point<float> (anchor.x, anchor.y);
    };

    const float homeYaw = inside.yawGoal();
    inside.yaw() = inside.yawGoal() = homeYaw + 0.4f;
    auto tube = v4();
    mouse.click (tube);
    wait (120.0);
    EXPECT_EQ (p.preampTubeAgeMode.load(), 0) << "the first press may still become a double-click";
    mouse.press (tube, qrvtest::MouseDriver::left(), 2);
    mouse.release (tube);
    view.mouseDoubleClick (mouse.eventAt (tube, qrvtest::MouseDriver::left(), 2, false));
    EXPECT_FLOAT_EQ (inside.yawGoal(), homeYaw) << "recentred";
    wait (1000.0);
    EXPECT_EQ (p.preampTubeAgeMode.load(), 0);
    EXPECT_EQ (inside.state().preampTubeAgeMode, 0);

    tube = v4();
    mouse.click (tube);
    wait (1000.0);
    EXPECT_EQ (p.preampTubeAgeMode.load(), 1) << "a single tap: 1956 NOS -> WARM";
    EXPECT_EQ (inside.state().preampTubeAgeMode, 1);
}
} // namespace
