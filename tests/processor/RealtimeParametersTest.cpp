#include "HostThread.h"
#include "ProcessorHarness.h"
#include "processor/ClassicRegistrations.h"
#include "support/AllocationGuard.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace juce
{
// One step of the framework's message loop (its Linux messaging code); the loop that returns by itself is built
// only with modal loops, which this build leaves off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using qrvtest::HostEvent;
using qrvtest::HostRecorder;

// An organ whose timer runs on this thread, the message thread, when a test calls it, and a host listening to it.
struct OrganAndHost
{
    OrganAndHost()
    {
        p.stopTimer();
        p.timerCallback();
    }

    NewProjectAudioProcessor p;
    HostRecorder host { p };
};

// The harness's organ with its timer stopped and last run on this thread, the message thread: the organ tells the host
// from here at once, and the test runs the timer's passes.
NewProjectAudioProcessor& organTimedOnThisThread (qrvtest::ProcessorHarness& harness)
{
    auto& p = harness.processor();
    p.stopTimer();
    p.timerCallback();
    return p;
}

// Spins until the condition holds; fails the test and returns after a few seconds that a loaded machine never needs.
template <typename Condition>
void spinUntil (Condition&& holds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! holds())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            ADD_FAILURE() << "gave up waiting";
            return;
        }
        std::this_thread::yield();
    }
}

// Runs a call on the host's audio thread, which lives as long as the tests do.
template <typename Fn>
void onAudioThread (Fn&& fn)
{
    static qrvtest::HostThread audio;
    audio.call (std::forward<Fn> (fn));
}

int hostIndex (NewProjectAudioProcessor& p, const char* id)
{
    return p.apvts.getParameter (id)->getParameterIndex();
}

float raw (NewProjectAudioProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

// A parameter's value in a saved state; -1 where the state holds none.
float savedValue (const juce::MemoryBlock& state, const char* id)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    const auto* child = xml != nullptr ? xml->getChildByAttribute ("id", id) : nullptr;
    return child != nullptr ? (float) child->getDoubleAttribute ("value") : -1.0f;
}

// A classic registration that pulls the upper manual's 16' in, unlike the organ's first state.
auto programWithUpper16Off()
{
    return std::find_if (kClassicRegistrations.begin(), kClassicRegistrations.end(),
                         [] (const ClassicRegistration& r) { return r.upperB[0] == 0; });
}

// The last change of a parameter the host was told of among those that pass, or events.rend().
template <typename Filter>
auto lastChangeTold (const std::vector<HostEvent>& events, int index, Filter&& passes)
{
    return std::find_if (events.rbegin(), events.rend(), [index, &passes] (const HostEvent& e) {
        return e.type == HostEvent::change && e.index == index && passes (e);
    });
}

void expectBracket (const std::vector<HostEvent>& events, int index, float value)
{
    ASSERT_EQ (events.size(), 3u);
    EXPECT_EQ (events[0].type, HostEvent::begin);
    EXPECT_EQ (events[1].type, HostEvent::change);
    EXPECT_NEAR (events[1].value, value, 1.0e-6f);
    EXPECT_EQ (events[2].type, HostEvent::end);
    for (const auto& e : events)
    {
        EXPECT_EQ (e.index, index);
        EXPECT_TRUE (e.onMessageThread);
    }
}
} // namespace

TEST (RealtimeParameters, MessageThreadChangeIsClampedStoredAndBracketedAtOnce)
{
    NewProjectAudioProcessor p;
    HostRecorder host (p);

    p.setParamNormalizedRT ("masterGain", 1.5f);

    EXPECT_FLOAT_EQ (raw (p, "masterGain"), 1.0f);
    expectBracket (host.take(), hostIndex (p, "masterGain"), 1.0f);
    p.timerCallback();
    EXPECT_TRUE (host.take().empty()) << "nothing was left pending";
}

TEST (RealtimeParameters, AudioThreadChangeIsStoredAtOnceAndReachesTheHostFromTheTimer)
{
    NewProjectAudioProcessor p;
    HostRecorder host (p);
    EXPECT_TRUE (p.isTimerRunning());
    EXPECT_EQ (p.getTimerInterval(), 1000 / 60);

    onAudioThread ([&] { p.setParamNormalizedRT ("masterGain", 1.5f); });

    EXPECT_FLOAT_EQ (raw (p, "masterGain"), 1.0f) << "the audio thread sees it in its next block";
    EXPECT_TRUE (host.take().empty()) << "the host is never told from the audio thread";
    p.timerCallback();
    expectBracket (host.take(), hostIndex (p, "masterGain"), 1.0f);
}

TEST (RealtimeParameters, ControllerSweepReachesTheHostAsItsLastValueInOneBracket)
{
    NewProjectAudioProcessor p;
    HostRecorder host (p);

    onAudioThread ([&] {
        for (int v = 0; v <= 127; ++v)
            p.setParamNormalizedRT ("drive", (float) v / 127.0f);
        for (int step = 0; step <= 8; ++step)
            p.setParamSteppedRT ("drawbar4", (float) step);
        p.setParamSteppedRT ("drawbar4", 5.0f);
    });

    p.timerCallback();
    const auto events = host.take();
    ASSERT_EQ (events.size(), 6u);
    // The timer walks the cache in order: "drawbar4" (position 3) before "drive" (position 45).
    expectBracket ({ events.begin(), events.begin() + 3 }, hostIndex (p, "drawbar4"), 5.0f / 8.0f);
    expectBracket ({ events.begin() + 3, events.end() }, hostIndex (p, "drive"), 1.0f);
    EXPECT_FLOAT_EQ (raw (p, "drawbar4"), 5.0f);

    p.timerCallback();
    EXPECT_TRUE (host.take().empty());
}

