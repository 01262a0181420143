/*
 * Turns the leakage controls into coupling amounts, then spreads each driven wheel's level over
 * related wheels. leakageCoupling has to run first, since accumulateCrosstalk reads both its
 * amounts and its precomputed attenuation table. Sources are walked in terminal order, so the loop
 * index gives the strip position directly and the order table gives the wheel. The idle hum is
 * computed separately and shares only the floor control's scaling.
 */
#include "engine/WheelLeakage.h"

#include "engine/LeakageTables.h"
#include "engine/WheelTables.h"

#include <algorithm>
#include <cmath>

namespace qrv
{
namespace
{
constexpr int kLastUnattenuatedWheel = 34;
constexpr float kDefaultFloor = 0.45f; // the floor control's neutral position

float clamp01 (float v) noexcept { return std::clamp (v, 0.0f, 1.0f); }

bool isWheel (int j) noexcept { return j >= 0 && j < kNumWheels; }

int stripOf (int terminal) noexcept { return terminal / kTerminalsPerStrip; }

// Wheel index at a terminal, or -1 where the terminal lies outside the strips or on another strip
// than `terminal`: the first and last terminals have neighbours on one side only.
int neighbourWheel (int terminal, int offset) noexcept
{
    // The negative test matters because integer division rounds toward zero: terminal -1 would
    // otherwise count as strip 0.
    const int t = terminal + offset;
    if (t < 0 || t >= kNumWheels || stripOf (t) != stripOf (terminal)) return -1;
    return (int) kBakeliteStripOrder[(size_t) t] - 1;
}

void addRelated (WheelDrives& leaked, int target, float amount, const WheelDrives& attenuation) noexcept
{
    // Callers pass source plus offset unchecked; targets beyond either end of the generator are
    // dropped here.
    if (isWheel (target))
        leaked[(size_t) target] += amount * attenuation[(size_t) target];
}
} // namespace

LeakageCoupling leakageCoupling (float level, float tone, float floor, float spread, int activeKeys) noexcept
{
    // Level 0.5 gives 0.5 * 0.71 = 0.355, while level 1 stays 1.
    const float shaped = level * (0.42f + 0.58f * level);
    // Each wheel's leakage shrinks as keys are added: one key gives 1, ten give 1 / sqrt (4.15),
    // about 0.49. Counts below 1 are treated as 1.
    const float crowd = 1.0f / std::sqrt (1.0f + 0.35f * (float) (std::max (activeKeys, 1) - 1));
    LeakageCoupling c;
    c.octave = 0.044f * shaped * crowd;
    c.spread = c.octave * 2.0f * spread;
    // The constant 0.00105 keeps some bass floor even at level 0; only the floor control takes it
    // to zero.
    c.floor = floor / kDefaultFloor * (0.00105f + 0.008f * shaped) * crowd;
    c.toneSlope = std::max (0.12f, 1.35f - tone);
    for (int j = 0; j < kNumWheels; ++j)
        c.attenuation[(size_t) j] = leakageAttenuation (j, c.toneSlope);
    return c;
}

float leakageAttenuation (int wheel, float toneSlope) noexcept
{
    if (wheel <= kLastUnattenuatedWheel) return 1.0f;
    // At slope 1, wheel index 90 has y = 56 and receives about 0.037 of its crosstalk.
    const float y = (float) (wheel - kLastUnattenuatedWheel) * toneSlope;
    return 1.0f / (1.0f + 0.095f * y + 0.0065f * y * y);
}

// Adds to what `leaked` already holds, so the caller sets its starting values. It must be a
// different array from `drive`, or leakage would itself leak further.
void accumulateCrosstalk (const WheelDrives& drive, WheelDrives& leaked, const LeakageCoupling& c) noexcept
{
    for (int t = 0; t < kNumWheels; ++t)
    {
        const int source = (int) kBakeliteStripOrder[(size_t) t] - 1;
        const float a = drive[(size_t) source];
        if (a <= 0.0f) continue;

        for (const auto& r : kOctaveLeakage)
            addRelated (leaked, source + r.offset, c.octave * a * r.weight, c.attenuation);

        if (source >= kBassFloorFirstSource)
        {
            const int noteClass = source % 12;
            const bool boosted = noteClass == kBassFloorBoostedClass;
            leaked[(size_t) noteClass] += c.floor * a * kBassFloorLowestOctave * (boosted ? kBassFloorBLowestBoost : 1.0f);
            leaked[(size_t) noteClass + 12] += c.floor * a * kBassFloorSecondOctave * (boosted ? kBassFloorBSecondBoost : 1.0f);
            // The second test keeps this octave strictly below the source: source 26 would hit
            // itself and is skipped, source 38 feeds 26.
            if (noteClass < kBassFloorThirdOctaveClasses && noteClass + 24 < source)
                leaked[(size_t) noteClass + 24] += c.floor * a * kBassFloorThirdOctave;
        }

        for (const auto& r : kFifthLeakage)
            addRelated (leaked, source + r.offset, c.spread * a * r.weight, c.attenuation);

        for (const auto& r : kStripNeighbourLeakage)
        {
            const int neighbour = neighbourWheel (t, r.offset);
            if (neighbour >= 0) addRelated (leaked, neighbour, c.spread * a * r.weight, c.attenuation);
        }

        if (source + 1 >= kStripSecondNeighbourMinWheelNumber)
        {
            for (const auto& r : kStripSecondNeighbourLeakage)
            {
                const int between = neighbourWheel (t, r.offset / 2);
                const int neighbour = neighbourWheel (t, r.offset);
                // The farther neighbour is reached only across a terminal that carries a bass
                // wheel.
                if (between >= 0 && between < kNumBassWheels && neighbour >= 0)
                    addRelated (leaked, neighbour, c.spread * a * r.weight, c.attenuation);
            }
        }
    }
}

float idleHumAmount (float level, float floor, float registrationSum, float motorSpeedRatio) noexcept
{
    if (registrationSum <= 0.00001f) return 0.0f;
    // The registration factor saturates once the sum reaches about 2.22.
    const float amount = floor / kDefaultFloor * 0.0006f * level * level * clamp01 (0.45f * registrationSum) * clamp01 (motorSpeedRatio);
    return amount > 0.00001f ? amount : 0.0f;
}
} // namespace qrv
