#include "BenchSupport.h"

#include "WorstCaseOrgan.h"

namespace
{
using namespace benchorgan;

void run (benchmark::State& state, NewProjectAudioProcessor& p, int blockSize, const juce::MidiBuffer& midi)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer events;
    for (auto _ : state)
    {
        events = midi;
        p.processBlock (buffer, events);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFactor (state, kRate, blockSize);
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

// Compare the cost per sample of the 128- and 512-sample runs: the small blocks should cost at most
// half as much again.
void BM_FullChainWorstCase (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    auto p = worstCaseOrgan (blockSize);
    run (state, *p, blockSize, {});
}

void BM_FullChainWorstCaseEventEvery8Samples (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    state.SetLabel (std::to_string (blockSize / 8) + " events per block");
    auto p = worstCaseOrgan (blockSize);
    run (state, *p, blockSize, eventStream (blockSize, 8));
}

// Every key released and three minutes of silence rendered: the reverb, the cabinet, the preamp and the
// stationary filters have decayed into the smallest floats, where unflushed denormals would slow a block
// of silence down far below the cost of a playing block.
void BM_SilentBlockAfterLongRelease (benchmark::State& state)
{
    constexpr int blockSize = 512;
    auto p = worstCaseOrgan (blockSize);
    renderFor (*p, blockSize, 180.0, chord (false));
    run (state, *p, blockSize, {});
}

// The same registration before any key was played: what a block of silence costs without decaying states.
void BM_SilentBlockBeforeAnyNote (benchmark::State& state)
{
    constexpr int blockSize = 512;
    ensureJuce();
    std::unique_ptr<NewProjectAudioProcessor> p;
    std::thread ([&p] { p = std::make_unique<NewProjectAudioProcessor>(); }).join();
    auto worst = worstCaseOrgan (blockSize);
    juce::MemoryBlock registration;
    worst->getStateInformation (registration);
    p->setStateInformation (registration.getData(), (int) registration.getSize());
    p->prepareToPlay (kRate, blockSize);
    renderFor (*p, blockSize, 0.5);
    run (state, *p, blockSize, {});
}
} // namespace

BENCHMARK (BM_FullChainWorstCase)->Arg (512)->Arg (128);
BENCHMARK (BM_FullChainWorstCaseEventEvery8Samples)->Arg (128)->Arg (512);
BENCHMARK (BM_SilentBlockAfterLongRelease);
BENCHMARK (BM_SilentBlockBeforeAnyNote);