TEST (RealtimeParameters, GuiGestureSuppressesBracketsUntilItEnds)
{
    NewProjectAudioProcessor p;
    HostRecorder host (p);
    const int drawbar = hostIndex (p, "drawbar8");

    p.beginGuiGesture ("drawbar8");
    p.beginGuiGesture ("drawbar8");  // a second begin on an open gesture does nothing
    onAudioThread ([&] { p.setParamSteppedRT ("drawbar8", 3.0f); });
    p.timerCallback();
    p.setParamSteppedRT ("drawbar8", 4.0f);
    p.endGuiGesture ("drawbar8");
    p.endGuiGesture ("drawbar8");  // an end without a begin does nothing

    auto events = host.take();
    ASSERT_EQ (events.size(), 4u);
    EXPECT_EQ (events[0].type, HostEvent::begin);
    EXPECT_EQ (events[1].type, HostEvent::change);
    EXPECT_NEAR (events[1].value, 3.0f / 8.0f, 1.0e-6f);
    EXPECT_EQ (events[2].type, HostEvent::change);
    EXPECT_NEAR (events[2].value, 4.0f / 8.0f, 1.0e-6f);
    EXPECT_EQ (events[3].type, HostEvent::end);
    for (const auto& e : events)
        EXPECT_EQ (e.index, drawbar);

    onAudioThread ([&] { p.setParamSteppedRT ("drawbar8", 6.0f); });
    p.timerCallback();
    expectBracket (host.take(), drawbar, 6.0f / 8.0f);
}

TEST (RealtimeParameters, UnknownIdsAndNonFiniteValuesChangeNothing)
{
    NewProjectAudioProcessor p;
    HostRecorder host (p);
    const float gainBefore = raw (p, "masterGain");
    const float tuneBefore = raw (p, "masterTune");
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    p.setParamNormalizedRT ("noSuchParameter", 0.5f);
    p.setParamNormalizedRT (nullptr, 0.5f);
    p.setParamSteppedRT ("noSuchParameter", 3.0f);
    p.setParamSteppedRT (nullptr, 3.0f);
    p.beginGuiGesture ("noSuchParameter");
    p.endGuiGesture (nullptr);
    p.setParamNormalizedRT ("MasterGain", 0.1f);  // IDs compare exactly
    for (float bad : { nan, inf, -inf })
    {
        p.setParamNormalizedRT ("masterGain", bad);
        p.setParamSteppedRT ("masterTune", bad);
        onAudioThread ([&] {
            p.setParamNormalizedRT ("masterGain", bad);
            p.setParamSteppedRT ("masterTune", bad);
        });
    }
    p.timerCallback();

    EXPECT_EQ (raw (p, "masterGain"), gainBefore);
    EXPECT_EQ (raw (p, "masterTune"), tuneBefore);
    EXPECT_TRUE (host.take().empty());
}

TEST (RealtimeParameters, SteppedValuesAreInTheParametersOwnUnits)
{
    NewProjectAudioProcessor p;
    HostRecorder host (p);

    p.setParamSteppedRT ("masterTune", 445.0f);
    EXPECT_FLOAT_EQ (raw (p, "masterTune"), 445.0f);
    expectBracket (host.take(), hostIndex (p, "masterTune"), 0.75f);

    p.setParamSteppedRT ("vibratoMode", 2.0f);
    EXPECT_FLOAT_EQ (raw (p, "vibratoMode"), 2.0f);
    p.setParamSteppedRT ("drawbar16", 12.0f);
    EXPECT_FLOAT_EQ (raw (p, "drawbar16"), 8.0f);
}

TEST (RealtimeParameters, AudioThreadSetterNeitherAllocatesNorLocks)
{
    NewProjectAudioProcessor p;
    int allocations = -1, heapCalls = -1, locks = -1;

    onAudioThread ([&] {
        p.setParamNormalizedRT ("drive", 0.1f);  // first call on a fresh thread: any lazy set-up happens here
        qrvtest::AllocationGuard allocationGuard;
        qrvtest::RealtimeGuard realtimeGuard;
        for (int v = 0; v <= 127; ++v)
        {
            p.setParamNormalizedRT ("drive", (float) v / 127.0f);
            p.setParamNormalizedRT ("masterGain", (float) v / 127.0f);
            p.setParamSteppedRT ("drawbar1", (float) (v % 9));
            p.setParamSteppedRT ("masterTune", 430.0f + (float) v / 10.0f);
        }
        allocations = allocationGuard.allocations();
        heapCalls = realtimeGuard.heapCalls();
        locks = realtimeGuard.locks();
    });

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (heapCalls, 0);
    EXPECT_EQ (locks, 0);
}

// Set twice from either thread, a parameter's second value is the one the saved state holds and a restore gives back.
TEST (RealtimeParameters, ValueSetTwiceReachesTheSavedStateFromEitherThread)
{
    struct Case { const char* id; float first, second; bool fromAudioThread; };
    const Case cases[] = {
        { "masterGain", 0.3f, 0.6f, false }, { "masterGain", 0.3f, 0.6f, true },
        { "drawbar8", 0.25f, 0.5f, false }, { "drawbar8", 0.25f, 0.5f, true },
        { "reverbEnabled", 0.0f, 1.0f, false }, { "reverbEnabled", 0.0f, 1.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + (c.fromAudioThread ? " from the audio thread" : " from the message thread"));
        NewProjectAudioProcessor p;
        auto* parameter = p.apvts.getParameter (c.id);
        const auto setAndSave = [&] (float normalised) {
            if (c.fromAudioThread)
                onAudioThread ([&] { p.setParamNormalizedRT (c.id, normalised); });
            else
                p.setParamNormalizedRT (c.id, normalised);
            return savedValue (qrvtest::saveState (p), c.id);
        };

        EXPECT_FLOAT_EQ (setAndSave (c.first), parameter->convertFrom0to1 (c.first));
        const float expected = parameter->convertFrom0to1 (c.second);
        EXPECT_FLOAT_EQ (setAndSave (c.second), expected);

        NewProjectAudioProcessor restored;
        qrvtest::loadState (restored, qrvtest::saveState (p));
        EXPECT_FLOAT_EQ (raw (restored, c.id), expected);
    }
}

