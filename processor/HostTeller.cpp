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
    if (! watching)
        return;
    for (int i = 0; i < records.size(); ++i)
        if (auto* parameter = records[i].parameter)
            parameter->removeListener (this);
}

void HostTeller::add (const char* id, juce::RangedAudioParameter* parameter, std::atomic<float>* rawValue) noexcept
{
    records.add (id, parameter, rawValue);
}

void HostTeller::watch()
{
    jassert (! watching);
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
    watching = true;
    noteMessageThread();
}

WriteRecord* HostTeller::recordOf (int parameterIndex) const noexcept
{
    return juce::isPositiveAndBelow (parameterIndex, (int) recordOfIndex.size()) ? recordOfIndex[(size_t) parameterIndex]
                                                                                  : nullptr;
}

bool HostTeller::isMessageThread() const noexcept
{
    const auto current = juce::Thread::getCurrentThreadId();
    if (messageThread.load() != current || blockThread.load() == current)
        return false;
    return juce::MessageManager::existsAndIsCurrentThread();
}

void HostTeller::noteMessageThread() noexcept
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        messageThread = juce::Thread::getCurrentThreadId();
}

WriteRecord::Cadence HostTeller::cadence (bool onMessageThread) const noexcept
{
    const auto blocks = blocksBegun.load();
    return { blocks, lastPlayingBlock.load(), onMessageThread, restoreBetweenBlocks.load() == blocks + 1u };
}

void HostTeller::write (const char* id, float normalised, Gesture gesture)
{
    auto* record = records.findWithParameter (id);
    if (record == nullptr)
        return;
    // The newest write, then the parameter and the engine's value, then the mark: a host's edit landing in between is
    // either older than this write, which then stands and is told, or newer, and it stands.
    record->writeOwn (normalised);
    record->markOwed();
    if (isMessageThread())
        tellIfOwed (*record, gesture);
}

void HostTeller::beginGesture (const char* id)
{
    auto* record = records.findWithParameter (id);
    if (record == nullptr || record->guiGestureActive)
        return;
    record->guiGestureActive = true;
    record->parameter->beginChangeGesture();
}

void HostTeller::endGesture (const char* id)
{
    auto* record = records.findWithParameter (id);
    if (record == nullptr || ! record->guiGestureActive)
        return;
    record->guiGestureActive = false;
    record->parameter->endChangeGesture();
}

void HostTeller::tellPass()
{
    messageThread = juce::Thread::getCurrentThreadId();
    // A host that plays no blocks delivers no input change: nothing is held back for one.
    const auto blocks = blocksBegun.load();
    const bool hostPlaysBlocks = blocksAtLastPass.exchange (blocks) != blocks;
    for (int i = 0; i < records.size(); ++i)
    {
        auto& record = records[i];
        // A host's edit racing a restore or a change of the organ's can leave the engine's value behind its parameter.
        record.bringEngineToParameter();
        tellIfOwed (record, Gesture::own, hostPlaysBlocks);
    }
}

void HostTeller::tellIfOwed (WriteRecord& record, Gesture gesture, bool hostPlaysBlocks)
{
    // Counted from before the mark is taken: a restore that takes the marks after it waits for this tell to end.
    const TellUnderWay underWay (tellsUnderWay, tellingThread);
    if (record.parameter == nullptr || ! record.takeOwed (blocksBegun.load(), hostPlaysBlocks))
        return;

    // A block running now has taken its input changes: the next one carries the told value, else the one after.
    const auto blocks = blocksBegun.load();
    const auto tell = record.beginTell (blocks + (blockThread.load() != nullptr ? 1u : 2u), blocks);
    const bool ownGesture = gesture == Gesture::own && ! record.guiGestureActive;
    if (ownGesture)
        record.parameter->beginChangeGesture();
    // Sent to the parameter's listeners without a write: a write would undo a change made since it was read.
    record.parameter->sendValueChangedMessageToListeners (tell.value);
    if (ownGesture)
        record.parameter->endChangeGesture();
    record.endTell (tell);
}

void HostTeller::beginRestore (std::chrono::steady_clock::time_point deadline)
{
    for (int i = 0; i < records.size(); ++i)
        records[i].takeOwed (0, false);
    waitForTellsUnderWay (deadline);
    // Where no block runs, the next one may carry input changes the host gathered before the restore.
    restoreBetweenBlocks = blockThread.load() == nullptr ? blocksBegun.load() + 1u : 0u;
}

void HostTeller::restoreWrite (const char* id, float normalised) noexcept
{
    if (auto* record = records.findWithParameter (id))
        record->restore (normalised);
}

void HostTeller::waitForTellsUnderWay (std::chrono::steady_clock::time_point deadline) const
{
    // A tell under way on this thread is further up its own stack.
    if (tellingThread.load() == juce::Thread::getCurrentThreadId())
        return;
    while (tellsUnderWay.load() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::microseconds (50));
}

void HostTeller::blockBegins (bool transportPlaying) noexcept
{
    const auto thread = juce::Thread::getCurrentThreadId();
    blockThread = thread;
    const auto blocks = blocksBegun.fetch_add (1u) + 1u;
    if (transportPlaying)
        lastPlayingBlock = blocks;
    const auto now = cadence (false);
    for (int i = 0; i < records.size(); ++i)
        records[i].blockBegins (thread, now);
}

bool HostTeller::anyOwed() const noexcept
{
    for (int i = 0; i < records.size(); ++i)
        if (records[i].owed())
            return true;
    return false;
}

float HostTeller::standingValue (const juce::RangedAudioParameter& parameter) const noexcept
{
    const auto* record = recordOf (parameter.getParameterIndex());
    return record != nullptr && record->parameter == &parameter ? record->standingValue() : parameter.getValue();
}

void HostTeller::parameterValueChanged (int parameterIndex, float newValue)
{
    auto* record = recordOf (parameterIndex);
    if (record == nullptr)
        return;
    // The wrapper writing the told value back inside the tell.
    if (tellingThread.load() == juce::Thread::getCurrentThreadId() && record->isWriteBackOf (newValue))
    {
        record->followNewestWrite();
        return;
    }
    record->hear (newValue, cadence (isMessageThread()));
}
