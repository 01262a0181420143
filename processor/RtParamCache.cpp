#include "processor/RtParamCache.h"

#include <cstring>

namespace
{
// The audio thread looks IDs up per controller message: the same literal usually shares the table's
// pointer, and otherwise the first character settles most mismatches without a call to strcmp.
bool sameId (const char* recordId, const char* id) noexcept
{
    return recordId == id || (recordId[0] == id[0] && std::strcmp (recordId, id) == 0);
}
} // namespace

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
        if (sameId (records[(size_t) i].id, id))
            return &records[(size_t) i];

    return nullptr;
}

RtParam* RtParamCache::findWithParameter (const char* id) noexcept
{
    if (id == nullptr)
        return nullptr;

    for (int i = 0; i < count; ++i)
        if (records[(size_t) i].parameter != nullptr && sameId (records[(size_t) i].id, id))
            return &records[(size_t) i];

    return nullptr;
}
