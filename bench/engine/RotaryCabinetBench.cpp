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

    LoopedChord source (sampleRate, { 130.8, 392.0, 2093.0 });
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);

    for (auto _ : state)
    {
        source.fill (left.data(), blockSize);
        std::copy (left.begin(), left.end(), right.begin());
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

    LoopedChord source (sampleRate, { 130.8, 392.0, 2093.0 });
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);

    for (auto _ : state)
    {
        source.fill (left.data(), blockSize);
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
