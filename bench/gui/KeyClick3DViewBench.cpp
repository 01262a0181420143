#include <benchmark/benchmark.h>

#include "gui/GuiBenchSupport.h"
#include "ui3d/views/keyclick/KeyClick3DView.h"

namespace
{
using qrv::ui3d::KeyClick3DView;

// The busiest frame: tags on, all 22 window keys mid-travel and every contact sparking.
void setUpBusyFrame (KeyClick3DView& view)
{
    view.setSize (1180, 381);
    view.setTagsEnabled (true);
    KeyClick3DView::State s;
    s.upperDrawbarSteps.fill (8);
    view.setState (s);
    for (int i = 0; i < KeyClick3DView::kNumWindowSlots; ++i)
    {
        view.keyTravel[(size_t) i] = 0.5f;
        for (int j = 0; j < KeyClick3DView::kNumContacts; ++j)
        {
            view.contactMade[(size_t) i][(size_t) j] = true;
            view.contactSpark[(size_t) i][(size_t) j] = 1.0f;
            view.contactFlash[(size_t) i][(size_t) j] = 0.5f;
            view.contactPressure[(size_t) i][(size_t) j] = 0.5f;
        }
    }
}

// Camera, z-buffer frame and the whole scene, without presenting.
void emitScene (KeyClick3DView& view)
{
    view.tagCount = 0;
    view.buildCameraBasis();
    view.zbuffer.beginFrame (view.viewportRect, juce::Colours::black, juce::Colours::black);
    view.buildScene3D();
}

void BM_KeyClickViewFullPaint (benchmark::State& state)
{
    ensureJuceForBenchmarks();
    KeyClick3DView view;
    setUpBusyFrame (view);
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
    state.counters["opaque_tris"] = (double) view.zbuffer.getOpaqueTriCount();
    state.counters["transparent_prims"] = (double) view.zbuffer.getTransPrimCount();
    state.counters["tags"] = (double) view.tagCount;
}
BENCHMARK (BM_KeyClickViewFullPaint)->Unit (benchmark::kMillisecond);

// The scene builders alone, to tell emission from rasterising, presenting and the 2D overlays.
void BM_KeyClickViewSceneOnly (benchmark::State& state)
{
    ensureJuceForBenchmarks();
    KeyClick3DView view;
    setUpBusyFrame (view);
    for (auto _ : state)
    {
        emitScene (view);
        benchmark::DoNotOptimize (view.zbuffer.getOpaqueTriCount());
    }
}
BENCHMARK (BM_KeyClickViewSceneOnly)->Unit (benchmark::kMillisecond);

// The 3D frame without the overlays: scene, rasteriser and present.
void BM_KeyClickView3DFrame (benchmark::State& state)
{
    ensureJuceForBenchmarks();
    KeyClick3DView view;
    setUpBusyFrame (view);
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        emitScene (view);
        view.zbuffer.endAndPresent (g);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (BM_KeyClickView3DFrame)->Unit (benchmark::kMillisecond);

// One step of the key model: 22 keys with three substeps each and their 198 contacts.
void BM_KeyClickViewStepSimulation (benchmark::State& state)
{
    ensureJuceForBenchmarks();
    KeyClick3DView view;
    KeyClick3DView::State s;
    s.activeKeyMask = 0x3fffffull << 24;
    view.setState (s);
    for (auto _ : state)
    {
        view.stepSimulation (1.0f / 60.0f);
        benchmark::DoNotOptimize (view.keyTravel[0]);
    }
}
BENCHMARK (BM_KeyClickViewStepSimulation)->Unit (benchmark::kMicrosecond);
} // namespace
