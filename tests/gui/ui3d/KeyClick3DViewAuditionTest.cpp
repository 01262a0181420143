/*
 * Presses and releases the view's test button and checks that the key reaches the engine through
 * the processor, with no lock or heap call in the blocks that carry it. The mouse events only pass
 * the request on; the engine's key mask is read after a rendered block has taken it up.
 */
#include "KeyClick3DViewTestSupport.h"

#include "gui/GuiTestSupport.h"
#include "processor/ProcessorHarness.h"
#include "support/RealtimeGuard.h"

using qrv::ui3d::KeyClick3DView;

namespace
{
// The view's audition slot bound as the deck binds it, with the real processor rendering between
// the mouse events.
class KeyClickAuditionTest : public qrvtest::KeyClickViewTest
{
protected:
    KeyClickAuditionTest()
    {
        view.onAuditionKey = [this] (int note, float velocity, bool down) {
            harness.processor().triggerKeyClickSoloAudition (note, velocity, down);
        };
        harness.render (4 * harness.blockSize());
        buffer.clear();
    }

    // One block on this thread, counting what the audio thread must never do.
    void renderBlockCounting()
    {
        midi.clear();
        // Made after the MIDI buffer is cleared, so the counts cover processBlock and not the
        // test's own preparation.
        qrvtest::RealtimeGuard guard;
        harness.processor().processBlock (buffer, midi);
        heapCalls += guard.heapCalls();
        locks += guard.locks();
    }

    bool keyBitSet (int note)
    {
        // Bit 0 stands for MIDI note 36, so note 60 is bit 24.
        return ((harness.processor().engine.activeKeyMask >> (note - 36)) & 1u) != 0;
    }

    qrvtest::ProcessorHarness harness;
    juce::AudioBuffer<float> buffer { 2, 512 };
    juce::MidiBuffer midi;
    int heapCalls = 0, locks = 0;
    qrvtest::MouseDriver mouse { view };
};
} // namespace

TEST_F (KeyClickAuditionTest, TestButtonAuditionReachesTheEngineWithoutLockOrHeap)
{
    view.setState (KeyClick3DView::State {});
    // The button plays the first key of the window, whose origin counts keys from note 36.
    const auto note = inside.keyWindowOrigin() + 36;
    mouse.press (inside.testButtonRect().getCentre());
    renderBlockCounting();
    EXPECT_TRUE (keyBitSet (note)) << "the auditioned key is in the engine's key mask after a block";

    mouse.release (inside.testButtonRect().getCentre());
    for (int i = 0; i < 4; ++i)
        renderBlockCounting();
    EXPECT_FALSE (keyBitSet (note)) << "mouse-up releases it";
    EXPECT_EQ (heapCalls, 0);
    EXPECT_EQ (locks, 0);
}
