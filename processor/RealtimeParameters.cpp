#include "processor/PluginProcessor.h"

#include <chrono>
#include <cmath>
#include <memory>

namespace
{
// How long a save on a host thread waits for the message thread to tell the host what it is owed: a message thread
// that nobody runs, or one blocked in a host callback that waits for the saving host, must not hang the save.
constexpr auto kSaveHandOverTime = std::chrono::milliseconds (150);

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

void NewProjectAudioProcessor::setParamNormalizedRT (const char* id, float normalised)
{
    if (! std::isfinite (normalised))
        return;

    auto* record = rtParams.find (id);
    if (record == nullptr || record->parameter == nullptr)
        return;

    const float x = juce::jlimit (0.0f, 1.0f, normalised);

    // The engine's value, then the parameter's, then the mark: a host's edit landing in between either shows in the
    // parameter, or is older than the mark and told over at the next pass.
    if (record->rawValue != nullptr)
        record->rawValue->store (record->parameter->convertFrom0to1 (x));
    record->parameter->setValue (x);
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
    for (int i = 0; i < rtParams.size(); ++i)
        tellHostIfOwed (rtParams[i]);
}

void NewProjectAudioProcessor::tellHostIfOwed (RtParam& record)
{
    if (record.parameter == nullptr || ! record.takeHostOwed())
        return;

    // The value the parameter holds now, sent to its listeners without being written: a write would undo a change
    // made since it was read. The tree's adapter brings the raw value to it, should a host's edit have landed between
    // a change's raw value and its parameter.
    const HostGesture gesture (record);
    const float told = record.parameter->getValue();
    record.parameter->sendValueChangedMessageToListeners (told);

    // A restore or a host's edit on another thread, landing while the host was told, leaves the host showing an older
    // value than the parameter's: it is owed the newer one.
    if (record.parameter->getValue() != told)
        record.markHostOwed();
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
    if (blockThreadId.load() == juce::Thread::getCurrentThreadId() || ! anyChangeOwedToHost())
        return;
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
        return;

    // A host records what it was told when the save returns, so the changes it is owed are told first where the
    // message thread answers in time; else the save goes on with the values, and the timer tells the host after it.
    auto told = std::make_shared<juce::WaitableEvent>();
    const bool posted = juce::MessageManager::callAsync ([this, alive = aliveFlag, told] {
        if (alive->load())
            timerCallback();
        told->signal();
    });
    if (posted)
        told->wait ((int) kSaveHandOverTime.count());
}
