/*
 * Turns pointer and wheel input into a choice among six dial positions and draws the dial from the
 * processor's current mode. Presses and drags go from a pointer angle to a slot, and selectSlot
 * translates the slot into a mode for the processor. Painting and the wheel go the other way, from
 * mode to slot, so the knob holds no copy of the selection. Its one piece of state is the flag for
 * an open host gesture, which a press sets and the release or the destructor clears.
 */
#include "ui/controls/VibratoKnobComponent.h"

#include "processor/PluginProcessor.h"
#include "ui/controls/ConsoleFonts.h"
#include "ui/controls/DialGeometry.h"
#include "ui/controls/PopupClick.h"

#include <algorithm>
#include <cmath>

namespace
{
// Bounds the indexes into the label, angle and mode tables, so those must all keep the same
// length.
constexpr int kNumSlots = static_cast<int> (QvVibratoKnobComponent::kLabels.size());
constexpr const char* kParamId = "vibratoMode";
} // namespace

QvVibratoKnobComponent::QvVibratoKnobComponent (NewProjectAudioProcessor& p) : processor (p) {}

QvVibratoKnobComponent::~QvVibratoKnobComponent()
{
    // A knob removed mid-drag must not leave the host's gesture open.
    if (gestureActive)
    {
        gestureActive = false;
        processor.endGuiGesture (kParamId);
    }
}

int QvVibratoKnobComponent::slotForPointer (juce::Point<float> pointer, float width, float height) noexcept
{
    // The pivot is the widget's centre moved 2 px down, not the drawn cap's centre.
    const float pivotX = width * 0.5f;
    const float pivotY = height * 0.5f + 2.0f;
    // With x first and y negated, the angle is 0 straight up and grows clockwise, in degrees from
    // -180 to 180.
    const float angle = juce::radiansToDegrees (std::atan2 (pointer.x - pivotX, -(pointer.y - pivotY)));
    // Spreads -75 to 75 degrees over the slots, 30 degrees apart, and sends angles beyond that to
    // the end slots. At 47 degrees t is 0.813, which times 5 rounds to slot 4. Straight up gives
    // 2.5, which rounds to slot 3.
    const float t = std::clamp ((angle + 75.0f) / 150.0f, 0.0f, 1.0f);
    return std::clamp (static_cast<int> (std::lround (t * static_cast<float> (kNumSlots - 1))), 0, kNumSlots - 1);
}

int QvVibratoKnobComponent::currentSlot() const
{
    // Modes are numbered V1 to V3 and then C1 to C3, while the dial alternates them: mode 3 sits
    // in slot 1. The clamp keeps an out-of-range index inside the table.
    return kModeToDialSlot[static_cast<size_t> (std::clamp (processor.getVibratoModeIndex(), 0, kNumSlots - 1))];
}

void QvVibratoKnobComponent::selectSlot (int slot)
{
    // kDialSlotToMode must stay the exact inverse of kModeToDialSlot, or the dial would show a
    // different slot from the one picked.
    processor.setVibratoModeIndex (kDialSlotToMode[static_cast<size_t> (std::clamp (slot, 0, kNumSlots - 1))]);
    repaint();
}

void QvVibratoKnobComponent::mouseDown (const juce::MouseEvent& e)
{
    // A menu press returns before a gesture is opened, so its release finds nothing to end.
    if (isPopupClick (e))
    {
        processor.showMidiLearnPopupMenu (kParamId, "Vibrato/Chorus Selector (V1..C3)", false);
        return;
    }

    if (! gestureActive)
    {
        // The gesture opens before the first slot is written, so the press itself belongs to it;
        // the flag keeps begin and end calls paired.
        processor.beginGuiGesture (kParamId);
        gestureActive = true;
    }

    selectSlot (slotForPointer (e.position, static_cast<float> (getWidth()), static_cast<float> (getHeight())));
}

void QvVibratoKnobComponent::mouseDrag (const juce::MouseEvent& e)
{
    // The distance is measured from the press, so a drag that comes back within 7 px keeps the
    // last slot it chose. Holding Ctrl also suspends the selection.
    if (isPopupClick (e) || e.getDistanceFromDragStart() < kDragThresholdPixels)
        return;

    selectSlot (slotForPointer (e.position, static_cast<float> (getWidth()), static_cast<float> (getHeight())));
}

void QvVibratoKnobComponent::mouseUp (const juce::MouseEvent&)
{
    if (! gestureActive)
        return;
    gestureActive = false;
    processor.endGuiGesture (kParamId);
}

void QvVibratoKnobComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    int step = 0;
    if (wheel.deltaY > 0.0f)
        step = 1;  // wheel up: one position clockwise
    else if (wheel.deltaY < 0.0f)
        step = -1;
    else
        return;

    // The step is taken in dial order, not mode order: up from V-1 (mode 0) gives C-1 (mode 3).
    // The size of the wheel movement does not matter, and the ends stop instead of wrapping round.
    selectSlot (std::clamp (currentSlot() + step, 0, kNumSlots - 1));
}

