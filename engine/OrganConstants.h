#pragma once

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
} // namespace qrv
