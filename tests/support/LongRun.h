#pragma once

#include "support/SignalMeasure.h"

#include <algorithm>
#include <array>
#include <cstdint>

// Long stability runs of the effects: a minute of full-scale noise at every rate a host may choose, generated
// and checked a block at a time because a minute at 192 kHz is too much to hold in memory for every case.
namespace qrvtest
{
constexpr std::array<double, 6> kStabilityRates { 11025.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
constexpr double kStabilityRunSeconds = 60.0;

// Uniform white noise in -1..1 from a fixed seed (xorshift32).
class NoiseStream
{
public:
    explicit NoiseStream (std::uint32_t seed) : state (seed * 2654435761u + 0x9e3779b9u) {}

    void fill (float* x, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            x[i] = (float) (state >> 8) * (2.0f / 16777216.0f) - 1.0f;
        }
    }

private:
    std::uint32_t state;
};

// Running record of an output: its non-finite and subnormal samples and its peak.
struct OutputWatch
{
    FiniteReport report;
    double peak = 0.0;

    void add (const float* x, int n)
    {
        const auto r = checkFinite (x, n);
        report.nans += r.nans;
        report.infs += r.infs;
        report.subnormals += r.subnormals;
        peak = std::max (peak, peakAbs (x, n));
    }
};
} // namespace qrvtest
