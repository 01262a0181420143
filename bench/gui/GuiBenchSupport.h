#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The framework's GUI side for a benchmark executable, started once. Never destroyed: at exit JUCE's
// shutdown would run after the statics it relies on are gone.
inline void ensureJuce()
{
    static auto* juceInit = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceInit);
}
