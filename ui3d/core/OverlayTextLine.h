#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qrv::ui3d
{
// One line of a view's 2D overlay text, drawn as Graphics::drawText draws it, whose glyph layout is kept
// from paint to paint and made again only when its text, font, box or justification change: a readout
// or label then costs its glyphs alone, not a search of the framework's shared layout cache. Message
// thread only.
class OverlayTextLine
{
public:
    void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, juce::Justification justification,
               bool useEllipsesIfTooBig = true);

private:
    juce::GlyphArrangement glyphs;
    juce::String laidOutText;
    juce::Font laidOutFont;
    juce::Rectangle<float> laidOutArea;
    juce::Justification laidOutJustification { 0 };
    bool laidOutWithEllipses = false;
    bool laidOut = false;
};
} // namespace qrv::ui3d
