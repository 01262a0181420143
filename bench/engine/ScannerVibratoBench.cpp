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

    std::vector<float> source (4096), block ((size_t) blockSize);
    for (size_t i = 0; i < source.size(); ++i)
    {
        const double t = (double) i / sampleRate;
        source[i] = (float) (0.2 * std::sin (2.0 * M_PI * 261.6 * t) + 0.2 * std::sin (2.0 * M_PI * 392.0 * t)
                             + 0.1 * std::sin (2.0 * M_PI * 1046.5 * t));
    }

    size_t readPos = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            block[(size_t) i] = source[readPos];
            readPos = (readPos + 1) % source.size();
        }
        vibrato.processBlock (block.data(), nullptr, blockSize);
        benchmark::DoNotOptimize (block.data());
        benchmark::ClobberMemory();
    }
    reportRealTimeFactor (state, sampleRate, blockSize);
}
BENCHMARK (BM_ScannerVibrato)
    ->ArgNames ({ "rate", "block" })
    ->Args ({ 48000, 512 })
    ->Args ({ 192000, 512 })
    ->Args ({ 48000, 1 })
    ->Args ({ 48000, 8 })
    ->Args ({ 48000, 64 });
