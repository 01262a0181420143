#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ParameterTable.h"

// The framework's half of the parameter table: texts and the host's parameter layout.
namespace ParameterSet
{
juce::String displayName (const Entry& entry);
juce::String valueToText (const Entry& entry, float value);
float textToValue (const Entry& entry, const juce::String& text);

juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
} // namespace ParameterSet
