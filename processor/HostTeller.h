#pragma once

#include "processor/WriteRecord.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

// What the host is told of the organ's parameters, and which write of a parameter stands: decided by what each side
// delivers. A VST3 host keeps one value a parameter, hands a tell back as an input change in one of its next blocks, and
// may pass its value once more through the edit controller, which JUCE's wrapper writes into the parameter while the
// transport is stopped. What the host may still deliver is pending in each parameter's record (WriteRecord).
//
// | delivery                                         | what the layer does                                 | why
// |--------------------------------------------------|-----------------------------------------------------|----------------
// | the organ's write (MIDI, preset key, program,    | the newest write, owed to the host: told at once on | a wrapper tells
// | setter), any thread                              | the message thread outside a block, else at the next| the host at once
// |                                                  | pass; in a gesture of its own unless one is open    | only from there
// | a control's edit: begin, each step, end          | the newest write, told at once in the control's     | the control says
// |                                                  | gesture, which ends when the control goes           | it is its own
// | a restore's write                                | owed marks dropped, a tell under way waited for;    | the host reads
// |                                                  | the newest write, told to nobody                    | the values back
// | a tell (a scope around the telling call)         | the told value pending as an input change until the | the host keeps it
// |                                                  | block after next begins (the next, if one runs), as | for its next
// |                                                  | the controller's copy until the controller's next   | block, and may
// |                                                  | value (a newer tell, a host's value on the message  | pass it on again
// |                                                  | thread); a tell of the organ's write arms one       |
// |                                                  | tell-back                                           |
// | the told value written back inside the tell      | the newest write stays                              | a tell is no write
// | from the host, a value a pending delivery        | late: never stands. The newest write stays and is   | a value handed
// | explains: an input change off the message thread;| told: at once if never told, else once two more     | over again after
// | a controller's copy while stopped, off it only   | blocks have begun (the next pass where none run)    | a newer write
// | until a tell from it                             |                                                     |
// | ...taken for a copy, then the same value as an   | the host's edit after all                           | an edit comes
// | input change with no newer write between         |                                                     | twice
// | off the message thread, a value heard on the     | judged again as the block's input change: one       | the wrapper
// | thread that then begins a block                  | pending explains it, else the host's edit; gathered | applies them on
// |                                                  | before a restore between blocks, it gives way       | the block's thread
// | any other value from the host                    | the host's edit: the newest write, its other        | the host moved on
// |                                                  | delivery pending; settles what it was owed; the     |
// |                                                  | first after an armed tell, on the message thread or |
// |                                                  | the tell's own, is told back once                   |
// | the setting the newest write has                 | nothing                                             | nothing moved
// | a block with the transport playing               | the controller's copies made before it end          | none is written
//
// The one ambiguity left: the host sending on purpose exactly the value of a pending delivery before that delivery
// arrives (within one of its blocks) is taken for the delivery.
class HostTeller final : private juce::AudioProcessorParameter::Listener
{
public:
    HostTeller() { noteMessageThread(); }
    ~HostTeller() override;

    // Once for each ID, at construction: its record, heard from then on.
    void add (const char* id, juce::RangedAudioParameter* parameter, std::atomic<float>* rawValue);
    // The first record of an ID with a parameter; null for an unknown or null ID. Allocates nothing.
    WriteRecord* find (const char* id) noexcept;

    // The organ's write, any thread, normalised or in the parameter's own units; unknown IDs and values that are not
    // finite change nothing. A control's gesture, message thread: the changes told inside it open none.
    enum class Gesture { own, none };
    void write (const char* id, float normalised, Gesture gesture = Gesture::own);
    void writeInUnits (const char* id, float value);
    void gesture (const char* id, bool starting);
    // A timer pass, on the message thread: every tell owed, the engine brought to each parameter.
    void tellPass();
    void beginRestore();
    void restoreWrite (const char* id, float normalised) noexcept;
    // Before a save on a host thread, which records what it was told when the save returns: a tell under way ends, and
    // the message thread tells what is owed where it answers in time. The audio and message threads wait for nothing.
    void tellBeforeSave();
    // What a save stores for the parameter: its value, unless a late delivery holds it for a moment.
    float standingValue (const juce::RangedAudioParameter& parameter) const noexcept;

    // Around each block, on the thread that plays it.
    struct BlockScope
    {
        BlockScope (HostTeller& t, bool transportPlaying) noexcept : teller (t) { teller.blockBegins (transportPlaying); }
        ~BlockScope() { teller.blockThread = nullptr; }
        HostTeller& teller;
        JUCE_DECLARE_NON_COPYABLE (BlockScope)
    };
    bool inBlock() const noexcept { return blockThread.load() == juce::Thread::getCurrentThreadId(); }

    // The message thread outside a block, asking the framework (which locks) only on the thread the timer last ran on.
    // A Linux VST3 wrapper moves it to the host's when an editor opens: noteMessageThread follows it there.
    bool isMessageThread() const noexcept;
    void noteMessageThread() noexcept;

private:
    void tellIfOwed (WriteRecord& record, Gesture gesture, bool hostPlaysBlocks = false);
    void waitForTellsUnderWay (std::chrono::steady_clock::time_point deadline) const;
    void blockBegins (bool transportPlaying) noexcept;
    WriteRecord::Cadence cadence (bool onMessageThread) const noexcept;
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    static constexpr int kCapacity = 80;
    std::array<WriteRecord, kCapacity> records;
    std::array<WriteRecord*, kCapacity> recordOfIndex {};  // by host parameter index; null where none
    int count = 0;
    std::atomic<std::uint32_t> blocksBegun { 0 }, lastPlayingBlock { 0 }, blocksAtLastPass { 0 };
    std::atomic<std::uint32_t> restoreBetweenBlocks { 0 };  // the blocks begun at it, plus one; 0: none
    std::atomic<juce::Thread::ThreadID> blockThread { nullptr }, messageThread { nullptr }, tellingThread { nullptr };
    std::atomic<int> tellsUnderWay { 0 };
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);  // for a pass posted to the message thread

    // How long a save waits for the message thread, and a save or a restore for a tell under way: a message thread that
    // nobody runs, or one blocked in a host callback that waits for the saving or restoring host, must hang neither.
    static constexpr auto kHostHandOverTime = std::chrono::milliseconds (150);

    JUCE_DECLARE_NON_COPYABLE (HostTeller)
};
