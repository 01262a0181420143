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
using Double4 = double __attribute__ ((vector_size (32)));

// Eight floats and four doubles travel in different registers with and without AVX, so a call that passes them
// by value between an AVX-compiled loop and baseline code would not agree on where they are. Every function that
// takes or returns them by value is therefore always inlined, even in debug builds (lambdas, which cannot be,
// take them by reference).
#define QRV_LANES_INLINE [[gnu::always_inline]] inline

// The value v in every lane (or v itself).
template <typename T>
QRV_LANES_INLINE T splat (double v) noexcept
{
    return T {} + v;
}

// Loads and stores of one value or of four neighbours, and exact conversions between the widths.
QRV_LANES_INLINE void loadLanes (const double* p, double& v) noexcept { v = *p; }
QRV_LANES_INLINE void loadLanes (const double* p, Double4& v) noexcept { __builtin_memcpy (&v, p, sizeof (v)); }
QRV_LANES_INLINE void loadLanes (const float* p, float& v) noexcept { v = *p; }
QRV_LANES_INLINE void loadLanes (const float* p, Float4& v) noexcept { __builtin_memcpy (&v, p, sizeof (v)); }
QRV_LANES_INLINE void storeLanes (double* p, double v) noexcept { *p = v; }
QRV_LANES_INLINE void storeLanes (double* p, Double4 v) noexcept { __builtin_memcpy (p, &v, sizeof (v)); }
QRV_LANES_INLINE void storeLanes (float* p, float v) noexcept { *p = v; }
QRV_LANES_INLINE void storeLanes (float* p, Float4 v) noexcept { __builtin_memcpy (p, &v, sizeof (v)); }
QRV_LANES_INLINE float toFloatLanes (double v) noexcept { return (float) v; }
QRV_LANES_INLINE Float4 toFloatLanes (Double4 v) noexcept { return __builtin_convertvector (v, Float4); }
QRV_LANES_INLINE double toDoubleLanes (float v) noexcept { return (double) v; }
QRV_LANES_INLINE Double4 toDoubleLanes (Float4 v) noexcept { return __builtin_convertvector (v, Double4); }

// Two groups of four as one group of eight, and the transpose of four groups of four (lane c of group r becomes
// lane r of group c): data movement in registers, where element-wise stores and a vector load would stall.
QRV_LANES_INLINE Float8 joinLanes (Float4 low, Float4 high) noexcept { return __builtin_shufflevector (low, high, 0, 1, 2, 3, 4, 5, 6, 7); }
QRV_LANES_INLINE void transposeLanes (Float4 (&m)[4]) noexcept
{
    const Float4 t0 = __builtin_shufflevector (m[0], m[1], 0, 4, 1, 5), t1 = __builtin_shufflevector (m[0], m[1], 2, 6, 3, 7);
    const Float4 t2 = __builtin_shufflevector (m[2], m[3], 0, 4, 1, 5), t3 = __builtin_shufflevector (m[2], m[3], 2, 6, 3, 7);
    m[0] = __builtin_shufflevector (t0, t2, 0, 1, 4, 5);
    m[1] = __builtin_shufflevector (t0, t2, 2, 3, 6, 7);
    m[2] = __builtin_shufflevector (t1, t3, 0, 1, 4, 5);
    m[3] = __builtin_shufflevector (t1, t3, 2, 3, 6, 7);
}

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

// floor (x) for |x| below 2^51 without the library call that plain x86-64 makes for std::floor: rounded to
// nearest by the 1.5 * 2^52 shift, one less where that rounded up (without a branch: the phases make it random).
template <typename T>
QRV_LANES_INLINE T floorOf (T x) noexcept
{
    constexpr double roundingShift = 6755399441055744.0;
    const T nearest = (x + roundingShift) - roundingShift;
    return nearest - (nearest > x ? splat<T> (1.0) : T {});
}
} // namespace qrv
