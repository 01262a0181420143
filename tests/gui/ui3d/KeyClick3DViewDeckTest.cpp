#include "DeckFixture.h"
#include "KeyClick3DViewTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using qrv::ui3d::KeyClick3DView;

namespace
{
struct AuditionCall
{
    int note;
    bool down;
};

// The deck on a prepared processor with its key-contact tab open; every audition the view sends
// still goes through the deck's binding, and is also counted here.
class KeyClickDeckTest : public ::testing::Test
{
protected:
    KeyClickDeckTest()
    {
        fixture.processor->prepareToPlay (48000.0, 512);
        fixture.deck->setViewTab (qrvtest::DeckFixture::ViewTab::KeyClick);
        auto& view = fixture.deck->keyClickView;
        auto bound = view.onAuditionKey;
        view.onAuditionKey = [this, bound] (int note, float velocity, bool down) {
            calls.push_back ({ note, down });
            bound (note, velocity, down);
        };
        qrvtest::render (view);   // the paint fills the key shapes the hit test reads
    }

    KeyClick3DView& view() { return fixture.deck->keyClickView; }

    void renderBlocks (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            midi.clear();
            fixture.processor->processBlock (buffer, midi);
        }
    }

    bool keyBitSet (int note) const { return ((fixture.processor->engine.activeKeyMask >> (note - 36)) & 1u) != 0; }

    // A point of a window key's drawn faces that the hit test gives to that key.
    juce::Point<float> keyPoint (int slot) { return qrvtest::pointOnKey (view(), slot); }

    int releases() const
    {
        int n = 0;
        for (const auto& c : calls)
            n += c.down ? 0 : 1;
        return n;
    }

    std::vector<AuditionCall> calls;   // outlives the deck, whose destruction may still release a key
    qrvtest::DeckFixture fixture;
    juce::AudioBuffer<float> buffer { 2, 512 };
    juce::MidiBuffer midi;
};
} // namespace

TEST_F (KeyClickDeckTest, KeyClickAuditionsThroughTheDeckUntilMouseUp)
{
    ASSERT_TRUE (view().isVisible());
    qrvtest::MouseDriver mouse (view());
    const auto at = keyPoint (4);
    mouse.press (at);
    const auto note = view().keyWindowOrigin + 4 + 36;
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].note, note);
    renderBlocks (1);
    EXPECT_TRUE (keyBitSet (note)) << "the auditioned key is in the engine's key mask after a block";

    // The next tick shows the key held in the window.
    fixture.tickAfter (1000.0 / 60.0);
    EXPECT_TRUE (((view().visibleKeyMask >> 4) & 1u) != 0);

    mouse.release (at);
    renderBlocks (4);
    EXPECT_FALSE (keyBitSet (note));
    EXPECT_EQ (releases(), 1);
}

TEST_F (KeyClickDeckTest, LeavingHidingOrDestroyingWithAKeyHeldReleasesItOnce)
{
    enum class Exit { leaveTab, hide, destroy };
    for (const auto exit : { Exit::leaveTab, Exit::hide, Exit::destroy })
    {
        calls.clear();
        if (fixture.deck == nullptr)
            break;
        fixture.deck->setViewTab (qrvtest::DeckFixture::ViewTab::KeyClick);
        view().startAuditionKey (64, 0.8f);
        switch (exit)
        {
            case Exit::leaveTab: fixture.deck->setViewTab (qrvtest::DeckFixture::ViewTab::Console); break;
            case Exit::hide: view().setVisible (false); break;
            case Exit::destroy: fixture.deck.reset(); break;
        }
        if (fixture.deck != nullptr)
        {
            fixture.deck->setViewTab (qrvtest::DeckFixture::ViewTab::Scanner);
            EXPECT_FALSE (view().auditionHeld);
        }
        EXPECT_EQ (releases(), 1) << (int) exit;
        ASSERT_FALSE (calls.empty());
        EXPECT_EQ (calls.back().note, 64);
        EXPECT_FALSE (calls.back().down);
    }
}
