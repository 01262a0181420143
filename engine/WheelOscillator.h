#pragma once

#include "engine/FloatLanes.h"

#include <cmath>
#include <cstring>

// The tonewheel's waveform and the per-sample amplitude smoothing used to mix it, shared by the steady
// wheel loop and the moving contacts so that a contact handing over to the steady sum keeps the same wave.
namespace qrv
{
// sin and cos of r in [-pi/4, pi/4] by their Taylor polynomials, for a double or lane by lane.
template <typename T>
QRV_LANES_INLINE void sinCosReduced (T r, T& s, T& c) noexcept
{
    const T r2 = r * r;
    s = r * (1.0 + r2 * (-1.0 / 6.0 + r2 * (1.0 / 120.0 + r2 * (-1.0 / 5040.0 + r2 * (1.0 / 362880.0 + r2 * (-1.0 / 39916800.0))))));
    c = 1.0 + r2 * (-0.5 + r2 * (1.0 / 24.0 + r2 * (-1.0 / 720.0 + r2 * (1.0 / 40320.0 + r2 * (-1.0 / 3628800.0 + r2 / 479001600.0)))));
}

constexpr double kHalfPi = 1.57079632679489661923, kInverseHalfPi = 0.63661977236758134308;

// The quarter turn nearest x: round to nearest (ties to even) by the 1.5 * 2^52 shift, the same as nearbyint
// for any |x| below 2^51, without the library call that plain x86-64 needs for it.
template <typename T>
QRV_LANES_INLINE T nearestQuadrant (T x) noexcept
{
    constexpr double roundingShift = 6755399441055744.0;
    return (x * kInverseHalfPi + roundingShift) - roundingShift;
}

// sin and cos of x, accurate to about 1e-11: quadrant reduction and Taylor polynomials on [-pi/4, pi/4].
// A few times cheaper than the library's, which the per-slice set-up of 91 wheels would otherwise be dominated by.
inline void sinCos (double x, double& sine, double& cosine) noexcept
{
    const double quadrant = nearestQuadrant (x);
    double s, c;
    sinCosReduced (x - quadrant * kHalfPi, s, c);
    // An index and a sign instead of a switch: the quadrant is as good as random from wheel to wheel, so a
    // branch on it would mispredict about every other call. Multiplying by -1 is exact, as negation is.
    const auto q = (unsigned long long) (long long) quadrant;
    const double values[2] { s, c };
    sine = values[q & 1] * (1.0 - (double) (q & 2));
    cosine = values[(q & 1) ^ 1] * (1.0 - (double) ((q + 1) & 2));
}

// The same for four values at once, to the bit: the quadrant's two low bits come from the quadrant modulo 4,
// which is exact in doubles for the integers involved.
QRV_LANES_INLINE void sinCos (Double4 x, Double4& sine, Double4& cosine) noexcept
{
    const Double4 quadrant = nearestQuadrant (x);
    Double4 s, c;
    sinCosReduced (x - quadrant * kHalfPi, s, c);
    const Double4 q = quadrant - 4.0 * floorOf (quadrant * 0.25);
    const auto odd = (q == 1.0) | (q == 3.0);
    sine = (odd ? c : s) * (q >= 2.0 ? splat<Double4> (-1.0) : splat<Double4> (1.0));
    cosine = (odd ? s : c) * (((q == 1.0) | (q == 2.0)) ? splat<Double4> (-1.0) : splat<Double4> (1.0));
}

// Amounts of the wheel's harmonics: cos 2 theta, sin 3 theta and sin 5 theta relative to sin theta.
struct WheelHarmonics
{
    float h2 = 0.0f;
    float h3 = 0.0f;
    float h5 = 0.0f;
};

constexpr int kWaveLanes = 8;

// Eight phasors a sample apart, in one vector of eight lanes (one AVX register, or two SSE registers), and their
// common rotation by 8 dp. Vector types, because the compiler's own vectoriser splits the eight-lane recurrence
// into scalar and half-vector pieces, and this recurrence carries most of the generator's time.
struct WavePhasors
{
    Float8 cosine;
    Float8 sine;
    float rotationCos = 1.0f;
    float rotationSin = 0.0f;
};

// Start values of the eight phasors and their common rotation by 8 dp, in doubles: for one wheel, or for four
// wheels lane by lane. Lane l starts at phase + l dp; the lanes come from the start by rotations of dp, 2 dp and 4 dp.
template <typename T>
struct PhasorStarts
{
    T cosine[kWaveLanes];
    T sine[kWaveLanes];
    T rotationCos;
    T rotationSin;
};

template <typename T>
QRV_LANES_INLINE PhasorStarts<T> phasorStarts (T phase, T dp) noexcept
{
    T c1, s1, c0, s0;
    sinCos (dp, s1, c1);
    sinCos (phase, s0, c0);
    const T c2 = c1 * c1 - s1 * s1, s2 = 2.0 * s1 * c1;
    const T c4 = c2 * c2 - s2 * s2, s4 = 2.0 * s2 * c2;
    PhasorStarts<T> d;
    d.cosine[0] = c0;
    d.sine[0] = s0;
    const auto rotate = [&] (int to, int from, const T& c, const T& s) {
        d.cosine[to] = d.cosine[from] * c - d.sine[from] * s;
        d.sine[to] = d.sine[from] * c + d.cosine[from] * s;
    };
    rotate (1, 0, c1, s1);
    rotate (2, 0, c2, s2);
    rotate (3, 1, c2, s2);
    for (int l = 4; l < kWaveLanes; ++l) rotate (l, l - 4, c4, s4);
    d.rotationCos = c4 * c4 - s4 * s4;
    d.rotationSin = 2.0 * s4 * c4;
    return d;
}

// The phasors of four wheels set up lane by lane by phasorStarts, in the floats the wave loop runs on.
QRV_LANES_INLINE void wheelWavePhasors (const PhasorStarts<Double4>& d, WavePhasors* const (&out)[4]) noexcept
{
    Float4 cosLow[4], cosHigh[4], sinLow[4], sinHigh[4];
    for (int l = 0; l < 4; ++l)
    {
        cosLow[l] = toFloatLanes (d.cosine[l]);
        cosHigh[l] = toFloatLanes (d.cosine[l + 4]);
        sinLow[l] = toFloatLanes (d.sine[l]);
        sinHigh[l] = toFloatLanes (d.sine[l + 4]);
    }
    for (auto* group : { &cosLow, &cosHigh, &sinLow, &sinHigh }) transposeLanes (*group);
    const Float4 rotationCos = toFloatLanes (d.rotationCos), rotationSin = toFloatLanes (d.rotationSin);
    for (int w = 0; w < 4; ++w)
    {
        out[w]->cosine = joinLanes (cosLow[w], cosHigh[w]);
        out[w]->sine = joinLanes (sinLow[w], sinHigh[w]);
        out[w]->rotationCos = rotationCos[w];
        out[w]->rotationSin = rotationSin[w];
    }
}

// Phasors of wave(phase + i dp), started from the exact phase.
inline WavePhasors wheelWavePhasors (double phase, double dp) noexcept
{
    const PhasorStarts<double> d = phasorStarts (phase, dp);
    Double4 cosLow, cosHigh, sinLow, sinHigh;
    loadLanes (d.cosine, cosLow);
    loadLanes (d.cosine + 4, cosHigh);
    loadLanes (d.sine, sinLow);
    loadLanes (d.sine + 4, sinHigh);
    WavePhasors p;
    p.cosine = joinLanes (toFloatLanes (cosLow), toFloatLanes (cosHigh));
    p.sine = joinLanes (toFloatLanes (sinLow), toFloatLanes (sinHigh));
    p.rotationCos = (float) d.rotationCos;
    p.rotationSin = (float) d.rotationSin;
    return p;
}

// The wave as a polynomial of x = sin theta. The Chebyshev forms 1 - 2x^2 = cos 2 theta, x (3 - 4x^2) = sin 3 theta
// and x (16x^4 - 20x^2 + 5) = sin 5 theta give the 2nd, 3rd and 5th partial without DC and without touching the
// fundamental; summed, the wave is gain (a0 + a1 x + a2 x^2 + a3 x^3 + a5 x^5), evaluated by Horner.
struct WavePolynomial
{
    float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, a5 = 0.0f;

