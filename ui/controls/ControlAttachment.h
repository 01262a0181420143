#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class NewProjectAudioProcessor;

// How a control's edits of one parameter reach the organ: a gesture's start, each value (normalised) and its end, all
// on the message thread. The organ takes them as its own edits and tells the host inside the control's gesture.
struct ControlEdits
{
    std::function<void()> begin;
    std::function<void (float)> set;
    std::function<void()> end;

    static ControlEdits ofOrgan (NewProjectAudioProcessor& organ, const char* parameterId);
};

// A control's link to one parameter: the control follows the parameter (on the message thread, as the framework's
// attachment does), and its edits go through ControlEdits instead of to the parameter itself, where the organ would
// hear them as a host's. A gesture the control leaves open ends when the attachment goes.
class ControlAttachment
{
public:
    ControlAttachment (juce::RangedAudioParameter& parameter, ControlEdits edits, std::function<void (float)> onParameterChanged);
    ~ControlAttachment();

    void sendInitialUpdate() { follower.sendInitialUpdate(); }
    // Values in the parameter's own units; a value the parameter already holds is not sent.
    void beginGesture();
    void setValueAsPartOfGesture (float value);
    void endGesture();
    void setValueAsCompleteGesture (float value);

private:
    bool changes (float value, float& normalised) const;

    juce::RangedAudioParameter& parameter;
    ControlEdits edits;
    juce::ParameterAttachment follower;  // its listening half only
    bool gestureOpen = false;

    JUCE_DECLARE_NON_COPYABLE (ControlAttachment)
};

// A slider on a parameter, set up as the framework's slider attachment sets it up (range, texts, double-click value),
// its drags a gesture each.
class SliderControlAttachment : private juce::Slider::Listener
{
public:
    SliderControlAttachment (juce::RangedAudioParameter& parameter, juce::Slider& slider, ControlEdits edits);
    ~SliderControlAttachment() override;

    void sendInitialUpdate() { attachment.sendInitialUpdate(); }

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override { attachment.beginGesture(); }
    void sliderDragEnded (juce::Slider*) override { attachment.endGesture(); }

    juce::Slider& slider;
    ControlAttachment attachment;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE (SliderControlAttachment)
};
