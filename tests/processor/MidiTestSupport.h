#pragma once

#include "processor/PluginProcessor.h"

#include <thread>

// Small helpers for the MIDI tests: feeding the handler directly and reading the engine's key records.
namespace qrvtest
{
using Manual = qrv::TonewheelEngine::Manual;

inline void send (NewProjectAudioProcessor& p, const juce::MidiMessage& m) { p.handleMidiEvent (m); }
inline void sendNoteOn (NewProjectAudioProcessor& p, int channel, int note, int velocity = 100)
{
    p.handleMidiEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity));
}
inline void sendNoteOff (NewProjectAudioProcessor& p, int channel, int note)
{
    p.handleMidiEvent (juce::MidiMessage::noteOff (channel, note));
}
inline void sendController (NewProjectAudioProcessor& p, int channel, int number, int value)
{
    p.handleMidiEvent (juce::MidiMessage::controllerEvent (channel, number, value));
}

// The engine's record of a MIDI note on one manual (the engine folds 0..127 into its 85 keys).
inline const qrv::TonewheelEngine::ManualKeyState& keyOf (const NewProjectAudioProcessor& p, Manual manual, int note)
{
    while (note < qrv::kLowestEngineNote)
        note += 12;
    while (note > qrv::kHighestEngineNote)
        note -= 12;
    const auto& keys = manual == Manual::upper ? p.engine.upperKeys : manual == Manual::lower ? p.engine.lowerKeys : p.engine.pedalKeys;
    return keys[(size_t) (note - qrv::kLowestEngineNote)];
}
inline bool isDown (const NewProjectAudioProcessor& p, Manual manual, int note) { return keyOf (p, manual, note).keyDown; }

// Keys held down or sustained anywhere, on any manual.
inline int heldKeys (const NewProjectAudioProcessor& p)
{
    int held = 0;
    for (const auto* keys : { &p.engine.upperKeys, &p.engine.lowerKeys, &p.engine.pedalKeys })
        for (const auto& key : *keys)
            held += (key.keyDown || key.sustained) ? 1 : 0;
    return held;
}

inline int countedNotes (const NewProjectAudioProcessor& p)
{
    int total = 0;
    for (const auto& manual : p.noteRefCount)
        for (auto count : manual)
            total += count;
    return total;
}

inline float rawValue (const NewProjectAudioProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

// Runs a call on a thread of its own, as the audio thread would.
template <typename Fn>
void runOnAudioThread (Fn&& fn)
{
    std::thread audio (std::forward<Fn> (fn));
    audio.join();
}
} // namespace qrvtest
