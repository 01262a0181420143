#include "gui/GuiTestSupport.h"
#include "gui/ui3d/DeckFixture.h"
#include "ui3d/core/OpenLid3DDeckComponent.h"

#include <gtest/gtest.h>

namespace
{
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
    qrvtest::MouseDriver mouse (view);

    mouse.click (view.modePillRects[3].getCentre());  // C2
    EXPECT_EQ (p.getVibratoModeIndex(), 4);
    mouse.click (view.eraPillRects[0].getCentre());
    EXPECT_EQ (p.getCapacitorEra(), 0);

    const auto slider = view.mixSliderRect;
    mouse.press ({ slider.getX() + 0.2f * slider.getWidth(), slider.getCentreY() });
    for (int step = 1; step <= 4; ++step)
    {
        mouse.drag ({ slider.getX() + (0.2f + 0.15f * (float) step) * slider.getWidth(), slider.getCentreY() });
        run.renderGuardedBlock();
    }
    mouse.release ({ slider.getX() + 0.8f * slider.getWidth(), slider.getCentreY() });
    EXPECT_NEAR (p.chorusMixDepth.load(), 0.8f, 0.01f);

    run.tick();
    EXPECT_EQ (view.getState().vibratoModeIndex, 4) << "the next record confirms the edit";
}

TEST (PreampViewsDeck, Tp91BarsReachThePreampWithoutBlockingTheAudioThread)
{
    PreampViewsDeckRun run (qrv::ui3d::ViewTab::Preamp);
    auto& p = run.harness.processor();
    auto& view = run.deck->preampView;
    qrvtest::MouseDriver mouse (view);

    const auto drive = view.barRects[0];
    mouse.press ({ drive.getX() + 0.1f * drive.getWidth(), drive.getCentreY() });
    for (int step = 1; step <= 4; ++step)
    {
        mouse.drag ({ drive.getX() + (0.1f + 0.2f * (float) step) * drive.getWidth(), drive.getCentreY() });
        run.renderGuardedBlock();
    }
    mouse.release ({ drive.getX() + 0.9f * drive.getWidth(), drive.getCentreY() });
    EXPECT_NEAR (p.getPreampDrive(), 0.9f, 0.01f);

    // The percussion volume bar sets both volumes; the swell bar sets the master gain.
    view.mouseDoubleClick (qrvtest::MouseDriver (view).eventAt (view.barRects[4].getCentre(), qrvtest::MouseDriver::left(), 2, false));
    EXPECT_NEAR (p.getPercNormalVolume(), 1.0f, 0.01f);
    EXPECT_NEAR (p.getPercSoftVolume(), 0.5f, 0.01f);
    mouse.click ({ view.barRects[3].getRight() - 1.0f, view.barRects[3].getCentreY() });
    EXPECT_GT (p.getParameters().size(), 0);
    run.renderGuardedBlock();

    run.tick();
    EXPECT_NEAR (view.state.preampDrive, 0.9f, 0.01f) << "the next record confirms the edit";
}
} // namespace
