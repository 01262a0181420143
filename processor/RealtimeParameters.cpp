#include "processor/PluginProcessor.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
// How long a save on a host thread waits for the message thread to tell the host what it is owed, and a restore there
// for a tell under way to end: a message thread that nobody runs, or one blocked in a host callback that waits for
// the saving or restoring host, must not hang either. A save on the message thread or the audio thread waits for
// nothing and returns before owed changes are told: the timer's next pass tells them.
constexpr auto kSaveHandOverTime = std::chrono::milliseconds (150);

// Counts a tell of the host while it runs.
struct TellUnderWay
{
    explicit TellUnderWay (std::atomic<int>& c) noexcept : count (c) { count.fetch_add (1); }
    ~TellUnderWay() { count.fetch_sub (1); }
    TellUnderWay (const TellUnderWay&) = delete;
    TellUnderWay& operator= (const TellUnderWay&) = delete;

    std::atomic<int>& count;
};

// A change told to the host in a gesture of its own, unless the player's drag of the control already holds one.
struct HostGesture
{
    explicit HostGesture (RtParam& r) : record (r), own (! r.guiGestureActive.load())
    {
        if (own)
            record.parameter->beginChangeGesture();
    }
    ~HostGesture()
    {
        if (own)
            record.parameter->endChangeGesture();
    }
    HostGesture (const HostGesture&) = delete;
    HostGesture& operator= (const HostGesture&) = delete;

    RtParam& record;
    const bool own;
};
} // namespace

bool NewProjectAudioProcessor::onMessageThread() const noexcept
{
    // juce::MessageManager::isThisTheMessageThread takes a mutex, which the audio thread must not: only the thread
    // the timer last ran on asks it. That thread may no longer be the message thread: a Linux VST3 wrapper makes the
    // host's thread the message thread while an editor is open and its own thread again once it closes, and passes a
    // change on to the host at once only from the message thread of the moment.
    const auto messageThread = messageThreadId.load (std::memory_order_relaxed);
    const auto current = juce::Thread::getCurrentThreadId();
    if (messageThread == nullptr || messageThread != current || blockThreadId.load (std::memory_order_relaxed) == current)
        return false;
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->isThisTheMessageThread();
}

void NewProjectAudioProcessor::noteMessageThread() noexcept
{
    // A Linux VST3 wrapper makes the host's thread the message thread when an editor opens: a program change or the
    // editor made there must reach the host at once, as a host reads its values back right after.
    if (juce::MessageManager::existsAndIsCurrentThread())
        messageThreadId = juce::Thread::getCurrentThreadId();
}

void NewProjectAudioProcessor::setParamNormalizedRT (const char* id, float normalised)
{
    if (! std::isfinite (normalised))
        return;

    auto* record = rtParams.find (id);
    if (record == nullptr || record->parameter == nullptr)
        return;

    // The newest write, then the parameter and the engine's value, then the mark: a host's edit landing in between
    // is either older than this write, which then stands and is told, or newer, and it stands.
    record->write (juce::jlimit (0.0f, 1.0f, normalised));
    record->markHostOwed();

    if (onMessageThread())
        tellHostIfOwed (*record);
}

void NewProjectAudioProcessor::setParamSteppedRT (const char* id, float value)
{
    if (! std::isfinite (value))
        return;

    if (auto* record = rtParams.findWithParameter (id))
        setParamNormalizedRT (id, record->parameter->convertTo0to1 (value));
}

void NewProjectAudioProcessor::setParamNotifyingHost (const char* id, float normalised)
{
    auto* record = rtParams.findWithParameter (id);
    if (record == nullptr || ! std::isfinite (normalised))
        return;

    // The newest write first: the listeners then hear the organ's edit, not a told value coming back from the host.
    const float x = juce::jlimit (0.0f, 1.0f, normalised);
    record->write (x);
    record->parameter->setValueNotifyingHost (x);
}

void NewProjectAudioProcessor::beginGuiGesture (const char* id)
{
    auto* record = rtParams.findWithParameter (id);
    if (record == nullptr || record->guiGestureActive)
        return;

    record->guiGestureActive = true;
    record->parameter->beginChangeGesture();
}

void NewProjectAudioProcessor::endGuiGesture (const char* id)
{
    auto* record = rtParams.findWithParameter (id);
    if (record == nullptr || ! record->guiGestureActive)
        return;

    record->guiGestureActive = false;
    record->parameter->endChangeGesture();
}

void NewProjectAudioProcessor::timerCallback()
{
    messageThreadId = juce::Thread::getCurrentThreadId();
    const auto pass = ++timerPasses;
    for (int i = 0; i < rtParams.size(); ++i)
    {
        rtParams[i].forgetTellBefore (pass);
        tellHostIfOwed (rtParams[i]);
        // A host's edit racing a restore or a change of the organ's can leave the engine's value behind its parameter.
        rtParams[i].bringEngineToParameter();
    }
}

void NewProjectAudioProcessor::tellHostIfOwed (RtParam& record)
{
    if (record.parameter == nullptr)
        return;
    // Counted from before the mark is taken: a restore that takes the marks after it waits for this tell to end.
    const TellUnderWay underWay (tellsUnderWay);
    if (! record.takeHostOwed())
        return;

    // The newest write's value, sent to the parameter's listeners without being written: a write would undo a change
    // made since it was read. A VST3 wrapper writes it back where the parameter no longer holds it; the record of the
    // tell knows it when it comes back, now or a block later, and keeps the newer write.
    const HostGesture gesture (record);
    const auto tell = record.beginTell (timerPasses.load());
    record.parameter->sendValueChangedMessageToListeners (tell.value);
    record.endTell (tell);
}

void NewProjectAudioProcessor::waitForTellsUnderWay()
{
    waitForTellsUnderWay (std::chrono::steady_clock::now() + kSaveHandOverTime);
}

void NewProjectAudioProcessor::waitForTellsUnderWay (std::chrono::steady_clock::time_point deadline)
{
    // A tell under way on this thread is further up its own stack.
    if (onMessageThread())
        return;
    while (tellsUnderWay.load() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::microseconds (50));
}

bool NewProjectAudioProcessor::anyChangeOwedToHost() const noexcept
{
    for (int i = 0; i < rtParams.size(); ++i)
        if (rtParams[i].hostOwed())
            return true;
    return false;
}

void NewProjectAudioProcessor::letTheMessageThreadTellTheHost()
{
    // The audio thread never waits, and a save on the message thread cannot wait for it: the timer tells the host.
    if (blockThreadId.load() == juce::Thread::getCurrentThreadId())
        return;
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
        return;

    // A host records what it was told when the save returns: a tell under way ends first (its mark is taken, but
    // the host has yet to hear it), and the changes still owed are told where the message thread answers in time;
    // else the save goes on with the values, and the timer tells the host after it.
    const auto deadline = std::chrono::steady_clock::now() + kSaveHandOverTime;
    waitForTellsUnderWay (deadline);
    if (! anyChangeOwedToHost())
        return;
    auto told = std::make_shared<juce::WaitableEvent>();
    const bool posted = juce::MessageManager::callAsync ([this, alive = aliveFlag, told] {
        if (alive->load())
            timerCallback();
        told->signal();
    });
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now());
    if (posted && left.count() > 0)
        told->wait ((int) left.count());
}
