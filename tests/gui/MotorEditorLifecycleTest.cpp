/*
 * Checks the editor from construction to destruction: its opening size and layout, the stacking
 * order of its children, and what is left behind when it closes in the middle of a gesture. Each
 * test builds its own processor and editor, so no state passes from one test to the next. The
 * closing tests destroy the editor alone and keep the processor, so that open gestures and
 * sounding keys can still be counted afterwards. The deck tests build a deck directly on a
 * fixture's processor, apart from the one the editor owns, and drive it with sizes, clicks and
 * ticks.
 */
#include "EditorFixture.h"
#include "processor/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <type_traits>

using qrvtest::EditorFixture;

namespace
{
using Editor = NewProjectAudioProcessorEditor;
using Deck = qrv::ui3d::OpenLid3DDeckComponent;

TEST (MotorEditorLifecycle, OpensAtTheDesignSizeInTheConsoleLayoutWithItsTimerRunning)
{
    // The body holds for both forms; only the guide and the full-screen button are compared with
    // the loop variable.
    for (const bool standalone : { true, false })
    {
        EditorFixture f (standalone);
        auto& e = *f.editor;
        EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 1200, 540));
        auto* limits = e.getConstrainer();
        ASSERT_NE (limits, nullptr);
        EXPECT_EQ (limits->getMinimumWidth(), 1200);
        EXPECT_EQ (limits->getMinimumHeight(), 540);
        EXPECT_EQ (limits->getMaximumWidth(), 8192);
        EXPECT_EQ (limits->getMaximumHeight(), 8192);
        EXPECT_TRUE (e.isResizable());
        EXPECT_EQ (e.resizableCorner, nullptr);
        EXPECT_TRUE (e.getWantsKeyboardFocus());

        EXPECT_FALSE (e.expanderMode);
        EXPECT_EQ (e.expanderPage, 0);
        EXPECT_EQ (e.expanderBank, 0);
        EXPECT_EQ (e.rackDrawer, 3);
        EXPECT_TRUE (e.isTimerRunning());
        // Integer division: the interval is 33 ms.
        EXPECT_EQ (e.getTimerInterval(), 1000 / 30);

        // The guide and the FULL key exist only in the standalone application.
        EXPECT_EQ (e.guideVisible, standalone);
        // Compares the parent, not the visibility: a hosted editor must not have the button as a
        // child at all.
        EXPECT_EQ (e.fullScreenButton.getParentComponent() == &e, standalone);

        EXPECT_TRUE (e.masterGainSlider.isVisible());
        EXPECT_FALSE (e.percCutoffSlider.isVisible());
        EXPECT_FALSE (e.openLidDeck->isVisible());
        EXPECT_FALSE (e.luthierDeck->isVisible());
    }
}

TEST (MotorEditorLifecycle, ChildrenStackInConstructionOrder)
{
    EditorFixture f;
    auto& e = *f.editor;
    // JUCE returns -1 for a component that is not a direct child, which the ASSERT_GE below
    // catches before any order is compared.
    auto index = [&e] (const juce::Component* c) { return e.getIndexOfChildComponent (c); };

    // The bank drawbars enter footage by footage: upper A#, upper B, lower A#, lower B.
    for (int i = 0; i < qrv::kNumDrawbars; ++i)
    {
        // Four children per footage, so footage 2 takes indices 8 to 11.
        EXPECT_EQ (index (e.upperASharpDrawbars[(size_t) i].get()), 4 * i);
        EXPECT_EQ (index (e.upperBDrawbars[(size_t) i].get()), 4 * i + 1);
        EXPECT_EQ (index (e.lowerASharpDrawbars[(size_t) i].get()), 4 * i + 2);
        EXPECT_EQ (index (e.lowerBDrawbars[(size_t) i].get()), 4 * i + 3);
    }

    // A sample of the children, not all of them. Neighbours in the list only have to rise, so a
    // child added between two of them does not fail the loop; the first and last entries are
    // pinned to exact indices at the end.
    const juce::Component* order[] {
        e.pedalDrawbars[0].get(), e.pedalDrawbars[1].get(), e.rotaryCabinetRocker.get(), e.vibratoSwellRocker.get(),
        e.vibratoGreatRocker.get(), e.vibratoKnob.get(), e.percPowerRocker.get(), e.percHarmRocker.get(),
        e.upperManualKeyboard.get(), e.lowerManualKeyboard.get(), e.luthierDeck.get(), e.openLidDeck.get(),
        e.consoleReverbKnob.get(), e.halfMoonSwitch.get(), e.mainEchoSwitch.get(), e.kestroCheekPanel.get(),
        e.kestroUnderReverbKnob.get(), &e.programCombo, &e.initButton, &e.tributeButton, &e.midiProfileCombo,
        &e.splitButton, &e.splitCombo, &e.octaveDownButton, &e.fullScreenButton, &e.panicButton, &e.masterGainSlider,
        &e.masterGainLabel, &e.keyClickSlider, &e.driveLabel, e.springTankRocker.get(), &e.reverbMixSlider,
        e.rotaryRc1Rocker.get(), &e.swellCurveLabel, e.noDropModRocker.get(), e.keepOneFootDrawbarRocker.get(),
        &e.percNormVolSlider, &e.percCutoffLabel, &e.expanderButton, &e.prevProgramButton, &e.audioMidiButton,
        &e.pageButtons[0], &e.bankButtons[3], &e.presetKeyButtons[11], &e.rotarySpeedButtons[0],
        &e.vibratoModeButtons[5], &e.rackDrawerButtons[0], &e.conditionProfileButtons[3],
    };
    for (size_t i = 0; i < std::size (order); ++i)
    {
        ASSERT_GE (index (order[i]), 0) << i;
        if (i > 0)
        {
            EXPECT_GT (index (order[i]), index (order[i - 1])) << i;
        }
    }
    // Nine footages of four drawbars fill 0 to 35, so the first pedal drawbar follows at 36.
    EXPECT_EQ (index (e.pedalDrawbars[0].get()), 36);
    EXPECT_EQ (index (&e.conditionProfileButtons[3]), e.getNumChildComponents() - 1);
}

