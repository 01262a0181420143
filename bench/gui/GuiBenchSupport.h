#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The GUI benchmarks' one JUCE initialiser. Never destroyed: at exit JUCE's shutdown would run
// after the statics it relies on are gone.
inline void ensureJuceForBenchmarks()
{
    static auto* juceInit = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceInit);
}
