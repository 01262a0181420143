/*
 * Builds the parameter list entirely at compile time. Small constexpr builders turn a few
 * arguments into uniform rows, the rows form one ordered table, and a lookup by ID yields a row's
 * position, from which templates read the row or its default. Three ID lists serve other users:
 * one is copied from the table's first rows, the other two are written out or assembled by hand
 * and must be kept in step with it. Position carries meaning throughout, so inserting or moving a
 * row affects the lists as well as the table. Everything is constant, and the strings are pointers
 * to literals.
 */
#pragma once

#include <array>
#include <string_view>

#include "engine/OrganConstants.h"

// The organ's 65 automatable parameters: one table holds every fact about them (ID, name, kind,
// range, step, default, choice and value texts); the layout, the ID lists, the real-time cache and
// the defaults of the engine and the 3D views are all derived from it. Plain data, so the engine
// reads it too; the framework's half is processor/ParameterSet.h.
namespace ParameterSet
{
// Sizes kTable and must equal its number of rows. An extra row does not compile, while a missing
// one would leave a last entry with a null id.
constexpr int kNumParameters = 65;
// The run ends with "drive" at position 45. A row inserted before it without raising this count
// would push "drive" to 46, where neither kAllRtParamIds nor kExtraRtParamIds would hold it.
constexpr int kNumRtCoreParameters = 46;  // declaration positions 0..45, the first run of the real-time cache
// 65 - 46 = 19, the length kExtraRtParamIds has to fill by hand; a shorter list there would end in
// null pointers.
constexpr int kNumRtExtraParameters = kNumParameters - kNumRtCoreParameters;
// 18 drawbars of the two manuals plus the 20 IDs spelled out in kLearnableParamIds.
constexpr int kNumLearnableParameters = 38;
// "vibratoMode" fills all six slots, so a full list has no null after its last text.
constexpr int kMaxChoices = 6;

// Index i means the same drawbar here, in the lower IDs, in the names and in the default
// registrations, running from 16' to 1'. Reordering one array alone would attach wrong names or
// defaults to IDs.
inline constexpr std::array<const char*, qrv::kNumDrawbars> kDrawbarParamIds {
    "drawbar16", "drawbar5_13", "drawbar8", "drawbar4", "drawbar2_23", "drawbar2", "drawbar1_35", "drawbar1_13", "drawbar1"
};
inline constexpr std::array<const char*, qrv::kNumDrawbars> kLowerDrawbarParamIds {
    "lowerDrawbar16", "lowerDrawbar5_13", "lowerDrawbar8", "lowerDrawbar4", "lowerDrawbar2_23",
    "lowerDrawbar2", "lowerDrawbar1_35", "lowerDrawbar1_13", "lowerDrawbar1"
};
inline constexpr std::array<const char*, qrv::kNumDrawbars> kDrawbarNames {
    "16'", "5 1/3'", "8'", "4'", "2 2/3'", "2'", "1 3/5'", "1 1/3'", "1'"
};
// Drawbar steps 0..8, in the order of the ID arrays; the table takes the upper manual's defaults
// from here and the lower's from kDefaultLowerB.
inline constexpr std::array<int, qrv::kNumDrawbars> kDefaultUpperB { 8, 8, 8, 0, 0, 0, 0, 0, 0 };
inline constexpr std::array<int, qrv::kNumDrawbars> kDefaultLowerB { 8, 3, 8, 0, 0, 0, 0, 0, 0 };
inline constexpr std::array<int, qrv::kNumDrawbars> kDefaultLowerASharp { 0, 0, 0, 8, 0, 8, 0, 0, 0 };

enum class Kind { integer, boolean, choice, decimal };
enum class ValueText { standard, reverbSeconds, spreadDegrees };

// One row of the table. The builders fill it by position, so a field added or moved here must be
// matched in all of them. Numbers are floats whatever the kind, which lets one row type serve
// switches, choices and continuous values.
struct Entry
{
    const char* id;
    const char* name;        // the display name, or its first part when nameSuffix is set
    // Null except for the manual drawbars, where "Upper Drawbar " and "16'" together make the
    // name; the first part brings its own trailing space.
    const char* nameSuffix;
    Kind kind;
    float minValue;
    // Inclusive; for a choice this is the index of the last text.
    float maxValue;
    float step;
    // In the parameter's own units, not normalised: "masterTune" holds 440, within 430..450.
    float defaultValue;
    // Filled from the front, with null in the slots left over; all null for kinds other than
    // choice.
    std::array<const char*, kMaxChoices> choices;
    ValueText valueText;
};

namespace detail
{
// i must be 0..8; since kTable is a constant, an index outside the arrays stops compilation
// instead of reading past them.
constexpr Entry drawbar (bool lower, int i)
{
    return { lower ? kLowerDrawbarParamIds[(size_t) i] : kDrawbarParamIds[(size_t) i],
             lower ? "Lower Drawbar " : "Upper Drawbar ", kDrawbarNames[(size_t) i],
             Kind::integer, 0.0f, 8.0f, 1.0f,
             (float) (lower ? kDefaultLowerB[(size_t) i] : kDefaultUpperB[(size_t) i]), {}, ValueText::standard };
}
constexpr Entry integer (const char* id, const char* name, float maxValue, float def)
{
    return { id, name, nullptr, Kind::integer, 0.0f, maxValue, 1.0f, def, {}, ValueText::standard };
}
constexpr Entry toggle (const char* id, const char* name, bool def)
{
    return { id, name, nullptr, Kind::boolean, 0.0f, 1.0f, 1.0f, def ? 1.0f : 0.0f, {}, ValueText::standard };
}
// def is a zero-based index into texts: 1 for "rotarySpeed" selects "CHORALE (Slow)". It is not
// checked against the number of texts.
constexpr Entry choice (const char* id, const char* name, int def, std::array<const char*, kMaxChoices> texts)
{
    int count = 0;
    // The bound is tested first, because a full list has no null to stop at.
    while (count < kMaxChoices && texts[(size_t) count] != nullptr)
        ++count;
    // Three texts give the range 0..2, so adding a text widens the range by itself.
    return { id, name, nullptr, Kind::choice, 0.0f, (float) (count - 1), 1.0f, (float) def, texts, ValueText::standard };
}
constexpr Entry decimal (const char* id, const char* name, float lo, float hi, float step, float def,
                        ValueText text = ValueText::standard)
{
    return { id, name, nullptr, Kind::decimal, lo, hi, step, def, {}, text };
}
} // namespace detail

// Declaration order is the host's parameter order.
inline constexpr std::array<Entry, kNumParameters> kTable {{
    detail::drawbar (false, 0), detail::drawbar (false, 1), detail::drawbar (false, 2),
    detail::drawbar (false, 3), detail::drawbar (false, 4), detail::drawbar (false, 5),
    detail::drawbar (false, 6), detail::drawbar (false, 7), detail::drawbar (false, 8),
    detail::drawbar (true, 0), detail::drawbar (true, 1), detail::drawbar (true, 2),
    detail::drawbar (true, 3), detail::drawbar (true, 4), detail::drawbar (true, 5),
    detail::drawbar (true, 6), detail::drawbar (true, 7), detail::drawbar (true, 8),
    detail::integer ("pedal16", "Pedal Drawbar 16'", 8.0f, 6.0f),
    detail::integer ("pedal8", "Pedal Drawbar 8'", 8.0f, 4.0f),
    detail::toggle ("vibratoEnabled", "Vibrato Swell (Upper) On", true),
    detail::toggle ("vibratoLowerEnabled", "Vibrato Great (Lower) On", false),
    detail::choice ("vibratoMode", "Vibrato / Chorus Mode", 5, { "V1", "V2", "V3", "C1", "C2", "C3" }),
    detail::toggle ("percEnabled", "Percussion On", true),
    detail::toggle ("percSoft", "Percussion Soft Volume", false),
    detail::toggle ("percFast", "Percussion Fast Decay", true),
    detail::toggle ("percThird", "Percussion 3rd Harmonic", true),
    detail::decimal ("keyClick", "Key Click Level", 0.0f, 1.0f, 0.01f, 0.26f),
    detail::decimal ("clickColor", "Key Click Color (Wood <-> Palladium)", 0.0f, 1.0f, 0.01f, 0.43f),
    detail::decimal ("clickScrub", "Key Click Oiled-Busbar Scrub Span", 0.0f, 1.0f, 0.01f, 0.5f),
    detail::decimal ("clickRelease", "Key Click Release (Key-Up Scrub)", 0.0f, 1.0f, 0.01f, 0.55f),
    detail::decimal ("velToClick", "Velocity to Contact Closure Speed", 0.0f, 1.0f, 0.01f, 0.65f),
    detail::decimal ("leakage", "Tonewheel Leakage Level", 0.0f, 1.0f, 0.01f, 0.45f),
    detail::decimal ("leakTone", "Leakage Tone (Warm <-> Bright)", 0.0f, 1.0f, 0.01f, 0.47f),
    detail::decimal ("leakFloor", "Leakage Idle Motor/Wheel Floor", 0.0f, 1.0f, 0.01f, 0.58f),
    detail::decimal ("leakSpread", "Leakage Compartment Crosstalk Spread", 0.0f, 1.0f, 0.01f, 0.5f),
    detail::decimal ("masterTune", "Global Generator Tuning (Hz)", 430.0f, 450.0f, 0.1f, 440.0f),
    detail::decimal ("percNormVol", "Percussion Normal Volume Trim", 0.2f, 1.6f, 0.01f, 1.0f),
    detail::decimal ("percSoftVol", "Percussion Soft Volume Trim", 0.1f, 1.2f, 0.01f, 0.5f),
    detail::decimal ("percCutoff", "Percussion Cutoff (Decay Scale)", 0.35f, 2.0f, 0.01f, 1.0f),
    detail::toggle ("percNoDropMod", "Percussion No Volume Drop Mod", false),
    detail::toggle ("percKeep9thMod", "Percussion Keep 9th Drawbar (1') Mod", false),
    detail::decimal ("swellMin", "Swell Pedal Minimum Volume Floor", 0.0f, 0.3f, 0.001f, 0.026f),
    detail::decimal ("swellCurve", "Swell Pedal Response Curve", 0.0f, 1.0f, 0.01f, 0.5f),
    detail::decimal ("warmth", "TP-91 Tube & Console Warmth", 0.0f, 1.0f, 0.01f, 0.7f),
    detail::decimal ("drive", "TP-91 Preamp Tube Drive", 0.0f, 1.0f, 0.01f, 0.15f),
    detail::toggle ("reverbEnabled", "Spring Reverb On", true),
    detail::decimal ("reverbMix", "Spring Reverb Mix", 0.0f, 1.0f, 0.01f, 0.49f),
    detail::decimal ("reverbDecay", "Spring Reverb Dwell / Decay", 0.0f, 1.0f, 0.01f, 0.3f, ValueText::reverbSeconds),
    detail::toggle ("rotaryEnabled", "Rotary Cabinet On", true),
    detail::choice ("rotarySpeed", "Rotary Motor Speed", 1, { "STOP (Brake)", "CHORALE (Slow)", "TREMOLO (Fast)" }),
    detail::decimal ("rotaryDrive", "Rotary 6550 Tube Amp Drive", 0.0f, 1.0f, 0.01f, 0.16f),
    detail::decimal ("rotarySpread", "Rotary Stereo Mic Width", 0.0f, 1.0f, 0.01f, 0.8f, ValueText::spreadDegrees),
    detail::choice ("capacitorEra", "Vibrato LC Line & Capacitor Era", 2,
                    { "1955 Wax Box", "1958 Metal LC", "1965 Red Mylar", "Modern Poly Lab" }),
    detail::decimal ("preampTone", "TP-91 R40 Treble Tone Control", 0.0f, 1.0f, 0.01f, 0.85f),
    detail::toggle ("pedalDryMod", "Pedal Dry Solid Bass Mod", false),
    detail::toggle ("reverbStationaryAux", "Reverb Stationary Aux (Tone Cabinet)", false),
    detail::toggle ("rotaryDiffuser", "Rotary Horn Conical Diffuser", true),
    detail::choice ("rotaryPulley", "Rotary Upper Horn Pulley", 1,
                    { "Slow (370 RPM)", "Normal OEM (400 RPM)", "Fast (430 RPM)" }),
    detail::toggle ("rotaryModelRc2", "Rotary RC-2 Power Amp Mode", false),
    detail::choice ("rotaryRoomType", "Rotary 3D Acoustic Room", 1, { "Iso Booth", "Wood Studio", "Jazz Club", "Sanctuary" }),
    detail::choice ("rotaryPlacement", "Rotary Cabinet Boundary Placement", 0, { "Free Field", "Wall", "Corner" }),
    detail::decimal ("rotaryRoomAmount", "Rotary 3D Room Amount", 0.0f, 1.0f, 0.005f, 0.1f),
    detail::choice ("consoleOutputMode", "Console Output Routing (Half-Moon)", 2,
                    { "MAIN (Stationary Clean + Reverb)", "ENSEMBLE (Stationary + Rotary)", "ECHO (Rotary Cabinet)" }),
    detail::decimal ("masterGain", "Master Volume (Swell)", 0.0f, 1.0f, 0.001f, 0.82f),
}};

// Declaration position of an ID, -1 when there is none. Use it in constant expressions so the
// audio thread never searches by string.
constexpr int indexOf (std::string_view id)
{
    // Compares characters, not pointers, and case matters. The first match wins, so a duplicated
    // ID would hide the later row.
    for (int i = 0; i < kNumParameters; ++i)
        if (id == kTable[(size_t) i].id)
            return i;
    return -1;
}

// The entry at a declaration position, as a constant: `kEntry<indexOf ("reverbMix")>`. An ID the
// table lacks has no position and does not compile.
template <int index>
inline constexpr const Entry& kEntry = kTable[(size_t) index];
// In the parameter's own units, as in the table.
template <int index>
inline constexpr float kDefault = kEntry<index>.defaultValue;
template <int index>
inline constexpr bool kDefaultOn = kEntry<index>.defaultValue != 0.0f;
// The cast drops any fraction, so this suits integers and choices: "vibratoMode" gives 5, but
// "reverbMix" at 0.49 would give 0.
template <int index>
inline constexpr int kDefaultInt = (int) kEntry<index>.defaultValue;

// Copied from the table, so this part of the cache order follows declaration order without upkeep.
inline constexpr std::array<const char*, kNumRtCoreParameters> kAllRtParamIds = []
{
    std::array<const char*, kNumRtCoreParameters> ids {};
    for (int i = 0; i < kNumRtCoreParameters; ++i)
        ids[(size_t) i] = kTable[(size_t) i].id;
    return ids;
}();

// The rest of the cache order: declaration order, except that "reverbStationaryAux" follows "reverbDecay".
inline constexpr std::array<const char*, kNumRtExtraParameters> kExtraRtParamIds {
    "reverbEnabled", "reverbMix", "reverbDecay", "reverbStationaryAux", "rotaryEnabled", "rotarySpeed",
    "rotaryDrive", "rotarySpread", "capacitorEra", "preampTone", "pedalDryMod", "rotaryDiffuser",
    "rotaryPulley", "rotaryModelRc2", "rotaryRoomType", "rotaryPlacement", "rotaryRoomAmount",
    "consoleOutputMode", "masterGain"
};

// Upper drawbars first, then lower, then the rest in an order of its own that does not follow the
// table. An index into this list is therefore not a declaration position; indexOf converts an ID
// to one.
inline constexpr std::array<const char*, kNumLearnableParameters> kLearnableParamIds = []
{
    // Size 38 - 2 * 9 = 20: adding an ID here needs kNumLearnableParameters raised too, or the
    // list does not compile.
    constexpr std::array<const char*, kNumLearnableParameters - 2 * qrv::kNumDrawbars> others {
        "pedal16", "pedal8", "rotaryEnabled", "vibratoEnabled", "vibratoLowerEnabled", "vibratoMode",
        "percEnabled", "percSoft", "percFast", "percThird", "rotarySpeed", "reverbEnabled", "reverbDecay",
        "reverbMix", "masterGain", "drive", "warmth", "keyClick", "leakage", "rotaryDrive"
    };
    std::array<const char*, kNumLearnableParameters> ids {};
    // Runs through all three loops, reaching 9, 18 and finally 38, which fills ids exactly.
    size_t n = 0;
    for (auto* id : kDrawbarParamIds) ids[n++] = id;
    for (auto* id : kLowerDrawbarParamIds) ids[n++] = id;
    for (auto* id : others) ids[n++] = id;
    return ids;
}();

// The spring tank's decay time for a "reverbDecay" value: value text and tail length share it.
constexpr float reverbDecaySeconds (float decay) { return 1.1f + 4.9f * decay; }
} // namespace ParameterSet
