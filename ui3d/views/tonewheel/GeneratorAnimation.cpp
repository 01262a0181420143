/*
 * Steps the phases of the generator view and folds each back into its period on every advance; a
 * non-finite sum becomes 0, so it cannot persist in the stored phase.
 */
#include "ui3d/views/tonewheel/GeneratorAnimation.h"

#include <cmath>

namespace qrv::ui3d
{
double GeneratorAnimation::reduce (double phase, double period) noexcept
{
    if (! std::isfinite (phase))
        return 0.0;
    const double r = std::fmod (phase, period);
    // fmod keeps the sign of the phase: -1 with period 2 pi becomes about 5.283.
    return r < 0.0 ? r + period : r;
}

void GeneratorAnimation::advance (int ticks, double startFactor, double scopeSpeed) noexcept
{
    const auto n = (double) ticks;
    stallShake = reduce (stallShake + 1.8 * n, kTwoPi);
    startMotor = reduce (startMotor + 0.18 * startFactor * n, kTwoPi);
    ribbonShimmer = reduce (ribbonShimmer + 0.22 * n, kTwoPi);
    fieldLines = reduce (fieldLines + 0.35 * n, kTwoPi);
    leakageWobble = reduce (leakageWobble + 0.24 * n, kTwoPi);
    scopeScroll = reduce (scopeScroll + 0.08 * scopeSpeed * n, kScopePeriod);
}
} // namespace qrv::ui3d
