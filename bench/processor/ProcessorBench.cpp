#include "BenchSupport.h"

#include "processor/PluginProcessor.h"

#include <memory>

namespace
{
constexpr double kRate = 48000.0;

// Timers and the parameter tree need JUCE's message manager.
void ensureJuce()
{
    static juce::ScopedJuceInitialiser_GUI juceInit;
}

// A prepared processor with every drawbar out, ten keys held on each manual and two pedals.
std::unique_ptr<NewProjectAudioProcessor> fullOrgan (int blockSize)
{
    ensureJuce();
    auto p = std::make_unique<NewProjectAudioProcessor>();
    for (auto ids : { &NewProjectAudioProcessor::kDrawbarParamIds, &NewProjectAudioProcessor::kLowerDrawbarParamIds })
        for (auto* id : *ids)
            p->setParamSteppedRT (id, 8.0f);
    p->setParamSteppedRT ("pedal16", 8.0f);
    p->setParamSteppedRT ("pedal8", 8.0f);
    p->prepareToPlay (kRate, blockSize);

    juce::MidiBuffer chord;
    for (int i = 0; i < 10; ++i)
    {
        chord.addEvent (juce::MidiMessage::noteOn (1, 60 + 2 * i, (juce::uint8) 100), 0);
        chord.addEvent (juce::MidiMessage::noteOn (2, 40 + 2 * i, (juce::uint8) 100), 0);
    }
    chord.addEvent (juce::MidiMessage::noteOn (3, 36, (juce::uint8) 100), 0);
    chord.addEvent (juce::MidiMessage::noteOn (3, 43, (juce::uint8) 100), 0);

    // Half a second so that every contact has settled and the reverb runs.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer none;
    p->processBlock (buffer, chord);
    for (int done = blockSize; done < (int) (0.5 * kRate); done += blockSize)
        p->processBlock (buffer, none);
    return p;
}

// Notes toggling on a key outside the chord and controllers, one event every eventSpacing samples.
juce::MidiBuffer eventStream (int blockSize, int eventSpacing)
{
    juce::MidiBuffer midi;
    for (int t = 0, i = 0; t < blockSize; t += eventSpacing, ++i)
    {
        switch (i % 4)
        {
            case 0: midi.addEvent (juce::MidiMessage::noteOn (1, 90, (juce::uint8) 90), t); break;
            case 1: midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100 + i % 8), t); break;
            case 2: midi.addEvent (juce::MidiMessage::noteOff (1, 90), t); break;
            default: midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 10 + i % 8), t); break;
        }
    }
    return midi;
}

void run (benchmark::State& state, int blockSize, const juce::MidiBuffer& midi)
{
    auto p = fullOrgan (blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (auto _ : state)
    {
        p->processBlock (buffer, const_cast<juce::MidiBuffer&> (midi));
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFactor (state, kRate, blockSize);
}

void BM_FullOrganNoEvents (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    run (state, blockSize, {});
}

void BM_FullOrganEventEvery8Samples (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    state.SetLabel (std::to_string (blockSize / 8) + " events per block");
    run (state, blockSize, eventStream (blockSize, 8));
}
} // namespace

BENCHMARK (BM_FullOrganNoEvents)->Arg (128)->Arg (512);
BENCHMARK (BM_FullOrganEventEvery8Samples)->Arg (128)->Arg (512);
