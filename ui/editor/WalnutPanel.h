#pragma once

#include <juce_graphics/juce_graphics.h>

// The walnut wood of the console's cheeks and rails, also the frame of the expander pages: a rounded
// panel with a shaded fill, grain lines along the grain and a light outline.
enum class WalnutGrain
{
    vertical,
    horizontal
};

void paintWalnutPanel (juce::Graphics& g, juce::Rectangle<float> area, WalnutGrain grain);
