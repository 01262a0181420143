/*
 * Shows four processor settings as knobs and lets the mouse change them by drag, wheel or
 * double-click. Each handler finds its control with controlAt() and works on a 0..1 value, which
 * normalisedValue() and setNormalisedValue() translate to and from the processor's units. A press
 * stores the control, the pointer height and the value, and the drag works from these until the
 * release. Painting and hit-testing both ask usesGrid() which layout applies, so a layout change
 * has to be made in both.
 */
#include "ui/controls/KestroLeftCheekPanelComponent.h"

#include "processor/PluginProcessor.h"
#include "ui/controls/ConsoleFonts.h"
#include "ui/controls/DialGeometry.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kEqRangeDb = 6.0f;
constexpr float kDragSpanPixels = 75.0f;  // 75 px upwards cover the whole range
// The panel is inset 1.5 px on each side; above this panel width it is a 2 x 2 grid, else four rows.
constexpr float kPanelInset = 1.5f;
constexpr float kGridAbovePanelWidth = 90.0f;
constexpr float kHeaderHeight = 24.0f;
constexpr float kRowsTop = 12.0f;

// Maps -6..+6 dB to 0..1 with 0 dB at the middle: +3 dB gives 9 / 12 = 0.75. The result is not
// clamped here; normalisedValue() does that.
float dbToNormalised (float db) noexcept
{
    return (db + kEqRangeDb) / (2.0f * kEqRangeDb);
}

float normalisedToDb (float v) noexcept
{
    return std::clamp (2.0f * kEqRangeDb * v - kEqRangeDb, -kEqRangeDb, kEqRangeDb);
}
} // namespace

QvKestroLeftCheekPanelComponent::QvKestroLeftCheekPanelComponent (NewProjectAudioProcessor& p) : processor (p) {}

QvKestroLeftCheekPanelComponent::~QvKestroLeftCheekPanelComponent()
{
    // A panel removed mid-drag must not leave the host's percussion gestures open.
    if (activeControl == perc)
        endPercussionGestures();
}

bool QvKestroLeftCheekPanelComponent::usesGrid (float width) noexcept
{
    // The inset comes off both sides first: a width of 93 leaves exactly 90 and stays in rows,
    // while 94 leaves 91 and becomes a grid.
    return width - 2.0f * kPanelInset > kGridAbovePanelWidth;
}

int QvKestroLeftCheekPanelComponent::controlAt (juce::Point<float> point, float width, float height) noexcept
{
    // The pointer reads the layout that is drawn: a grid click on a panel drawn as rows (91 to 93 px
    // wide) would move a control other than the one under the pointer.
    if (! usesGrid (width))
    {
        // The inner limit handles a height below the header, the outer one keeps a row at least 1
        // px high, so the division is never by zero. At height 252 a row is 60 px, and y = 130
        // gives 118 / 60, row 1.
        const float rowHeight = std::max (std::max (height - kRowsTop, 1.0f) / 4.0f, 1.0f);
        // Points above the first row or below the last count as the nearest row, so the result is
        // always usable as an index into the label and default tables.
        return std::clamp (static_cast<int> ((point.y - kRowsTop) / rowHeight), 0, 3);
    }

    const int column = point.x >= width * 0.5f ? 1 : 0;
    // The header belongs to the upper row. At height 224 the rows divide at 200 / 2 + 24 = 124.
    const int row = point.y >= std::max (height - kHeaderHeight, 1.0f) * 0.5f + kHeaderHeight ? 1 : 0;
    // Numbered left to right, then down, which is the order paint() lays the cells out in; the
    // lower left cell is 2.
    return column + 2 * row;
}

float QvKestroLeftCheekPanelComponent::normalisedValue (int control) const
{
    float v = 0.0f;
    switch (control)
    {
        case bass: v = dbToNormalised (processor.kestroBassEqDb); break;
        case treble: v = dbToNormalised (processor.kestroTrebleEqDb); break;
        case perc: v = processor.getKestroPercVolumeTrim(); break;
        case directDi: v = processor.kestroDirectDiBlend; break;
        default: break;
    }
    // A stored value outside the knob's range is shown at the nearest end: 9 dB becomes 1.25, then
    // 1, and reads as +6.0 dB. The processor's own value is left alone until the knob is moved.
    return std::clamp (v, 0.0f, 1.0f);
}