// A preset key played on the audio thread moves the drawbars; a host asks for the state on a thread of its own (a
// plug-in wrapper's or a host's saving thread) before the timer's next tick, and records what it was told when the
// save returns. The save holds the values the parameters hold and tells the host nothing from its own thread: the
// message thread tells it, before the save returns where it answers in time, else at the timer's next tick.
TEST (RealtimeParameters, AStateAskedOnAHostThreadHoldsTheParametersAndOnlyTheMessageThreadTellsTheHost)
{
    struct Case { const char* name; bool messageThreadRuns; };
    for (const auto& c : { Case { "message thread free", true }, Case { "message thread busy", false } })
    {
        SCOPED_TRACE (c.name);
        qrvtest::ProcessorHarness harness;
        auto& p = harness.processor();
        p.stopTimer();  // its next tick is not due before the save
        p.timerCallback();  // the timer's thread is this one, the message thread
        const int upper16 = hostIndex (p, "drawbar16");
        ASSERT_FLOAT_EQ (raw (p, "drawbar16"), 8.0f);

        HostRecorder host (p);
        onAudioThread ([&] { harness.render (harness.blockSize(), { qrvtest::noteOn (0, 1, 30) }); });  // key 6: 004675300
        ASSERT_FLOAT_EQ (raw (p, "drawbar16"), 0.0f);
        EXPECT_FLOAT_EQ (p.apvts.getParameter ("drawbar16")->getValue(), 0.0f) << "the parameter holds the change at once";
        ASSERT_TRUE (host.take().empty());

        juce::MemoryBlock blob;
        std::atomic<bool> saved { false };
        std::thread hostThread ([&] {
            blob = qrvtest::saveState (p);
            saved = true;
        });
        while (c.messageThreadRuns && ! saved.load())
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        hostThread.join();

        const auto toldBySave = host.take();
        EXPECT_TRUE (std::all_of (toldBySave.begin(), toldBySave.end(), [] (const HostEvent& e) { return e.onMessageThread; }))
            << "the host was told from the saving thread";
        const auto toldBeforeReturn = lastChangeTold (toldBySave, upper16, [] (const HostEvent&) { return true; });
        EXPECT_EQ (toldBeforeReturn != toldBySave.rend(), c.messageThreadRuns);

        const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        ASSERT_NE (xml, nullptr);
        for (const auto& entry : ParameterSet::kTable)
        {
            auto* parameter = p.apvts.getParameter (entry.id);
            const auto* child = xml->getChildByAttribute ("id", entry.id);
            ASSERT_NE (child, nullptr) << entry.id;
            EXPECT_FLOAT_EQ (parameter->getValue(), parameter->convertTo0to1 ((float) child->getDoubleAttribute ("value")))
                << entry.id << ": the parameter and the saved value differ";
        }

        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        p.timerCallback();
        const auto toldLater = host.take();
        if (c.messageThreadRuns)
        {
            EXPECT_TRUE (toldLater.empty()) << "the host was told twice";
            continue;
        }
        const auto told = lastChangeTold (toldLater, upper16, [] (const HostEvent&) { return true; });
        ASSERT_NE (told, toldLater.rend()) << "the timer did not tell the host of the change after the save";
        EXPECT_EQ (told->value, 0.0f);
        EXPECT_TRUE (told->onMessageThread);
    }
}

