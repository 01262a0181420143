#include "DeckFixture.h"
#include "gui/X11Queue.h"

#include <gtest/gtest.h>

namespace
{
using qrv::ui3d::ViewTab;
using qrvtest::DeckFixture;

// Counts a component's paints; the component and its children paint as they always do.
struct PaintCounter : juce::CachedComponentImage
{
    PaintCounter (juce::Component& c, int& n) : owner (c), count (n) {}
    void paint (juce::Graphics& g) override
    {
        ++count;
        owner.paintEntireComponent (g, false);
    }
    bool invalidateAll() override { return true; }
    bool invalidate (const juce::Rectangle<int>&) override { return true; }
    void releaseResources() override {}
    juce::Component& owner;
    int& count;
};

// A click on a tab shows on the strip at once, painted inside the click, even while the window's last
// frame is still unacknowledged; the view it opens, whose frame may take long, is drawn by the next paint.
TEST (DeckTabAnswer, TheStripShowsTheNewTabBeforeTheNewViewIsDrawn)
{
    DeckFixture f;
    juce::Component window;
    window.setSize (DeckFixture::kWidth, DeckFixture::kHeight);
    window.addAndMakeVisible (*f.deck);
    window.addToDesktop (0);
    window.setVisible (true);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    int deckPaints = 0, viewPaints = 0, viewLeftPaints = 0;
    f.deck->setCachedComponentImage (new PaintCounter (*f.deck, deckPaints));
    f.deck->reverbView.setCachedComponentImage (new PaintCounter (f.deck->reverbView, viewPaints));
    f.deck->consoleView.setCachedComponentImage (new PaintCounter (f.deck->consoleView, viewLeftPaints));
    qrvtest::dispatchPendingMessages();
    peer->performAnyPendingRepaintsNow();
    ASSERT_GE (deckPaints, 1);
    deckPaints = 0;
    viewLeftPaints = 0;

    qrvtest::MouseDriver (*f.deck).click (f.deck->tabBounds[(size_t) ViewTab::Reverb].getCentre());
    EXPECT_EQ (f.deck->activeTab, ViewTab::Reverb);
    EXPECT_TRUE (f.deck->reverbView.isVisible());
    EXPECT_EQ (deckPaints, 1) << "the strip was painted inside the click";
    EXPECT_EQ (viewPaints, 0) << "the new view's frame was not";
    EXPECT_EQ (viewLeftPaints, 0) << "nor the view left";

    qrvtest::X11Queue::settleFrames();
    peer->performAnyPendingRepaintsNow();
    EXPECT_EQ (viewPaints, 1) << "the next paint draws the new view";

    f.deck->reverbView.setCachedComponentImage (nullptr);
    f.deck->consoleView.setCachedComponentImage (nullptr);
    f.deck->setCachedComponentImage (nullptr);
    window.removeChildComponent (f.deck.get());
}
} // namespace
