#include "TopBarFixture.h"

#include <gtest/gtest.h>

using qrvtest::TopBarFixture;

namespace
{
juce::Component* panelOf (juce::CallOutBox* box)
{
    return box != nullptr && box->getNumChildComponents() > 0 ? box->getChildComponent (0) : nullptr;
}

// The button lives on the expander pages, hidden in the console layout. The call-out box opens in
// a component of the test's own rather than on the desktop, which a bare X server cannot show.
void openPanel (TopBarFixture& f, juce::Component& host)
{
    host.setSize (1600, 1000);
    f.editor().audioMidiCallOutParent = &host;
    TopBarFixture::click (f.editor().expanderButton);
    TopBarFixture::click (f.editor().audioMidiButton);
}

juce::TextButton* closeButtonOf (juce::Component& panel)
{
    for (auto* child : panel.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            return button;
    return nullptr;
}
} // namespace

TEST (TopBarAudioMidiPanel, HostedButtonOpensTheProfileMenuInstead)
{
    juce::Component host;
    TopBarFixture f (false);
    openPanel (f, host);
    EXPECT_EQ (f.ui.menus.takeShownMenus(), 1);
    EXPECT_EQ (f.editor().audioMidiCallOut.getComponent(), nullptr);
}

TEST (TopBarAudioMidiPanel, StandalonePanelIn680By410CallOut)
{
    juce::Component host;
    TopBarFixture f (true);
    openPanel (f, host);
    EXPECT_EQ (f.ui.menus.takeShownMenus(), 0);

    juce::Component::SafePointer<juce::CallOutBox> box (f.editor().audioMidiCallOut);
    ASSERT_NE (box.getComponent(), nullptr);
    EXPECT_EQ (box->getParentComponent(), &host);
    auto* panel = panelOf (box);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getLocalBounds(), juce::Rectangle<int> (680, 410));
    ASSERT_EQ (panel->getNumChildComponents(), 2);

    // The close key fills the right-hand 196 pixels of the 44-pixel header, inset 6 by 5; the selector the rest.
    auto* close = closeButtonOf (*panel);
    ASSERT_NE (close, nullptr);
    EXPECT_EQ (close->getButtonText(), "X   CLOSE AUDIO / MIDI");
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (490, 5, 184, 34));
    EXPECT_EQ (close->findColour (juce::TextButton::buttonColourId).getARGB(), 0xff8c2218u);
    EXPECT_EQ (close->findColour (juce::TextButton::textColourOffId).getARGB(), 0xfffff3dcu);
    // The selector is placed at (8, 50) and 664 wide; it then fits its own height to its rows.
    EXPECT_EQ (panel->getChildComponent (0)->getBounds().withHeight (0), juce::Rectangle<int> (8, 50, 664, 0));

    const auto image = qrvtest::render (*panel);
    EXPECT_TRUE (qrvtest::hasColourIn (image, { 400, 10, 60, 20 }, juce::Colour (0xff261910), 2));
    EXPECT_TRUE (qrvtest::hasColourIn (image, { 0, 43, 680, 1 }, juce::Colour (0xff9b6c3a), 2));
    EXPECT_TRUE (qrvtest::hasColourIn (image, { 14, 0, 300, 44 }, juce::Colour (0xffffb84d), 40));
    EXPECT_TRUE (qrvtest::hasColourIn (image, { 0, 400, 8, 10 }, juce::Colour (0xff14110e), 2));

    // A panel narrower than the close band gives the key the panel's width less 12.
    panel->setSize (150, 410);
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (6, 5, 138, 34));
    EXPECT_EQ (panel->getChildComponent (0)->getBounds().withHeight (0), juce::Rectangle<int> (8, 50, 134, 0));
}

TEST (TopBarAudioMidiPanel, CloseKeySavesTheDeviceState)
{
    juce::Component host;
    TopBarFixture f (true);
    openPanel (f, host);
    auto* panel = panelOf (f.editor().audioMidiCallOut);
    ASSERT_NE (panel, nullptr);
    TopBarFixture::click (*closeButtonOf (*panel));
    EXPECT_EQ (f.devices.saves, 1);
}

TEST (TopBarAudioMidiPanel, ClosingTheEditorClosesThePanelWhileTheHolderLives)
{
    juce::Component host;
    TopBarFixture f (true);
    openPanel (f, host);
    juce::Component::SafePointer<juce::CallOutBox> box (f.editor().audioMidiCallOut);
    ASSERT_NE (box.getComponent(), nullptr);
    ASSERT_EQ (f.devices.saves, 0);

    f.ui.editor.reset();

    // Saved once, now, and the panel holds nothing of the holder's devices any more.
    EXPECT_EQ (f.devices.saves, 1);
    if (auto* closed = box.getComponent())
    {
        EXPECT_FALSE (closed->isVisible());
        EXPECT_FALSE (closed->isCurrentlyModal());
        ASSERT_NE (panelOf (closed), nullptr);
        EXPECT_EQ (panelOf (closed)->getNumChildComponents(), 1);
    }
}
