/*
 * Plays a host's side of the parameter traffic of a processor and logs what the processor tells
 * it. A tell or host edit updates the host's view, then waits in value-and-flag slots per
 * parameter: one pair for the next block, one for the block being applied, one for the next tick.
 * Draining a slot writes its value to the parameter through writeAsTheWrapper. The slots are
 * atomics, so the block steps take no lock here; only the event log sits behind a mutex.
 */
#include "HostRecorder.h"

#include "WrapperWrite.h"

namespace qrvtest
{

HostRecorder::HostRecorder (juce::AudioProcessor& p, Echo e) : processor (p), echo (e)
{
    for (int i = 0; i < kMaxParameters; ++i)
    {
        auto* parameter = processor.getParameters()[i];
        // JUCE's array gives null past its end, so slots beyond the processor's last parameter
        // start at 0.
        controllerValue[(size_t) i] = parameter != nullptr ? parameter->getValue() : 0.0f;
        performedValue[(size_t) i] = 0.0f;
        performed[(size_t) i] = false;
        blockValue[(size_t) i] = 0.0f;
        inBlock[(size_t) i] = false;
        tickValue[(size_t) i] = 0.0f;
        waitingForTick[(size_t) i] = false;
        known[(size_t) i] = -1.0f;
    }
    // Registered last, so that no callback meets a slot not yet set.
    processor.addListener (this);
}

HostRecorder::~HostRecorder()
{
    processor.removeListener (this);
}

void HostRecorder::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    // The recorder's own write-backs end here: logged as tells, they would be queued for the next
    // block again.
    if (wrapperWriting() || ! juce::isPositiveAndBelow (index, kMaxParameters))
        return;
    record (HostEvent::change, index, value);
    know (index, value);
    if (echo == Echo::none)
        return;
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    if (! onMessageThread || keepsTellsForItsTick)
    {
        // An output parameter change, or a host that keeps what it is told: passed on to the edit controller at the
        // host's next tick.
        tickValue[(size_t) index] = value;
        waitingForTick[(size_t) index] = true;
    }
    if (! onMessageThread)
        return;

    // The edit controller takes the value, and with the transport stopped writes it to the parameter too.
    if (controllerValue[(size_t) index].exchange (value) != value)
        setValueAndNotifyIfChanged (index, value);
    // The performed edit, which the host hands to the processor with the next block.
    performedValue[(size_t) index] = value;
    // The flag follows its value, so whoever clears the flag reads this value or a newer one.
    // Tells between two blocks collapse: after 0.2 and 0.7 only 0.7 is handed over.
    performed[(size_t) index] = true;
}

void HostRecorder::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    record (HostEvent::begin, index, 0.0f);
}

void HostRecorder::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    record (HostEvent::end, index, 0.0f);
}

void HostRecorder::edit (int index, float value)
{
    if (! juce::isPositiveAndBelow (index, kMaxParameters))
        return;
    know (index, value);
    // The host keeps its edit for the processor first, then sets the controller, which writes the parameter.
    if (echo != Echo::none)
    {
        performedValue[(size_t) index] = value;
        performed[(size_t) index] = true;
    }
    controllerValue[(size_t) index] = value;
    setValueAndNotifyIfChanged (index, value);
}

void HostRecorder::editOffTheMessageThread (int index, float value)
{
    if (! juce::isPositiveAndBelow (index, kMaxParameters))
        return;
    // The parameter and controllerValue stay untouched here; they change when a block or tick
    // drains the slots.
    know (index, value);
    performedValue[(size_t) index] = value;
    performed[(size_t) index] = true;
    tickValue[(size_t) index] = value;
    waitingForTick[(size_t) index] = true;
}

void HostRecorder::passOnEditsAtTick()
{
    // The flag is cleared before the value is read, so an edit landing in between raises it again
    // and is passed on at the next tick, not lost.
    for (int i = 0; i < kMaxParameters; ++i)
        if (waitingForTick[(size_t) i].exchange (false))
        {
            controllerValue[(size_t) i] = tickValue[(size_t) i].load();
            setValueAndNotifyIfChanged (i, tickValue[(size_t) i].load());
        }
}

void HostRecorder::handBackEdits()
{
    takeBlockEdits();
    applyBlockEdits();
}

void HostRecorder::takeBlockEdits()
{
    for (int i = 0; i < kMaxParameters; ++i)
        if (performed[(size_t) i].exchange (false))
        {
            // Copied out so that a later tell cannot alter this block: with 0.2 taken and 0.7 told
            // before applyBlockEdits, 0.2 is written now and 0.7 waits for the next take.
            blockValue[(size_t) i] = performedValue[(size_t) i].load();
            inBlock[(size_t) i] = true;
        }
}

void HostRecorder::applyBlockEdits()
{
    for (int i = 0; i < kMaxParameters; ++i)
        if (inBlock[(size_t) i].exchange (false))
            setValueAndNotifyIfChanged (i, blockValue[(size_t) i].load());
}

void HostRecorder::readBack()
{
    // Logs no event and leaves the waiting slots alone, so edits already queued still arrive
    // afterwards.
    for (auto* parameter : processor.getParameters())
    {
        const int index = parameter->getParameterIndex();
        if (! juce::isPositiveAndBelow (index, kMaxParameters))
            continue;
        const float value = parameter->getValue();
        controllerValue[(size_t) index] = value;
        know (index, value);
    }
}

void HostRecorder::setValueAndNotifyIfChanged (int index, float value)
{
    if (auto* parameter = processor.getParameters()[index])
        writeAsTheWrapper (*parameter, value);
}

void HostRecorder::know (int index, float value)
{
    known[(size_t) index] = value;
}

float HostRecorder::lastKnown (int index) const
{
    // Parameter values are normalised to 0..1, so -1 cannot be mistaken for one.
    return juce::isPositiveAndBelow (index, kMaxParameters) ? known[(size_t) index].load() : -1.0f;
}

void HostRecorder::record (HostEvent::Type type, int index, float value)
{
    const std::lock_guard<std::mutex> lock (eventsLock);
    recorded.push_back ({ type, index, value, juce::MessageManager::existsAndIsCurrentThread() });
}

std::vector<HostEvent> HostRecorder::events() const
{
    const std::lock_guard<std::mutex> lock (eventsLock);
    return recorded;
}

std::vector<HostEvent> HostRecorder::take()
{
    const std::lock_guard<std::mutex> lock (eventsLock);
    auto taken = std::move (recorded);
    // A moved-from vector has unspecified contents, so it is emptied explicitly before new events
    // arrive.
    recorded.clear();
    return taken;
}

int HostRecorder::count (HostEvent::Type type, int index) const
{
    const std::lock_guard<std::mutex> lock (eventsLock);
    int n = 0;
    for (const auto& e : recorded)
        if (e.type == type && e.index == index)
            ++n;
    return n;
}

void HostRecorder::clear()
{
    // Only the log is emptied; known values and waiting edits stay.
    const std::lock_guard<std::mutex> lock (eventsLock);
    recorded.clear();
}
} // namespace qrvtest
