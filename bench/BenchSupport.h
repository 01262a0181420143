#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

// Real-time factor: seconds of audio rendered per second of CPU. Call once after the timing loop.
inline void reportRealTimeFactor (benchmark::State& state, double sampleRate, int samplesPerIteration)
{
    const double audioSeconds = (double) samplesPerIteration / sampleRate;
    state.counters["realtime_x"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsIterationInvariantRate);
    // A rate of (samples x 1e-9) per second, inverted, reads as nanoseconds per sample.
    state.counters["ns_per_sample"] = benchmark::Counter ((double) samplesPerIteration * 1e-9,
                                                          benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A three-note chord of 4096 samples played in a loop: the input of the effect benchmarks.
class LoopedChord
{
public:
    LoopedChord (double sampleRate, const std::array<double, 3>& hz) : samples (4096)
    {
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const double t = (double) i / sampleRate;
            samples[i] = (float) (0.2 * std::sin (2.0 * M_PI * hz[0] * t) + 0.2 * std::sin (2.0 * M_PI * hz[1] * t)
                                  + 0.1 * std::sin (2.0 * M_PI * hz[2] * t));
        }
    }

    // The next n samples of the loop.
    void fill (float* out, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            out[i] = samples[readPos];
            readPos = (readPos + 1) % samples.size();
        }
    }

private:
    std::vector<float> samples;
    size_t readPos = 0;
};
