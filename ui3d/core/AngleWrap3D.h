#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace qrv::ui3d
{
// An angle brought into [-pi, pi] by whole turns, so a camera eases and orbits the short way.
inline float wrapToPi (float a) noexcept
{
    constexpr auto pi = juce::MathConstants<float>::pi;
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    while (a > pi)
        a -= twoPi;
    while (a < -pi)
        a += twoPi;
    return a;
}

// A phase brought into [0, period); one that is not finite starts again at 0.
template <typename T>
T wrapPeriod (T a, T period) noexcept
{
    if (! std::isfinite (a))
        return T (0);
    auto r = std::fmod (a, period);
    if (r < T (0))
        r += period;
    return r < period ? r : T (0);
}

// A phase in [0, 2 pi), in double so that a shaft turning for hours keeps its place.
inline double wrapToTwoPi (double a) noexcept
{
    return wrapPeriod (a, juce::MathConstants<double>::twoPi);
}

// The fraction of a turn in [0, 1): x - floor (x) of a tiny negative x rounds up to exactly 1, which is 0.
template <typename T>
T fractionOfTurn (T x) noexcept
{
    const T f = x - std::floor (x);
    return f < T (1) ? f : T (0);
}
} // namespace qrv::ui3d
