#pragma once

#include <juce_graphics/juce_graphics.h>

// The walnut wood of the console's cheeks and rails and of the expander's frame: a rounded panel
// with a shaded fill, grain lines along the grain and a light outline.
void paintWalnutPanel (juce::Graphics& g, juce::Rectangle<float> r, bool verticalGrain);
