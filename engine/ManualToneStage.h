#pragma once

#include "engine/DspPrimitives.h"

#include <algorithm>
#include <cmath>

// The last tone shaping of one manual's summed wheels before the buses: the console's warmth
// (a soft low-frequency saturation and bass lift) and the output transformer's low-pass.
namespace qrv
{
// Highest corner any generator filter may take, as a fraction of the sample rate: the state-variable
// filter's prewarp tan(pi f / fs) runs away towards Nyquist, so every corner stays safely below it.
constexpr double kMaxCornerFraction = 0.44;

// clamp(hz, lo, kMaxCornerFraction fs), where the Nyquist side wins when the sample rate is so low that
// lo itself would lie above it (below about 12.7 kHz for the 5.6 kHz floor of the tone filters).
inline double safeCornerHz (double hz, double lo, double sampleRate) noexcept
{
    const double hi = kMaxCornerFraction * sampleRate;
    return std::fmin (std::fmax (hz, std::fmin (lo, hi)), hi);
}

// Coefficient of the one-pole low-pass y += a (x - y) with its corner at hz: stable at any rate.
inline float onePoleCoefficientAt (double hz, double sampleRate) noexcept
{
    return (float) (1.0 - std::exp (-dsp::kTwoPi * std::fmax (hz, 0.0) / sampleRate));
}

// tanh by its [7/6] Pade approximant: within 1e-4 of tanh everywhere and 1e-7 below |x| = 2,
// at a fraction of the library's cost in a per-sample path. For a float or lane by lane.
template <typename T>
T tanhApprox (T x) noexcept
{
    x = laneMax (-5.0f, laneMin (5.0f, x));
    const T x2 = x * x;
    const T y = x * (135135.0f + x2 * (17325.0f + x2 * (378.0f + x2))) / (135135.0f + x2 * (62370.0f + x2 * (3150.0f + 28.0f * x2)));
    return laneMax (-1.0f, laneMin (1.0f, y));
}

// Topology-preserving (trapezoidal) one-pole low-pass.
struct TptOnePole
{
    float g = 0.0f;
    float s = 0.0f;
    double cutoffHz = -1.0, rate = -1.0;

    // Skips the tan when the corner is unchanged: callers set it every slice.
    void setCutoff (double hz, double sampleRate) noexcept
    {
        if (hz == cutoffHz && sampleRate == rate) return;
        cutoffHz = hz;
        rate = sampleRate;
        const double t = std::tan (dsp::kPi * safeCornerHz (hz, 0.0, sampleRate) / sampleRate);
        g = (float) (t / (1.0 + t));
    }
    void reset() noexcept { s = 0.0f; }
    float process (float x) noexcept
    {
        const float v = (x - s) * g;
        const float y = v + s;
        s = dsp::flushTiny (y + v);
        return y;
    }
};

// Warmth depends only on the warmth setting; computed once per slice.
struct WarmthShape
{
    float saturationDrive = 0.25f; // z = drive * LP180(u)
    float compression = 0.0f;      // u / sqrt(1 + compression z^2)
    float bassLift = 0.14f;        // + bassLift * LP360(u)
    float oddGrit = 0.0f;          // + oddGrit (z - tanh z)

    static WarmthShape forWarmth (float w) noexcept
    {
        return { 0.25f + 1.15f * w, 0.08f * w, 0.14f + 0.08f * w, 0.25f * w * (0.14f + 0.16f * w) };
    }
};

// The tone stage's filters and its per-sample step, for one manual (float) or for both side by side (lanes).
template <typename T>
struct ToneStageOf
{
    dsp::OnePoleOf<T> lowpass180;
    dsp::OnePoleOf<T> lowpass360;
    dsp::SvfOf<T> toneFilter;
    T bandMix {};

