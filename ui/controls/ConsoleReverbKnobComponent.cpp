/*
 * Draws and operates one knob that serves two controls: the chorus depth in tribute mode,
 * otherwise the reverb switch and mix together. Positions run from 0 to 1, and in reverb mode the
 * stretch below kOffBelow means off. The processor holds the value: shownPosition() derives the
 * position from it, and mouse input goes back through applyNormalizedPosition(), so no second copy
 * can drift. The component itself keeps only the state of a drag and whether the host's gestures
 * are open.
 */
#include "ui/controls/ConsoleReverbKnobComponent.h"

#include "processor/PluginProcessor.h"
#include "ui/controls/ConsoleFonts.h"
#include "ui/controls/DialGeometry.h"
#include "ui/controls/PopupClick.h"
#include "ui/controls/ReverbKnobTravel.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kDragSpanPixels = 90.0f;  // 90 px upwards cover the whole travel
// A press within 6 px of the pivot has no useful angle, so it does not turn the knob.
constexpr float kPivotDeadZone = 6.0f;
// Both double-click values are knob positions; the reverb one still goes through mixForPosition(),
// so it is not the resulting mix.
constexpr float kDoubleClickReverb = 0.703f;
constexpr float kDoubleClickChorus = 0.64f;

// Both ends count as sweet. This picks the readout text only and leaves the depth alone.
bool isSweetChorus (float depth) noexcept
{
    return depth >= 0.58f && depth <= 0.70f;
}

void drawScrew (juce::Graphics& g, float x, float y, float diameter)
{
    g.fillEllipse (x, y, diameter, diameter);
}
} // namespace

QvConsoleReverbKnobComponent::QvConsoleReverbKnobComponent (NewProjectAudioProcessor& p) : processor (p) {}

QvConsoleReverbKnobComponent::~QvConsoleReverbKnobComponent()
{
    // A knob removed mid-drag must not leave the host's gestures open.
    closeGestures();
}

// Can be called at any time: the flag makes a second call do nothing, so each begin gets one end.
// The gestures end in the reverse order of their start.
void QvConsoleReverbKnobComponent::closeGestures()
{
    if (! gestureActive)
        return;
    gestureActive = false;
    processor.endGuiGesture ("reverbMix");
    processor.endGuiGesture ("reverbEnabled");
}

// Spreads the stretch from kOffBelow to 1 over the mix range: kOffBelow gives kMinMix, 1 gives
// kMinMix + kMixSpan. Below kOffBelow the result drops under kMinMix; the caller marks that case
// as off.
float QvConsoleReverbKnobComponent::mixForPosition (float p) noexcept
{
    return kMinMix + kMixSpan * std::min ((p - kOffBelow) / (1.0f - kOffBelow), 1.0f);
}

// The inverse of mixForPosition(), with the ends held. Off reads as 0 whatever the stored mix. A
// mix under the range reads as kOffBelow, the lowest position that still counts as on, and one
// above the range reads as 1.
float QvConsoleReverbKnobComponent::positionForReverb (bool on, float mix) noexcept
{
    if (! on)
        return 0.0f;
    const float q = (mix - kMinMix) / kMixSpan;
    if (q < 0.0f)
        return kOffBelow;
    return kOffBelow + (1.0f - kOffBelow) * std::min (q, 1.0f);
}

float QvConsoleReverbKnobComponent::shownPosition() const
{
    if (processor.kestroTributeMode)
        return std::clamp (static_cast<float> (processor.chorusMixDepth), 0.0f, 1.0f);
    return positionForReverb (processor.isReverbEnabled(), processor.getReverbMix());
}

// Callers may pass positions beyond the ends; the clamp here is what stops drags and wheel turns
// at the limits.
void QvConsoleReverbKnobComponent::applyNormalizedPosition (float p)
{
    p = std::clamp (p, 0.0f, 1.0f);
    if (processor.kestroTributeMode)
    {
        processor.setChorusMixDepth (p);
    }
    else
    {
        applyReverbKnobTravel (processor, p < kOffBelow, mixForPosition (p));
    }
    repaint();
}

