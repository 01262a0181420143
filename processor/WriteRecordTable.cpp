/*
 * Keeps write records in the order they were added and finds them by ID through a hash index with
 * linear probing. Adding fills the record first, then claims a slot for its ID; a lookup walks the
 * same slots from the same hash, so both must hash and wrap alike. No slot is emptied again, which
 * is why an empty one proves an ID absent.
 */
#include "processor/WriteRecordTable.h"

#include <cstring>

namespace
{
constexpr std::uint32_t kFnvOffset = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;

std::uint32_t hashOf (const char* id) noexcept
{
    std::uint32_t h = kFnvOffset;
    for (; *id != 0; ++id)
        h = (h ^ (std::uint8_t) *id) * kFnvPrime;
    return h;
}

bool sameId (const char* recordId, const char* id) noexcept
{
    return recordId == id || std::strcmp (recordId, id) == 0;
}
} // namespace

void WriteRecordTable::add (const char* id, juce::RangedAudioParameter* parameter, std::atomic<float>* rawValue) noexcept
{
    // At most 80 of the 256 slots get taken, so a probe is sure to reach an empty one and end.
    if (count >= kCapacity)
        return;

    const int added = count++;
    records[(size_t) added].start (id, parameter, rawValue);

    if (id == nullptr)
        return;

    // A repeated ID keeps the slot of its first record, which lookups return.
    for (std::uint32_t slot = hashOf (id);; ++slot)
    {
        // The mask wraps the probe: after slot 255 comes slot 0.
        auto& entry = index[(size_t) (slot & (kIndexSlots - 1))];
        if (entry < 0)
        {
            entry = (std::int16_t) added;
            return;
        }
        if (sameId (records[(size_t) entry].id, id))
            return;
    }
}

WriteRecord* WriteRecordTable::find (const char* id) noexcept
{
    if (id == nullptr)
        return nullptr;

    for (std::uint32_t slot = hashOf (id);; ++slot)
    {
        const int entry = index[(size_t) (slot & (kIndexSlots - 1))];
        if (entry < 0)
            return nullptr;
        if (sameId (records[(size_t) entry].id, id))
            return &records[(size_t) entry];
    }
}

WriteRecord* WriteRecordTable::findWithParameter (const char* id) noexcept
{
    // No earlier record can share this ID, so the scan below starts just after it.
    WriteRecord* first = find (id);
    if (first == nullptr || first->parameter != nullptr)
        return first;

    // A later record of the same ID may carry the parameter object the first one lacks.
    for (int i = (int) (first - records.data()) + 1; i < count; ++i)
        if (records[(size_t) i].parameter != nullptr && sameId (records[(size_t) i].id, id))
            return &records[(size_t) i];

    return nullptr;
}
