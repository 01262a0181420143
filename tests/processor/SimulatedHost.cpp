/*
 * Drives the organ through a host's schedule in virtual time. Sequences are queued first; run()
 * then repeatedly jumps to the earliest of the next step, late automation copy, host tick, organ
 * pass and block. A host edit travels two ways: through nextBlock and gathered into the parameter
 * at a block, and through the controller at once, at a tick or later still. Both carry the same
 * edit number, so only the first arrival enters the timeline, which the queries read back
 * afterwards. The slots have no lock, so each call to another thread must have finished before the
 * caller goes on.
 */
#include "SimulatedHost.h"

#include "WrapperWrite.h"

#include <algorithm>
#include <cmath>

namespace qrvtest
{
namespace
{
constexpr double kSampleRate = 48000.0;
constexpr double kTimerMs = 1000.0 / 60.0;
// The organ's timer and the host's tick run at the same rate, out of step.
constexpr double kFirstPassMs = 7.0, kFirstTickMs = 2.0;

// A block lasts blockSize samples of virtual time, of which the organ renders only a few: what the organ tells the host
// and what stands do not depend on the sound, and the sweeps play thousands of blocks.
constexpr int kRenderedSamples = 16;

// Compares in the parameter's own units, after snapping, with a tolerance of a millionth of the
// range. On a range of 0 to 8 in steps of 1, 0.50 and 0.52 become 4.0 and 4.16, both snap to 4 and
// count as the same setting.
bool sameSetting (const juce::RangedAudioParameter& p, float a, float b)
{
    const auto& range = p.getNormalisableRange();
    return std::abs (p.convertFrom0to1 (a) - p.convertFrom0to1 (b)) <= 1.0e-6f * std::abs (range.end - range.start);
}
} // namespace

SimulatedHost::SimulatedHost (NewProjectAudioProcessor& p, Traits t)
    : organ (p), traits (t), buffer (2, kRenderedSamples), playHead (t.transportPlaying)
{
    // With the real timer stopped, passes come only from here and from run(), at virtual times.
    // This first pass runs before the values are read and before the listener is attached, so
    // nothing it tells is taken for an edit.
    organ.stopTimer();
    organ.timerCallback();
    // At least one worker, since block() takes its turn modulo their number.
    for (int i = 0; i < std::max (1, traits.audioThreads); ++i)
        audioWorkers.push_back (std::make_unique<HostThread>());
    // A null hostUi means that the host and the organ share this thread; run() and the tells test
    // for it.
    if (traits.separateMessageThreads)
        hostUi = std::make_unique<HostThread>();
    for (int i = 0; i < kParameters; ++i)
    {
        // JUCE's array gives null beyond its last parameter, so the slots left over start at 0.
        auto* parameter = organ.getParameters()[i];
        hostShows[(size_t) i] = controllerHolds[(size_t) i] = parameter != nullptr ? parameter->getValue() : 0.0f;
    }
    midi.ensureSize (1024);
    organ.setPlayHead (&playHead);
    organ.addListener (this);
}

SimulatedHost::~SimulatedHost()
{
    // The organ outlives this object and holds pointers to it and to its play head, so both are
    // taken back first.
    organ.removeListener (this);
    organ.setPlayHead (nullptr);
}

int SimulatedHost::indexOf (const char* id) const
{
    // The id must exist, as the pointer is not checked. The index addresses every per-parameter
    // array here.
    return organ.apvts.getParameter (id)->getParameterIndex();
}

void SimulatedHost::schedule (double ms, std::function<void()> step)
{
    // The time counts from where the last run stopped. Queue steps before run(), not from inside a
    // step: run() sorts the list once and executes straight out of it.
    steps.push_back ({ now + ms, stepOrder++, std::move (step) });
}

void SimulatedHost::controllerAt (double ms, int controller, int value, const char* writes)
{
    notesAt (ms, { juce::MidiMessage::controllerEvent (1, controller, value) }, writes);
}

void SimulatedHost::notesAt (double ms, std::vector<juce::MidiMessage> messages, const char* writes)
{
    const int index = indexOf (writes);
    // All messages become due together, but block() takes one at a time: three messages need three
    // blocks.
    schedule (ms, [this, messages, index] {
        for (const auto& m : messages)
            midiDue.push_back ({ m, index });
    });
}

void SimulatedHost::editorEditAt (double ms, const char* id, float normalised)
{
    const int index = indexOf (id);
    schedule (ms, [this, index, normalised] {
        onHostMessageThread ([this, index, normalised] {
            // Numbered before any slot is filled, or pendingAlike() would find the edit itself and
            // report it as already pending.
            const int edit = newHostEdit (index, normalised);
            // The host keeps the edit for its next block, then sets the controller at once.
            nextBlock[(size_t) index] = { true, { edit, normalised } };
            // With the transport stopped this writes the parameter now and the block brings the
            // same edit again later; while playing, only the block delivers it.
            controllerSet (index, { edit, normalised });
        });
    });
}

void SimulatedHost::automationAt (double ms, const char* id, float normalised)
{
    const int index = indexOf (id);
    schedule (ms, [this, index, normalised] {
        const int edit = newHostEdit (index, normalised);
        nextBlock[(size_t) index] = { true, { edit, normalised } };
        // With a delay of 30 ms, a point made at 100 ms reaches the controller at 130 ms or later,
        // whatever the ticks do.
        if (traits.automationCopyDelayMs < 0.0)
            tickCache[(size_t) index] = { true, { edit, normalised } };
        else
            lateCopies.push_back ({ now + traits.automationCopyDelayMs, { index, { edit, normalised } } });
    });
}

void SimulatedHost::messageThreadBusy (double fromMs, double toMs)
{
    busy.push_back ({ now + fromMs, now + toMs });
}

void SimulatedHost::at (double ms, std::function<void()> step)
{
    schedule (ms, std::move (step));
}

void SimulatedHost::restoreAfterTheNextBlockAt (double ms, juce::MemoryBlock state)
{
    // The step only arms the restore; run() fires it after the next block() it plays. A second one
    // armed before that block replaces the first.
    schedule (ms, [this, state] { afterNextBlock = [this, state] { restore (state); }; });
}

void SimulatedHost::restore (const juce::MemoryBlock& state)
{
    onHostMessageThread ([this, &state] {
        // Waiting tick values go out before the restore so that it overwrites them. Left in place,
        // they would be written over the restored values at the next tick.
        for (int i = 0; i < kParameters; ++i)
            if (std::exchange (tickCache[(size_t) i].set, false))
                controllerSet (i, tickCache[(size_t) i].source);
        organ.setStateInformation (state.getData(), (int) state.getSize());
        for (int i = 0; i < kParameters; ++i)
            if (auto* parameter = organ.getParameters()[i])
            {
                const float value = parameter->getValue();
                hostShows[(size_t) i] = controllerHolds[(size_t) i] = value;
                // Only the source changes, not the flag: a slot already waiting now carries the
                // restored value, and an empty one stays empty. What is in gathered keeps its
                // older value and still lands in the next block.
                nextBlock[(size_t) i].source = { -1, value };
                timeline.push_back ({ i, -1, value });
            }
    });
}

void SimulatedHost::duringNextTellOf (const char* id, std::function<void()> step)
{
    duringTell[indexOf (id)] = std::move (step);
}

int SimulatedHost::newHostEdit (int index, float value)
{
    hostShows[(size_t) index] = value;
    // The list only grows, so the index returned stays valid as the edit's number.
    hostEdits.push_back ({ index, value, pendingAlike (index, value), {} });
    return (int) hostEdits.size() - 1;
}

bool SimulatedHost::pendingAlike (int index, float value) const
{
    const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (organ.getParameters()[index]);
    // A waiting value counts whoever put it there, the host's edit or the organ's tell, and
    // whether or not it is later replaced.
    const auto alike = [&] (const Slot& slot) { return slot.set && sameSetting (*ranged, slot.source.value, value); };
    if (alike (nextBlock[(size_t) index]) || alike (gathered[(size_t) index]) || alike (tickCache[(size_t) index]))
        return true;
    return std::any_of (lateCopies.begin(), lateCopies.end(), [&] (const auto& copy) {
        return copy.second.first == index && sameSetting (*ranged, copy.second.second.value, value);
    });
}

void SimulatedHost::onHostMessageThread (const std::function<void()>& step)
{
    // Callers pass lambdas that refer to their own locals, so the step must be done when this
    // returns.
    if (hostUi != nullptr)
        hostUi->call (step);
    else
        step();
}

void SimulatedHost::delivered (const Source& source)
{
    if (source.edit < 0)
        return;
    auto& edit = hostEdits[(size_t) source.edit];
    // The second arrival of an edit must not move it behind writes that landed in between.
    if (edit.firstDelivered.has_value())
        return;
    edit.firstDelivered = now;
    timeline.push_back ({ edit.parameter, source.edit, edit.value });
}

void SimulatedHost::wrapperWrite (int index, float value)
{
    // The listener returns early while wrapperWriting() holds, so this write is not mistaken for a
    // tell by the organ.
    writeAsTheWrapper (*organ.getParameters()[index], value);
}

// The host setting the edit controller's value: the wrapper writes it where the controller held another value and
// the transport is stopped.
void SimulatedHost::controllerSet (int index, const Source& source)
{
    // An equal value ends here: nothing is written and the edit does not count as delivered by
    // this way.
    if (controllerHolds[(size_t) index] == source.value)
        return;
    controllerHolds[(size_t) index] = source.value;
    // While playing, the controller takes the value but the parameter is left to the block's input
    // changes.
    if (traits.transportPlaying)
        return;
    delivered (source);
    wrapperWrite (index, source.value);
}

void SimulatedHost::performEdit (int index, float value, bool onHostsMessageThread)
{
    hostShows[(size_t) index] = value;
    // Replaces whatever waited for the next block. If that was a host edit, its number is lost
    // here and the block can no longer deliver it.
    nextBlock[(size_t) index] = { true, { -1, value } };
    // JUCE's host passes a value set on its message thread to the controller at once, any other at its next tick.
    if (! onHostsMessageThread)
        tickCache[(size_t) index] = { true, { -1, value } };
    if (auto step = duringTell.find (index); step != duringTell.end())
    {
        // Taken out and erased before it runs, so the step can cause another tell of this
        // parameter, or register a new step, without running itself again.
        auto run = std::move (step->second);
        duringTell.erase (step);
        run();
    }
}

void SimulatedHost::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    if (wrapperWriting() || ! juce::isPositiveAndBelow (index, kParameters))
        return;
    // The organ tells: only from its message thread does the wrapper pass a change on to the host as an edit.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        // The value only waits for the tick: the host's shown value and its next block stay as
        // they were.
        tickCache[(size_t) index] = { true, { -1, value } };
        return;
    }
    // The controller and the write back come before the host hears of the edit. An equal value
    // skips the write, yet the host is still told.
    if (controllerHolds[(size_t) index] != value)
    {
        controllerHolds[(size_t) index] = value;
        if (! traits.transportPlaying)
            wrapperWrite (index, value);
    }
    performEdit (index, value, hostUi == nullptr);
}

