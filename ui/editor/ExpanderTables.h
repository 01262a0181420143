#pragma once

#include <array>

#include "processor/PresetKeyTables.h"

// Texts and index maps of the expander's button groups and pages, shared by the buttons, the
// visibility pass and the page painting.
namespace ExpanderTables
{
inline constexpr int kNumPages = 3;
inline constexpr int kNumBanks = 4;
inline constexpr int kNumDrawers = 4;

// Drawers of the rack page.
inline constexpr int kStudioRackDrawer = 0;
inline constexpr int kExpertDrawer = 1;
inline constexpr int kLuthierDrawer = 2;
inline constexpr int kDeckDrawer = 3;

// Page keys as built; the visibility pass replaces them with kPageTitles.
inline constexpr std::array<const char*, kNumPages> kPageButtonTexts { "1. Q-91 STAGE DECK", "2. PRESETS & PHILLY '56",
                                                                       "3. RACK, LUTHIER & 3D" };
inline constexpr std::array<const char*, kNumPages> kPageTitles { "1. DRAWBARS & ROTARY", "2. CHORUS, PERC & REV",
                                                                  "3. RACK, LUTHIER & 3D" };

// Banks in button order: upper B, lower B, upper A#, lower A#.
inline constexpr std::array<const char*, kNumBanks> kBankTitles { "UPPER B (SWELL)\n", "LOWER B (GREAT)\n", "UPPER A# BANK\n",
                                                                  "LOWER A# BANK\n" };
inline constexpr std::array<const char*, kNumBanks> kManualTitles { "UPPER MANUAL (SWELL)  -  BANK B", "LOWER MANUAL (GREAT)  -  BANK B",
                                                                    "UPPER MANUAL (SWELL)  -  BANK A#",
                                                                    "LOWER MANUAL (GREAT)  -  BANK A#" };
constexpr bool isLowerBank (int bank) noexcept { return bank == 1 || bank == 3; }
constexpr int presetKeyOfBank (int bank) noexcept { return bank < 2 ? kPresetKeyB : kPresetKeyASharp; }
constexpr int bankOf (bool lowerManual, int presetKey) noexcept
{
    return presetKey == kPresetKeyB ? (lowerManual ? 1 : 0) : (lowerManual ? 3 : 2);
}

inline constexpr std::array<const char*, 3> kRotarySpeedTexts { "CHORALE", "BRAKE", "TREMOLO" };
// The processor's speed index for each speed button: it counts 0 stop, 1 slow, 2 fast.
inline constexpr std::array<int, 3> kRotarySpeedOfButton { 1, 0, 2 };

// Vibrato and chorus settings in the processor's mode order.
inline constexpr std::array<const char*, 6> kVibratoModeNames { "V-1", "V-2", "V-3", "C-1", "C-2", "C-3" };

inline constexpr std::array<const char*, kNumDrawers> kRackDrawerTexts {
    "STUDIO RACK\n(TP-91 / RV-1D / RC-1)", "EXPERT VOICING\n(CLICK / LEAK / PERC)", "91-WHEEL LUTHIER\n(.QRVCAL DECK)",
    "3D LUTHIER LAB\n(OPEN LID 60 FPS)"
};
inline constexpr std::array<const char*, 4> kConditionProfileTexts { "RECAPPED\nMYLAR SPEC", "ORIGINAL\nWAX CAPS",
                                                                     "ROAD-WORN\n/ DRIFTED", "FLAT LAB\nREFERENCE" };
} // namespace ExpanderTables
