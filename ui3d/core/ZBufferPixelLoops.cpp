#include "ui3d/core/ZBufferPixelLoops.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define QRV_ZBUFFER_SSE2 1
#endif

namespace qrv::ui3d
{
#if QRV_ZBUFFER_SSE2
namespace
{
// The inverse depths of four pixels from `offset` pixels into a span whose first pixel has z.
inline __m128 windowDepths (float z, float dzdx, int offset) noexcept
{
    return _mm_add_ps (_mm_set1_ps (z), _mm_mul_ps (_mm_add_ps (_mm_set1_ps ((float) offset), _mm_set_ps (3.0f, 2.0f, 1.0f, 0.0f)),
                                                    _mm_set1_ps (dzdx)));
}

// Set lanes for those of the four columns from `first` that lie in [from, end).
inline __m128 columnsWithin (int first, int from, int end) noexcept
{
    const __m128i column = _mm_add_epi32 (_mm_set1_epi32 (first), _mm_set_epi32 (3, 2, 1, 0));
    return _mm_castsi128_ps (_mm_and_si128 (_mm_cmpgt_epi32 (column, _mm_set1_epi32 (from - 1)), _mm_cmplt_epi32 (column, _mm_set1_epi32 (end))));
}

// A span's pixels four at a time: whole quads from c0 while four remain, quad (column, depths), then
// the rest through one window of four that ends at c1, window (first, from, depths), whose lanes before
// from are masked off. A span of at most four is one window from c0, moved back to end inside the row:
// one masked step instead of a loop whose branches the data decides.
template <typename Quad, typename Window>
inline void forEachQuadOfSpan (const ZBufferSpan& span, int rowWidth, Quad&& quad, Window&& window) noexcept
{
    const int c0 = span.c0, c1 = span.c1;
    if (c1 - c0 <= 4)
    {
        const int first = std::min (c0, rowWidth - 4);
        window (first, c0, windowDepths (span.z, span.dzdx, first - c0));
        return;
    }
    int c = c0;
    for (; c + 4 <= c1; c += 4)
        quad (c, windowDepths (span.z, span.dzdx, c - c0));
    if (c < c1)
        window (c1 - 4, c, windowDepths (span.z, span.dzdx, c1 - 4 - c0));
}

// One glow's constants, broadcast once for the four-pixel loop below.
struct GlowVectors
{
    explicit GlowVectors (const ZBufferGlow& g) noexcept
        : centreX (_mm_set1_ps (g.centreX)), radiusX (_mm_set1_ps (g.radiusX)), invDepth (_mm_set1_ps (g.invDepth)),
          coreA (_mm_set1_ps (g.coreAlpha)), haloA (_mm_set1_ps (g.haloAlpha)),
          coreRed (_mm_set1_ps (g.coreRed)), coreGreen (_mm_set1_ps (g.coreGreen)), coreBlue (_mm_set1_ps (g.coreBlue)),
          haloRed (_mm_set1_ps (g.haloRed)), haloGreen (_mm_set1_ps (g.haloGreen)), haloBlue (_mm_set1_ps (g.haloBlue))
    {
    }

