#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace qrv::ui3d
{
// ARGB pixels the image does not own, laid out width x height from the first, row after row: an image
// laid out anew over the same memory at another size takes no new pages for the part it had reached. The
// framework's own images tell their listeners of every write through a list that two threads may not walk
// at once; nothing listens to this one, so it tells no one and the bands may draw into it side by side.
class BorrowedPixels final : public juce::ImagePixelData
{
public:
    BorrowedPixels (std::uint32_t* firstPixel, int w, int h) noexcept
        : juce::ImagePixelData (juce::Image::ARGB, w, h), data (reinterpret_cast<juce::uint8*> (firstPixel))
    {
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode) override
    {
        const auto offset = (size_t) x * kPixelStride + (size_t) y * lineStride();
        bitmap.data = data + offset;
        bitmap.size = (size_t) height * lineStride() - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = (int) lineStride();
        bitmap.pixelStride = (int) kPixelStride;
    }

    juce::ImagePixelData::Ptr clone() override
    {
        juce::Image copy (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
        const juce::Image::BitmapData out (copy, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            std::memcpy (out.getLinePointer (y), data + (size_t) y * lineStride(), lineStride());
        return copy.getPixelData();
    }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

private:
    static constexpr size_t kPixelStride = sizeof (std::uint32_t);
    size_t lineStride() const noexcept { return (size_t) width * kPixelStride; }

    juce::uint8* data;
};
} // namespace qrv::ui3d
