#pragma once

#include "ui3d/core/SoftwareZBuffer3D.h"
#include "ui3d/core/ZBufferPixelLoops.h"

#include <cstdint>
#include <vector>

// Shared tools of the 3D tests: raw surface pixels and a recorder that keeps every submission.
namespace qrvtest
{
// The premultiplied 0xAARRGGBB word of an internal surface pixel, as the rasteriser wrote it.
inline std::uint32_t rawPixel (const juce::Image& image, int x, int y)
{
    juce::Image shared (image);  // BitmapData wants a non-const image; the pixels are shared, not copied
    const juce::Image::BitmapData data (shared, x, y, 1, 1, juce::Image::BitmapData::readOnly);
    return *reinterpret_cast<const std::uint32_t*> (data.data);
}

// A frame presented into a throwaway image, leaving the result on the z-buffer's surface.
inline void presentFrame (qrv::ui3d::SoftwareZBuffer3D& zbuffer, int width, int height)
{
    juce::Image target (juce::Image::ARGB, std::max (width, 1), std::max (height, 1), true, juce::SoftwareImageType());
    juce::Graphics g (target);
    zbuffer.endAndPresent (g);
}

} // namespace qrvtest

namespace qrv::ui3d
{
// Rasterises a frame onto the surface without presenting it: JUCE's own image drawing allocates,
// the z-buffer's part must not.
struct SoftwareZBuffer3DTestAccess
{
    // The pixel loops the next frames are drawn with, instead of the fastest this processor runs.
    static void usePixelLoops (SoftwareZBuffer3D& zbuffer, const ZBufferPixelLoops& loops) { zbuffer.pixelLoops = &loops; }

    // The first surface row of a band in the next frame; band `bands` gives the surface's height.
    static int firstRowOfBand (const SoftwareZBuffer3D& zbuffer, int band) { return zbuffer.balance.firstRowOf (band); }

    static void renderWithoutPresenting (SoftwareZBuffer3D& zbuffer)
    {
        if (zbuffer.hasFrameToDraw())
            zbuffer.renderFrame();
    }

    // The last rendered frame's translucent primitives by submission index, in the order they were
    // blended, and each one's depth key (larger is nearer).
    static std::vector<std::size_t> translucentDrawOrder (const SoftwareZBuffer3D& zbuffer)
    {
        std::vector<std::size_t> order;
        for (const auto key : zbuffer.buffers.transOrder)
            order.push_back ((std::size_t) (key & 0xFFFFFFFFu));
        return order;
    }

    // Where the surface's and the depth buffer's pixels are laid out.
    static const void* surfaceRoom (const SoftwareZBuffer3D& zbuffer) { return zbuffer.buffers.surfaceRoom.get(); }
    static const void* depthRoom (const SoftwareZBuffer3D& zbuffer) { return zbuffer.buffers.depthBuffer.get(); }

    static std::vector<float> translucentDepthKeys (const SoftwareZBuffer3D& zbuffer)
    {
        std::vector<float> keys;
        for (const auto& prim : zbuffer.buffers.transPrims)
            keys.push_back (prim.sortKey);
        return keys;
    }
};
} // namespace qrv::ui3d

namespace qrvtest
{
struct SubmissionLog : qrv::ui3d::ZBufferRecorder3D
{
    void record (const qrv::ui3d::ZBufferSubmission3D& submission) override { submissions.push_back (submission); }
    std::vector<qrv::ui3d::ZBufferSubmission3D> submissions;
};
} // namespace qrvtest
