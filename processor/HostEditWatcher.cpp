#include "processor/HostEditWatcher.h"

HostEditWatcher::~HostEditWatcher()
{
    if (watchedProcessor != nullptr)
        watchedProcessor->removeListener (this);
    if (watched == nullptr)
        return;
    for (int i = 0; i < watched->size(); ++i)
        if (auto* parameter = (*watched)[i].parameter)
            parameter->removeListener (this);
}

void HostEditWatcher::watch (RtParamCache& cache, juce::AudioProcessor& processor)
{
    jassert (watched == nullptr);
    watched = &cache;
    for (int i = 0; i < cache.size(); ++i)
    {
        auto& record = cache[i];
        if (record.parameter == nullptr)
            continue;
        // Added after the tree's adapter, so heard before it: the adapter then brings the raw value to whatever the
        // parameter holds once the record has been kept.
        record.parameter->addListener (this);
        const int index = record.parameter->getParameterIndex();
        if (juce::isPositiveAndBelow (index, (int) recordOfIndex.size()) && recordOfIndex[(size_t) index] == nullptr)
            recordOfIndex[(size_t) index] = &record;
    }

    // The processor calls its listeners last added first: the first one hears a write after every host callback.
    watchedProcessor = &processor;
    processor.addListener (this);
}

RtParam* HostEditWatcher::recordOf (int parameterIndex) const noexcept
{
    return juce::isPositiveAndBelow (parameterIndex, (int) recordOfIndex.size()) ? recordOfIndex[(size_t) parameterIndex]
                                                                                  : nullptr;
}

void HostEditWatcher::parameterValueChanged (int parameterIndex, float newValue)
{
    if (auto* record = recordOf (parameterIndex))
        record->hearWrite (newValue);
}

void HostEditWatcher::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    if (auto* record = recordOf (parameterIndex))
        record->hearWriteDone (newValue);
}
