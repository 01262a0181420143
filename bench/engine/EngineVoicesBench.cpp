#include "BenchSupport.h"
#include "engine/TonewheelEngine.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace
{
using qrv::TonewheelEngine;
using Manual = TonewheelEngine::Manual;

constexpr double kRate = 48000.0;
// The foundation's ten keys per manual and two pedals.
constexpr int kChord[] { 48, 52, 55, 60, 64, 67, 72, 76, 79, 84 };
constexpr int kLowerChord[] { 41, 45, 48, 53, 57, 60, 65, 69, 72, 77 };
constexpr int kPedals[] { 36, 43 };

// Percussion on (slow, so it sounds through the whole measurement), full click with release click, full crosstalk.
std::unique_ptr<TonewheelEngine> fullyVoiced()
{
    auto engine = std::make_unique<TonewheelEngine>();
    engine->prepare (kRate);
    for (int j = 0; j < 9; ++j)
    {
        engine->setDrawbarStep (j, 8);
        engine->setLowerDrawbarStep (j, 8);
    }
    engine->setPedalDrawbarSteps (8, 8);
    engine->keyClickLevel = 1.0f;
    engine->clickRelease = 1.0f;
    engine->leakageLevel = 1.0f;
    engine->leakageFloor = 1.0f;
    engine->setPercussionFastDecay (false);
    engine->setPercCutoffDecay (2.0f);
    return engine;
}

struct Buses
{
    std::vector<float> vibrato, dry, percussion;
    explicit Buses (int n) : vibrato ((size_t) n), dry ((size_t) n), percussion ((size_t) n) {}
    void render (TonewheelEngine& engine, int n) { engine.renderBlock (vibrato.data(), dry.data(), percussion.data(), n, false); }
};

void press (TonewheelEngine& engine, int velocity = 100)
{
    for (int note : kChord) engine.noteOn (note, velocity, Manual::upper);
    for (int note : kLowerChord) engine.noteOn (note, velocity - 10, Manual::lower);
    for (int note : kPedals) engine.noteOn (note, velocity, Manual::pedal);
}

void release (TonewheelEngine& engine)
{
    for (int note : kChord) engine.noteOff (note, Manual::upper);
    for (int note : kLowerChord) engine.noteOff (note, Manual::lower);
    for (int note : kPedals) engine.noteOff (note, Manual::pedal);
}

void renderSeconds (TonewheelEngine& engine, Buses& buses, int block, double seconds)
{
    for (int done = 0; done < (int) (seconds * kRate); done += block) buses.render (engine, block);
}

// Ten held keys per manual and two pedals, all drawbars out, with percussion, click and leakage on, after the attack has settled.
void BM_VoicesSteadyTenKeys (benchmark::State& state)
{
    const int block = (int) state.range (0);
    auto engine = fullyVoiced();
    press (*engine);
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
        press (*engine);
        renderSeconds (*engine, buses, block, 0.05);
        state.ResumeTiming();
        release (*engine);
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
                press (*engine, 60 + b % 60);
                nextStrike += strikeEvery;
            }
            else if (b * block >= nextStrike - strikeEvery / 2 && engine->upperKeys[(size_t) kChord[0] - 24].keyDown)
            {
                release (*engine);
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
        press (*engine);
        renderSeconds (*engine, buses, block, 0.3);
        release (*engine);
        state.ResumeTiming();
        for (int b = 0; b < blocks; ++b) buses.render (*engine, block);
        benchmark::DoNotOptimize (buses.vibrato.data());
    }
    reportRealTimeFactor (state, kRate, blocks * block);
}
BENCHMARK (BM_VoicesTailAfterRelease)->Arg (128);
} // namespace
