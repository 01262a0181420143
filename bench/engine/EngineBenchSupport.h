#pragma once

#include "engine/TonewheelEngine.h"

#include <memory>
#include <vector>

// What the tonewheel engine benchmarks share: the rate, an engine with every drawbar out, the three buses
// and the foundation's ten keys per manual and two pedals.
namespace qrvbench
{
using qrv::TonewheelEngine;
using Manual = TonewheelEngine::Manual;

constexpr double kRate = 48000.0;
constexpr int kUpperChord[] { 48, 52, 55, 60, 64, 67, 72, 76, 79, 84 };
constexpr int kLowerChord[] { 41, 45, 48, 53, 57, 60, 65, 69, 72, 77 };
constexpr int kPedalNotes[] { 36, 43 };

inline std::unique_ptr<TonewheelEngine> allDrawbarsOut()
{
    auto engine = std::make_unique<TonewheelEngine>();
    engine->prepare (kRate);
    for (int j = 0; j < 9; ++j)
    {
        engine->setDrawbarStep (j, 8);
        engine->setLowerDrawbarStep (j, 8);
    }
    engine->setPedalDrawbarSteps (8, 8);
    return engine;
}

struct Buses
{
    std::vector<float> vibrato, dry, percussion;
    explicit Buses (int n) : vibrato ((size_t) n), dry ((size_t) n), percussion ((size_t) n) {}
    void render (TonewheelEngine& engine, int n) { engine.renderBlock (vibrato.data(), dry.data(), percussion.data(), n, false); }
};

inline void renderSeconds (TonewheelEngine& engine, Buses& buses, int block, double seconds)
{
    for (int done = 0; done < (int) (seconds * kRate); done += block) buses.render (engine, block);
}

// The upper velocity as given, the lower manual 10 softer.
inline void pressTenKeysPerManual (TonewheelEngine& engine, int upperVelocity = 100)
{
    for (int note : kUpperChord) engine.noteOn (note, upperVelocity, Manual::upper);
    for (int note : kLowerChord) engine.noteOn (note, upperVelocity - 10, Manual::lower);
    for (int note : kPedalNotes) engine.noteOn (note, 100, Manual::pedal);
}

inline void releaseTenKeysPerManual (TonewheelEngine& engine)
{
    for (int note : kUpperChord) engine.noteOff (note, Manual::upper);
    for (int note : kLowerChord) engine.noteOff (note, Manual::lower);
    for (int note : kPedalNotes) engine.noteOff (note, Manual::pedal);
}
} // namespace qrvbench
