#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace qrv::ui3d
{
constexpr float kTransDepthSlack = 1e-5f;  // transparent surfaces coplanar with opaque ones still show

// The pixels of one surface row that a walk found covered by a primitive.
struct ZBufferSpan
{
    int row, c0, c1;       // columns c0 to c1, c1 excluded
    float z, dzdx;         // inverse depth at c0's centre, and its step from one column to the next
    std::uint32_t argb;    // premultiplied
};

// An elliptical glow's constants for its rows: centre and radius along the row in surface pixels, inverse
// depth, the core's and halo's alphas (0..255) and their colours times their alphas.
struct ZBufferGlow
{
    float centreX, radiusX, invDepth;
    float coreAlpha, haloAlpha;
    float coreRed, coreGreen, coreBlue, haloRed, haloGreen, haloBlue;
};

// The depth and pixel rows of the frame being drawn, as plain values: held in registers through the row
// loops, where a member would be read again after every pixel store that might alias it.
struct ZBufferRows
{
    float* depth;
    std::size_t depthStride;  // floats
    std::uint8_t* pixels;
    std::size_t pixelStride;  // bytes
    int width, height;
    int* writtenFrom;  // per row, the columns written since its last clear
    int* writtenTo;

    float* depthRow (int row) const noexcept { return depth + (std::size_t) row * depthStride; }
    std::uint32_t* pixelRow (int row) const noexcept { return reinterpret_cast<std::uint32_t*> (pixels + (std::size_t) row * pixelStride); }
    void markWritten (int row, int c0, int c1) const noexcept
    {
        writtenFrom[row] = std::min (writtenFrom[row], c0);
        writtenTo[row] = std::max (writtenTo[row], c1);
    }
};

// The z-buffer's pixel loops, for one instruction set; every set draws the very same pixels. Opaque spans
// are depth-tested and stored; translucent ones are blended where they are not behind the depth, which
// they leave alone. Pixel c of a span gets the inverse depth z + (c - c0) * dzdx, each operation rounded
// on its own.
struct ZBufferPixelLoops
{
    void (*fillOpaque) (const ZBufferRows& rows, const ZBufferSpan* spans, int count) noexcept;
    void (*blendTranslucent) (const ZBufferRows& rows, const ZBufferSpan* spans, int count) noexcept;
    // Columns c0 to c1 of a glow's row dy radii from its centre, blended where the glow is not behind the depth.
    void (*blendGlowRow) (const ZBufferRows& rows, int row, int c0, int c1, float dy, const ZBufferGlow& glow) noexcept;
    // The rounded average of each 2x2 block of two surface rows of sourceWidth pixels, width pixels of ARGB
    // out. Where the row ends inside the last block, its last pixel stands in for the missing one.
    void (*averageRowBlocks) (const std::uint32_t* upper, const std::uint32_t* lower, std::uint32_t* out, int width, int sourceWidth) noexcept;
    // ARGB pixels into a row of three-byte pixels, whose bytes are the first three of each ARGB pixel in memory.
    void (*packRowWithoutAlpha) (const std::uint32_t* argb, std::uint8_t* out, int width) noexcept;
};

// One pixel a step in plain C++: what a processor without vector instructions runs, built everywhere so
// that every machine can check it draws what the others do.
const ZBufferPixelLoops& scalarPixelLoops() noexcept;
// SSE2 on x86-64, scalar elsewhere.
const ZBufferPixelLoops& baselinePixelLoops() noexcept;
// Sixteen pixels a step under masks; null where the processor or the build has no AVX-512.
const ZBufferPixelLoops* avx512PixelLoops() noexcept;
// The fastest set this processor runs, chosen once; QRV_PIXEL_LOOPS=scalar in the environment forces the
// scalar set, so that the tests can run the scalar paths on any machine without another build.
const ZBufferPixelLoops& fastestPixelLoops() noexcept;

// The rounded average of four ARGB pixels: red and blue, then alpha and green, each channel's sum of
// four in a 16-bit lane.
inline std::uint32_t averageOfFour (std::uint32_t a, std::uint32_t b, std::uint32_t d, std::uint32_t e) noexcept
{
    const std::uint32_t rb = (a & 0x00FF00FFu) + (b & 0x00FF00FFu) + (d & 0x00FF00FFu) + (e & 0x00FF00FFu) + 0x00020002u;
    const std::uint32_t ag = ((a >> 8) & 0x00FF00FFu) + ((b >> 8) & 0x00FF00FFu) + ((d >> 8) & 0x00FF00FFu)
                             + ((e >> 8) & 0x00FF00FFu) + 0x00020002u;
    return ((rb >> 2) & 0x00FF00FFu) | ((ag << 6) & 0xFF00FF00u);
}

// Premultiplied source-over on all four channels, two at a time in 32-bit words; the division by
// 255 is (p + (p >> 8) + 128) >> 8. Premultiplied inputs cannot overflow a channel.
inline std::uint32_t blendOver (std::uint32_t src, std::uint32_t dst) noexcept
{
    const std::uint32_t inverseAlpha = 255u - (src >> 24);
    std::uint32_t rb = (dst & 0x00FF00FFu) * inverseAlpha;
    std::uint32_t ag = ((dst >> 8) & 0x00FF00FFu) * inverseAlpha;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu) + 0x00800080u) >> 8) & 0x00FF00FFu;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu) + 0x00800080u) & 0xFF00FF00u;
    return src + (rb | ag);
}
} // namespace qrv::ui3d
