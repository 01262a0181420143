#include "ui/editor/PluginEditor.h"

void NewProjectAudioProcessorEditor::paintExpanderMode (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0a0705));
}

void NewProjectAudioProcessorEditor::resizedExpanderMode()
{
    const int W = getWidth();
    const int H = getHeight();
    const int header = std::min (H - 12, 48);
    const int t = 4 + header + std::min (H - 12 - header, 6);
    const int h = H - 12 - header - std::min (H - 12 - header, 6);
    const juce::Rectangle<int> drawerArea (24, t + 122, W - 48, h - 130);
    if (openLidDeck != nullptr)
        openLidDeck->setBounds (drawerArea);
    luthierDeck->setBounds (drawerArea);
}
