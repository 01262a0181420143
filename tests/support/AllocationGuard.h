#pragma once

// Counts heap allocations made on the current thread while a guard is alive.
// The global operator new/delete are replaced in AllocationGuard.cpp; any test binary
// that links the test support gets the counting versions.
namespace qrvtest
{
class AllocationGuard
{
public:
    AllocationGuard();
    ~AllocationGuard();
    AllocationGuard (const AllocationGuard&) = delete;
    AllocationGuard& operator= (const AllocationGuard&) = delete;

    int allocations() const;
    int deallocations() const;

private:
    int startAllocations = 0;
    int startDeallocations = 0;
};

// Counters for this thread since it started (used by the guard; handy in assertions).
int threadAllocationCount();
int threadDeallocationCount();
} // namespace qrvtest