    static WavePolynomial of (const WheelHarmonics& h, float gain) noexcept
    {
        return { gain * h.h2, gain * (1.0f + 3.0f * h.h3 + 5.0f * h.h5), gain * -2.0f * h.h2, gain * (-4.0f * h.h3 - 20.0f * h.h5), gain * 16.0f * h.h5 };
    }
    template <typename T>
    QRV_LANES_INLINE T operator() (T x) const noexcept
    {
        const T x2 = x * x;
        return a0 + x * (a1 + x * (a2 + x * (a3 + x2 * a5)));
    }
};

// Writes gain * wave(theta_i) for i = 0..n-1 from phasors started at theta_0. The eight lanes each rotate by 8 dp
// per step, so the recurrences are independent and vectorise.
inline void renderWheelWave (float* out, int n, const WavePhasors& phasors, const WheelHarmonics& h, float gain) noexcept
{
    const WavePolynomial wave = WavePolynomial::of (h, gain);

    Float8 lc = phasors.cosine;
    Float8 ls = phasors.sine;
    const float rc = phasors.rotationCos, rs = phasors.rotationSin;
    int i = 0;
    for (; i + kWaveLanes <= n; i += kWaveLanes)
    {
        const Float8 x = ls;
        const Float8 y = wave (x);
        std::memcpy (out + i, &y, sizeof (y));
        const Float8 c = lc;
        lc = c * rc - x * rs;
        ls = x * rc + c * rs;
    }
    for (int l = 0; i + l < n; ++l) out[i + l] = wave (ls[l]); // fewer than kWaveLanes samples are left
}

// Writes gain * wave(phase + i dp) for i = 0..n-1, restarting the phasors from the exact phase.
inline void renderWheelWave (float* out, int n, double phase, double dp, const WheelHarmonics& h, float gain) noexcept
{
    renderWheelWave (out, n, wheelWavePhasors (phase, dp), h, gain);
}

// Below this an amplitude's distance to its target is taken as reached (and never lingers as a subnormal).
constexpr float kAmplitudeSettled = 1.0e-9f;

// out[i] += wave[i] * a_i, where a moves toward target by a fixed coefficient every sample before it is used:
// a_i = target + (a - target) decay[i], with decay[i] = (1 - coefficient)^(i + 1). Leaves a at its value after n samples.
inline void accumulateSmoothed (float* out, const float* wave, int n, float& amplitude, float target, const float* decay) noexcept
{
    const float d = amplitude - target;
    if (std::abs (d) <= kAmplitudeSettled)
    {
        for (int i = 0; i < n; ++i) out[i] += wave[i] * target;
        amplitude = target;
        return;
    }
    for (int i = 0; i < n; ++i) out[i] += wave[i] * (target + d * decay[i]);
    const float rest = d * decay[n - 1];
    amplitude = std::abs (rest) <= kAmplitudeSettled ? target : target + rest;
}

// accumulateSmoothed into two buses from the same wave (a wheel on both manuals) in one pass, reading the wave and
// the decay once. A settled amplitude runs with distance 0: target + 0 decay[i] is exactly target.
inline void accumulateSmoothedPair (float* outA, float& amplitudeA, float targetA, float* outB, float& amplitudeB, float targetB,
                                    const float* wave, int n, const float* decay) noexcept
{
    const float rawA = amplitudeA - targetA, rawB = amplitudeB - targetB;
    const float dA = std::abs (rawA) <= kAmplitudeSettled ? 0.0f : rawA;
    const float dB = std::abs (rawB) <= kAmplitudeSettled ? 0.0f : rawB;
    for (int i = 0; i < n; ++i)
    {
        outA[i] += wave[i] * (targetA + dA * decay[i]);
        outB[i] += wave[i] * (targetB + dB * decay[i]);
    }
    const float restA = dA * decay[n - 1], restB = dB * decay[n - 1];
    amplitudeA = std::abs (restA) <= kAmplitudeSettled ? targetA : targetA + restA;
    amplitudeB = std::abs (restB) <= kAmplitudeSettled ? targetB : targetB + restB;
}

// The same smoothing without output, for an amplitude whose bus is not rendered this slice.
inline void advanceSmoothed (int n, float& amplitude, float target, const float* decay) noexcept
{
    const float rest = (amplitude - target) * decay[n - 1];
    amplitude = std::abs (rest) <= kAmplitudeSettled ? target : target + rest;
}
} // namespace qrv
