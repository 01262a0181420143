#pragma once

#include <array>
#include <cstddef>

// Fixed figures of the rotary cabinet: rotor speeds and inertia, microphone models, placements and rooms.
namespace qrv
{
// Control ranges: speed modes STOP/SLOW/FAST, three pulleys, three microphone models, four rooms, three placements.
constexpr int kRotorSpeedStop = 0;
constexpr int kRotorSpeedFast = 2;
constexpr int kNumPulleys = 3;
constexpr int kNumMicModels = 3;
constexpr int kNumRoomTypes = 4;
constexpr int kNumPlacements = 3;

// Steady rotor speeds in revolutions per second; the horn's are scaled by the pulley factor.
constexpr double kHornSlowHz = 0.75;
constexpr double kHornFastHz = 6.0;
constexpr double kDrumSlowHz = 0.5;
constexpr double kDrumFastHz = 5.25;
constexpr std::array<double, kNumPulleys> kPulleyFactors { 0.925, 1.0, 1.075 };

// Two cascaded lags model belt slip and rotor inertia: first stage, second stage, in seconds.
struct RotorTimeConstants
{
    double accelerate1, accelerate2, decelerate1, decelerate2;
};

struct RotorInertia
{
    RotorTimeConstants horn, drum;
};

// RC-1 and RC-2 share rotors; the RC-3's heavier drum spins up and coasts down more slowly.
constexpr RotorInertia kStandardRotors { { 0.14, 0.24, 0.24, 0.42 }, { 0.7, 1.35, 1.15, 1.85 } };
constexpr RotorInertia kRc3Rotors { { 0.14, 0.24, 0.18, 0.32 }, { 0.85, 1.65, 3.2, 5.6 } };

// Where each rotor starts and where the angles start.
constexpr double kHornInitialAngle = 0.0;
constexpr double kDrumInitialAngle = 0.25;

// Published until the first block has run.
constexpr float kHornInitialPublishedHz = 0.78f;
constexpr float kDrumInitialPublishedHz = 0.68f;

// The cabinet renders in chunks of up to this many samples, one stage after the other, so that the work of
// neighbouring samples can overlap; the line lengths and delays below leave room for a whole chunk.
constexpr int kCabinetChunk = 64;

// Delay line lengths: seconds at the sample rate, and a floor for very low rates.
struct LineLength
{
    double seconds;
    int minimum;
};
constexpr LineLength kRotorLineLength { 0.018, 512 };
constexpr LineLength kEarlyLineLength { 0.08, 1024 };
constexpr LineLength kLateLineLength { 0.145, 2048 };
constexpr int kNumRotorLines = 5;
constexpr int kNumRoomLines = 4;

// Sound paths from the rotors to the microphones, in seconds: 0.8 ms close up, 2.2 ms at full distance, the
// cabinet-wall reflections later still; each path's delay swings by its depth as the rotor turns.
constexpr double kMicDelayNear = 0.0008;
constexpr double kMicDelayPerDistance = 0.0014;
constexpr double kHornDirectDepth = 0.0004;
constexpr double kHornReflection1Lag = 0.00153, kHornReflection1Depth = 0.00028;
constexpr double kHornReflection2Lag = 0.0031, kHornReflection2Depth = 0.00022;
constexpr double kDrumDirectDepth = 0.0003;
constexpr double kDrumReflectionLag = 0.00195, kDrumReflectionDepth = 0.00018;
constexpr double kLongestRotorPath = kMicDelayNear + kMicDelayPerDistance + kHornReflection2Lag + kHornReflection2Depth;

// Microphone models: 0 "57+421", 1 "U67", 2 "R-121".
struct MicModelSpec
{
    float facingLowpassHz;      // horn facing the capsule
    float facingDistanceOffset; // the low-pass falls by 10 % per unit of distance past this point
    float hornResonanceBoost;   // e0, at 1850 Hz
    float hornCornerHz;
    float hornGainBase, hornGainFacing; // gH = base + facing * v * f
    float hornCos2Phi;
    float reflectionScale;      // times the distance-dependent reflection gain
    float drumLowBase, drumLowProximity, drumLowProximityOffset; // G1 = base + slope * (p - offset)
    float drumHighBase, drumHighProximity;                       // G2 = base + slope * p
    float crossReflection;      // k54
    float farReflection;        // q
    float colourHz, colourK;
    float colourBand, colourBandProximityShare; // band gain = colourBand * (1 - share + share * p)
    float colourHigh;
    float colourSaturation;     // y += s * y * |y|: the valve preamp of the condenser
    float outputHighPassHz;
    float outputGain;
};

// One row per model, in the field order above.
constexpr std::array<MicModelSpec, kNumMicModels> kMicModelSpecs { {
    { 7600.0f, 0.25f, 0.36f, 5250.0f, 1.14f, 0.38f, 0.06f, 1.0f,  1.0f, 0.08f, 0.66f, 1.0f, 0.0f,   0.45f, 0.398f, 3150.0f, 0.95f, 0.1f, 0.0f, 0.0f, 0.0f, 38.0f, 0.84f },
    { 9600.0f, 0.0f, 0.28f, 6800.0f, 1.16f, 0.28f, 0.03f, 1.04f, 1.06f, 0.0f, 0.0f,   1.0f, 0.0f,   0.54f, 0.68f, 4750.0f, 1.0f, 0.18f, 0.0f, 0.08f, 0.035f, 30.0f, 0.8148f },
    { 6200.0f, 0.0f, 0.30f, 4450.0f, 1.1f,  0.34f, 0.18f, 1.12f, 1.04f, 0.1f, 0.0f,   1.04f, 0.05f, 0.38f, 0.85f, 220.0f, 1.1f,  0.14f, 0.55f, 0.0f, 0.0f, 36.0f, 0.84f },
} };

// Cabinet placements: 0 FREE, 1 WALL, 2 CORNER.
struct PlacementSpec
{
    float boundaryBassGain;  // bass build-up from the nearby boundaries
    float boundaryLowpassHz;
    std::array<float, 3> earlyDelayFactors; // early reflections 1 to 3 arrive sooner (or later) near walls
    std::array<float, 3> earlyGains;        // b1, b2, b3
    bool cornerReflection;
};

constexpr std::array<PlacementSpec, kNumPlacements> kPlacementSpecs { {
    { 0.0f, 165.0f, { 1.0f, 1.0f, 1.0f }, { 0.38f, 0.4f, 0.4f }, false },
    { 0.22f, 165.0f, { 0.86f, 1.0f, 1.0f }, { 0.46f, 0.4f, 0.4f }, false },
    { 0.42f, 175.0f, { 0.8f, 0.84f, 1.12f }, { 0.52f, 0.48f, 0.36f }, true },
} };

// Rooms: 0 BOOTH, 1 STUDIO, 2 CLUB, 3 HALL; ten figures per room.
struct RoomSpec
{
    float rt60Seconds;
    float earlyLowpassHz;
    float lateDampingHz;
    std::array<float, 4> earlyDelaySeconds;
    float lateSize;
    float earlyLevel;
    float lateLevel;
};

constexpr std::array<RoomSpec, kNumRoomTypes> kRoomSpecs { {
    { 0.17f, 2400.0f, 2800.0f, { 0.0112f, 0.0154f, 0.0179f, 0.0213f }, 0.68f, 0.16f, 0.11f },
    { 0.46f, 3600.0f, 3800.0f, { 0.0168f, 0.0234f, 0.0271f, 0.0328f }, 1.0f, 0.19f, 0.14f },
    { 0.68f, 3100.0f, 3400.0f, { 0.0214f, 0.0298f, 0.0342f, 0.0265f }, 1.24f, 0.20f, 0.15f },
    { 1.2f, 3500.0f, 3700.0f, { 0.0295f, 0.0412f, 0.0468f, 0.0542f }, 1.58f, 0.21f, 0.16f },
} };

// Late network line lengths in seconds at room size 1, and their slow modulation.
constexpr std::array<float, kNumRoomLines> kLateDelaySeconds { 0.0293f, 0.0379f, 0.0471f, 0.0593f };
constexpr double kLateModulationHz = 0.41;
constexpr double kLateModulationSeconds = 0.00026;

// The right microphone hears each early reflection later by these times the stereo width; the corner's
// extra reflection travels the first two paths plus this.
constexpr std::array<float, kNumRoomLines> kEarlyRightLagSeconds { 0.00113f, 0.0018f, 0.0018f, 0.00147f };
constexpr float kCornerExtraSeconds = 0.0029f;

// Longest early reflection over every room and placement, right microphone at full width included.
constexpr double longestEarlyReflection() noexcept
{
    double longest = 0.0;
    for (const RoomSpec& room : kRoomSpecs)
        for (const PlacementSpec& place : kPlacementSpecs)
        {
            for (std::size_t j = 0; j < kNumRoomLines; ++j)
            {
                const double factor = j < 3 ? place.earlyDelayFactors[j] : 1.0;
                const double t = room.earlyDelaySeconds[j] * factor + kEarlyRightLagSeconds[j];
                longest = t > longest ? t : longest;
            }
            const double corner = room.earlyDelaySeconds[0] * place.earlyDelayFactors[0]
                                + room.earlyDelaySeconds[1] * place.earlyDelayFactors[1] + kCornerExtraSeconds;
            longest = place.cornerReflection && corner > longest ? corner : longest;
        }
    return longest;
}

// Shortest late-network read over every room, modulation included.
constexpr double shortestLateRead() noexcept
{
    double shortest = 1.0;
    for (const RoomSpec& room : kRoomSpecs)
    {
        const double t = room.lateSize * kLateDelaySeconds[0] - kLateModulationSeconds;
        shortest = t < shortest ? t : shortest;
    }
    return shortest;
}

// Samples left between a line's end and a path of `seconds`, at the worst rate: the one where the line
// stops growing with the rate (below it the line keeps its minimum length while the path shrinks).
constexpr double worstLineMargin (const LineLength& line, double seconds) noexcept
{
    return line.minimum * (1.0 - seconds / line.seconds);
}
} // namespace qrv
