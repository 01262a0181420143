/*
 * Measures one 3D view in two ways: the complete component paint at two sizes, and the building of
 * its scene without the present step. Both set the view up before the timing loop, so construction
 * and layout stay out of the figures.
 */
#include <benchmark/benchmark.h>

#include "gui/GuiBenchSupport.h"
#include "tests/gui/ui3d/ScannerTestAccess.h"
#include "ui3d/views/scanner/ScannerPreamp3DView.h"

namespace
{
// The scanner view live, tags on, motor turning and humming (every builder path), painted whole.
void BM_ScannerViewFullPaint (benchmark::State& state)
{
    ensureJuceForBenchmarks();
    qrv::ui3d::ScannerPreamp3DView view;
    view.setSize ((int) state.range (0), (int) state.range (1));
    view.setTagsEnabled (true);
    qrv::ui3d::ScannerPreamp3DView::State s;
    s.outputMeter = 0.8f;
    s.scannerPhase = 0.2f;
    s.motorSpeed = 0.1f;
    s.motorLocked = false;
    view.setState (s);
    paintWholeViewEachIteration (state, view, qrv::ui3d::ScannerPreamp3DViewTestAccess (view).zbuffer());
}
BENCHMARK (BM_ScannerViewFullPaint)->Args ({ 1180, 381 })->Args ({ 1196, 505 })->Unit (benchmark::kMillisecond);
} // namespace

namespace
{
// The scene builders alone, to tell emission from rasterising and presenting.
void BM_ScannerViewSceneOnly (benchmark::State& state)
{
    ensureJuceForBenchmarks();
    qrv::ui3d::ScannerPreamp3DView view;
    view.setSize (1180, 381);
    view.setTagsEnabled (true);
    // No state is pushed here, so the scene is that of a newly built view, not the running one
    // painted above.
    qrv::ui3d::ScannerPreamp3DViewTestAccess inside (view);
    for (auto _ : state)
    {
        // Reset by hand on each pass, so that no build starts from the tag count of the one
        // before.
        inside.tagCount() = 0;
        inside.setupCameraBasis();
        inside.zbuffer().beginFrame (inside.viewportRect(), juce::Colours::black, juce::Colours::black);
        inside.buildScene();
        benchmark::DoNotOptimize (inside.zbuffer().getOpaqueTriCount());
    }
}
BENCHMARK (BM_ScannerViewSceneOnly)->Unit (benchmark::kMillisecond);
} // namespace