void QvKestroLeftCheekPanelComponent::setNormalisedValue (int control, float v)
{
    // Drags and wheel steps may ask for more than the range, and rely on this limit. It does not
    // stop a NaN, which compares false with both ends; the wheel handler filters that out before
    // calling.
    v = std::clamp (v, 0.0f, 1.0f);
    switch (control)
    {
        case bass: processor.kestroBassEqDb = normalisedToDb (v); break;
        case treble: processor.kestroTrebleEqDb = normalisedToDb (v); break;
        case perc: processor.setKestroPercVolumeTrim (v); break;
        case directDi: processor.kestroDirectDiBlend = v; break;
        default: break;
    }
}

// Formats the knob position, not the processor's value. Positions 0.75 and 0.5 read "+3.0 dB" and
// "+0.0 dB" on the equaliser knobs; on the others 0.375 reads "38%".
juce::String QvKestroLeftCheekPanelComponent::valueText (int control, float v)
{
    if (control == bass || control == treble)
    {
        const float db = normalisedToDb (v);
        return (db >= 0.0f ? "+" : "") + juce::String (db, 1) + " dB";
    }
    return juce::String (std::lround (v * 100.0f)) + "%";
}

void QvKestroLeftCheekPanelComponent::endPercussionGestures()
{
    processor.endGuiGesture ("percSoftVol");
    processor.endGuiGesture ("percNormVol");
}

void QvKestroLeftCheekPanelComponent::mouseDown (const juce::MouseEvent& e)
{
    activeControl = controlAt (e.position, static_cast<float> (getWidth()), static_cast<float> (getHeight()));
    if (activeControl == perc)
    {
        // The one percussion knob moves two host parameters, so both gestures open together,
        // before the drag writes a first value. endPercussionGestures() has to close the same
        // pair.
        processor.beginGuiGesture ("percNormVol");
        processor.beginGuiGesture ("percSoftVol");
    }
    dragStartY = e.position.y;
    // The press itself changes nothing; it only records where the drag starts.
    valueAtPress = normalisedValue (activeControl);
}

void QvKestroLeftCheekPanelComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (activeControl == none)
        return;
    // Measured from the press rather than added up from event to event, so bringing the pointer
    // back to its starting height restores the starting value. From 0.5, 15 px upwards give 0.7,
    // which is +2.4 dB on an equaliser knob.
    setNormalisedValue (activeControl, valueAtPress + (dragStartY - e.position.y) / kDragSpanPixels);
    repaint();
}

void QvKestroLeftCheekPanelComponent::mouseUp (const juce::MouseEvent&)
{
    // Tested before activeControl is cleared, as the field is the only record that the gestures
    // are open. Clearing it afterwards keeps the destructor from ending them a second time.
    if (activeControl == perc)
        endPercussionGestures();
    activeControl = none;
}

void QvKestroLeftCheekPanelComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Looks the control up from the pointer, so the reset does not depend on a press still being
    // active.
    const int control = controlAt (e.position, static_cast<float> (getWidth()), static_cast<float> (getHeight()));
    setNormalisedValue (control, kKestroDefaults[static_cast<size_t> (control)]);
    repaint();
}

void QvKestroLeftCheekPanelComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A sideways scroll must not rewrite a value: through the trim it would reset the soft
    // percussion volume to half the normal one.
    if (wheel.deltaY == 0.0f || ! std::isfinite (wheel.deltaY))
        return;
    const int control = controlAt (e.position, static_cast<float> (getWidth()), static_cast<float> (getHeight()));
    // A deltaY of 0.5 moves the knob by 0.05, or 0.6 dB on an equaliser knob. The step starts from
    // the current value, so successive wheel events add up.
    setNormalisedValue (control, normalisedValue (control) + 0.1f * wheel.deltaY);
    repaint();
}

