/*
 * Turns a click on the lever plate into a rotary speed and draws the plate from the processor's
 * state. The switch keeps no position of its own: mouseDown() writes speed and cabinet state to
 * the processor and asks for a repaint, and paint() reads them back through lookFor().
 */
#include "ui/controls/HalfMoonSwitchComponent.h"

#include "processor/PluginProcessor.h"
#include "ui/controls/LeverSwitchPlate.h"
#include "ui/controls/PopupClick.h"

namespace
{
constexpr int kStop = 0;
constexpr int kSlow = 1;
constexpr int kFast = 2;
constexpr float kLeverSide = 0.62f;
} // namespace

QvHalfMoonSwitchComponent::QvHalfMoonSwitchComponent (NewProjectAudioProcessor& p) : processor (p) {}

QvHalfMoonSwitchComponent::~QvHalfMoonSwitchComponent() = default;

void QvHalfMoonSwitchComponent::mouseDown (const juce::MouseEvent& e)
{
    if (isPopupClick (e))
    {
        // The early return keeps a click meant for the menu from also moving the switch.
        processor.showMidiLearnPopupMenu ("rotarySpeed", "Rotary Half-Moon Switch (Chorale/Stop/Tremolo)", true);
        return;
    }

    switch (leverSwitchZone (e.position.x, getWidth()))
    {
        // The left zone switches the cabinet on even where it then selects stop, as a plain click
        // in the tribute console does.
        case 0:
            if (! processor.isRotaryEnabled())
                processor.setRotaryEnabled (true);
            // The tribute cabinet coasts to a stop on its slow side; Shift still reaches CHORALE.
            processor.setRotarySpeedIndex (processor.kestroTributeMode && ! e.mods.isShiftDown() ? kStop : kSlow);
            break;
        case 1:
            // Stopping leaves the cabinet's on/off state as it was.
            processor.setRotarySpeedIndex (kStop);
            break;
        default:
            if (! processor.isRotaryEnabled())
                processor.setRotaryEnabled (true);
            processor.setRotarySpeedIndex (kFast);
            break;
    }
    repaint();
}

LeverSwitchLook QvHalfMoonSwitchComponent::lookFor (int speed, bool cabinetOn, bool tribute)
{
    LeverSwitchLook look;
    look.rightLabel = "TREMOLO";
    look.labelBoxWidth = 48.0f;
    look.selectedColour = juce::Colour (cabinetOn ? 0xffffe2b0 : 0xffc8bdb0);
    look.captionSize = 6.8f;
    look.captionBoxWidth = 64.0f;
    look.knobOutline = juce::Colour (cabinetOn ? 0xff8a6548 : 0xff4d3b30);

    if (tribute)
    {
        look.leftLabel = "OFF/COAST";
        // Two positions only: any speed but fast shows as the left one, so slow, chosen with
        // Shift, looks the same as stop.
        look.selectedLabel = speed == kFast ? 2 : 0;
        look.leverAngle = speed == kFast ? kLeverSide : -kLeverSide;
        look.caption = "ROTARY RC-3";
        look.captionColour = juce::Colour (cabinetOn ? 0xfff7d288 : 0xff94897e);
        look.plateOutline = juce::Colour (0xffb88642);
    }
    else
    {
        look.leftLabel = "CHORALE";
        // Label 0 is the left one and 2 the right; -1 selects neither. Speed 0 therefore gives no
        // selected label and an upright lever, while speed 1 gives label 0 and -0.62.
        look.selectedLabel = speed == kSlow ? 0 : (speed == kFast ? 2 : -1);
        look.leverAngle = speed == kSlow ? -kLeverSide : (speed == kFast ? kLeverSide : 0.0f);
        look.caption = "ROTARY";
        look.captionColour = juce::Colour (cabinetOn ? 0xffe8dccb : 0xff94897e);
    }
    return look;
}

void QvHalfMoonSwitchComponent::paint (juce::Graphics& g)
{
    paintLeverSwitch (g, getLocalBounds().toFloat(),
                      lookFor (processor.getRotarySpeedIndex(), processor.isRotaryEnabled(), processor.kestroTributeMode));
}
