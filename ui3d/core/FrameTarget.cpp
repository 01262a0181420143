/*
 * Writes rows of 32-bit pixels straight into the image behind a JUCE software renderer, bypassing
 * its image fill. open accepts a context only when its state is simple enough to reproduce here,
 * then keeps the image mapped, with the clip and the area's place in it, until close. writeRow
 * cuts each row to that clip and the image and hands the pieces to the blending or the opaque row
 * function. After a failed open nothing is mapped and writeRow does nothing, so the caller has to
 * draw another way.
 */
#include "ui3d/core/FrameTarget.h"

#include <algorithm>

namespace qrv::ui3d
{
namespace
{
using SoftwareState = juce::RenderingHelpers::SoftwareRendererSavedState;
using RectangleListRegion = juce::RenderingHelpers::ClipRegions<SoftwareState>::RectangleListRegion;

// The renderer keeps its current state to itself; a pointer to that member, named through a class
// derived from the renderer, reads it on any renderer.
struct RendererState final : juce::LowLevelGraphicsSoftwareRenderer
{
    static SoftwareState& of (juce::LowLevelGraphicsSoftwareRenderer& renderer) noexcept
    {
        return *(renderer.*&RendererState::stack);
    }
};

// What the framework's image fill does to each pixel of a clip rectangle at full opacity.
template <typename Target, typename Source>
void blendRun (juce::uint8* target, int targetStride, const Source* source, int width) noexcept
{
    for (int i = 0; i < width; ++i, target += targetStride)
        reinterpret_cast<Target*> (target)->blend (source[i]);
}

void blendRowWithAlpha (juce::uint8* target, juce::Image::PixelFormat format, int targetStride, const std::uint32_t* row,
                        int width) noexcept
{
    const auto* source = reinterpret_cast<const juce::PixelARGB*> (row);
    if (format == juce::Image::RGB)
    {
        blendRun<juce::PixelRGB> (target, targetStride, source, width);
        return;
    }
    // Whole 32-bit writes indexed by pixel are valid here because open turns away an ARGB image
    // whose pixel stride is not four bytes.
    auto* out = reinterpret_cast<std::uint32_t*> (target);
    for (int i = 0; i < width; ++i)
    {
        // An opaque pixel's blend leaves nothing of the one below it.
        if ((row[i] >> 24) == 0xFFu)
            out[i] = row[i];
        else
            reinterpret_cast<juce::PixelARGB*> (out + i)->blend (source[i]);
    }
}

void layRowWithoutAlpha (juce::uint8* target, juce::Image::PixelFormat format, int targetStride, const std::uint32_t* row,
                         int width) noexcept
{
    if (format == juce::Image::RGB)
    {
        // The framework copies an image without alpha into one without alpha byte for byte.
        for (int i = 0; i < width; ++i, target += targetStride)
            reinterpret_cast<juce::PixelRGB*> (target)->set (*reinterpret_cast<const juce::PixelARGB*> (row + i));
        return;
    }
    // A pixel without alpha blended into one with it is that pixel, opaque.
    auto* out = reinterpret_cast<std::uint32_t*> (target);
    juce::PixelARGB opaque;
    for (int i = 0; i < width; ++i)
    {
        // Only the alpha byte is replaced and the colours are not rescaled: 0x00336699 is stored
        // as 0xFF336699.
        opaque.set (*reinterpret_cast<const juce::PixelARGB*> (row + i));
        opaque.setAlpha (0xFF);
        out[i] = opaque.getNativeARGB();
    }
}
} // namespace

FrameTarget::FrameTarget()
{
    clip.ensureStorageAllocated (32);
}

bool FrameTarget::open (juce::Graphics& g, juce::Rectangle<int> area)
{
    close();
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
    if (renderer == nullptr || area.isEmpty())
        return false;
    auto& state = RendererState::of (*renderer);
    // With translation alone a source row stays one image row, pixel for pixel. The fill's alpha
    // would scale the image's opacity, which the row functions do not apply, so it must be full.
    if (! state.transform.isOnlyTranslated || state.clip == nullptr || state.fillType.colour.getAlpha() != 0xFF
        || state.interpolationQuality == juce::Graphics::lowResamplingQuality)
        return false;
    // Another kind of clip region may cover pixels partly, which whole rectangles cannot express.
    const auto* rectangles = dynamic_cast<const RectangleListRegion*> (state.clip.get());
    auto& image = state.image;
    if (rectangles == nullptr || ! image.isValid() || (! image.isARGB() && ! image.isRGB()))
        return false;

    // An area at x 10 under an offset of 5 has its origin at 15. If it is 100 wide in an image 80
    // wide, reach spans 15 to 80, while origin stays uncut because source pixels are counted from
    // it.
    origin = area.getPosition() + state.transform.offset;
    reach = juce::Rectangle<int> (origin.x, origin.y, area.getWidth(), area.getHeight()).getIntersection (image.getBounds());
    // Blending reads the pixel underneath, hence the read access.
    target.emplace (image, 0, 0, image.getWidth(), image.getHeight(), juce::Image::BitmapData::readWrite);
    if (target->data == nullptr || (image.isARGB() && target->pixelStride != (int) sizeof (std::uint32_t)))
    {
        close();
        return false;
    }
    clip.clear();
    for (const auto& rectangle : rectangles->clip)
        clip.addWithoutMerging (rectangle);
    return true;
}

void FrameTarget::close() noexcept
{
    target.reset();
    clip.clear();
}

// The row counts from the area's top, and pixels points at its left edge even where that part is
// clipped away.
void FrameTarget::writeRow (int row, const std::uint32_t* pixels, Rows rows) const noexcept
{
    const int y = origin.y + row;
    if (! target.has_value() || y < reach.getY() || y >= reach.getBottom())
        return;
    for (const auto& rectangle : clip)
    {
        if (y < rectangle.getY() || y >= rectangle.getBottom())
            continue;
        const int from = std::max (rectangle.getX(), reach.getX()), to = std::min (rectangle.getRight(), reach.getRight());
        if (from >= to)
            continue;
        auto* out = target->getPixelPointer (from, y);
        // Skips the source pixels left of the visible part: with the origin at -10 and from at 0,
        // reading starts at pixels[10].
        const auto* in = pixels + (from - origin.x);
        if (rows == Rows::withAlpha)
            blendRowWithAlpha (out, target->pixelFormat, target->pixelStride, in, to - from);
        else
            layRowWithoutAlpha (out, target->pixelFormat, target->pixelStride, in, to - from);
    }
}
} // namespace qrv::ui3d