// Draws from back to front: shadow, body, cap, then the pointer, which would be hidden if drawn
// earlier. In the grid the shadow and pointer scale with the radius; in rows they have fixed sizes
// that suit the 10.4 px knob paint() passes.
void QvKestroLeftCheekPanelComponent::paintKnob (juce::Graphics& g, juce::Point<float> centre, float radius, float v, bool grid) const
{
    g.setColour (juce::Colours::black.withAlpha (0.82f));
    if (grid)
        g.fillEllipse (DialGeometry::circleBox (centre.translated (0.0f, 3.5f), radius + 1.0f));
    else
        g.fillEllipse (DialGeometry::circleBox (centre.translated (0.0f, 2.3f), 10.9f));

    const auto body = DialGeometry::circleBox (centre, radius);
    juce::ColourGradient bodyFill (juce::Colour (0xfff5f8fc), body.getX(), body.getY(), juce::Colour (0xff7e8694), body.getRight(),
                                   body.getBottom(), false);
    bodyFill.addColour (0.48, juce::Colour (0xffcdd4df));
    g.setGradientFill (bodyFill);
    g.fillEllipse (body);
    g.setColour (juce::Colour (0xff252830));
    g.drawEllipse (body, 1.0f);

    const auto cap = DialGeometry::circleBox (centre, 0.76f * radius);
    juce::ColourGradient capFill (juce::Colour (0xffdfe5ee), cap.getX(), cap.getY(), juce::Colour (0xfffafcff), cap.getRight(),
                                  cap.getBottom(), false);
    capFill.addColour (0.5, juce::Colour (0xffb8c1ce));
    g.setGradientFill (capFill);
    g.fillEllipse (cap);
    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.drawEllipse (cap, 1.0f);

    g.setColour (juce::Colour (0xff121418));
    const float reach = grid ? radius - 2.2f : 9.0f;
    // A v of 0.5 points straight up, and 0 and 1 lie 2.35 rad to the left and right.
    g.drawLine (juce::Line<float> (centre, DialGeometry::pointOnDial (centre, reach, DialGeometry::knobAngle (v))), grid ? 2.5f : 2.0f);
}

