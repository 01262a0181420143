/*
 * Measures what painting one 3D view of the deck costs, with its z-buffer split into a chosen
 * number of bands. A run builds a processor and a deck, picks the view by tab number, then ticks
 * the deck and paints that view into an image over and over. withView turns the tab number into a
 * concrete view type, and the generic lambda it calls lets overload resolution find the matching
 * zbufferOf.
 */
#include <benchmark/benchmark.h>

#include "gui/GuiBenchSupport.h"
#include "processor/PluginProcessor.h"
#include "tests/gui/ui3d/ConsoleInteriorTestAccess.h"
#include "tests/gui/ui3d/KeyClick3DViewTestAccess.h"
#include "tests/gui/ui3d/RotaryCabinet3DViewTestAccess.h"
#include "tests/gui/ui3d/ScannerTestAccess.h"
#include "tests/gui/ui3d/SpringReverb3DViewTestAccess.h"
#include "tests/gui/ui3d/TonewheelGenerator3DViewTestAccess.h"
#include "tests/gui/ui3d/TubePreamp3DViewTestAccess.h"
#include "ui3d/deck/OpenLid3DDeckComponent.h"

#include <memory>

namespace
{
using qrv::ui3d::OpenLid3DDeckComponent;
using qrv::ui3d::ViewTab;

qrv::ui3d::SoftwareZBuffer3D& zbufferOf (qrv::ui3d::QvConsoleInterior3DView& view)
{
    return qrv::ui3d::QvConsoleInterior3DViewTestAccess (view).getZBuffer();
}
qrv::ui3d::SoftwareZBuffer3D& zbufferOf (qrv::ui3d::KeyClick3DView& view)
{
    return qrv::ui3d::KeyClick3DViewTestAccess (view).zbuffer();
}
qrv::ui3d::SoftwareZBuffer3D& zbufferOf (qrv::ui3d::ScannerPreamp3DView& view)
{
    return qrv::ui3d::ScannerPreamp3DViewTestAccess (view).zbuffer();
}
qrv::ui3d::SoftwareZBuffer3D& zbufferOf (qrv::ui3d::TonewheelGenerator3DView& view)
{
    return qrv::ui3d::TonewheelGenerator3DViewTestAccess (view).zbuffer();
}
qrv::ui3d::SoftwareZBuffer3D& zbufferOf (qrv::ui3d::TubePreamp3DView& view)
{
    return qrv::ui3d::TubePreamp3DViewTestAccess (view).zbuffer();
}
qrv::ui3d::SoftwareZBuffer3D& zbufferOf (qrv::ui3d::RotaryCabinet3DView& view)
{
    return qrv::ui3d::RotaryCabinet3DViewTestAccess (view).zbuffer();
}
qrv::ui3d::SoftwareZBuffer3D& zbufferOf (qrv::ui3d::SpringReverb3DView& view)
{
    return qrv::ui3d::SpringReverb3DViewTestAccess (view).zbuffer();
}

// Calls fn with the deck member behind the tab. The members differ in type, so fn must be generic
// and its body has to compile for all seven; a tab outside the switch calls nothing.
template <typename Fn>
void withView (OpenLid3DDeckComponent& deck, ViewTab tab, Fn&& fn)
{
    switch (tab)
    {
        case ViewTab::Console: fn (deck.consoleView); break;
        case ViewTab::Tonewheels: fn (deck.tonewheelView); break;
        case ViewTab::KeyClick: fn (deck.keyClickView); break;
        case ViewTab::Scanner: fn (deck.scannerView); break;
        case ViewTab::Preamp: fn (deck.preampView); break;
        case ViewTab::Reverb: fn (deck.reverbView); break;
        case ViewTab::Rotary: fn (deck.rotaryView); break;
    }
}

// One view's whole frame, in the given number of bands, with the motor and the rotors running: the deck
// ticks before each paint, so every frame is a new one. Run under taskset to hold the process to as
// many cores as bands.
void BM_ViewFrameInBands (benchmark::State& state)
{
    ensureJuceForBenchmarks();
    // The argument is the tab's enum value here and the index of its label at the end, so both
    // must keep the same order.
    const auto tab = (ViewTab) state.range (0);
    auto processor = std::make_unique<NewProjectAudioProcessor>();
    processor->setRotaryEnabled (true);
    processor->setRotarySpeedIndex (2);
    processor->motor.motorSpeed = 1.0f;
    auto deck = std::make_unique<OpenLid3DDeckComponent> (*processor);
    deck->setSize (1184, 416);
    deck->setViewTab (tab);
    deck->tickAndPushTelemetry();

    withView (*deck, tab, [&] (auto& view) {
        // Sized directly, after the deck has its own size, so a view can be measured at 1920 by
        // 1080 while the deck stays 1184 by 416.
        view.setSize ((int) state.range (1), (int) state.range (2));
        zbufferOf (view).setBands ((int) state.range (3));
        juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());
        // A view's first frames fill its caches: not what a running view costs.
        for (int i = 0; i < 3; ++i)
        {
            deck->tickAndPushTelemetry();
            juce::Graphics g (image);
            view.paintEntireComponent (g, true);
        }
        for (auto _ : state)
        {
            // The tick is inside the timed loop, so its cost is part of the reported frame time.
            deck->tickAndPushTelemetry();
            juce::Graphics g (image);
            view.paintEntireComponent (g, true);
            benchmark::DoNotOptimize (image.getPixelAt (10, 10));
        }
    });
    state.SetLabel (qrv::ui3d::DeckLayout::kTabLabels[(size_t) state.range (0)]);
    // The deck was built on a reference to the processor, so it goes first.
    deck.reset();
    processor.reset();
}
// Seven views in 1 and 4 bands at two sizes make 28 runs; 1920 by 1080 has about 4.6 times the
// pixels of 1180 by 381.
BENCHMARK (BM_ViewFrameInBands)
    ->ArgNames ({ "view", "width", "height", "bands" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4, 5, 6 }, { 1180 }, { 381 }, { 1, 4 } })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4, 5, 6 }, { 1920 }, { 1080 }, { 1, 4 } })
    ->Unit (benchmark::kMillisecond);
} // namespace
