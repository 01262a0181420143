#include "EditorFixture.h"

#include "processor/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

// A validator opens and closes the editor between its other tests, and saves and restores the state around
// that: the program and every parameter read back at once as saved, with the editor closed or still open.
namespace
{
using Normalised = std::array<float, ParameterSet::kNumParameters>;

Normalised readParameters (NewProjectAudioProcessor& p)
{
    Normalised values {};
    for (int i = 0; i < ParameterSet::kNumParameters; ++i)
        values[(size_t) i] = p.apvts.getParameter (ParameterSet::kTable[(size_t) i].id)->getValue();
    return values;
}

void openTickAndPaint (qrvtest::EditorFixture& f)
{
    if (f.editor == nullptr)
        f.editor = std::make_unique<NewProjectAudioProcessorEditor> (*f.processor);
    f.setSize (1200, 540);
    for (int tick = 0; tick < 3; ++tick)
        f.tick();
    f.paint();
}
} // namespace

TEST (EditorStateRestore, ProgramAndParametersReadBackWithTheEditorOpenedClosedOrOpen)
{
    for (const bool openDuringRestore : { false, true })
    {
        SCOPED_TRACE (openDuringRestore ? "editor open during the restore" : "editor closed during the restore");
        qrvtest::EditorFixture f (false);
        auto& p = *f.processor;
        p.setCurrentProgram (9);
        p.setParamSteppedRT ("drawbar16", 5.0f);
        openTickAndPaint (f);
        f.editor.reset();

        const auto blob = qrvtest::saveState (p);
        const auto saved = readParameters (p);

        openTickAndPaint (f);
        p.setCurrentProgram (23);
        openTickAndPaint (f);
        if (! openDuringRestore)
            f.editor.reset();

        qrvtest::loadState (p, blob);
        EXPECT_EQ (p.getCurrentProgram(), 9);
        const auto restored = readParameters (p);
        for (int i = 0; i < ParameterSet::kNumParameters; ++i)
            EXPECT_FLOAT_EQ (restored[(size_t) i], saved[(size_t) i]) << ParameterSet::kTable[(size_t) i].id;

        openTickAndPaint (f);
        p.timerCallback();
        EXPECT_EQ (p.getCurrentProgram(), 9);
        EXPECT_EQ (readParameters (p), saved) << "the editor's next refresh moved a parameter";
    }
}

// A restore tells no parameter's listeners, so that the host takes it for no edit: the console's controls that follow a
// parameter through an attachment (the tablet sliders, the pedal drawbars) show the restored values at the editor's
// next tick all the same, while the host hears nothing.
TEST (EditorStateRestore, ControlsFollowingAParameterShowARestoredStateTheHostDoesNotHear)
{
    for (const bool onHostThread : { false, true })
    {
        SCOPED_TRACE (onHostThread ? "restored on a host thread" : "restored on the message thread");
        qrvtest::EditorFixture f (false);
        auto& p = *f.processor;
        p.setParamNormalizedRT ("masterGain", 0.2f);
        p.setParamNormalizedRT ("masterTune", 0.8f);
        p.setParamSteppedRT ("pedal16", 3.0f);
        const auto blob = qrvtest::saveState (p);

        p.setParamNormalizedRT ("masterGain", 0.9f);
        p.setParamNormalizedRT ("masterTune", 0.3f);
        p.setParamSteppedRT ("pedal16", 7.0f);
        openTickAndPaint (f);
        auto& e = *f.editor;
        ASSERT_NEAR (e.masterGainSlider.getValue(), p.apvts.getParameter ("masterGain")->convertFrom0to1 (0.9f), 1.0e-5);
        ASSERT_EQ (e.pedalDrawbars[0]->getCurrentStep(), 7);

        qrvtest::HostRecorder host (p);
        if (onHostThread)
            std::thread ([&] { qrvtest::loadState (p, blob); }).join();
        else
            qrvtest::loadState (p, blob);
        openTickAndPaint (f);
        p.timerCallback();

        EXPECT_TRUE (host.events().empty());
        EXPECT_NEAR (e.masterGainSlider.getValue(), p.apvts.getParameter ("masterGain")->convertFrom0to1 (0.2f), 1.0e-5);
        EXPECT_NEAR (e.masterTuneSlider.getValue(), p.apvts.getParameter ("masterTune")->convertFrom0to1 (0.8f), 1.0e-4);
        EXPECT_EQ (e.pedalDrawbars[0]->getCurrentStep(), 3);
    }
}
