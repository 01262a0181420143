#pragma once

#include <array>
#include <cstdint>

#include "engine/OrganConstants.h"
#include "engine/ParameterTable.h"
#include "engine/WheelTables.h"
#include "ui3d/core/OrbitInput3D.h"

// The generator as the TONEWHEELS tab draws it: compartments, terminal slots, gear pairs and the fixed
// captions. Wheel facts (gear ratios, factory levels, terminal order) come from the engine's tables.
namespace qrv::ui3d::generator
{
constexpr int kCompartments = 24;
constexpr int kSlotsPerCompartment = 4;
constexpr int kTerminals = kCompartments * kSlotsPerCompartment;  // 92 wired terminals and four spare
constexpr int kGearPairs = 12;
constexpr int kEmptyCompartment = 23;

constexpr std::array<float, kNumNoteClasses> makeGearRatios()
{
    std::array<float, kNumNoteClasses> ratios {};
    for (int i = 0; i < kNumNoteClasses; ++i)
        ratios[(std::size_t) i] = (float) kTonewheelGearRatios[(std::size_t) i];
    return ratios;
}

// The engine's bakelite order padded with the empty slots of compartments 22 and 23.
constexpr std::array<std::uint8_t, kTerminals> makeTerminalMap()
{
    std::array<std::uint8_t, kTerminals> map {};
    for (std::size_t j = 0; j < kBakeliteStripOrder.size(); ++j)
        map[j] = kBakeliteStripOrder[j];
    return map;
}

// Speed of each pitch class's gear pair against the motor shaft.
inline constexpr std::array<float, kNumNoteClasses> kGearRatios = makeGearRatios();
// Wheel number (1..91, 0 = empty) at terminal j = 4 x compartment + slot; in runs of 24 the four strips.
inline constexpr std::array<std::uint8_t, kTerminals> kTessiverTerminals = makeTerminalMap();
// Pitch class of the gear pair that sits at each of the twelve compartment pairs.
inline constexpr std::array<std::uint8_t, kGearPairs> kPhysicalGearPitchClass { 5, 10, 3, 8, 1, 6, 11, 4, 9, 2, 7, 0 };

constexpr int wheelAtTerminal (int terminal) noexcept
{
    if (terminal < 0 || terminal >= kTerminals)
        return -1;
    const int number = kTessiverTerminals[(std::size_t) terminal];
    return number >= 1 && number <= kNumWheels ? number - 1 : -1;
}

constexpr OrbitAngles3D kChassisDefaultCamera { -0.28f, 0.52f, 1.0f }, kCutawayDefaultCamera { 0.88f, 0.26f, 1.0f };
constexpr OrbitLimits3D kChassisOrbitLimits { 0.08f, 1.32f, 0.68f, 1.85f, -2.85f, 2.85f };
constexpr OrbitLimits3D kCutawayOrbitLimits { -0.42f, 1.18f, 0.72f, 1.75f };
// The chassis turns in float within its yaw limit; the cutaway turns right round, its yaw wrapped in double.
constexpr OrbitWidthSpeeds3D kChassisDragSpeeds { 0.42f, 140.0f, 1.45f, 1.15f };
constexpr OrbitWidthSpeeds3D kCutawayDragSpeeds { 0.42f, 140.0f, 1.65, 1.15f };
// Both cameras zoom alike; the drags follow the width above, so only the wheel reads these.
constexpr OrbitSpeeds3D kWheelSpeeds { 0.0f, 0.0f, 0.45f, 0.0001f };

// Corner radii of the opaque panels the view paints its backgrounds around.
constexpr float kDockCorner = 4.0f, kBarGraphCorner = 3.0f, kFooterCorner = 3.5f;

constexpr float kTrimMinDb = -12.0f, kTrimMaxDb = 6.0f;
constexpr float kBarScaleTop = 2.5f;  // a harmonic scale at the top of the bar graph
inline constexpr const ParameterSet::Entry& kMasterTune = ParameterSet::kEntry<ParameterSet::indexOf ("masterTune")>;
constexpr float kTuneMinHz = kMasterTune.minValue, kTuneMaxHz = kMasterTune.maxValue;
constexpr float kTuneReferenceHz = (float) kGearingTuneHz;  // the tune the default wheel frequencies sound at
// Dock sliders CLICK, SCRUB, LEAK at their factory settings.
inline constexpr std::array<float, 3> kDefaultLevels { ParameterSet::kDefault<ParameterSet::indexOf ("keyClick")>,
                                                       ParameterSet::kDefault<ParameterSet::indexOf ("clickScrub")>,
                                                       ParameterSet::kDefault<ParameterSet::indexOf ("leakage")> };

inline constexpr std::array<const char*, kNumNoteClasses> kNoteNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
inline constexpr std::array<const char*, 4> kPresetNames { "'58 MYLAR", "'55 WAX", "ROAD-WORN", "LAB FLAT" };
inline constexpr std::array<const char*, 4> kPresetShortNames { "'58 MYL", "'55 WAX", "WORN", "FLAT" };
inline constexpr std::array<std::uint32_t, 4> kPresetAccents { 0xffc93236, 0xffcc984c, 0xff8c5d2b, 0xff9aa6b5 };
inline constexpr std::array<const char*, 3> kRoofNames { "ROOF: CUTAWAY", "ROOF: FULL", "ROOF: X-RAY" };
inline constexpr std::array<const char*, 3> kRoofShortNames { "CUTAWAY", "FULL", "X-RAY" };
inline constexpr std::array<const char*, 5> kZoneTitles { "Z1 PEDAL", "Z2 CU-RING", "Z3 REACTOR", "Z4 .255uF", "Z5 LC" };
inline constexpr std::array<const char*, 4> kStripTitles { "STRIP 1 (C1-6)", "STRIP 2 (C7-12)", "STRIP 3 (C13-18)", "STRIP 4 (C19-24)" };
inline constexpr std::array<const char*, 4> kStripLabels { "T1-24", "T25-48", "T49-72", "T73-96" };
} // namespace qrv::ui3d::generator
