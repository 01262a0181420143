#include "processor/RtParam.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
// One step of an interleaving, as the record hears it. "Here" is the thread that tells, the host's message thread;
// "in a block" is the audio thread handing a block's input changes over.
struct Step
{
    enum Kind { organ, tell, hearHere, hearInBlock, hearOverTell, controlEdit, passes } kind;
    float value = 0.0f;  // normalised; for passes, how many
    float writtenBack = 0.0f;  // hearOverTell: the told value a wrapper writes back before the listeners hear `value`
};

Step organ (float v) { return { Step::organ, v }; }
Step tell() { return { Step::tell }; }
Step hearHere (float v) { return { Step::hearHere, v }; }
Step hearInBlock (float v) { return { Step::hearInBlock, v }; }
Step hearInBlockOverTell (float v, float told) { return { Step::hearOverTell, v, told }; }
Step controlEdit (float v) { return { Step::controlEdit, v }; }
Step passes (std::uint32_t n) { return { Step::passes, (float) n }; }

// A record of one parameter of 0..1 in steps of 0.01, with a pass clock, driven step by step.
struct RecordUnderTest
{
    RecordUnderTest() { record.start ("level", &parameter, &raw); }

    void run (const Step& step)
    {
        switch (step.kind)
        {
            case Step::organ:
                record.writeOwn (step.value, pass);
                record.markHostOwed();
                break;
            case Step::tell:
                if (record.takeHostOwed())
                {
                    const auto told = record.beginTell (pass);
                    record.endTell (told);
                }
                break;
            case Step::hearHere: hear (step.value); break;
            case Step::hearInBlock: std::thread ([this, &step] { hear (step.value, true); }).join(); break;
            case Step::hearOverTell:
                std::thread ([this, &step] {
                    parameter.setValue (step.value);
                    parameter.setValue (step.writtenBack);
                    record.hearWrite (step.value, pass, true);
                }).join();
                break;
            case Step::controlEdit:
                record.hearGesture (true);
                hear (step.value);
                record.hearGesture (false);
                break;
            case Step::passes:
                for (int i = 0; i < (int) step.value; ++i)
                    record.forgetBefore (++pass);
                break;
        }
    }

    // As a wrapper writes: the parameter, then its listeners.
    void hear (float value, bool inBlock = false)
    {
        parameter.setValue (value);
        record.hearWrite (value, pass, inBlock);
    }

    juce::AudioParameterFloat level { "level", "Level", juce::NormalisableRange<float> (0.0f, 1.0f, 0.01f), 0.5f };
    juce::RangedAudioParameter& parameter = level;
    std::atomic<float> raw { 0.5f };
    RtParam record;
    std::uint32_t pass = 1;
};
} // namespace

