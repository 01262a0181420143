#pragma once

#include "processor/RtParamCache.h"

#include <array>
#include <cstdint>

// Hears every write made to the organ's parameters through their listeners (a host's edit, as the plug-in wrappers
// make it; a control's attachment; the organ telling the host, and the told value coming back from the host's
// wrapper) and keeps each parameter's record of writes: a told value that comes back over a newer write leaves the
// newer one standing; the host's own edit becomes the newest write and settles what the host was owed. It hears a
// write first among the parameter's listeners and again after the host's callbacks, as the processor's first
// listener. Called on whatever thread wrote, the audio thread among them: it takes no lock and makes no heap call.
class HostEditWatcher final : private juce::AudioProcessorParameter::Listener,
                              private juce::AudioProcessorListener
{
public:
    HostEditWatcher() = default;
    ~HostEditWatcher() override;

    // Listens to every record's parameter and to the processor; once, after the cache is filled, before anything
    // else listens to the processor.
    void watch (RtParamCache& cache, juce::AudioProcessor& processor);

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    RtParam* recordOf (int parameterIndex) const noexcept;

    // The record of each host parameter index; null where none.
    std::array<RtParam*, RtParamCache::kCapacity> recordOfIndex {};
    RtParamCache* watched = nullptr;
    juce::AudioProcessor* watchedProcessor = nullptr;

    JUCE_DECLARE_NON_COPYABLE (HostEditWatcher)
};
