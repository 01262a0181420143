/*
 * Lays out a line of text only when an input differs from those of the last layout, then draws the
 * kept glyphs.
 */
#include "ui3d/core/OverlayTextLine.h"

namespace qrv::ui3d
{
void OverlayTextLine::draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, juce::Justification justification,
                            bool useEllipsesIfTooBig)
{
    // The same skip, layout and glyphs as Graphics::drawText, so the pixels are the same.
    const auto area = box.toFloat();
    // Returning here leaves the kept layout as it was.
    if (text.isEmpty() || ! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;
    const auto font = g.getCurrentFont();
    // Glyphs hold absolute positions, so even a box that only moves needs a new layout; colour is
    // not compared because drawing takes it from g.
    if (! laidOut || area != laidOutArea || justification != laidOutJustification || useEllipsesIfTooBig != laidOutWithEllipses
        || text != laidOutText || font != laidOutFont)
    {
        // Adding text appends, so glyphs left here would be drawn along with the new ones.
        glyphs.clear();
        glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, area.getWidth(), useEllipsesIfTooBig);
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification);
        laidOutText = text;
        laidOutFont = font;
        laidOutArea = area;
        laidOutJustification = justification;
        laidOutWithEllipses = useEllipsesIfTooBig;
        laidOut = true;
    }
    glyphs.draw (g);
}
} // namespace qrv::ui3d
