#pragma once

#include "ui3d/core/FrameClock3D.h"

namespace qrvtest
{
// The 3D workbench's clock under a test's hand while it lives: time stands until the test moves it.
class ManualFrameClock
{
public:
    explicit ManualFrameClock (double startMs = 1000.0)
    {
        nowMs() = startMs;
        qrv::ui3d::FrameClock3D::setSource ([] { return nowMs(); });
    }
    ~ManualFrameClock() { qrv::ui3d::FrameClock3D::setSource (nullptr); }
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
