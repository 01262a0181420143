#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class NewProjectAudioProcessor;
struct LeverSwitchLook;

// The rotary cabinet's half-moon switch: CHORALE, STOP and TREMOLO across a lever plate; choosing
// a running speed also switches the cabinet on. In the tribute console it is a two-position
// OFF/COAST and TREMOLO switch labelled "ROTARY RC-3". The editor owns it. Message thread only.
class QvHalfMoonSwitchComponent : public juce::Component
{
public:
    explicit QvHalfMoonSwitchComponent (NewProjectAudioProcessor& processor);
    ~QvHalfMoonSwitchComponent() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // What the switch shows for a speed index (0 stop, 1 slow, 2 fast) and cabinet state.
    static LeverSwitchLook lookFor (int speed, bool cabinetOn, bool tribute);

private:
    NewProjectAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvHalfMoonSwitchComponent)
};
