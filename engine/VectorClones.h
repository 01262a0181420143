#pragma once

// The hottest loops are compiled twice, for the baseline x86-64 instruction set and for AVX, and the loader picks
// the one the processor supports. AVX without FMA: every lane computes exactly what the baseline computes, so the
// organ sounds bit for bit the same on every machine. Define QRV_NO_AVX_CLONES to build the baseline alone.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && ! defined(QRV_NO_AVX_CLONES)
#define QRV_AVX_CLONES __attribute__ ((target_clones ("avx", "default")))
#else
#define QRV_AVX_CLONES
#endif
