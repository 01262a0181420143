#pragma once

#include "TellLog.h"
#include "support/TransportPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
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
// plays it: threads of the fixture's own are the host's audio threads, taking turns a block at a time as a host's
// thread pool does, running blocks a little apart with the MIDI it is given, with the transport stopped or playing;
// the thread that made the fixture is the host's message thread, turned whenever the test waits.
// Saves and restores are made on the message thread, as the framework's host requires; the host's edits there or on
// a thread of its own (see onAHostThread). With no editor open the organ's wrapper runs a message thread of its own,
// and the organ's timer tells the host from it, whether or not the host's message thread turns.
class HostedOrgan
{
public:
    static constexpr double kSampleRate = 48000.0;
    static constexpr int kBlockSize = 64;

    struct Options
    {
        int audioThreads = 1;  // 1 to 3
        bool transportPlaying = false;
    };

    // Loads and prepares the bundle and starts the audio threads; on the message thread, the framework initialised.
    explicit HostedOrgan (Options options);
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
    // Queues `first`, then the host's automation of `automated` to `value` timed into the organ's telling the host of
    // `told`: the audio thread sets it the moment the host has the told value (CueAt::theToldValue) and begins its
    // block while the tell is under way (see theBlockIntoTheTellBeganInIt). The organ's parameter holds its listeners'
    // lock while it tells, so that block's input change reaches the organ once the told value's callbacks return.
    void automateIntoTheTell (const juce::MidiMessage& first, juce::AudioProcessorParameter& automated, float value,
                              juce::AudioProcessorParameter& told, std::chrono::microseconds hostsTime);
    // Whether the last block timed into a tell began before the tell ended.
    bool theBlockIntoTheTellBeganInIt() const noexcept { return blockBeganInTheTell.load(); }
    // Where in a tell the cue marks it begun and takes the host's time: the organ opens a gesture on the host's
    // parameter before it reads the value it tells, then hands the host that value.
    enum class CueAt
    {
        theTellsStart,
        theToldValue
    };
    // The host's next gesture callback on `told` (or its callback with the value then told) marks the tell begun and
    // takes `hostsTime` before it returns, so that what the host does the moment the tell begins happens while the
    // organ tells.
    void armTheTellCue (juce::AudioProcessorParameter& told, std::chrono::microseconds hostsTime, CueAt at = CueAt::theTellsStart);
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

    // Keeps the host's message thread busy for this long, its loop not turned (its 60 Hz tick waits), while the audio
    // threads and the organ's own message thread go on; `meanwhile` runs on a thread of the host's own from the start.
    void keepTheMessageThreadBusy (std::chrono::microseconds time, const std::function<void()>& meanwhile);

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

    // The time and the count of blocks begun (a block counts from before the host hands it its input changes); any
    // thread.
    HostMoment now() const noexcept { return { std::chrono::steady_clock::now(), blocksBegun.load() }; }
    // The organ's tells of a parameter that ended since a moment, oldest first.
    std::vector<TellLog::Tell> tellsSince (const juce::AudioProcessorParameter& told, const HostMoment& from) const
    {
        return tellLog.since (told, from.at);
    }

    // The host's parameter object of the parameter with this display name; null if the plug-in has none.
    juce::AudioProcessorParameter* parameter (const juce::String& name) const;

    juce::MemoryBlock save();
    void restore (const juce::MemoryBlock& hostState);

    // The organ's own value of a parameter, in its own units, in a state the host saved: the value it plays.
    static std::optional<float> savedValue (const juce::MemoryBlock& hostState, const char* parameterId);

private:
    // The host's callbacks on the told parameter: cue the audio thread once when armed.
    struct TellCue final : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override;
        void parameterGestureChanged (int, bool starting) override;
        void cue();

        std::atomic<bool> armed { false }, begun { false }, ended { false }, atTheValue { false };
        std::atomic<int> hostsMicroseconds { 0 };
        std::atomic<juce::Thread::ThreadID> tellingThread { nullptr };  // where the armed tell's gesture opened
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

    // A block's MIDI, or the host's automation of a parameter, which it sets right before the block.
    struct Queued
    {
        std::optional<juce::MidiMessage> message;
        bool waitsForTheTell = false;
        juce::AudioProcessorParameter* automated = nullptr;
        float automatedValue = 0.0f;
    };

    void playBlocks (int thread);
    void queueIntoTheTell (const juce::MidiMessage& first, const Queued& second, juce::AudioProcessorParameter& told,
                           std::chrono::microseconds hostsTime, CueAt at);
    void turnMessageLoop();

    const Options options;
    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    TransportPlayHead transport;

    std::mutex queueLock;  // the host's own lock: the audio thread takes it between the organ's blocks
    std::deque<Queued> queue;
    std::atomic<int> messagesQueued { 0 }, messagesPlayed { 0 };
    std::atomic<int> blocksBegun { 0 }, blocksPlayed { 0 };
    std::atomic<bool> playing { false }, blockBeganInTheTell { false };
    TellCue tellCue;
    EditWatch editWatch { blocksBegun };
    TellLog tellLog { blocksBegun };

    std::mutex turnLock;  // the audio threads' turns, one block each
    std::condition_variable turnPassed;
    int turn = 0;
    std::vector<std::thread> audioThreads;
};
} // namespace qrvtest
