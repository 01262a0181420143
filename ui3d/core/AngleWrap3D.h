#pragma once

#include <juce_core/juce_core.h>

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
} // namespace qrv::ui3d
