/*
 * Sends mouse events to the deck's strip, or calls the deck directly, and checks what follows: the
 * view shown, the ticks run, tags, drawbars mode, a held audition, the rotary tab's label and the
 * hover state. The helpers list the seven views in ViewTab order, so their indices can be compared
 * with the enum. The access classes let the tests read and set state inside the views, such as a
 * held audition, without acting it out. Each test builds its own DeckFixture, because clicks,
 * hovers and tick counts carry over within one deck.
 */
#include "ConsoleInteriorTestAccess.h"
#include "DeckFixture.h"
#include "KeyClick3DViewTestAccess.h"
#include "RotaryCabinet3DViewTestAccess.h"
#include "ScannerTestAccess.h"
#include "SpringReverb3DViewTestAccess.h"
#include "TonewheelGenerator3DViewTestAccess.h"
#include "TubePreamp3DViewTestAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
using qrv::ui3d::ViewTab;
using qrvtest::DeckFixture;
using Deck = qrv::ui3d::OpenLid3DDeckComponent;
using ConsoleAccess = qrv::ui3d::QvConsoleInterior3DViewTestAccess;
using ScannerAccess = qrv::ui3d::ScannerPreamp3DViewTestAccess;
using PreampAccess = qrv::ui3d::TubePreamp3DViewTestAccess;
using ReverbAccess = qrv::ui3d::SpringReverb3DViewTestAccess;
using RotaryAccess = qrv::ui3d::RotaryCabinet3DViewTestAccess;

// The order has to match ViewTab, as visibleView returns an index into this array and the tests
// compare it with the enum value. The pointers refer to members of the deck and are good only
// while it lives.
std::array<juce::Component*, 7> views (Deck& d)
{
    return { &d.consoleView, &d.tonewheelView, &d.keyClickView, &d.scannerView, &d.preampView, &d.reverbView, &d.rotaryView };
}

std::array<bool, 7> viewTags (Deck& d)
{
    return { ConsoleAccess (d.consoleView).tagsEnabled(), qrv::ui3d::TonewheelGenerator3DViewTestAccess (d.tonewheelView).tagsEnabled(), qrv::ui3d::KeyClick3DViewTestAccess (d.keyClickView).tagsEnabled(),
             ScannerAccess (d.scannerView).tagsEnabled(), PreampAccess (d.preampView).tagsEnabled(),  ReverbAccess (d.reverbView).tagsEnabled(),
             RotaryAccess (d.rotaryView).tagsEnabled() };
}

// Returns the index of the one visible view, or -2 when none or several are visible, so an overlap
// fails as surely as a wrong tab. isVisible reads the component's own flag, so no window is
// needed.
int visibleView (Deck& d)
{
    int shown = -1, count = 0;
    const auto all = views (d);
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i]->isVisible())
        {
            shown = (int) i;
            ++count;
        }
    return count == 1 ? shown : -2;
}

