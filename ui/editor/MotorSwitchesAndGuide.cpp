#include "ui/editor/PluginEditor.h"

void NewProjectAudioProcessorEditor::mouseDown (const juce::MouseEvent&)
{
}

void NewProjectAudioProcessorEditor::paintStartupGuide (juce::Graphics&)
{
}

juce::String NewProjectAudioProcessorEditor::motorReadoutText (bool, bool, bool, float)
{
    return {};
}

juce::String NewProjectAudioProcessorEditor::guideStatusText (bool, bool, bool, float)
{
    return {};
}
