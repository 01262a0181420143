#include "BenchSupport.h"
#include "EngineBenchSupport.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace
{
using namespace qrvbench;

// Percussion on (slow, so it sounds through the whole measurement), full click with release click, full crosstalk.
std::unique_ptr<TonewheelEngine> fullyVoiced()
{
    auto engine = allDrawbarsOut();
    engine->keyClickLevel = 1.0f;
    engine->clickRelease = 1.0f;
    engine->leakageLevel = 1.0f;
    engine->leakageFloor = 1.0f;
    engine->setPercussionFastDecay (false);
    engine->setPercCutoffDecay (2.0f);
    return engine;
}

// Ten held keys per manual and two pedals, all drawbars out, with percussion, click and leakage on, after the attack has settled.
void BM_VoicesSteadyTenKeys (benchmark::State& state)
{
    const int block = (int) state.range (0);
    auto engine = fullyVoiced();
    pressTenKeysPerManual (*engine);
    Buses buses (block);
    renderSeconds (*engine, buses, block, 0.2);
    for (auto _ : state)
    {
        buses.render (*engine, block);
        benchmark::DoNotOptimize (buses.percussion.data());
    }
    reportRealTimeFactor (state, kRate, block);
}
BENCHMARK (BM_VoicesSteadyTenKeys)->Arg (128)->Arg (512);

// All keys released at once: 30 ms of breaking contacts, each with its release click.
void BM_VoicesReleaseBurst (benchmark::State& state)
{
    const int block = (int) state.range (0);
    const int blocks = (int) (0.03 * kRate) / block;
    auto engine = fullyVoiced();
    Buses buses (block);
    for (auto _ : state)
    {
        state.PauseTiming();
        pressTenKeysPerManual (*engine);
        renderSeconds (*engine, buses, block, 0.05);
        state.ResumeTiming();
        releaseTenKeysPerManual (*engine);
        for (int b = 0; b < blocks; ++b) buses.render (*engine, block);
        benchmark::DoNotOptimize (buses.vibrato.data());
    }
    reportRealTimeFactor (state, kRate, blocks * block);
}
BENCHMARK (BM_VoicesReleaseBurst)->Arg (128);

// The full chord struck every 25 ms and released halfway between, for one second: attacks, releases, bounces,
// clicks and percussion strikes all moving at once. Each block's time is taken against its real-time budget (the note-ons count towards it).
void BM_VoicesRestrikeStorm (benchmark::State& state)
{
    const int block = (int) state.range (0);
    const int blocks = (int) kRate / block;
    const int strikeEvery = (int) (0.025 * kRate);
    const double budget = block / kRate;
    auto engine = fullyVoiced();
    Buses buses (block);
    std::vector<double> stormWorst;
    stormWorst.reserve (10000);
    for (auto _ : state)
    {
        double worst = 0.0;
        int nextStrike = 0;
        for (int b = 0; b < blocks; ++b)
        {
            const auto start = std::chrono::steady_clock::now();
            if (b * block >= nextStrike)
            {
                pressTenKeysPerManual (*engine, 60 + b % 60);
                nextStrike += strikeEvery;
            }
            else if (b * block >= nextStrike - strikeEvery / 2 && engine->upperKeys[(size_t) kUpperChord[0] - 24].keyDown)
            {
                releaseTenKeysPerManual (*engine);
            }
            buses.render (*engine, block);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            worst = std::max (worst, took.count() / budget);
        }
        stormWorst.push_back (worst);
        benchmark::DoNotOptimize (buses.vibrato.data());
    }
    std::sort (stormWorst.begin(), stormWorst.end());
    state.counters["worst_block_of_budget"] = stormWorst.empty() ? 0.0 : stormWorst.back();
    state.counters["median_storm_worst_of_budget"] = stormWorst.empty() ? 0.0 : stormWorst[stormWorst.size() / 2];
    reportRealTimeFactor (state, kRate, blocks * block);
}
BENCHMARK (BM_VoicesRestrikeStorm)->Arg (128);

// One second after all keys are up: the fading percussion, click filters and hum must not slow down as their
// states decay towards the subnormal range.
void BM_VoicesTailAfterRelease (benchmark::State& state)
{
    const int block = (int) state.range (0);
    const int blocks = (int) kRate / block;
    auto engine = fullyVoiced();
    Buses buses (block);
    for (auto _ : state)
    {
        state.PauseTiming();
        pressTenKeysPerManual (*engine);
        renderSeconds (*engine, buses, block, 0.3);
        releaseTenKeysPerManual (*engine);
        state.ResumeTiming();
        for (int b = 0; b < blocks; ++b) buses.render (*engine, block);
        benchmark::DoNotOptimize (buses.vibrato.data());
    }
    reportRealTimeFactor (state, kRate, blocks * block);
}
BENCHMARK (BM_VoicesTailAfterRelease)->Arg (128);
} // namespace
