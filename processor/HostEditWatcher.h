#pragma once

#include "processor/RtParamCache.h"

#include <array>
#include <cstdint>

// Hears every write made to the organ's parameters through their listeners (a host's edit, as the plug-in wrappers
// make it; a control's attachment; the organ telling the host) and settles the host's owed mark of that parameter:
// a host that set or was told the value it holds is owed nothing more. Called on whatever thread wrote, the audio
// thread among them: it takes no lock and makes no heap call.
class HostEditWatcher final : private juce::AudioProcessorParameter::Listener
{
public:
    HostEditWatcher() = default;
    ~HostEditWatcher() override;

    // Listens to every record's parameter; once, after the cache is filled.
    void watch (RtParamCache& cache);

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    // The record of each host parameter index; null where none.
    std::array<RtParam*, RtParamCache::kCapacity> recordOfIndex {};
    RtParamCache* watched = nullptr;

    JUCE_DECLARE_NON_COPYABLE (HostEditWatcher)
};