void QvConsoleReverbKnobComponent::mouseDown (const juce::MouseEvent& e)
{
    // Handled before anything else, so the menu opens without starting a gesture or moving the
    // knob.
    if (isPopupClick (e))
    {
        processor.showMidiLearnPopupMenu ("reverbMix", "Console Reverb Level / Switch", false);
        return;
    }

    // One turn can change both the switch and the mix, so both gestures open together. The flag
    // keeps a second press from opening them twice.
    if (! gestureActive && ! processor.kestroTributeMode)
    {
        processor.beginGuiGesture ("reverbEnabled");
        processor.beginGuiGesture ("reverbMix");
        gestureActive = true;
    }

    dragStartY = e.position.y;
    positionAtPress = shownPosition();

    // Click to set: the angle around the pivot picks the position; near the pivot the press only grabs.
    const float dx = e.position.x - static_cast<float> (getWidth()) * 0.5f;
    const float dy = e.position.y - (static_cast<float> (getHeight()) * 0.5f - 2.0f);
    // The angle is 0 straight up and grows clockwise: a press 20 px right of the pivot at its
    // height gives atan2 (20, 0), a quarter turn. Adding the half travel moves the start of the
    // travel to 0, and dividing scales it to 0..1.
    if (std::hypot (dx, dy) > kPivotDeadZone)
    {
        const float p = (std::atan2 (dx, -dy) + DialGeometry::kKnobHalfTravel) / DialGeometry::kKnobTravel;
        applyNormalizedPosition (p);
        // Kept from the press, not read back: shownPosition() would give 0 for a spot in the off
        // stretch, and the drag would start from the wrong place.
        positionAtPress = std::clamp (p, 0.0f, 1.0f);
    }
}

void QvConsoleReverbKnobComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (isPopupClick (e))
        return;
    // Counted from the press and not added up step by step, so rounding cannot build up. Pressed
    // at 0.40 and moved 45 px up, the knob goes to 0.40 + 45 / 90 = 0.90.
    applyNormalizedPosition (positionAtPress + (dragStartY - e.position.y) / kDragSpanPixels);
}

void QvConsoleReverbKnobComponent::mouseUp (const juce::MouseEvent&)
{
    closeGestures();
}

// The presses of the double click have already turned the knob towards the pointer; this fixed
// position replaces theirs.
void QvConsoleReverbKnobComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    applyNormalizedPosition (processor.kestroTributeMode ? kDoubleClickChorus : kDoubleClickReverb);
}

void QvConsoleReverbKnobComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Re-applying the shown position would pull a mix above 0.70 (set from MIDI) down to 0.70.
    if (wheel.deltaY == 0.0f || ! std::isfinite (wheel.deltaY))
        return;
    // A deltaY of 0.25 moves the knob by 0.03. A NaN would pass through the clamp unchanged, hence
    // the finite test above.
    applyNormalizedPosition (shownPosition() + 0.12f * wheel.deltaY);
}

