#include "processor/HostTeller.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

HostTeller::~HostTeller()
{
    alive->store (false);
    for (auto* record : recordOfIndex)
        if (record != nullptr)
            record->parameter->removeListener (this);
}

void HostTeller::add (const char* id, juce::RangedAudioParameter* parameter, std::atomic<float>* rawValue)
{
    if (count == kCapacity)
        return;
    auto& record = records[(size_t) count++];
    record.start (id, parameter, rawValue);
    if (const int index = parameter != nullptr ? parameter->getParameterIndex() : -1; juce::isPositiveAndBelow (index, kCapacity) && recordOfIndex[(size_t) index] == nullptr)
    {
        recordOfIndex[(size_t) index] = &record;
        parameter->addListener (this);
    }
}

// The callers mostly pass the parameter table's own strings: a pass over the pointers finds them before any text is compared.
WriteRecord* HostTeller::find (const char* id) noexcept
{
    for (const bool byText : { false, true })
        for (int i = 0; i < count && id != nullptr; ++i)
            if (auto& r = records[(size_t) i]; r.parameter != nullptr && (r.id == id || (byText && std::strcmp (r.id, id) == 0)))
                return &r;
    return nullptr;
}

bool HostTeller::isMessageThread() const noexcept
{
    const auto current = juce::Thread::getCurrentThreadId();
    return messageThread.load() == current && blockThread.load() != current && juce::MessageManager::existsAndIsCurrentThread();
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

// The newest write, then the parameter and the engine's value, then the mark: a host's edit landing in between is
// older than this write, which then stands and is told, or newer, and it stands.
void HostTeller::write (const char* id, float normalised, Gesture gesture)
{
    if (auto* record = find (id); record != nullptr && std::isfinite (normalised))
    {
        record->writeOwn (juce::jlimit (0.0f, 1.0f, normalised));
        record->markOwed();
        if (isMessageThread())
            tellIfOwed (*record, gesture);
    }
}

void HostTeller::writeInUnits (const char* id, float value)
{
    if (auto* record = find (id); record != nullptr && std::isfinite (value))
        write (record->id, record->parameter->convertTo0to1 (value));  // the record's own ID string: found by its pointer
}

void HostTeller::gesture (const char* id, bool starting)
{
    if (auto* record = find (id); record != nullptr && std::exchange (record->guiGestureActive, starting) != starting)
        starting ? record->parameter->beginChangeGesture() : record->parameter->endChangeGesture();
}

void HostTeller::tellPass()
{
    messageThread = juce::Thread::getCurrentThreadId();
    // A host that plays no blocks delivers no input change, and nothing is held back for one. A host's edit racing a
    // restore or a change of the organ's can leave the engine's value behind its parameter.
    const auto blocks = blocksBegun.load();
    const bool hostPlaysBlocks = blocksAtLastPass.exchange (blocks) != blocks;
    for (int i = 0; i < count; ++i)
    {
        records[(size_t) i].bringEngineToParameter();
        tellIfOwed (records[(size_t) i], Gesture::own, hostPlaysBlocks);
    }
}

void HostTeller::tellIfOwed (WriteRecord& record, Gesture gesture, bool hostPlaysBlocks)
{
    // Under way, on a known thread, from before the mark is taken: a restore that takes the marks after waits for it.
    ++tellsUnderWay;
    const auto previousTeller = tellingThread.exchange (juce::Thread::getCurrentThreadId());
    if (record.parameter != nullptr && record.takeOwed (blocksBegun.load(), hostPlaysBlocks))
    {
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
    tellingThread = previousTeller;
    --tellsUnderWay;
}

void HostTeller::beginRestore()
{
    for (int i = 0; i < count; ++i)
        records[(size_t) i].takeOwed (0, false);
    waitForTellsUnderWay (std::chrono::steady_clock::now() + kHostHandOverTime);
    // Where no block runs, the next one may carry input changes the host gathered before the restore.
    restoreBetweenBlocks = blockThread.load() == nullptr ? blocksBegun.load() + 1u : 0u;
}

void HostTeller::restoreWrite (const char* id, float normalised) noexcept
{
    if (auto* record = find (id))
        record->writeOwn (normalised, true, blocksBegun.load());
}

// A tell under way on this thread is further up its own stack.
void HostTeller::waitForTellsUnderWay (std::chrono::steady_clock::time_point deadline) const
{
    while (tellingThread.load() != juce::Thread::getCurrentThreadId() && tellsUnderWay.load() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::microseconds (50));
}

void HostTeller::tellBeforeSave()
{
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (inBlock() || messageManager == nullptr || messageManager->isThisTheMessageThread())
        return;
    const auto deadline = std::chrono::steady_clock::now() + kHostHandOverTime;
    waitForTellsUnderWay (deadline);
    if (std::none_of (records.begin(), records.begin() + count, [] (const WriteRecord& r) { return r.owed(); }))
        return;
    auto told = std::make_shared<juce::WaitableEvent>();
    const bool posted = juce::MessageManager::callAsync ([this, stillHere = alive, told] {
        if (stillHere->load())
            tellPass();
        told->signal();
    });
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now());
    if (posted && left.count() > 0)
        told->wait ((int) left.count());
}

float HostTeller::standingValue (const juce::RangedAudioParameter& parameter) const noexcept
{
    const int index = parameter.getParameterIndex();
    const auto* record = juce::isPositiveAndBelow (index, kCapacity) ? recordOfIndex[(size_t) index] : nullptr;
    return record != nullptr && record->parameter == &parameter ? record->standingValue() : parameter.getValue();
}

void HostTeller::blockBegins (bool transportPlaying) noexcept
{
    const auto thread = juce::Thread::getCurrentThreadId();
    blockThread = thread;
    const auto blocks = blocksBegun.fetch_add (1u) + 1u;
    if (transportPlaying)
        lastPlayingBlock = blocks;
    const auto now = cadence (false);
    for (int i = 0; i < count; ++i)
        records[(size_t) i].blockBegins (thread, now);
}

void HostTeller::parameterValueChanged (int parameterIndex, float newValue)
{
    auto* record = juce::isPositiveAndBelow (parameterIndex, kCapacity) ? recordOfIndex[(size_t) parameterIndex] : nullptr;
    // The wrapper writing the told value back inside the tell is no write.
    if (record != nullptr && tellingThread.load() == juce::Thread::getCurrentThreadId() && record->isWriteBackOf (newValue))
        record->followNewestWrite();
    else if (record != nullptr)
        record->hear (newValue, cadence (isMessageThread()));
}
