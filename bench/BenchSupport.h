#pragma once

#include <benchmark/benchmark.h>

// Real-time factor: seconds of audio rendered per second of CPU. Call once after the timing loop.
inline void reportRealTimeFactor (benchmark::State& state, double sampleRate, int samplesPerIteration)
{
    const double audioSeconds = (double) samplesPerIteration / sampleRate;
    state.counters["realtime_x"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsIterationInvariantRate);
    // A rate of (samples x 1e-9) per second, inverted, reads as nanoseconds per sample.
    state.counters["ns_per_sample"] = benchmark::Counter ((double) samplesPerIteration * 1e-9,
                                                          benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
