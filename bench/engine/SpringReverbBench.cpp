/*
 * Times the spring reverb on noise in three cases: mix at zero, mix at 0.3, and mix at 0.3 with
 * repeated plucks. Each combination from reverbArgs gets its own reverb, and both channels are
 * copied from the same noise before every call, inside the measured time.
 */
#include "BenchSupport.h"
#include "engine/SpringReverb.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
enum TankState { idle = 0, running = 1, afterPluck = 2 };

// Xorshift noise from a fixed seed, so every run hears the same samples. The seed must not be
// zero, as shifts and xors would keep it there. Dividing by 2^32 - 1 and rescaling maps s to
// -0.3..0.3.
std::vector<float> benchNoise (int n)
{
    std::vector<float> x ((size_t) n);
    std::uint32_t s = 0x9e3779b9u;
    for (auto& v : x)
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        v = 0.3f * (float) ((double) s / 4294967295.0 * 2.0 - 1.0);
    }
    return x;
}

// Args: sample rate, samples per call, tank state. Each iteration is one call.
void BM_SpringReverb (benchmark::State& state)
{
    const double sampleRate = (double) state.range (0);
    const int block = (int) state.range (1);
    const auto tank = (TankState) state.range (2);

    qrv::SpringReverb reverb;
    reverb.prepare (sampleRate);
    reverb.setMix (tank == idle ? 0.0f : 0.3f);
    reverb.setDecay (0.7f);

    const auto input = benchNoise (block);
    std::vector<float> left ((size_t) block), right ((size_t) block);
    // A pluck every 50 ms keeps the exciters and the body resonators busy.
    const int pluckEvery = std::max (1, (int) (0.05 * sampleRate) / block);
    std::int64_t call = 0;

    for (auto _ : state)
    {
        std::copy (input.begin(), input.end(), left.begin());
        std::copy (input.begin(), input.end(), right.begin());
        // The call count moves only in the afterPluck state, and call 0 plucks. At 48000 Hz and
        // 512 samples, 2400 / 512 truncates to a pluck every 4 calls, about 43 ms.
        if (tank == afterPluck && call++ % pluckEvery == 0) reverb.triggerMechanicalPluck (-1, 0.4f, 0.8f);
        reverb.processBlock (left.data(), right.data(), block);
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
    }
    reportRealTimeFactor (state, sampleRate, block);
}

void reverbArgs (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "rate", "block", "state" });
    for (int tank : { idle, running, afterPluck })
    {
        b->Args ({ 48000, 512, tank });
        b->Args ({ 192000, 512, tank });
        for (int block : { 1, 8, 64 })
            b->Args ({ 48000, block, tank });
    }
}
} // namespace

BENCHMARK (BM_SpringReverb)->Apply (reverbArgs);
