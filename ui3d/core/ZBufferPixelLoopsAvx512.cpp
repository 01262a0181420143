#include "ui3d/core/ZBufferPixelLoops.h"

// Only the functions below are compiled for AVX-512: the target is set after the includes, so an inline
// function of a shared header keeps the baseline instruction set, whichever copy the linker keeps.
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
        float* depthRow = rows.depthRow (span->row);
        std::uint32_t* pixelsRow = rows.pixelRow (span->row);
        rows.markWritten (span->row, span->c0, span->c1);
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
        const float* depthRow = rows.depthRow (span->row);
        std::uint32_t* pixelsRow = rows.pixelRow (span->row);
        rows.markWritten (span->row, span->c0, span->c1);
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

// A glow channel in 0..255: clamped, plus a half, truncated.
inline __m512i glowChannelToInt (__m512 v) noexcept
{
    const __m512 bounded = _mm512_min_ps (_mm512_max_ps (v, _mm512_setzero_ps()), _mm512_set1_ps (255.0f));
    return _mm512_cvttps_epi32 (_mm512_add_ps (bounded, _mm512_set1_ps (0.5f)));
}

// The operations of the baseline's glow pixel in the same order (IEEE division included), sixteen at a time.
void blendGlowRow (const ZBufferRows& rows, int row, int c0, int c1, float dy, const ZBufferGlow& glow) noexcept
{
    const float* depthRow = rows.depthRow (row);
    std::uint32_t* pixelsRow = rows.pixelRow (row);
    const __m512 one = _mm512_set1_ps (1.0f), half = _mm512_set1_ps (0.5f), slack = _mm512_set1_ps (kTransDepthSlack);
    const __m512 dySquared = _mm512_set1_ps (dy * dy);
    const __m512 centreX = _mm512_set1_ps (glow.centreX), radiusX = _mm512_set1_ps (glow.radiusX), invDepth = _mm512_set1_ps (glow.invDepth);
    const __m512 coreA = _mm512_set1_ps (glow.coreAlpha), haloA = _mm512_set1_ps (glow.haloAlpha);
    const __m512i zero = _mm512_setzero_si512(), roundHalf = _mm512_set1_epi16 (128);
    const __m512i lanes = _mm512_set_epi32 (15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);

    for (int c = c0; c < c1; c += kLanes)
    {
        const __mmask16 within = lanesBefore (c, c1);
        const __m512 limit = _mm512_sub_ps (_mm512_maskz_loadu_ps (within, depthRow + c), slack);
        const __mmask16 visible = _mm512_mask_cmp_ps_mask (within, invDepth, limit, _CMP_GE_OQ);
        if (visible == 0)
            continue;

        const __m512 columns = _mm512_cvtepi32_ps (_mm512_add_epi32 (_mm512_set1_epi32 (c), lanes));
        const __m512 dx = _mm512_div_ps (_mm512_sub_ps (_mm512_add_ps (columns, half), centreX), radiusX);
        const __m512 q = _mm512_add_ps (_mm512_mul_ps (dx, dx), dySquared);
        const __m512 t = _mm512_sub_ps (one, q);
        const __m512 coreWeight = _mm512_mul_ps (_mm512_mul_ps (t, t), t);
        const __m512 haloWeight = _mm512_mul_ps (_mm512_mul_ps (_mm512_mul_ps (_mm512_set1_ps (2.2f), t), t), _mm512_sub_ps (one, t));
        const __m512 opacity = _mm512_add_ps (_mm512_mul_ps (coreA, coreWeight), _mm512_mul_ps (haloA, haloWeight));
        const __mmask16 drawn = _mm512_mask_cmp_ps_mask (_mm512_mask_cmp_ps_mask (visible, q, one, _CMP_LT_OQ), opacity, half, _CMP_GT_OQ);
        if (drawn == 0)
            continue;

        const __m512 safeOpacity = _mm512_mask_blend_ps (drawn, one, opacity);
        const __m512i alpha = glowChannelToInt (_mm512_min_ps (safeOpacity, _mm512_set1_ps (255.0f)));
        // Premultiplied as the framework's pixel type does it, (c * a + 0x7f) >> 8, except at full alpha.
        const __mmask16 partial = _mm512_cmplt_epi32_mask (alpha, _mm512_set1_epi32 (255));
        const auto premultipliedChannel = [&] (float coreC, float haloC) {
            const __m512 mixed = _mm512_add_ps (_mm512_mul_ps (coreWeight, _mm512_set1_ps (coreC)), _mm512_mul_ps (haloWeight, _mm512_set1_ps (haloC)));
            const __m512i v = glowChannelToInt (_mm512_div_ps (mixed, safeOpacity));
            const __m512i scaled = _mm512_srli_epi32 (_mm512_add_epi32 (_mm512_mullo_epi16 (v, alpha), _mm512_set1_epi32 (0x7f)), 8);
            return _mm512_mask_blend_epi32 (partial, v, scaled);
        };
        const __m512i red = premultipliedChannel (glow.coreRed, glow.haloRed);
        const __m512i green = premultipliedChannel (glow.coreGreen, glow.haloGreen);
        const __m512i blue = premultipliedChannel (glow.coreBlue, glow.haloBlue);
        const __m512i source = _mm512_or_si512 (_mm512_or_si512 (_mm512_slli_epi32 (alpha, 24), _mm512_slli_epi32 (red, 16)),
                                                _mm512_or_si512 (_mm512_slli_epi32 (green, 8), blue));

        // Source-over with each pixel's own inverse alpha: the arithmetic of blendOver, channels in 16-bit lanes.
        const __m512i inverse32 = _mm512_sub_epi32 (_mm512_set1_epi32 (255), alpha);
        const __m512i inversePairs = _mm512_or_si512 (inverse32, _mm512_slli_epi32 (inverse32, 16));
        const __m512i dst = _mm512_maskz_loadu_epi32 (drawn, pixelsRow + c);
        __m512i lo = _mm512_mullo_epi16 (_mm512_unpacklo_epi8 (dst, zero), _mm512_unpacklo_epi32 (inversePairs, inversePairs));
        __m512i hi = _mm512_mullo_epi16 (_mm512_unpackhi_epi8 (dst, zero), _mm512_unpackhi_epi32 (inversePairs, inversePairs));
        lo = _mm512_srli_epi16 (_mm512_add_epi16 (_mm512_add_epi16 (lo, _mm512_srli_epi16 (lo, 8)), roundHalf), 8);
        hi = _mm512_srli_epi16 (_mm512_add_epi16 (_mm512_add_epi16 (hi, _mm512_srli_epi16 (hi, 8)), roundHalf), 8);
        _mm512_mask_storeu_epi32 (pixelsRow + c, drawn, _mm512_add_epi8 (_mm512_packus_epi16 (lo, hi), source));
    }
}

