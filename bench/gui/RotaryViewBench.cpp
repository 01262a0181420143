#include <benchmark/benchmark.h>

#include "gui/GuiBenchSupport.h"
#include "tests/gui/ui3d/RotaryCabinet3DViewTestAccess.h"
#include "ui3d/views/rotary/RotaryCabinet3DView.h"

namespace
{
using qrv::ui3d::RotaryCabinet3DView;
using Access = qrv::ui3d::RotaryCabinet3DViewTestAccess;

RotaryCabinet3DView::State fastAndLoud()
{
    RotaryCabinet3DView::State s;
    s.rotarySpeedIndex = 2;
    s.hornSpeedHz = 6.7f;
    s.drumSpeedHz = 5.8f;
    s.outputMeter = 0.8f;
    s.hornAngle = 0.7;
    s.drumAngle = 0.3;
    return s;
}

// The cabinet at fast with tags on, painted whole, in the shell mode given by the third argument;
// the rotors advance every frame so each paint is a real one.
void BM_RotaryViewFullPaint (benchmark::State& state)
{
    ensureJuceForBenchmarks();
    RotaryCabinet3DView view;
    const Access inside (view);
    view.setSize ((int) state.range (0), (int) state.range (1));
    inside.shellMode() = (int) state.range (2);
    view.setTagsEnabled (true);
    auto s = fastAndLoud();
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        s.hornAngle += 0.7;
        s.drumAngle += 0.6;
        view.setState (s);
        juce::Graphics g (image);
        view.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
    state.counters["opaque_tris"] = (double) inside.zbuffer().getOpaqueTriCount();
    state.counters["transparent_prims"] = (double) inside.zbuffer().getTransPrimCount();
}
BENCHMARK (BM_RotaryViewFullPaint)
    ->ArgsProduct ({ { 1180 }, { 381 }, { 0, 1, 2 } })
    ->ArgsProduct ({ { 1200 }, { 540 }, { 0, 1, 2 } })
    ->Unit (benchmark::kMillisecond);

// The scene builders alone, to tell emission from rasterising and presenting.
void BM_RotaryViewSceneOnly (benchmark::State& state)
{
    ensureJuceForBenchmarks();
    RotaryCabinet3DView view;
    const Access inside (view);
    view.setSize (1180, 381);
    view.setState (fastAndLoud());
    for (auto _ : state)
    {
        inside.setupFrame();
        inside.zbuffer().beginFrame (inside.viewportRect(), juce::Colours::black, juce::Colours::black);
        inside.buildScene();
        benchmark::DoNotOptimize (inside.zbuffer().getOpaqueTriCount());
    }
}
BENCHMARK (BM_RotaryViewSceneOnly)->Unit (benchmark::kMillisecond);

// A state equal to the last one: compared and dropped, nothing formatted or repainted.
void BM_RotaryViewUnchangedState (benchmark::State& state)
{
    ensureJuceForBenchmarks();
    RotaryCabinet3DView view;
    view.setSize (1180, 381);
    const auto s = fastAndLoud();
    view.setState (s);
    for (auto _ : state)
        view.setState (s);
}
BENCHMARK (BM_RotaryViewUnchangedState)->Unit (benchmark::kMicrosecond);
} // namespace
