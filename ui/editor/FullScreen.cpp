#include "ui/editor/PluginEditor.h"

void NewProjectAudioProcessorEditor::toggleStandaloneFullScreen()
{
}

bool NewProjectAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    return juce::Component::keyPressed (key);
}

void NewProjectAudioProcessorEditor::parentSizeChanged()
{
    juce::AudioProcessorEditor::parentSizeChanged();
}
