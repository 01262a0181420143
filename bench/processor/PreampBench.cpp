#include "BenchSupport.h"
#include "processor/Tp91Preamp.h"

#include <array>
#include <cmath>

// The TP-91 stage on a chord-like signal at 48 kHz in 512-sample slices, with the swell pedal and
// drive moving (so the smoothers ramp) and the most aged tubes (ripple on), its costliest path.
static void BM_Tp91PreampSlice (benchmark::State& state)
{
    constexpr double kSampleRate = 48000.0;
    constexpr int kSlice = 512;
    std::atomic<float> masterGain { 0.82f }, drive { 0.6f }, warmth { 0.7f }, swellMin { 0.026f }, swellCurve { 0.5f }, tone { 0.85f };
    Tp91Preamp preamp;
    preamp.bindParameters ({ &masterGain, &drive, &warmth, &swellMin, &swellCurve, &tone });
    preamp.prepare (kSampleRate, 1.2f, 1.5f);

    std::array<float, kSlice> source {}, ch0 {}, ch1 {}, dry {}, percussion {};
    for (int i = 0; i < kSlice; ++i)
    {
        const double t = i / kSampleRate;
        source[(size_t) i] = (float) (0.2 * std::sin (2.0 * 3.14159265 * 261.6 * t) + 0.2 * std::sin (2.0 * 3.14159265 * 329.6 * t));
        dry[(size_t) i] = (float) (0.1 * std::sin (2.0 * 3.14159265 * 392.0 * t));
        percussion[(size_t) i] = (float) (0.05 * std::sin (2.0 * 3.14159265 * 784.0 * t));
    }
    const MotorSliceOutput motor { 1.0f, 0.0f, 0.0f, false };
    int block = 0;
    for (auto _ : state)
    {
        masterGain.store ((block & 1) != 0 ? 0.7f : 0.82f, std::memory_order_relaxed);
        ++block;
        ch0 = source;
        preamp.updateSmootherTargets();
        preamp.beginBlock (2);
        preamp.processSlice (ch0.data(), ch1.data(), dry.data(), percussion.data(), kSlice, motor, 0.3f, 1.2f, 1.5f);
        benchmark::DoNotOptimize (ch0.data());
        benchmark::ClobberMemory();
    }
    reportRealTimeFactor (state, kSampleRate, kSlice);
}
BENCHMARK (BM_Tp91PreampSlice);
