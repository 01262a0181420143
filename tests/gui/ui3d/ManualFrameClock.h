#pragma once

#include "ui3d/core/FrameClock3D.h"
#include "ui3d/core/FramePacer3D.h"

namespace qrvtest
{
// The 3D workbench's clock under a test's hand while it lives: time stands until the test moves it.
// The frame pacer forgets frames timed by the clock before, so that slow frames of an earlier test
// (a loaded machine, a sanitizer) do not pace this one's.
class ManualFrameClock
{
public:
    explicit ManualFrameClock (double startMs = 1000.0)
    {
        nowMs() = startMs;
        qrv::ui3d::FrameClock3D::setSource ([] { return nowMs(); });
        qrv::ui3d::FramePacer3D::reset();
    }
    ~ManualFrameClock()
    {
        qrv::ui3d::FrameClock3D::setSource (nullptr);
        qrv::ui3d::FramePacer3D::reset();
    }
    ManualFrameClock (const ManualFrameClock&) = delete;
    ManualFrameClock& operator= (const ManualFrameClock&) = delete;

    void advance (double ms) { nowMs() += ms; }
    double now() const { return nowMs(); }

private:
    static double& nowMs()
    {
        static double now = 0.0;
        return now;
    }
};
} // namespace qrvtest
