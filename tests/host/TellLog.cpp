/*
 * Turns the gestures of the watched parameters into tells. An opening starts an entry, a value
 * heard on the same thread fills it in, and the close stamps its end and files it in a ring that
 * since() reads back. One mutex guards the entry and the ring.
 */
#include "TellLog.h"

#include <algorithm>

namespace qrvtest
{
TellLog::~TellLog()
{
    forget();
}

void TellLog::watch (juce::AudioPluginInstance& instance)
{
    for (auto* parameter : instance.getParameters())
    {
        parameter->addListener (this);
        watched.add (parameter);
    }
}

void TellLog::forget()
{
    for (auto* parameter : watched)
        parameter->removeListener (this);
    watched.clear();
}

HostMoment TellLog::now() const noexcept
{
    return { std::chrono::steady_clock::now(), hostsBlocks.load() };
}

void TellLog::parameterGestureChanged (int parameterIndex, bool starting)
{
    // Read before the lock is taken, so waiting for a reader does not shift the recorded time.
    const auto moment = now();
    const std::lock_guard<std::mutex> guard (lock);
    if (starting)
    {
        open = { parameterIndex, -1.0f, moment, {} };
        openOn = juce::Thread::getCurrentThreadId();
        return;
    }
    if (openOn != juce::Thread::getCurrentThreadId() || open.parameterIndex != parameterIndex)
        return;
    open.ended = moment;
    // tellCount keeps growing and its remainder picks the slot: with 64 slots, tell 64 replaces
    // tell 0.
    lastTells[(size_t) (tellCount++ % (int) lastTells.size())] = open;
    openOn = nullptr;
}

void TellLog::parameterValueChanged (int parameterIndex, float newValue)
{
    const std::lock_guard<std::mutex> guard (lock);
    // Only the value handed over inside the tell, on the telling thread: a host's edit racing it is not the tell's.
    if (openOn == juce::Thread::getCurrentThreadId() && open.parameterIndex == parameterIndex)
        open.value = newValue;
}

std::vector<TellLog::Tell> TellLog::since (const juce::AudioProcessorParameter& told,
                                           std::chrono::steady_clock::time_point from) const
{
    const std::lock_guard<std::mutex> guard (lock);
    std::vector<Tell> tells;
    // After 70 tells this is 6, as tells 0 to 5 are overwritten by then.
    const int first = std::max (0, tellCount - (int) lastTells.size());
    for (int i = first; i < tellCount; ++i)
    {
        const auto& tell = lastTells[(size_t) (i % (int) lastTells.size())];
        if (tell.parameterIndex == told.getParameterIndex() && tell.ended.at >= from)
            tells.push_back (tell);
    }
    return tells;
}
} // namespace qrvtest
