#include "ui/editor/PluginEditor.h"

void NewProjectAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (expanderMode)
    {
        paintExpanderMode (g);
        return;
    }
    paintConsole (g);
}

void NewProjectAudioProcessorEditor::paintConsole (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0d0906));
}
