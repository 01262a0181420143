#pragma once

#include "processor/RtParamCache.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

// What the host is told of the organ's parameters, and which write of a parameter stands. Every write of a parameter
// lands in its record (RtParam); the parameter and the engine's value follow the newest write that stands. The rules,
// by the kind of write:
//
// | write                                        | what the layer does                               | why
// |----------------------------------------------|---------------------------------------------------|-------------------
// | the organ's own (MIDI, a preset key, a       | the newest write, of the organ's side; the host   | a wrapper passes a
// | program, a console setter), any thread       | is owed it, told at once on the message thread,   | change on at once
// |                                              | else at the next pass, in a gesture unless one is | only from its
// |                                              | open on the parameter; the tell is remembered     | message thread
// | a restore's, any thread                      | owed marks dropped and a tell under way waited    | the host reads the
// |                                              | for, then the newest write of the organ's side;   | values back, and
// |                                              | nobody is told                                    | takes tells for
// |                                              |                                                   | edits
// | a control's attachment, inside the gesture   | the newest write, of the organ's side, remembered;| the attachment
// | it opened, on that gesture's thread          | settles what the host was owed                    | tells the host
// | a tell, or the wrapper writing the told      | the parameter and the engine back to the newest   | a tell is no write
// | value back at once, on the telling thread    | write                                             |
// | a value from the host that either side had   | late: never stands. The newer write stays in the  | a told value
// | (told to it, or its own edit already taken), | parameter, the engine and a save, and the host is | handed back a block
// | after a newer write of the organ's side, with| told it                                           | or a tick later, an
// | no other edit of the host's between          |                                                   | edit passed twice
// | the told value off the audio thread within   | late, as above                                    | JUCE's own host
// | kTellCrossingPasses of the tell, over a newer|                                                   | passes a tell on
// | edit of the host's                           |                                                   | again at its tick
// | any other value from the host, on its thread,| the host's edit: the newest write, of the host's  | the host moved on:
// | the message thread or the audio thread       | side, remembered; settles what it was owed. Told  | no older write can
// |                                              | back once where it may have crossed a tell of the | make a later value
// |                                              | organ's write of another value: heard on the      | late. A crossed
// |                                              | tell's thread within kTellCrossingPasses, or with | host holds the told
// |                                              | the tell written back over it; only a tell of the | value
// |                                              | organ's write arms that, the first edit spends it |
// | the setting the newest write has             | nothing                                           | nothing moved
//
// Two cases stay ambiguous, and are taken for late deliveries: the newest write stands and the host is told it.
// - The host deliberately sending again a value it or the organ had, after the organ's newer write, with nothing
//   between: within RtParam::kHostEditRememberPasses of its own edit, or kRememberPasses of the organ's tell. After
//   those windows the same value is the host's edit.
// - The host's own edit back to a told value, off the audio thread, within kTellCrossingPasses of the tell: its edit
//   before it stands.
class HostTeller final : private juce::AudioProcessorParameter::Listener,
                         private juce::AudioProcessorListener
{
public:
    HostTeller() = default;
    ~HostTeller() override;

    // Once, at construction: a record for each ID, then the listening, before anything else listens to the processor
    // (which calls its listeners last added first, so the layer hears a write after every host callback).
    void add (const char* id, juce::RangedAudioParameter* parameter, std::atomic<float>* rawValue) noexcept;
    void watch (juce::AudioProcessor& processor);

    // The first record of an ID that has a parameter; null for an unknown or null ID.
    const RtParam* find (const char* id) noexcept { return records.findWithParameter (id); }

    // The organ's write, on any thread: false for an unknown ID.
    bool write (const char* id, float normalised) noexcept;
    // The organ's write, told at once, in a gesture of its own unless one is open or none is wanted: the message thread.
    enum class Gesture { own, none };
    void writeAndTell (const char* id, float normalised, Gesture gesture = Gesture::own);
    // A timer pass, on the message thread: the pass clock, every tell owed, the engine brought to each parameter.
    void tellPass();
    // A restore: no change from before it is owed any more, and a tell under way ends first (within the deadline);
    // then each restored value, told to nobody.
    void beginRestore (std::chrono::steady_clock::time_point deadline);
    void restoreWrite (const char* id, float normalised) noexcept;
    // Off the telling thread: waits until no tell is under way, or until the deadline.
    void waitForTellsUnderWay (std::chrono::steady_clock::time_point deadline) const;

    // The audio thread, at each block: a host hands its input changes over on it, before the block.
    void noteBlockThread() noexcept { blockThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed); }

    bool anyOwed() const noexcept;
    // What a save stores for the parameter: its value, unless a late delivery holds it for a moment.
    float standingValue (const juce::RangedAudioParameter& parameter) const noexcept;

private:
    void tellIfOwed (RtParam& record, Gesture gesture = Gesture::own);

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    RtParam* recordOf (int parameterIndex) const noexcept;

    RtParamCache records;
    std::array<RtParam*, RtParamCache::kCapacity> recordOfIndex {};  // by host parameter index; null where none
    juce::AudioProcessor* watchedProcessor = nullptr;

    std::atomic<std::uint32_t> passes { 0 };  // the clock of what the host may still hand back
    std::atomic<int> tellsUnderWay { 0 };
    std::atomic<juce::Thread::ThreadID> tellingThread { nullptr };
    std::atomic<juce::Thread::ThreadID> blockThread { nullptr };

    JUCE_DECLARE_NON_COPYABLE (HostTeller)
};
