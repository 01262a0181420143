#pragma once

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui3d/core/SoftwareZBuffer3D.h"

// The GUI benchmarks' one JUCE initialiser. Never destroyed: at exit JUCE's shutdown would run
// after the statics it relies on are gone.
inline void ensureJuceForBenchmarks()
{
    static auto* juceInit = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceInit);
}

// The timing loop of a 3D view's full-paint benchmark: the whole component painted into one
// software image per iteration, then the primitive counts of the frame in the view's z-buffer.
inline void paintWholeViewEachIteration (benchmark::State& state, juce::Component& view, const qrv::ui3d::SoftwareZBuffer3D& zbuffer)
{
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
    state.counters["opaque_tris"] = (double) zbuffer.getOpaqueTriCount();
    state.counters["transparent_prims"] = (double) zbuffer.getTransPrimCount();
}

template <typename View>
void paintWholeViewEachIteration (benchmark::State& state, View& view)
{
    paintWholeViewEachIteration (state, view, view.zbuffer);
}
