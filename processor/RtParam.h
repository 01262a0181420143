#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

// One parameter as the real-time path sees it: the tree's objects, resolved once at construction; which write of its
// value is the newest, which the parameter and the engine's value follow; and what the host is owed and was told.
// A VST3 wrapper writes a value the organ told back to the parameter when the parameter no longer holds it, at once
// and again when the host hands the edit back to the processor a block or more later: a told value that comes back
// over a newer write is known by the record of the tell, and the newer write stands. Any thread, lock-free.
struct RtParam
{
    const char* id = nullptr;                          // static ID string from the parameter table
    juce::RangedAudioParameter* parameter = nullptr;   // owned by the processor; may be null
    std::atomic<float>* rawValue = nullptr;            // the tree's raw value, which the engine plays; may be null
    std::atomic<bool> guiGestureActive { false };      // set and read by the message thread

    // Odd while the host has not been told the parameter's latest change. Every change and every clearing moves it
    // on, never back, so a clearing that saw an older mark cannot wipe a newer one.
    std::atomic<std::uint32_t> hostOwedMark { 0 };

    // The newest write of the value (the organ's, a restore's or the host's), and the write the host was last told
    // while what it was told may still come back (0: none). Each packs a count of writes into its high half and the
    // normalised value's bits into its low half; the count starts at 1.
    std::atomic<std::uint64_t> newestWrite { 0 };
    std::atomic<std::uint64_t> toldWrite { 0 };
    // The timer pass that told it: what a host hands back comes within a few passes, and a tell older than that is
    // forgotten, so that the host's later edits to the same value are its own.
    std::atomic<std::uint32_t> toldAtPass { 0 };
    // The thread of the last tell while a host's edit may still cross it (null: none). JUCE's own VST3 host passes an
    // edit made off its message thread to the edit controller at its next tick, on its message thread: an edit heard
    // there just after a tell of another value may be older than the tell, and the host then holds the told value.
    std::atomic<juce::Thread::ThreadID> tellCrossableOn { nullptr };
    // The thread telling the host of this parameter now (null: none): a write of the told value on it is the tell's.
    std::atomic<juce::Thread::ThreadID> tellingThread { nullptr };

    // Once, when the record is made: the value the parameter starts with is its first write.
    void startFromParameter() noexcept;

    // After a change the parameter already holds: the timer tells the host.
    void markHostOwed() noexcept;
    bool hostOwed() const noexcept;
    // True if the host was owed the value, which it no longer is.
    bool takeHostOwed() noexcept;

    // The organ's change or a restore: the newest write, which the parameter and then the engine's value take.
    void write (float normalised) noexcept;
    // The parameter, then the engine's value, brought to the newest write, whichever thread wrote last.
    void followNewestWrite() noexcept;
    // The engine's value brought to the parameter's where the two are apart.
    void bringEngineToParameter() noexcept;

    // Message thread, around the host's telling: the value to tell, which the parameter then holds; and, after it,
    // whether a newer write landed meanwhile, which the host is then owed (the tell may have been written over it).
    struct Tell
    {
        std::uint64_t write = 0;
        juce::Thread::ThreadID previousTeller = nullptr;  // a host's callback may tell again inside a tell
        float value = 0.0f;
    };
    Tell beginTell (std::uint32_t pass) noexcept;
    void endTell (const Tell& tell) noexcept;
    // Message thread, at each timer pass: forgets a tell made more than kTellReturnPasses passes before.
    void forgetTellBefore (std::uint32_t pass) noexcept;
    // A host hands a performed edit back with its next block (a long one lasts some 90 ms), and JUCE's own VST3 host
    // passes an edit the organ made on a thread not its own to the edit controller at its next 60 Hz tick.
    static constexpr std::uint32_t kTellReturnPasses = 12;
    // A host's tick lasts at most about two of the organ's passes.
    static constexpr std::uint32_t kTellCrossingPasses = 2;

    // A write made through the parameter's listeners, as they hear it first (before the host's callbacks): the tell
    // itself or its value coming back over a newer write, which stands; else the host's edit (or a control's
    // attachment), which becomes the newest write and settles what the host was owed. A host's edit of another value
    // that may have crossed a tell stands, and the host is told it.
    void hearWrite (float normalised) noexcept;
    // The same write once every listener has been called: if the parameter moved on meanwhile (a restore landing
    // while the host's callback ran), the host last heard an older value, and is owed the parameter's.
    void hearWriteDone (float normalised) noexcept;
};
