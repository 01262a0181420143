#pragma once

#include "engine/OrganConstants.h"

#include <array>
#include <atomic>
#include <cstddef>

namespace qrv
{
// The user voicing of the 91 wheels: what the luthier deck, the voicing presets, calibration files and
// the plug-in state set, and what the generator plays.
struct WheelVoicingTable
{
    std::array<float, kNumWheels> trimDb {};
    std::array<float, kNumWheels> trimGain {};
    std::array<float, kNumWheels> h2Scale {};
    std::array<float, kNumWheels> h3Scale {};
};

// Hands whole voicing tables from the message thread to the audio thread without either ever waiting:
// the writer edits its own table and publishes a complete copy into a spare slot; the reader takes the
// newest complete copy at the start of a block, so no block plays half of one voicing and half of another.
// Three slots: one being read, one being written, one holding the newest published copy.
class WheelVoicingExchange
{
public:
    WheelVoicingExchange() noexcept;

    // Message thread: the table being edited; publish() passes it on.
    WheelVoicingTable& edit() noexcept { return editing; }
    const WheelVoicingTable& edited() const noexcept { return editing; }
    void publish() noexcept;

    // Audio thread: the newest published table when one arrived since the last call, else null.
    const WheelVoicingTable* takeNewest() noexcept;

private:
    static constexpr int kFreshFlag = 4;

    WheelVoicingTable editing;
    std::array<WheelVoicingTable, 3> slots;
    int writeSlot = 1;                 // message thread
    int readSlot = 0;                  // audio thread
    std::atomic<int> newestSlot { 2 }; // slot index, with kFreshFlag while the reader has not taken it
};
} // namespace qrv
