#include <benchmark/benchmark.h>

#include "gui/GuiBenchSupport.h"
#include "processor/PluginProcessor.h"
#include "ui3d/deck/OpenLid3DDeckComponent.h"

#include <memory>

namespace
{
// One deck tick with the given tab shown: the shared integration (shaft, 91 wheels, rotors, meter) and
// that tab's record, handed to its view. The generator tab reads four values of every wheel.
void BM_DeckTick (benchmark::State& state)
{
    ensureJuceForBenchmarks();
    auto processor = std::make_unique<NewProjectAudioProcessor>();
    auto deck = std::make_unique<qrv::ui3d::OpenLid3DDeckComponent> (*processor);
    deck->setSize (1184, 416);
    processor->setRotaryEnabled (true);
    processor->motor.motorSpeed = 1.0f;
    deck->setViewTab ((qrv::ui3d::ViewTab) state.range (0));

    for (auto _ : state)
    {
        deck->tickAndPushTelemetry();
        benchmark::DoNotOptimize (deck->shaftPhase);
    }
    state.SetLabel (qrv::ui3d::DeckLayout::kTabLabels[(size_t) state.range (0)]);
    deck.reset();
    processor.reset();
}
BENCHMARK (BM_DeckTick)->DenseRange (0, 6)->Unit (benchmark::kMicrosecond);
} // namespace
