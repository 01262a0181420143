#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace qrvtest
{
// The organ's built VST3 bundle, loaded in this process through the framework's own VST3 host and played as a host
// plays it: a thread of the fixture's own is the host's audio thread, running blocks a little apart with the MIDI it
// is given, and the thread that made the fixture is the host's message thread, turned whenever the test waits.
// The host's edits, saves and restores are made on the message thread, as the framework's host requires.
class HostedOrgan
{
public:
    static constexpr double kSampleRate = 48000.0;
    static constexpr int kBlockSize = 64;

    // Loads and prepares the bundle and starts the audio thread; on the message thread, the framework initialised.
    HostedOrgan();
    ~HostedOrgan();

    // Empty once the bundle is loaded and playing; else why it is not.
    const juce::String& loadError() const noexcept { return error; }

    // Queues messages for the audio thread, one to a block, in order.
    void play (const std::vector<juce::MidiMessage>& messages);
    // Queues `first`, then `second` timed into the organ's telling the host of `told` (see armTheTellCue): the audio
    // thread plays `second` the moment the tell begins.
    void playIntoTheTell (const juce::MidiMessage& first, const juce::MidiMessage& second, juce::AudioProcessorParameter& told,
                          std::chrono::microseconds hostsTime);
    // The organ opens a gesture on the host's parameter before it reads the value it tells the host: the host's next
    // gesture callback on `told` marks the tell begun and takes `hostsTime` before it returns, so that what the host
    // does the moment the tell begins happens while the organ tells.
    void armTheTellCue (juce::AudioProcessorParameter& told, std::chrono::microseconds hostsTime);
    void disarmTheTellCue (juce::AudioProcessorParameter& told);
    // Spins, without turning the message loop, until the armed tell has begun; after a few of the organ's timer periods
    // without one, returns anyway.
    void waitForTheTell() const;
    // Turns the message loop until the audio thread has played everything queued.
    void waitUntilPlayed();
    // Turns the message loop for this long while the audio thread plays on.
    void runFor (std::chrono::milliseconds time);

    // The host's parameter object of the parameter with this display name; null if the plug-in has none.
    juce::AudioProcessorParameter* parameter (const juce::String& name) const;

    juce::MemoryBlock save();
    void restore (const juce::MemoryBlock& hostState);

    // The organ's own value of a parameter, in its own units, in a state the host saved: the value it plays.
    static std::optional<float> savedValue (const juce::MemoryBlock& hostState, const char* parameterId);

private:
    // The host's gesture callback on the told parameter: cues the audio thread once when armed.
    struct TellCue final : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override;

        std::atomic<bool> armed { false }, begun { false };
        std::atomic<int> hostsMicroseconds { 0 };
    };

    struct Queued
    {
        juce::MidiMessage message;
        bool waitsForTheTell = false;
    };

    void playBlocks();
    void turnMessageLoop();

    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> instance;

    std::mutex queueLock;  // the host's own lock: the audio thread takes it between the organ's blocks
    std::deque<Queued> queue;
    std::atomic<int> messagesQueued { 0 }, messagesPlayed { 0 };
    std::atomic<bool> playing { false };
    TellCue tellCue;
    std::thread audioThread;
};
} // namespace qrvtest
