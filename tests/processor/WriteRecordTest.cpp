#include "HostThread.h"
#include "processor/WriteRecord.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// One step as the record meets it, named as the layer's table names the deliveries.
struct Step
{
    enum Kind { organ, tell, tellOnTheControllersThread, restore, inputChange, controllerCopy, controllerOffTheMessageThread, blocks, playingBlock } kind;
    float value = 0.0f;  // normalised; for blocks, how many
};

Step organ (float v) { return { Step::organ, v }; }
Step tell() { return { Step::tell }; }
// A tell made on the thread a controller later writes on off the message thread: the wrapper's message thread was
// there while its editor was open.
Step tellOnTheControllersThread() { return { Step::tellOnTheControllersThread }; }
Step restore (float v) { return { Step::restore, v }; }
// A block's input change: heard on the audio thread, which then begins the block.
Step inputChange (float v) { return { Step::inputChange, v }; }
// A value the controller writes on the message thread.
Step controllerCopy (float v) { return { Step::controllerCopy, v }; }
// A value a controller on another thread writes (a Linux wrapper without an editor), before the next block.
Step controllerOffTheMessageThread (float v) { return { Step::controllerOffTheMessageThread, v }; }
Step blocks (int n) { return { Step::blocks, (float) n }; }
Step playingBlock() { return { Step::playingBlock }; }

// A record of one parameter of 0..1 in steps of 0.01, its host's block count and transport, driven step by step.
struct RecordUnderTest
{
    RecordUnderTest() { record.start ("level", &parameter, &raw); }

    void run (const Step& step)
    {
        switch (step.kind)
        {
            case Step::organ:
                record.writeOwn (step.value);
                record.markOwed();
                break;
            case Step::tell: tellIfOwed(); break;
            case Step::tellOnTheControllersThread: controllerThread.call ([&] { tellIfOwed(); }); break;
            case Step::restore: record.writeOwn (step.value, true); break;
            case Step::inputChange:
                audio.call ([&] { hear (step.value, false); });
                block (false);
                break;
            case Step::controllerCopy: hear (step.value, true); break;
            case Step::controllerOffTheMessageThread:
                controllerThread.call ([&] { hear (step.value, false); });
                block (false);
                break;
            case Step::blocks:
                for (int i = 0; i < (int) step.value; ++i)
                    block (false);
                break;
            case Step::playingBlock: block (true); break;
        }
    }

    void tellIfOwed()
    {
        if (record.takeOwed (cadence.blocksBegun, false))
            record.endTell (record.beginTell (cadence.blocksBegun + 2u, cadence.blocksBegun));
    }

    // As a wrapper writes: the parameter, then its listeners.
    void hear (float value, bool onMessageThread)
    {
        parameter.setValue (value);
        cadence.onMessageThread = onMessageThread;
        record.hear (value, cadence);
        cadence.onMessageThread = false;
        cadence.beforeBlockAfterRestore = false;
    }

    void block (bool playing)
    {
        ++cadence.blocksBegun;
        if (playing)
            cadence.lastPlayingBlock = cadence.blocksBegun;
        audio.call ([&] { record.blockBegins (juce::Thread::getCurrentThreadId(), cadence); });
    }

    juce::AudioParameterFloat level { "level", "Level", juce::NormalisableRange<float> (0.0f, 1.0f, 0.01f), 0.5f };
    juce::RangedAudioParameter& parameter = level;
    std::atomic<float> raw { 0.5f };
    WriteRecord record;
    WriteRecord::Cadence cadence;
    qrvtest::HostThread audio, controllerThread;
};
} // namespace