void SimulatedHost::playBlockNow()
{
    // Leaves nextBlockAt alone, so the regular block still comes at its own time, and an armed
    // restore keeps waiting for that one.
    block();
}

// An edit waits for one block's end and lands in the following block. With 128 samples, blocks
// fall at 2.67, 5.33 and 8.00 ms: an edit made at 3 ms is gathered at 5.33 and applied at 8.00.
void SimulatedHost::block()
{
    auto& worker = *audioWorkers[(size_t) (nextAudioWorker++ % (int) audioWorkers.size())];
    worker.call ([this] {
        // The wrapper applies the input changes the host gathered for this block, then the organ plays it.
        for (int i = 0; i < kParameters; ++i)
            if (std::exchange (gathered[(size_t) i].set, false))
            {
                delivered (gathered[(size_t) i].source);
                wrapperWrite (i, gathered[(size_t) i].source.value);
            }
        midi.clear();
        int writes = -1;
        if (! midiDue.empty())
        {
            midi.addEvent (midiDue.front().first, 0);
            writes = midiDue.front().second;
            midiDue.erase (midiDue.begin());
        }
        buffer.clear();
        organ.processBlock (buffer, midi);
        // Read after processBlock, so the timeline holds what the organ made of the message. It
        // follows the input changes applied above, so within one block MIDI counts as the later
        // edit.
        if (writes >= 0)
            timeline.push_back ({ writes, -1, organ.getParameters()[writes]->getValue() });
    });
    // The host gathers the next block's input changes as this one ends: what it keeps from now goes with the one after.
    for (int i = 0; i < kParameters; ++i)
        if (std::exchange (nextBlock[(size_t) i].set, false))
            gathered[(size_t) i] = { true, nextBlock[(size_t) i].source };
}

