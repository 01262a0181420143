#include "BenchSupport.h"
#include "EngineBenchSupport.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace
{
using namespace qrvbench;

// Ten keys per manual (a two-handed chord each) and two pedals, all drawbars out, after the attack.
void BM_SteadyTenKeysPerManual (benchmark::State& state)
{
    const int block = (int) state.range (0);
    auto engine = allDrawbarsOut();
    pressTenKeysPerManual (*engine);
    Buses buses (block);
    renderSeconds (*engine, buses, block, 0.3);
    for (auto _ : state)
    {
        buses.render (*engine, block);
        benchmark::DoNotOptimize (buses.vibrato.data());
    }
    reportRealTimeFactor (state, kRate, block);
}
BENCHMARK (BM_SteadyTenKeysPerManual)->Arg (128)->Arg (512);

// Every key of both manuals and of the pedalboard held, all drawbars out.
void BM_SteadyFullOrgan (benchmark::State& state)
{
    const int block = (int) state.range (0);
    auto engine = allDrawbarsOut();
    for (int note = 36; note <= 96; ++note)
    {
        engine->noteOn (note, 100 + note % 3, Manual::upper);
        engine->noteOn (note, 90 + note % 3, Manual::lower);
    }
    for (int note = 36; note <= 60; ++note) engine->noteOn (note, 100, Manual::pedal);
    Buses buses (block);
    renderSeconds (*engine, buses, block, 0.3);
    for (auto _ : state)
    {
        buses.render (*engine, block);
        benchmark::DoNotOptimize (buses.vibrato.data());
    }
    reportRealTimeFactor (state, kRate, block);
}
BENCHMARK (BM_SteadyFullOrgan)->Arg (128)->Arg (512);

// 122 note-ons at once (both manuals), then the first 50 ms: every contact moves. Each block's time is taken
// as a fraction of its real-time budget (the note-ons count towards the first block). Reported: the worst block
// of all bursts, which includes any preemption by the system, and the median over bursts of each burst's worst block.
void BM_AttackBurst (benchmark::State& state)
{
    const int block = (int) state.range (0);
    const int blocks = (int) (0.05 * kRate) / block;
    const double budget = block / kRate;
    auto engine = allDrawbarsOut();
    Buses buses (block);
    std::vector<double> burstWorst;
    burstWorst.reserve (100000);
    for (auto _ : state)
    {
        state.PauseTiming();
        engine->resetKeys (true);
        renderSeconds (*engine, buses, block, 0.02);
        state.ResumeTiming();
        double worst = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            const auto start = std::chrono::steady_clock::now();
            if (b == 0)
                for (int note = 36; note <= 96; ++note)
                {
                    engine->noteOn (note, 100 + note % 3, Manual::upper);
                    engine->noteOn (note, 90 + note % 3, Manual::lower);
                }
            buses.render (*engine, block);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            worst = std::max (worst, took.count() / budget);
        }
        burstWorst.push_back (worst);
        benchmark::DoNotOptimize (buses.vibrato.data());
    }
    std::sort (burstWorst.begin(), burstWorst.end());
    state.counters["worst_block_of_budget"] = burstWorst.empty() ? 0.0 : burstWorst.back();
    state.counters["median_burst_worst_of_budget"] = burstWorst.empty() ? 0.0 : burstWorst[burstWorst.size() / 2];
    reportRealTimeFactor (state, kRate, blocks * block);
}
BENCHMARK (BM_AttackBurst)->Arg (128)->Arg (512);

// A note event every 8 samples, rendered in 8-sample calls as the processor slices at events.
void BM_NoteEventEvery8Samples (benchmark::State& state)
{
    constexpr int kCall = 8;
    auto engine = allDrawbarsOut();
    Buses buses (kCall);
    int step = 0;
    for (auto _ : state)
    {
        const int note = 36 + (step / 2) % 61;
        if (step % 2 == 0) engine->noteOn (note, 64 + step % 60, Manual::upper);
        else engine->noteOff (note, Manual::upper);
        ++step;
        buses.render (*engine, kCall);
        benchmark::DoNotOptimize (buses.vibrato.data());
    }
    reportRealTimeFactor (state, kRate, kCall);
}
BENCHMARK (BM_NoteEventEvery8Samples);
} // namespace
