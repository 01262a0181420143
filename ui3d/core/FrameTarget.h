#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <optional>

namespace qrv::ui3d
{
// The pixels a software-rendered Graphics draws into, opened so that the bands of a frame write its
// finished rows straight into them: the message thread then has no view-sized copy left to make after
// the bands. Each row gets the very pixels the framework's unscaled drawImage of that row would give
// it (each pixel of the clip blended as that call blends it). Opened only where that call is such a
// blend: the software renderer, moved by whole pixels, clipped to a list of rectangles, into ARGB or RGB
// pixels in memory; elsewhere the frame goes through the framework. Held by value by the z-buffer.
class FrameTarget
{
public:
    // How a row's ARGB pixels are laid: blended by their alpha, or as an image without alpha (the first
    // three bytes of each pixel in memory) would be.
    enum class Rows : std::uint8_t { withAlpha, withoutAlpha };

    // Message thread, before the bands: opens g's pixels under area (view pixels); false where the
    // framework has to draw. No heap call.
    bool open (juce::Graphics& g, juce::Rectangle<int> area);
    // Message thread, once the bands are done and before g draws over the area again.
    void close() noexcept;

    // Row row of the area (0 its top) from the area's width of ARGB pixels. Any thread, each its own rows.
    void writeRow (int row, const std::uint32_t* pixels, Rows rows) const noexcept;

    FrameTarget();

private:
    std::optional<juce::Image::BitmapData> target;
    // A copy of the context's clip, in its pixels: the paint may restore a wider clip and free this one
    // while the frame is open. Room for the clips a view's paint makes, so that a frame makes no heap call.
    juce::RectangleList<int> clip;
    juce::Point<int> origin;                         // where the area's top-left lands in the target
    juce::Rectangle<int> reach;                      // the target pixels the area covers
};
} // namespace qrv::ui3d
