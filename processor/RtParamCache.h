#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

// One parameter as the real-time path sees it: the tree's objects, resolved once at construction,
// and the value waiting to be passed to the host by the message thread.
struct RtParam
{
    const char* id = nullptr;                          // static ID string from the parameter table
    juce::RangedAudioParameter* parameter = nullptr;   // owned by the processor; may be null
    std::atomic<float>* rawValue = nullptr;            // the tree's raw value; may be null
    std::atomic<float> pendingNormalized { -1.0f };    // written by any thread, taken by the message thread; -1 = none
    std::atomic<bool> guiGestureActive { false };      // set by the message thread, read by a save on a host thread
};

// Fixed table of RtParam records looked up by exact ID string; lookups never allocate or lock,
// and every field but the pending value and the gesture flag is fixed after construction.
class RtParamCache
{
public:
    static constexpr int kCapacity = 80;

    // Ignored once the table is full.
    void add (const char* id, juce::RangedAudioParameter* parameter, std::atomic<float>* rawValue) noexcept;

    // First record with this ID; null for an unknown or null ID.
    RtParam* find (const char* id) noexcept;
    // First record with this ID that has a parameter object.
    RtParam* findWithParameter (const char* id) noexcept;

    int size() const noexcept { return count; }
    RtParam& operator[] (int position) noexcept { return records[(size_t) position]; }
    const RtParam& operator[] (int position) const noexcept { return records[(size_t) position]; }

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

    std::array<RtParam, kCapacity> records;
    int count = 0;
    std::array<std::int16_t, kIndexSlots> index = emptyIndex();
};
