#pragma once

#include "processor/WriteRecord.h"

#include <array>
#include <atomic>
#include <cstdint>

// Fixed table of the parameters' write records, looked up by exact ID string; lookups never allocate or lock, and which records
// there are, with their IDs and objects, is fixed after construction.
class WriteRecordTable
{
public:
    static constexpr int kCapacity = 80;

    // Ignored once the table is full.
    void add (const char* id, juce::RangedAudioParameter* parameter, std::atomic<float>* rawValue) noexcept;

    // First record with this ID; null for an unknown or null ID.
    WriteRecord* find (const char* id) noexcept;
    // First record with this ID that has a parameter object.
    WriteRecord* findWithParameter (const char* id) noexcept;

    int size() const noexcept { return count; }
    WriteRecord& operator[] (int position) noexcept { return records[(size_t) position]; }
    const WriteRecord& operator[] (int position) const noexcept { return records[(size_t) position]; }

private:
    // Open-addressed index of the first record of each ID: a lookup, made per controller message on the
    // audio thread, hashes the ID once instead of comparing it with every record. -1 marks an empty slot.
    static constexpr int kIndexSlots = 256; // a power of two, well above kCapacity
    static constexpr std::array<std::int16_t, kIndexSlots> emptyIndex() noexcept
    {
        std::array<std::int16_t, kIndexSlots> slots {};
        for (auto& slot : slots)
            slot = -1;
        return slots;
    }

    std::array<WriteRecord, kCapacity> records;
    int count = 0;
    std::array<std::int16_t, kIndexSlots> index = emptyIndex();
};
