#include "ui3d/core/FramePacer3D.h"

#include "ui3d/core/FrameClock3D.h"

#include <algorithm>
#include <cmath>

namespace qrv::ui3d::FramePacer3D
{
namespace
{
// Each frame moves the cost halfway: one odd frame (a preempted one, or a quick one on a loaded
// machine) does not set the rate alone.
constexpr double kCostShare = 0.5;
// Ticks jitter: a tick a little early still gets its frame.
constexpr double kTickSlackMs = 0.25 * kTickMs;

double averageCostMs = 0.0;
double lastFrameStartMs = 0.0;
bool anyFrame = false;
} // namespace

ScopedFrame::ScopedFrame() noexcept : startMs (FrameClock3D::nowMs()) {}

ScopedFrame::~ScopedFrame()
{
    framePainted (startMs, FrameClock3D::nowMs());
}

void framePainted (double startMs, double endMs) noexcept
{
    if (! std::isfinite (startMs) || ! std::isfinite (endMs))
        return;
    const double cost = std::max (endMs - startMs, 0.0);
    averageCostMs += kCostShare * (cost - averageCostMs);
    lastFrameStartMs = startMs;
    anyFrame = true;
}

double frameIntervalMs() noexcept
{
    return std::clamp (kPaintShareInverse * averageCostMs, kTickMs, kMaxIntervalMs);
}

double longestStepSeconds (double ownLimitSeconds) noexcept
{
    return std::max (ownLimitSeconds, 0.001 * (frameIntervalMs() + kTickMs));
}

bool mayRequestFrame() noexcept
{
    const double interval = frameIntervalMs();
    if (! anyFrame || interval <= kTickMs)
        return true;
    const double sinceLast = FrameClock3D::nowMs() - lastFrameStartMs;
    // A clock that went back was replaced: the old frame times mean nothing now.
    if (! std::isfinite (sinceLast) || sinceLast < 0.0)
    {
        reset();
        return true;
    }
    return sinceLast >= interval - kTickSlackMs;
}

void reset() noexcept
{
    averageCostMs = 0.0;
    lastFrameStartMs = 0.0;
    anyFrame = false;
}
} // namespace qrv::ui3d::FramePacer3D