void QvConsoleReverbKnobComponent::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    // Sizes are designed for 68 x 46 and grow with the tighter side: 136 x 92 gives 2. Below 57 px
    // of height the scale stays 1, and it stops at 2.35.
    const float s = h >= 57.0f ? std::clamp (std::min (w / 68.0f, h / 46.0f), 1.0f, 2.35f) : 1.0f;
    const bool tribute = processor.kestroTributeMode;
    const float p = shownPosition();

    // The max keeps the panel from getting a negative size when the component is under 2 px.
    const juce::Rectangle<float> panel (1.0f, 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f));
    g.setColour (juce::Colour (tribute ? 0xff19120e : 0xff121316));
    g.fillRoundedRectangle (panel, 2.5f * s);
    g.setColour (juce::Colour (tribute ? 0xffb88642 : 0xff34373e));
    g.drawRoundedRectangle (panel, 2.5f * s, 0.95f * s);

    const float screw = 2.8f * s;
    g.setColour (juce::Colour (tribute ? 0xffd4a85c : 0xff9da3ad));
    drawScrew (g, panel.getX() + 3.0f * s, panel.getY() + 3.0f * s, screw);
    drawScrew (g, panel.getRight() - 3.0f * s - screw, panel.getY() + 3.0f * s, screw);
    drawScrew (g, panel.getX() + 3.0f * s, panel.getBottom() - 3.0f * s - screw, screw);
    drawScrew (g, panel.getRight() - 3.0f * s - screw, panel.getBottom() - 3.0f * s - screw, screw);

    // The knob sits above the panel's centre to leave room for the text line at the bottom.
    const juce::Point<float> k (panel.getCentreX(), panel.getCentreY() - 5.0f * s);
    const float R = 11.5f * s;
    const float a = DialGeometry::knobAngle (p);
    juce::String text;

    if (tribute)
    {
        const int boxW = juce::roundToInt (24.0f * s);
        const int boxH = juce::roundToInt (10.0f * s);
        // The side legends share this top edge, so they stand level with each other beside the
        // knob.
        const int legendTop = juce::roundToInt (k.y - 0.4f * static_cast<float> (boxH));
        g.setColour (juce::Colour (0xfff2d59b));
        g.setFont (ConsoleFonts::bold (6.8f * s));
        g.drawText ("'55", juce::Rectangle<int> (juce::roundToInt (k.x - R - 3.0f * s) - boxW, legendTop, boxW, boxH),
                    juce::Justification::centredRight, false);
        g.drawText ("C3", juce::Rectangle<int> (juce::roundToInt (k.x - 0.5f * static_cast<float> (boxW)), juce::roundToInt (k.y - R - s) - boxH, boxW, boxH),
                    juce::Justification::centred, false);
        g.drawText ("VIB", juce::Rectangle<int> (juce::roundToInt (k.x + R + 3.0f * s), legendTop, boxW, boxH),
                    juce::Justification::centredLeft, false);

        // The cap is built from the pointer's angle, so its corners turn with the knob; 22.5
        // degrees is half the step between two corners of an octagon.
        const auto cap = DialGeometry::octagon (k, R, a + juce::degreesToRadians (22.5f));
        g.setColour (juce::Colours::black.withAlpha (0.8f));
        // Shadow first, shifted down and right, so the cap drawn next covers all but its edge.
        g.fillPath (cap, juce::AffineTransform::translation (0.8f * s, 1.8f * s));
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a281e), k.x - 0.6f * R, k.y - 0.6f * R, juce::Colour (0xff120b08),
                                                 k.x + 0.6f * R, k.y + 0.6f * R, false));
        g.fillPath (cap);
        g.setColour (juce::Colour (0xffc89648));
        g.strokePath (cap, juce::PathStrokeType (0.9f * s));
        g.setColour (juce::Colour (0xffffedc4));
        g.drawLine (juce::Line<float> (k, DialGeometry::pointOnDial (k, R - 2.2f * s, a)), 1.8f * s);

        const float depth = std::clamp (static_cast<float> (processor.chorusMixDepth), 0.0f, 1.0f);
        // A depth of 0.64 reads "CHORUS: SWEET", one of 0.45 reads "CHORUS: 45%".
        text = isSweetChorus (depth) ? juce::String ("CHORUS: SWEET") : "CHORUS: " + juce::String (std::lround (depth * 100.0f)) + "%";
        g.setColour (juce::Colour (0xffffe6b5));
        g.setFont (ConsoleFonts::bold (7.2f * s));
    }
    else
    {
        const bool on = processor.isReverbEnabled();
        g.setColour (juce::Colours::black.withAlpha (0.75f));
        g.fillEllipse (DialGeometry::circleBox (k.translated (0.0f, 3.0f * s), R + s));
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2e3138), k.x - 0.6f * R, k.y - 0.6f * R, juce::Colour (0xff0b0c0e),
                                                 k.x + 0.6f * R, k.y + 0.6f * R, false));
        g.fillEllipse (DialGeometry::circleBox (k, R));
        g.setColour (juce::Colour (on ? 0xff8a7a60 : 0xff454850));
        g.drawEllipse (DialGeometry::circleBox (k, R), 0.9f * s);
        g.setColour (juce::Colour (on ? 0xfff0ead8 : 0xff8a8e96));
        g.drawLine (juce::Line<float> (k, DialGeometry::pointOnDial (k, R - 2.0f * s, a)), 1.8f * s);

        // The percentage needs a scale above 1.25, so more than 85 px of width and 57.5 px of
        // height. It shows the processor's mix, not the knob position: a mix above the knob's
        // range reads true while the pointer rests at its end.
        if (! on)
            text = "REVERB OFF";
        else if (s > 1.25f)
            text = "REVERB ON (" + juce::String (std::lround (processor.getReverbMix() * 100.0f)) + "%)";
        else
            text = "REVERB ON";
        g.setColour (juce::Colour (0xffe4eaf2));
        g.setFont (ConsoleFonts::bold (7.4f * s));
    }

    const int textLeft = static_cast<int> (panel.getX() + 4.0f);
    const int textRight = static_cast<int> (panel.getRight() - 4.0f);
    const int textHeight = juce::roundToInt (11.0f * s);
    const int textBottom = static_cast<int> (panel.getBottom()) - 3;
    // The text stays on one line and is squeezed sideways, down to the given factor, before it is
    // cut short. The max guards against a negative width on a narrow panel.
    g.drawFittedText (text, { textLeft, textBottom - textHeight, std::max (textRight - textLeft, 0), textHeight },
                      juce::Justification::centred, 1, tribute ? 0.72f : 0.75f);
}
