#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class NewProjectAudioProcessor;

// The console's reverb switch and level knob: the lowest part of its travel switches the spring
// reverb off, the rest sets its mix from 0.05 to 0.70. In the tribute console the same knob sets
// the chorus mix depth and is drawn as a vintage chorus control. The editor owns it.
// Message thread only.
class QvConsoleReverbKnobComponent : public juce::Component
{
public:
    explicit QvConsoleReverbKnobComponent (NewProjectAudioProcessor& processor);
    ~QvConsoleReverbKnobComponent() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    // Sets the state a knob position 0..1 stands for, then repaints.
    void applyNormalizedPosition (float p);

    // The knob position that shows the processor's current state.
    float shownPosition() const;

    // Knob positions of the reverb states outside the tribute console.
    static constexpr float kOffBelow = 0.08f;
    static constexpr float kMinMix = 0.05f;
    static constexpr float kMixSpan = 0.65f;
    static float mixForPosition (float p) noexcept;
    static float positionForReverb (bool on, float mix) noexcept;

private:
    NewProjectAudioProcessor& processor;
    float dragStartY = 0.0f;
    float positionAtPress = 0.5f;
    bool gestureActive = false;  // the host gestures on "reverbEnabled" and "reverbMix" are open

    void closeGestures();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvConsoleReverbKnobComponent)
};
