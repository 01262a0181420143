#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>

#include "gui/GuiBenchSupport.h"
#include "ui3d/core/FrameClock3D.h"
#include "tests/gui/ui3d/KeyClick3DViewTestAccess.h"

namespace
{
using qrv::ui3d::KeyClick3DView;
using qrv::ui3d::KeyClick3DViewTestAccess;

// The extreme frame: tags on, all 22 window keys mid-travel and every contact sparking.
void setUpBusyFrame (KeyClick3DView& view)
{
    view.setSize (1180, 381);
    view.setTagsEnabled (true);
    KeyClick3DView::State s;
    s.upperDrawbarSteps.fill (8);
    view.setState (s);
    const KeyClick3DViewTestAccess inside (view);
    for (int i = 0; i < KeyClick3DView::kNumWindowSlots; ++i)
    {
        inside.keyTravel()[(size_t) i] = 0.5f;
        for (int j = 0; j < KeyClick3DViewTestAccess::kNumContacts; ++j)
        {
            inside.contactMade()[(size_t) i][(size_t) j] = true;
            inside.contactSpark()[(size_t) i][(size_t) j] = 1.0f;
            inside.contactFlash()[(size_t) i][(size_t) j] = 0.5f;
            inside.contactPressure()[(size_t) i][(size_t) j] = 0.5f;
        }
    }
}

// Time stands still while a view is set up, so its key model moves only by the steps a benchmark takes.
double frozenClockMs() { return 1000.0; }

struct FrozenFrameClock
{
    FrozenFrameClock() { qrv::ui3d::FrameClock3D::setSource (frozenClockMs); }
    ~FrozenFrameClock() { qrv::ui3d::FrameClock3D::setSource (nullptr); }
};

// A player's frame: a ten-key chord (both hands, C4 to A5 across the window) held on the default
// registration 888 000 000, 50 ms after the keys went down: keys at the bed, their contacts made and
// the flashes and sparks of the press still decaying. Tags on.
constexpr std::uint64_t kPlayerChordSlots = (1u << 0) | (1u << 4) | (1u << 7) | (1u << 10) | (1u << 12) | (1u << 14) | (1u << 16)
                                            | (1u << 17) | (1u << 19) | (1u << 21);

void setUpPlayerChord (KeyClick3DView& view)
{
    view.setSize (1180, 381);
    view.setTagsEnabled (true);
    KeyClick3DView::State s;
    s.activeKeyMask = kPlayerChordSlots << 24;   // the window starts at key 24 (C4)
    s.anyKeyActive = true;
    s.lastKeyIndex = 24 + 21;
    view.setState (s);
    for (int step = 0; step < 3; ++step)
        KeyClick3DViewTestAccess (view).stepSimulation (1.0f / 60.0f);
}

// The view at rest: no key, nothing moving, tags on.
void setUpAtRest (KeyClick3DView& view)
{
    view.setSize (1180, 381);
    view.setTagsEnabled (true);
    view.setState (KeyClick3DView::State {});
}

void countPlayerFrame (benchmark::State& state, KeyClick3DView& view)
{
    const KeyClick3DViewTestAccess inside (view);
    auto made = 0, sparking = 0;
    auto lowestHeldTravel = 1.0f;
    for (int i = 0; i < KeyClick3DView::kNumWindowSlots; ++i)
    {
        if (((kPlayerChordSlots >> i) & 1u) != 0)
            lowestHeldTravel = std::min (lowestHeldTravel, inside.keyTravel()[(size_t) i]);
        for (int j = 0; j < KeyClick3DViewTestAccess::kNumContacts; ++j)
        {
            made += inside.contactMade()[(size_t) i][(size_t) j] ? 1 : 0;
            sparking += inside.contactSpark()[(size_t) i][(size_t) j] > 0.015f ? 1 : 0;
        }
    }
    state.counters["contacts_made"] = made;
    state.counters["contacts_sparking"] = sparking;
    state.counters["held_travel_min"] = lowestHeldTravel;
}

// A frame set up under a frozen clock, then the whole view painted each iteration.
void paintFrameSetUpBy (benchmark::State& state, void (*setUp) (KeyClick3DView&),
                        void (*count) (benchmark::State&, KeyClick3DView&) = nullptr)
{
    ensureJuceForBenchmarks();
    std::optional<FrozenFrameClock> clock (std::in_place);
    KeyClick3DView view;
    setUp (view);
    clock.reset();
    const KeyClick3DViewTestAccess inside (view);
    paintWholeViewEachIteration (state, view, inside.zbuffer());
    state.counters["tags"] = (double) inside.tagCount();
    if (count != nullptr)
        count (state, view);
}

// The extreme frame, the player's frame and the view at rest: worst, typical and idle.
void BM_KeyClickViewFullPaint (benchmark::State& state)
{
    paintFrameSetUpBy (state, setUpBusyFrame);
}
BENCHMARK (BM_KeyClickViewFullPaint)->Unit (benchmark::kMillisecond);

void BM_KeyClickViewPlayerChordPaint (benchmark::State& state)
{
    paintFrameSetUpBy (state, setUpPlayerChord, countPlayerFrame);
}
BENCHMARK (BM_KeyClickViewPlayerChordPaint)->Unit (benchmark::kMillisecond);

void BM_KeyClickViewAtRestPaint (benchmark::State& state)
{
    paintFrameSetUpBy (state, setUpAtRest);
}
BENCHMARK (BM_KeyClickViewAtRestPaint)->Unit (benchmark::kMillisecond);

// The scene builders alone, to tell emission from rasterising, presenting and the 2D overlays.
void BM_KeyClickViewSceneOnly (benchmark::State& state)
{
    ensureJuceForBenchmarks();
    KeyClick3DView view;
    setUpBusyFrame (view);
    const KeyClick3DViewTestAccess inside (view);
    for (auto _ : state)
    {
        inside.emitScene();
        benchmark::DoNotOptimize (inside.zbuffer().getOpaqueTriCount());
    }
}
BENCHMARK (BM_KeyClickViewSceneOnly)->Unit (benchmark::kMillisecond);

// The 3D frame without the overlays: scene, rasteriser and present.
void BM_KeyClickView3DFrame (benchmark::State& state)
{
    ensureJuceForBenchmarks();
    KeyClick3DView view;
    setUpBusyFrame (view);
    const KeyClick3DViewTestAccess inside (view);
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        inside.emitScene();
        inside.zbuffer().endAndPresent (g);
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
    const KeyClick3DViewTestAccess inside (view);
    for (auto _ : state)
    {
        inside.stepSimulation (1.0f / 60.0f);
        benchmark::DoNotOptimize (inside.keyTravel()[0]);
    }
}
BENCHMARK (BM_KeyClickViewStepSimulation)->Unit (benchmark::kMicrosecond);
} // namespace
