#include "BenchSupport.h"
#include "engine/RotaryCabinet.h"
#include "engine/ScannerVibrato.h"
#include "engine/SpringReverb.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The cabinet at FAST on a stereo organ-like chord, with the room off or with the largest room (HALL, full
// level, corner placement for the extra reflection).
static void BM_RotaryCabinet (benchmark::State& state)
{
    const double sampleRate = (double) state.range (0);
    const int blockSize = (int) state.range (1);
    const bool withRoom = state.range (2) != 0;

    qrv::RotaryCabinet cabinet;
    cabinet.prepare (sampleRate);
    cabinet.enabled = true;
    cabinet.speedMode = 2;
    cabinet.setRoomType (withRoom ? 3 : 1);
    cabinet.setCabinetPlacement (withRoom ? 2 : 0);
    cabinet.setRoomAmount (withRoom ? 1.0f : 0.0f);
    cabinet.reset();

    std::vector<float> source (4096), left ((size_t) blockSize), right ((size_t) blockSize);
    for (size_t i = 0; i < source.size(); ++i)
    {
        const double t = (double) i / sampleRate;
        source[i] = (float) (0.2 * std::sin (2.0 * M_PI * 130.8 * t) + 0.2 * std::sin (2.0 * M_PI * 392.0 * t)
                             + 0.1 * std::sin (2.0 * M_PI * 2093.0 * t));
    }

    size_t readPos = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            left[(size_t) i] = right[(size_t) i] = source[readPos];
            readPos = (readPos + 1) % source.size();
        }
        cabinet.processBlock (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }
    reportRealTimeFactor (state, sampleRate, blockSize);
}
BENCHMARK (BM_RotaryCabinet)
    ->ArgNames ({ "rate", "block", "room" })
    ->Args ({ 48000, 512, 0 })
    ->Args ({ 192000, 512, 0 })
    ->Args ({ 48000, 1, 0 })
    ->Args ({ 48000, 8, 0 })
    ->Args ({ 48000, 64, 0 })
    ->Args ({ 48000, 512, 1 })
    ->Args ({ 192000, 512, 1 })
    ->Args ({ 48000, 1, 1 })
    ->Args ({ 48000, 8, 1 })
    ->Args ({ 48000, 64, 1 });

// The three effects in the order the processor runs them (scanner vibrato C3 on the 1965 line box, the spring
// reverb running, the cabinet at FAST with the largest room), for the real-time budget of the whole chain.
static void BM_ThreeEffectChain (benchmark::State& state)
{
    const double sampleRate = (double) state.range (0);
    const int blockSize = (int) state.range (1);

    qrv::ScannerVibrato vibrato;
    vibrato.mode = 5;
    vibrato.capacitorEra = 2;
    vibrato.prepare (sampleRate);
    qrv::SpringReverb reverb;
    reverb.prepare (sampleRate);
    reverb.setMix (0.3f);
    reverb.setDecay (0.7f);
    qrv::RotaryCabinet cabinet;
    cabinet.prepare (sampleRate);
    cabinet.enabled = true;
    cabinet.speedMode = 2;
    cabinet.setRoomType (3);
    cabinet.setCabinetPlacement (2);
    cabinet.setRoomAmount (1.0f);
    cabinet.reset();

    std::vector<float> source (4096), left ((size_t) blockSize), right ((size_t) blockSize);
    for (size_t i = 0; i < source.size(); ++i)
    {
        const double t = (double) i / sampleRate;
        source[i] = (float) (0.2 * std::sin (2.0 * M_PI * 130.8 * t) + 0.2 * std::sin (2.0 * M_PI * 392.0 * t)
                             + 0.1 * std::sin (2.0 * M_PI * 2093.0 * t));
    }

    size_t readPos = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            left[(size_t) i] = source[readPos];
            readPos = (readPos + 1) % source.size();
        }
        vibrato.processBlock (left.data(), nullptr, blockSize);
        std::copy (left.begin(), left.end(), right.begin());
        reverb.processBlock (left.data(), right.data(), blockSize);
        cabinet.processBlock (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }
    reportRealTimeFactor (state, sampleRate, blockSize);
}
BENCHMARK (BM_ThreeEffectChain)->ArgNames ({ "rate", "block" })->Args ({ 48000, 512 });
