#include "ConsoleInteriorTestAccess.h"
#include "DeckFixture.h"
#include "FrameBufferLender3DTestAccess.h"
#include "RotaryCabinet3DViewTestAccess.h"
#include "ZBufferTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

// Memory follows what is shown: of the seven views only the one on screen keeps its frame's buffers,
// and a hidden deck (the lid closed) keeps none.
namespace
{
using qrv::ui3d::SoftwareZBuffer3D;
using qrv::ui3d::ViewTab;
using qrv::ui3d::WorkbenchView3D;
using qrvtest::DeckFixture;

std::array<WorkbenchView3D*, qrv::ui3d::kNumViewTabs> viewsOf (DeckFixture::Deck& deck)
{
    return { &deck.consoleView, &deck.tonewheelView, &deck.keyClickView, &deck.scannerView,
             &deck.preampView,  &deck.reverbView,    &deck.rotaryView };
}

// The views that hold buffers, one letter each in tab order ('-' for none): "C------" is CONSOLE alone.
std::string holders (DeckFixture::Deck& deck)
{
    std::string held;
    const auto views = viewsOf (deck);
    for (size_t i = 0; i < views.size(); ++i)
        held += views[i]->holdsFrameBuffers() ? "CTKSPRO"[i] : '-';
    return held;
}

TEST (DeckBuffers, OnlyTheViewOnScreenHoldsItsFrameBuffers)
{
    // Built and laid out hidden, as under a closed lid.
    DeckFixture f;
    auto& deck = *f.deck;
    EXPECT_EQ (holders (deck), "-------");

    deck.setVisible (true);
    const char* const alone[] = { "C------", "-T-----", "--K----", "---S---", "----P--", "-----R-", "------O" };
    for (int tab = 0; tab < qrv::ui3d::kNumViewTabs; ++tab)
    {
        deck.setViewTab ((ViewTab) tab);
        qrvtest::render (deck);
        EXPECT_EQ (holders (deck), alone[tab]) << "after the tab " << tab << " was drawn";
    }
    deck.setSize (DeckFixture::kWidth + 200, DeckFixture::kHeight + 100);  // a hidden view laid out again takes none
    EXPECT_EQ (holders (deck), "------O");

    deck.setVisible (false);  // the lid closes
    EXPECT_EQ (holders (deck), "-------");
    EXPECT_FALSE (deck.frameBuffers.holdsBuffers()) << "the deck keeps none of its own";
    deck.setSize (DeckFixture::kWidth, DeckFixture::kHeight);
    EXPECT_EQ (holders (deck), "-------");
}

// The console view is on screen while the deck is resized; the rotary view is lent the buffers after.
SoftwareZBuffer3D& zbufferOf (DeckFixture::Deck& deck, ViewTab tab)
{
    if (tab == ViewTab::Console)
        return qrv::ui3d::QvConsoleInterior3DViewTestAccess (deck.consoleView).getZBuffer();
    return qrv::ui3d::RotaryCabinet3DViewTestAccess (deck.rotaryView).zbuffer();
}

int setsFreed (const DeckFixture::Deck& deck)
{
    return qrv::ui3d::FrameBufferLender3DTestAccess (deck.frameBuffers).setsFreed();
}

std::pair<int, int> allocOf (const SoftwareZBuffer3D& zbuffer)
{
    return { zbuffer.getAllocWidth(), zbuffer.getAllocHeight() };
}

// The surface a deck built at a size and drawn once holds.
std::pair<int, int> allocOfADeckBuiltAt (juce::Point<int> size)
{
    DeckFixture built;
    built.deck->setSize (size.x, size.y);
    built.deck->setVisible (true);
    qrvtest::render (*built.deck);
    return allocOf (zbufferOf (*built.deck, ViewTab::Console));
}

constexpr double kStepMs = 20.0;  // between two sizes of a dragged edge, each drawn
constexpr double kSettleMs = qrv::ui3d::FrameBufferLender3D::kSettleMs;

// The deck at each size in turn, each drawn and followed by a tick a step later.
void resizeThrough (DeckFixture& f, const std::vector<juce::Point<int>>& sizes)
{
    for (const auto size : sizes)
    {
        f.deck->setSize (size.x, size.y);
        qrvtest::render (*f.deck);
        f.tickAfter (kStepMs);
    }
}

// A resized deck draws, once its size has settled, with buffers made for that size, as a deck built at
// it does, however large it was before: memory follows the window, not the largest it had. A set made for
// clearly more than the size needs is freed once, when the size settles; a grown one is kept.
TEST (DeckBuffers, AResizedDeckHoldsBuffersForItsNewSize)
{
    struct Case
    {
        const char* name;
        std::vector<juce::Point<int>> sizes;  // in turn, each drawn; the last is the one checked
        int freedOnSettling;
    };
    const Case cases[] = {
        { "down from a 1920 x 1080 window", { { 1896, 922 }, { DeckFixture::kWidth, DeckFixture::kHeight } }, 1 },
        { "a storm of sizes", { { 1300, 600 }, { 1896, 922 }, { 1500, 700 }, { 1700, 500 }, { DeckFixture::kWidth, DeckFixture::kHeight } }, 1 },
        { "up to a 1920 x 1080 window", { { 1896, 922 } }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto expected = allocOfADeckBuiltAt (c.sizes.back());
        ASSERT_GT (expected.first, 0);

        DeckFixture f;
        auto& deck = *f.deck;
        deck.setVisible (true);
        qrvtest::render (deck);
        resizeThrough (f, c.sizes);
        const int freed = setsFreed (deck);
        f.tickAfter (kSettleMs - kStepMs);
        EXPECT_EQ (setsFreed (deck) - freed, c.freedOnSettling);
        for (const auto tab : { ViewTab::Console, ViewTab::Rotary })
        {
            deck.setViewTab (tab);
            qrvtest::render (deck);
            EXPECT_EQ (allocOf (zbufferOf (deck, tab)), expected) << "tab " << (int) tab;
        }
    }
}

// A window edge dragged to and fro: every size draws in the set held, grown to the largest, and nothing
// is freed or handed back until the size has been still for the settle time, counted from its last change.
TEST (DeckBuffers, AResizeStormKeepsItsBuffersUntilTheSizeSettles)
{
    const juce::Point<int> last { 1200, 430 };  // where the storm ends
    const auto expected = allocOfADeckBuiltAt (last);
    DeckFixture f;
    auto& deck = *f.deck;
    deck.setVisible (true);
    qrvtest::render (deck);
    const int freedBefore = setsFreed (deck);

    // The deck in a 1900 x 940 and a 1250 x 560 window, in turn.
    const juce::Point<int> large { 1884, 816 }, small { 1234, 436 };
    resizeThrough (f, { large });
    const auto held = allocOf (zbufferOf (deck, ViewTab::Console));
    for (int step = 1; step < 10; ++step)
    {
        resizeThrough (f, { step % 2 == 0 ? large : small });
        EXPECT_EQ (allocOf (zbufferOf (deck, ViewTab::Console)), held) << "step " << step;
    }
    EXPECT_EQ (setsFreed (deck), freedBefore) << "freed during the storm";

    f.tickAfter (kSettleMs - kStepMs - 1.0);
    EXPECT_EQ (setsFreed (deck), freedBefore) << "freed before the size settled";
    // One more size just before the time: the wait starts again from it.
    deck.setSize (last.x, last.y);
    qrvtest::render (deck);
    f.tickAfter (kSettleMs - 1.0);
    EXPECT_EQ (setsFreed (deck), freedBefore) << "freed before the last size settled";
    f.tickAfter (1.0);
    EXPECT_EQ (setsFreed (deck), freedBefore + 1);
    qrvtest::render (deck);
    EXPECT_EQ (allocOf (zbufferOf (deck, ViewTab::Console)), expected);

    f.tickAfter (10.0 * kSettleMs);
    EXPECT_EQ (setsFreed (deck), freedBefore + 1) << "freed again at the same size";
}

// A window edge dragged outward for the first time, in even steps from 1250 x 560 to 1900 x 940: every
// larger size is laid out in the room the set was made with, and none is freed until the size settles,
// back at the default one, when the set grown for the larger sizes goes.
TEST (DeckBuffers, AFirstDragOutwardGrowsInItsRoomAndTheSettleGivesTheGrownSetBack)
{
    using Access = qrv::ui3d::SoftwareZBuffer3DTestAccess;
    std::vector<juce::Point<int>> sizes;
    for (int step = 0; step <= 10; ++step)
        sizes.push_back ({ 1234 + 65 * step, 436 + 38 * step });
    const juce::Point<int> settled { DeckFixture::kWidth, DeckFixture::kHeight };
    const auto largest = allocOfADeckBuiltAt (sizes.back()), atSettled = allocOfADeckBuiltAt (settled);

    DeckFixture f;
    auto& deck = *f.deck;
    deck.setVisible (true);
    qrvtest::render (deck);
    const auto& zbuffer = zbufferOf (deck, ViewTab::Console);
    const auto* const room = Access::surfaceRoom (zbuffer);
    ASSERT_NE (room, nullptr);
    const int freed = setsFreed (deck);

    resizeThrough (f, sizes);
    EXPECT_EQ (Access::surfaceRoom (zbuffer), room);
    EXPECT_EQ (allocOf (zbuffer), largest);
    EXPECT_EQ (setsFreed (deck), freed);

    resizeThrough (f, { settled });
    f.tickAfter (kSettleMs - kStepMs);
    EXPECT_EQ (setsFreed (deck), freed + 1);
    qrvtest::render (deck);
    EXPECT_EQ (allocOf (zbuffer), atSettled);
}

// A settled size whose surface the set held is not clearly larger than: the set stays, as freeing it would
// cost the next frame all its pages for little memory.
TEST (DeckBuffers, ASetNotClearlyLargerThanASettledSizeNeedsIsKept)
{
    struct Case
    {
        const char* name;
        std::vector<juce::Point<int>> sizes;
    };
    const Case cases[] = {
        { "a little smaller", { { 1896, 922 }, { 1700, 800 } } },  // both at the largest surface
        { "narrower and taller", { { 1896, 500 }, { 1000, 900 } } },  // 1.2 times the surface it needs
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DeckFixture f;
        auto& deck = *f.deck;
        deck.setVisible (true);
        qrvtest::render (deck);
        const int freed = setsFreed (deck);
        resizeThrough (f, c.sizes);
        const auto held = allocOf (zbufferOf (deck, ViewTab::Console));
        f.tickAfter (kSettleMs);
        qrvtest::render (deck);
        EXPECT_EQ (setsFreed (deck), freed);
        EXPECT_EQ (allocOf (zbufferOf (deck, ViewTab::Console)), held);
    }
}

// A view shown again draws what it drew before the lid closed and its buffers went (the lid closing and
// opening does not tick: the view's record is the same).
TEST (DeckBuffers, AViewShownAgainDrawsAsBefore)
{
    DeckFixture f;
    auto& deck = *f.deck;
    deck.setVisible (true);
    for (int tab = 0; tab < qrv::ui3d::kNumViewTabs; ++tab)
    {
        deck.setViewTab ((ViewTab) tab);
        const auto first = qrvtest::render (deck);
        deck.setVisible (false);
        ASSERT_EQ (holders (deck), "-------");
        deck.setVisible (true);
        const auto again = qrvtest::render (deck);
        EXPECT_EQ (qrvtest::changedPixels (first, again, first.getBounds()), 0) << "tab " << tab;
    }
}
} // namespace
