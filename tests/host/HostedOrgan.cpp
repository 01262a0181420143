#include "HostedOrgan.h"

#include <random>

namespace juce
{
// One step of the framework's message loop (its Linux messaging code); the loop that returns by itself is built
// only with modal loops, which this build leaves off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace qrvtest
{
namespace
{
// The library inside the bundle is built at <bundle>/Contents/<architecture>-linux.
juce::File organBundle()
{
    return juce::File (QRV_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
}

// A host's blocks come a little apart, never evenly: as far apart as the reports of lost changes had them.
constexpr int kShortestGapMicroseconds = 300;
constexpr int kLongestGapMicroseconds = 2300;
// Several of the organ's timer periods: a value timed into a tell that never comes plays after this.
constexpr auto kLongestWaitForATell = std::chrono::milliseconds (100);

void spinFor (std::chrono::microseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {}
}
} // namespace

HostedOrgan::HostedOrgan (Options o) : options (o), transport (o.transportPlaying)
{
    jassert (options.audioThreads >= 1 && options.audioThreads <= 3);
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, organBundle().getFullPathName());
    if (found.isEmpty())
    {
        error = "no plug-in found in " + organBundle().getFullPathName();
        return;
    }

    instance = format.createInstanceFromDescription (*found[0], kSampleRate, kBlockSize, error);
    if (instance == nullptr)
        return;

    instance->enableAllBuses();
    instance->setRateAndBufferSizeDetails (kSampleRate, kBlockSize);
    instance->setPlayHead (&transport);
    instance->prepareToPlay (kSampleRate, kBlockSize);
    tellLog.watch (*instance);
    playing = true;
    for (int thread = 0; thread < options.audioThreads; ++thread)
        audioThreads.emplace_back ([this, thread] { playBlocks (thread); });
}

HostedOrgan::HostedOrgan() : HostedOrgan (Options {})
{
}

HostedOrgan::~HostedOrgan()
{
    if (editWatch.watched != nullptr)
        editWatch.watched->removeListener (&editWatch);
    {
        const std::lock_guard<std::mutex> lock (turnLock);
        playing = false;
    }
    turnPassed.notify_all();
    for (auto& thread : audioThreads)
        thread.join();
    tellLog.forget();
    if (instance != nullptr)
    {
        instance->releaseResources();
        instance->setPlayHead (nullptr);
    }
}

void HostedOrgan::playBlocks (int thread)
{
    juce::AudioBuffer<float> buffer (std::max (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()),
                                     kBlockSize);
    juce::MidiBuffer midi;
    std::mt19937 gaps ((unsigned) (91 + thread));
    std::uniform_int_distribution<int> gapMicroseconds (kShortestGapMicroseconds, kLongestGapMicroseconds);

    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock (turnLock);
            turnPassed.wait (lock, [&] { return ! playing.load() || turn % options.audioThreads == thread; });
            if (! playing.load())
                return;
        }

        midi.clear();
        bool carriesMessage = false, intoTheTell = false;
        {
            std::unique_lock<std::mutex> lock (queueLock);
            if (! queue.empty())
            {
                const auto next = queue.front();
                queue.pop_front();
                lock.unlock();
                intoTheTell = next.waitsForTheTell;
                if (intoTheTell)
                    waitForTheTell();
                // A host's automation sets the parameter on the audio thread, right before the block it plays in.
                if (next.automated != nullptr)
                    next.automated->setValueNotifyingHost (next.automatedValue);
                if (next.message.has_value())
                    midi.addEvent (*next.message, 0);
                carriesMessage = true;
            }
        }
        buffer.clear();
        if (intoTheTell)
            blockBeganInTheTell = tellCue.begun.load() && ! tellCue.ended.load();
        ++blocksBegun;
        instance->processBlock (buffer, midi);
        transport.advance (kBlockSize);
        if (carriesMessage)
            ++messagesPlayed;
        ++blocksPlayed;

        // A value timed into a tell waits for it from the end of the block before it, not from a gap later.
        bool nextWaitsForTheTell = false;
        {
            const std::lock_guard<std::mutex> lock (queueLock);
            nextWaitsForTheTell = ! queue.empty() && queue.front().waitsForTheTell;
        }
        if (! nextWaitsForTheTell)
            std::this_thread::sleep_for (std::chrono::microseconds (gapMicroseconds (gaps)));

        {
            const std::lock_guard<std::mutex> lock (turnLock);
            ++turn;
        }
        turnPassed.notify_all();
    }
}