void SimulatedHost::hostTick()
{
    onHostMessageThread ([this] {
        for (int i = 0; i < kParameters; ++i)
            if (tickCache[(size_t) i].set)
            {
                // Cleared first, so a value put into the slot during the call would keep its flag
                // for the next tick.
                tickCache[(size_t) i].set = false;
                controllerSet (i, tickCache[(size_t) i].source);
            }
    });
}

// Moves a time inside a busy span to the span's end: with 104 to 120 busy, a tick due at 110 runs
// at 120. The end itself is free. The result is not checked against other spans, so keep them from
// touching or overlapping.
double SimulatedHost::afterBusy (double ms, bool organsToo) const
{
    if (! organsToo)
        return ms;
    for (const auto& [from, to] : busy)
        if (ms >= from && ms < to)
            return to;
    return ms;
}

void SimulatedHost::run (double settleMs)
{
    std::stable_sort (steps.begin(), steps.end(), [] (const Step& a, const Step& b) { return a.ms < b.ms || (a.ms == b.ms && a.order < b.order); });
    // With the last step at 40 ms and 300 to settle, the run ends at 340; without steps it settles
    // from now.
    const double end = (steps.empty() ? now : std::max (now, steps.back().ms)) + settleMs;
    const double blockMs = traits.blockSize * 1000.0 / kSampleRate;
    // The clocks start with the first run only; later runs carry on in the same phase.
    if (nextBlockAt <= 0.0)
    {
        nextBlockAt = now + blockMs;
        nextPassAt = now + kFirstPassMs;
        nextTickAt = now + kFirstTickMs;
    }
    const bool organsMessageThreadIsTheHosts = hostUi == nullptr;
    size_t next = 0;
    constexpr double kNever = 1.0e12;
    for (;;)
    {
        const double stepAt = next < steps.size() ? steps[next].ms : kNever;
        auto late = std::min_element (lateCopies.begin(), lateCopies.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
        const double lateAt = late != lateCopies.end() ? afterBusy (late->first, true) : kNever;
        const double tickAt = afterBusy (nextTickAt, true);
        const double passAt = afterBusy (nextPassAt, organsMessageThreadIsTheHosts);
        // Events at the same time go in the order of the tests below, blocks last: a step at a
        // block's exact time runs before it, and its edit is gathered at that block's end. The
        // equality tests are exact because t is a copy of one of these values.
        const double t = std::min ({ stepAt, lateAt, tickAt, passAt, nextBlockAt });
        if (t > end)
            break;
        // Time stops at the last event played, not at the end, and the next sequence counts from
        // there.
        now = t;
        if (t == stepAt)
            steps[next++].run();
        else if (t == lateAt)
        {
            // Copied and erased before the call, since the iterator is no longer valid once the
            // entry is gone.
            const auto copy = late->second;
            lateCopies.erase (late);
            onHostMessageThread ([this, copy] { controllerSet (copy.first, copy.second); });
        }
        else if (t == tickAt)
        {
            hostTick();
            // Counted from when the tick really ran, so ticks missed while busy are not made up.
            // Blocks instead advance by a fixed length and ignore busy spans.
            nextTickAt = t + kTimerMs;
        }
        else if (t == passAt)
        {
            organ.timerCallback();
            nextPassAt = t + kTimerMs;
        }
        else
        {
            block();
            nextBlockAt += blockMs;
            if (auto step = std::exchange (afterNextBlock, nullptr))
                step();
        }
    }
    // Late copies and filled slots stay and are delivered in the next run.
    steps.clear();
}

std::optional<float> SimulatedHost::lastEditOf (const char* id) const
{
    const int index = indexOf (id);
    // Searches from the newest landing: an edit made earlier but delivered later wins.
    for (auto it = timeline.rbegin(); it != timeline.rend(); ++it)
        if (it->parameter == index)
            return it->value;
    return std::nullopt;
}

bool SimulatedHost::madeAnEditAlikeAPendingDelivery (const char* id) const
{
    const int index = indexOf (id);
    return std::any_of (hostEdits.begin(), hostEdits.end(), [index] (const HostEdit& e) { return e.parameter == index && e.alikeAPendingDelivery; });
}

float SimulatedHost::hostValue (const char* id) const
{
    return hostShows[(size_t) indexOf (id)];
}
} // namespace qrvtest

