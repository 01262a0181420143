#include "processor/PluginProcessor.h"

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
// How long a save on a host thread may wait, all told, for the message thread to tell the host and then for the lock:
// a message thread that nobody runs, or one blocked on the saving thread itself, must not hang the save. What is left
// of a save's 250 ms after it is its own work.
constexpr auto kSaveHandOverTime = std::chrono::milliseconds (200);

// The lock if it comes free before the deadline, else none. Polled rather than a timed wait, which the thread
// sanitizer does not follow: it would miss the order the lock gives and take the unlock for an error.
std::unique_lock<std::mutex> lockBefore (std::mutex& mutex, std::chrono::steady_clock::time_point deadline)
{
    for (;;)
    {
        std::unique_lock<std::mutex> lock (mutex, std::try_to_lock);
        if (lock.owns_lock() || std::chrono::steady_clock::now() >= deadline)
            return lock;
        std::this_thread::sleep_for (std::chrono::microseconds (100));
    }
}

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
    if (record == nullptr)
        return;

    const float x = juce::jlimit (0.0f, 1.0f, normalised);

    if (record->parameter != nullptr && record->rawValue != nullptr)
        record->rawValue->store (record->parameter->convertFrom0to1 (x));

    if (record->parameter != nullptr && onMessageThread())
    {
        // A save telling the host from a host thread holds the lock for a moment: the timer passes this one on.
        const std::unique_lock<std::mutex> lock (hostNotificationLock, std::try_to_lock);
        if (lock.owns_lock())
        {
            record->pendingNormalized.store (-1.0f);
            notifyHost (*record, x);
            storeInSavedState (*record);
            return;
        }
    }
    record->pendingNormalized.store (x);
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
    passPendingChangesToHost();
}

bool NewProjectAudioProcessor::anyChangePendingForHost() const noexcept
{
    for (int i = 0; i < rtParams.size(); ++i)
        if (rtParams[i].pendingNormalized.load() >= 0.0f)
            return true;
    return false;
}

bool NewProjectAudioProcessor::passPendingChangesToHost()
{
    // Busy only while a save on a host thread tells the host: the next tick passes what is left.
    const std::unique_lock<std::mutex> lock (hostNotificationLock, std::try_to_lock);
    if (! lock.owns_lock())
        return false;

    // Every waiting value is taken before the host is told of any: the pass is one step, which a restore waits for
    // whole rather than meeting it halfway.
    std::array<float, RtParamCache::kCapacity> taken {};
    for (int i = 0; i < rtParams.size(); ++i)
        taken[(size_t) i] = rtParams[i].pendingNormalized.exchange (-1.0f);

    for (int i = 0; i < rtParams.size(); ++i)
    {
        auto& record = rtParams[i];
        if (taken[(size_t) i] >= 0.0f && record.parameter != nullptr)
        {
            tellHostCurrentValue (record, taken[(size_t) i]);
            storeInSavedState (record);
        }
    }
    return true;
}

void NewProjectAudioProcessor::tellHostCurrentValue (RtParam& record, float taken)
{
    const HostGesture gesture (record);

    // A change made since the pass took its values (a controller on the audio thread, a restore on a host thread,
    // perhaps while the host's callback for another parameter ran) is newer than the one taken.
    const float newer = record.pendingNormalized.exchange (-1.0f);
    record.parameter->setValueNotifyingHost (std::min (newer >= 0.0f ? newer : taken, 1.0f));

    // The framework writes the value told into the raw value the engine reads; a change landing while the host was
    // told would lose to it until the next pass. It waits for that pass to reach the host, and the engine plays it now.
    const float during = record.pendingNormalized.load();
    if (during >= 0.0f && record.rawValue != nullptr)
        record.rawValue->store (record.parameter->convertFrom0to1 (std::min (during, 1.0f)));
}

void NewProjectAudioProcessor::passPendingChangesBeforeSaving()
{
    // The audio thread never waits or notifies.
    if (blockThreadId.load() == juce::Thread::getCurrentThreadId())
        return;

    // One deadline for the whole hand-over, however many steps of it have to wait.
    const auto deadline = std::chrono::steady_clock::now() + kSaveHandOverTime;

    // A host that asks on the message thread, or holds it, gets them passed at once.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager != nullptr && messageManager->currentThreadHasLockedMessageManager())
    {
        if (! passPendingChangesToHost())
            passPendingChangesFromThisThread (deadline);
        return;
    }

    // A pass the timer has begun takes the values before it tells the host: until it ends, nothing is pending and
    // the host may still show older values. Waiting for the lock waits for that pass.
    {
        const auto lock = lockBefore (hostNotificationLock, deadline);
        if (! anyChangePendingForHost())
            return;
    }

    // Elsewhere the message thread passes them: a plug-in wrapper forwards a change to the host at once only from
    // there (from any other thread it waits for the next audio block). The saving thread waits until it has.
    if (messageManager != nullptr)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now());
        auto passed = std::make_shared<juce::WaitableEvent>();
        if (left.count() > 0)
        {
            const bool posted = juce::MessageManager::callAsync ([this, alive = aliveFlag, passed] {
                if (alive->load() && passPendingChangesToHost())
                    passed->signal();
            });
            if (posted && passed->wait ((int) left.count()))
                return;
        }
    }

    // No message thread answered in time: this thread tells the host, so that the processor's parameters hold
    // what the document holds at least. The values stay pending, and the timer brackets them again and brings the
    // parameter tree up to date on the message thread, where the tree may be written.
    passPendingChangesFromThisThread (deadline);
}

void NewProjectAudioProcessor::passPendingChangesFromThisThread (std::chrono::steady_clock::time_point deadline)
{
    const auto lock = lockBefore (hostNotificationLock, deadline);
    if (! lock.owns_lock())
        return;

    for (int i = 0; i < rtParams.size(); ++i)
    {
        auto& record = rtParams[i];
        const float pending = record.pendingNormalized.load();
        if (pending >= 0.0f && record.parameter != nullptr)
            notifyHost (record, std::min (pending, 1.0f));
    }
}

void NewProjectAudioProcessor::notifyHost (RtParam& record, float normalised)
{
    const HostGesture gesture (record);
    record.parameter->setValueNotifyingHost (normalised);
}

void NewProjectAudioProcessor::storeInSavedState (const RtParam& record)
{
    // Message thread only, the one thread that writes the tree. The raw value was written before the host was told,
    // so the tree's adapter compares the new value with itself, sees no change and would leave the tree at the old value.
    if (record.rawValue == nullptr)
        return;

    static const juce::Identifier idProperty ("id"), valueProperty ("value");
    auto node = apvts.state.getChildWithProperty (idProperty, juce::String (record.id));
    if (node.isValid())
        node.setProperty (valueProperty, record.rawValue->load(), nullptr);
}
