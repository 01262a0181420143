/*
 * Carries edits from a control to the organ through three callbacks, and parameter changes back to
 * the control through the follower. A slider's drag start opens the gesture, its value changes are
 * sent while they differ from the parameter, and its drag end closes the gesture. gestureOpen
 * keeps begin and end paired, and ignoreCallbacks stops a value that came from the parameter from
 * going back as an edit.
 */
#include "ui/controls/ControlAttachment.h"

#include "processor/PluginProcessor.h"

ControlEdits ControlEdits::ofOrgan (NewProjectAudioProcessor& organ, const char* parameterId)
{
    // The callbacks hold the organ by reference and the id as a bare pointer, so both must outlive
    // them; a string literal suits the id.
    return { [&organ, parameterId] { organ.beginGuiGesture (parameterId); },
             [&organ, parameterId] (float normalised) { organ.setParamNormalizedRT (parameterId, normalised); },
             [&organ, parameterId] { organ.endGuiGesture (parameterId); } };
}

ControlAttachment::ControlAttachment (juce::RangedAudioParameter& p, ControlEdits e, std::function<void (float)> onParameterChanged)
    : parameter (p), edits (std::move (e)), follower (p, std::move (onParameterChanged), nullptr)
{
}

ControlAttachment::~ControlAttachment()
{
    // A control removed mid-drag (an editor closed during it) must not leave the host waiting for the gesture's end.
    endGesture();
}

bool ControlAttachment::changes (float value, float& normalised) const
{
    normalised = parameter.convertTo0to1 (value);
    return parameter.getValue() != normalised;
}

void ControlAttachment::beginGesture()
{
    if (gestureOpen)
        return;
    gestureOpen = true;
    edits.begin();
}

void ControlAttachment::setValueAsPartOfGesture (float value)
{
    float normalised = 0.0f;
    if (changes (value, normalised))
        edits.set (normalised);
}

void ControlAttachment::endGesture()
{
    if (! gestureOpen)
        return;
    // Cleared before the callback runs, so an endGesture() reached from inside it sends no second
    // end.
    gestureOpen = false;
    edits.end();
}

void ControlAttachment::setValueAsCompleteGesture (float value)
{
    float normalised = 0.0f;
    if (! changes (value, normalised))
        return;
    // Only a gesture opened here is closed here: during a drag the value joins the open gesture,
    // which has to last until the drag ends.
    const bool opened = ! gestureOpen;
    beginGesture();
    edits.set (normalised);
    if (opened)
        endGesture();
}

SliderControlAttachment::SliderControlAttachment (juce::RangedAudioParameter& param, juce::Slider& s, ControlEdits edits)
    : slider (s),
      attachment (param,
                  std::move (edits),
                  [this] (float value)
                  {
                      // The notification must be synchronous: the flag is restored when this
                      // lambda returns, so a later notification would find it false in
                      // sliderValueChanged() and echo the value to the organ.
                      const juce::ScopedValueSetter<bool> ignore (ignoreCallbacks, true);
                      slider.setValue (value, juce::sendNotificationSync);
                  })
{
    slider.valueFromTextFunction = [&param] (const juce::String& text) { return (double) param.convertFrom0to1 (param.getValueForText (text)); };
    slider.textFromValueFunction = [&param] (double value) { return param.getText (param.convertTo0to1 ((float) value), 0); };
    slider.setDoubleClickReturnValue (true, param.convertFrom0to1 (param.getDefaultValue()));

    // The slider's range is the parameter's, skew and snapping included, at whatever ends the slider is given.
    const auto range = param.getNormalisableRange();
    const auto within = [range] (double start, double end)
    {
        auto atEnds = range;
        atEnds.start = (float) start;
        atEnds.end = (float) end;
        return atEnds;
    };
    juce::NormalisableRange<double> sliderRange {
        (double) range.start, (double) range.end,
        [within] (double start, double end, double normalised) { return (double) within (start, end).convertFrom0to1 ((float) normalised); },
        [within] (double start, double end, double mapped) { return (double) within (start, end).convertTo0to1 ((float) mapped); },
        [within] (double start, double end, double mapped) { return (double) within (start, end).snapToLegalValue ((float) mapped); }
    };
    sliderRange.interval = range.interval;
    sliderRange.skew = range.skew;
    sliderRange.symmetricSkew = range.symmetricSkew;
    slider.setNormalisableRange (sliderRange);

    // The slider takes the parameter's value before addListener(), so this first update cannot be
    // mistaken for an edit.
    attachment.sendInitialUpdate();
    slider.valueChanged();
    slider.addListener (this);
}

SliderControlAttachment::~SliderControlAttachment()
{
    slider.removeListener (this);
}

void SliderControlAttachment::sliderValueChanged (juce::Slider*)
{
    if (! ignoreCallbacks)
        attachment.setValueAsPartOfGesture ((float) slider.getValue());
}
