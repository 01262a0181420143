#pragma once

#include "processor/PresetKeyTables.h"

// Where a MIDI note plays: which manual and which engine note, from its channel and the keyboard
// split and octave shift. Pure functions of a settings snapshot, so one message is routed by one
// consistent set of values even while the message thread changes them.
namespace NoteRouting
{
// MIDI channels with a fixed meaning; every other channel plays the upper manual, split aside.
constexpr int kLowerManualChannel = 2;
constexpr int kPedalChannel = 3;
constexpr int kScreenUpperChannel = 15;  // on-screen manuals: no split, no shift
constexpr int kScreenLowerChannel = 16;

// Notes 24..35, the octave left of the 61 keys, select the preset keys 0..11.
constexpr int kFirstPresetKeyNote = 24;
constexpr int kLastPresetKeyNote = kFirstPresetKeyNote + kNumPresetKeys - 1;

// The split point stays on the upper manual and must leave keys on both sides.
constexpr int kMinSplitPoint = 36;
constexpr int kMaxSplitPoint = 84;
constexpr int kMinOctaveShift = -3;
constexpr int kMaxOctaveShift = 3;

// The engine's note range; a routed note outside it is not played.
constexpr int kLowestMidiNote = 0;
constexpr int kHighestMidiNote = 127;

struct Settings
{
    bool splitEnabled = false;
    int splitPoint = 60;
    bool splitLowerOctaveUp = false;
    int octaveShift = 0;
};

struct Route
{
    int manual = 0;      // as qrv::TonewheelEngine::Manual: 0 upper, 1 lower, 2 pedal
    int engineNote = 0;  // may lie outside 0..127 for a split-lower note shifted down
};

// Whole octaves up until at least 36, then down until at most 96: the 61 keys.
int foldIntoKeyboard (int note) noexcept;

Route route (int note, int channel, const Settings& settings) noexcept;

bool playable (const Route& r) noexcept;

// Notes 24..35 on any channel but the pedals', from a hardware channel only while the option is on.
bool isPresetKeyNote (int note, int channel, bool midiPresetKeys) noexcept;

// Channels 2 and 16 select the lower manual's preset keys, every other channel the upper's.
bool presetKeyIsLower (int channel) noexcept;

// A note that may set the split point when split learn is armed.
bool canLearnSplitPoint (int note, int channel) noexcept;
} // namespace NoteRouting
