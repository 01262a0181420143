#include "ui/editor/PluginEditor.h"

void NewProjectAudioProcessorEditor::mouseDown (const juce::MouseEvent&)
{
}

void NewProjectAudioProcessorEditor::paintStartupGuide (juce::Graphics&)
{
}

juce::String NewProjectAudioProcessorEditor::guideStatusText (bool, bool, bool, float)
{
    return {};
}
