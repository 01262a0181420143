/*
 * Measures a 3D view at four depths: the whole paint, the scene builders, an empty z-buffer frame
 * and a repeated state update. The two that draw the scene share one set-up step, which turns a
 * look number from the benchmark arguments into state, roof, dock and view mode before timing
 * starts. Comparing their times shows how much of a paint goes into emitting geometry and how much
 * is the fixed cost of filling and presenting.
 */
#include <benchmark/benchmark.h>

#include "gui/GuiBenchSupport.h"
#include "tests/gui/ui3d/TonewheelGenerator3DViewTestAccess.h"

namespace
{
using View = qrv::ui3d::TonewheelGenerator3DView;
using TonewheelAccess = qrv::ui3d::TonewheelGenerator3DViewTestAccess;

// Every wheel sounding, leakage ribbons on, motor running: every builder path of the chosen look.
View::State busyState (View& view)
{
    // A copy of the view's present state, so the fields not set below keep the values the view
    // already holds.
    auto s = TonewheelAccess (view).state();
    s.wheelActivity.fill (0.7f);
    s.leakageLevel = 0.6f;
    s.selectedWheel = 60;
    return s;
}

// Unscoped, so that a look converts to the integer a benchmark argument carries; arrange()
// compares that integer with these names again.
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
    // Look 2 (chassisXray) gives roof mode 2 and view mode 0; look 3 (cutaway) gives roof mode 0
    // and view mode 1.
    TonewheelAccess (view).roofMode() = look == chassisXray ? 2 : 0;
    if (look == chassisNoDock)
    {
        // Both flags are set: the override marks the dock as chosen by the user, and the second
        // says that the choice is closed.
        TonewheelAccess (view).dockUserOverride() = true;
        TonewheelAccess (view).dockUserOpen() = false;
    }
    TonewheelAccess (view).setViewMode (look == cutaway ? 1 : 0);
    // Comes last, so the rectangles are worked out from the dock flags and view mode just set.
    TonewheelAccess (view).updateLayoutRects();
}

// One full paint: background, header, 3D scene through the z-buffer, overlays, dock and footer.
void BM_TonewheelViewFullPaint (benchmark::State& state)
{
    ensureJuceForBenchmarks();
    View view;
    view.setSize ((int) state.range (0), (int) state.range (1));
    arrange (view, (int) state.range (2));
    paintWholeViewEachIteration (state, view, TonewheelAccess (view).zbuffer());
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
        // The loop calls the emitter directly, so outside view mode 1 the pick counts are cleared
        // by hand before each frame; the cutaway look runs in mode 1 and skips this.
        if (TonewheelAccess (view).viewMode() != 1)
            TonewheelAccess (view).wheelPickCount() = TonewheelAccess (view).compartmentPickCount() = 0;
        qrv::ui3d::TonewheelGenerator3DViewTestAccess (view).emitScene (juce::Colours::black, juce::Colours::black);
        benchmark::DoNotOptimize (TonewheelAccess (view).zbuffer().getOpaqueTriCount());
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
    // The first call takes in the change from the initial state, so the timed calls pass a state
    // equal to the last one.
    view.setState (s);
    for (auto _ : state)
    {
        view.setState (s);
        benchmark::DoNotOptimize (TonewheelAccess (view).runFrameCount());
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
        // Nothing is emitted between begin and present, so the time does not depend on any scene.
        TonewheelAccess (view).zbuffer().beginFrame (TonewheelAccess (view).viewportRect(), juce::Colours::black, juce::Colours::black);
        TonewheelAccess (view).zbuffer().endAndPresent (g);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (BM_TonewheelViewEmptyFrame)->Args ({ 1180, 381 })->Args ({ 1200, 500 })->Unit (benchmark::kMillisecond);
} // namespace
