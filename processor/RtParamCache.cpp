#include "processor/RtParamCache.h"

#include <cstring>

void RtParamCache::add (const char* id, juce::RangedAudioParameter* parameter, std::atomic<float>* rawValue) noexcept
{
    if (count >= kCapacity)
        return;

    auto& record = records[(size_t) count++];
    record.id = id;
    record.parameter = parameter;
    record.rawValue = rawValue;
    record.pendingNormalized.store (-1.0f);
    record.guiGestureActive = false;
}

RtParam* RtParamCache::find (const char* id) noexcept
{
    if (id == nullptr)
        return nullptr;

    for (int i = 0; i < count; ++i)
        if (std::strcmp (records[(size_t) i].id, id) == 0)
            return &records[(size_t) i];

    return nullptr;
}

RtParam* RtParamCache::findWithParameter (const char* id) noexcept
{
    if (id == nullptr)
        return nullptr;

    for (int i = 0; i < count; ++i)
        if (records[(size_t) i].parameter != nullptr && std::strcmp (records[(size_t) i].id, id) == 0)
            return &records[(size_t) i];

    return nullptr;
}
