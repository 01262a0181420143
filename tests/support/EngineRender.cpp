/*
 * Drives a tonewheel engine offline: events are sorted, then applied between blocks whose ends are
 * pulled in to the next event, so a note takes effect at its exact sample. The remaining functions
 * prepare an engine, set its drawbars, and cut or sum the rendered buses for a test to measure.
 */
#include "support/EngineRender.h"

#include <algorithm>
#include <cmath>

namespace qrvtest
{
EngineBuses renderEngine (qrv::TonewheelEngine& engine, int numSamples, std::vector<EngineEvent> events, const EngineRenderOptions& options)
{
    EngineBuses buses;
    const auto n = (size_t) std::max (numSamples, 0);
    // A bus left out stays empty, which the lambda "at" below turns into a null pointer for the
    // engine.
    if (options.vibratoBus) buses.vibrato.assign (n, 0.0f);
    if (options.dryBus) buses.dry.assign (n, 0.0f);
    if (options.percussionBus) buses.percussion.assign (n, 0.0f);

    // The sort has to be stable: a release and a new strike of one note at the same sample must
    // keep the caller's order.
    std::stable_sort (events.begin(), events.end(), [] (const EngineEvent& a, const EngineEvent& b) { return a.sample < b.sample; });
    const auto apply = [&engine] (const EngineEvent& e) {
        if (e.velocity > 0) engine.noteOn (e.note, e.velocity, e.manual);
        else engine.noteOff (e.note, e.manual);
    };
    const auto at = [] (std::vector<float>& bus, int pos) { return bus.empty() ? nullptr : bus.data() + pos; };

    size_t next = 0;
    const int blockSize = std::max (1, options.blockSize);
    // With blocks of 512, 1024 samples and an event at 700, the engine renders 0..512, 512..700
    // and 700..1024; the block grid restarts at the event.
    for (int pos = 0; pos < numSamples;)
    {
        while (next < events.size() && events[next].sample <= pos) apply (events[next++]);
        int end = std::min (numSamples, pos + blockSize);
        // Events up to pos have already been applied, so the next one lies beyond pos and the
        // block is never empty.
        if (next < events.size()) end = std::min (end, events[next].sample);
        engine.renderBlock (at (buses.vibrato, pos), at (buses.dry, pos), at (buses.percussion, pos), end - pos, options.testTone);
        pos = end;
    }
    while (next < events.size()) apply (events[next++]);
    // As the processor does at the end of each block, for the message thread's readers.
    engine.publishWheelActivity();
    return buses;
}

int samplesFor (double seconds, double sampleRate) { return (int) std::lround (seconds * sampleRate); }

std::unique_ptr<qrv::TonewheelEngine> makePreparedEngine (double sampleRate)
{
    auto engine = std::make_unique<qrv::TonewheelEngine>();
    engine->prepare (sampleRate);
    return engine;
}

void setUpperDrawbars (qrv::TonewheelEngine& engine, const DrawbarSteps& steps)
{
    for (int j = 0; j < 9; ++j) engine.setDrawbarStep (j, steps[(size_t) j]);
}

void setLowerDrawbars (qrv::TonewheelEngine& engine, const DrawbarSteps& steps)
{
    for (int j = 0; j < 9; ++j) engine.setLowerDrawbarStep (j, steps[(size_t) j]);
}

std::vector<float> segment (const std::vector<float>& bus, int from, int count)
{
    const int start = std::clamp (from, 0, (int) bus.size());
    // The end follows from the unclipped start, so from -10 with count 30 gives samples 0..20; a
    // negative count gives an empty result.
    const int end = std::clamp (from + count, start, (int) bus.size());
    return std::vector<float> (bus.begin() + start, bus.begin() + end);
}

std::vector<float> manualsMix (const EngineBuses& buses)
{
    // With only one of the two buses rendered, that bus is the mix. When both are present they
    // must have equal length, as renderEngine makes them.
    std::vector<float> mix = buses.vibrato.empty() ? buses.dry : buses.vibrato;
    if (! buses.vibrato.empty() && ! buses.dry.empty())
        for (size_t i = 0; i < mix.size(); ++i) mix[i] += buses.dry[i];
    return mix;
}
} // namespace qrvtest
