#include "ui/editor/PluginEditor.h"

void NewProjectAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    if (creditsVisible)
    {
        paintCreditsCard (g);
        return;
    }
    if (guideVisible && guideAlpha > 0.005f)
        paintStartupGuide (g);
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