// Each interleaving of the organ's writes and tells with what the host hands over: which value stands (in the
// parameter and the engine) and whether the host is owed a tell afterwards.
TEST (RtParam, ALateDeliveryNeverStandsAndTheHostsOwnEditDoes)
{
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        float stands;
        bool owed;
    };
    const auto window = RtParam::kRememberPasses;
    const auto hostWindow = RtParam::kHostEditRememberPasses;
    const auto crossing = RtParam::kTellCrossingPasses;
    const Case cases[] = {
        { "an older told value handed back after a newer tell",
          { organ (0.2f), tell(), organ (0.7f), tell(), hearInBlock (0.2f) }, 0.7f, true },
        { "...and the newer one handed back after it", { organ (0.2f), tell(), organ (0.7f), tell(), hearInBlock (0.2f), tell(),
                                                          hearInBlock (0.7f) }, 0.7f, false },
        { "the host's edit back to a told value, on its thread",
          { organ (1.0f), tell(), hearInBlock (0.0f), hearInBlock (1.0f) }, 1.0f, false },
        { "the host's edit back to a told value, on the message thread after a host's tick",
          { organ (1.0f), tell(), hearHere (0.0f), passes (crossing + 1), hearHere (1.0f) }, 1.0f, false },
        { "the told value passed on again at the host's tick, over its edit on its message thread",
          { organ (1.0f), tell(), hearHere (0.0f), hearHere (1.0f) }, 0.0f, true },
        { "an edit delivered in a block and again at the host's tick, a controller between",
          { hearInBlock (0.3f), organ (0.6f), hearHere (0.3f) }, 0.6f, true },
        { "the host's edit just after a controller", { organ (0.6f), hearInBlock (0.3f) }, 0.3f, false },
        { "the host sending again its value after the organ's told write (taken for late)",
          { hearInBlock (0.3f), organ (0.6f), tell(), hearInBlock (0.3f) }, 0.6f, true },
        { "...still remembered at the end of the window",
          { hearInBlock (0.3f), organ (0.6f), tell(), passes (hostWindow), hearInBlock (0.3f) }, 0.6f, true },
        { "...its own edit once the window has passed",
          { hearInBlock (0.3f), organ (0.6f), tell(), passes (hostWindow + 1), hearInBlock (0.3f) }, 0.3f, false },
        { "a told value handed back at the end of its window",
          { organ (0.2f), tell(), passes (window), organ (0.7f), hearInBlock (0.2f) }, 0.7f, true },
        { "a told value handed back once the window has passed",
          { organ (0.2f), tell(), passes (window + 1), organ (0.7f), hearInBlock (0.2f) }, 0.2f, false },
        { "a value the organ wrote but never told", { organ (0.2f), organ (0.7f), tell(), hearInBlock (0.2f) }, 0.2f, false },
        { "no value before the host's last edit can be late",
          { organ (0.2f), tell(), hearInBlock (0.4f), organ (0.7f), tell(), hearInBlock (0.2f) }, 0.2f, false },
        { "the tell's value handed back while it is the newest", { organ (0.2f), tell(), hearInBlock (0.2f) }, 0.2f, false },
        { "a control's drag handed back a step late",
          { controlEdit (0.4f), controlEdit (0.5f), controlEdit (0.6f), hearInBlock (0.4f) }, 0.6f, true },
        { "the host's edit on the tell's thread just after it: told back",
          { organ (0.3f), tell(), hearHere (0.9f) }, 0.9f, true },
        { "...at the end of the crossing window", { organ (0.3f), tell(), passes (crossing), hearHere (0.9f) }, 0.9f, true },
        { "...after it", { organ (0.3f), tell(), passes (crossing + 1), hearHere (0.9f) }, 0.9f, false },
        { "...without a tell", { hearHere (0.9f) }, 0.9f, false },
        { "...in a block", { organ (0.3f), tell(), hearInBlock (0.9f) }, 0.9f, false },
        { "...only once: the first edit spends it", { organ (0.3f), tell(), hearHere (0.9f), tell(), hearHere (0.5f) }, 0.5f, false },
        { "the host's edit with the tell written back over it: told back",
          { organ (0.3f), tell(), hearInBlockOverTell (0.9f, 0.3f) }, 0.9f, true },
        { "...and the tell it crossed, handed back after it",
          { organ (0.3f), tell(), hearInBlockOverTell (0.9f, 0.3f), tell(), hearInBlock (0.3f) }, 0.9f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordUnderTest r;
        for (const auto& step : c.steps)
            r.run (step);
        EXPECT_NEAR (r.parameter.getValue(), c.stands, 1.0e-6f);
        EXPECT_NEAR (r.raw.load(), c.stands, 1.0e-6f) << "the engine plays another value";
        EXPECT_EQ (r.record.hostOwed(), c.owed);
    }
}

// A save made while a wrapper's late delivery holds the parameter, before the record has heard it, stores the newest
// write; a value the host set without its listeners is the parameter's own and is stored.
TEST (RtParam, ASaveStoresTheNewestWriteWhileALateDeliveryHoldsTheParameter)
{
    RecordUnderTest r;
    for (const auto& step : { organ (0.2f), tell(), organ (0.7f), tell() })
        r.run (step);
    r.parameter.setValue (0.2f);
    EXPECT_NEAR (r.record.standingValue (r.pass), 0.7f, 1.0e-6f);
    r.parameter.setValue (0.45f);
    EXPECT_NEAR (r.record.standingValue (r.pass), 0.45f, 1.0e-6f);
}

// A control's gesture is counted once however often it is begun on the tell's side; the layer's own tell gesture,
// and an end without a begin, change nothing.
TEST (RtParam, GesturesOfTheOrgansControlsAreCountedAndTheTellsOwnAreNot)
{
    RecordUnderTest r;
    r.record.openTellGesture();
    EXPECT_FALSE (r.record.gestureOpen());
    r.record.closeTellGesture();
    r.record.hearGesture (false);
    EXPECT_FALSE (r.record.gestureOpen());
    r.record.hearGesture (true);
    EXPECT_TRUE (r.record.gestureOpen());
    r.record.hearGesture (false);
    EXPECT_FALSE (r.record.gestureOpen());
}
