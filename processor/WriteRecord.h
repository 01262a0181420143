#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

// One parameter's record of writes: the newest write that stands, and the deliveries the host may still make, which
// decide whether a value the host hands over is one of them (late: it never stands) or the host's edit. The rules are
// the table at the top of processor/HostTeller.h, which owns the records. Any thread: lock-free, no heap calls.
class WriteRecord
{
public:
    const char* id = nullptr;                          // static ID string from the parameter table
    juce::RangedAudioParameter* parameter = nullptr;   // owned by the processor; may be null
    std::atomic<float>* rawValue = nullptr;            // the tree's raw value, which the engine plays; may be null
    bool guiGestureActive = false;                     // an organ's control holds a gesture open; message thread only

    void start (const char* id, juce::RangedAudioParameter* parameter, std::atomic<float>* rawValue) noexcept;

    // Where the host stands when a value arrives; beforeBlockAfterRestore: a restore came between blocks, no block since.
    struct Cadence
    {
        std::uint32_t blocksBegun = 0, lastPlayingBlock = 0;  // the last block begun with the transport playing
        bool onMessageThread = false, beforeBlockAfterRestore = false;
    };

    // The organ's write (its own, a control's or a restore's): the newest write.
    void writeOwn (float normalised, bool restoring = false, std::uint32_t blocksBegun = 0) noexcept;
    // A value the host hands over, heard through the parameter's listeners.
    void hear (float normalised, const Cadence& cadence) noexcept;
    // A block begins on this thread: a value heard on it since the last block was the block's input change, one heard
    // on another thread was not.
    void blockBegins (juce::Thread::ThreadID thread, const Cadence& cadence) noexcept;

    // Around a tell: the value told (the newest write on the parameter's grid), and the deliveries it makes pending;
    // after it, a newer write that landed meanwhile is owed.
    struct Tell { std::uint64_t write = 0; float value = 0.0f; };
    Tell beginTell (std::uint32_t lastCarrier, std::uint32_t blocksBegun) noexcept;
    void endTell (const Tell& tell) noexcept;
    bool isWriteBackOf (float normalised) const noexcept { return sameSetting (normalised, toldValue.load()); }

    // Whether the host is owed the newest write. A late delivery's tell waits for the blocks that may carry a
    // deliberate edit of the same value, unless the host plays none. Each change of the mark moves it on.
    void markOwed() noexcept;
    bool owed() const noexcept { return (owedMark.load() & 1u) != 0; }
    bool takeOwed (std::uint32_t blocksBegun, bool hostPlaysBlocks) noexcept;

    void followNewestWrite() noexcept;
    void bringEngineToParameter() noexcept;
    // What a save stores: the parameter's value, or the newest write while a late delivery holds the parameter.
    float standingValue() const noexcept;

private:
    // A write (its count in the stamp) or a delivery the host may still make (an input change: the last block that
    // may carry it; a copy through the controller: the block it was made in), in one word.
    enum class Kind : std::uint8_t { none, organ, host, inputChange, toldCopy, editCopy };
    struct Entry
    {
        Kind kind = Kind::none;
        std::uint32_t stamp = 0;
        float value = 0.0f;
        bool offThreadToo = true;  // a copy that may come through a controller off the message thread
    };
    enum class Path { any, input, controller };
    // What a value heard off the message thread waits on the next block to decide.
    enum Awaiting : std::uint8_t { late = 1, lateByCopy = 2, afterRestore = 4 };

    static std::uint64_t pack (const Entry& entry) noexcept;
    static Entry unpack (std::uint64_t word) noexcept;
    bool sameSetting (float a, float b) const noexcept;
    void expect (const Entry& delivery, std::uint32_t blocksBegun) noexcept;
    template <typename Change>
    void revise (Change&& change) noexcept;
    int explaining (float normalised, const Cadence& cadence, Path path) const noexcept;
    void settle (int slot) noexcept;
    bool recordHostEdit (std::uint64_t& newestWord, float normalised, const Cadence& cadence, std::uint32_t markBefore) noexcept;

    std::atomic<std::uint64_t> newest { 0 };
    std::array<std::atomic<std::uint64_t>, 8> pending {};  // well above what one parameter has in flight
    std::atomic<std::uint32_t> nextSlot { 0 }, owedMark { 0 }, holdOwedUntilBlock { 0 };
    std::atomic<float> toldValue { -1.0f };
    std::atomic<bool> holdingOwed { false };
    std::atomic<juce::Thread::ThreadID> tellBackArmedOn { nullptr };  // where a tell of the organ's own write was made
    // A value taken for a controller's copy that may be the host's edit: its other delivery, with no newer write since
    // (its stamp is the newest write's count then), shows it is.
    std::atomic<std::uint64_t> maybeEdit { 0 };
    // A value heard off the message thread (against the newest write's count then), what it waits on the next block to
    // decide and the thread it came on; the last restored write; the write last told.
    std::atomic<std::uint64_t> awaited { 0 }, restored { 0 }, toldWrite { 0 };
    std::atomic<std::uint8_t> awaitedFor { 0 };
    std::atomic<juce::Thread::ThreadID> awaitedOn { nullptr };
};
