#include "processor/HostEditWatcher.h"

HostEditWatcher::~HostEditWatcher()
{
    if (watched == nullptr)
        return;
    for (int i = 0; i < watched->size(); ++i)
        if (auto* parameter = (*watched)[i].parameter)
            parameter->removeListener (this);
}

void HostEditWatcher::watch (RtParamCache& cache)
{
    jassert (watched == nullptr);
    watched = &cache;
    for (int i = 0; i < cache.size(); ++i)
    {
        auto& record = cache[i];
        if (record.parameter == nullptr)
            continue;
        record.parameter->addListener (this);
        const int index = record.parameter->getParameterIndex();
        if (juce::isPositiveAndBelow (index, (int) recordOfIndex.size()) && recordOfIndex[(size_t) index] == nullptr)
            recordOfIndex[(size_t) index] = &record;
    }
}

void HostEditWatcher::parameterValueChanged (int parameterIndex, float newValue)
{
    if (juce::isPositiveAndBelow (parameterIndex, (int) recordOfIndex.size()))
        if (auto* record = recordOfIndex[(size_t) parameterIndex])
            record->settleHostEdit (newValue);
}
