#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

namespace qrvtest
{
// Every parameter notification and gesture the host receives, with the thread it came from.
struct HostEvent
{
    enum Type { begin, change, end } type;
    int index;
    float value;
    bool onMessageThread;
};

// A host as the organ's parameters reach it: it records what it is told and keeps the last value of each parameter it
// knows of. By default it behaves as JUCE 7.0.5's VST3 wrapper and host do with the transport stopped: a value told on
// the message thread goes to the edit controller, which writes it back to the parameter at once where the parameter no
// longer holds it (telling nobody), and, as the controller's performed edit, comes back to the processor at the start
// of the next block as an input parameter change, again only where the parameter no longer holds it. A value told on
// another thread is an output parameter change, which the host passes on to the edit controller at its next tick
// (passOnEditsAtTick), where the wrapper writes it back in the same way.
class HostRecorder : public juce::AudioProcessorListener
{
public:
    enum class Echo { none, vst3StoppedTransport };

    explicit HostRecorder (juce::AudioProcessor& p, Echo echo = Echo::vst3StoppedTransport);
    ~HostRecorder() override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    // The host's own edit on the calling thread, as the wrapper's controller makes it: the parameter's value, then its
    // listeners, told nothing back; the host hands it to the processor again at the next block.
    void edit (int index, float value);
    // The host's edit made off its message thread, as JUCE's own VST3 host makes it: known and kept for the next
    // block at once, passed to the edit controller only at the host's next tick (passOnEditsAtTick), by when the
    // organ may have told the host another value.
    void editOffTheMessageThread (int index, float value);
    void passOnEditsAtTick();
    // JUCE's own VST3 host also keeps each value it is told on its message thread for its next tick, and its own edits
    // there do not clear it.
    bool keepsTellsForItsTick = false;
    // At the start of a block, on the thread that plays: the edits the host performed since the last block, each as
    // the wrapper applies an input parameter change. Takes no lock of its own.
    void handBackEdits();
    // The same in two steps, as a host that gathers a block's input changes before it hands them over does: what the
    // host performs in between reaches the next block.
    void takeBlockEdits();
    void applyBlockEdits();
    // What a host does after a restore: it reads every value back into the controller and its own view.
    void readBack();

    // The last value of a parameter the host knows of (told, edited or read back); -1 where none.
    float lastKnown (int index) const;
    std::vector<HostEvent> events() const;
    std::vector<HostEvent> take();
    int count (HostEvent::Type type, int index) const;
    // Begins minus ends for a parameter: how many gestures are open on it.
    int openGestures (int index) const { return count (HostEvent::begin, index) - count (HostEvent::end, index); }
    void clear();

    static constexpr int kMaxParameters = 128;

private:
    void record (HostEvent::Type type, int index, float value);
    // The wrapper's write of a value it holds for the host: where the parameter differs, with its own listener deaf.
    void setValueAndNotifyIfChanged (int index, float value);
    void know (int index, float value);

    juce::AudioProcessor& processor;
    const Echo echo;
    mutable std::mutex eventsLock;  // the organ may tell the host from more than one thread
    std::vector<HostEvent> recorded;

    // The edit controller's value of each parameter, and the edits waiting for the next block.
    std::array<std::atomic<float>, kMaxParameters> controllerValue;
    std::array<std::atomic<float>, kMaxParameters> performedValue;
    std::array<std::atomic<bool>, kMaxParameters> performed;
    // The edits a block has taken and not yet applied.
    std::array<std::atomic<float>, kMaxParameters> blockValue;
    std::array<std::atomic<bool>, kMaxParameters> inBlock;
    // The edits made off the message thread, waiting for the host's next tick.
    std::array<std::atomic<float>, kMaxParameters> tickValue;
    std::array<std::atomic<bool>, kMaxParameters> waitingForTick;
    std::array<std::atomic<float>, kMaxParameters> known;
};
} // namespace qrvtest
