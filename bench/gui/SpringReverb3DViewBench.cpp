#include <benchmark/benchmark.h>

#include "gui/GuiBenchSupport.h"
#include "tests/gui/ui3d/SpringReverb3DViewTestAccess.h"
#include "ui3d/views/reverb/SpringReverb3DView.h"

namespace
{
using qrv::ui3d::SpringReverb3DView;
using Access = qrv::ui3d::SpringReverb3DViewTestAccess;

// Every packet slot busy, the tank ringing and the meter up: the heaviest helix evaluation.
void makeBusy (SpringReverb3DView& reverb)
{
    const Access view (reverb);
    view.outputMeter() = 0.8f;
    view.triggerBoingImpulse (-1, 0.4f);
    for (int s = 0; s < SpringReverb3DView::kSpringCount; ++s)
        for (int k = 0; k < SpringReverb3DView::kPacketsPerSpring; ++k)
            view.wavePackets()[(size_t) s][(size_t) k] = { (float) k / 7.0f, k % 2 == 0 ? 1.0f : -1.0f, 0.6f, 0.3f * (float) k };
    view.stopTimer();
}

// One whole paint with tags on: background, scene, present, callouts, title plate and footer.
void BM_SpringReverbViewFullPaint (benchmark::State& state)
{
    ensureJuceForBenchmarks();
    SpringReverb3DView view;
    view.setSize ((int) state.range (0), (int) state.range (1));
    view.setTagsEnabled (true);
    makeBusy (view);
    paintWholeViewEachIteration (state, view, Access (view).zbuffer());
}
BENCHMARK (BM_SpringReverbViewFullPaint)->Args ({ 1180, 381 })->Args ({ 1200, 540 })->Unit (benchmark::kMillisecond);

// The six builders alone, to tell emission from rasterising and presenting.
void BM_SpringReverbViewSceneOnly (benchmark::State& state)
{
    ensureJuceForBenchmarks();
    SpringReverb3DView reverb;
    reverb.setSize (1180, 381);
    makeBusy (reverb);
    const Access view (reverb);
    view.refreshSpringSpineScreenPts();
    for (auto _ : state)
    {
        view.zbuffer().beginFrame (view.viewportRect(), juce::Colours::black, juce::Colours::black);
        view.buildWalnutBracketAndGrommets3D();
        view.buildOuterHammertoneChannel3D();
        view.buildInnerFloatingPanAndCornerSprings3D();
        view.buildDriveAndPickupTransducers3D (1.54f, -1.0f);
        view.buildDriveAndPickupTransducers3D (-1.54f, 1.0f);
        view.buildThreeHelicalTransmissionSprings3D();
        view.buildBraidedRcaJacksAndLeads3D (1.48f);
        view.buildBraidedRcaJacksAndLeads3D (-1.48f);
        benchmark::DoNotOptimize (view.zbuffer().getOpaqueTriCount());
    }
}
BENCHMARK (BM_SpringReverbViewSceneOnly)->Unit (benchmark::kMillisecond);

// One simulation step with the meter driving impulses into full packet slots.
void BM_SpringReverbPhysicsStep (benchmark::State& state)
{
    ensureJuceForBenchmarks();
    SpringReverb3DView reverb;
    makeBusy (reverb);
    const Access view (reverb);
    int i = 0;
    for (auto _ : state)
    {
        view.outputMeter() = (++i % 12) < 6 ? 0.7f : 0.2f;
        benchmark::DoNotOptimize (view.stepSpringWavePhysics (1.0f / 60.0f));
    }
}
BENCHMARK (BM_SpringReverbPhysicsStep);
} // namespace
