/*
 * Paints from back to front: a gradient shaded across the grain, thin translucent grain lines,
 * then the outline on top.
 */
#include "ui/editor/WalnutPanel.h"

using juce::Colour;
using juce::Rectangle;

void paintWalnutPanel (juce::Graphics& g, Rectangle<float> r, bool verticalGrain)
{
    const Colour first = verticalGrain ? Colour (0xff6b3e20) : Colour (0xff6b3e20).brighter (0.04f);
    juce::ColourGradient wood = verticalGrain
                                    ? juce::ColourGradient (first, r.getX(), r.getY(), Colour (0xff4a2913), r.getRight(), r.getY(), false)
                                    : juce::ColourGradient (first, r.getX(), r.getY(), Colour (0xff4a2913), r.getX(), r.getBottom(), false);
    wood.addColour (0.35, Colour (0xff824d29));
    wood.addColour (0.7, Colour (0xff593218));
    g.setGradientFill (wood);
    g.fillRoundedRectangle (r, 2.5f);

    g.setColour (Colour (0x241a0b04));
    // The lines stay clear of the edges: a vertical-grain panel 20 wide starting at 0 gets them at
    // 4, 9.5 and 15, and one 7 wide or less gets none.
    if (verticalGrain)
        for (float x = r.getX() + 4.0f; x < r.getRight() - 3.0f; x += 5.5f)
            g.drawLine (x, r.getY() + 2.0f, x, r.getBottom() - 2.0f, 1.0f);
    else
        for (float y = r.getY() + 4.0f; y < r.getBottom() - 3.0f; y += 5.0f)
            g.drawLine (r.getX() + 2.0f, y, r.getRight() - 2.0f, y, 1.0f);

    g.setColour (Colour (0xff9c6638));
    g.drawRoundedRectangle (r, 2.5f, 1.0f);
}