TEST (MotorEditorLifecycle, DeckFlipCallsTheVisibilityPass)
{
    EditorFixture f;
    auto& e = *f.editor;
    // The editor must have installed its callback; without it the click would flip the deck's own
    // flag and leave the drawbars hidden.
    ASSERT_TRUE (e.openLidDeck->onDrawbarsModeChanged);
    // Setting the toggle without a notification does not run its click handler, so the visibility
    // pass is called by hand.
    e.openLidButton.setToggleState (true, juce::dontSendNotification);
    e.updateDrawerVisibility();
    ASSERT_FALSE (e.upperBDrawbars[0]->isVisible());

    qrvtest::MouseDriver (*e.openLidDeck).click (e.openLidDeck->dbButtonBounds().getCentre());
    EXPECT_TRUE (e.openLidDeck->drawbarsMode);
    EXPECT_TRUE (e.upperBDrawbars[0]->isVisible());
}

// Closing the window in the middle of a hand's gesture must leave the host and the organ clean.
TEST (MotorEditorLifecycle, ClosingMidDragEndsTheGesture)
{
    struct Case
    {
        const char* parameter;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        PhysicalDrawbarComponent* (*drawbar) (Editor&);
    };
    const Case cases[] {
        { "pedal16", [] (Editor& e) { return e.pedalDrawbars[0].get(); } },
        { "drawbar8", [] (Editor& e) { return e.upperBDrawbars[2].get(); } },  // the live bank of the upper manual
        { "lowerDrawbar1", [] (Editor& e) { return e.lowerBDrawbars[8].get(); } },
    };
    for (const auto& c : cases)
    {
        EditorFixture f;
        // Declared after the fixture, so it is destroyed before the processor it was given.
        qrvtest::HostRecorder host (*f.processor);
        const int index = qrvtest::parameterIndex (*f.processor, c.parameter);
        ASSERT_GE (index, 0) << c.parameter;
        auto& drawbar = *c.drawbar (*f.editor);
        qrvtest::MouseDriver mouse (drawbar);
        // Press and drag with no release, so one gesture is open when the editor goes.
        mouse.press ({ 8.0f, 10.0f });
        mouse.drag ({ 8.0f, 60.0f });
        ASSERT_EQ (host.openGestures (index), 1) << c.parameter;

        // No mouse-up will follow, so destroying the editor is the only chance to end the gesture.
        f.editor.reset();
        EXPECT_EQ (host.openGestures (index), 0) << c.parameter;
    }
}

