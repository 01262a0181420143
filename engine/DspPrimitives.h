#pragma once

#include "engine/FloatLanes.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Small DSP building blocks shared by the effects and the output stage.
namespace qrv::dsp
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// Keeps a decaying state out of the subnormal range, where it would cost hundreds of cycles a sample.
constexpr float kTiny = 1.0e-20f;
inline float flushTiny (float v) noexcept { return std::abs (v) < kTiny ? 0.0f : v; }
inline Float4 flushTiny (Float4 v) noexcept { return (v < kTiny && v > -kTiny) ? Float4 {} : v; }

// Coefficient of a one-pole smoother reaching 1 - 1/e of a step in timeSeconds.
inline float onePoleCoefficient (double timeSeconds, double sampleRate) noexcept
{
    if (timeSeconds <= 0.0 || sampleRate <= 0.0) return 1.0f;
    return (float) (1.0 - std::exp (-1.0 / (timeSeconds * sampleRate)));
}

// Coefficient of a one-pole low-pass at hz, without a Nyquist limit: 1 - exp(-2 pi hz / fs) stays in 0..1
// at any frequency, so the filter is stable and keeps its written response at low sample rates.
inline float onePoleLowpassCoefficient (double hz, double sampleRate) noexcept
{
    if (sampleRate <= 0.0) return 1.0f;
    return (float) -std::expm1 (-kTwoPi * std::fmax (hz, 0.0) / sampleRate);
}

// A state-variable filter's tan(pi f / fs) turns negative past Nyquist and the filter diverges;
// corner frequencies are kept below this fraction of the sample rate.
constexpr double kSvfMaxFraction = 0.45;
inline double svfSafeFrequency (double hz, double sampleRate) noexcept { return std::fmin (hz, kSvfMaxFraction * sampleRate); }

// tanh from a rational minimax fit on -7.9..7.9 (saturated beyond): within 4e-7 of std::tanh and several
// times cheaper, for saturators that run every sample. The parts let a caller fold several divisions into one.
struct TanhParts
{
    float numerator, denominator;
};

inline TanhParts fastTanhParts (float x) noexcept
{
    // |x| limited on its bit pattern (ordered like the magnitude): a float compare-and-select here would keep
    // loops around this from vectorising. NaN lands on the limit.
    constexpr float limit = 7.90531110763549805f;
    std::int32_t bits, limitBits;
    std::memcpy (&bits, &x, sizeof bits);
    std::memcpy (&limitBits, &limit, sizeof limitBits);
    const std::int32_t magnitude = bits & 0x7fffffff;
    const std::int32_t clamped = (bits & ~0x7fffffff) | (magnitude > limitBits ? limitBits : magnitude);
    float xc;
    std::memcpy (&xc, &clamped, sizeof xc);
    const float x2 = xc * xc;
    float p = -2.76076847742355e-16f;
    p = p * x2 + 2.00018790482477e-13f;
    p = p * x2 - 8.60467152213735e-11f;
    p = p * x2 + 5.12229709037114e-08f;
    p = p * x2 + 1.48572235717979e-05f;
    p = p * x2 + 6.37261928875436e-04f;
    p = p * x2 + 4.89352455891786e-03f;
    float q = 1.19825839466702e-06f;
    q = q * x2 + 1.18534705686654e-04f;
    q = q * x2 + 2.26843463243900e-03f;
    q = q * x2 + 4.89352518554385e-03f;
    return { p * xc, q };
}

inline float fastTanh (float x) noexcept
{
    const TanhParts t = fastTanhParts (x);
    return t.numerator / t.denominator;
}

// sin and cos of 2 pi turns: nearest quarter turn, then short Taylor series on the eighth of a turn left
// (error below 4e-7 for |turns| up to a few thousand). For per-sample rotations where libm is too slow.
inline void sinCosTurns (float turns, float& s, float& c) noexcept
{
    const float quarters = 4.0f * turns;
    const int q = (int) (quarters + (quarters >= 0.0f ? 0.5f : -0.5f));
    const float a = (quarters - (float) q) * 1.5707963f;
    const float a2 = a * a;
    const float sa = a * (1.0f + a2 * (-1.0f / 6.0f + a2 * (1.0f / 120.0f + a2 * (-1.0f / 5040.0f))));
    const float ca = 1.0f + a2 * (-0.5f + a2 * (1.0f / 24.0f + a2 * (-1.0f / 720.0f + a2 * (1.0f / 40320.0f))));
    const bool swap = (q & 1) != 0;
    const float sv = swap ? ca : sa, cv = swap ? sa : ca;
    s = (q & 2) != 0 ? -sv : sv;
    c = ((q + 1) & 2) != 0 ? -cv : cv;
}

// Square roots of n non-negative values in place. Where libm may set errno, compilers keep sqrt out of vector
// loops; on SSE the packed instruction does four at a time (elsewhere the plain loop vectorises by itself).
inline void squareRoots (float* x, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps (x + i, _mm_sqrt_ps (_mm_loadu_ps (x + i)));
#endif
    for (; i < n; ++i)
        x[i] = std::sqrt (x[i]);
}

// The one-pole's state and step for a float or for lanes of floats (several filters run side by side).
template <typename T>
struct OnePoleOf
{
    T a {};
    T y {};

