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

// A phase brought into [0, 2 pi), in double so that a shaft turning for hours keeps its place; one that is not
// finite starts again at 0.
inline double wrapToTwoPi (double a) noexcept
{
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;
    if (! std::isfinite (a))
        return 0.0;
    auto r = std::fmod (a, twoPi);
    if (r < 0.0)
        r += twoPi;
    return r < twoPi ? r : 0.0;
}
} // namespace qrv::ui3d