void HostedOrgan::play (const std::vector<juce::MidiMessage>& messages)
{
    const std::lock_guard<std::mutex> lock (queueLock);
    for (const auto& message : messages)
        queue.push_back ({ message });
    messagesQueued += (int) messages.size();
}

void HostedOrgan::playIntoTheTell (const juce::MidiMessage& first, const juce::MidiMessage& second,
                                   juce::AudioProcessorParameter& told, std::chrono::microseconds hostsTime)
{
    queueIntoTheTell (first, { second, true }, told, hostsTime, CueAt::theTellsStart);
}

void HostedOrgan::automateIntoTheTell (const juce::MidiMessage& first, juce::AudioProcessorParameter& automated, float value,
                                       juce::AudioProcessorParameter& told, std::chrono::microseconds hostsTime)
{
    queueIntoTheTell (first, { std::nullopt, true, &automated, value }, told, hostsTime, CueAt::theToldValue);
}

void HostedOrgan::queueIntoTheTell (const juce::MidiMessage& first, const Queued& second, juce::AudioProcessorParameter& told,
                                    std::chrono::microseconds hostsTime, CueAt at)
{
    // Armed before the first plays: nothing else is owed to the host, so the next tell is the first's.
    armTheTellCue (told, hostsTime, at);
    {
        const std::lock_guard<std::mutex> lock (queueLock);
        queue.push_back ({ first });
        queue.push_back (second);
        messagesQueued += 2;
    }
    waitUntilPlayed();
    disarmTheTellCue (told);
}

void HostedOrgan::armTheTellCue (juce::AudioProcessorParameter& told, std::chrono::microseconds hostsTime, CueAt at)
{
    tellCue.hostsMicroseconds = (int) hostsTime.count();
    tellCue.begun = false;
    tellCue.ended = false;
    tellCue.atTheValue = at == CueAt::theToldValue;
    tellCue.tellingThread = nullptr;
    told.addListener (&tellCue);
    tellCue.armed = true;
}

void HostedOrgan::disarmTheTellCue (juce::AudioProcessorParameter& told)
{
    tellCue.armed = false;
    told.removeListener (&tellCue);
}

void HostedOrgan::TellCue::parameterGestureChanged (int, bool starting)
{
    if (! starting)
    {
        if (begun.load())
            ended = true;
        return;
    }
    if (! armed.load())
        return;
    if (atTheValue.load())
        tellingThread = juce::Thread::getCurrentThreadId();
    else
        cue();
}

void HostedOrgan::TellCue::parameterValueChanged (int, float)
{
    // Only the value handed over inside the armed tell's gesture: the host's own edits come on other threads.
    if (atTheValue.load() && tellingThread.load() == juce::Thread::getCurrentThreadId())
        cue();
}

void HostedOrgan::TellCue::cue()
{
    if (! armed.exchange (false))
        return;
    begun = true;
    spinFor (std::chrono::microseconds (hostsMicroseconds.load()));
}

void HostedOrgan::waitForTheTell() const
{
    // No sleep here: what follows must start the moment the tell does.
    const auto giveUp = std::chrono::steady_clock::now() + kLongestWaitForATell;
    while (! tellCue.begun.load() && std::chrono::steady_clock::now() < giveUp) {}
}

void HostedOrgan::editWatched (juce::AudioProcessorParameter& edited, float value)
{
    if (editWatch.watched != &edited)
    {
        if (editWatch.watched != nullptr)
            editWatch.watched->removeListener (&editWatch);
        editWatch.watched = &edited;
        edited.addListener (&editWatch);
    }
    editWatch.dropped = false;
    editWatch.edit = value;
    // Counted before the edit and again once it is in: a tell while it goes in counts as one after it, and a block
    // begun meanwhile as one that missed it; either only leaves a round uncounted.
    editWatch.blocksBegunAtEdit = blocksBegun.load();
    editWatch.editingThread = juce::Thread::getCurrentThreadId();
    edited.setValueNotifyingHost (value);
    editWatch.blocksBegunAtEdit = blocksBegun.load();
}

