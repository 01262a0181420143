#pragma once

#include "processor/WriteRecordTable.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

// What the host is told of the organ's parameters, and which write of a parameter stands: decided by what each side
// delivers. The host keeps one value a parameter, hands a tell back as an input change in one of its next blocks, and
// may pass its value once more through the edit controller, which JUCE's wrapper writes into the parameter while the
// transport is stopped. What the host may still deliver is pending in each parameter's record (WriteRecord).
//
// | delivery                                  | what the layer does                              | why
// |-------------------------------------------|--------------------------------------------------|---------------------
// | the organ's write (MIDI, preset key,      | the newest write; the host is owed it: told at   | a wrapper passes a
// | program, setter), any thread              | once on the message thread outside a block, else | change on at once
// |                                           | at the next pass; in a gesture unless one is open| only from there
// | a control's edit (begin, each step, end   | the newest write, told at once inside the        | the control says
// | through the layer), message thread        | control's gesture; its end ends the gesture      | the edit is its own
// | a restore's write, any thread             | owed marks dropped, a tell under way waited for, | the host reads the
// |                                           | then the newest write; nobody is told            | values back
// | a tell (scope around the telling call)    | the told value expected back: as a block's input | the host keeps the
// |                                           | change until the block after next has begun (the | told value for its
// |                                           | next, where a block runs), and as the            | next block, and may
// |                                           | controller's copy until the controller's next    | pass it on again
// |                                           | value (a newer tell, the host's value on the     | through its
// |                                           | message thread); a tell of the organ's own write | controller
// |                                           | arms one tell-back                               |
// | the wrapper writing the told value back   | the parameter and the engine stay on the newest  | a tell is no write
// | inside the tell                           | write                                            |
// | from the host, a value a pending delivery | late: never stands; that delivery and the older  | a told value or an
// | explains: an input change off the message | ones of its path are settled; the newest write   | edit handed over
// | thread, the controller's copy on it (or   | stays, and the host is told it once the next two | again, after a newer
// | off it, where the controller runs there,  | blocks have begun (or at the next pass, with no  | write
// | until a tell replaced the copy there)     | blocks running)                                  |
// | that copy off the message thread, on the  | judged again as that block's input change: an    | the wrapper applies
// | thread that then begins a block           | input change explains it, else the host's edit   | a block's input
// |                                           |                                                  | changes on its thread
// |                                           |                                                  | right before it
// | any other value from the host             | the host's edit: the newest write; its other     | the host moved on
// |                                           | delivery expected (input change or controller's  |
// |                                           | copy); settles what the host was owed; the first |
// |                                           | after an armed tell is told back once            |
// | the setting the newest write has          | nothing (a delivery it matches is settled)       | nothing moved
// | a block begins with the transport playing | the controller's copies made before it end       | the wrapper writes
// |                                           |                                                  | none while playing
//
// The one ambiguity left: the host sending on purpose exactly the value of a pending delivery before that delivery
// arrives (within one of its blocks) is taken for the delivery.
class HostTeller final : private juce::AudioProcessorParameter::Listener
{
public:
    HostTeller() = default;
    ~HostTeller() override;

    // Once, at construction: a record for each ID, then the listening.
    void add (const char* id, juce::RangedAudioParameter* parameter, std::atomic<float>* rawValue) noexcept;
    void watch();

    // The first record of an ID that has a parameter; null for an unknown or null ID.
    const WriteRecord* find (const char* id) noexcept { return records.findWithParameter (id); }

    // The organ's write, on any thread: told at once on the message thread outside a block, else at the next pass.
    enum class Gesture { own, none };
    void write (const char* id, float normalised, Gesture gesture = Gesture::own);
    // A control's gesture, message thread: the changes told inside it open none of their own.
    void beginGesture (const char* id);
    void endGesture (const char* id);
    // A timer pass, on the message thread: every tell owed, the engine brought to each parameter.
    void tellPass();
    // A restore: no change from before it is owed any more, and a tell under way ends first (within the deadline);
    // then each restored value, told to nobody.
    void beginRestore (std::chrono::steady_clock::time_point deadline);
    void restoreWrite (const char* id, float normalised) noexcept;
    // Off the telling thread: waits until no tell is under way, or until the deadline.
    void waitForTellsUnderWay (std::chrono::steady_clock::time_point deadline) const;

    // Around each block, on the thread that plays it.
    struct BlockScope
    {
        BlockScope (HostTeller& t, bool transportPlaying) noexcept : teller (t) { teller.blockBegins (transportPlaying); }
        ~BlockScope() { teller.blockThread.store (nullptr); }
        BlockScope (const BlockScope&) = delete;
        BlockScope& operator= (const BlockScope&) = delete;
        HostTeller& teller;
    };

    // Whether this thread is the message thread outside a block, without asking the framework (which locks) on any
    // other thread than the one the timer last ran on. A Linux VST3 wrapper moves the message thread to the host's
    // when an editor opens: noteMessageThread, from a call that only comes on the message thread, follows it.
    bool isMessageThread() const noexcept;
    void noteMessageThread() noexcept;
    bool inBlock() const noexcept { return blockThread.load() == juce::Thread::getCurrentThreadId(); }

    bool anyOwed() const noexcept;
    // What a save stores for the parameter: its value, unless a late delivery holds it for a moment.
    float standingValue (const juce::RangedAudioParameter& parameter) const noexcept;

private:
    void tellIfOwed (WriteRecord& record, Gesture gesture, bool hostPlaysBlocks = false);
    void blockBegins (bool transportPlaying) noexcept;
    WriteRecord::Cadence cadence (bool onMessageThread) const noexcept;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    WriteRecord* recordOf (int parameterIndex) const noexcept;

    WriteRecordTable records;
    std::array<WriteRecord*, WriteRecordTable::kCapacity> recordOfIndex {};  // by host parameter index; null where none
    bool watching = false;

    std::atomic<std::uint32_t> blocksBegun { 0 }, lastPlayingBlock { 0 }, blocksAtLastPass { 0 };
    std::atomic<std::uint32_t> restoreBetweenBlocks { 0 };  // the block count after it, plus one; 0: none
    std::atomic<juce::Thread::ThreadID> blockThread { nullptr };    // inside a block now
    std::atomic<juce::Thread::ThreadID> messageThread { nullptr };  // where the timer last ran
    std::atomic<int> tellsUnderWay { 0 };
    std::atomic<juce::Thread::ThreadID> tellingThread { nullptr };

    JUCE_DECLARE_NON_COPYABLE (HostTeller)
};