// Sixteen output pixels a step from thirty-two of each row, masked at the end of the whole blocks:
// the baseline's arithmetic, each channel's sum of four in a 16-bit lane.
void averageRowBlocks (const std::uint32_t* upper, const std::uint32_t* lower, std::uint32_t* out, int width, int sourceWidth) noexcept
{
    const int wholeBlocks = width < sourceWidth / 2 ? width : sourceWidth / 2;
    const __m512i zero = _mm512_setzero_si512(), two = _mm512_set1_epi16 (2);
    // The pack below leaves each 128-bit lane with two pixels of the first half and two of the second.
    const __m512i inOrder = _mm512_setr_epi32 (0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
    const auto sumOfTwoPixelPairs = [&] (__m512i upperPairs, __m512i lowerPairs) {
        const __m512i lo = _mm512_add_epi16 (_mm512_unpacklo_epi8 (upperPairs, zero), _mm512_unpacklo_epi8 (lowerPairs, zero));
        const __m512i hi = _mm512_add_epi16 (_mm512_unpackhi_epi8 (upperPairs, zero), _mm512_unpackhi_epi8 (lowerPairs, zero));
        return _mm512_add_epi16 (_mm512_unpacklo_epi64 (lo, hi), _mm512_unpackhi_epi64 (lo, hi));
    };
    int c = 0;
    for (; c < wholeBlocks; c += kLanes)
    {
        const int blocks = wholeBlocks - c < kLanes ? wholeBlocks - c : kLanes;
        const __mmask16 firstHalf = blocks >= 8 ? (__mmask16) 0xFFFF : (__mmask16) ((1u << (2 * blocks)) - 1u);
        const __mmask16 secondHalf = blocks > 8 ? (__mmask16) ((1u << (2 * blocks - 16)) - 1u) : (__mmask16) 0;
        const __m512i first = sumOfTwoPixelPairs (_mm512_maskz_loadu_epi32 (firstHalf, upper + 2 * c), _mm512_maskz_loadu_epi32 (firstHalf, lower + 2 * c));
        const __m512i second = sumOfTwoPixelPairs (_mm512_maskz_loadu_epi32 (secondHalf, upper + 2 * c + kLanes),
                                                   _mm512_maskz_loadu_epi32 (secondHalf, lower + 2 * c + kLanes));
        const __m512i averaged = _mm512_packus_epi16 (_mm512_srli_epi16 (_mm512_add_epi16 (first, two), 2),
                                                      _mm512_srli_epi16 (_mm512_add_epi16 (second, two), 2));
        _mm512_mask_storeu_epi32 (out + c, lanesBefore (c, wholeBlocks), _mm512_permutexvar_epi32 (inOrder, averaged));
    }
    for (c = wholeBlocks; c < width; ++c)
    {
        const int left = 2 * c < sourceWidth - 1 ? 2 * c : sourceWidth - 1, right = 2 * c + 1 < sourceWidth - 1 ? 2 * c + 1 : sourceWidth - 1;
        out[c] = averageOfFour (upper[left], upper[right], lower[left], lower[right]);
    }
}

// Sixteen pixels a step: each 128-bit lane's twelve colour bytes gathered to its bottom, then the lanes
// closed up, and only the row's bytes stored. The broadcast is the zero-masked form with every lane kept: the
// plain form passes the compiler's header an undefined source that GCC 12 reports as uninitialised.
void packRowWithoutAlpha (const std::uint32_t* argb, std::uint8_t* out, int width) noexcept
{
    const __m512i colourBytes = _mm512_maskz_broadcast_i32x4 ((__mmask16) 0xFFFF, _mm_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    const __m512i closeUp = _mm512_setr_epi32 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 3, 7, 11, 15);
    for (int c = 0; c < width; c += kLanes)
    {
        const int pixels = width - c < kLanes ? width - c : kLanes;
        const __m512i packed = _mm512_permutexvar_epi32 (closeUp, _mm512_shuffle_epi8 (_mm512_maskz_loadu_epi32 (lanesBefore (c, width), argb + c), colourBytes));
        _mm512_mask_storeu_epi8 (out + 3 * c, (__mmask64) ((1ull << (3 * pixels)) - 1u), packed);
    }
}

constexpr ZBufferPixelLoops kAvx512Loops { fillOpaqueSpans, blendTranslucentSpans, blendGlowRow, averageRowBlocks, packRowWithoutAlpha };
} // namespace

#pragma GCC pop_options
#endif

const ZBufferPixelLoops* avx512PixelLoops() noexcept
{
   #if QRV_ZBUFFER_AVX512
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512bw") && __builtin_cpu_supports ("avx512vl"))
        return &kAvx512Loops;
   #endif
    return nullptr;
}
} // namespace qrv::ui3d