TEST (DeckStripInput, ClicksOnTheStripDoWhatTheirButtonSays)
{
    struct Case
    {
        const char* what;
        // A function instead of a rectangle, because each case builds its own deck and the bounds
        // exist only once that deck is laid out.
        std::function<juce::Rectangle<float> (Deck&)> target;
        ViewTab startTab;
        ViewTab expectedTab;
        int ticks;           // ticks the click runs
        bool tagsAfter;
        bool drawbarsAfter;
    };
    // The inner lambda keeps t by value, since it is called long after the outer one has returned.
    const auto tab = [] (ViewTab t) { return [t] (Deck& d) { return d.tabBounds[(size_t) t]; }; };
    // The last case aims at a strip 4 wide that starts 5 to the left of TAGS. Its centre is 3
    // short of the button, so the click should hit nothing.
    const Case cases[] {
        { "another tab shows that view alone and ticks once", tab (ViewTab::Scanner), ViewTab::Console, ViewTab::Scanner, 1, false, false },
        { "the seventh tab", tab (ViewTab::Rotary), ViewTab::Reverb, ViewTab::Rotary, 1, false, false },
        { "the active tab changes nothing", tab (ViewTab::Preamp), ViewTab::Preamp, ViewTab::Preamp, 0, false, false },
        { "TAGS", [] (Deck& d) { return d.tagsButtonBounds; }, ViewTab::Reverb, ViewTab::Reverb, 0, true, false },
        { "DB/FULL", [] (Deck& d) { return d.dbButtonBounds(); }, ViewTab::Console, ViewTab::Console, 0, false, true },
        { "RESET", [] (Deck& d) { return d.resetButtonBounds; }, ViewTab::Tonewheels, ViewTab::Tonewheels, 0, false, false },
        { "the strip between the buttons", [] (Deck& d) { return d.tagsButtonBounds.withX (d.tagsButtonBounds.getX() - 5.0f).withWidth (4.0f); },
          ViewTab::KeyClick, ViewTab::KeyClick, 0, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DeckFixture f;
        auto& deck = *f.deck;
        deck.setViewTab (c.startTab);
        std::vector<bool> modes;
        deck.onDrawbarsModeChanged = [&modes] (bool mode) { modes.push_back (mode); };
        // Read after setViewTab, which ticks by itself when the tab changes; only ticks caused by
        // the click are counted.
        const auto ticks = deck.telemetryTicks;

        qrvtest::MouseDriver (deck).click (c.target (deck).getCentre());

        EXPECT_EQ (deck.activeTab, c.expectedTab);
        EXPECT_EQ (visibleView (deck), (int) c.expectedTab);
        EXPECT_EQ (deck.telemetryTicks - ticks, (std::uint64_t) c.ticks);
        EXPECT_EQ (deck.tagsEnabled, c.tagsAfter);
        for (bool t : viewTags (deck))
            EXPECT_EQ (t, c.tagsAfter) << "TAGS reaches every view, hidden or not";
        EXPECT_EQ (deck.drawbarsMode, c.drawbarsAfter);
        // The callback must come exactly once, with the new mode, for DB/FULL and not at all for
        // the other targets.
        EXPECT_EQ (modes, c.drawbarsAfter ? std::vector<bool> { true } : std::vector<bool> {});
    }
}

TEST (DeckStripInput, DbFullTogglesBackAndIsGoneInTheDrawer)
{
    DeckFixture f;
    auto& deck = *f.deck;
    // Kept from the embedded layout, so that after the switch below the same spot is tried where
    // the button used to be.
    const auto button = deck.dbButtonBounds().getCentre();
    qrvtest::MouseDriver (deck).click (button);
    EXPECT_TRUE (deck.drawbarsMode) << "no callback set: the click still toggles";
    qrvtest::MouseDriver (deck).click (button);
    EXPECT_FALSE (deck.drawbarsMode);

    deck.embeddedInConsole = false;
    deck.updateLayout();
    deck.updateHoverState (button);
    EXPECT_FALSE (deck.dbButtonHovered);
    // Hover and press are tested apart: mouseDown has to refuse the spot by itself, not only
    // because nothing is highlighted there.
    deck.mouseDown (qrvtest::MouseDriver (deck).eventAt (button, qrvtest::MouseDriver::left(), 1, false));
    EXPECT_FALSE (deck.drawbarsMode);
}

TEST (DeckStripInput, LeavingTheKeyClickTabReleasesAHeldAudition)
{
    DeckFixture f;
    auto& deck = *f.deck;
    struct Call
    {
        int note;
        float velocity;
        bool down;
    };
    std::vector<Call> calls;
    deck.keyClickView.onAuditionKey = [&calls] (int note, float velocity, bool down) { calls.push_back ({ note, velocity, down }); };

    // Held while another tab is left: untouched.
    const qrv::ui3d::KeyClick3DViewTestAccess keyClick (deck.keyClickView);
    // The hold is set directly in the view, so no key-down call is recorded and any entry in calls
    // comes from leaving a tab.
    keyClick.auditionHeld() = true;
    keyClick.auditionNote() = 67;
    deck.setViewTab (ViewTab::Reverb);
    EXPECT_TRUE (calls.empty());

    deck.setViewTab (ViewTab::KeyClick);
    qrvtest::MouseDriver (deck).click (deck.tabBounds[(size_t) ViewTab::Scanner].getCentre());
    // Exactly one call, for the held note and with down false. The view must also drop its held
    // state, or a later change of tab could release the note again.
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].note, 67);
    EXPECT_FALSE (calls[0].down);
    EXPECT_FALSE (keyClick.auditionHeld());
}

