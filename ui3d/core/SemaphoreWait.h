#pragma once

#include <cerrno>

#include <semaphore.h>

namespace qrv::ui3d
{
// A semaphore's wait, resumed after a signal interrupts it.
inline void waitOn (sem_t& semaphore) noexcept
{
    while (sem_wait (&semaphore) != 0 && errno == EINTR)
    {
    }
}
} // namespace qrv::ui3d
