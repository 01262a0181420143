/*
 * Draws a plate with a lever and tells which of three zones a press falls in. Neither function
 * keeps state: the caller passes in the look, lever angle included, and acts on the zone itself.
 * The drawing fits a plate area into the bounds, derives one scale factor from its height for the
 * fixed measures, and paints from back to front, so the lever covers the caption where they
 * overlap.
 */
#include "ui/controls/LeverSwitchPlate.h"

#include "ui/controls/ConsoleFonts.h"

#include <algorithm>
#include <cmath>

// A width below 2 counts as 1, which rules out a division by zero. Positions left of the widget
// give zone 0 and those beyond its right edge zone 2.
int leverSwitchZone (float x, int width) noexcept
{
    const float w = width < 2 ? 1.0f : static_cast<float> (width);
    const float r = x / w;
    if (r < 0.36f)
        return 0;
    if (r > 0.64f)
        return 2;
    return 1;
}

void paintLeverSwitch (juce::Graphics& g, juce::Rectangle<float> bounds, const LeverSwitchLook& look)
{
    // A tall widget keeps the plate's proportions: an area 0.4 of the width high, centred.
    auto area = bounds;
    if (area.getHeight() > 0.4f * area.getWidth())
        area = area.withSizeKeepingCentre (area.getWidth(), 0.4f * area.getWidth());

    const float hArea = area.getHeight();
    // Areas up to 44 high are drawn at scale 1; above that the scale follows the height, so 76
    // gives 2, up to the limit of 2.3. A 200 x 120 widget is first cut to 200 x 80 and so gets 80
    // / 38, about 2.1.
    const float s = hArea > 44.0f ? std::clamp (hArea / 38.0f, 1.0f, 2.3f) : 1.0f;
    const float cx = area.getCentreX();
    const float y0 = area.getY() + s;
    const float W = area.getWidth() - 10.0f * s;
    const float x0 = cx - W * 0.5f;
    const float H = hArea - 8.0f * s;

    juce::Path shadow;
    shadow.startNewSubPath (x0, y0 + 2.5f * s);
    shadow.lineTo (x0 + W, y0 + 2.5f * s);
    shadow.cubicTo (x0 + W - 1.5f * s, y0 + 0.92f * H, x0 + 1.5f * s, y0 + 0.92f * H, x0, y0 + 2.5f * s);
    shadow.closeSubPath();
    g.setColour (juce::Colours::black.withAlpha (0.78f));
    g.fillPath (shadow);

    juce::Path plate;
    plate.startNewSubPath (x0, y0);
    plate.lineTo (x0 + W, y0);
    // Both control points lie 0.88 H down, but such a cubic reaches three quarters of that depth,
    // so the plate's lowest point is at 0.66 H.
    plate.cubicTo (x0 + W - 2.0f * s, y0 + 0.88f * H, x0 + 2.0f * s, y0 + 0.88f * H, x0, y0);
    plate.closeSubPath();
    juce::ColourGradient plateFill (juce::Colour (0xff2b221e), 0.0f, y0, juce::Colour (0xff110d0b), 0.0f, y0 + H, false);
    plateFill.addColour (0.45, juce::Colour (0xff1c1613));
    g.setGradientFill (plateFill);
    g.fillPath (plate);
    g.setColour (look.plateOutline);
    g.strokePath (plate, juce::PathStrokeType (1.2f * s));

    g.setColour (juce::Colour (0xff0a0807));
    g.fillRect (x0, y0, W, 2.5f * s);
    g.setColour (juce::Colour (0xff78706a));
    g.fillEllipse (x0 + 5.0f * s, y0 + 2.5f * s, 2.4f * s, 2.4f * s);
    g.fillEllipse (x0 + W - 7.4f * s, y0 + 2.5f * s, 2.4f * s, 2.4f * s);

    const juce::Rectangle<float> slot (cx - 0.26f * W, y0 + 11.0f * s, 0.52f * W, 3.2f * s);
    g.setColour (juce::Colour (0xff050404));
    g.fillRoundedRectangle (slot, 1.4f * s);
    g.setColour (juce::Colour (0xff362c27));
    g.drawRoundedRectangle (slot, 1.4f * s, 0.6f * s);

    const int labelTop = static_cast<int> (y0 + 2.0f * s);
    const int labelHeight = juce::roundToInt (10.0f * s);
    const int labelWidth = juce::roundToInt (look.labelBoxWidth * s);
    g.setFont (ConsoleFonts::bold (7.2f * s));
    auto drawLabel = [&] (const juce::String& text, int index, juce::Rectangle<int> box, juce::Justification justification)
    {
        if (text.isEmpty())
            return;
        // With selectedLabel at -1 no index matches, and the labels keep the unselected colour.
        g.setColour (index == look.selectedLabel ? look.selectedColour : juce::Colour (0xffb2a698));
        g.drawFittedText (text, box, justification, 1, 0.72f);
    };
    drawLabel (look.leftLabel, 0, { juce::roundToInt (x0 + 6.0f * s), labelTop, labelWidth, labelHeight },
               juce::Justification::centredLeft);
    drawLabel (look.middleLabel, 1, juce::Rectangle<int> (labelWidth, labelHeight).withCentre ({ juce::roundToInt (cx), 0 }).withY (labelTop),
               juce::Justification::centred);
    drawLabel (look.rightLabel, 2, { juce::roundToInt (x0 + W - 6.0f * s) - labelWidth, labelTop, labelWidth, labelHeight },
               juce::Justification::centredRight);

    const int captionWidth = juce::roundToInt (look.captionBoxWidth * s);
    const juce::Rectangle<int> captionBox (juce::roundToInt (cx - 0.5f * static_cast<float> (captionWidth)),
                                           static_cast<int> (y0 + 0.45f * H), captionWidth, labelHeight);
    g.setColour (look.captionColour);
    g.setFont (ConsoleFonts::bold (look.captionSize * s));
    g.drawFittedText (look.caption, captionBox, juce::Justification::centred, 1, 0.75f);

    const float a = look.leverAngle;
    const float reach = 15.5f * s;
    const juce::Point<float> pivot (cx, y0 + 9.0f * s);
    // At angle 0 the tip hangs 0.88 * 15.5 = 13.64 units below the pivot; at 0.5 rad it moves
    // about 7.4 to the right and hangs about 12.0 below. The factor 0.88 flattens the swing into
    // an ellipse.
    const juce::Point<float> tip (cx + reach * std::sin (a), pivot.y + 0.88f * reach * std::cos (a));

    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.drawLine (cx + s, pivot.y + 2.0f * s, tip.x + 1.2f * s, tip.y + 2.5f * s, 4.2f * s);
    g.setColour (juce::Colour (0xffd8dde6));
    g.drawLine (cx, pivot.y + 1.5f * s, tip.x, tip.y, 3.4f * s);
    g.setColour (juce::Colour (0xfff7faff));
    g.drawLine (cx - 0.5f * s, pivot.y + 1.5f * s, tip.x - 0.5f * s, tip.y, 1.3f * s);

    juce::Path knob;
    knob.addRoundedRectangle (-4.6f * s, -6.2f * s, 9.2f * s, 12.4f * s, 2.8f * s);
    // The knob path is centred on the origin, so it turns about its own middle before it is moved
    // to the tip. The minus sign is needed because a positive JUCE rotation is clockwise on
    // screen, whereas a lever swinging right from straight down turns anticlockwise.
    const auto placed = juce::AffineTransform::rotation (-0.85f * a).translated (tip);
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    // The offset is added after the rotation, so the shadow falls down and to the right whatever
    // the angle.
    g.fillPath (knob, placed.translated (0.8f * s, 1.8f * s));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3d2b22), tip.x - 3.5f * s, tip.y - 4.0f * s, juce::Colour (0xff140d0a),
                                             tip.x + 3.5f * s, tip.y + 5.0f * s, false));
    g.fillPath (knob, placed);
    juce::Path outline;
    outline.addPath (knob, placed);
    g.setColour (look.knobOutline);
    g.strokePath (outline, juce::PathStrokeType (0.9f * s));
}
