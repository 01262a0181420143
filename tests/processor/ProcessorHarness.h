#pragma once

#include "HostRecorder.h"
#include "processor/PluginProcessor.h"

#include <memory>
#include <vector>

// The processor half of the offline-render harness: build a processor, prepare it, feed a MIDI
// timeline through processBlock in blocks of a chosen size, and return the stereo output for the
// measurements in tests/support/SignalMeasure.h.
namespace qrvtest
{
// A MIDI message at an absolute sample position of one render call.
struct TimedMidi
{
    int sample = 0;
    juce::MidiMessage message;
};

TimedMidi noteOn (int sample, int channel, int note, int velocity = 100);
TimedMidi noteOff (int sample, int channel, int note);
TimedMidi controller (int sample, int channel, int number, int value);

// The organ's state as a host saves it, and restored as a host restores it.
juce::MemoryBlock saveState (NewProjectAudioProcessor& p);
void loadState (NewProjectAudioProcessor& p, const juce::MemoryBlock& blob);

struct StereoOutput
{
    std::vector<float> left, right;
};

class ProcessorHarness
{
public:
    // Builds a processor and prepares it for playback.
    explicit ProcessorHarness (double sampleRate = 48000.0, int blockSize = 512);

    NewProjectAudioProcessor& processor() noexcept { return *proc; }
    double sampleRate() const noexcept { return rate; }
    int blockSize() const noexcept { return block; }

    // Renders numSamples more samples in blocks of blockSize (the last one shorter), continuing from
    // the previous call; event positions count from the start of this call.
    StereoOutput render (int numSamples, const std::vector<TimedMidi>& events = {});

    // Sets a parameter in its own units (a drawbar step, a choice index, hertz) as a host would.
    void setParameter (const char* id, float value);

    // A host whose performed edits come back to the processor at the start of each block (null: none).
    void handBackEditsOf (HostRecorder* recorder) noexcept { host = recorder; }

    // Every upper drawbar at 0 except the 8', the registration of a pure fundamental.
    void registerUpperEightFootOnly();

private:
    std::unique_ptr<NewProjectAudioProcessor> proc;
    double rate;
    int block;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    HostRecorder* host = nullptr;
};
} // namespace qrvtest
