#include "ui3d/core/ZBufferSpans.h"

// Only the functions below are compiled for AVX-512, and nothing they call lives outside this file: an
// inline function of a shared header compiled here could otherwise be the copy the linker keeps for all.
// The build compiles this file without fused multiply-adds, which would round the depths differently.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__)
 #include <immintrin.h>
 #define QRV_ZBUFFER_AVX512 1
#endif

namespace qrv::ui3d
{
#if QRV_ZBUFFER_AVX512
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl")

namespace
{
constexpr int kLanes = 16;

// The lanes of a step from column c that lie before the span's end.
inline __mmask16 lanesBefore (int c, int end) noexcept
{
    const int n = end - c < kLanes ? end - c : kLanes;
    return (__mmask16) ((1u << n) - 1u);
}

inline float* depthRowOf (const ZBufferRows& rows, int row) noexcept
{
    return rows.depth + (std::size_t) row * rows.depthStride;
}

inline std::uint32_t* pixelRowOf (const ZBufferRows& rows, int row) noexcept
{
    return reinterpret_cast<std::uint32_t*> (rows.pixels + (std::size_t) row * rows.pixelStride);
}

inline void markWrittenIn (const ZBufferRows& rows, const ZBufferSpan& span) noexcept
{
    int& from = rows.writtenFrom[span.row];
    int& to = rows.writtenTo[span.row];
    from = span.c0 < from ? span.c0 : from;
    to = span.c1 > to ? span.c1 : to;
}

// The inverse depths of sixteen pixels from `offset` pixels into a span whose first pixel has z.
inline __m512 stepDepths (__m512 z, __m512 dzdx, int offset) noexcept
{
    const __m512 columns = _mm512_add_ps (_mm512_set1_ps ((float) offset),
                                          _mm512_set_ps (15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
    return _mm512_add_ps (z, _mm512_mul_ps (columns, dzdx));
}

void fillOpaqueSpans (const ZBufferRows& rows, const ZBufferSpan* spans, int count) noexcept
{
    for (const auto* span = spans; span != spans + count; ++span)
    {
        float* depthRow = depthRowOf (rows, span->row);
        std::uint32_t* pixelsRow = pixelRowOf (rows, span->row);
        markWrittenIn (rows, *span);
        const __m512 z = _mm512_set1_ps (span->z), dzdx = _mm512_set1_ps (span->dzdx);
        const __m512i colour = _mm512_set1_epi32 ((int) span->argb);
        for (int c = span->c0; c < span->c1; c += kLanes)
        {
            const __mmask16 within = lanesBefore (c, span->c1);
            const __m512 zs = stepDepths (z, dzdx, c - span->c0);
            const __mmask16 nearer = _mm512_mask_cmp_ps_mask (within, zs, _mm512_maskz_loadu_ps (within, depthRow + c), _CMP_GT_OQ);
            _mm512_mask_storeu_ps (depthRow + c, nearer, zs);
            _mm512_mask_storeu_epi32 (pixelsRow + c, nearer, colour);
        }
    }
}

// Each channel widened to 16 bits: the arithmetic of blendOver.
void blendTranslucentSpans (const ZBufferRows& rows, const ZBufferSpan* spans, int count) noexcept
{
    const __m512 slack = _mm512_set1_ps (kTransDepthSlack);
    const __m512i half = _mm512_set1_epi16 (128);
    const __m512i zero = _mm512_setzero_si512();
    for (const auto* span = spans; span != spans + count; ++span)
    {
        const float* depthRow = depthRowOf (rows, span->row);
        std::uint32_t* pixelsRow = pixelRowOf (rows, span->row);
        markWrittenIn (rows, *span);
        const __m512 z = _mm512_set1_ps (span->z), dzdx = _mm512_set1_ps (span->dzdx);
        const __m512i source = _mm512_set1_epi32 ((int) span->argb);
        const __m512i inverseAlpha = _mm512_set1_epi16 ((short) (255 - (span->argb >> 24)));
        for (int c = span->c0; c < span->c1; c += kLanes)
        {
            const __mmask16 within = lanesBefore (c, span->c1);
            const __m512 zs = stepDepths (z, dzdx, c - span->c0);
            const __m512 limit = _mm512_sub_ps (_mm512_maskz_loadu_ps (within, depthRow + c), slack);
            const __mmask16 visible = _mm512_mask_cmp_ps_mask (within, zs, limit, _CMP_GE_OQ);
            const __m512i dst = _mm512_maskz_loadu_epi32 (visible, pixelsRow + c);
            __m512i lo = _mm512_mullo_epi16 (_mm512_unpacklo_epi8 (dst, zero), inverseAlpha);
            __m512i hi = _mm512_mullo_epi16 (_mm512_unpackhi_epi8 (dst, zero), inverseAlpha);
            lo = _mm512_srli_epi16 (_mm512_add_epi16 (_mm512_add_epi16 (lo, _mm512_srli_epi16 (lo, 8)), half), 8);
            hi = _mm512_srli_epi16 (_mm512_add_epi16 (_mm512_add_epi16 (hi, _mm512_srli_epi16 (hi, 8)), half), 8);
            _mm512_mask_storeu_epi32 (pixelsRow + c, visible, _mm512_add_epi8 (_mm512_packus_epi16 (lo, hi), source));
        }
    }
}

constexpr ZBufferSpanKernels kAvx512Kernels { fillOpaqueSpans, blendTranslucentSpans };
} // namespace

#pragma GCC pop_options
#endif

const ZBufferSpanKernels* avx512SpanKernels() noexcept
{
   #if QRV_ZBUFFER_AVX512
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512bw") && __builtin_cpu_supports ("avx512vl"))
        return &kAvx512Kernels;
   #endif
    return nullptr;
}
} // namespace qrv::ui3d
