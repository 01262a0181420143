#include "BenchSupport.h"

#include "processor/PluginProcessor.h"

#include <memory>
#include <thread>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kChordKeys = 10;

// Never destroyed: at exit JUCE's shutdown would run after the statics it relies on are gone.
void ensureJuce()
{
    static auto* juceInit = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceInit);
}

// The costliest registration: every drawbar out, percussion, vibrato chorus on both manuals, the
// rotary cabinet fast and the reverb on, with ten keys held on each manual and two pedals.
std::unique_ptr<NewProjectAudioProcessor> worstCaseOrgan()
{
    ensureJuce();

    // Built off the message thread, so controller changes take the audio thread's path (left pending
    // for the timer) as they do in a host, instead of notifying the host inline.
    std::unique_ptr<NewProjectAudioProcessor> p;
    std::thread ([&p] { p = std::make_unique<NewProjectAudioProcessor>(); }).join();

    for (auto ids : { &NewProjectAudioProcessor::kDrawbarParamIds, &NewProjectAudioProcessor::kLowerDrawbarParamIds })
        for (auto* id : *ids)
            p->setParamSteppedRT (id, 8.0f);
    for (auto* id : { "pedal16", "pedal8" })
        p->setParamSteppedRT (id, 8.0f);
    for (auto* id : { "percEnabled", "vibratoEnabled", "vibratoLowerEnabled", "rotaryEnabled", "reverbEnabled" })
        p->setParamSteppedRT (id, 1.0f);
    p->setParamSteppedRT ("vibratoMode", 5.0f);
    p->setParamSteppedRT ("rotarySpeed", 2.0f);
    p->setLearnedCC ("drive", 21, 0);
    p->prepareToPlay (kRate, kBlock);

    juce::MidiBuffer chord;
    for (int i = 0; i < kChordKeys; ++i)
    {
        chord.addEvent (juce::MidiMessage::noteOn (1, 60 + 2 * i, (juce::uint8) 100), 0);
        chord.addEvent (juce::MidiMessage::noteOn (2, 40 + 2 * i, (juce::uint8) 100), 0);
    }
    chord.addEvent (juce::MidiMessage::noteOn (3, 36, (juce::uint8) 100), 0);
    chord.addEvent (juce::MidiMessage::noteOn (3, 43, (juce::uint8) 100), 0);

    // Half a second, so every contact has settled, the rotors are up to speed and the reverb runs.
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer none;
    p->processBlock (buffer, chord);
    for (int done = kBlock; done < (int) (0.5 * kRate); done += kBlock)
        p->processBlock (buffer, none);
    return p;
}

// 64 events: sixteen note-off and note-on pairs 16 samples apart and 32 controllers (volume,
// expression, a profile drawbar, a learned controller). The notes strike chord keys again, which sets
// their busbar contacts moving, or toggle one key outside the chord; either way the chord is the same
// at the end of every block.
juce::MidiBuffer busyBlock (bool restrikeChord)
{
    juce::MidiBuffer midi;
    for (int i = 0; i < 16; ++i)
    {
        const int t = i * 32;
        const int channel = i % 2 == 0 ? 1 : 2;
        const int note = restrikeChord ? (channel == 1 ? 60 : 40) + 2 * (i / 2 % kChordKeys) : 91;
        midi.addEvent (juce::MidiMessage::noteOff (channel, note), t);
        midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) (80 + i)), t + 16);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, i % 2 == 0 ? 7 : 11, 90 + i), t + 8);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, i % 2 == 0 ? 14 : 21, 100 + i), t + 24);
    }
    return midi;
}

void run (benchmark::State& state, const juce::MidiBuffer& midi)
{
    auto p = worstCaseOrgan();
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer events;
    for (auto _ : state)
    {
        events = midi;
        p->processBlock (buffer, events);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.SetLabel (std::to_string (midi.getNumEvents()) + " events per block");
    reportRealTimeFactor (state, kRate, kBlock);
}

void BM_WorstCaseBlockWithoutMidi (benchmark::State& state) { run (state, {}); }
void BM_WorstCaseBlockWith64MidiEventsRestrikingTheChord (benchmark::State& state) { run (state, busyBlock (true)); }
void BM_WorstCaseBlockWith64MidiEventsBesideTheChord (benchmark::State& state) { run (state, busyBlock (false)); }

// The handler alone, without rendering: what the 64 events cost before the engine sounds them.
void BM_HandleMidiEvent64 (benchmark::State& state)
{
    auto p = worstCaseOrgan();
    const auto midi = busyBlock (true);
    for (auto _ : state)
        for (const auto event : midi)
            p->handleMidiEvent (event.getMessage());
    state.SetItemsProcessed (state.iterations() * midi.getNumEvents());
}
} // namespace

BENCHMARK (BM_WorstCaseBlockWithoutMidi);
BENCHMARK (BM_WorstCaseBlockWith64MidiEventsRestrikingTheChord);
BENCHMARK (BM_WorstCaseBlockWith64MidiEventsBesideTheChord);
BENCHMARK (BM_HandleMidiEvent64);
