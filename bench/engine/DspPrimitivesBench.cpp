/*
 * Times qrv::dsp::Svf one sample at a time in blocks of 512, flipping the input's sign each sample
 * and summing the low output.
 */
#include "BenchSupport.h"
#include "engine/DspPrimitives.h"

static void BM_SvfFilter (benchmark::State& state)
{
    qrv::dsp::Svf svf;
    svf.setup (1000.0, 0.7, 48000.0);
    float x = 0.1f, acc = 0.0f;
    constexpr int kBlock = 512;
    for (auto _ : state)
    {
        for (int i = 0; i < kBlock; ++i) { svf.process (x); acc += svf.low; x = -x; }
        benchmark::DoNotOptimize (acc);
    }
    reportRealTimeFactor (state, 48000.0, kBlock);
}
BENCHMARK (BM_SvfFilter);
