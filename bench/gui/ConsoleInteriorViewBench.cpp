#include <benchmark/benchmark.h>

#include "gui/GuiBenchSupport.h"
#include "tests/gui/ui3d/ConsoleInteriorTestAccess.h"
#include "ui3d/views/console/QvConsoleInterior3DView.h"

namespace
{
using View = qrv::ui3d::QvConsoleInterior3DView;
using Access = qrv::ui3d::QvConsoleInterior3DViewTestAccess;

// A playing organ: motor turning, keys held, vibrato, reverb and cabinet on, wheels sounding.
View::State playingState()
{
    View::State s;
    s.motorRunning = true;
    s.motorRunEnabled = true;
    s.motorLocked = true;
    s.motorSpeed = 1.0f;
    s.shaftPhase = 1.3;
    s.activeKeyCount = 4;
    s.vibratoOn = true;
    s.vibratoModeIndex = 5;
    s.outputMeter = 0.8f;
    s.percussionBusLevel = 0.5f;
    s.preampDrive = 0.5f;
    s.swellPosition = 0.7f;
    s.reverbEnabled = true;
    s.reverbMix = 0.3f;
    s.rotaryEnabled = true;
    s.hornSpeedHz = 6.7f;
    for (size_t i = 0; i < s.wheelActivity.size(); i += 3)
        s.wheelActivity[i] = 0.7f;
    return s;
}

// One full paint of the console view, tags on, as the deck shows it.
void BM_ConsoleViewFullPaint (benchmark::State& state)
{
    ensureJuceForBenchmarks();
    View view;
    view.setSize ((int) state.range (0), (int) state.range (1));
    view.setTagsEnabled (true);
    const auto s = playingState();
    view.setState (s);
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        view.setState (s);  // the animation moves on as it does on every tick
        juce::Graphics g (image);
        view.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
    state.counters["opaque_tris"] = (double) Access (view).getZBuffer().getOpaqueTriCount();
    state.counters["transparent_prims"] = (double) Access (view).getZBuffer().getTransPrimCount();
}
BENCHMARK (BM_ConsoleViewFullPaint)->Args ({ 1180, 381 })->Args ({ 1180, 641 })->Unit (benchmark::kMillisecond);

// The eleven builders alone, to tell emission from rasterising and presenting.
void BM_ConsoleViewSceneOnly (benchmark::State& state)
{
    ensureJuceForBenchmarks();
    View view;
    view.setSize (1180, 381);
    view.setTagsEnabled (true);
    view.setState (playingState());
    Access inside (view);
    for (auto _ : state)
    {
        inside.emitScene3D();
        benchmark::DoNotOptimize (inside.getZBuffer().getOpaqueTriCount());
    }
}
BENCHMARK (BM_ConsoleViewSceneOnly)->Unit (benchmark::kMillisecond);
} // namespace
