#pragma once

// Counts, on the current thread while a guard is alive, the calls that real-time code must not make:
// heap calls at the C level (malloc, calloc, realloc, free, aligned allocations; this also catches
// juce::HeapBlock, which AllocationGuard's operator new does not see) and mutex locks
// (pthread_mutex_lock and trylock, behind std::mutex and juce::CriticalSection).
// The functions are replaced in RealtimeGuard.cpp for any test binary that uses a guard.
namespace qrvtest
{
class RealtimeGuard
{
public:
    RealtimeGuard();
    RealtimeGuard (const RealtimeGuard&) = delete;
    RealtimeGuard& operator= (const RealtimeGuard&) = delete;

    int heapCalls() const;
    int locks() const;

    // False under AddressSanitizer and ThreadSanitizer, whose allocators must keep the heap to themselves;
    // heapCalls() then stays 0.
    static bool countsHeapCalls();

private:
    int startHeapCalls = 0;
    int startLocks = 0;
};
} // namespace qrvtest
