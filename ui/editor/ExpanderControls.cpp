/*
 * Sets up the expander's buttons once: texts, look, toggling and click handlers. The handlers
 * change the editor's page, bank or drawer index, or a setting in the processor, and then have the
 * visible controls or button states brought up to date. Apart from the expander button, the
 * buttons are added hidden, so showing them is left to later visibility updates. Preset choices
 * act on the manual of the shown bank, which ties the bank and key handlers together through
 * expanderBank.
 */
#include "ui/editor/PluginEditor.h"

#include "ui/editor/ExpanderTables.h"

using namespace ExpanderTables;

void NewProjectAudioProcessorEditor::createExpanderControls()
{
    expanderButton.setClickingTogglesState (true);
    // JUCE keeps a reference to the look-and-feel, not a copy, so barLookAndFeel must outlive its
    // use by these buttons.
    expanderButton.setLookAndFeel (&barLookAndFeel);
    expanderButton.onClick = [this] {
        // The click has already flipped the toggle when onClick runs, so this reads the new state.
        expanderMode = expanderButton.getToggleState();
        expanderButton.setButtonText (expanderMode ? "CONSOLE" : "EXPANDER");
        updateDrawerVisibility();
    };
    addAndMakeVisible (expanderButton);

    for (auto* b : { &prevProgramButton, &nextProgramButton, &audioMidiButton })
    {
        b->setLookAndFeel (&barLookAndFeel);
        addChildComponent (*b);
    }
    auto addGroup = [this] (auto& group, const auto& texts) {
        for (size_t i = 0; i < group.size(); ++i)
        {
            // Texts are applied only when there is one for each button. The bank buttons pass an
            // empty list and get no text here.
            if (texts.size() == group.size())
                group[i].setButtonText (texts[i]);
            group[i].setClickingTogglesState (true);
            group[i].setLookAndFeel (&barLookAndFeel);
            addChildComponent (group[i]);
        }
    };
    const std::array<const char*, 0> noTexts {};
    addGroup (pageButtons, kPageButtonTexts);
    addGroup (bankButtons, noTexts);
    addGroup (presetKeyButtons, kPresetKeyNames);
    addGroup (rotarySpeedButtons, kRotarySpeedTexts);
    addGroup (vibratoModeButtons, kVibratoModeNames);
    addGroup (rackDrawerButtons, kRackDrawerTexts);
    addGroup (conditionProfileButtons, kConditionProfileTexts);

    // The expander's program keys step through the programs with wrap-around; the combo box follows.
    auto stepProgram = [this] (int delta) {
        const int n = audioProcessor.getNumPrograms();
        // Also keeps the modulo below from dividing by zero.
        if (n <= 0)
            return;
        // The second + n handles the negative remainder: with 8 programs, stepping back from 0
        // gives -1 % 8 = -1, then 7. Stepping on from 7 gives 0.
        const int next = ((audioProcessor.getCurrentProgram() + delta) % n + n) % n;
        audioProcessor.setCurrentProgram (next);
        // Combo box ids start at 1, as JUCE keeps 0 for no selection. Without notification, the
        // box does not select the program a second time.
        programCombo.setSelectedId (next + 1, juce::dontSendNotification);
        updateExpanderButtonStates();
        repaint();
    };
    // stepProgram is captured by copy, since the local lambda is gone when the button is clicked.
    prevProgramButton.onClick = [stepProgram] { stepProgram (-1); };
    nextProgramButton.onClick = [stepProgram] { stepProgram (1); };
    audioMidiButton.onClick = [this] { openAudioMidiPanel(); };

    for (int i = 0; i < (int) pageButtons.size(); ++i)
        pageButtons[(size_t) i].onClick = [this, i] {
            expanderPage = i;
            updateDrawerVisibility();
        };

    // Choosing a bank also makes it the live registration of its manual.
    for (int i = 0; i < (int) bankButtons.size(); ++i)
        bankButtons[(size_t) i].onClick = [this, i] {
            expanderBank = i;
            if (isLowerBank (i))
                audioProcessor.selectLowerPresetKey (presetKeyOfBank (i));
            else
                audioProcessor.selectUpperPresetKey (presetKeyOfBank (i));
            updateDrawerVisibility();
        };

    // A key acts on the manual of the shown bank; A# and B also turn the page to their bank.
    for (int k = 0; k < (int) presetKeyButtons.size(); ++k)
        presetKeyButtons[(size_t) k].onClick = [this, k] {
            // Read before expanderBank changes, so the page turns to a bank of the same manual.
            const bool lower = isLowerBank (expanderBank);
            if (lower)
                audioProcessor.selectLowerPresetKey (k);
            else
                audioProcessor.selectUpperPresetKey (k);
            if (k == kPresetKeyASharp || k == kPresetKeyB)
                expanderBank = bankOf (lower, k);
            updateDrawerVisibility();
        };

    // The table maps button positions to speed indices, so the buttons' order can differ from the
    // processor's numbering.
    for (size_t s = 0; s < rotarySpeedButtons.size(); ++s)
        rotarySpeedButtons[s].onClick = [this, speed = kRotarySpeedOfButton[s]] {
            // Choosing a speed also ends the bypass; otherwise the choice would not take the
            // rotary out of it.
            if (! audioProcessor.isRotaryEnabled())
                audioProcessor.setRotaryEnabled (true);
            audioProcessor.setRotarySpeedIndex (speed);
            updateExpanderButtonStates();
            repaint();
        };

    for (int m = 0; m < (int) vibratoModeButtons.size(); ++m)
        vibratoModeButtons[(size_t) m].onClick = [this, m] {
            audioProcessor.setVibratoModeIndex (m);
            updateExpanderButtonStates();
            vibratoKnob->repaint();
            repaint();
        };

    for (int i = 0; i < (int) rackDrawerButtons.size(); ++i)
    {
        rackDrawerButtons[(size_t) i].setWantsKeyboardFocus (false);
        // With both focus settings off, a click on a drawer button leaves the keyboard focus where
        // it was.
        rackDrawerButtons[(size_t) i].setMouseClickGrabsKeyboardFocus (false);
        rackDrawerButtons[(size_t) i].onClick = [this, i] {
            rackDrawer = i;
            updateDrawerVisibility();
        };
    }

    for (int i = 0; i < (int) conditionProfileButtons.size(); ++i)
        conditionProfileButtons[(size_t) i].onClick = [this, i] { applyGeneratorConditionProfile (i); };
}
