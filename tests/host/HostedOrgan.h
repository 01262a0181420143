#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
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
// Saves and restores are made on the message thread, as the framework's host requires; the host's edits there or on
// a thread of its own (see onAHostThread). With no editor open the organ's wrapper runs a message thread of its own,
// and the organ's timer tells the host from it, whether or not the host's message thread turns.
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
    // Waits until the armed tell has ended (the host heard the value and closed the organ's gesture), or gives up as
    // waitForTheTell does: on the message thread it turns the loop meanwhile, so that the host's ticks go on;
    // elsewhere it spins.
    void waitForTheTellToEnd();
    // Whether the armed tell has begun yet; any thread.
    bool theTellHasBegun() const noexcept { return tellCue.begun.load(); }
    // Turns the message loop until the audio thread has played everything queued.
    void waitUntilPlayed();
    // Spins, without turning the message loop, until the audio thread has played everything queued; any thread.
    void spinUntilPlayed() const;
    // Spins, without turning the message loop, until the audio thread has ended this many more blocks: two hand the
    // organ an edit the host made before the first of them, whenever in a block it came.
    void spinForBlocks (int count) const;
    // Turns the message loop for this long while the audio thread plays on.
    void runFor (std::chrono::microseconds time);
    // Waits this long without turning the message loop, to within a few microseconds; any thread.
    static void pauseFor (std::chrono::microseconds time);

    // Runs `work` on a thread of the host's own, not its message thread: JUCE's host hands an edit made there to the
    // organ in its next block, and to the organ's edit controller at its next 60 Hz tick on the message thread. This
    // thread turns the message loop until the work is done, or, with the message thread busy, waits without turning
    // it: the host's tick then waits for the work too (the organ's timer does not).
    void onAHostThread (const std::function<void()>& work, bool messageThreadBusy = false);

    // The host's edit, made on the calling thread, one of the host's own; watched until the next such edit for the
    // host dropping it (see theHostDroppedItsEdit).
    void editWatched (juce::AudioProcessorParameter& edited, float value);
    // Whether the organ told the host another value after the watched edit and before the host's next block began:
    // JUCE's host keeps one value a parameter for its next block and one for its next tick, and a tell from the
    // organ's message thread replaces both, so the edit never reaches the organ and the host shows the told value.
    bool theHostDroppedItsEdit() const noexcept { return editWatch.dropped.load(); }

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

        std::atomic<bool> armed { false }, begun { false }, ended { false };
        std::atomic<int> hostsMicroseconds { 0 };
    };

    // The host's listener on the parameter of the watched edit.
    struct EditWatch final : juce::AudioProcessorParameter::Listener
    {
        explicit EditWatch (const std::atomic<int>& begun) : blocksBegun (begun) {}
        void parameterValueChanged (int, float value) override;
        void parameterGestureChanged (int, bool) override {}

        const std::atomic<int>& blocksBegun;
        juce::AudioProcessorParameter* watched = nullptr;
        std::atomic<juce::Thread::ThreadID> editingThread { nullptr };
        std::atomic<float> edit { 0.0f };
        std::atomic<int> blocksBegunAtEdit { 0 };
        std::atomic<bool> dropped { false };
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
    std::atomic<int> blocksBegun { 0 }, blocksPlayed { 0 };
    std::atomic<bool> playing { false };
    TellCue tellCue;
    EditWatch editWatch { blocksBegun };
    std::thread audioThread;
};
} // namespace qrvtest
