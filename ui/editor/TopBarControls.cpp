#include "ui/editor/PluginEditor.h"

void NewProjectAudioProcessorEditor::createTopBarControls()
{
    for (auto* toggle : { &tributeButton, &splitButton, &foldbackButton, &studioRackButton, &expertButton, &luthierButton,
                          &openLidButton, &testToneButton })
        toggle->setClickingTogglesState (true);

    addAndMakeVisible (programCombo);
    for (auto* b : { &initButton, &tributeButton })
    {
        b->setLookAndFeel (&barLookAndFeel);
        addAndMakeVisible (*b);
    }
    refreshMidiProfileMenuItems();
    addAndMakeVisible (midiProfileCombo);
    splitButton.setLookAndFeel (&barLookAndFeel);
    addAndMakeVisible (splitButton);
    refreshSplitMenuItems();
    addAndMakeVisible (splitCombo);
    for (auto* b : { &octaveDownButton, &octaveUpButton, &foldbackButton, &studioRackButton, &expertButton, &luthierButton,
                     &openLidButton, &fullScreenButton, &testToneButton, &panicButton })
    {
        b->setLookAndFeel (&barLookAndFeel);
        if (b == &fullScreenButton && ! isStandaloneApplication())
            continue;
        addAndMakeVisible (*b);
    }

    tributeButton.onClick = [this] {
        audioProcessor.setKestroTributeMode (tributeButton.getToggleState(), true);
        updateDrawerVisibility();
    };
    for (auto* drawer : { &studioRackButton, &expertButton, &luthierButton, &openLidButton })
        drawer->onClick = [this, drawer] {
            if (drawer->getToggleState())
                for (auto* other : { &studioRackButton, &expertButton, &luthierButton, &openLidButton })
                    if (other != drawer)
                        other->setToggleState (false, juce::dontSendNotification);
            updateDrawerVisibility();
        };
}