    T process (T u, const WarmthShape& w) noexcept
    {
        const T t1 = lowpass180.process (u);
        const T t2 = lowpass360.process (u);
        const T z = w.saturationDrive * t1;
        const T warm = u / laneSqrt (1.0f + w.compression * z * z) + w.bassLift * t2 + w.oddGrit * (z - tanhApprox (z));
        toneFilter.process (warm);
        return toneFilter.low + bandMix * toneFilter.band;
    }
};

struct ManualToneStage : ToneStageOf<float>
{
    double toneCutoffHz = -1.0, toneDamping = -1.0, toneRate = -1.0;

    void prepare (double sampleRate) noexcept
    {
        lowpass180.a = onePoleCoefficientAt (180.0, sampleRate);
        lowpass360.a = onePoleCoefficientAt (360.0, sampleRate);
    }
    // Called every slice, where the tone rarely changes: the filter's tan is only recomputed when it does.
    void setTone (double cutoffHz, double damping, float mix, double sampleRate) noexcept
    {
        if (cutoffHz != toneCutoffHz || damping != toneDamping || sampleRate != toneRate)
        {
            toneFilter.setup (cutoffHz, 1.0 / damping, sampleRate);
            toneCutoffHz = cutoffHz;
            toneDamping = damping;
            toneRate = sampleRate;
        }
        bandMix = mix;
    }
    void reset() noexcept
    {
        lowpass180.y = lowpass360.y = 0.0f;
        toneFilter.reset();
    }
};

// Both manuals' tone stages as lanes 0 (upper) and 1 (lower) of one stage: the two chains of divisions, roots and
// filter steps run in the same instructions instead of one after the other.
inline ToneStageOf<Float4> toneStageLanes (const ManualToneStage& upper, const ManualToneStage& lower) noexcept
{
    const auto lanes = [&] (auto member) { return Float4 { member (upper), member (lower), 0.0f, 0.0f }; };
    ToneStageOf<Float4> s;
    s.lowpass180 = { lanes ([] (auto& t) { return t.lowpass180.a; }), lanes ([] (auto& t) { return t.lowpass180.y; }) };
    s.lowpass360 = { lanes ([] (auto& t) { return t.lowpass360.a; }), lanes ([] (auto& t) { return t.lowpass360.y; }) };
    auto& f = s.toneFilter;
    f.g = lanes ([] (auto& t) { return t.toneFilter.g; });
    f.k = lanes ([] (auto& t) { return t.toneFilter.k; });
    f.a1 = lanes ([] (auto& t) { return t.toneFilter.a1; });
    f.a2 = lanes ([] (auto& t) { return t.toneFilter.a2; });
    f.a3 = lanes ([] (auto& t) { return t.toneFilter.a3; });
    f.ic1 = lanes ([] (auto& t) { return t.toneFilter.ic1; });
    f.ic2 = lanes ([] (auto& t) { return t.toneFilter.ic2; });
    f.low = lanes ([] (auto& t) { return t.toneFilter.low; });
    f.band = lanes ([] (auto& t) { return t.toneFilter.band; });
    f.high = lanes ([] (auto& t) { return t.toneFilter.high; });
    s.bandMix = lanes ([] (auto& t) { return t.bandMix; });
    return s;
}

// Writes the states of toneStageLanes back to the two manuals (the coefficients did not change).
inline void storeToneStageLanes (const ToneStageOf<Float4>& s, ManualToneStage& upper, ManualToneStage& lower) noexcept
{
    int lane = 0;
    for (ManualToneStage* t : { &upper, &lower })
    {
        t->lowpass180.y = s.lowpass180.y[lane];
        t->lowpass360.y = s.lowpass360.y[lane];
        t->toneFilter.ic1 = s.toneFilter.ic1[lane];
        t->toneFilter.ic2 = s.toneFilter.ic2[lane];
        t->toneFilter.low = s.toneFilter.low[lane];
        t->toneFilter.band = s.toneFilter.band[lane];
        t->toneFilter.high = s.toneFilter.high[lane];
        ++lane;
    }
}
} // namespace qrv
