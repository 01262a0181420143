#include "ui/editor/WalnutPanel.h"

namespace
{
constexpr float kCornerRadius = 2.5f;
constexpr float kVerticalGrainPitch = 5.5f;
constexpr float kHorizontalGrainPitch = 5.0f;
} // namespace

void paintWalnutPanel (juce::Graphics& g, juce::Rectangle<float> area, WalnutGrain grain)
{
    const bool vertical = grain == WalnutGrain::vertical;
    const auto first = vertical ? juce::Colour (0xff6b3e20) : juce::Colour (0xff6b3e20).brighter (0.04f);
    juce::ColourGradient fill (first, area.getX(), area.getY(), juce::Colour (0xff4a2913),
                               vertical ? area.getRight() : area.getX(), vertical ? area.getY() : area.getBottom(), false);
    fill.addColour (0.35, juce::Colour (0xff824d29));
    fill.addColour (0.7, juce::Colour (0xff593218));
    g.setGradientFill (fill);
    g.fillRoundedRectangle (area, kCornerRadius);

    g.setColour (juce::Colour (0x241a0b04));
    if (vertical)
        for (float x = area.getX() + 4.0f; x < area.getRight() - 3.0f; x += kVerticalGrainPitch)
            g.drawLine (x, area.getY() + 2.0f, x, area.getBottom() - 2.0f);
    else
        for (float y = area.getY() + 4.0f; y < area.getBottom() - 3.0f; y += kHorizontalGrainPitch)
            g.drawLine (area.getX() + 2.0f, y, area.getRight() - 2.0f, y);

    g.setColour (juce::Colour (0xff9c6638));
    g.drawRoundedRectangle (area, kCornerRadius, 1.0f);
}
