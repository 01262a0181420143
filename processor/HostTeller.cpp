#include "processor/HostTeller.h"

#include <thread>

namespace
{
// Counts a tell of the host while it runs, and which thread tells.
struct TellUnderWay
{
    TellUnderWay (std::atomic<int>& c, std::atomic<juce::Thread::ThreadID>& t) noexcept
        : count (c), thread (t), previous (t.exchange (juce::Thread::getCurrentThreadId()))
    {
        count.fetch_add (1);
    }
    ~TellUnderWay()
    {
        count.fetch_sub (1);
        thread.store (previous);
    }
    TellUnderWay (const TellUnderWay&) = delete;
    TellUnderWay& operator= (const TellUnderWay&) = delete;

    std::atomic<int>& count;
    std::atomic<juce::Thread::ThreadID>& thread;
    const juce::Thread::ThreadID previous;
};
} // namespace

HostTeller::~HostTeller()
{
    if (watchedProcessor == nullptr)
        return;
    watchedProcessor->removeListener (this);
    for (int i = 0; i < records.size(); ++i)
        if (auto* parameter = records[i].parameter)
            parameter->removeListener (this);
}

void HostTeller::add (const char* id, juce::RangedAudioParameter* parameter, std::atomic<float>* rawValue) noexcept
{
    records.add (id, parameter, rawValue);
}

void HostTeller::watch (juce::AudioProcessor& processor)
{
    jassert (watchedProcessor == nullptr);
    for (int i = 0; i < records.size(); ++i)
    {
        auto& record = records[i];
        if (record.parameter == nullptr)
            continue;
        record.parameter->addListener (this);
        const int index = record.parameter->getParameterIndex();
        if (juce::isPositiveAndBelow (index, (int) recordOfIndex.size()) && recordOfIndex[(size_t) index] == nullptr)
            recordOfIndex[(size_t) index] = &record;
    }
    watchedProcessor = &processor;
    processor.addListener (this);
}

RtParam* HostTeller::recordOf (int parameterIndex) const noexcept
{
    return juce::isPositiveAndBelow (parameterIndex, (int) recordOfIndex.size()) ? recordOfIndex[(size_t) parameterIndex]
                                                                                  : nullptr;
}

bool HostTeller::write (const char* id, float normalised) noexcept
{
    auto* record = records.findWithParameter (id);
    if (record == nullptr)
        return false;
    // The newest write, then the parameter and the engine's value, then the mark: a host's edit landing in between is
    // either older than this write, which then stands and is told, or newer, and it stands.
    record->writeOwn (normalised, passes.load());
    record->markHostOwed();
    return true;
}

void HostTeller::writeAndTell (const char* id, float normalised, Gesture gesture)
{
    if (write (id, normalised))
        tellIfOwed (*records.findWithParameter (id), gesture);
}

void HostTeller::tellPass()
{
    const auto pass = passes.fetch_add (1u) + 1u;
    for (int i = 0; i < records.size(); ++i)
    {
        records[i].forgetBefore (pass);
        tellIfOwed (records[i]);
        // A host's edit racing a restore or a change of the organ's can leave the engine's value behind its parameter.
        records[i].bringEngineToParameter();
    }
}

void HostTeller::tellIfOwed (RtParam& record, Gesture gesture)
{
    if (record.parameter == nullptr)
        return;
    // Counted from before the mark is taken: a restore that takes the marks after it waits for this tell to end.
    const TellUnderWay underWay (tellsUnderWay, tellingThread);
    if (! record.takeHostOwed())
        return;

    // The newest write's value, sent to the parameter's listeners without being written: a write would undo a change
    // made since it was read.
    const bool ownGesture = gesture == Gesture::own && ! record.gestureOpen();
    if (ownGesture)
        record.openTellGesture();
    const auto tell = record.beginTell (passes.load());
    record.parameter->sendValueChangedMessageToListeners (tell.value);
    record.endTell (tell);
    if (ownGesture)
        record.closeTellGesture();
}

void HostTeller::beginRestore (std::chrono::steady_clock::time_point deadline)
{
    for (int i = 0; i < records.size(); ++i)
        records[i].takeHostOwed();
    waitForTellsUnderWay (deadline);
}

void HostTeller::restoreWrite (const char* id, float normalised) noexcept
{
    if (auto* record = records.findWithParameter (id))
        record->writeOwn (normalised, passes.load());
}

void HostTeller::waitForTellsUnderWay (std::chrono::steady_clock::time_point deadline) const
{
    // A tell under way on this thread is further up its own stack.
    if (tellingThread.load() == juce::Thread::getCurrentThreadId())
        return;
    while (tellsUnderWay.load() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::microseconds (50));
}

bool HostTeller::anyOwed() const noexcept
{
    for (int i = 0; i < records.size(); ++i)
        if (records[i].hostOwed())
            return true;
    return false;
}

float HostTeller::standingValue (const juce::RangedAudioParameter& parameter) const noexcept
{
    const auto* record = recordOf (parameter.getParameterIndex());
    return record != nullptr && record->parameter == &parameter ? record->standingValue (passes.load()) : parameter.getValue();
}

void HostTeller::parameterValueChanged (int parameterIndex, float newValue)
{
    if (auto* record = recordOf (parameterIndex))
        record->hearWrite (newValue, passes.load(), blockThread.load (std::memory_order_relaxed) == juce::Thread::getCurrentThreadId());
}

void HostTeller::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (auto* record = recordOf (parameterIndex))
        record->hearGesture (gestureIsStarting);
}

void HostTeller::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    if (auto* record = recordOf (parameterIndex))
        record->hearWriteDone (newValue);
}
