#include "EditorFixture.h"

#include "processor/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <array>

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
