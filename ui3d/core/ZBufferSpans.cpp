#include "ui3d/core/ZBufferSpans.h"

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define QRV_ZBUFFER_SSE2 1
#endif

namespace qrv::ui3d
{
namespace
{
#if QRV_ZBUFFER_SSE2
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

// Nearer depths and the colour into the lanes set in nearer; the others keep what they hold.
inline void storeWhereNearer (float* depths, std::uint32_t* pixels, __m128 zs, __m128 stored, __m128 nearer, __m128i colour) noexcept
{
    _mm_storeu_ps (depths, _mm_or_ps (_mm_and_ps (nearer, zs), _mm_andnot_ps (nearer, stored)));
    auto* target = reinterpret_cast<__m128i*> (pixels);
    const __m128i mask = _mm_castps_si128 (nearer);
    _mm_storeu_si128 (target, _mm_or_si128 (_mm_and_si128 (mask, colour), _mm_andnot_si128 (mask, _mm_loadu_si128 (target))));
}
#endif

void fillOpaqueSpans (const ZBufferRows& rows, const ZBufferSpan* spans, int count) noexcept
{
    for (const auto* span = spans; span != spans + count; ++span)
    {
        auto* depthRow = rows.depthRow (span->row);
        auto* pixelsRow = rows.pixelRow (span->row);
        rows.markWritten (span->row, span->c0, span->c1);
       #if QRV_ZBUFFER_SSE2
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
       #else
        for (int c = span->c0; c < span->c1; ++c)
        {
            const float z = span->z + (float) (c - span->c0) * span->dzdx;
            if (z > depthRow[c])
            {
                depthRow[c] = z;
                pixelsRow[c] = span->argb;
            }
        }
       #endif
    }
}

void blendTranslucentSpans (const ZBufferRows& rows, const ZBufferSpan* spans, int count) noexcept
{
    for (const auto* span = spans; span != spans + count; ++span)
    {
        const auto* depthRow = rows.depthRow (span->row);
        auto* pixelsRow = rows.pixelRow (span->row);
        rows.markWritten (span->row, span->c0, span->c1);
       #if QRV_ZBUFFER_SSE2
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
       #else
        for (int c = span->c0; c < span->c1; ++c)
            if (span->z + (float) (c - span->c0) * span->dzdx >= depthRow[c] - kTransDepthSlack)
                pixelsRow[c] = blendOver (span->argb, pixelsRow[c]);
       #endif
    }
}
} // namespace

const ZBufferSpanKernels& baselineSpanKernels() noexcept
{
    static constexpr ZBufferSpanKernels kernels { fillOpaqueSpans, blendTranslucentSpans };
    return kernels;
}

const ZBufferSpanKernels& fastestSpanKernels() noexcept
{
    static const ZBufferSpanKernels& fastest = avx512SpanKernels() != nullptr ? *avx512SpanKernels() : baselineSpanKernels();
    return fastest;
}
} // namespace qrv::ui3d
