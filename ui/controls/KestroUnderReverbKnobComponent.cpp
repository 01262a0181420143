/*
 * Turns mouse movement into the on/off state and mix of the processor's reverb, and draws the knob
 * from those same two values. A press opens both host gestures and records the pointer height and
 * knob position; each drag works from that record through applyPosition, and the release closes
 * the gestures. The position is not stored as the knob's own state: shownPosition derives it from
 * the processor again for each paint, press and wheel step.
 */
#include "ui/controls/KestroUnderReverbKnobComponent.h"

#include "processor/PluginProcessor.h"
#include "ui/controls/ConsoleFonts.h"
#include "ui/controls/DialGeometry.h"
#include "ui/controls/PopupClick.h"
#include "ui/controls/ReverbKnobTravel.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kDragSpanPixels = 75.0f;  // 75 px upwards cover the whole travel
constexpr float kDoubleClickMix = 0.14f;

void endReverbGestures (NewProjectAudioProcessor& processor)
{
    processor.endGuiGesture ("reverbMix");
    processor.endGuiGesture ("reverbEnabled");
}
} // namespace

QvKestroUnderReverbKnobComponent::QvKestroUnderReverbKnobComponent (NewProjectAudioProcessor& p) : processor (p) {}

QvKestroUnderReverbKnobComponent::~QvKestroUnderReverbKnobComponent()
{
    // A knob removed mid-drag must not leave the host's gestures open.
    if (pressOpen)
        endReverbGestures (processor);
}

// The travel above the off zone is stretched over the whole mix range: position 0.53 lies halfway
// between 0.06 and 1, giving 0.55 * 0.5 = 0.275. Positions within the off zone clamp to a mix of
// 0.
float QvKestroUnderReverbKnobComponent::mixForPosition (float p) noexcept
{
    return kMaxMix * std::clamp ((p - kOffBelow) / (1.0f - kOffBelow), 0.0f, 1.0f);
}

float QvKestroUnderReverbKnobComponent::positionForReverb (bool on, float mix) noexcept
{
    if (! on)
        return 0.0f;
    return std::clamp (mix / kMaxMix * (1.0f - kOffBelow) + kOffBelow, 0.0f, 1.0f);
}

float QvKestroUnderReverbKnobComponent::shownPosition() const
{
    return positionForReverb (processor.isReverbEnabled(), processor.getReverbMix());
}

void QvKestroUnderReverbKnobComponent::applyPosition (float p)
{
    p = std::clamp (p, 0.0f, 1.0f);
    // The comparison is strict, so position 0.06 itself is on with a mix of 0. From off, at
    // position 0, a drag has to climb about 0.06 * 75 = 4.5 px before the reverb switches on.
    applyReverbKnobTravel (processor, p < kOffBelow, mixForPosition (p));
    repaint();
}

void QvKestroUnderReverbKnobComponent::mouseDown (const juce::MouseEvent& e)
{
    if (isPopupClick (e))
    {
        processor.showMidiLearnPopupMenu ("reverbMix", "Philly '56 Under-Mount Reverb Knob", false);
        return;
    }

    // Requested on every press: the processor opens each gesture only once.
    processor.beginGuiGesture ("reverbEnabled");
    processor.beginGuiGesture ("reverbMix");
    pressOpen = true;
    dragStartY = e.position.y;
    // Each drag adds the whole distance since the press to this fixed start, so rounding cannot
    // build up from one event to the next.
    positionAtPress = shownPosition();
}

void QvKestroUnderReverbKnobComponent::mouseDrag (const juce::MouseEvent& e)
{
    // A popup press leaves mouseDown before a start point is stored, so its drag would work from
    // the values of an earlier press.
    if (isPopupClick (e))
        return;
    applyPosition (positionAtPress + (dragStartY - e.position.y) / kDragSpanPixels);
}

void QvKestroUnderReverbKnobComponent::mouseUp (const juce::MouseEvent&)
{
    // Every release ends both gestures; the processor closes only those that are open.
    pressOpen = false;
    endReverbGestures (processor);
}

void QvKestroUnderReverbKnobComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    processor.setReverbEnabled (true);
    processor.setReverbMix (kDoubleClickMix);
    repaint();
}

void QvKestroUnderReverbKnobComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Re-applying the shown position would pull a mix above 0.55 (set elsewhere) down to 0.55.
    if (wheel.deltaY == 0.0f || ! std::isfinite (wheel.deltaY))
        return;
    applyPosition (shownPosition() + 0.1f * wheel.deltaY);
}

void QvKestroUnderReverbKnobComponent::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    const bool on = processor.isReverbEnabled();

    const juce::Rectangle<float> plate (2.0f, 1.0f, std::max (w - 4.0f, 0.0f), std::max (h - 3.0f, 0.0f));
    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.fillRoundedRectangle (plate.translated (0.0f, 1.8f), 3.0f);
    g.setColour (juce::Colour (0xff1c1410));
    g.fillRoundedRectangle (plate, 3.0f);
    g.setColour (juce::Colour (0xffb88642));
    g.drawRoundedRectangle (plate, 3.0f, 0.9f);

    const juce::Point<float> k (plate.getCentreX(), plate.getY() + 12.5f);
    constexpr float radius = 8.5f;
    const auto knob = DialGeometry::circleBox (k, radius);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a281e), knob.getX(), knob.getY(), juce::Colour (0xff120b08),
                                             knob.getRight(), knob.getBottom(), false));
    g.fillEllipse (knob);
    g.setColour (juce::Colour (on ? 0xffd4a359 : 0xff5c4838));
    g.drawEllipse (knob, 0.85f);
    const float angle = DialGeometry::knobAngle (shownPosition());
    g.setColour (juce::Colour (on ? 0xffffedc4 : 0xff8a7e72));
    g.drawLine (juce::Line<float> (k, DialGeometry::pointOnDial (k, 7.0f, angle)), 1.7f);

    const auto textBox = juce::Rectangle<float> (plate.getX() + 2.0f, plate.getBottom() - 1.0f - 10.0f,
                                                 std::max (plate.getWidth() - 4.0f, 0.0f), 10.0f);
    g.setColour (juce::Colour (on ? 0xffffe6b5 : 0xffb5a490));
    g.setFont (ConsoleFonts::bold (7.2f));
    g.drawFittedText ("REVERB", textBox.toNearestInt(), juce::Justification::centred, 1, 0.75f);
}
