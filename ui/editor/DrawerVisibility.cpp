/*
 * Decides which of the editor's widgets are visible for the current mode, page, drawer and lid
 * position, and brings button states in line with the processor. A change of view ends in
 * updateDrawerVisibility, which refreshes the buttons, sets every group's visibility, adapts the
 * 3D deck and the timer rate, and only then lays out and repaints. Visibility is worked out afresh
 * from the state on each call, so no earlier view has to be undone. Applying a generator condition
 * changes no visibility and refreshes just the buttons.
 */
#include "ui/editor/PluginEditor.h"

#include "ui/controls/VoicingConditionTable.h"
#include "ui/editor/ExpanderTables.h"

namespace
{
constexpr int kDeckRefreshHz = 60;
constexpr int kConsoleRefreshHz = 30;
using ExpanderTables::kDeckDrawer;
using ExpanderTables::kExpertDrawer;
using ExpanderTables::kLuthierDrawer;
using ExpanderTables::kStudioRackDrawer;

// Owned children may not have been created yet, so empty pointers are skipped; the overload below
// serves buttons held by value.
template <typename Child, size_t N>
void showGroup (std::array<std::unique_ptr<Child>, N>& group, bool shown)
{
    for (auto& child : group)
        if (child != nullptr)
            child->setVisible (shown);
}

template <size_t N>
void showGroup (std::array<juce::TextButton, N>& group, bool shown)
{
    for (auto& button : group)
        button.setVisible (shown);
}

// The nine steps of a bank as digits in the groups 2, 4 and 3 that the drawbar colours form.
juce::String bankStepDigits (const NewProjectAudioProcessorEditor::DrawbarBank& bank)
{
    juce::String digits;
    for (size_t i = 0; i < bank.size(); ++i)
    {
        // The breaks come before the third and seventh digits: steps 8, 8, 8 and six zeros read
        // "88 8000 000".
        if (i == 2 || i == 6)
            digits << ' ';
        // A drawbar that doesn't exist counts as 0, which keeps the number of digits and the
        // grouping the same.
        const int step = bank[i] != nullptr ? juce::jlimit (0, qrv::kMaxDrawbarStep, bank[i]->getCurrentStep()) : 0;
        digits << step;
    }
    return digits;
}

void show (juce::Component* child, bool shown)
{
    if (child != nullptr)
        child->setVisible (shown);
}
} // namespace

