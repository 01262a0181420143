#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// What stands and what the host is told when the host's deliveries and the organ's own writes interleave, played
// through the processor with a host that behaves as JUCE 7.0.5's VST3 wrapper and host do with the transport stopped.
namespace
{
using qrvtest::HostEvent;
using qrvtest::HostRecorder;

// One thread that plays every block, as a host's audio thread does: the organ knows it as the thread the host hands
// its input changes over on.
class AudioThread
{
public:
    AudioThread() : worker ([this] { serve(); }) {}
    ~AudioThread()
    {
        call (nullptr);
        worker.join();
    }
    // Runs the work on the audio thread and waits for it; null ends the thread.
    void call (std::function<void()> work)
    {
        std::unique_lock<std::mutex> lock (mutex);
        pending = std::move (work);
        posted = true;
        changed.notify_all();
        changed.wait (lock, [this] { return ! posted; });
    }

private:
    void serve()
    {
        for (;;)
        {
            std::unique_lock<std::mutex> lock (mutex);
            changed.wait (lock, [this] { return posted; });
            auto work = std::move (pending);
            if (work)
                work();
            posted = false;
            changed.notify_all();
            if (! work)
                return;
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> pending;
    bool posted = false;
    std::thread worker;
};

// The organ with its timer run by the test on this thread, the message thread, and its host.
struct OrganUnderHost
{
    OrganUnderHost()
    {
        p.stopTimer();
        p.timerCallback();
        harness.handBackEditsOf (&host);
        block();
    }
    ~OrganUnderHost() { harness.handBackEditsOf (nullptr); }

    int index (const char* id) { return p.apvts.getParameter (id)->getParameterIndex(); }
    // The organ's write from a controller, on the audio thread.
    void controller (const char* id, float normalised)
    {
        audio.call ([&] { p.setParamNormalizedRT (id, normalised); });
    }
    void pass() { p.timerCallback(); }
    // One block on the audio thread: the host hands over what it performed since the last one.
    void block()
    {
        audio.call ([&] { harness.render (harness.blockSize()); });
    }
    // The host's edit off its message thread, as JUCE's own host makes one: handed over in the next block.
    void hostEditInTheNextBlock (const char* id, float normalised)
    {
        host.editOffTheMessageThread (index (id), normalised);
        block();
    }
    // A restored state with percussion off, which nobody is told of.
    void restoreWithPercussionOff()
    {
        qrvtest::ProcessorHarness source;
        source.setParameter ("percEnabled", 0.0f);
        qrvtest::loadState (p, qrvtest::saveState (source.processor()));
        host.readBack();
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i)
        {
            pass();
            block();
        }
    }

    // The value the parameter, the engine, a save and the host all hold; -1 where they differ.
    float agreedValue (const char* id)
    {
        auto* parameter = p.apvts.getParameter (id);
        const float value = parameter->getValue();
        const float engine = parameter->convertTo0to1 (p.apvts.getRawParameterValue (id)->load());
        const auto saved = qrvtest::saveState (p);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        const float stored = parameter->convertTo0to1 ((float) xml->getChildByAttribute ("id", id)->getDoubleAttribute ("value"));
        const float shown = host.lastKnown (index (id));
        const auto near = [value] (float other) { return std::abs (other - value) < 1.0e-4f; };
        return near (engine) && near (stored) && near (shown) ? value : -1.0f;
    }

    qrvtest::ProcessorHarness harness;
    NewProjectAudioProcessor& p = harness.processor();
    HostRecorder host { p };
    AudioThread audio;
};
} // namespace

// A value the host hands over late never stands, and the host's own edits do, whichever thread they come on.
TEST (HostTeller, ALateDeliveryNeverStandsAndTheHostsOwnEditDoes)
{
    struct Case
    {
        const char* name;
        const char* id;
        std::function<void (OrganUnderHost&)> play;
        float stands;
    };
    const Case cases[] = {
        { "an older told value handed back after a newer tell", "masterGain",
          [] (OrganUnderHost& o) {
              o.controller ("masterGain", 0.2f);
              o.pass();
              o.host.takeBlockEdits();  // the block gathers the host's 0.2
              o.controller ("masterGain", 0.7f);
              o.pass();
              o.audio.call ([&o] { o.host.applyBlockEdits(); });
          },
          0.7f },
        { "the host's edit back to a told value, off its message thread", "percEnabled",
          [] (OrganUnderHost& o) {
              o.restoreWithPercussionOff();
              o.controller ("percEnabled", 1.0f);
              o.pass();
              o.hostEditInTheNextBlock ("percEnabled", 0.0f);
              o.hostEditInTheNextBlock ("percEnabled", 1.0f);
              o.host.passOnEditsAtTick();
          },
          1.0f },
        { "the host's edit back to a told value, on its message thread after its tick", "percEnabled",
          [] (OrganUnderHost& o) {
              o.restoreWithPercussionOff();
              o.controller ("percEnabled", 1.0f);
              o.pass();
              o.host.edit (o.index ("percEnabled"), 0.0f);
              for (std::uint32_t i = 0; i <= RtParam::kTellCrossingPasses; ++i)
                  o.pass();
              o.host.edit (o.index ("percEnabled"), 1.0f);
          },
          1.0f },
        { "a tell the host passes on again at its tick, over its own edit on its message thread", "drawbar16",
          [] (OrganUnderHost& o) {
              o.host.keepsTellsForItsTick = true;
              o.audio.call ([&o] { o.harness.render (o.harness.blockSize(), { qrvtest::noteOn (0, 1, 30) }); });  // key 6: 16' at 0
              o.pass();
              o.host.edit (o.index ("drawbar16"), 0.5f);
              o.block();
              o.host.passOnEditsAtTick();
          },
          0.5f },
        { "automation passed on in a block and again at the host's tick, a controller between", "masterGain",
          [] (OrganUnderHost& o) {
              o.hostEditInTheNextBlock ("masterGain", 0.3f);
              o.controller ("masterGain", 0.6f);
              o.host.passOnEditsAtTick();
          },
          0.6f },
        { "the host's edit just after a controller", "masterGain",
          [] (OrganUnderHost& o) {
              o.controller ("masterGain", 0.6f);
              o.host.editOffTheMessageThread (o.index ("masterGain"), 0.3f);
              o.block();
              o.pass();
              o.host.passOnEditsAtTick();
          },
          0.3f },
        { "the host's edit just after a controller, told the controller before it passes the edit on", "masterGain",
          [] (OrganUnderHost& o) {
              o.controller ("masterGain", 0.6f);
              o.host.editOffTheMessageThread (o.index ("masterGain"), 0.3f);
              o.pass();
              o.block();
              o.host.passOnEditsAtTick();
          },
          0.3f },
        // Ambiguous: the host sending its own earlier value again on purpose, after the organ's newer write with
        // nothing between, looks like a late delivery, and the organ's write stands.
        { "the host sending again its value after the organ's newer write", "masterGain",
          [] (OrganUnderHost& o) {
              o.hostEditInTheNextBlock ("masterGain", 0.3f);
              o.controller ("masterGain", 0.6f);
              o.pass();
              o.hostEditInTheNextBlock ("masterGain", 0.3f);
          },
          0.6f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OrganUnderHost organ;
        c.play (organ);
        organ.settle();
        EXPECT_FLOAT_EQ (organ.agreedValue (c.id), c.stands) << "the parameter, the engine, the save and the host";
    }
}

// A host's own edit is told back to it at most once, and only after a tell of the organ's own write: a drag in the
// host's own window, on the message thread, a step each of the organ's passes.
TEST (HostTeller, AHostsDragIsToldBackAtMostOnceAndOnlyAfterATellOfTheOrgans)
{
    for (const bool tellFirst : { true, false })
    {
        SCOPED_TRACE (tellFirst ? "after a tell of a controller" : "without a tell first");
        OrganUnderHost organ;
        const int gain = organ.index ("masterGain");
        if (tellFirst)
        {
            organ.controller ("masterGain", 0.9f);
            organ.pass();
        }
        organ.host.clear();

        for (int step = 0; step < 30; ++step)
        {
            organ.host.edit (gain, 0.1f + 0.02f * (float) step);
            organ.pass();
            organ.block();
        }
        organ.settle();

        EXPECT_LE (organ.host.count (HostEvent::change, gain), tellFirst ? 1 : 0) << "told back to the host";
        EXPECT_FLOAT_EQ (organ.agreedValue ("masterGain"), 0.1f + 0.02f * 29.0f);
    }
}

// A drag of one of the organ's own controls (an attachment: one gesture, each step set notifying the host) is told
// once a step, inside its own gesture, whatever came before it; and a reset tells each parameter it changed once.
TEST (HostTeller, TheOrgansOwnDragAndResetAreToldOnceAStepInOneGesture)
{
    for (const bool tellFirst : { true, false })
    {
        SCOPED_TRACE (tellFirst ? "after a tell of a controller" : "without a tell first");
        OrganUnderHost organ;
        auto* gain = organ.p.apvts.getParameter ("masterGain");
        const int index = gain->getParameterIndex();
        if (tellFirst)
        {
            organ.controller ("masterGain", 0.9f);
            organ.pass();
        }
        organ.host.clear();

        constexpr int kSteps = 20;
        gain->beginChangeGesture();
        for (int step = 0; step < kSteps; ++step)
        {
            gain->setValueNotifyingHost (0.3f + 0.01f * (float) step);
            organ.pass();
            organ.block();
        }
        gain->endChangeGesture();
        organ.settle();

        const auto events = organ.host.take();
        std::vector<HostEvent::Type> types;
        for (const auto& e : events)
            if (e.index == index)
                types.push_back (e.type);
        std::vector<HostEvent::Type> expected (kSteps + 2, HostEvent::change);
        expected.front() = HostEvent::begin;
        expected.back() = HostEvent::end;
        EXPECT_EQ (types, expected) << "one gesture, one change a step";
        EXPECT_FLOAT_EQ (organ.agreedValue ("masterGain"), 0.3f + 0.01f * (kSteps - 1));

        if (tellFirst)
        {
            organ.controller ("masterGain", 0.9f);
            organ.pass();
        }
        organ.host.clear();
        organ.p.resetToFactoryDefaults();
        organ.settle();
        EXPECT_EQ (organ.host.count (HostEvent::change, index), 1);
        EXPECT_EQ (organ.host.count (HostEvent::begin, index), 1);
        EXPECT_EQ (organ.host.count (HostEvent::end, index), 1);
        EXPECT_FLOAT_EQ (organ.agreedValue ("masterGain"), gain->getDefaultValue());
    }
}

// The layer hears a write once every host callback has run (JUCE calls a processor's listeners last added first, and
// the layer is added at construction): a restore landing in a host's callback of a control's edit leaves the host
// owed the restored value. A parameter listener added later, as the editor's are, is heard before the layer, and a
// late delivery still leaves the engine and a save on the newest write.
TEST (HostTeller, WhatTheLayerReliesOnInTheOrderOfListeners)
{
    OrganUnderHost organ;
    auto* gain = organ.p.apvts.getParameter ("masterGain");
    organ.harness.setParameter ("masterGain", 0.25f);
    const auto restored = qrvtest::saveState (organ.p);

    struct RestoringHost final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor* processor, int, float) override
        {
            if (std::exchange (armed, false))
                qrvtest::loadState (*static_cast<NewProjectAudioProcessor*> (processor), state);
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        juce::MemoryBlock state;
        bool armed = true;
    } restoring;
    restoring.state = restored;
    organ.p.addListener (&restoring);
    gain->beginChangeGesture();
    gain->setValueNotifyingHost (0.8f);
    gain->endChangeGesture();
    organ.p.removeListener (&restoring);
    organ.host.clear();
    organ.pass();
    ASSERT_FALSE (organ.host.take().empty()) << "the host was never told the restored value";
    EXPECT_FLOAT_EQ (organ.agreedValue ("masterGain"), 0.25f);

    struct SavingListener final : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override
        {
            if (std::exchange (armed, false))
                saved = qrvtest::saveState (*organ);
        }
        void parameterGestureChanged (int, bool) override {}
        NewProjectAudioProcessor* organ = nullptr;
        bool armed = false;
        juce::MemoryBlock saved;
    } saving;
    saving.organ = &organ.p;
    gain->addListener (&saving);
    organ.controller ("masterGain", 0.2f);
    organ.pass();
    organ.host.takeBlockEdits();
    organ.controller ("masterGain", 0.7f);
    organ.pass();
    saving.armed = true;
    organ.audio.call ([&organ] { organ.host.applyBlockEdits(); });
    gain->removeListener (&saving);

    ASSERT_GT (saving.saved.getSize(), 0u) << "the late delivery never reached the listener";
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saving.saved.getData(), (int) saving.saved.getSize());
    EXPECT_FLOAT_EQ ((float) xml->getChildByAttribute ("id", "masterGain")->getDoubleAttribute ("value"), 0.7f)
        << "a save during the late delivery stored it";
    organ.settle();
    EXPECT_FLOAT_EQ (organ.agreedValue ("masterGain"), 0.7f);
}
