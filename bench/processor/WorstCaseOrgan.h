#pragma once

#include "processor/PluginProcessor.h"

#include <memory>
#include <thread>

// The organ at its costliest, shared by the processor benchmarks: every drawbar out on both manuals and
// the pedals, percussion, key click and leakage up, vibrato C3 on both manuals, the spring reverb, the
// rotary cabinet fast and ENSEMBLE (stationary speaker and cabinet both computed), with ten keys held on
// each manual and two pedals.
namespace benchorgan
{
constexpr double kRate = 48000.0;
constexpr int kChordKeys = 10;

// Never destroyed: at exit JUCE's shutdown would run after the statics it relies on are gone.
inline void ensureJuce()
{
    static auto* juceInit = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceInit);
}

// The held chord: channel 1 upper, channel 2 lower, channel 3 pedals.
inline juce::MidiBuffer chord (bool on)
{
    juce::MidiBuffer midi;
    const auto note = [on] (int channel, int number) {
        return on ? juce::MidiMessage::noteOn (channel, number, (juce::uint8) 100) : juce::MidiMessage::noteOff (channel, number);
    };
    for (int i = 0; i < kChordKeys; ++i)
    {
        midi.addEvent (note (1, 60 + 2 * i), 0);
        midi.addEvent (note (2, 40 + 2 * i), 0);
    }
    midi.addEvent (note (3, 36), 0);
    midi.addEvent (note (3, 43), 0);
    return midi;
}

inline void renderFor (NewProjectAudioProcessor& p, int blockSize, double seconds, juce::MidiBuffer first = {})
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer none;
    p.processBlock (buffer, first);
    for (int done = blockSize; done < (int) (seconds * kRate); done += blockSize)
        p.processBlock (buffer, none);
}

// Built off the message thread, so changes from MIDI take the audio thread's path (left pending for the
// timer) as they do in a host; half a second rendered, so every contact has settled, the rotors are up
// to speed and the reverb runs.
inline std::unique_ptr<NewProjectAudioProcessor> worstCaseOrgan (int blockSize)
{
    ensureJuce();
    std::unique_ptr<NewProjectAudioProcessor> p;
    std::thread ([&p] { p = std::make_unique<NewProjectAudioProcessor>(); }).join();

    for (auto ids : { &NewProjectAudioProcessor::kDrawbarParamIds, &NewProjectAudioProcessor::kLowerDrawbarParamIds })
        for (auto* id : *ids)
            p->setParamSteppedRT (id, 8.0f);
    for (auto* id : { "pedal16", "pedal8" })
        p->setParamSteppedRT (id, 8.0f);
    for (auto* id : { "percEnabled", "vibratoEnabled", "vibratoLowerEnabled", "rotaryEnabled", "reverbEnabled" })
        p->setParamSteppedRT (id, 1.0f);
    for (auto* id : { "keyClick", "leakage" })
        p->setParamSteppedRT (id, 1.0f);
    p->setParamSteppedRT ("vibratoMode", 5.0f);
    p->setParamSteppedRT ("rotarySpeed", 2.0f);
    p->setParamSteppedRT ("consoleOutputMode", 1.0f);
    p->prepareToPlay (kRate, blockSize);

    renderFor (*p, blockSize, 0.5, chord (true));
    return p;
}
} // namespace benchorgan
