#include <benchmark/benchmark.h>

#include "gui/GuiBenchSupport.h"
#include "ui3d/views/preamp/TubePreamp3DView.h"

namespace
{
// The TP-91 view painted whole with its detailed tags, on the top side and mid-flip.
void BM_PreampViewFullPaint (benchmark::State& state)
{
    ensureJuceForBenchmarks();
    qrv::ui3d::TubePreamp3DView view;
    view.setSize ((int) state.range (0), (int) state.range (1));
    view.setTagsEnabled (true);
    qrv::ui3d::TubePreamp3DView::State s;
    s.outputMeter = 0.8f;
    s.percussionBusLevel = 0.6f;
    view.setState (s);
    if (state.range (2) != 0)
        view.flipRoll = juce::MathConstants<float>::halfPi;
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
BENCHMARK (BM_PreampViewFullPaint)
    ->Args ({ 1180, 381, 0 })
    ->Args ({ 1180, 381, 1 })
    ->Args ({ 1200, 540, 0 })
    ->Unit (benchmark::kMillisecond);
} // namespace