void NewProjectAudioProcessorEditor::updateDrawerVisibility()
{
    updateExpanderButtonStates();

    // Back in the console no drawer stays marked as open. The change is silent so that the
    // buttons' own handlers don't run from here.
    if (! expanderMode)
        for (auto* drawer : { &studioRackButton, &expertButton, &luthierButton })
            drawer->setToggleState (false, juce::dontSendNotification);

    const bool console = ! expanderMode;
    const int page = expanderPage;
    const bool page0 = expanderMode && page == 0;
    const bool page1 = expanderMode && page == 1;
    const bool page2 = expanderMode && page == 2;
    const bool lidOpen = openLidButton.getToggleState();
    // The console's drawbars give way only when the lid is open and the deck is in full-3D mode.
    // With the lid closed, no deck, or the deck in drawbars mode, they stay.
    const bool drawbarsShown = ! lidOpen || openLidDeck == nullptr || openLidDeck->drawbarsMode;
    const bool tribute = audioProcessor.kestroTributeMode.load();

    for (auto* b : { &prevProgramButton, &nextProgramButton, &audioMidiButton })
        b->setVisible (expanderMode);
    showGroup (pageButtons, expanderMode);
    showGroup (bankButtons, page0);
    showGroup (rotarySpeedButtons, page0);
    showGroup (presetKeyButtons, page1);
    showGroup (vibratoModeButtons, page1);
    showGroup (rackDrawerButtons, page2);
    showGroup (conditionProfileButtons, false);

    // The console shows all four banks together, page 0 only the selected one. The numbers 0 to 3
    // must keep the order of the banks array in updateExpanderButtonStates, or a button would show
    // another bank's digits.
    showGroup (upperBDrawbars, console ? drawbarsShown : page0 && expanderBank == 0);
    showGroup (lowerBDrawbars, console ? drawbarsShown : page0 && expanderBank == 1);
    showGroup (upperASharpDrawbars, console ? drawbarsShown : page0 && expanderBank == 2);
    showGroup (lowerASharpDrawbars, console ? drawbarsShown : page0 && expanderBank == 3);
    showGroup (pedalDrawbars, console ? drawbarsShown : page0);

    for (auto* child : std::initializer_list<juce::Component*> { rotaryCabinetRocker.get(), vibratoSwellRocker.get(), vibratoGreatRocker.get(),
                                                                 vibratoKnob.get(), percPowerRocker.get(), percVolumeRocker.get(),
                                                                 percDecayRocker.get(), percHarmRocker.get() })
        show (child, console ? drawbarsShown : page1);

    show (consoleReverbKnob.get(), console || page1);
    tributeButton.setVisible (console || page1);
    splitButton.setVisible (console || page0 || page2);
    octaveDownButton.setVisible (console || page0);
    octaveUpButton.setVisible (console || page0);
    for (juce::Component* child : { (juce::Component*) &initButton, (juce::Component*) &midiProfileCombo, (juce::Component*) &splitCombo,
                                    (juce::Component*) &foldbackButton, (juce::Component*) &testToneButton })
        child->setVisible (console || page2);
    openLidButton.setVisible (console);
    for (auto* drawer : { &studioRackButton, &expertButton, &luthierButton })
        drawer->setVisible (false);
    masterGainSlider.setVisible (console || page0);
    masterGainLabel.setVisible (console || page0);
    // In the console these widgets share their place with the opened lid, so they are hidden while
    // it is open.
    show (halfMoonSwitch.get(), console ? ! lidOpen : page0);
    show (upperManualKeyboard.get(), console && ! lidOpen);
    show (lowerManualKeyboard.get(), console && ! lidOpen);
    show (mainEchoSwitch.get(), console && ! lidOpen);
    show (kestroCheekPanel.get(), console && ! lidOpen && tribute);
    show (kestroUnderReverbKnob.get(), console && ! lidOpen && tribute);
    show (luthierDeck.get(), page2 && rackDrawer == kLuthierDrawer);

    const bool studioRack = page2 && rackDrawer == kStudioRackDrawer;
    const bool expert = page2 && rackDrawer == kExpertDrawer;
    // Both drawers use these sliders, so the two conditions are joined in one call. With a call
    // per drawer, the second would hide what the first had shown.
    for (auto* slider : { &keyClickSlider, &leakageSlider })
        slider->setVisible (studioRack || expert);
    for (auto* label : { &keyClickLabel, &leakageLabel })
        label->setVisible (studioRack || expert);
    for (auto* slider : { &warmthSlider, &rotaryDriveSlider, &rotarySpreadSlider })
        slider->setVisible (studioRack);
    for (auto* label : { &warmthLabel, &rotaryDriveLabel, &rotarySpreadLabel })
        label->setVisible (studioRack);
    show (rotaryRc1Rocker.get(), studioRack);
    // Shared between page 1 and the studio rack, and joined for the same reason.
    for (auto* slider : { &driveSlider, &reverbMixSlider, &reverbDecaySlider })
        slider->setVisible (page1 || studioRack);
    for (auto* label : { &driveLabel, &reverbMixLabel, &reverbDecayLabel })
        label->setVisible (page1 || studioRack);
    show (springTankRocker.get(), page1 || studioRack);
    for (auto* slider : { &clickColorSlider, &clickScrubSlider, &clickReleaseSlider, &velToClickSlider, &masterTuneSlider, &leakToneSlider,
                          &leakFloorSlider, &leakSpreadSlider, &swellMinSlider, &swellCurveSlider, &percNormVolSlider, &percSoftVolSlider,
                          &percCutoffSlider })
        slider->setVisible (expert);
    for (auto* label : { &clickColorLabel, &clickScrubLabel, &clickReleaseLabel, &velToClickLabel, &masterTuneLabel, &leakToneLabel,
                         &leakFloorLabel, &leakSpreadLabel, &swellMinLabel, &swellCurveLabel, &percNormVolLabel, &percSoftVolLabel,
                         &percCutoffLabel })
        label->setVisible (expert);
    show (noDropModRocker.get(), expert);
    show (keepOneFootDrawbarRocker.get(), expert);

    if (openLidDeck != nullptr)
    {
        // One deck serves both the console and page 2. Its layout is rebuilt only when it changes
        // sides, and the hover mark is cleared because the button it belonged to may have moved.
        if (openLidDeck->embeddedInConsole != console)
        {
            openLidDeck->embeddedInConsole = console;
            openLidDeck->dbButtonHovered = false;
            openLidDeck->updateLayout();
            openLidDeck->repaint (openLidDeck->stripBounds.toNearestInt());
        }
        // In the console the lid button decides; in the expander the lid is ignored and only the
        // deck drawer on page 2 shows it.
        openLidDeck->setVisible (console ? lidOpen : page2 && rackDrawer == kDeckDrawer);
    }

    // Read after the deck's visibility has been set. The timer is restarted only when the answer
    // changes, since restarting it on every call would keep putting off the next tick.
    const bool deckShown = openLidDeck != nullptr && openLidDeck->isVisible();
    if (deckShown != deckTimerFast)
    {
        deckTimerFast = deckShown;
        startTimerHz (deckShown ? kDeckRefreshHz : kConsoleRefreshHz);
    }
    // Brings a visible deck up to date now instead of at the next timer tick.
    if (deckShown)
        openLidDeck->tickAndPushTelemetry();

    // Comes last so that the layout works with the final visibility and deck mode.
    resized();
    requestRepaint();
}

