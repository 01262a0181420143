/*
 * Stands in front of the C library's mutex and heap functions: a replacement raises a thread-local
 * counter and forwards the call to the real implementation. A guard remembers the counters at
 * construction and reports the differences. Under the address and thread sanitizers the heap
 * replacements are compiled out, while the mutex ones remain.
 */
#include "support/RealtimeGuard.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

#include <dlfcn.h>
#include <pthread.h>

namespace
{
// The initial-exec model gives the counters a fixed place in each thread's static storage. Storage
// set up lazily on first access could itself call malloc and re-enter the replacement below.
__attribute__ ((tls_model ("initial-exec"))) thread_local int heapCallCount = 0;
__attribute__ ((tls_model ("initial-exec"))) thread_local int lockCount = 0;

using MutexFunction = int (*) (pthread_mutex_t*);

MutexFunction nextMutexFunction (std::atomic<MutexFunction>& cache, const char* name)
{
    // Threads that miss the cache together look up the same symbol and store the same address, so
    // no lock is needed; a mutex here would call back into the function being resolved.
    auto f = cache.load (std::memory_order_acquire);
    if (f == nullptr)
    {
        // RTLD_NEXT searches the objects after this one. A plain lookup could find the replacement
        // itself and recurse without end.
        f = reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, name));
        cache.store (f, std::memory_order_release);
    }
    return f;
}

std::atomic<MutexFunction> realLock { nullptr };
std::atomic<MutexFunction> realTryLock { nullptr };
} // namespace

extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    ++lockCount;
    return nextMutexFunction (realLock, "pthread_mutex_lock") (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    ++lockCount;
    return nextMutexFunction (realTryLock, "pthread_mutex_trylock") (mutex);
}
}

#if ! defined (__SANITIZE_ADDRESS__) && ! defined (__SANITIZE_THREAD__)
extern "C"
{
// glibc's own entry points are called directly because dlsym may allocate, which would recurse
// into malloc.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size)
{
    ++heapCallCount;
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    ++heapCallCount;
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    ++heapCallCount;
    return __libc_realloc (p, size);
}

void free (void* p)
{
    // Freeing null does no heap work and is not counted.
    if (p != nullptr)
        ++heapCallCount;
    __libc_free (p);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    ++heapCallCount;
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    ++heapCallCount;
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    ++heapCallCount;
    // The alignment must be a power of two no smaller than a pointer: 24 fails because 24 & 23 is
    // 16. Errors are returned, and *result is written only on success.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}
}
#endif

namespace qrvtest
{
RealtimeGuard::RealtimeGuard() : startHeapCalls (heapCallCount), startLocks (lockCount) {}

int RealtimeGuard::heapCalls() const { return heapCallCount - startHeapCalls; }
int RealtimeGuard::locks() const { return lockCount - startLocks; }

// This condition must match the one around the heap replacements, or tests would trust a counter
// that nothing raises.
bool RealtimeGuard::countsHeapCalls()
{
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
    return false;
#else
    return true;
#endif
}
} // namespace qrvtest
