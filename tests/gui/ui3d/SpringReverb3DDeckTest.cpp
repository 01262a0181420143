// The REVERB tab end to end: the real deck on a prepared processor, clicks on the view, blocks
// rendered afterwards.
#include "DeckFixture.h"
#include "SpringReverb3DViewTestAccess.h"

#include "processor/ProcessorHarness.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using qrv::ui3d::SpringReverb3DView;

// Pools both channels into one figure, hence twice the frame count in the divisor. Empty output
// gives 0 instead of a division by zero. Left's size bounds the loop, so right must be at least as
// long.
double rms (const qrvtest::StereoOutput& out)
{
    double sum = 0.0;
    for (size_t i = 0; i < out.left.size(); ++i)
        sum += (double) out.left[i] * out.left[i] + (double) out.right[i] * out.right[i];
    return out.left.empty() ? 0.0 : std::sqrt (sum / (2.0 * (double) out.left.size()));
}

// A prepared organ with the motor running, the reverb off at a trace of mix, and the deck on the REVERB tab.
struct ReverbDeckRun : qrvtest::PreparedDeckRun
{
    ReverbDeckRun()
        : PreparedDeckRun (qrv::ui3d::ViewTab::Reverb, [] (NewProjectAudioProcessor& p) {
              p.motor.requestForcedState (true);
              p.setReverbEnabled (false);
              p.setReverbMix (0.02f);
          })
    {
    }

    SpringReverb3DView& view() { return deck->reverbView; }
    qrv::ui3d::SpringReverb3DViewTestAccess in() { return qrv::ui3d::SpringReverb3DViewTestAccess (view()); }

    // The end points are refreshed before they are read, so the click lands where the spring is at
    // that moment.
    juce::Point<float> springMiddle (int spring)
    {
        in().refreshSpringSpineScreenPts();
        return (in().spineScreenStart()[(size_t) spring] + in().spineScreenEnd()[(size_t) spring]) * 0.5f;
    }
};
} // namespace

TEST (SpringReverbDeck, ClickOnASpringPlucksTheAudioTank)
{
    // The second run gets no click and serves as the noise floor for the tail measured at the end.
    ReverbDeckRun plucked, untouched;
    auto& p = plucked.harness.processor();
    ASSERT_EQ (plucked.view().getWidth(), 1180);
    ASSERT_EQ (plucked.view().getHeight(), 381);
    ASSERT_TRUE (plucked.view().isVisible());

    // The counter is read before the click because it names the slot the pluck will land in:
    // masked with 3, a count of 5 means slot 1.
    const auto queued = p.reverb.pluckWriteCount.load();
    qrvtest::MouseDriver (plucked.view()).click (plucked.springMiddle (1));

    EXPECT_TRUE (p.isReverbEnabled());
    // The pluck itself switches the reverb on and lifts the mix from the 0.02 set in the
    // constructor, so the tail can be heard.
    EXPECT_NEAR (p.getReverbMix(), 0.16f, 1.0e-4f);
    ASSERT_EQ (p.reverb.pluckWriteCount.load() - queued, 1u);
    const auto& slot = p.reverb.pluckQueue[queued & 3u];
    EXPECT_EQ (slot.spring.load(), 1);
    EXPECT_NEAR (slot.position.load(), 0.5f, 0.02f);
    EXPECT_FLOAT_EQ (slot.strength.load(), 0.9f);

    // The next ticks bring the processor's values back into the view.
    plucked.tick();
    EXPECT_TRUE (plucked.in().reverbEnabled());
    EXPECT_EQ (plucked.in().mixText(), "MIX  16%");

    // Silent blocks: only the plucked tank rings.
    const double tail = rms (plucked.harness.render (24000));
    const double quiet = rms (untouched.harness.render (24000));
    // The fixed floor is needed beside the ratio: if the untouched run were pure zeros, 20 times
    // quiet would be 0 and the faintest tail would pass.
    EXPECT_GT (tail, 1.0e-4);
    EXPECT_GT (tail, 20.0 * quiet);
}

TEST (SpringReverbDeck, WithTheMotorStoppedTheViewAnimatesButNothingIsQueued)
{
    ReverbDeckRun run;
    auto& p = run.harness.processor();
    // The constructor asked for a running motor, so the flag and the level are both overwritten
    // here.
    p.motor.motorRunEnabled = false;
    p.motor.motorRunLevel = 0.01f;
    const auto queued = p.reverb.pluckWriteCount.load();

    qrvtest::MouseDriver (run.view()).click (run.springMiddle (0));
    qrvtest::MouseDriver (run.view()).click (run.in().pluckPillRect().getCentre());

    EXPECT_EQ (p.reverb.pluckWriteCount.load(), queued);
    EXPECT_FALSE (p.isReverbEnabled());
    // The spring click sets 1.18 and the pill's later, weaker 0.78 must not lower it.
    EXPECT_FLOAT_EQ (run.in().springRing()[0], 1.18f);
    EXPECT_TRUE (run.in().isTimerRunning());
}

TEST (SpringReverbDeck, FivePlucksBetweenBlocksNeverBlockTheAudioThread)
{
    ReverbDeckRun run;
    auto& p = run.harness.processor();
    const int block = run.harness.blockSize();
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    // Space is reserved up front, so the MIDI buffer has no reason to allocate while the guard
    // counts.
    midi.ensureSize (256);
    buffer.clear();
    // One block runs unguarded first, so work done once on the first block is not counted.
    p.processBlock (buffer, midi);

    const auto queued = p.reverb.pluckWriteCount.load();
    qrvtest::MouseDriver mouse (run.view());
    for (int i = 0; i < 5; ++i)
        mouse.click (run.springMiddle (i % 3));
    // Five is one more than the four slots the index mask can reach, so the write counter must run
    // on past a full ring.
    EXPECT_EQ (p.reverb.pluckWriteCount.load() - queued, 5u);

    buffer.clear();
    {
        qrvtest::RealtimeGuard guard;
        p.processBlock (buffer, midi);
        EXPECT_EQ (guard.heapCalls(), 0);
        EXPECT_EQ (guard.locks(), 0);
    }
    // A single block has to bring the reader level with the writer, whatever the backlog.
    EXPECT_EQ (p.reverb.pluckReadCount.load(), p.reverb.pluckWriteCount.load());
    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        peak = std::max (peak, buffer.getMagnitude (ch, 0, block));
    EXPECT_TRUE (std::isfinite (peak));
}
