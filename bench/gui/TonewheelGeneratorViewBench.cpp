#include <benchmark/benchmark.h>

#include "gui/GuiBenchSupport.h"
#include "tests/gui/ui3d/TonewheelGenerator3DViewTestAccess.h"

namespace
{
using View = qrv::ui3d::TonewheelGenerator3DView;

// Every wheel sounding, leakage ribbons on, motor running: every builder path of the chosen look.
View::State busyState (const View& view)
{
    auto s = view.state;
    s.wheelActivity.fill (0.7f);
    s.leakageLevel = 0.6f;
    s.selectedWheel = 60;
    return s;
}

enum Look
{
    chassisDocked,
    chassisNoDock,
    chassisXray,
    cutaway
};

void arrange (View& view, int look)
{
    view.setState (busyState (view));
    view.roofMode = look == chassisXray ? 2 : 0;
    if (look == chassisNoDock)
    {
        view.dockUserOverride = true;
        view.dockUserOpen = false;
    }
    view.setViewMode (look == cutaway ? 1 : 0);
    view.updateLayoutRects();
}

// One full paint: background, header, 3D scene through the z-buffer, overlays, dock and footer.
void BM_TonewheelViewFullPaint (benchmark::State& state)
{
    ensureJuceForBenchmarks();
    View view;
    view.setSize ((int) state.range (0), (int) state.range (1));
    arrange (view, (int) state.range (2));
    paintWholeViewEachIteration (state, view);
}
BENCHMARK (BM_TonewheelViewFullPaint)
    ->ArgNames ({ "w", "h", "look" })
    ->Args ({ 1180, 381, chassisDocked })
    ->Args ({ 1180, 381, chassisNoDock })
    ->Args ({ 1180, 381, chassisXray })
    ->Args ({ 1180, 381, cutaway })
    ->Args ({ 1200, 500, chassisDocked })
    ->Args ({ 1200, 500, chassisNoDock })
    ->Args ({ 1200, 500, chassisXray })
    ->Args ({ 1200, 500, cutaway })
    ->Unit (benchmark::kMillisecond);

// The scene builders alone, to tell emission from rasterising and presenting.
void BM_TonewheelViewSceneOnly (benchmark::State& state)
{
    ensureJuceForBenchmarks();
    View view;
    view.setSize (1180, 381);
    arrange (view, (int) state.range (0));
    for (auto _ : state)
    {
        if (view.viewMode != 1)
            view.wheelPickCount = view.compartmentPickCount = 0;
        qrv::ui3d::TonewheelGenerator3DViewTestAccess (view).emitScene (juce::Colours::black, juce::Colours::black);
        benchmark::DoNotOptimize (view.zbuffer.getOpaqueTriCount());
    }
}
BENCHMARK (BM_TonewheelViewSceneOnly)->ArgName ("look")->Arg (chassisDocked)->Arg (cutaway)->Unit (benchmark::kMillisecond);

// A deck tick that changes nothing the readouts show.
void BM_TonewheelViewUnchangedSetState (benchmark::State& state)
{
    ensureJuceForBenchmarks();
    View view;
    view.setSize (1180, 381);
    const auto s = busyState (view);
    view.setState (s);
    for (auto _ : state)
    {
        view.setState (s);
        benchmark::DoNotOptimize (view.runFrameCount);
    }
}
BENCHMARK (BM_TonewheelViewUnchangedSetState)->Unit (benchmark::kMicrosecond);
} // namespace

namespace
{
// The z-buffer's fixed share: an empty frame over the chassis viewport, filled and presented.
void BM_TonewheelViewEmptyFrame (benchmark::State& state)
{
    ensureJuceForBenchmarks();
    View view;
    view.setSize ((int) state.range (0), (int) state.range (1));
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.zbuffer.beginFrame (view.viewportRect, juce::Colours::black, juce::Colours::black);
        view.zbuffer.endAndPresent (g);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (BM_TonewheelViewEmptyFrame)->Args ({ 1180, 381 })->Args ({ 1200, 500 })->Unit (benchmark::kMillisecond);
} // namespace
