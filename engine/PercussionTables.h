#pragma once

#include "engine/OrganConstants.h"

#include <array>
#include <cstddef>

namespace qrv
{
// Measured percussion level along the generator (wheel index -> gain): the keyer's output follows
// the pickup and filter response of the tapped wheels, not a flat line.
struct PercussionKnot
{
    int wheel;
    float gain;
};

constexpr std::array<PercussionKnot, 11> kKnots { {
    { 24, 0.686f }, { 31, 0.735f }, { 36, 0.695f }, { 43, 0.915f }, { 48, 1.0f }, { 55, 1.045f },
    { 60, 1.29f }, { 67, 0.99f }, { 72, 1.125f }, { 79, 1.035f }, { 84, 0.96f },
} };

// Linear between knots, held flat below the first and above the last.
constexpr float percussionKnotGain (int wheel) noexcept
{
    if (wheel <= kKnots.front().wheel) return kKnots.front().gain;
    for (std::size_t i = 1; i < kKnots.size(); ++i)
    {
        if (wheel <= kKnots[i].wheel)
        {
            const auto& a = kKnots[i - 1];
            const auto& b = kKnots[i];
            const float t = (float) (wheel - a.wheel) / (float) (b.wheel - a.wheel);
            return a.gain + t * (b.gain - a.gain);
        }
    }
    return kKnots.back().gain;
}

// The knot gain of every wheel, worked out once at compile time.
constexpr std::array<float, kNumWheels> makePercussionWheelGains() noexcept
{
    std::array<float, kNumWheels> gains {};
    for (int i = 0; i < kNumWheels; ++i)
        gains[(std::size_t) i] = percussionKnotGain (i);
    return gains;
}
constexpr std::array<float, kNumWheels> kPercussionWheelGains = makePercussionWheelGains();
} // namespace qrv
