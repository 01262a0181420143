#pragma once

#include "HostThread.h"
#include "processor/PluginProcessor.h"
#include "support/TransportPlayHead.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qrvtest
{
// A VST3 host and JUCE 7.0.5's VST3 wrapper around the organ, played in virtual time so that a sequence can be swept
// over its delays and give the same answer every run. Each step runs on the thread it runs on in a real host: the
// organ's passes on the message thread (this thread), blocks on one to three audio threads in turn, the host's ticks
// and its editor's edits on its own message thread (this thread too, or another one, as a Linux wrapper without an
// editor has it).
//
// The wrapper: a tell reaches the edit controller, which writes the value back into the parameter where the transport
// is stopped and the parameter differs, and passes it to the host (performEdit); a block applies the host's input
// changes, each where the parameter differs, right before processBlock; the host's controller values are written the
// same way as the tell's. The host: one value a parameter for its next block (a tell or its own edit replaces it);
// its edits in its editor go to the controller at once, its automation's and anything told off its message thread at
// its next tick (or a set time after the block, for a host that passes its automation on late).
class SimulatedHost final : private juce::AudioProcessorListener
{
public:
    struct Traits
    {
        int audioThreads = 1;
        bool transportPlaying = false;
        bool separateMessageThreads = false;
        int blockSize = 128;  // at 48 kHz
        double automationCopyDelayMs = -1.0;  // below 0: the automation's controller copy goes at the host's next tick
    };

    SimulatedHost (NewProjectAudioProcessor& organ, Traits traits);
    ~SimulatedHost() override;

    // The sequence, in virtual milliseconds from now; steps at one time run in the order they were given.
    // MIDI on channel 1 in the next block (each message a block of its own), which writes the parameter `writes`.
    void controllerAt (double ms, int controller, int value, const char* writes);
    void notesAt (double ms, std::vector<juce::MidiMessage> messages, const char* writes);
    void editorEditAt (double ms, const char* id, float normalised);            // a click in the host's generic editor
    void automationAt (double ms, const char* id, float normalised);            // a lane's point, in the next block
    void messageThreadBusy (double fromMs, double toMs);                        // the host's (and, shared, the organ's)
    void at (double ms, std::function<void()> step);                            // anything, on the organ's message thread
    // The host restores a state on its message thread and reads every value back, as JUCE's host does: it passes what
    // its next tick would first, and what it keeps for its next block then carries the restored value. The restore
    // comes right after the first block from `ms` on, while what that block's end gathered is on its way.
    void restoreAfterTheNextBlockAt (double ms, juce::MemoryBlock state);
    NewProjectAudioProcessor& organUnderTest() noexcept { return organ; }
    // Runs inside the next tell of the parameter, on the host's side: what the host does while the organ tells it.
    void duringNextTellOf (const char* id, std::function<void()> step);
    // Runs the sequence and then the host and the organ for `settleMs` more.
    void run (double settleMs = 300.0);
    // Inside a step: one block now, on the next audio thread in turn, with the automation and MIDI due.
    void playBlockNow();

    // What the last edit of either side was: the organ's writes as it plays them, the host's edits when they first
    // reach the organ. Empty where the host's last edit never reached it.
    std::optional<float> lastEditOf (const char* id) const;
    // Whether the host made an edit of a value that a delivery still on its way to the organ carries: the one case in
    // which the organ cannot tell the two apart.
    bool madeAnEditAlikeAPendingDelivery (const char* id) const;
    // The value the host shows, and whether the parameter, the engine, a save and the host agree on it.
    float hostValue (const char* id) const;
    int openGestures (const char* id) const { return gestures[(size_t) indexOf (id)]; }
    bool allAgreeOn (const char* id, float normalised) const;

    juce::String describe (const char* id) const;

private:
    struct Source
    {
        int edit = -1;  // the host's edit it carries; -1 for a told value
        float value = 0.0f;
    };
    struct Slot
    {
        bool set = false;
        Source source;
    };
    struct Step
    {
        double ms;
        int order;
        std::function<void()> run;
    };
    struct HostEdit
    {
        int parameter = 0;
        float value = 0.0f;
        bool alikeAPendingDelivery = false;
        std::optional<double> firstDelivered;
    };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++gestures[(size_t) index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { --gestures[(size_t) index]; }

    int indexOf (const char* id) const;
    void schedule (double ms, std::function<void()> step);
    void onHostMessageThread (const std::function<void()>& step);
    void block();
    void hostTick();
    double afterBusy (double ms, bool organsToo) const;
    void performEdit (int index, float value, bool onHostsMessageThread);
    void controllerSet (int index, const Source& source);
    void wrapperWrite (int index, float value);
    int newHostEdit (int index, float value);
    void restore (const juce::MemoryBlock& state);
    void delivered (const Source& source);
    bool pendingAlike (int index, float value) const;

    NewProjectAudioProcessor& organ;
    const Traits traits;
    std::vector<std::unique_ptr<HostThread>> audioWorkers;
    std::unique_ptr<HostThread> hostUi;
    int nextAudioWorker = 0;

    double now = 0.0;
    double nextBlockAt = 0.0, nextPassAt = 0.0, nextTickAt = 0.0;
    std::vector<Step> steps;
    int stepOrder = 0;
    std::vector<std::pair<double, double>> busy;

    static constexpr int kParameters = 128;
    std::array<float, kParameters> hostShows {};
    std::array<float, kParameters> controllerHolds {};
    std::array<int, kParameters> gestures {};
    std::array<Slot, kParameters> nextBlock {}, gathered {}, tickCache {};
    std::vector<std::pair<double, std::pair<int, Source>>> lateCopies;
    std::vector<std::pair<juce::MidiMessage, int>> midiDue;  // with the parameter each writes
    std::vector<std::pair<int, Source>> automationDue;

    std::vector<HostEdit> hostEdits;
    // The timeline: the organ's writes of a parameter (edit -1) and the host's edits, as they reach the organ.
    struct Landed
    {
        int parameter;
        int edit;
        float value;
    };
    std::vector<Landed> timeline;
    std::map<int, std::function<void()>> duringTell;
    std::function<void()> afterNextBlock;

    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    TransportPlayHead playHead;
};
} // namespace qrvtest
