/*
 * Times the scanner vibrato working in place on one buffer, at two sample rates and several block
 * sizes. Each iteration refills the buffer from the looped chord first, so the effect never gets
 * its own output back as input; that refill is part of the measured time.
 */
#include "BenchSupport.h"
#include "engine/ScannerVibrato.h"

#include <cmath>
#include <vector>

// Vibrato C3 on the 1965 line box, fed a steady organ-like chord so the line never idles.
static void BM_ScannerVibrato (benchmark::State& state)
{
    const double sampleRate = (double) state.range (0);
    const int blockSize = (int) state.range (1);

    qrv::ScannerVibrato vibrato;
    vibrato.mode = 5;
    vibrato.capacitorEra = 2;
    vibrato.prepare (sampleRate);

    LoopedChord source (sampleRate, { 261.6, 392.0, 1046.5 });
    std::vector<float> block ((size_t) blockSize);

    for (auto _ : state)
    {
        source.fill (block.data(), blockSize);
        vibrato.processBlock (block.data(), nullptr, blockSize);
        benchmark::DoNotOptimize (block.data());
        benchmark::ClobberMemory();
    }
    reportRealTimeFactor (state, sampleRate, blockSize);
}
// The calls of 1, 8 and 64 samples show the cost per call, which ns_per_sample spreads over fewer
// samples.
BENCHMARK (BM_ScannerVibrato)
    ->ArgNames ({ "rate", "block" })
    ->Args ({ 48000, 512 })
    ->Args ({ 192000, 512 })
    ->Args ({ 48000, 1 })
    ->Args ({ 48000, 8 })
    ->Args ({ 48000, 64 });
