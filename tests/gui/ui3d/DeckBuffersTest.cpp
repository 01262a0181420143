#include "DeckFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

// Memory follows what is shown: of the seven views only the one on screen keeps its frame's buffers,
// and a hidden deck (the lid closed) keeps none.
namespace
{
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
