#pragma once

#include <array>

// MIDI controller profiles: each maps the controller numbers of one family of hardware organ
// keyboards to the organ's controls. The maps themselves are code, in
// NewProjectAudioProcessor::applyMidiProfileControl (ControllerProfiles.cpp).
constexpr int kNumMidiProfiles = 8;

inline constexpr std::array<const char*, kNumMidiProfiles> kMidiProfileNames {
    "MIDI: Generic / Single Keyb",
    "MIDI: Yamaha YC / Drawbar Stage Keyb",
    "MIDI: Crumar Mojo / Numa Organ",
    "MIDI: Viscount Legend Soul / Live",
    "MIDI: Viscount Legend One",
    "MIDI: Nord C2D / Electro / Stage",
    "MIDI: HX3 / Drawbar Controller",
    "MIDI: Roland VK / Korg CX",
};
