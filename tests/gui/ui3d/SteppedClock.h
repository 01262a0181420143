#pragma once

#include "ui3d/core/FrameClock3D.h"

// The 3D workbench's clock, stepped by the test while one of these lives.
namespace qrvtest
{
struct SteppedClock
{
    static inline double nowMs = 1000.0;
    static double read() { return nowMs; }

    SteppedClock() { qrv::ui3d::FrameClock3D::setSource (&SteppedClock::read); }
    ~SteppedClock() { qrv::ui3d::FrameClock3D::setSource (nullptr); }
    SteppedClock (const SteppedClock&) = delete;
    SteppedClock& operator= (const SteppedClock&) = delete;

    void advanceMs (double ms) { nowMs += ms; }
};
} // namespace qrvtest
