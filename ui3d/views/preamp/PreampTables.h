/*
 * Holds the fixed data that the view's layout, painting and input look up by position, plus two
 * small functions that shape the percussion flash. Ranges and defaults are taken from the
 * ParameterSet entries at compile time, so the controls cannot drift from the parameters they set.
 * Most links between a table and its users are plain indices, so reordering rows means changing
 * the code that reads them too.
 */
#pragma once

#include <array>
#include <cstdint>

#include "engine/ParameterTable.h"

// The TP-91 view's constant tables: bars, toggles, labels and the eight tubes.
namespace qrv::ui3d::PreampTables
{
// The parameters the view sets, with their ranges and defaults.
inline constexpr const ParameterSet::Entry& kDrive = ParameterSet::kEntry<ParameterSet::indexOf ("drive")>;
inline constexpr const ParameterSet::Entry& kWarmth = ParameterSet::kEntry<ParameterSet::indexOf ("warmth")>;
inline constexpr const ParameterSet::Entry& kTone = ParameterSet::kEntry<ParameterSet::indexOf ("preampTone")>;
inline constexpr const ParameterSet::Entry& kSwell = ParameterSet::kEntry<ParameterSet::indexOf ("masterGain")>;
inline constexpr const ParameterSet::Entry& kSwellMin = ParameterSet::kEntry<ParameterSet::indexOf ("swellMin")>;
inline constexpr const ParameterSet::Entry& kPercVolume = ParameterSet::kEntry<ParameterSet::indexOf ("percNormVol")>;
inline constexpr const ParameterSet::Entry& kPercCutoff = ParameterSet::kEntry<ParameterSet::indexOf ("percCutoff")>;

// The six HUD bars: readout format kind, range, default value, colours, wheel step.
struct BarSpec
{
    const char* prefix;   // text before the value
    bool percent;         // "%d%%" of the value x 100, else "x%.2f" of the value
    // In the parameter's own units, even for percent bars. max has to be above min, because
    // drawing divides by the difference.
    float min, max, defaultValue;
    std::uint32_t fill, rim;
    // Also in parameter units: 0.01 moves a percent bar by one point.
    float wheelStep;
};
// Copies range and default from the entry, leaving only the text, colours and wheel step to be
// given by hand.
constexpr BarSpec bar (const char* prefix, bool percent, const ParameterSet::Entry& parameter, std::uint32_t fill,
                       std::uint32_t rim, float wheelStep)
{
    return { prefix, percent, parameter.minValue, parameter.maxValue, parameter.defaultValue, fill, rim, wheelStep };
}
// The position is the bar's index everywhere. drawHudControls dims index 4 and above while
// percussion is off, so the two percussion bars have to stay last.
inline constexpr std::array<BarSpec, 6> kBars {{
    bar ("DRIVE ", true, kDrive, 0xFFD86B1E, 0xFFFFBE5C, 0.01f),
    bar ("WARMTH ", true, kWarmth, 0xFFC88A3A, 0xFFFFD890, 0.01f),
    bar ("TONE R40 ", true, kTone, 0xFFB8922E, 0xFFFFE28A, 0.01f),
    bar ("SWELL ", true, kSwell, 0xFF2A7AA8, 0xFF7AD0FF, 0.01f),
    bar ("PERC VOL x", false, kPercVolume, 0xFF4A6AD8, 0xFF9AB4FF, 0.014f),
    bar ("CUTOFF x", false, kPercCutoff, 0xFF7A5AD0, 0xFFC0A8FF, 0.0165f),
}};

struct ToggleSpec
{
    const char* label;
    // Used only while the toggle is on; toggles that are off share one set of plain colours.
    std::uint32_t accentFill, accentRim;
};
// The order has to match the values array in drawHudControls, which also treats 1 to 5 as
// dependent on percussion.
inline constexpr std::array<ToggleSpec, 7> kToggles {{
    { "PERC", 0xFF1E5A8C, 0xFF8AD0FF },
    { "SOFT", 0xFF24486A, 0xFF8AD0FF },
    { "FAST", 0xFF24486A, 0xFF8AD0FF },
    { "3RD", 0xFF24486A, 0xFF8AD0FF },
    { "NO DROP", 0xFF24486A, 0xFF8AD0FF },
    { "9TH", 0xFF24486A, 0xFF8AD0FF },
    { "PED DRY", 0xFF6E4C1E, 0xFFFFCF78 },
}};

// Indexed by state.preampTubeAgeMode, as are the two colour arrays below, so the three must keep
// the same order.
inline constexpr std::array<const char*, 3> kAgePillLabels { "1956 NOS", "WARM", "DRIFTED" };
inline constexpr std::array<std::uint32_t, 3> kAgePillFill { 0xFF3A5A78, 0xFF8C5620, 0xFF6A3A22 };
inline constexpr std::array<std::uint32_t, 3> kAgePillRim { 0xFFCFE6FF, 0xFFFFCF70, 0xFFE08A58 };

// The position is the label id given to pushTag: 19 is PUSH ROD and 20 is SWELL PEDAL. Inserting
// an entry in the middle would shift every later id.
inline constexpr std::array<const char*, 36> kTagLabels {
    "TP-91 FLOOR CHASSIS", "T7 POWER XFMR", "C1/C2 TWIST-LOCK", "T3 OUT XFMR", "V8 6X4 RECT", "V3 12BH7A OUT",
    "V1 6AU6A", "V2 6AU6A VIB", "V4 12AX7A MIX", "V5 6C4 PERC", "V6 6C4 KEYER", "V7 12AU7A VCA",
    "R67 PERC CUTOFF", "R40 TONE CTRL", "C30 SWELL DOGHOUSE", "Y-PLUG C22 TRIM", "RADIO-PHONO RCA", "STATOR",
    "ROTOR", "PUSH ROD", "SWELL PEDAL", "A..G TERMINALS", "G1", "G2",
    "G3", "G4", "T1/T2 MATCH", "T4 PERC", "T5 PERC", "T6 PERC",
    "TURRET BOARD", "COUPLING CAPS", "R6/R7 CARBON", "", "", ""
};

// Which activity rule a tube follows.
enum TubeRole : std::int32_t { amplifierStage = 0, rectifier, outputStage, mixer, percAmplifier, percKeyer, percVca };

struct TubeSpec
{
    float x, z, radius, height;
    // labelId is an index into kTagLabels, and role holds a TubeRole value.
    std::int32_t labelId, role;
    bool twinTriode, shieldBase;
};
// Label ids run from 4 to 11 in row order, so row 0 is tagged V8 6X4 RECT and row 7 V7 12AU7A VCA.
inline constexpr std::array<TubeSpec, 8> kTubes {{
    { -0.88f, 0.22f, 0.074f, 0.35f, 4, rectifier, false, false },
    { -0.5f, -0.18f, 0.088f, 0.46f, 5, outputStage, true, false },
    { -0.46f, 0.22f, 0.074f, 0.36f, 6, amplifierStage, false, true },
    { -0.12f, -0.22f, 0.074f, 0.36f, 7, amplifierStage, false, false },
    { -0.06f, 0.22f, 0.084f, 0.42f, 8, mixer, true, false },
    { 0.96f, -0.2f, 0.074f, 0.34f, 9, percAmplifier, false, false },
    { 1.24f, 0.2f, 0.074f, 0.34f, 10, percKeyer, false, false },
    { 1.5f, -0.18f, 0.084f, 0.42f, 11, percVca, true, false },
}};

// The keyer flash's strength, shared by the percussion tubes and transformers.
inline float percussionFlashIntensity (float percFlash, float percVolume, bool soft)
{
    // Volume scales only part of the flash, so 45 percent remains at zero volume. A full flash at
    // full volume gives 1.25, clamped to 1, or 0.775 when soft.
    const auto v = percFlash * (0.45f + 0.55f * percVolume / kPercVolume.maxValue) * (soft ? 0.62f : 1.0f) * 1.25f;
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// How far the flash colour has cooled from amber to blue since the strike.
inline float percussionFlashCool (float percFlashAge, bool fast)
{
    // The fast setting reaches 1 at an age of 0.2, the slow one at about 0.56.
    const auto v = (fast ? 5.0f : 1.8f) * percFlashAge;
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
} // namespace qrv::ui3d::PreampTables