    T process (T x) noexcept { y = flushTiny (y + a * (x - y)); return y; }
};

// One-pole low-pass, also used as a parameter smoother: y += a * (x - y).
struct OnePole : OnePoleOf<float>
{
    OnePole() noexcept { a = 1.0f; }

    void setCutoff (double hz, double sampleRate) noexcept
    {
        const double nyquistSafe = std::fmin (hz, 0.49 * sampleRate);
        a = (float) (1.0 - std::exp (-kTwoPi * std::fmax (nyquistSafe, 0.0) / sampleRate));
    }
    void setTime (double seconds, double sampleRate) noexcept { a = onePoleCoefficient (seconds, sampleRate); }
    void reset (float value = 0.0f) noexcept { y = value; }
    float highPass (float x) noexcept { return x - process (x); }
};

// One-pole DC blocker: h = x - xPrev + r * h, pole r = exp(-2 pi f / sampleRate).
struct DcBlocker
{
    float r = 0.999f;
    float xPrev = 0.0f;
    float h = 0.0f;

    void setCutoff (double hz, double sampleRate) noexcept
    {
        const double nyquistSafe = std::fmin (std::fmax (hz, 0.0), 0.49 * sampleRate);
        r = (float) std::exp (-kTwoPi * nyquistSafe / sampleRate);
    }
    void reset() noexcept { xPrev = h = 0.0f; }
    float process (float x) noexcept
    {
        h = flushTiny (x - xPrev + r * h);
        xPrev = x;
        return h;
    }
};

// Linear parameter ramp that behaves like the host framework's linear smoothed value, so
// JUCE-free stages ramp exactly as the processor's own smoothers: a new target restarts a ramp of
// rampSamples steps from the current value; with a ramp length below 1 a new target is taken at once.
struct LinearSmoother
{
    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    int countdown = 0;
    int rampSamples = 0;

    void setRampLength (int samples) noexcept { rampSamples = samples; setCurrentAndTarget (target); }
    void setCurrentAndTarget (float v) noexcept { current = target = v; countdown = 0; }
    void setTarget (float v) noexcept
    {
        if (v == target) return;
        if (rampSamples <= 0) { setCurrentAndTarget (v); return; }
        target = v;
        countdown = rampSamples;
        step = (target - current) / (float) countdown;
    }
    bool isSmoothing() const noexcept { return countdown > 0; }
    float next() noexcept
    {
        if (countdown <= 0) return target;
        --countdown;
        current = countdown > 0 ? current + step : target;
        return current;
    }
};

// The state-variable filter's coefficients, state and step for a float or for lanes of floats.
template <typename T>
struct SvfOf
{
    T g {}, k {}, a1 {}, a2 {}, a3 {};
    T ic1 {}, ic2 {};
    T low {}, band {}, high {};

    // For a single filter (T = float).
    void setup (double hz, double q, double sampleRate) noexcept
    {
        const double f = std::fmin (std::fmax (hz, 1.0), 0.49 * sampleRate);
        g = (float) std::tan (kPi * f / sampleRate);
        k = (float) (1.0 / std::fmax (q, 0.01));
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    void reset() noexcept { ic1 = ic2 = low = band = high = T {}; }
    void process (T x) noexcept
    {
        const T v3 = x - ic2;
        const T v1 = a1 * ic1 + a2 * v3;
        const T v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = flushTiny (2.0f * v1 - ic1);
        ic2 = flushTiny (2.0f * v2 - ic2);
        band = v1;
        low = v2;
        high = x - k * v1 - v2;
    }
};

// Trapezoidal (zero-delay-feedback) state-variable filter; one call gives all three outputs.
struct Svf : SvfOf<float>
{
    Svf() noexcept
    {
        k = 1.414f;
        a1 = 1.0f;
    }
};

// Reads a circular buffer `delaySamples` behind writeIndex (the newest sample), linearly interpolated.
inline float readLinear (const float* buffer, int size, int writeIndex, float delaySamples) noexcept
{
    const float pos = (float) writeIndex - delaySamples;
    int i0 = (int) std::floor (pos);
    const float frac = pos - (float) i0;
    i0 %= size;
    if (i0 < 0) i0 += size;
    const int i1 = (i0 + 1) % size;
    return buffer[i0] + frac * (buffer[i1] - buffer[i0]);
}

// Same, with a 4-point Hermite (Catmull-Rom) interpolator for modulated delays such as Doppler lines.
inline float readHermite (const float* buffer, int size, int writeIndex, float delaySamples) noexcept
{
    const float pos = (float) writeIndex - delaySamples;
    int i1 = (int) std::floor (pos);
    const float t = pos - (float) i1;
    i1 %= size;
    if (i1 < 0) i1 += size;
    const int i0 = (i1 - 1 + size) % size, i2 = (i1 + 1) % size, i3 = (i1 + 2) % size;
    const float y0 = buffer[i0], y1 = buffer[i1], y2 = buffer[i2], y3 = buffer[i3];
    const float c1 = 0.5f * (y2 - y0);
    const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
    return ((c3 * t + c2) * t + c1) * t + y1;
}
} // namespace qrv::dsp
