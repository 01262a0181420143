#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qrv::ui3d
{
// What a view not yet modelled in 3D shows: a dark panel carrying its tab name.
void paintViewPlaceholder (juce::Graphics& g, juce::Rectangle<int> bounds, const char* tabName);
} // namespace qrv::ui3d
