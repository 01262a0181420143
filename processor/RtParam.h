#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

// One parameter's record of writes, which decides which of them stands: the rules are the table at the top of
// processor/HostTeller.h, which owns the records and calls them. Any thread, the audio thread among them: lock-free,
// no heap calls.
class RtParam
{
public:
    const char* id = nullptr;                          // static ID string from the parameter table
    juce::RangedAudioParameter* parameter = nullptr;   // owned by the processor; may be null
    std::atomic<float>* rawValue = nullptr;            // the tree's raw value, which the engine plays; may be null

    // Once, when the record is made: the value the parameter starts with is its first write, remembered by nobody.
    void start (const char* id, juce::RangedAudioParameter* parameter, std::atomic<float>* rawValue) noexcept;

    // The organ's write or a restore's: the newest write, which the parameter and then the engine's value take.
    void writeOwn (float normalised, std::uint32_t pass) noexcept;
    // The parameter, then the engine's value, brought to the newest write, whichever thread wrote last.
    void followNewestWrite() noexcept;
    // The engine's value brought to the parameter's where the two are apart.
    void bringEngineToParameter() noexcept;
    // What a save stores: the parameter's value, or the newest write while a late delivery holds the parameter.
    float standingValue (std::uint32_t pass) const noexcept;

    // Odd while the host has not been told the latest change: every change and every clearing moves the mark on,
    // never back, so a clearing that saw an older mark cannot wipe a newer one.
    void markHostOwed() noexcept;
    bool hostOwed() const noexcept;
    bool takeHostOwed() noexcept;  // true if the host was owed the value, which it no longer is

    // Around a tell, on the telling thread: the value to tell, which the parameter then holds; after it, whether a
    // newer write landed meanwhile, which the host is then owed.
    struct Tell
    {
        std::uint64_t write = 0;
        juce::Thread::ThreadID previousTeller = nullptr;  // a host's callback may tell again inside a tell
        float value = 0.0f;
    };
    Tell beginTell (std::uint32_t pass) noexcept;
    void endTell (const Tell& tell) noexcept;
    // At each pass: forgets what is older than the windows.
    void forgetBefore (std::uint32_t pass) noexcept;

    // A write heard through the parameter's listeners, in any order among them (inBlock: on the thread that plays, as
    // a host hands its input changes over), and again once the processor's listeners (the host's) have heard it.
    void hearWrite (float normalised, std::uint32_t pass, bool inBlock = false) noexcept;
    void hearWriteDone (float normalised) noexcept;

    // Gestures opened on the parameter by the organ's controls, as its listeners hear them; the layer's own are not
    // counted (openTellGesture).
    void hearGesture (bool starting) noexcept;
    bool gestureOpen() const noexcept { return gestures.load() > 0; }
    void openTellGesture() noexcept;
    void closeTellGesture() noexcept;

    // How long a told value, or a control's edit, is remembered: a host hands it back with its next block, and a long
    // block lasts some 90 ms.
    static constexpr std::uint32_t kRememberPasses = 12;
    // How long a host's own edit is remembered: JUCE's own host passes it on again at its next 60 Hz tick, later while
    // its message thread is busy, and a validator's host up to some 50 ms after the organ's newer write. Longer, and a
    // host setting a value again after a restore or the organ's change would be taken for late.
    static constexpr std::uint32_t kHostEditRememberPasses = 4;
    // How long after a tell a host's edit may have crossed it, or the host pass the told value on again: a host's tick
    // lasts about two of the organ's passes.
    static constexpr std::uint32_t kTellCrossingPasses = 2;
    static constexpr int kHistoryLength = 16;  // well above the tells and the host's edits one window holds

private:
    // The organ's writes (its own, a restore's, its controls'), the host's edits, and a host's edit that crossed a
    // tell: the host made it before it took the tell, and is told it back.
    enum class Side : std::uint64_t { organ = 0, host = 1, hostToldBack = 2 };
    struct Write
    {
        std::uint32_t count = 0;  // 0: none
        Side side = Side::organ;
        std::uint32_t pass = 0;
        float value = 0.0f;
    };
    static std::uint64_t pack (const Write& write) noexcept;
    static Write unpack (std::uint64_t word) noexcept;

    Write record (float normalised, Side side, std::uint32_t pass) noexcept;
    void remember (const Write& write) noexcept;
    bool isLate (float normalised, const Write& newest, std::uint32_t pass) const noexcept;
    bool isStaleCopyOfTell (float normalised, const Write& newest, std::uint32_t pass) const noexcept;
    enum class Crossing { none, maybe, certainly };
    Crossing crossingOf (float normalised, std::uint32_t pass) noexcept;
    void crossedByTell (std::uint64_t newestWord) noexcept;
    void settleOwed (std::uint32_t markBefore, const Write& write) noexcept;
    bool sameSetting (float a, float b) const noexcept;

    std::atomic<std::uint64_t> newest { 0 };
    // The writes the host may still hand back: those told to it, its own edits and the organ's controls' edits.
    std::array<std::atomic<std::uint64_t>, kHistoryLength> history {};
    std::atomic<std::uint32_t> nextEntry { 0 };
    std::atomic<std::uint32_t> hostOwedMark { 0 };
    std::atomic<std::uint64_t> lastTell { 0 };
    // Armed on the telling thread by a tell of the organ's own write; spent by the first host's edit it lets through.
    std::atomic<juce::Thread::ThreadID> crossableOn { nullptr };
    std::atomic<juce::Thread::ThreadID> tellingThread { nullptr };
    std::atomic<juce::Thread::ThreadID> controlTellingThread { nullptr };  // a control's edit, until the host has heard it
    std::atomic<int> gestures { 0 };
    std::atomic<juce::Thread::ThreadID> gestureThread { nullptr }, tellGestureThread { nullptr };
};
