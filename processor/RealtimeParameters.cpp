#include "processor/PluginProcessor.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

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
    const float x = juce::jlimit (0.0f, 1.0f, normalised);
    if (onMessageThread())
        hostTeller.writeAndTell (id, x);
    else
        hostTeller.write (id, x);
}

void NewProjectAudioProcessor::setParamSteppedRT (const char* id, float value)
{
    if (! std::isfinite (value))
        return;

    if (const auto* record = hostTeller.find (id))
        setParamNormalizedRT (id, record->parameter->convertTo0to1 (value));
}

void NewProjectAudioProcessor::setParamNotifyingHost (const char* id, float normalised)
{
    if (std::isfinite (normalised))
        hostTeller.writeAndTell (id, juce::jlimit (0.0f, 1.0f, normalised), HostTeller::Gesture::none);
}

void NewProjectAudioProcessor::beginGuiGesture (const char* id)
{
    const auto* record = hostTeller.find (id);
    if (record != nullptr && ! record->gestureOpen())
        record->parameter->beginChangeGesture();
}

void NewProjectAudioProcessor::endGuiGesture (const char* id)
{
    const auto* record = hostTeller.find (id);
    if (record != nullptr && record->gestureOpen())
        record->parameter->endChangeGesture();
}

void NewProjectAudioProcessor::timerCallback()
{
    messageThreadId = juce::Thread::getCurrentThreadId();
    hostTeller.tellPass();
}

float NewProjectAudioProcessor::standingValue (int index) const noexcept
{
    const auto* parameter = parameterAt (index);
    return parameter != nullptr ? hostTeller.standingValue (*parameter) : 0.0f;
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
    const auto deadline = std::chrono::steady_clock::now() + kHostHandOverTime;
    hostTeller.waitForTellsUnderWay (deadline);
    if (! hostTeller.anyOwed())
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
