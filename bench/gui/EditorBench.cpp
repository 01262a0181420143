#include <benchmark/benchmark.h>

#include "processor/PluginProcessor.h"
#include "ui/editor/PluginEditor.h"
#include "gui/GuiBenchSupport.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace
{
constexpr double kSlowTickSeconds = 1.0 / 30.0;

// Wall-clock time of the timing loop, for the share of a refresh tick that one iteration takes.
class TickShare
{
public:
    void report (benchmark::State& state) const
    {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        const auto perIteration = elapsed.count() / (double) std::max<benchmark::IterationCount> (state.iterations(), 1);
        state.counters["pct_of_30Hz_tick"] = 100.0 * perIteration / kSlowTickSeconds;
    }

private:
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

juce::JUCEApplicationBase* noApplication()
{
    return nullptr;
}

// An organ and its editor as the standalone application opens them: console layout, guide up.
struct StandaloneEditor
{
    StandaloneEditor()
    {
        ensureJuceForBenchmarks();
        juce::JUCEApplicationBase::createInstance = &noApplication;
        processor = std::make_unique<NewProjectAudioProcessor>();
        editor = std::make_unique<NewProjectAudioProcessorEditor> (*processor);
        editor->stopTimer();  // the benchmark drives the ticks
    }
    ~StandaloneEditor()
    {
        editor.reset();
        processor.reset();
        juce::JUCEApplicationBase::createInstance = nullptr;
    }

    std::unique_ptr<NewProjectAudioProcessor> processor;
    std::unique_ptr<NewProjectAudioProcessorEditor> editor;
};

struct RepaintCounter : NewProjectAudioProcessorEditor::RepaintListener
{
    void repaintRequested (juce::Component&, juce::Rectangle<int>) override { ++count; }
    int count = 0;
};

// A refresh tick with nothing to show: the organ at rest, the guide closed.
void BM_EditorTickWithoutChange (benchmark::State& state)
{
    StandaloneEditor organ;
    auto& editor = *organ.editor;
    editor.guideVisible = false;
    RepaintCounter repaints;
    editor.repaintListener = &repaints;
    editor.timerCallback();
    repaints.count = 0;

    TickShare share;
    for (auto _ : state)
        editor.timerCallback();
    share.report (state);

    if (repaints.count != 0)
        state.SkipWithError ("a tick without change asked for a repaint");
    editor.repaintListener = nullptr;
}
BENCHMARK (BM_EditorTickWithoutChange)->Unit (benchmark::kMicrosecond);

// The whole window painted in software at the design size, start-up guide included: while the guide
// is up the timer repaints all of it on every tick.
void BM_EditorFullPaint (benchmark::State& state)
{
    StandaloneEditor organ;
    auto& editor = *organ.editor;
    editor.setSize (1200, 540);
    editor.timerCallback();
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());

    TickShare share;
    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (600, 270));
    }
    share.report (state);
}
BENCHMARK (BM_EditorFullPaint)->Unit (benchmark::kMillisecond);
} // namespace
