#pragma once

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// Lanes of floats that GCC and Clang compute element by element (SSE, AVX or NEON registers, or pairs of them),
// with scalars broadcast. Each lane rounds exactly as the same scalar code would, so a loop written on lanes
// sounds bit for bit like the scalar loop it replaces.
namespace qrv
{
using Float4 = float __attribute__ ((vector_size (16)));
using Float8 = float __attribute__ ((vector_size (32)));

// std::min (hi, x) and std::max (lo, x) with the same comparisons, for a float or lane by lane.
inline float laneMin (float hi, float x) noexcept { return x < hi ? x : hi; }
inline float laneMax (float lo, float x) noexcept { return lo < x ? x : lo; }
inline Float4 laneMin (float hi, Float4 x) noexcept { return x < hi ? x : Float4 { hi, hi, hi, hi }; }
inline Float4 laneMax (float lo, Float4 x) noexcept { return lo < x ? x : Float4 { lo, lo, lo, lo }; }

inline float laneSqrt (float x) noexcept { return __builtin_sqrtf (x); }
inline Float4 laneSqrt (Float4 x) noexcept
{
#if defined(__SSE__)
    return _mm_sqrt_ps (x);
#else
    return Float4 { __builtin_sqrtf (x[0]), __builtin_sqrtf (x[1]), __builtin_sqrtf (x[2]), __builtin_sqrtf (x[3]) };
#endif
}
} // namespace qrv