TEST (DeckStripInput, RotaryTabReadsRc3FromTheTickAfterTheCabinetChanges)
{
    // Two widths, because the tab bounds and the room for the label depend on the size of the
    // deck.
    for (int w : { 1184, 900 })
    {
        DeckFixture f;
        auto& deck = *f.deck;
        deck.setSize (w, 416);
        const auto tab6 = deck.tabBounds[(size_t) ViewTab::Rotary].toNearestInt();
        // The picture is cropped to the rotary tab, so changes elsewhere on the deck do not count
        // as a changed label.
        const auto plain = qrvtest::render (deck).getClippedImage (tab6);

        f.processor->cabinet.modelRc3 = true;
        EXPECT_FALSE (deck.lastModelRc3) << "not before the tick";
        f.tickAfter (16.0);  // on the console tab: the label follows whatever tab is shown
        EXPECT_TRUE (deck.lastModelRc3);
        const auto rc3 = qrvtest::render (deck).getClippedImage (tab6);

        f.processor->cabinet.modelRc3 = false;
        f.tickAfter (16.0);
        EXPECT_FALSE (deck.lastModelRc3);
        const auto back = qrvtest::render (deck).getClippedImage (tab6);

        EXPECT_GT (qrvtest::changedPixels (plain, rc3, plain.getBounds()), 20) << w << ": the label changed";
        // Zero changed pixels means the label returned completely and that ticking alone redraws
        // nothing different in this tab.
        EXPECT_EQ (qrvtest::changedPixels (plain, back, plain.getBounds()), 0) << w;
    }
}

TEST (DeckStripInput, HoverFollowsThePointerAndClearsOnExitAndVisibility)
{
    DeckFixture f;
    auto& deck = *f.deck;
    qrvtest::MouseDriver mouse (deck);
    const auto move = [&deck, &mouse] (juce::Point<float> p) { deck.mouseMove (mouse.eventAt (p, {}, 0, false)); };

    move (deck.tabBounds[3].getCentre());
    EXPECT_EQ (deck.hoveredTab, 3);
    move (deck.tabBounds[3].getTopLeft());
    EXPECT_EQ (deck.hoveredTab, 3) << "left and top edges are inside";
    // The top left corner moved right by the full width is the first point past the tab. Getting
    // -1 also shows that the next tab does not begin there.
    move (deck.tabBounds[3].getTopLeft().translated (deck.tabBounds[3].getWidth(), 0.0f));
    EXPECT_EQ (deck.hoveredTab, -1) << "the right edge is outside";
    move (deck.dbButtonBounds().getCentre());
    EXPECT_TRUE (deck.dbButtonHovered);
    deck.mouseExit (mouse.eventAt ({}, {}, 0, false));
    EXPECT_FALSE (deck.dbButtonHovered);

    move (deck.tagsButtonBounds.getCentre());
    EXPECT_TRUE (deck.tagsButtonHovered);
    move (deck.resetButtonBounds.getCentre());
    EXPECT_TRUE (deck.resetButtonHovered);
    // JUCE ignores setVisible (false) on a component that is already hidden, so the deck is shown
    // first to make the later hide a real change.
    deck.setVisible (true);
    // Set by hand because the pointer can rest on only one target, and the last move went to
    // RESET. Hiding the deck can then be checked against several hovers at once.
    deck.hoveredTab = 2;
    deck.tagsButtonHovered = true;
    f.tickAfter (10.0);
    // Makes sure there is a tick time to clear; otherwise the zero expected after hiding would
    // prove nothing.
    ASSERT_GT (deck.lastTickMs, 0.0);
    deck.setVisible (false);
    EXPECT_EQ (deck.lastTickMs, 0.0);
    EXPECT_EQ (deck.hoveredTab, -1);
    EXPECT_FALSE (deck.resetButtonHovered);
    EXPECT_TRUE (deck.tagsButtonHovered) << "TAGS keeps its hover";
}

TEST (DeckStripInput, ConstructionLeavesTheConsoleShownWithTagsOffAndOneTick)
{
    DeckFixture f;
    auto& deck = *f.deck;
    EXPECT_EQ (deck.activeTab, ViewTab::Console);
    EXPECT_EQ (visibleView (deck), 0);
    for (bool t : viewTags (deck))
        EXPECT_FALSE (t);
    // The constructor's work must add up to a single tick. The tick counts in the click test are
    // differences, so they would not notice an extra one here.
    EXPECT_EQ (deck.telemetryTicks, 1u);
    EXPECT_EQ (deck.selectedWheel, 45);
    // With this flag off, JUCE does not hand a view the keyboard focus when it is clicked.
    for (auto* v : views (deck))
        EXPECT_FALSE (v->getWantsKeyboardFocus());
}
} // namespace
