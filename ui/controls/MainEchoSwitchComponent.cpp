/*
 * Turns a press into an output mode by its horizontal position and hands it to the processor;
 * painting reads the mode back from there, so the component keeps no copy.
 */
#include "ui/controls/MainEchoSwitchComponent.h"

#include "processor/PluginProcessor.h"
#include "ui/controls/LeverSwitchPlate.h"
#include "ui/controls/PopupClick.h"

#include <algorithm>

QvMainEchoSwitchComponent::QvMainEchoSwitchComponent (NewProjectAudioProcessor& p) : processor (p) {}

QvMainEchoSwitchComponent::~QvMainEchoSwitchComponent() = default;

void QvMainEchoSwitchComponent::mouseDown (const juce::MouseEvent& e)
{
    // A popup click returns early, so opening the MIDI-learn menu leaves the routing as it was.
    if (isPopupClick (e))
    {
        processor.showMidiLearnPopupMenu ("consoleOutputMode", "Console Output Routing (MAIN/ENS/ECHO)", false);
        return;
    }

    processor.setConsoleOutputMode (leverSwitchZone (e.position.x, getWidth()));
    repaint();
}

LeverSwitchLook QvMainEchoSwitchComponent::lookFor (int mode)
{
    const int selected = std::clamp (mode, 0, 2);
    LeverSwitchLook look;
    look.leftLabel = "MAIN";
    look.middleLabel = "ENS";
    look.rightLabel = "ECHO";
    look.selectedLabel = selected;
    look.labelBoxWidth = 40.0f;
    look.caption = "MAIN / ECHO";
    look.captionSize = 6.5f;
    look.captionBoxWidth = 60.0f;
    // Mode 0 leans the lever to -0.62, mode 1 keeps it at 0 and mode 2 leans it to +0.62.
    look.leverAngle = 0.62f * static_cast<float> (selected - 1);
    return look;
}

void QvMainEchoSwitchComponent::paint (juce::Graphics& g)
{
    paintLeverSwitch (g, getLocalBounds().toFloat(), lookFor (processor.getConsoleOutputMode()));
}
