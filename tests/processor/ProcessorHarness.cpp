/*
 * Drives a processor offline, without an audio device. The constructor prepares it once; each
 * render call then cuts its span into blocks, gives each block the MIDI events that fall in it and
 * appends the result to two growing channels. The processor lives on between calls, so notes and
 * parameter values carry over. A test environment keeps JUCE running for as long as the tests run.
 */
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <string_view>

namespace
{
// Timers, the parameter tree and the message thread need JUCE's message manager; one for the whole
// test binary, created on the main thread, which thereby becomes the message thread.
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    // Shuts JUCE down here, before static destruction begins.
    void TearDown() override { juceInit.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
};

// GoogleTest owns and deletes the environment; the pointer exists only so that registration runs
// during static initialisation, before the tests start.
[[maybe_unused]] auto* const juceEnvironment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
} // namespace

namespace qrvtest
{
juce::MemoryBlock saveState (NewProjectAudioProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    return blob;
}

void loadState (NewProjectAudioProcessor& p, const juce::MemoryBlock& blob)
{
    p.setStateInformation (blob.getData(), (int) blob.getSize());
}

TimedMidi noteOn (int sample, int channel, int note, int velocity)
{
    return { sample, juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity) };
}

TimedMidi noteOff (int sample, int channel, int note)
{
    return { sample, juce::MidiMessage::noteOff (channel, note) };
}

TimedMidi controller (int sample, int channel, int number, int value)
{
    return { sample, juce::MidiMessage::controllerEvent (channel, number, value) };
}

ProcessorHarness::ProcessorHarness (double sampleRate, int blockSize)
    : proc (std::make_unique<NewProjectAudioProcessor>()), rate (sampleRate), block (blockSize),
      buffer (2, blockSize)
{
    midi.ensureSize (4096);
    // The prepared size is the upper limit: render passes blocks of this length or shorter.
    proc->prepareToPlay (rate, block);
}

StereoOutput ProcessorHarness::render (int numSamples, const std::vector<TimedMidi>& events)
{
    StereoOutput out;
    out.left.reserve ((size_t) numSamples);
    out.right.reserve ((size_t) numSamples);

    // With blocks of 512, 1200 samples become 512, 512 and 176, and an event at 600 lands in the
    // second at offset 88. Events outside the span are dropped. The block size must be positive,
    // or start would not advance.
    for (int start = 0; start < numSamples; start += block)
    {
        const int length = std::min (block, numSamples - start);
        // The last argument keeps the allocation when a short block shrinks the buffer.
        buffer.setSize (2, length, false, false, true);
        midi.clear();
        for (const auto& e : events)
            if (e.sample >= start && e.sample < start + length)
                midi.addEvent (e.message, e.sample - start);

        if (host != nullptr)
            host->handBackEdits();
        proc->processBlock (buffer, midi);

        out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + length);
        out.right.insert (out.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + length);
    }

    return out;
}

void ProcessorHarness::setParameter (const char* id, float value)
{
    auto* parameter = proc->apvts.getParameter (id);
    // On an unknown id this leaves only this function; the calling test runs on.
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void ProcessorHarness::registerUpperEightFootOnly()
{
    for (int i = 0; i < qrv::kNumDrawbars; ++i)
        setParameter (NewProjectAudioProcessor::kDrawbarParamIds[(size_t) i],
                      std::string_view (NewProjectAudioProcessor::kDrawbarNames[(size_t) i]) == "8'" ? 8.0f : 0.0f);
}
} // namespace qrvtest
