#pragma once

#include <cerrno>

#include <semaphore.h>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
 #include <immintrin.h>
#endif

namespace qrv::ui3d
{
// One step of a thread looking for another's store: lets the core's other thread run meanwhile.
inline void pauseBriefly() noexcept
{
   #if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
    _mm_pause();
   #endif
}

// A semaphore's wait, resumed after a signal interrupts it.
inline void waitOn (sem_t& semaphore) noexcept
{
    while (sem_wait (&semaphore) != 0 && errno == EINTR)
    {
    }
}
} // namespace qrv::ui3d
