#include "BenchSupport.h"

#include "WorstCaseOrgan.h"

namespace
{
using namespace benchorgan;
constexpr int kBlock = 512;

// The worst-case organ with one learned controller, so that the learn table is searched and matched too.
std::unique_ptr<NewProjectAudioProcessor> worstCaseOrgan()
{
    auto p = benchorgan::worstCaseOrgan (kBlock);
    p->setLearnedCC ("drive", 21, 0);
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
