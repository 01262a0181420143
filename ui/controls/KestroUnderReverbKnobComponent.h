#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class NewProjectAudioProcessor;

// The small under-mount reverb knob of the tribute console: its lowest part of travel switches the
// spring reverb off, the rest sets its mix from 0 to 0.55. The editor owns it and shows it only in
// the tribute console. Message thread only.
class QvKestroUnderReverbKnobComponent : public juce::Component
{
public:
    explicit QvKestroUnderReverbKnobComponent (NewProjectAudioProcessor& processor);
    ~QvKestroUnderReverbKnobComponent() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    // The knob position that shows the processor's current state.
    float shownPosition() const;

    static constexpr float kOffBelow = 0.06f;
    static constexpr float kMaxMix = 0.55f;
    static float mixForPosition (float p) noexcept;
    static float positionForReverb (bool on, float mix) noexcept;

private:
    void applyPosition (float p);

    NewProjectAudioProcessor& processor;
    float dragStartY = 0.0f;
    float positionAtPress = 0.35f;
    bool pressOpen = false;  // a press has requested the reverb gestures and not yet been released

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvKestroUnderReverbKnobComponent)
};
