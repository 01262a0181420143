#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qrvtest
{
// Set while a test host's wrapper writes a value it holds for the host: the organ's listeners hear it, the wrapper's
// own listener does not (it returns at once).
inline bool& wrapperWriting() noexcept
{
    thread_local bool writing = false;
    return writing;
}

// JUCE's VST3 wrapper writing a value it holds for the host (a tell, a controller's value, an input change): only where
// the parameter holds another.
inline void writeAsTheWrapper (juce::AudioProcessorParameter& parameter, float value)
{
    if (parameter.getValue() == value)
        return;
    const juce::ScopedValueSetter<bool> writing (wrapperWriting(), true);
    parameter.setValueNotifyingHost (value);
}
} // namespace qrvtest