// Which value stands (in the parameter and the engine) and whether the host is owed a tell, for each delivery the host
// makes, after each write of the organ's.
TEST (WriteRecord, ALateDeliveryNeverStandsAndTheHostsEditDoes)
{
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        float stands;
        bool owed;
    };
    const Case cases[] = {
        { "a tell's hand-back after a newer write", { organ (0.2f), tell(), organ (0.7f), tell(), inputChange (0.2f) }, 0.7f, true },
        { "...once the block after next has begun: the host's edit",
          { organ (0.2f), tell(), blocks (2), organ (0.7f), tell(), inputChange (0.2f) }, 0.2f, false },
        { "the controller's copy of the host's automation after a newer write",
          { inputChange (0.3f), organ (0.6f), controllerCopy (0.3f) }, 0.6f, true },
        { "...after the controller's next value: the host's edit",
          { inputChange (0.3f), controllerCopy (0.5f), organ (0.6f), controllerCopy (0.3f) }, 0.3f, false },
        { "...with the transport playing, when the wrapper writes no copy: the host's edit",
          { inputChange (0.3f), playingBlock(), organ (0.6f), controllerCopy (0.3f) }, 0.3f, false },
        { "the host's edit through the controller after a tell: told back", { organ (0.3f), tell(), controllerCopy (0.9f) }, 0.9f, true },
        { "...once only", { organ (0.3f), tell(), controllerCopy (0.9f), tell(), controllerCopy (0.5f) }, 0.5f, false },
        { "...not through a controller off the message thread, whose host a tell has replaced a crossed edit in",
          { organ (0.3f), tell(), controllerOffTheMessageThread (0.9f) }, 0.9f, false },
        { "...but through a controller on the thread the tell was made on, which the message thread has left: told back",
          { organ (0.3f), tellOnTheControllersThread(), controllerOffTheMessageThread (0.9f) }, 0.9f, true },
        { "a block's input change after a tell crossed nothing: not told back", { organ (0.3f), tell(), inputChange (0.9f) }, 0.9f, false },
        { "the host's edit back to a told value", { organ (1.0f), tell(), blocks (2), inputChange (0.0f), inputChange (1.0f) }, 1.0f, false },
        { "a told value's copy over the host's edit, through a controller off the message thread",
          { organ (1.0f), tell(), blocks (2), controllerOffTheMessageThread (0.0f), controllerOffTheMessageThread (1.0f) }, 0.0f, true },
        { "...which was the host's own edit when its input change follows",
          { organ (1.0f), tell(), blocks (2), controllerOffTheMessageThread (0.0f), controllerOffTheMessageThread (1.0f), inputChange (1.0f) },
          1.0f, false },
        { "...unless the organ wrote since", { organ (1.0f), tell(), blocks (2), controllerOffTheMessageThread (0.0f),
                                               controllerOffTheMessageThread (1.0f), organ (0.4f), inputChange (1.0f) }, 0.4f, true },
        { "the host's automation back to its value of the block before last: an input change arrives once",
          { inputChange (0.2f), inputChange (0.7f), inputChange (0.2f) }, 0.2f, false },
        { "...and through a controller off the message thread, a copy",
          { controllerOffTheMessageThread (0.2f), controllerOffTheMessageThread (0.7f), controllerOffTheMessageThread (0.2f) }, 0.2f, false },
        { "the setting the newest write has", { organ (0.5f), tell(), blocks (2), inputChange (0.5f) }, 0.5f, false },
        { "the ambiguity: the host sending the told value before the tell's hand-back",
          { organ (0.2f), tell(), organ (0.7f), inputChange (0.2f) }, 0.7f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordUnderTest r;
        for (const auto& step : c.steps)
            r.run (step);
        EXPECT_NEAR (r.parameter.getValue(), c.stands, 1.0e-6f);
        EXPECT_NEAR (r.raw.load(), c.stands, 1.0e-6f) << "the engine plays another value";
        EXPECT_EQ (r.record.owed(), c.owed);
    }
}

// A value the host gathered for its next block before a restore, heard after it: the block shows it was an input
// change, and the restored value stands; the same value through a controller on another thread is the host's edit.
TEST (WriteRecord, AnInputChangeGatheredBeforeARestoreNeverStandsOverIt)
{
    for (const bool inputChange : { true, false })
    {
        SCOPED_TRACE (inputChange ? "an input change" : "a controller's write");
        RecordUnderTest r;
        r.run (restore (0.25f));
        r.cadence.beforeBlockAfterRestore = true;
        (inputChange ? r.audio : r.controllerThread).call ([&] { r.hear (0.6f, false); });
        r.block (false);
        EXPECT_NEAR (r.parameter.getValue(), inputChange ? 0.25f : 0.6f, 1.0e-6f);
        EXPECT_NEAR (r.raw.load(), inputChange ? 0.25f : 0.6f, 1.0e-6f);
    }
}

// A save made while a wrapper's late delivery holds the parameter, before the record has heard it, stores the newest
// write; a value the host set without its listeners is the parameter's own and is stored.
TEST (WriteRecord, ASaveStoresTheNewestWriteWhileALateDeliveryHoldsTheParameter)
{
    RecordUnderTest r;
    for (const auto& step : { organ (0.2f), tell(), organ (0.7f), tell() })
        r.run (step);
    r.parameter.setValue (0.2f);
    EXPECT_NEAR (r.record.standingValue(), 0.7f, 1.0e-6f);
    r.parameter.setValue (0.45f);
    EXPECT_NEAR (r.record.standingValue(), 0.45f, 1.0e-6f);
}
