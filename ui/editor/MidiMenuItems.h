#pragma once

#include "processor/ControllerProfiles.h"
#include "processor/NoteRouting.h"

// Item IDs of the top bar's MIDI profile menu and split menu, shared by the code that builds the
// menus and the handlers that answer them.
namespace MidiMenuItems
{
// Profile menu: automatic detection, then one item per profile chosen by hand (ID = profile + 1).
constexpr int autoProfile = 1;
constexpr int lastManualProfile = kNumMidiProfiles;

// Profile menu: the MIDI option toggles.
constexpr int invertDrawbars = 101;
constexpr int sustainMode = 102;
constexpr int pitchBendRotary = 103;
constexpr int clearLearn = 104;
constexpr int waterfallAssist = 105;
constexpr int presetKeys = 106;
constexpr int monoOutput = 107;

// Split menu: the learn, the lower-octave toggle, and one item per split point (ID = MIDI note + 1).
constexpr int splitLearn = 200;
constexpr int splitLowerOctave = 201;
constexpr int firstSplitPoint = NoteRouting::kMinSplitPoint + 1;
constexpr int lastSplitPoint = NoteRouting::kMaxSplitPoint + 1;
} // namespace MidiMenuItems