void QvVibratoKnobComponent::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    const float m = std::min (w, h);
    // Drawing lengths stay at base size up to 64 px and then follow m / 56, up to 3.2. At 112 px s
    // is 2, the cap radius 28 and the labels sit at radius 42.4.
    const float s = m > 64.0f ? std::clamp (m / 56.0f, 1.0f, 3.2f) : 1.0f;
    const juce::Point<float> c (w * 0.5f, h * 0.5f);
    const juce::Point<float> k (c.x, c.y + 4.0f * s);
    const float R = m / 4.0f;

    const float side = std::max (m - 2.0f * s, 0.0f);
    const juce::Rectangle<float> panel (c.x - side * 0.5f, c.y - side * 0.5f, side, side);
    g.setColour (juce::Colour (0xff121316));
    g.fillRoundedRectangle (panel, 2.5f * s);
    g.setColour (juce::Colour (0xff2f3238));
    g.drawRoundedRectangle (panel, 2.5f * s, 0.9f * s);

    // Either manual's vibrato lights the label; with both off the current slot is still marked, in
    // pale colours.
    const bool lit = processor.isVibratoEnabled() || processor.isVibratoLowerEnabled();
    const int current = currentSlot();

    g.setFont (ConsoleFonts::bold (6.6f * s));
    for (int i = 0; i < kNumSlots; ++i)
    {
        const float angle = juce::degreesToRadians (kAnglesDeg[static_cast<size_t> (i)]);
        const auto centre = DialGeometry::pointOnDial (k, R + 7.2f * s, angle);
        const int boxW = juce::roundToInt (20.0f * s);
        const int boxH = juce::roundToInt (9.0f * s);
        const auto box = juce::Rectangle<int> (boxW, boxH).withCentre (centre.roundToInt());

        if (i == current)
        {
            g.setColour (juce::Colour (lit ? 0xffe89b32 : 0xffb8b0a0));
            g.fillRect (centre.x - 5.5f * s, centre.y + 3.8f * s, 11.0f * s, 1.1f * s);
            g.setColour (juce::Colour (lit ? 0xffffe2a8 : 0xfffff9ed));
        }
        else
        {
            g.setColour (juce::Colour (0xffa39c90));
        }
        g.drawText (kLabels[static_cast<size_t> (i)], box, juce::Justification::centred, false);
    }

    g.setColour (juce::Colours::black.withAlpha (0.75f));
    // This shadow is painted before the cap, so only the part that sticks out below it remains
    // visible.
    g.fillEllipse (DialGeometry::circleBox (k.translated (0.0f, 2.3f * s), R + 0.8f * s));

    const auto cap = DialGeometry::octagon (k, R, juce::degreesToRadians (22.5f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3c3f46), k.x - R, k.y - R, juce::Colour (0xff0e0f12), k.x + R, k.y + R, false));
    g.fillPath (cap);
    g.setColour (juce::Colour (0xff646870));
    g.strokePath (cap, juce::PathStrokeType (0.9f * s));

    const float hubR = 0.72f * R;
    const auto hub = DialGeometry::circleBox (k, hubR);
    g.setColour (juce::Colour (0xff181a1f));
    g.fillEllipse (hub);
    g.setColour (juce::Colour (0xff4a4e57));
    g.drawEllipse (hub, 0.8f * s);

    const int wordLeft = static_cast<int> (hub.getX() + 1.0f);
    const int wordRight = static_cast<int> (hub.getRight() - 1.0f);
    // The word stays 1 px inside the hub on both sides, and the max prevents a negative width on a
    // very small knob.
    const juce::Rectangle<int> wordBox (wordLeft, static_cast<int> (k.y - 3.2f * s), std::max (wordRight - wordLeft, 0),
                                        juce::roundToInt (7.5f * s));
    g.setColour (juce::Colour (0xfff5efe0));
    g.setFont (ConsoleFonts::bold (5.6f * s));
    g.drawFittedText ("VIBRATO", wordBox, juce::Justification::centred, 1, 0.72f);

    // Uses the same angle table as the labels, so the line points at the highlighted one. It is
    // drawn after the hub because it starts inside it, at 0.68 of the hub's radius.
    const float pointerAngle = juce::degreesToRadians (kAnglesDeg[static_cast<size_t> (current)]);
    g.setColour (juce::Colour (0xfffaf2dc));
    g.drawLine (juce::Line<float> (DialGeometry::pointOnDial (k, 0.68f * hubR, pointerAngle),
                                   DialGeometry::pointOnDial (k, R - 0.6f * s, pointerAngle)),
                1.8f * s);
}
