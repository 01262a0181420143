#pragma once

#include <array>

#include "engine/OrganConstants.h"

// The preset keys left of each manual: key 0 (C) cancels, keys 1..9 call fixed drawbar settings,
// key 10 (A#) and key 11 (B) call the two adjustable sets.
constexpr int kNumPresetKeys = 12;
constexpr int kNumFixedPresetKeys = 10;  // keys 0..9
constexpr int kPresetKeyASharp = 10;
constexpr int kPresetKeyB = 11;

using DrawbarSteps = std::array<int, qrv::kNumDrawbars>;

inline constexpr std::array<const char*, kNumPresetKeys> kPresetKeyNames {
    "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"
};

// Steps of the fixed keys 0..9, in drawbar order 16' to 1'.
inline constexpr std::array<DrawbarSteps, kNumFixedPresetKeys> kUpperConsolePresets {{
    { 0, 0, 0, 0, 0, 0, 0, 0, 0 },
    { 0, 0, 5, 3, 2, 0, 0, 0, 0 },
    { 0, 0, 4, 4, 3, 2, 0, 0, 0 },
    { 0, 0, 8, 7, 4, 0, 0, 0, 0 },
    { 0, 0, 4, 5, 4, 4, 2, 2, 2 },
    { 0, 0, 5, 4, 0, 3, 0, 0, 0 },
    { 0, 0, 4, 6, 7, 5, 3, 0, 0 },
    { 0, 0, 5, 6, 4, 4, 3, 2, 0 },
    { 0, 0, 6, 8, 7, 6, 5, 4, 0 },
    { 3, 2, 7, 6, 4, 5, 2, 2, 2 },
}};

inline constexpr std::array<DrawbarSteps, kNumFixedPresetKeys> kLowerConsolePresets {{
    { 0, 0, 0, 0, 0, 0, 0, 0, 0 },
    { 0, 0, 4, 5, 4, 5, 4, 4, 0 },
    { 0, 0, 4, 4, 2, 3, 2, 2, 0 },
    { 0, 0, 7, 3, 7, 3, 4, 3, 0 },
    { 0, 0, 4, 5, 4, 4, 2, 2, 0 },
    { 0, 0, 6, 6, 4, 4, 3, 2, 2 },
    { 0, 0, 5, 6, 4, 2, 2, 0, 0 },
    { 0, 0, 6, 8, 4, 5, 4, 3, 3 },
    { 0, 0, 8, 0, 3, 0, 0, 0, 0 },
    { 4, 2, 7, 8, 6, 6, 2, 4, 4 },
}};

// The nine live drawbar steps of a manual, 16' first.
struct RegistrationSteps
{
    DrawbarSteps steps {};
};