// A host that picks a program on a thread of its own, then restores a state while the timer, on the thread the
// framework services the plug-in's messages on, is telling it of the program's drawbars, and reads the values back
// once the restore returns: what the pass told before the restore must reach neither the host nor the organ after it.
TEST (RealtimeParameters, ARestoreWhileATimerPassTellsTheHostKeepsTheStatesValues)
{
    qrvtest::ProcessorHarness harness;
    auto& p = harness.processor();
    p.stopTimer();
    const auto saved = qrvtest::saveState (p);
    const auto savedXml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (savedXml, nullptr);

    // The timer runs on a thread of its own from now on, and the host changes the program on another: the change
    // waits for the timer's next pass.
    std::thread ([&] { p.timerCallback(); }).join();
    const auto program = programWithUpper16Off();
    ASSERT_NE (program, kClassicRegistrations.end());
    std::thread ([&] { p.setCurrentProgram ((int) (program - kClassicRegistrations.begin())); }).join();
    ASSERT_FLOAT_EQ (raw (p, "drawbar16"), 0.0f);

    // Holds the timer's pass at the first change it tells the host of, once it has taken its values, until the
    // restore has begun and had time to end; and keeps the last value the host was told of each parameter.
    struct PassHolder final : juce::AudioProcessorListener
    {
        PassHolder() { for (auto& v : lastTold) v = -1.0f; }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            if (index >= 0 && index < (int) lastTold.size())
                lastTold[(size_t) index] = value;
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override
        {
            if (holding.exchange (true))
                return;
            inPass = true;
            while (! restoreBegun.load())
                std::this_thread::yield();
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
        void readBack (juce::AudioProcessor& organ)
        {
            for (auto* parameter : organ.getParameters())
                if (parameter->getParameterIndex() < (int) lastTold.size())
                    lastTold[(size_t) parameter->getParameterIndex()] = parameter->getValue();
        }

        std::atomic<bool> holding { false }, inPass { false }, restoreBegun { false };
        std::array<std::atomic<float>, ParameterSet::kNumParameters + 1> lastTold;
    } host;
    p.addListener (&host);

    std::thread timer ([&] { p.timerCallback(); });
    while (! host.inPass.load())
        std::this_thread::yield();
    host.restoreBegun = true;
    qrvtest::loadState (p, saved);
    host.readBack (p);
    timer.join();
    std::thread ([&] { p.timerCallback(); }).join();
    p.removeListener (&host);

    for (const auto& entry : ParameterSet::kTable)
    {
        auto* parameter = p.apvts.getParameter (entry.id);
        const auto* child = savedXml->getChildByAttribute ("id", entry.id);
        ASSERT_NE (child, nullptr) << entry.id;
        EXPECT_FLOAT_EQ (raw (p, entry.id), (float) child->getDoubleAttribute ("value")) << entry.id << ": the organ took a value back after the restore";
        const float told = host.lastTold[(size_t) parameter->getParameterIndex()].load();
        if (told >= 0.0f)
        {
            EXPECT_FLOAT_EQ (told, parameter->getValue()) << entry.id << ": the host was last told another value";
        }
    }
}

// A restore is no edit: on the message thread or a host thread it tells the host nothing, neither while it runs nor
// at the timer's later ticks, though it changes many parameters, and a change the host was still owed from before it
// (a preset key on the audio thread) is dropped, since the state replaced it.
TEST (RealtimeParameters, ARestoreTellsTheHostNothingNowOrLater)
{
    qrvtest::ProcessorHarness source;
    for (const char* id : ParameterSet::kDrawbarParamIds)
        source.setParameter (id, 3.0f);
    source.setParameter ("masterGain", 0.2f);
    source.setParameter ("reverbEnabled", 0.0f);
    const auto saved = qrvtest::saveState (source.processor());

    struct Case { const char* name; bool onHostThread; bool changeOwed; };
    const Case cases[] = {
        { "message thread", false, false }, { "host thread", true, false },
        { "message thread, a preset key owed", false, true }, { "host thread, a preset key owed", true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        qrvtest::ProcessorHarness harness;
        auto& p = organTimedOnThisThread (harness);
        if (c.changeOwed)
            onAudioThread ([&] { harness.render (harness.blockSize(), { qrvtest::noteOn (0, 1, 30) }); });  // key 6: 004675300

        HostRecorder host (p);
        if (c.onHostThread)
            std::thread ([&] { qrvtest::loadState (p, saved); }).join();
        else
            qrvtest::loadState (p, saved);
        EXPECT_TRUE (host.take().empty()) << "the host heard the restore while it ran";
        for (int tick = 0; tick < 3; ++tick)
            p.timerCallback();

        EXPECT_TRUE (host.take().empty()) << "the host heard the restore at a later tick";
        for (const char* id : ParameterSet::kDrawbarParamIds)
            EXPECT_FLOAT_EQ (raw (p, id), 3.0f) << id;
        EXPECT_FLOAT_EQ (raw (p, "masterGain"), 0.2f);
        EXPECT_FLOAT_EQ (raw (p, "reverbEnabled"), 0.0f);
    }
}

// The organ owes the host a change (a preset key on the audio thread, or a change left by a restore), and the host
// then sets that parameter itself on a thread of its own, as a plug-in wrapper does: the value, then its listeners.
// The host's edit is the last write, and it stands: the parameter, the organ and the saved state hold the host's value,
// and the host, which knows its own edit, is told nothing of that parameter after it, at the timer's passes or when
// its edits come back with the next blocks.
TEST (RealtimeParameters, AHostsEditOfAParameterTheOrganOwesStandsAndIsNotToldBack)
{
    qrvtest::ProcessorHarness source;
    source.setParameter ("drawbar16", 2.0f);
    const auto restoredState = qrvtest::saveState (source.processor());

    struct Case { const char* name; bool byRestore; float hostValue; };
    const Case cases[] = {
        { "preset key, host sets 1", false, 1.0f }, { "preset key, host sets 0.5", false, 0.5f },
        { "restore, host sets 1", true, 1.0f }, { "restore, host sets 0.5", true, 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        qrvtest::ProcessorHarness harness;
        auto& p = harness.processor();
        p.stopTimer();
        std::thread ([&] { p.timerCallback(); }).join();  // the organ's changes wait for the timer's next pass
        auto* upper16 = p.apvts.getParameter ("drawbar16");
        const int index = upper16->getParameterIndex();

        if (c.byRestore)
        {
            // A controller leaves the 16' owed, and a restore on a host thread changes it again.
            onAudioThread ([&] { p.setParamSteppedRT ("drawbar16", 6.0f); });
            std::thread ([&] { qrvtest::loadState (p, restoredState); }).join();
        }
        else
        {
            onAudioThread ([&] { harness.render (harness.blockSize(), { qrvtest::noteOn (0, 1, 30) }); });  // key 6: 004675300
        }
        ASSERT_NE (raw (p, "drawbar16"), upper16->convertFrom0to1 (c.hostValue));

        HostRecorder host (p);
        harness.handBackEditsOf (&host);
        std::thread ([&] { host.edit (index, c.hostValue); }).join();
        const auto saved = qrvtest::saveState (p);
        for (int pass = 0; pass < 3; ++pass)
        {
            p.timerCallback();
            onAudioThread ([&] { harness.render (harness.blockSize()); });
        }
        harness.handBackEditsOf (nullptr);

        const float expected = upper16->convertFrom0to1 (c.hostValue);
        EXPECT_FLOAT_EQ (upper16->getValue(), c.hostValue);
        EXPECT_FLOAT_EQ (raw (p, "drawbar16"), expected);
        EXPECT_FLOAT_EQ (savedValue (saved, "drawbar16"), expected);
        EXPECT_EQ (host.count (HostEvent::change, index), 0) << "the host was told of its own edit, or of the organ's older value";
        EXPECT_EQ (host.count (HostEvent::begin, index), 0);
    }
}

// The engine's value can fall behind its parameter: a host's edit racing a restore or a change of the organ's, or a
// host that sets a parameter's value without its listeners after a restore. A save on a host thread stores the
// parameter's own value, and the timer's next pass brings the engine's value to it, telling the host nothing.
TEST (RealtimeParameters, AnEngineValueBehindItsParameterIsSavedAsTheParameterAndFollowsItAtTheNextPass)
{
    qrvtest::ProcessorHarness source;
    source.setParameter ("masterGain", 0.41f);
    source.setParameter ("drawbar16", 2.0f);
    const auto restoredState = qrvtest::saveState (source.processor());

    struct Case { const char* id; float hostValue; };
    for (const auto& c : { Case { "masterGain", 0.8f }, Case { "drawbar16", 0.5f } })
    {
        SCOPED_TRACE (c.id);
        NewProjectAudioProcessor p;
        p.stopTimer();
        p.timerCallback();  // the timer's thread is this one, the message thread
        auto* parameter = p.apvts.getParameter (c.id);

        std::thread ([&] {
            qrvtest::loadState (p, restoredState);
            parameter->setValue (c.hostValue);
        }).join();
        juce::MemoryBlock saved;
        std::thread ([&] { saved = qrvtest::saveState (p); }).join();

        const float expected = parameter->convertFrom0to1 (c.hostValue);
        EXPECT_FLOAT_EQ (savedValue (saved, c.id), expected) << "the save stored the engine's value, not the parameter's";
        HostRecorder host (p);
        p.timerCallback();
        EXPECT_FLOAT_EQ (raw (p, c.id), expected) << "the engine still plays another value than its parameter";
        EXPECT_TRUE (host.events().empty()) << "bringing the engine to its parameter is no edit";
    }
}

// The message thread moved to another thread for a test's length, as a Linux VST3 wrapper moves it back to its own
// thread when the editor closes; the calling thread is the message thread again afterwards.
struct MessageThreadMovedAway
{
    MessageThreadMovedAway() { std::thread ([] { juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread(); }).join(); }
    ~MessageThreadMovedAway() { juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread(); }
    JUCE_DECLARE_NON_COPYABLE (MessageThreadMovedAway)
};

// The thread the timer last ran on can stop being the message thread: a Linux VST3 wrapper makes the host's thread the
// message thread while an editor is open and its own thread again once the editor closes, and a change told to it
// from any other thread waits for the next audio block. A program picked on the old thread before the timer's next
// pass must wait for that pass, which tells the host from the new message thread.
TEST (RealtimeParameters, AProgramPickedOnAThreadNoLongerTheMessageThreadReachesTheHostFromTheNewOne)
{
    qrvtest::ProcessorHarness harness;
    auto& p = harness.processor();
    p.stopTimer();
    const int upper16 = hostIndex (p, "drawbar16");
    ASSERT_FLOAT_EQ (raw (p, "drawbar16"), 8.0f);
    auto* messageManager = juce::MessageManager::getInstance();
    ASSERT_TRUE (messageManager->isThisTheMessageThread());

    p.timerCallback();  // the timer has run on this thread
    const MessageThreadMovedAway moved;

    const auto program = programWithUpper16Off();
    ASSERT_NE (program, kClassicRegistrations.end());
    HostRecorder host (p);
    p.setCurrentProgram ((int) (program - kClassicRegistrations.begin()));
    EXPECT_FLOAT_EQ (raw (p, "drawbar16"), 0.0f);
    std::thread ([&] {
        messageManager->setCurrentThreadAsMessageThread();
        p.timerCallback();
    }).join();

    const auto events = host.take();
    const auto toldOffTheMessageThread = std::count_if (events.begin(), events.end(), [upper16] (const HostEvent& e) {
        return e.type == HostEvent::change && e.index == upper16 && ! e.onMessageThread;
    });
    EXPECT_EQ (toldOffTheMessageThread, 0) << "a change the wrapper would hold back until the next audio block";
    const auto told = lastChangeTold (events, upper16, [] (const HostEvent& e) { return e.onMessageThread; });
    ASSERT_NE (told, events.rend()) << "the host still shows the 16' it had before the program";
    EXPECT_EQ (told->value, 0.0f);
}

// The host's edit made off its message thread before a program's tell landed, which it passes to the controller at its
// next tick on the thread the tell came from, once the editor has closed and the wrapper's message thread has moved
// away: the edit stands, and the host, which took the tell after its edit, is told it back from the new message thread.
TEST (RealtimeParameters, AHostsEditThatCrossedATellIsToldBackAfterTheMessageThreadMovedAway)
{
    qrvtest::ProcessorHarness harness;
    auto& p = harness.processor();
    p.stopTimer();
    p.timerCallback();  // the timer has run on this thread
    const int upper16 = hostIndex (p, "drawbar16");
    const auto program = programWithUpper16Off();
    ASSERT_NE (program, kClassicRegistrations.end());
    HostRecorder host (p, HostRecorder::Echo::none);

    constexpr float kHostsValue = 3.0f / 8.0f;
    host.editOffTheMessageThread (upper16, kHostsValue);
    p.setCurrentProgram ((int) (program - kClassicRegistrations.begin()));
    ASSERT_FLOAT_EQ (host.lastKnown (upper16), 0.0f) << "the program's tell landed after the host's edit";

    const MessageThreadMovedAway moved;
    host.passOnEditsAtTick();
    std::thread ([&p] {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        p.timerCallback();
    }).join();

    EXPECT_FLOAT_EQ (raw (p, "drawbar16"), 3.0f);
    EXPECT_FLOAT_EQ (host.lastKnown (upper16), kHostsValue) << "the host still shows the program's 16'";
    EXPECT_FLOAT_EQ (savedValue (qrvtest::saveState (p), "drawbar16"), 3.0f);
}

// The timer's pass tells the host of the parameters it is owed one by one. A change that lands while the host's
// callback for an earlier parameter runs, on a parameter the pass has yet to reach, is told at that parameter's
// turn, and the organ plays it after the pass.
TEST (RealtimeParameters, AChangeMadeDuringAPassIsWhatTheOrganPlaysAfterIt)
{
    qrvtest::ProcessorHarness harness;
    auto& p = harness.processor();
    p.stopTimer();
    p.timerCallback();  // the timer has run on this thread: the pass tells the host from here
    const int first = hostIndex (p, "drawbar16"), later = hostIndex (p, "masterGain");

    onAudioThread ([&] {
        p.setParamSteppedRT ("drawbar16", 3.0f);
        p.setParamNormalizedRT ("masterGain", 0.2f);
    });

    // The host, told of the first parameter, moves the later one through a controller on the audio thread.
    struct MovingHost final : HostRecorder
    {
        MovingHost (NewProjectAudioProcessor& p, int firstIndex) : HostRecorder (p), organ (p), first (firstIndex) {}
        void audioProcessorParameterChanged (juce::AudioProcessor* a, int index, float value) override
        {
            HostRecorder::audioProcessorParameterChanged (a, index, value);
            if (index == first && ! moved.exchange (true))
                onAudioThread ([this] { organ.setParamNormalizedRT ("masterGain", 0.7f); });
        }
        NewProjectAudioProcessor& organ;
        int first;
        std::atomic<bool> moved { false };
    } host (p, first);

    p.timerCallback();
    ASSERT_TRUE (host.moved.load());
    auto* gain = p.apvts.getParameter ("masterGain");
    EXPECT_FLOAT_EQ (raw (p, "masterGain"), gain->convertFrom0to1 (0.7f)) << "the organ went back to the value it had before the change";
    EXPECT_FLOAT_EQ (gain->getValue(), 0.7f);
    const auto events = host.take();
    const auto told = lastChangeTold (events, later, [] (const HostEvent&) { return true; });
    ASSERT_NE (told, events.rend());
    EXPECT_FLOAT_EQ (told->value, 0.7f) << "the host was last told the value before the change";
}

// What the organ tells the host comes back to it from a VST3 wrapper: written back at once where the parameter no
// longer holds it, and handed back with the next block. A newer write of the parameter, landing while the host is
// told (inside its callback, before the wrapper writes the told value back) or between the tell and the next block,
// stands: the organ's controller on the audio thread, a restore on a host thread and the host's own edit on its
// thread alike. The parameter, the engine, a save and what the host is told after the next pass all hold it.
TEST (RealtimeParameters, ANewerWriteStandsOverATellComingBackFromTheHost)
{
    constexpr float kTold = 0.2f;
    enum class Newer { controller, restore, hostEdit };
    struct Case { const char* name; Newer newer; bool duringTheTell; float value; };
    const Case cases[] = {
        { "controller during the tell", Newer::controller, true, 0.7f },
        { "controller before the tell comes back", Newer::controller, false, 0.7f },
        { "restore during the tell", Newer::restore, true, 0.25f },
        { "restore before the tell comes back", Newer::restore, false, 0.25f },
        { "host's edit during the tell", Newer::hostEdit, true, 0.8f },
        { "host's edit before the tell comes back", Newer::hostEdit, false, 0.8f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        qrvtest::ProcessorHarness source;
        source.setParameter ("masterGain", c.value);
        const auto restoredState = qrvtest::saveState (source.processor());

        qrvtest::ProcessorHarness harness;
        auto& p = organTimedOnThisThread (harness);
        auto* gain = p.apvts.getParameter ("masterGain");
        const int index = gain->getParameterIndex();

        HostRecorder host (p);
        harness.handBackEditsOf (&host);
        // A host's edit on its thread waits for the parameter's listeners while the message thread tells them: the
        // newer write is in once the parameter holds it, and its thread ends after the tell.
        std::thread newerThread;
        const auto writeNewer = [&] {
            newerThread = std::thread ([&] {
                switch (c.newer)
                {
                    case Newer::controller: p.setParamNormalizedRT ("masterGain", c.value); break;
                    case Newer::restore: qrvtest::loadState (p, restoredState); break;
                    case Newer::hostEdit: host.edit (index, c.value); break;
                }
            });
            if (c.newer != Newer::hostEdit)
                newerThread.join();
            else
                spinUntil ([&] { return gain->getValue() == c.value; });
        };

        // Told of the controller's first value, the host's callback sees the newer write land before its wrapper
        // writes the told value back (a listener added after the recorder is heard before it).
        struct Interloper final : juce::AudioProcessorListener
        {
            void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float value) override
            {
                if (i == index && value == kTold && armed && ! std::exchange (landed, true))
                    land();
            }
            void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
            int index = -1;
            bool armed = false, landed = false;
            std::function<void()> land;
        } interloper;
        interloper.index = index;
        interloper.armed = c.duringTheTell;
        interloper.land = writeNewer;
        p.addListener (&interloper);

        onAudioThread ([&] { p.setParamNormalizedRT ("masterGain", kTold); });
        p.timerCallback();
        if (! c.duringTheTell)
            writeNewer();
        if (newerThread.joinable())
            newerThread.join();
        for (int pass = 0; pass < 3; ++pass)
        {
            onAudioThread ([&] { harness.render (harness.blockSize()); });
            p.timerCallback();
        }
        p.removeListener (&interloper);
        harness.handBackEditsOf (nullptr);
        EXPECT_EQ (interloper.landed, c.duringTheTell);

        const float expected = gain->convertFrom0to1 (c.value);
        EXPECT_FLOAT_EQ (gain->getValue(), c.value) << "the parameter holds the told value";
        EXPECT_FLOAT_EQ (raw (p, "masterGain"), expected) << "the engine plays the told value";
        EXPECT_FLOAT_EQ (savedValue (qrvtest::saveState (p), "masterGain"), expected) << "the save holds the told value";
        EXPECT_FLOAT_EQ (host.lastKnown (index), c.value) << "the host shows the told value";
    }
}

// A save on the message thread cannot wait for the message thread: it returns at once with the owed change in the
// state, told to nobody yet, and the timer's next pass tells the host.
TEST (RealtimeParameters, ASaveOnTheMessageThreadReturnsBeforeOwedChangesAreTold)
{
    OrganAndHost organ;
    auto& [p, host] = organ;
    const int gain = hostIndex (p, "masterGain");

    onAudioThread ([&] { p.setParamNormalizedRT ("masterGain", 0.3f); });
    const auto saved = qrvtest::saveState (p);
    EXPECT_FLOAT_EQ (savedValue (saved, "masterGain"), p.apvts.getParameter ("masterGain")->convertFrom0to1 (0.3f));
    EXPECT_TRUE (host.take().empty()) << "the save told the host, or waited for someone to";

    p.timerCallback();
    expectBracket (host.take(), gain, 0.3f);
}

// What the host was told comes back from it only in its next blocks; after them, its edits of the same value are its
// own. A host's automation that leaves a value the organ told before, and comes back to it, stands, and the host, which
// knows its own edits, is told nothing.
TEST (RealtimeParameters, AHostsEditBackToAValueToldBeforeStands)
{
    qrvtest::ProcessorHarness harness;
    auto& p = organTimedOnThisThread (harness);
    HostRecorder host (p);
    harness.handBackEditsOf (&host);
    const int gain = hostIndex (p, "masterGain");
    const auto block = [&] { onAudioThread ([&] { harness.render (harness.blockSize()); }); };

    onAudioThread ([&] { p.setParamNormalizedRT ("masterGain", 0.2f); });
    p.timerCallback();  // tells it
    for (int i = 0; i < 3; ++i)
        block();
    ASSERT_FLOAT_EQ (host.lastKnown (gain), 0.2f);
    host.take();

    host.editOffTheMessageThread (gain, 0.6f);
    block();
    host.editOffTheMessageThread (gain, 0.2f);
    block();
    host.passOnEditsAtTick();
    p.timerCallback();
    harness.handBackEditsOf (nullptr);

    EXPECT_FLOAT_EQ (p.apvts.getParameter ("masterGain")->getValue(), 0.2f) << "the host's edit was taken for the tell";
    EXPECT_FLOAT_EQ (raw (p, "masterGain"), p.apvts.getParameter ("masterGain")->convertFrom0to1 (0.2f));
    EXPECT_TRUE (host.take().empty());
}

// A host may set a value between the steps of a parameter's grid (a decimal with an interval, a tuning in tenths of
// a hertz, a switch, a drawbar, a choice): the parameter snaps it to its grid, which moves nothing the host should
// hear of. The host, which knows what it set, is told nothing back, and the organ plays the snapped value.
TEST (RealtimeParameters, AHostsEditBetweenAParametersStepsIsNotToldBack)
{
    struct Case { const char* id; float hostValue; };
    const Case cases[] = {
        { "keyClick", 0.4943f }, { "masterTune", 0.614006f }, { "percCutoff", 0.115798f },
        { "percSoft", 0.355047f }, { "drawbar8", 0.497235f }, { "vibratoMode", 0.299371f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        qrvtest::ProcessorHarness harness;
        auto& p = organTimedOnThisThread (harness);
        auto* parameter = p.apvts.getParameter (c.id);
        const int index = parameter->getParameterIndex();
        HostRecorder host (p);
        harness.handBackEditsOf (&host);

        std::thread ([&] { host.edit (index, c.hostValue); }).join();
        for (int pass = 0; pass < 3; ++pass)
        {
            p.timerCallback();
            onAudioThread ([&] { harness.render (harness.blockSize()); });
        }
        harness.handBackEditsOf (nullptr);

        EXPECT_TRUE (host.events().empty()) << "the host was told of its own edit";
        EXPECT_FLOAT_EQ (raw (p, c.id), parameter->convertFrom0to1 (c.hostValue));
    }
}

namespace
{
// A host that takes a while to take in the first value it is told, as a host's callback waiting for its own lock does;
// it knows whether the tell is still under way.
struct HostSlowToTakeInTheFirstTell final : HostRecorder
{
    using HostRecorder::HostRecorder;
    void audioProcessorParameterChanged (juce::AudioProcessor* a, int index, float value) override
    {
        const bool first = ! tellBegun.exchange (true);
        if (first)
            std::this_thread::sleep_for (std::chrono::milliseconds (30));
        HostRecorder::audioProcessorParameterChanged (a, index, value);
        if (first)
            tellEnded = true;
    }
    void waitForTheFirstTell() const { spinUntil ([this] { return tellBegun.load(); }); }
    bool tellUnderWay() const { return tellBegun.load() && ! tellEnded.load(); }
    std::atomic<bool> tellBegun { false }, tellEnded { false };
};
} // namespace

// A host restores a state on its thread while the organ is telling it of an older change on the message thread (its
// callback takes a while): the restore waits for that tell to end, so that nothing older reaches the host after the
// restore has returned and the host has read the restored values back.
TEST (RealtimeParameters, ARestoreWaitsForATellUnderWaySoTheHostReadsTheStateBack)
{
    qrvtest::ProcessorHarness source;
    source.setParameter ("drawbar16", 2.0f);
    const auto saved = qrvtest::saveState (source.processor());

    qrvtest::ProcessorHarness harness;
    auto& p = organTimedOnThisThread (harness);
    const int upper16 = hostIndex (p, "drawbar16");

    HostSlowToTakeInTheFirstTell host (p);

    onAudioThread ([&] { p.setParamSteppedRT ("drawbar16", 0.0f); });
    bool restoredDuringTheTell = false;
    std::thread hostThread ([&] {
        host.waitForTheFirstTell();
        restoredDuringTheTell = host.tellUnderWay();
        qrvtest::loadState (p, saved);
        host.readBack();
    });
    p.timerCallback();
    hostThread.join();

    ASSERT_TRUE (restoredDuringTheTell) << "the restore began after the tell: it tested no wait";
    EXPECT_FLOAT_EQ (raw (p, "drawbar16"), 2.0f);
    EXPECT_FLOAT_EQ (host.lastKnown (upper16), 2.0f / 8.0f) << "the host heard the older value after the restore returned";
}

// A host saves on its thread while the organ's timer is telling it of a change (the mark is taken, the host's
// callback takes a while to take in the value): the save waits for that tell to end, so that what the host was told
// when the save returns agrees with the state it holds.
TEST (RealtimeParameters, ASaveWaitsForATellUnderWaySoTheHostWasToldWhatTheStateHolds)
{
    qrvtest::ProcessorHarness harness;
    auto& p = organTimedOnThisThread (harness);
    const int upper16 = hostIndex (p, "drawbar16");

    HostSlowToTakeInTheFirstTell host (p);

    onAudioThread ([&] { p.setParamSteppedRT ("drawbar16", 3.0f); });
    float knownWhenSaved = -1.0f;
    juce::MemoryBlock saved;
    bool savedDuringTheTell = false;
    std::thread hostThread ([&] {
        host.waitForTheFirstTell();
        savedDuringTheTell = host.tellUnderWay();
        saved = qrvtest::saveState (p);
        knownWhenSaved = host.lastKnown (upper16);
    });
    p.timerCallback();
    hostThread.join();

    ASSERT_TRUE (savedDuringTheTell) << "the save began after the tell: it tested no wait";
    EXPECT_FLOAT_EQ (savedValue (saved, "drawbar16"), 3.0f);
    EXPECT_FLOAT_EQ (knownWhenSaved, 3.0f / 8.0f) << "the save returned before the host heard the change it holds";
}

// A Linux VST3 wrapper makes the host's thread the message thread when an editor opens, and the organ's timer may not
// have run there yet: a program change the host makes there is told at once all the same, as the host reads its
// values back right after.
TEST (RealtimeParameters, AProgramChangeOnTheMessageThreadIsToldAtOnceBeforeTheTimerHasRunThere)
{
    qrvtest::ProcessorHarness harness;
    auto& p = harness.processor();
    p.stopTimer();
    std::thread ([&] { p.timerCallback(); }).join();  // the timer last ran on the wrapper's own thread
    const int upper16 = hostIndex (p, "drawbar16");
    HostRecorder host (p);

    int program = 0;
    while (program + 1 < kNumClassicRegistrations && kClassicRegistrations[(size_t) program].upperB[0] == raw (p, "drawbar16"))
        ++program;
    p.setCurrentProgram (program);

    const float registered = raw (p, "drawbar16");
    ASSERT_EQ (registered, (float) kClassicRegistrations[(size_t) program].upperB[0]);
    EXPECT_FLOAT_EQ (host.lastKnown (upper16), registered / 8.0f) << "the host was not told before the timer's pass";
}

// JUCE's own VST3 host passes an edit made off its message thread to the edit controller at its next tick: a tell of
// the organ's in between leaves the host holding the told value. The host's first edit through the controller on the
// message thread after a tell of the organ's stands and is told back to it once, however late it comes; a block's input
// change crossed no tell and is not, nor an edit through a controller on another thread, whose host the tell, made on
// the message thread, left holding no crossed edit of its own.
TEST (RealtimeParameters, AHostsEditThatMayHaveCrossedATellStandsAndIsToldToTheHost)
{
    enum class Via { hostsTick, block, hostThread };
    struct Case
    {
        const char* name;
        Via via;
        int passesBetween;
        bool toldBack;
    };
    const Case cases[] {
        { "passed on at the host's next tick", Via::hostsTick, 0, true },
        { "passed on at a later tick", Via::hostsTick, 6, true },
        { "a block's input change", Via::block, 0, false },
        { "the controller's write on a host thread, whose host the tell replaced a crossed edit in", Via::hostThread, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        qrvtest::ProcessorHarness harness;
        auto& p = organTimedOnThisThread (harness);
        const int upper16 = hostIndex (p, "drawbar16");
        HostRecorder host (p, HostRecorder::Echo::none);

        constexpr float kHostsValue = 0.9f;  // step 7
        onAudioThread ([&] { p.setParamSteppedRT ("drawbar16", 3.0f); });
        p.timerCallback();
        ASSERT_FLOAT_EQ (host.lastKnown (upper16), 3.0f / 8.0f);
        for (int pass = 0; pass < c.passesBetween; ++pass)
            p.timerCallback();

        const auto write = [&] {
            auto* parameter = p.getParameters()[upper16];
            parameter->setValueNotifyingHost (kHostsValue);
        };
        if (c.via == Via::hostsTick)
            write();
        else if (c.via == Via::block)
            onAudioThread ([&] {
                write();
                harness.render (harness.blockSize());
            });
        else
        {
            qrvtest::HostThread controller;
            controller.call (write);
            onAudioThread ([&] { harness.render (harness.blockSize()); });
        }
        host.clear();
        p.timerCallback();

        EXPECT_FLOAT_EQ (raw (p, "drawbar16"), 7.0f);
        EXPECT_EQ (host.count (qrvtest::HostEvent::change, upper16) > 0, c.toldBack);
    }
}

// The host is told the value the parameter holds, on its grid: a controller's 60 of 127 moves the master volume to
// 0.472, and the host shows 0.472, not 0.47244.
TEST (RealtimeParameters, TheHostIsToldTheValueTheParameterHoldsOnItsGrid)
{
    qrvtest::ProcessorHarness harness;
    auto& p = organTimedOnThisThread (harness);
    auto* gain = p.apvts.getParameter ("masterGain");
    HostRecorder host (p);

    onAudioThread ([&] { harness.render (harness.blockSize(), { qrvtest::controller (0, 1, 7, 60) }); });
    p.timerCallback();

    ASSERT_NE (gain->getValue(), 60.0f / 127.0f) << "the controller's value is on the parameter's grid";
    EXPECT_EQ (host.lastKnown (gain->getParameterIndex()), gain->getValue());
}