void HostedOrgan::EditWatch::parameterValueChanged (int, float value)
{
    const auto editor = editingThread.load();
    if (editor != nullptr && editor != juce::Thread::getCurrentThreadId() && value != edit.load()
        && blocksBegun.load() == blocksBegunAtEdit.load())
        dropped = true;
}

void HostedOrgan::waitForTheTellToEnd()
{
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    const auto giveUp = std::chrono::steady_clock::now() + kLongestWaitForATell;
    while (! tellCue.ended.load() && std::chrono::steady_clock::now() < giveUp)
        if (onMessageThread)
            turnMessageLoop();
}

void HostedOrgan::turnMessageLoop()
{
    if (! juce::dispatchNextMessageOnSystemQueue (true))
        std::this_thread::sleep_for (std::chrono::microseconds (200));
}

void HostedOrgan::waitUntilPlayed()
{
    while (playing.load() && messagesPlayed.load() < messagesQueued.load())
        turnMessageLoop();
}

void HostedOrgan::spinUntilPlayed() const
{
    while (playing.load() && messagesPlayed.load() < messagesQueued.load())
        std::this_thread::yield();
}

void HostedOrgan::spinForBlocks (int count) const
{
    const int until = blocksPlayed.load() + count;
    while (playing.load() && blocksPlayed.load() < until)
        std::this_thread::yield();
}

void HostedOrgan::runFor (std::chrono::microseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end)
        turnMessageLoop();
}

void HostedOrgan::pauseFor (std::chrono::microseconds time)
{
    // Sleeps leave the machine's other threads the cores, and may overshoot: the last stretch is spun.
    const auto end = std::chrono::steady_clock::now() + time;
    const auto spunStretch = std::chrono::microseconds (500);
    if (time > spunStretch)
        std::this_thread::sleep_until (end - spunStretch);
    while (std::chrono::steady_clock::now() < end) {}
}

void HostedOrgan::keepTheMessageThreadBusy (std::chrono::microseconds time, const std::function<void()>& meanwhile)
{
    const auto end = std::chrono::steady_clock::now() + time;
    onAHostThread (
        [&] {
            if (meanwhile)
                meanwhile();
            pauseFor (std::chrono::duration_cast<std::chrono::microseconds> (end - std::chrono::steady_clock::now()));
        },
        true);
}

void HostedOrgan::onAHostThread (const std::function<void()>& work, bool messageThreadBusy)
{
    std::atomic<bool> done { false };
    std::thread host ([&] {
        work();
        done = true;
    });
    if (! messageThreadBusy)
        while (! done.load())
            turnMessageLoop();
    host.join();
}

juce::AudioProcessorParameter* HostedOrgan::parameter (const juce::String& name) const
{
    if (instance != nullptr)
        for (auto* p : instance->getParameters())
            if (p->getName (1024) == name)
                return p;
    return nullptr;
}

juce::MemoryBlock HostedOrgan::save()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void HostedOrgan::restore (const juce::MemoryBlock& hostState)
{
    instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
}

std::optional<float> HostedOrgan::savedValue (const juce::MemoryBlock& hostState, const char* parameterId)
{
    // The framework's host keeps the plug-in's component state in base 64; the plug-in's wrapper puts the organ's
    // own document first in it.
    const auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    const auto* component = hostXml != nullptr ? hostXml->getChildByName ("IComponent") : nullptr;
    if (component == nullptr)
        return std::nullopt;
    juce::MemoryBlock componentState;
    if (! componentState.fromBase64Encoding (component->getAllSubText()))
        return std::nullopt;
    const auto organXml = juce::AudioProcessor::getXmlFromBinary (componentState.getData(), (int) componentState.getSize());
    const auto* saved = organXml != nullptr ? organXml->getChildByAttribute ("id", parameterId) : nullptr;
    if (saved == nullptr || ! saved->hasAttribute ("value"))
        return std::nullopt;
    return (float) saved->getDoubleAttribute ("value");
}
} // namespace qrvtest
