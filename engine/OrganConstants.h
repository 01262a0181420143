#pragma once

#include <array>

// Sizes of the instrument, named once.
namespace qrv
{
constexpr int kNumWheels = 91;
constexpr int kNumDrawbars = 9;
constexpr int kNumPlayingKeys = 61;
constexpr int kNumEngineKeys = 85;       // engine key index = MIDI note - 24, notes 24..108
constexpr int kLowestEngineNote = 24;
constexpr int kFirstPlayingNote = 36;    // the 61 playing keys are MIDI 36..96
constexpr int kMaxSliceSamples = 1024;
constexpr int kHighestEngineNote = kLowestEngineNote + kNumEngineKeys - 1;  // MIDI 108
constexpr int kNumManualContacts = kNumDrawbars;  // one busbar contact per drawbar under every manual key
constexpr int kNumPedalDrawbars = 2;              // 16' and 8'
constexpr int kNumPedalWheels = 68;               // pedal drive reaches wheel indices 0..67
constexpr int kMaxEngineSubBlock = 2048;          // the generator renders in passes of at most this many samples

constexpr int kMaxDrawbarStep = 8;

// Linear gain of drawbar step 0..8.
constexpr std::array<float, kMaxDrawbarStep + 1> kTapGains { 0.0f, 0.09375f, 0.125f, 0.171875f, 0.25f, 0.34375f, 0.5f, 0.703125f, 1.0f };

// Loudness weight of each drawbar (16' .. 1') when the registration is normalised or summed.
constexpr std::array<float, kNumDrawbars> kDrawbarLoudnessWeights { 1.08f, 0.91f, 0.93f, 0.92f, 0.93f, 1.02f, 1.02f, 0.97f, 0.8f };
} // namespace qrv
