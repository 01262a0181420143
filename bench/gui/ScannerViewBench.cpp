#include <benchmark/benchmark.h>

#include "gui/GuiBenchSupport.h"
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
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
    state.counters["opaque_tris"] = (double) view.zbuffer.getOpaqueTriCount();
    state.counters["transparent_prims"] = (double) view.zbuffer.getTransPrimCount();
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
    for (auto _ : state)
    {
        view.tagCount = 0;
        view.setupCameraBasis();
        view.zbuffer.beginFrame (view.viewportRect, juce::Colours::black, juce::Colours::black);
        view.buildWalnutConsoleBay();
        view.buildGalvanizedOilReservoir();
        view.buildVerticalScannerDrum();
        view.buildSyncRunMotorAndShaft();
        view.buildVibratoLineBoxAndLacedTapLoom();
        benchmark::DoNotOptimize (view.zbuffer.getOpaqueTriCount());
    }
}
BENCHMARK (BM_ScannerViewSceneOnly)->Unit (benchmark::kMillisecond);
} // namespace
