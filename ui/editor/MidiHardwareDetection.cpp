#include "ui/editor/PluginEditor.h"

void NewProjectAudioProcessorEditor::autoDetectMidiHardware()
{
}

void NewProjectAudioProcessorEditor::refreshMidiProfileMenuItems()
{
    midiProfileCombo.clear (juce::dontSendNotification);
    midiProfileCombo.addItem (NewProjectAudioProcessor::getMidiProfileName (0), 1);
    midiProfileCombo.setSelectedId (1, juce::dontSendNotification);
}

void NewProjectAudioProcessorEditor::refreshSplitMenuItems()
{
    shownSplitPoint = audioProcessor.splitPointMidiNote.load();
    shownSplitLearnPending = audioProcessor.learnSplitPointPending.load();
}
