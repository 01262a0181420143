#pragma once

#include "engine/TonewheelEngine.h"

#include <array>
#include <memory>
#include <vector>

// Offline rendering of the tonewheel engine: a timeline of note events at sample positions, rendered
// into the three engine buses in blocks of a chosen size, cut at every event as the processor cuts its slices.
namespace qrvtest
{
using Manual = qrv::TonewheelEngine::Manual;

struct EngineEvent
{
    int sample = 0;
    int note = 60;
    int velocity = 100; // 0 releases the note
    Manual manual = Manual::upper;
};

inline EngineEvent noteOnAt (int sample, int note, int velocity = 100, Manual manual = Manual::upper) { return { sample, note, velocity, manual }; }
inline EngineEvent noteOffAt (int sample, int note, Manual manual = Manual::upper) { return { sample, note, 0, manual }; }

struct EngineRenderOptions
{
    int blockSize = 512;
    bool vibratoBus = true;    // false passes no vibrato output
    bool dryBus = true;
    bool percussionBus = true;
    bool testTone = false;
};

struct EngineBuses
{
    std::vector<float> vibrato, dry, percussion; // empty when the bus was not passed
};

// Renders numSamples from the engine's current state, then publishes the wheel activity as a processor block ends;
// events outside 0..numSamples-1 are applied at the nearest end.
EngineBuses renderEngine (qrv::TonewheelEngine& engine, int numSamples, std::vector<EngineEvent> events = {}, const EngineRenderOptions& options = {});

int samplesFor (double seconds, double sampleRate);

// A prepared engine on the heap (the engine holds its scratch buses by value and is too big for a test's stack).
std::unique_ptr<qrv::TonewheelEngine> makePreparedEngine (double sampleRate = 48000.0);

using DrawbarSteps = std::array<int, 9>;
void setUpperDrawbars (qrv::TonewheelEngine& engine, const DrawbarSteps& steps);
void setLowerDrawbars (qrv::TonewheelEngine& engine, const DrawbarSteps& steps);

// Samples [from, from + count) of a bus, clipped to its end.
std::vector<float> segment (const std::vector<float>& bus, int from, int count);

// Sum of the vibrato and dry buses: everything the manuals and pedals play.
std::vector<float> manualsMix (const EngineBuses& buses);
} // namespace qrvtest
