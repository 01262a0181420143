#pragma once

#include <cstdint>
#include <ctime>

namespace qrv::ui3d
{
// The clocks the z-buffer's bands are timed and paced by, in nanoseconds.
inline std::int64_t nanosecondsOf (clockid_t clock) noexcept
{
    timespec now {};
    clock_gettime (clock, &now);
    return (std::int64_t) now.tv_sec * 1000000000 + now.tv_nsec;
}

// The calling thread's processor time so far.
inline std::int64_t threadNanoseconds() noexcept
{
    return nanosecondsOf (CLOCK_THREAD_CPUTIME_ID);
}

inline std::int64_t monotonicNanoseconds() noexcept
{
    return nanosecondsOf (CLOCK_MONOTONIC);
}
} // namespace qrv::ui3d
