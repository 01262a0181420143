#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

namespace qrv::ui3d
{
// The whole pixels that a fill of the given rectangle, its corners rounded by cornerSize (0 for square
// ones), covers to the full. Filled with an opaque colour, each of them takes that colour whatever lay
// there before, so a layer drawn under such a fill may leave them out and give the same picture.
inline juce::Rectangle<int> fullyCoveredPixels (juce::Rectangle<float> area, float cornerSize) noexcept
{
    if (! area.isFinite() || ! std::isfinite (cornerSize))
        return {};
    // The straight edges of the outline bound every corner's curve: inside the rectangle drawn in by the
    // corner on every side, no pixel is near the curve.
    const auto inner = area.reduced (std::max (cornerSize, 0.0f));
    const auto left = std::ceil (inner.getX()), top = std::ceil (inner.getY());
    const auto right = std::floor (inner.getRight()), bottom = std::floor (inner.getBottom());
    if (! (right > left && bottom > top))
        return {};
    return { (int) left, (int) top, (int) (right - left), (int) (bottom - top) };
}

// The colour that a fill of the given colour leaves on a pixel of an opaque colour that it covers to the
// full: the framework's own blend of the premultiplied fill over it, in pixels with or without alpha.
inline juce::Colour colourAfterFill (juce::Colour below, juce::Colour fill) noexcept
{
    auto pixel = below.getPixelARGB();
    pixel.blend (fill.getPixelARGB());
    return juce::Colour (pixel);
}
} // namespace qrv::ui3d
