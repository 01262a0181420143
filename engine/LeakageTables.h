#pragma once

#include <array>

// Crosstalk relations between tonewheels. Offsets are in semitones (wheel indices) from the sounding wheel.
namespace qrv
{
struct WheelRelation
{
    int offset;
    float weight;
};

// Coupling between wheels of the same note class in neighbouring octaves, which share a shaft.
constexpr std::array<WheelRelation, 4> kOctaveLeakage { { { -24, 0.06f }, { -12, 0.24f }, { 12, 0.54f }, { 24, 0.26f } } };

// Coupling between wheels a fifth (or a twelfth) apart.
constexpr std::array<WheelRelation, 4> kFifthLeakage { { { -17, 0.05f }, { -5, 0.12f }, { 7, 0.32f }, { 19, 0.16f } } };

// Capacitive coupling between adjacent terminals of a bakelite strip; offsets in terminals.
constexpr std::array<WheelRelation, 2> kStripNeighbourLeakage { { { -1, 0.07f }, { 1, 0.08f } } };
// Two terminals away couples only across the terminal of one of the twelve bass wheels.
constexpr std::array<WheelRelation, 2> kStripSecondNeighbourLeakage { { { -2, 0.05f }, { 2, 0.05f } } };
constexpr int kStripSecondNeighbourMinWheelNumber = 13;
constexpr int kNumBassWheels = 12;

// Bass floor: every wheel from index 24 on bleeds into the same note class of the two lowest octaves.
constexpr int kBassFloorFirstSource = 24;
constexpr float kBassFloorLowestOctave = 0.42f;
constexpr float kBassFloorSecondOctave = 0.28f;
constexpr float kBassFloorThirdOctave = 1.15f; // note classes C, C# and D also reach their third-octave wheel
constexpr int kBassFloorThirdOctaveClasses = 3;
constexpr int kBassFloorBoostedClass = 11;    // note class B bleeds hardest into the floor
constexpr float kBassFloorBLowestBoost = 2.15f;
constexpr float kBassFloorBSecondBoost = 1.5f;

// Idle hum picked up by the lowest wheels while the generator turns with no key down (wheel indices 3..26).
constexpr int kFirstHumWheel = 3;
constexpr std::array<float, 24> kIdleHumWeights {
    0.33393f, 1.35f, 0.42036f, 0.29071f, 1.70464f, 0.37714f, 0.2475f, 0.46357f,
    1.45714f, 0.55f, 0.42036f, 0.29071f, 0.50679f, 0.37714f, 0.2475f, 0.46357f,
    0.57679f, 0.55f, 0.42036f, 0.29071f, 0.50679f, 0.37714f, 0.2475f, 0.46357f,
};
} // namespace qrv
