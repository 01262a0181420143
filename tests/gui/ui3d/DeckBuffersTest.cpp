#include "ConsoleInteriorTestAccess.h"
#include "DeckFixture.h"
#include "RotaryCabinet3DViewTestAccess.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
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

// A resized deck draws with buffers made for its new size, as a deck built at that size does, however
// large it was before: memory follows the window, not the largest it had.
TEST (DeckBuffers, AResizedDeckHoldsBuffersForItsNewSize)
{
    struct Case
    {
        const char* name;
        std::vector<juce::Point<int>> sizes;  // in turn, each drawn; the last is the one checked
    };
    const Case cases[] = {
        { "down from a 1920 x 1080 window", { { 1896, 922 }, { DeckFixture::kWidth, DeckFixture::kHeight } } },
        { "narrower and taller", { { 1896, 500 }, { 1000, 900 } } },
        { "a storm of sizes", { { 1300, 600 }, { 1896, 922 }, { 1500, 700 }, { 1700, 500 }, { 1250, 480 } } },
    };
    // The console view is on screen while the deck is resized; the rotary view is lent the buffers after.
    const auto zbufferOf = [] (DeckFixture::Deck& deck, ViewTab tab) -> SoftwareZBuffer3D&
    {
        if (tab == ViewTab::Console)
            return qrv::ui3d::QvConsoleInterior3DViewTestAccess (deck.consoleView).getZBuffer();
        return qrv::ui3d::RotaryCabinet3DViewTestAccess (deck.rotaryView).zbuffer();
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto last = c.sizes.back();
        DeckFixture built;
        built.deck->setSize (last.x, last.y);
        built.deck->setVisible (true);
        qrvtest::render (*built.deck);
        const auto& expected = zbufferOf (*built.deck, ViewTab::Console);
        ASSERT_GT (expected.getAllocWidth(), 0);

        DeckFixture f;
        auto& deck = *f.deck;
        deck.setVisible (true);
        for (const auto size : c.sizes)
        {
            deck.setSize (size.x, size.y);
            qrvtest::render (deck);
        }
        for (const auto tab : { ViewTab::Console, ViewTab::Rotary })
        {
            deck.setViewTab (tab);
            qrvtest::render (deck);
            const auto& zbuffer = zbufferOf (deck, tab);
            EXPECT_EQ (zbuffer.getAllocWidth(), expected.getAllocWidth()) << "tab " << (int) tab;
            EXPECT_EQ (zbuffer.getAllocHeight(), expected.getAllocHeight()) << "tab " << (int) tab;
        }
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
