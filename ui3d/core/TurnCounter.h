#pragma once

#include <cmath>
#include <cstdint>

#include <juce_core/juce_core.h>

namespace qrv::ui3d
{
// An unwrapped rotor angle kept as whole turns and a fraction: hours of small steps added straight to
// a growing double in radians drift by rounding, steps added to the fraction do not.
struct TurnCounter
{
    std::int64_t wholeTurns = 0;
    double fraction = 0.0;  // turns, kept within (-1, 1)

    void set (double turns) noexcept
    {
        wholeTurns = 0;
        fraction = 0.0;
        add (turns);
    }

    void add (double turns) noexcept
    {
        if (! std::isfinite (turns))
            return;
        fraction += turns;
        const double whole = std::trunc (fraction);
        if (whole != 0.0)
        {
            wholeTurns += (std::int64_t) whole;
            fraction -= whole;
        }
    }

    double radians() const noexcept { return juce::MathConstants<double>::twoPi * ((double) wholeTurns + fraction); }
};
} // namespace qrv::ui3d
