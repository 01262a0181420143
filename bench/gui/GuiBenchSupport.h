#pragma once

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The GUI benchmarks' one JUCE initialiser. Never destroyed: at exit JUCE's shutdown would run
// after the statics it relies on are gone.
inline void ensureJuceForBenchmarks()
{
    static auto* juceInit = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceInit);
}

// The timing loop of a whole-view paint: each iteration paints the component into one software image.
inline void paintEachIteration (benchmark::State& state, juce::Component& view)
{
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
