#include "DeckFixture.h"
#include "KeyClick3DViewTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
    qrv::ui3d::KeyClick3DViewTestAccess inside() { return qrv::ui3d::KeyClick3DViewTestAccess (view()); }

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
    juce::Point<float> keyPoint (int slot) { return qrvtest::pointOnKey (inside(), slot); }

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
    const auto note = inside().keyWindowOrigin() + 4 + 36;
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].note, note);
    renderBlocks (1);
    EXPECT_TRUE (keyBitSet (note)) << "the auditioned key is in the engine's key mask after a block";

    // The next tick shows the key held in the window.
    fixture.tickAfter (1000.0 / 60.0);
    EXPECT_TRUE (((inside().visibleKeyMask() >> 4) & 1u) != 0);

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
        inside().startAuditionKey (64, 0.8f);
        switch (exit)
        {
            case Exit::leaveTab: fixture.deck->setViewTab (qrvtest::DeckFixture::ViewTab::Console); break;
            case Exit::hide: view().setVisible (false); break;
            case Exit::destroy: fixture.deck.reset(); break;
        }
        if (fixture.deck != nullptr)
        {
            fixture.deck->setViewTab (qrvtest::DeckFixture::ViewTab::Scanner);
            EXPECT_FALSE (inside().auditionHeld());
        }
        EXPECT_EQ (releases(), 1) << (int) exit;
        ASSERT_FALSE (calls.empty());
        EXPECT_EQ (calls.back().note, 64);
        EXPECT_FALSE (calls.back().down);
    }
}

// The window shows the upper manual and the audition: a lower-manual note (MIDI channel 2) moves no
// key of it, neither held nor as the last key played, while the same note on channel 1 does.
TEST_F (KeyClickDeckTest, OnlyUpperManualNotesMoveTheWindowKeys)
{
    constexpr int note = 62;   // key 26: slot 2 of the window from C4
    const auto play = [this] (const juce::MidiMessage& message) {
        midi.clear();
        midi.addEvent (message, 0);
        fixture.processor->processBlock (buffer, midi);
    };
    // Ticks with a block between each; the largest travel any window key reached.
    const auto watch = [this] (int ticks) {
        auto largest = 0.0f;
        for (int i = 0; i < ticks; ++i)
        {
            renderBlocks (1);
            fixture.tickAfter (1000.0 / 60.0);
            for (const auto travel : inside().keyTravel())
                largest = std::max (largest, travel);
        }
        return largest;
    };

    struct Case
    {
        int channel;
        bool moves;
    };
    for (const auto c : { Case { 2, false }, Case { 1, true } })
    {
        SCOPED_TRACE (c.channel);
        play (juce::MidiMessage::noteOn (c.channel, note, (juce::uint8) 120));
        ASSERT_TRUE (keyBitSet (note)) << "the note sounds";
        const auto travel = watch (20);
        if (c.moves)
        {
            EXPECT_NE (inside().visibleKeyMask() & (1u << (note - 36 - inside().keyWindowOrigin())), 0u);
            EXPECT_GT (travel, 0.9f);
        }
        else
        {
            EXPECT_EQ (inside().visibleKeyMask(), 0u);
            EXPECT_EQ (inside().heldKeyCount(), 0);
            EXPECT_EQ (travel, 0.0f);
        }

        play (juce::MidiMessage::noteOff (c.channel, note));
        watch (60);
        ASSERT_FALSE (keyBitSet (note));
    }
}

// Bursts of 5 and 8 ms taps 40 and 60 ms apart on each key of C5 to A5, the audio thread taking them
// at the start of each callback of one, two or four blocks and the deck's records coming at 60 Hz: no
// record moves the window. A tap that falls whole between two callbacks, while the message thread is
// busy until its contacts are still, reaches no record, and a played press of its key then moves the
// window up an octave.
TEST_F (KeyClickDeckTest, QuickTapBurstsLeaveTheWindowAndATapNoRecordShowsLeavesNoMark)
{
    ASSERT_EQ (inside().keyWindowOrigin(), 24);
    double now = 0.0, lastTick = 0.0;
    const auto tickAt = [&] (double ms) {
        fixture.tickAfter (ms - lastTick);
        lastTick = ms;
    };

    struct Burst
    {
        double tapMs, spacingMs;
    };
    for (const auto burst : { Burst { 5.0, 40.0 }, Burst { 8.0, 40.0 }, Burst { 5.0, 60.0 }, Burst { 8.0, 60.0 } })
        for (const int blocksPerCallback : { 1, 2, 4 })
        {
            SCOPED_TRACE (testing::Message() << burst.tapMs << " ms taps " << burst.spacingMs << " ms apart, "
                                             << blocksPerCallback << " blocks a callback");
            const auto callbackMs = 1000.0 * 512.0 * blocksPerCallback / 48000.0;
            auto nextCallback = now + 3.0, nextTick = now + 1000.0 / 60.0;
            for (int key = 36; key <= 45; ++key)
            {
                const auto start = now, tapsEnd = start + 8 * burst.spacingMs;
                for (; now < tapsEnd + 200.0; now += 1.0)
                {
                    const auto inTap = std::fmod (now - start, burst.spacingMs);
                    if (now < tapsEnd && inTap == 0.0)
                        inside().startAuditionKey (key + 36, 0.8f);
                    if (now < tapsEnd && inTap == burst.tapMs)
                        view().releaseAuditionKeyIfHeld();
                    if (now >= nextCallback)
                    {
                        renderBlocks (blocksPerCallback);
                        nextCallback += callbackMs;
                    }
                    if (now >= nextTick)
                    {
                        tickAt (now);
                        nextTick += 1000.0 / 60.0;
                        ASSERT_EQ (inside().keyWindowOrigin(), 24) << "key " << key << " at " << now - start << " ms";
                    }
                }
            }
        }

    const auto tickWithBlock = [&] {
        renderBlocks (1);
        now += 1000.0 / 60.0;
        tickAt (now);
    };
    for (int i = 0; i < 30; ++i)
        tickWithBlock();
    inside().startAuditionKey (76, 0.8f);
    view().releaseAuditionKeyIfHeld();
    renderBlocks (1);
    ASSERT_FALSE (keyBitSet (76)) << "pressed and released within one block";
    renderBlocks (15);
    ASSERT_FALSE (fixture.processor->engine.anyKeyActive.load()) << "its contacts still before the next record";
    for (int i = 0; i < 3; ++i)
        tickWithBlock();
    ASSERT_EQ (inside().keyWindowOrigin(), 24);

    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (1, 76, (juce::uint8) 100), 0);
    fixture.processor->processBlock (buffer, midi);
    now += 1000.0 / 60.0;
    tickAt (now);
    EXPECT_EQ (inside().keyWindowOrigin(), 36);
}
