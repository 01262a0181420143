#include "processor/PluginProcessor.h"

#include <cmath>

bool NewProjectAudioProcessor::onMessageThread() const noexcept
{
    // juce::MessageManager::isThisTheMessageThread takes a mutex, which the audio thread must not.
    const auto messageThread = messageThreadId.load (std::memory_order_relaxed);
    const auto current = juce::Thread::getCurrentThreadId();
    return messageThread != nullptr && messageThread == current
        && blockThreadId.load (std::memory_order_relaxed) != current;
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
        record->pendingNormalized.store (-1.0f);
        notifyHost (*record, x);
    }
    else
    {
        record->pendingNormalized.store (x);
    }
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

void NewProjectAudioProcessor::passPendingChangesToHost()
{
    for (int i = 0; i < rtParams.size(); ++i)
    {
        auto& record = rtParams[i];
        const float pending = record.pendingNormalized.exchange (-1.0f);
        if (pending >= 0.0f && record.parameter != nullptr)
            notifyHost (record, std::min (pending, 1.0f));
    }
}

void NewProjectAudioProcessor::notifyHost (RtParam& record, float normalised)
{
    if (! record.guiGestureActive)
        record.parameter->beginChangeGesture();
    record.parameter->setValueNotifyingHost (normalised);
    if (! record.guiGestureActive)
        record.parameter->endChangeGesture();

    storeInSavedState (record);
}

void NewProjectAudioProcessor::storeInSavedState (const RtParam& record)
{
    // The raw value was written before the host was told, so the tree's adapter compares the new
    // value with itself, sees no change and would leave the saved state at the old value.
    if (record.rawValue == nullptr)
        return;

    static const juce::Identifier idProperty ("id"), valueProperty ("value");
    auto node = apvts.state.getChildWithProperty (idProperty, juce::String (record.id));
    if (node.isValid())
        node.setProperty (valueProperty, record.rawValue->load(), nullptr);
}
