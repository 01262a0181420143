#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qrv::ui3d
{
// The picture of a z-buffer surface at its view's size when the framework's resampler has to make it
// (the surface is capped below twice the view): drawn in bands of rows on several threads into an image
// in view coordinates, then copied into the view unscaled. Each band gives its rows the very pixels the
// framework's medium-quality drawImage of the whole surface gives them within the paint's clip bounds,
// over cleared pixels, and the copy blends each as that call would have. Held by value by the z-buffer.
class ResampledFrameImage
{
public:
    ResampledFrameImage();

    // Message thread, before the bands: the view pixels the frame goes into and the bounds of the
    // paint's clip, where the resampler's rows start and end; room for both, grown only, and then to
    // twice what it must hold, so that a window dragged larger lays the image out anew in the room it has.
    void prepare (juce::Rectangle<int> frameArea, juce::Rectangle<int> clipBounds);

    // Rows firstRow to endRow of the area (0 its top), from the surface's top-left surfaceWidth x
    // surfaceHeight. One thread per band, each its own rows; the surface is only read. No heap call,
    // but where the framework's own drawing or edge tables are used: a surface copied at one to one,
    // or one whose outline's top or bottom falls inside a row.
    void drawRows (const juce::Image& surface, int surfaceWidth, int surfaceHeight, int firstRow, int endRow);

    // Row row of the area (0 its top) as drawRows left it: the area's width of premultiplied ARGB pixels.
    const std::uint32_t* areaRow (int row) const noexcept
    {
        return pixels.get() + (size_t) (area.getY() + row) * (size_t) width + (size_t) area.getX();
    }

    bool holdsPixels() const noexcept { return pixels != nullptr; }

    // The area, once every band is drawn, into g unscaled.
    void present (juce::Graphics& g) const;

    // Whether a frame drawn here reaches g's pixels unchanged: g draws in view pixels, moved by whole
    // pixels at most. A scaled context resamples the surface itself, in one step.
    static bool drawsUnscaledInto (juce::Graphics& g) noexcept;

private:
    static constexpr std::size_t kRoomGrowth = 2;

    juce::Rectangle<int> area, clip;
    int width = 0, height = 0;  // view coordinates from the origin
    // Room for roomPixels, of which the image's width x height are laid out; never cleared as a whole, as
    // that would take every page at once: drawRows clears each row of the area before it draws it.
    std::unique_ptr<std::uint32_t[]> pixels;
    std::size_t roomPixels = 0;
    juce::Image image;  // over pixels
};
} // namespace qrv::ui3d
