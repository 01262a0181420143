#include "HostThread.h"
#include "ProcessorHarness.h"
#include "ui/controls/ControlAttachment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

// What stands and what the host is told when the host's deliveries and the organ's own writes interleave, played
// through the processor with a host that behaves as JUCE 7.0.5's VST3 wrapper and host do with the transport stopped.
namespace
{
using qrvtest::HostEvent;
using qrvtest::HostRecorder;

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
    qrvtest::HostThread audio;  // the host's audio thread, which plays every block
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
        { "the host's edit back to a told value, off its message thread, after the tell's hand-back", "percEnabled",
          [] (OrganUnderHost& o) {
              o.restoreWithPercussionOff();
              o.controller ("percEnabled", 1.0f);
              o.pass();
              o.block();
              o.block();
              o.hostEditInTheNextBlock ("percEnabled", 0.0f);
              o.hostEditInTheNextBlock ("percEnabled", 1.0f);
              o.host.passOnEditsAtTick();
          },
          1.0f },
        { "the host's edit back to a told value, on its message thread", "percEnabled",
          [] (OrganUnderHost& o) {
              o.restoreWithPercussionOff();
              o.controller ("percEnabled", 1.0f);
              o.pass();
              o.host.edit (o.index ("percEnabled"), 0.0f);
              o.host.edit (o.index ("percEnabled"), 1.0f);
          },
          1.0f },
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
        { "the host sending again its value after the organ's newer write, once the blocks of its first delivery pass",
          "masterGain",
          [] (OrganUnderHost& o) {
              o.hostEditInTheNextBlock ("masterGain", 0.3f);
              o.controller ("masterGain", 0.6f);
              o.pass();
              o.block();
              o.block();
              o.hostEditInTheNextBlock ("masterGain", 0.3f);
          },
          0.3f },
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

// A drag of one of the organ's own controls (its attachment: one gesture, each step through the organ) is told once a
// step, inside its own gesture, whatever came before it; and a reset tells each parameter it changed once.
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
        ControlAttachment control (*gain, ControlEdits::ofOrgan (organ.p, "masterGain"), [] (float) {});
        control.beginGesture();
        for (int step = 0; step < kSteps; ++step)
        {
            control.setValueAsPartOfGesture (0.3f + 0.01f * (float) step);
            organ.pass();
            organ.block();
        }
        control.endGesture();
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

// A restore inside the host's callback of a control's edit leaves the host owed the restored value; a save made inside
// a late delivery's listeners, before the organ has heard it, stores the newest write.
TEST (HostTeller, ARestoreInsideATellIsToldAndASaveInsideALateDeliveryStoresTheNewestWrite)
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
    {
        ControlAttachment control (*gain, ControlEdits::ofOrgan (organ.p, "masterGain"), [] (float) {});
        control.setValueAsCompleteGesture (0.8f);
    }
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
