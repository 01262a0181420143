#include "ui/editor/PluginEditor.h"

void NewProjectAudioProcessorEditor::paintOverChildren (juce::Graphics&)
{
}

void NewProjectAudioProcessorEditor::ChildCreditsDismissListener::mouseDown (const juce::MouseEvent&)
{
}

void NewProjectAudioProcessorEditor::openCreditsCard()
{
}

void NewProjectAudioProcessorEditor::closeCreditsCard()
{
}

void NewProjectAudioProcessorEditor::paintCreditsCard (juce::Graphics&)
{
}
