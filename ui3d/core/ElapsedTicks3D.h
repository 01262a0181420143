#pragma once

#include <algorithm>
#include <cmath>

#include "ui3d/core/FrameClock3D.h"
#include "ui3d/core/FramePacer3D.h"

namespace qrv::ui3d
{
// The deck ticks that passed on the workbench clock between two steps of an animation that moves by a
// fixed amount per tick, in whole ticks: a step a tick after the last gets one, a step that frame pacing
// put four ticks after it gets four, and the fraction left over is carried to the next step, so such an
// animation keeps its speed however often frames come. Message thread only.
class ElapsedTicks3D
{
public:
    // Whole ticks since the last call; the first call, and one on a clock that is not finite, gets one.
    int take() noexcept
    {
        const double now = FrameClock3D::nowMs();
        if (! started || ! std::isfinite (now))
        {
            started = std::isfinite (now);
            lastMs = now;
            carriedTicks = 0.0;
            return 1;
        }
        const double longestMs = 1000.0 * FramePacer3D::longestStepSeconds (0.001 * FramePacer3D::kTickMs);
        // A clock that went back counts no time.
        const double ticks = std::clamp (now - lastMs, 0.0, longestMs) / FramePacer3D::kTickMs + carriedTicks;
        lastMs = now;
        const double whole = std::floor (ticks + 0.5);
        carriedTicks = ticks - whole;
        return (int) whole;
    }

private:
    double lastMs = 0.0;
    double carriedTicks = 0.0;  // within -0.5..0.5
    bool started = false;
};
} // namespace qrv::ui3d
