/*
 * Replaces the global operator new and delete with versions that raise thread-local counters
 * around the C heap calls. A guard copies both counters when it is built and later reports how far
 * they have moved, so it sees only the thread that asks. Nothing is ever reset, which lets guards
 * nest or overlap without disturbing one another.
 */
#include "support/AllocationGuard.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local int allocationCount = 0;
thread_local int deallocationCount = 0;

void* countedAllocate (std::size_t size)
{
    // Counted before the attempt, so a request that ends in bad_alloc is included.
    ++allocationCount;
    // malloc (0) may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* countedAllocateAligned (std::size_t size, std::align_val_t align)
{
    ++allocationCount;
    const auto a = static_cast<std::size_t> (align);
    // aligned_alloc is given a multiple of the alignment: 100 bytes at 64 become (100 + 63) / 64 *
    // 64 = 128, and 0 bytes become 64.
    const std::size_t rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;
    if (void* p = std::aligned_alloc (a, rounded))
        return p;
    throw std::bad_alloc();
}

void countedFree (void* p)
{
    // Deleting null releases nothing, so it must not raise the count.
    if (p == nullptr) return;
    ++deallocationCount;
    std::free (p);
}
} // namespace

void* operator new (std::size_t size) { return countedAllocate (size); }
void* operator new[] (std::size_t size) { return countedAllocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    ++allocationCount;
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    ++allocationCount;
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t a) { return countedAllocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return countedAllocateAligned (size, a); }
// All the delete forms can share one function because the memory comes from malloc or
// aligned_alloc, and free takes both without needing the size or alignment.
void operator delete (void* p) noexcept { countedFree (p); }
void operator delete[] (void* p) noexcept { countedFree (p); }
void operator delete (void* p, std::size_t) noexcept { countedFree (p); }
void operator delete[] (void* p, std::size_t) noexcept { countedFree (p); }
void operator delete (void* p, std::align_val_t) noexcept { countedFree (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { countedFree (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { countedFree (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { countedFree (p); }

namespace qrvtest
{
int threadAllocationCount() { return allocationCount; }
int threadDeallocationCount() { return deallocationCount; }

AllocationGuard::AllocationGuard()
    : startAllocations (allocationCount), startDeallocations (deallocationCount) {}

AllocationGuard::~AllocationGuard() = default;

int AllocationGuard::allocations() const { return allocationCount - startAllocations; }
int AllocationGuard::deallocations() const { return deallocationCount - startDeallocations; }
} // namespace qrvtest