void QvKestroLeftCheekPanelComponent::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    // The limits keep the panel from getting a negative size when the component is under 3 px wide
    // or high.
    const juce::Rectangle<float> panel (kPanelInset, kPanelInset, std::max (w - 2.0f * kPanelInset, 0.0f),
                                        std::max (h - 2.0f * kPanelInset, 0.0f));

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff181a1f), panel.getX(), 0.0f, juce::Colour (0xff0b0c0f), panel.getRight(), 0.0f, false));
    g.fillRoundedRectangle (panel, 3.5f);
    g.setColour (juce::Colour (0xff3c404a));
    g.drawRoundedRectangle (panel, 3.5f, 1.0f);

    if (usesGrid (w))
    {
        g.setColour (juce::Colour (0xffffdfb0));
        g.setFont (ConsoleFonts::bold (10.2f));
        g.drawFittedText ("CUSTOM CHEEK-BLOCK EQ & DI BLEND",
                          juce::Rectangle<float> (panel.getX() + 8.0f, panel.getY() + 3.0f, panel.getWidth() - 16.0f, 18.0f).toNearestInt(),
                          juce::Justification::centred, 1);

        const float separatorY = panel.getY() + kHeaderHeight - 1.0f;
        g.setColour (juce::Colour (0x66dce4f0));
        g.drawLine (panel.getX() + 8.0f, separatorY, panel.getRight() - 8.0f, separatorY);

        const float cellW = panel.getWidth() * 0.5f;
        const float cellH = (panel.getHeight() - kHeaderHeight) * 0.5f;
        const float cellsTop = panel.getY() + kHeaderHeight;
        g.setColour (juce::Colour (0x28dce4f0));
        g.drawLine (panel.getCentreX(), separatorY + 6.0f, panel.getCentreX(), panel.getBottom() - 6.0f);
        g.drawLine (panel.getX() + 8.0f, cellsTop + cellH, panel.getRight() - 8.0f, cellsTop + cellH);

        for (int control = 0; control < 4; ++control)
        {
            const juce::Rectangle<float> cell (panel.getX() + static_cast<float> (control % 2) * cellW,
                                               cellsTop + static_cast<float> (control / 2) * cellH, cellW, cellH);
            // Follows the shorter side of the cell: 100 x 80 gives 21.6 px. Cells shorter than
            // about 52 px stay at 14 and those beyond about 96 px at 26.
            const float radius = std::clamp (0.27f * std::min (cellW, cellH), 14.0f, 26.0f);
            const juce::Point<float> centre (cell.getCentreX(), cell.getY() + 0.44f * cellH);

            for (int tick = 0; tick <= 10; ++tick)
            {
                const bool middle = tick == 5;
                const bool longTick = middle || tick == 0 || tick == 10;
                // The ticks use the pointer's own angle function, so tick 5 lies where the pointer
                // stands at 0.5. On the equaliser knobs that highlighted tick marks 0 dB.
                const float angle = DialGeometry::knobAngle (static_cast<float> (tick) / 10.0f);
                g.setColour (juce::Colour (middle ? 0xffffb84d : 0x88b0bac8));
                g.drawLine (juce::Line<float> (DialGeometry::pointOnDial (centre, radius + 3.0f, angle),
                                               DialGeometry::pointOnDial (centre, radius + (longTick ? 6.2f : 4.6f), angle)),
                            middle ? 1.3f : 1.0f);
            }

            // Read once, so the pointer and the text below it show the same value.
            const float v = normalisedValue (control);
            paintKnob (g, centre, radius, v, true);

            g.setColour (juce::Colour (0xfff2f6fc));
            g.setFont (ConsoleFonts::bold (10.0f));
            // The label takes the 13 px that end 15 px above the cell's bottom, exactly where the
            // value's box begins, so the two lines do not overlap.
            g.drawFittedText (kFullLabels[static_cast<size_t> (control)],
                              juce::Rectangle<float> (cell.getX() + 4.0f, cell.getBottom() - 28.0f, cellW - 8.0f, 13.0f).toNearestInt(),
                              juce::Justification::centred, 1, 0.8f);
            g.setColour (juce::Colour (0xffffc870));
            g.setFont (ConsoleFonts::bold (9.4f));
            g.drawFittedText (valueText (control, v),
                              juce::Rectangle<float> (cell.getX() + 4.0f, cell.getBottom() - 15.0f, cellW - 8.0f, 12.0f).toNearestInt(),
                              juce::Justification::centred, 1, 0.8f);
        }
        return;
    }

    g.setColour (juce::Colour (0xffe8eef7));
    g.setFont (ConsoleFonts::bold (6.2f));
    g.drawFittedText ("CUSTOM", juce::Rectangle<float> (panel.getX() + 2.0f, panel.getY() + 1.0f, std::max (panel.getWidth() - 4.0f, 0.0f), 8.0f).toNearestInt(),
                      juce::Justification::centred, 1, 0.75f);
    g.setColour (juce::Colour (0x88dce4f0));
    g.drawLine (panel.getX() + 4.0f, panel.getY() + 10.0f, panel.getRight() - 4.0f, panel.getY() + 10.0f);

    constexpr float knobRadius = 10.4f;
    const float rowsTop = panel.getY() + 11.5f;
    const float rowHeight = (panel.getHeight() - 11.5f) / 4.0f;
    for (int control = 0; control < 4; ++control)
    {
        // The half row added puts the knob at the middle of its row, in the same top-to-bottom
        // order controlAt() counts.
        const float middleY = rowsTop + (static_cast<float> (control) + 0.5f) * rowHeight;
        const juce::Point<float> centre (panel.getX() + 17.5f, middleY);
        paintKnob (g, centre, knobRadius, normalisedValue (control), false);

        const float knobRight = centre.x + knobRadius;
        const int labelLeft = juce::roundToInt (knobRight + 2.0f);
        // What remains right of the knob, less a margin, and never negative. In a 60 px wide
        // component the knob ends at 29.4 and the panel at 58.5, which leaves 26 px.
        const int labelWidth = std::max (juce::roundToInt (panel.getRight() - knobRight - 3.0f), 0);
        g.setColour (juce::Colour (0xfff2f6fc));
        g.setFont (ConsoleFonts::bold (7.4f));
        g.drawFittedText (kLabels[static_cast<size_t> (control)], { labelLeft, juce::roundToInt (middleY - 5.5f), labelWidth, 11 },
                          juce::Justification::centredLeft, 1, 0.75f);
    }
}