namespace qrvtest
{
bool SimulatedHost::allAgreeOn (const char* id, float normalised) const
{
    auto* parameter = organ.apvts.getParameter (id);
    const auto same = [parameter] (float a, float b) { return sameSetting (*parameter, a, b); };
    juce::MemoryBlock state;
    organ.getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    const auto* saved = xml != nullptr ? xml->getChildByAttribute ("id", id) : nullptr;
    // The raw value and the saved one are in the parameter's own units, so both are normalised
    // first. A save without this parameter counts as disagreement.
    return saved != nullptr && same (parameter->getValue(), normalised)
           && same (parameter->convertTo0to1 (organ.apvts.getRawParameterValue (id)->load()), normalised)
           && same (parameter->convertTo0to1 ((float) saved->getDoubleAttribute ("value")), normalised)
           && same (hostShows[(size_t) indexOf (id)], normalised);
}

juce::String SimulatedHost::describe (const char* id) const
{
    const int index = indexOf (id);
    juce::String text;
    // Gives, for example, "host 0.5, organ 0.25, then the parameter 0.25, the engine 0.25, the
    // host 0.25". Restored values carry no edit number and so appear as the organ's.
    for (const auto& landed : timeline)
        if (landed.parameter == index)
            text << (landed.edit < 0 ? "organ " : "host ") << landed.value << ", ";
    auto* parameter = organ.apvts.getParameter (id);
    text << "then the parameter " << parameter->getValue() << ", the engine "
         << parameter->convertTo0to1 (organ.apvts.getRawParameterValue (id)->load()) << ", the host " << hostShows[(size_t) index];
    return text;
}
} // namespace qrvtest