// Copies state from the editor and the processor into the buttons, never the other way. Every
// toggle is set without notification, as a click handler fired here would act on the processor
// again.
void NewProjectAudioProcessorEditor::updateExpanderButtonStates()
{
    auto& p = audioProcessor;
    expanderButton.setToggleState (expanderMode, juce::dontSendNotification);
    expanderButton.setButtonText (expanderMode ? "CONSOLE" : "EXPANDER");

    for (size_t i = 0; i < pageButtons.size(); ++i)
    {
        pageButtons[i].setButtonText (ExpanderTables::kPageTitles[i]);
        pageButtons[i].setToggleState (expanderPage == (int) i, juce::dontSendNotification);
    }

    // Indexed by expanderBank, so the order must match the titles in ExpanderTables.
    const DrawbarBank* banks[] { &upperBDrawbars, &lowerBDrawbars, &upperASharpDrawbars, &lowerASharpDrawbars };
    for (size_t i = 0; i < bankButtons.size(); ++i)
    {
        bankButtons[i].setButtonText (juce::String (ExpanderTables::kBankTitles[i]) + bankStepDigits (*banks[i]));
        bankButtons[i].setToggleState (expanderBank == (int) i, juce::dontSendNotification);
    }

    // The preset keys follow the manual of the selected bank, so switching from an upper to a
    // lower bank can light a different key.
    const bool lowerBankShown = ExpanderTables::isLowerBank (expanderBank);
    const int presetKey = lowerBankShown ? p.lowerPresetKey.load() : p.upperPresetKey.load();
    for (size_t i = 0; i < presetKeyButtons.size(); ++i)
        presetKeyButtons[i].setToggleState (presetKey == (int) i, juce::dontSendNotification);

    // With the rotary off no speed button is lit. The table translates button position to speed
    // index, as the two orders need not agree.
    const bool rotaryOn = p.isRotaryEnabled();
    const int speed = p.getRotarySpeedIndex();
    for (size_t i = 0; i < rotarySpeedButtons.size(); ++i)
        rotarySpeedButtons[i].setToggleState (rotaryOn && speed == ExpanderTables::kRotarySpeedOfButton[i], juce::dontSendNotification);

    const int vibratoMode = p.getVibratoModeIndex();
    for (size_t i = 0; i < vibratoModeButtons.size(); ++i)
        vibratoModeButtons[i].setToggleState (vibratoMode == (int) i, juce::dontSendNotification);

    for (size_t i = 0; i < rackDrawerButtons.size(); ++i)
        rackDrawerButtons[i].setToggleState (rackDrawer == (int) i, juce::dontSendNotification);

    const int voicing = p.engine.luthierVoicingPreset;
    for (size_t i = 0; i < conditionProfileButtons.size(); ++i)
        conditionProfileButtons[i].setToggleState (voicing == (int) i, juce::dontSendNotification);
}

// The condition is applied first because the button refresh reads the engine's voicing preset
// back. An index outside 0 to 3 is clamped by applyVoicingCondition.
void NewProjectAudioProcessorEditor::applyGeneratorConditionProfile (int index)
{
    applyVoicingCondition (audioProcessor, index);
    luthierDeck->repaint();
    updateExpanderButtonStates();
    repaint();
}
