#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class NewProjectAudioProcessor;
struct LeverSwitchLook;

// The console output routing switch: MAIN, ENSEMBLE and ECHO across a lever plate.
// The editor owns it. Message thread only.
class QvMainEchoSwitchComponent : public juce::Component
{
public:
    explicit QvMainEchoSwitchComponent (NewProjectAudioProcessor& processor);
    ~QvMainEchoSwitchComponent() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // What the switch shows for an output mode (0 MAIN, 1 ENSEMBLE, 2 ECHO).
    static LeverSwitchLook lookFor (int mode);

private:
    NewProjectAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvMainEchoSwitchComponent)
};
