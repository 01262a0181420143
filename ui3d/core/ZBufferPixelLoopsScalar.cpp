/*
 * Draws into a z-buffer one pixel at a time with plain C++ arithmetic, and hands its five loops
 * out as one table through scalarPixelLoops. Depths are inverse, so a larger value is nearer.
 * Opaque spans test and update the depth row, while translucent spans and glows only test against
 * it and blend, so they never hide what is drawn later. The remaining two loops work on finished
 * rows, halving them or dropping alpha.
 */
#include "ui3d/core/ZBufferPixelLoops.h"

#include <cstring>

namespace qrv::ui3d
{
namespace
{
void fillOpaqueSpans (const ZBufferRows& rows, const ZBufferSpan* spans, int count) noexcept
{
    for (const auto* span = spans; span != spans + count; ++span)
    {
        auto* depthRow = rows.depthRow (span->row);
        auto* pixelsRow = rows.pixelRow (span->row);
        rows.markWritten (span->row, span->c0, span->c1);
        for (int c = span->c0; c < span->c1; ++c)
        {
            // Computed from the span's start rather than accumulated, so rounding errors don't
            // build up: z 0.5, dzdx 0.01 and c0 10 give 0.53 at column 13.
            const float z = span->z + (float) (c - span->c0) * span->dzdx;
            // Strictly nearer, so at equal depth the pixel drawn first stays.
            if (z > depthRow[c])
            {
                depthRow[c] = z;
                pixelsRow[c] = span->argb;
            }
        }
    }
}

void blendTranslucentSpans (const ZBufferRows& rows, const ZBufferSpan* spans, int count) noexcept
{
    for (const auto* span = spans; span != spans + count; ++span)
    {
        const auto* depthRow = rows.depthRow (span->row);
        auto* pixelsRow = rows.pixelRow (span->row);
        rows.markWritten (span->row, span->c0, span->c1);
        for (int c = span->c0; c < span->c1; ++c)
            if (span->z + (float) (c - span->c0) * span->dzdx >= depthRow[c] - kTransDepthSlack)
                pixelsRow[c] = blendOver (span->argb, pixelsRow[c]);
    }
}

// A glow channel in 0..255: clamped, plus a half, truncated.
inline std::uint32_t glowChannelToByte (float v) noexcept
{
    return (std::uint32_t) (v < 0.0f ? 0 : v > 255.0f ? 255 : (int) (v + 0.5f));
}

// dy must already be divided by the vertical radius, since its square is added directly to that of
// dx. Unlike the span loops, this one doesn't call markWritten.
void blendGlowRow (const ZBufferRows& rows, int row, int c0, int c1, float dy, const ZBufferGlow& glow) noexcept
{
    const auto* depthRow = rows.depthRow (row);
    auto* pixelsRow = rows.pixelRow (row);
    for (int c = c0; c < c1; ++c)
    {
        if (! (glow.invDepth >= depthRow[c] - kTransDepthSlack))
            continue;

        const float dx = ((float) c + 0.5f - glow.centreX) / glow.radiusX;
        const float q = dx * dx + dy * dy;
        if (q >= 1.0f)
            continue;

        const float t = 1.0f - q;
        const float coreWeight = t * t * t;
        // Zero at both centre and rim, with its peak of about 0.33 at t = 2/3.
        const float haloWeight = 2.2f * t * t * (1.0f - t);
        const float opacity = glow.coreAlpha * coreWeight + glow.haloAlpha * haloWeight;
        // Also keeps the divisions by opacity below away from zero.
        if (opacity <= 0.5f)
            continue;

        // Premultiplied as the framework's pixel type does it: (c * a + 0x7f) >> 8, except at full alpha.
        const std::uint32_t alpha = glowChannelToByte (std::min (opacity, 255.0f));
        const auto premultiplied = [alpha] (float channel) {
            const std::uint32_t v = glowChannelToByte (channel);
            // With v 200 and alpha 128 this gives 25727 >> 8 = 100. At alpha 255 the formula would
            // turn 255 into 254, hence the exception.
            return alpha < 255u ? (v * alpha + 0x7fu) >> 8 : v;
        };
        const std::uint32_t source = (alpha << 24) | (premultiplied ((coreWeight * glow.coreRed + haloWeight * glow.haloRed) / opacity) << 16)
                                     | (premultiplied ((coreWeight * glow.coreGreen + haloWeight * glow.haloGreen) / opacity) << 8)
                                     | premultiplied ((coreWeight * glow.coreBlue + haloWeight * glow.haloBlue) / opacity);
        pixelsRow[c] = blendOver (source, pixelsRow[c]);
    }
}

void averageRowBlocks (const std::uint32_t* upper, const std::uint32_t* lower, std::uint32_t* out, int width, int sourceWidth) noexcept
{
    for (int c = 0; c < width; ++c)
    {
        // An odd source width repeats its last column: with sourceWidth 5, output pixel 2 reads
        // column 4 twice.
        const int left = std::min (2 * c, sourceWidth - 1), right = std::min (2 * c + 1, sourceWidth - 1);
        out[c] = averageOfFour (upper[left], upper[right], lower[left], lower[right]);
    }
}

// Each pixel is stored whole and the next one overwrites its fourth byte.
void packRowWithoutAlpha (const std::uint32_t* argb, std::uint8_t* out, int width) noexcept
{
    if (width <= 0)
        return;
    for (int c = 0; c + 1 < width; ++c)
        std::memcpy (out + 3 * c, argb + c, sizeof (std::uint32_t));
    // Only three bytes here, so nothing is written past 3 * width.
    std::memcpy (out + 3 * (width - 1), argb + width - 1, 3);
}
} // namespace

const ZBufferPixelLoops& scalarPixelLoops() noexcept
{
    static constexpr ZBufferPixelLoops loops { fillOpaqueSpans, blendTranslucentSpans, blendGlowRow, averageRowBlocks, packRowWithoutAlpha };
    return loops;
}
} // namespace qrv::ui3d
