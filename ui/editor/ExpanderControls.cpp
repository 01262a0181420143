#include "ui/editor/PluginEditor.h"

void NewProjectAudioProcessorEditor::createExpanderControls()
{
    expanderButton.setClickingTogglesState (true);
    expanderButton.setLookAndFeel (&barLookAndFeel);
    expanderButton.onClick = [this] {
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
    auto addGroup = [this] (auto& group) {
        for (auto& b : group)
        {
            b.setClickingTogglesState (true);
            b.setLookAndFeel (&barLookAndFeel);
            addChildComponent (b);
        }
    };
    addGroup (pageButtons);
    addGroup (bankButtons);
    addGroup (presetKeyButtons);
    addGroup (rotarySpeedButtons);
    addGroup (vibratoModeButtons);
    addGroup (rackDrawerButtons);
    addGroup (conditionProfileButtons);

    for (int i = 0; i < (int) pageButtons.size(); ++i)
        pageButtons[(size_t) i].onClick = [this, i] {
            expanderPage = i;
            updateDrawerVisibility();
        };
    for (int i = 0; i < (int) rackDrawerButtons.size(); ++i)
        rackDrawerButtons[(size_t) i].onClick = [this, i] {
            rackDrawer = i;
            updateDrawerVisibility();
        };
}