    __m128 centreX, radiusX, invDepth, coreA, haloA, coreRed, coreGreen, coreBlue, haloRed, haloGreen, haloBlue;
};

// A glow colour channel in 0..255, rounded as the scalar path rounds it: clamped, plus a half, truncated.
inline __m128i glowChannelToInt (__m128 v) noexcept
{
    const __m128 bounded = _mm_min_ps (_mm_max_ps (v, _mm_setzero_ps()), _mm_set1_ps (255.0f));
    return _mm_cvttps_epi32 (_mm_add_ps (bounded, _mm_set1_ps (0.5f)));
}

// Four glow pixels at a time from column c while four fit before c1, with the very operations of the
// scalar loop in the same order (IEEE division included), so each pixel comes out bit for bit the same.
// Returns the first column left for the scalar loop.
inline int blendGlowQuads (std::uint32_t* pixelsRow, const float* depthRow, int c, int c1, float dy,
                           const GlowVectors& g) noexcept
{
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 dySquared = _mm_set1_ps (dy * dy);
    const __m128 slack = _mm_set1_ps (kTransDepthSlack);
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16 (128);
    __m128i columns = _mm_add_epi32 (_mm_set1_epi32 (c), _mm_set_epi32 (3, 2, 1, 0));

    for (; c + 4 <= c1; c += 4, columns = _mm_add_epi32 (columns, _mm_set1_epi32 (4)))
    {
        const __m128 visible = _mm_cmpge_ps (g.invDepth, _mm_sub_ps (_mm_loadu_ps (depthRow + c), slack));
        if (_mm_movemask_ps (visible) == 0)
            continue;

        const __m128 dx = _mm_div_ps (_mm_sub_ps (_mm_add_ps (_mm_cvtepi32_ps (columns), _mm_set1_ps (0.5f)), g.centreX), g.radiusX);
        const __m128 q = _mm_add_ps (_mm_mul_ps (dx, dx), dySquared);
        const __m128 t = _mm_sub_ps (one, q);
        const __m128 tt = _mm_mul_ps (t, t);
        const __m128 coreWeight = _mm_mul_ps (tt, t);
        const __m128 haloWeight = _mm_mul_ps (_mm_mul_ps (_mm_mul_ps (_mm_set1_ps (2.2f), t), t), _mm_sub_ps (one, t));
        const __m128 opacity = _mm_add_ps (_mm_mul_ps (g.coreA, coreWeight), _mm_mul_ps (g.haloA, haloWeight));
        const __m128 drawn = _mm_and_ps (visible, _mm_and_ps (_mm_cmplt_ps (q, one), _mm_cmpgt_ps (opacity, _mm_set1_ps (0.5f))));
        if (_mm_movemask_ps (drawn) == 0)
            continue;

        const __m128 safeOpacity = _mm_or_ps (_mm_and_ps (drawn, opacity), _mm_andnot_ps (drawn, one));
        const auto channel = [&] (__m128 coreC, __m128 haloC) {
            return glowChannelToInt (_mm_div_ps (_mm_add_ps (_mm_mul_ps (coreWeight, coreC), _mm_mul_ps (haloWeight, haloC)), safeOpacity));
        };
        const __m128i alpha = glowChannelToInt (_mm_min_ps (safeOpacity, _mm_set1_ps (255.0f)));
        __m128i red = channel (g.coreRed, g.haloRed);
        __m128i green = channel (g.coreGreen, g.haloGreen);
        __m128i blue = channel (g.coreBlue, g.haloBlue);

        // Premultiplied as the pixel type does it, (c * a + 0x7f) >> 8, except at full alpha; products fit 16 bits.
        const __m128i bias = _mm_set1_epi32 (0x7f);
        const __m128i partial = _mm_cmplt_epi32 (alpha, _mm_set1_epi32 (255));
        const auto premultiplied = [&] (__m128i v) {
            const __m128i scaled = _mm_srli_epi32 (_mm_add_epi32 (_mm_mullo_epi16 (v, alpha), bias), 8);
            return _mm_or_si128 (_mm_and_si128 (partial, scaled), _mm_andnot_si128 (partial, v));
        };
        red = premultiplied (red);
        green = premultiplied (green);
        blue = premultiplied (blue);
        const __m128i source = _mm_or_si128 (_mm_or_si128 (_mm_slli_epi32 (alpha, 24), _mm_slli_epi32 (red, 16)),
                                             _mm_or_si128 (_mm_slli_epi32 (green, 8), blue));

        // Source-over with each pixel's own inverse alpha: the arithmetic of blendOver, channels in 16-bit lanes.
        const __m128i inverse32 = _mm_sub_epi32 (_mm_set1_epi32 (255), alpha);
        const __m128i inversePairs = _mm_or_si128 (inverse32, _mm_slli_epi32 (inverse32, 16));
        auto* target = reinterpret_cast<__m128i*> (pixelsRow + c);
        const __m128i dst = _mm_loadu_si128 (target);
        __m128i lo = _mm_mullo_epi16 (_mm_unpacklo_epi8 (dst, zero), _mm_unpacklo_epi32 (inversePairs, inversePairs));
        __m128i hi = _mm_mullo_epi16 (_mm_unpackhi_epi8 (dst, zero), _mm_unpackhi_epi32 (inversePairs, inversePairs));
        lo = _mm_srli_epi16 (_mm_add_epi16 (_mm_add_epi16 (lo, _mm_srli_epi16 (lo, 8)), half), 8);
        hi = _mm_srli_epi16 (_mm_add_epi16 (_mm_add_epi16 (hi, _mm_srli_epi16 (hi, 8)), half), 8);
        const __m128i blended = _mm_add_epi8 (_mm_packus_epi16 (lo, hi), source);
        const __m128i mask = _mm_castps_si128 (drawn);
        _mm_storeu_si128 (target, _mm_or_si128 (_mm_and_si128 (mask, blended), _mm_andnot_si128 (mask, dst)));
    }
    return c;
}

// Nearer depths and the colour into the lanes set in nearer; the others keep what they hold.
inline void storeWhereNearer (float* depths, std::uint32_t* pixels, __m128 zs, __m128 stored, __m128 nearer, __m128i colour) noexcept
{
    _mm_storeu_ps (depths, _mm_or_ps (_mm_and_ps (nearer, zs), _mm_andnot_ps (nearer, stored)));
    auto* target = reinterpret_cast<__m128i*> (pixels);
    const __m128i mask = _mm_castps_si128 (nearer);
    _mm_storeu_si128 (target, _mm_or_si128 (_mm_and_si128 (mask, colour), _mm_andnot_si128 (mask, _mm_loadu_si128 (target))));
}

void fillOpaqueSpans (const ZBufferRows& rows, const ZBufferSpan* spans, int count) noexcept
{
    for (const auto* span = spans; span != spans + count; ++span)
    {
        auto* depthRow = rows.depthRow (span->row);
        auto* pixelsRow = rows.pixelRow (span->row);
        rows.markWritten (span->row, span->c0, span->c1);
        // Depth test, then masked stores of depth and colour.
        const __m128i colour = _mm_set1_epi32 ((int) span->argb);
        forEachQuadOfSpan (
            *span, rows.width,
            [&] (int c, __m128 zs) {
                const __m128 stored = _mm_loadu_ps (depthRow + c);
                const __m128 nearer = _mm_cmpgt_ps (zs, stored);
                const int nearerMask = _mm_movemask_ps (nearer);
                if (nearerMask == 0xF)  // the common case on a nearer surface: plain stores
                {
                    _mm_storeu_ps (depthRow + c, zs);
                    _mm_storeu_si128 (reinterpret_cast<__m128i*> (pixelsRow + c), colour);
                }
                else if (nearerMask != 0)
                {
                    storeWhereNearer (depthRow + c, pixelsRow + c, zs, stored, nearer, colour);
                }
            },
            [&] (int first, int from, __m128 zs) {
                const __m128 stored = _mm_loadu_ps (depthRow + first);
                storeWhereNearer (depthRow + first, pixelsRow + first, zs, stored,
                                  _mm_and_ps (_mm_cmpgt_ps (zs, stored), columnsWithin (first, from, span->c1)), colour);
            });
    }
}

void blendTranslucentSpans (const ZBufferRows& rows, const ZBufferSpan* spans, int count) noexcept
{
    for (const auto* span = spans; span != spans + count; ++span)
    {
        const auto* depthRow = rows.depthRow (span->row);
        auto* pixelsRow = rows.pixelRow (span->row);
        rows.markWritten (span->row, span->c0, span->c1);
        // Each channel widened to 16 bits: the same arithmetic as blendOver.
        const __m128 slack = _mm_set1_ps (kTransDepthSlack);
        const __m128i source = _mm_set1_epi32 ((int) span->argb);
        const __m128i inverseAlpha = _mm_set1_epi16 ((short) (255 - (span->argb >> 24)));
        const __m128i half = _mm_set1_epi16 (128);
        const __m128i zero = _mm_setzero_si128();
        const auto blendWhereVisible = [&] (int first, __m128 visible, bool allVisible) {
            auto* target = reinterpret_cast<__m128i*> (pixelsRow + first);
            const __m128i dst = _mm_loadu_si128 (target);
            __m128i lo = _mm_mullo_epi16 (_mm_unpacklo_epi8 (dst, zero), inverseAlpha);
            __m128i hi = _mm_mullo_epi16 (_mm_unpackhi_epi8 (dst, zero), inverseAlpha);
            lo = _mm_srli_epi16 (_mm_add_epi16 (_mm_add_epi16 (lo, _mm_srli_epi16 (lo, 8)), half), 8);
            hi = _mm_srli_epi16 (_mm_add_epi16 (_mm_add_epi16 (hi, _mm_srli_epi16 (hi, 8)), half), 8);
            const __m128i blended = _mm_add_epi8 (_mm_packus_epi16 (lo, hi), source);
            const __m128i mask = _mm_castps_si128 (visible);
            _mm_storeu_si128 (target, allVisible ? blended : _mm_or_si128 (_mm_and_si128 (mask, blended), _mm_andnot_si128 (mask, dst)));
        };
        const auto visibleAt = [&] (int first, __m128 zs) { return _mm_cmpge_ps (zs, _mm_sub_ps (_mm_loadu_ps (depthRow + first), slack)); };
        forEachQuadOfSpan (
            *span, rows.width,
            [&] (int c, __m128 zs) {
                const __m128 visible = visibleAt (c, zs);
                const int visibleMask = _mm_movemask_ps (visible);
                if (visibleMask != 0)
                    blendWhereVisible (c, visible, visibleMask == 0xF);
            },
            [&] (int first, int from, __m128 zs) {
                blendWhereVisible (first, _mm_and_ps (visibleAt (first, zs), columnsWithin (first, from, span->c1)), false);
            });
    }
}

// Whole quads, then the rest of the row through the scalar loop.
void blendGlowRow (const ZBufferRows& rows, int row, int c0, int c1, float dy, const ZBufferGlow& glow) noexcept
{
    const int c = blendGlowQuads (rows.pixelRow (row), rows.depthRow (row), c0, c1, dy, GlowVectors (glow));
    scalarPixelLoops().blendGlowRow (rows, row, c, c1, dy, glow);
}

void averageRowBlocks (const std::uint32_t* upper, const std::uint32_t* lower, std::uint32_t* out, int width, int sourceWidth) noexcept
{
    const int wholeBlocks = std::min (width, sourceWidth / 2);
    int c = 0;
    // Four output pixels at a time, each channel's sum of four in a 16-bit lane: the same rounding.
    const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16 (2);
    const auto sumOfTwoPixelPairs = [&] (__m128i upperPair, __m128i lowerPair) {
        // Lanes: the two columns of each output pixel, upper plus lower, then the columns added.
        const __m128i lo = _mm_add_epi16 (_mm_unpacklo_epi8 (upperPair, zero), _mm_unpacklo_epi8 (lowerPair, zero));
        const __m128i hi = _mm_add_epi16 (_mm_unpackhi_epi8 (upperPair, zero), _mm_unpackhi_epi8 (lowerPair, zero));
        return _mm_add_epi16 (_mm_unpacklo_epi64 (lo, hi), _mm_unpackhi_epi64 (lo, hi));
    };
    for (; c + 4 <= wholeBlocks; c += 4)
    {
        const auto* up = reinterpret_cast<const __m128i*> (upper + 2 * c);
        const auto* down = reinterpret_cast<const __m128i*> (lower + 2 * c);
        const __m128i first = sumOfTwoPixelPairs (_mm_loadu_si128 (up), _mm_loadu_si128 (down));
        const __m128i second = sumOfTwoPixelPairs (_mm_loadu_si128 (up + 1), _mm_loadu_si128 (down + 1));
        const __m128i averaged = _mm_packus_epi16 (_mm_srli_epi16 (_mm_add_epi16 (first, two), 2),
                                                   _mm_srli_epi16 (_mm_add_epi16 (second, two), 2));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + c), averaged);
    }
    // The rest through the scalar loop, its columns counted from c.
    scalarPixelLoops().averageRowBlocks (upper + 2 * c, lower + 2 * c, out + c, width - c, sourceWidth - 2 * c);
}
} // namespace

const ZBufferPixelLoops& baselinePixelLoops() noexcept
{
    static const ZBufferPixelLoops loops { fillOpaqueSpans, blendTranslucentSpans, blendGlowRow, averageRowBlocks,
                                           scalarPixelLoops().packRowWithoutAlpha };
    return loops;
}
#else
const ZBufferPixelLoops& baselinePixelLoops() noexcept
{
    return scalarPixelLoops();
}
#endif

const ZBufferPixelLoops& fastestPixelLoops() noexcept
{
    static const ZBufferPixelLoops& fastest = [] () -> const ZBufferPixelLoops& {
        const char* forced = std::getenv ("QRV_PIXEL_LOOPS");
        if (forced != nullptr && std::strcmp (forced, "scalar") == 0)
            return scalarPixelLoops();
        return avx512PixelLoops() != nullptr ? *avx512PixelLoops() : baselinePixelLoops();
    }();
    return fastest;
}
} // namespace qrv::ui3d
