#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

// One parameter as the real-time path sees it: the tree's objects, resolved once at construction, and whether the
// host is owed the value the parameter holds. The parameter object holds the one value; the mark holds none.
struct RtParam
{
    const char* id = nullptr;                          // static ID string from the parameter table
    juce::RangedAudioParameter* parameter = nullptr;   // owned by the processor; may be null
    std::atomic<float>* rawValue = nullptr;            // the tree's raw value; may be null
    std::atomic<bool> guiGestureActive { false };      // set and read by the message thread

    // Odd while the host has not been told the parameter's latest change. Every change and every clearing moves it
    // on, never back, so a clearing that saw an older mark cannot wipe a newer one. Any thread, lock-free.
    std::atomic<std::uint32_t> hostOwedMark { 0 };

    // After a change the parameter already holds: the timer tells the host.
    void markHostOwed() noexcept;
    bool hostOwed() const noexcept;
    // True if the host was owed the value, which it no longer is.
    bool takeHostOwed() noexcept;
    // The host set this value itself (or was told it): the mark it saw goes, unless a newer change replaced the value.
    void settleHostEdit (float normalised) noexcept;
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