TEST (MotorEditorLifecycle, ClosingWithAKeyPressedLeavesNoNoteOn)
{
    // Set before the harness and the editor are built, so that both are constructed in the hosted
    // form.
    qrvtest::ScopedStandaloneForm form (false);
    qrvtest::ProcessorHarness harness (48000.0, 512);
    auto& p = harness.processor();
    auto editor = std::make_unique<Editor> (p);
    auto& keyboard = *editor->upperManualKeyboard;
    ASSERT_GT (keyboard.getWidth(), 0);

    // Starts true so that the loop runs at least once. It walks right from the middle in 3 px
    // steps until the hit test reports a point that is not on a preset key; if there is none, the
    // ASSERT_FALSE below stops the test.
    bool preset = true;
    juce::Point<float> onKey;
    for (float x = keyboard.getWidth() * 0.5f; x < (float) keyboard.getWidth() && preset; x += 3.0f)
    {
        onKey = { x, keyboard.getHeight() * 0.8f };
        keyboard.hitTestKeyAtPoint (onKey, preset);
    }
    ASSERT_FALSE (preset);

    qrvtest::MouseDriver (keyboard).press (onKey);
    harness.render (1024);
    ASSERT_GT (p.telemetryActiveKeys.load(), 0);

    editor.reset();
    // The engine sees the release only when it processes audio, so two more blocks are rendered
    // before the keys are read.
    harness.render (1024);
    for (const auto& key : p.engine.upperKeys)
        EXPECT_FALSE (key.keyDown || key.sustained);
    // Half a second later even the contacts' release is over.
    harness.render (24000);
    EXPECT_EQ (p.telemetryActiveKeys.load(), 0);
}

TEST (MotorDeckPlaceholder, ConstructsReadyToPaint)
{
    // The deck is a component without a timer of its own, so its ticks have to come from outside
    // through tickAndPushTelemetry.
    static_assert (std::is_base_of_v<juce::Component, Deck>);
    static_assert (! std::is_base_of_v<juce::Timer, Deck>);

    EditorFixture f;
    Deck deck (*f.processor);
    EXPECT_FALSE (deck.drawbarsMode);
    EXPECT_TRUE (deck.embeddedInConsole);
    EXPECT_FALSE (deck.dbButtonHovered);
    EXPECT_FALSE (deck.onDrawbarsModeChanged);
    EXPECT_TRUE (deck.statusMessage.isEmpty());
    // The count starts at 1, which is why two ticks bring it to 3.
    EXPECT_EQ (deck.telemetryTicks, 1u);
    EXPECT_TRUE (deck.isOpaque());
    EXPECT_FALSE (deck.getWantsKeyboardFocus());

    deck.tickAndPushTelemetry();
    deck.tickAndPushTelemetry();
    EXPECT_EQ (deck.telemetryTicks, 3u);
}

TEST (MotorDeckPlaceholder, StripFollowsTheSizeAndTheDeckFillsItsBounds)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<float> strip;
    };
    // The strip is inset by 2 px, so its width is the deck's less 4. The heights fit a fifth of
    // the deck's height held between 24 and 30: 416 gives 30, 100 gives 24 and 135 gives 27.
    const Case cases[] {
        { 1184, 416, { 2.0f, 2.0f, 1180.0f, 30.0f } },
        { 300, 100, { 2.0f, 2.0f, 296.0f, 24.0f } },
        { 200, 135, { 2.0f, 2.0f, 196.0f, 27.0f } },
    };
    EditorFixture f;
    for (const auto& c : cases)
    {
        Deck deck (*f.processor);
        deck.setSize (c.width, c.height);
        EXPECT_EQ (deck.stripBounds, c.strip) << c.width << " x " << c.height;

        // A pixel still in the exact background colour would be one the deck left unpainted, which
        // an opaque component must not do.
        const auto image = qrvtest::render (deck);
        EXPECT_EQ (qrvtest::countPixelsNear (image, image.getBounds(), qrvtest::kTestBackground, 0), 0);
    }

    // Smaller than 16 x 16: the last layout stays.
    Deck deck (*f.processor);
    // The height of 100 is large enough; the width of 15 alone must keep the layout made for 300 x
    // 100.
    deck.setSize (300, 100);
    deck.setSize (15, 100);
    EXPECT_EQ (deck.stripBounds, juce::Rectangle<float> (2.0f, 2.0f, 296.0f, 24.0f));
}

TEST (MotorDeckPlaceholder, DbButtonFlipsTheModeOnlyWhileEmbedded)
{
    EditorFixture f;
    Deck deck (*f.processor);
    deck.setSize (600, 300);
    std::vector<bool> calls;
    deck.onDrawbarsModeChanged = [&calls] (bool mode) { calls.push_back (mode); };
    const auto button = deck.dbButtonBounds().getCentre();

    qrvtest::MouseDriver (deck).click (button);
    qrvtest::MouseDriver (deck).click (button);
    EXPECT_EQ (calls, (std::vector<bool> { true, false }));

    // Two clicks have brought the mode back to false, so a third that still worked would show both
    // as true and as a third call.
    deck.embeddedInConsole = false;
    deck.updateLayout();
    qrvtest::MouseDriver (deck).click (button);
    EXPECT_FALSE (deck.drawbarsMode);
    EXPECT_EQ (calls.size(), 2u);
}
} // namespace
