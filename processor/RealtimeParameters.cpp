#include "processor/PluginProcessor.h"

#include <chrono>
#include <cmath>
#include <memory>

void NewProjectAudioProcessor::setParamNormalizedRT (const char* id, float normalised)
{
    if (std::isfinite (normalised))
        hostTeller.write (id, juce::jlimit (0.0f, 1.0f, normalised));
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
        hostTeller.write (id, juce::jlimit (0.0f, 1.0f, normalised), HostTeller::Gesture::none);
}

void NewProjectAudioProcessor::beginGuiGesture (const char* id)
{
    hostTeller.beginGesture (id);
}

void NewProjectAudioProcessor::endGuiGesture (const char* id)
{
    hostTeller.endGesture (id);
}

void NewProjectAudioProcessor::timerCallback()
{
    hostTeller.tellPass();
}

float NewProjectAudioProcessor::standingValue (int index) const noexcept
{
    const auto* parameter = parameterAt (index);
    return parameter != nullptr ? hostTeller.standingValue (*parameter) : 0.0f;
}

bool NewProjectAudioProcessor::transportPlaying() const noexcept
{
    const auto* head = getPlayHead();
    const auto position = head != nullptr ? head->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo>();
    return position.hasValue() && position->getIsPlaying();
}

void NewProjectAudioProcessor::letTheMessageThreadTellTheHost()
{
    // The audio thread never waits, and a save on the message thread cannot wait for it: the timer tells the host.
    if (hostTeller.inBlock())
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
