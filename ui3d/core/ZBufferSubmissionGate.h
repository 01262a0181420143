#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include <semaphore.h>

namespace qrv::ui3d
{
// How far a frame's bands may read its submission while the message thread is still submitting: the
// opaque triangles up to a published count, and once the gate is closed, everything (the last triangles,
// the sorted translucent primitives, where the frame goes). The bands draw their opaque triangles as
// they come instead of all after the last one. A band that has drawn all there is waits: a moment
// looking, then asleep until enough more are published or the gate closes. The submitter publishes
// and closes (one thread); any number of bands wait.
class ZBufferSubmissionGate
{
public:
    ZBufferSubmissionGate() noexcept;
    ~ZBufferSubmissionGate();
    ZBufferSubmissionGate (const ZBufferSubmissionGate&) = delete;
    ZBufferSubmissionGate& operator= (const ZBufferSubmissionGate&) = delete;

    // Submitter: a new frame, nothing published.
    void open() noexcept;
    // Submitter: the bands may read the first count triangles (count only grows within a frame); bands
    // asleep are woken once enough more wait for them.
    void publish (std::size_t count) noexcept;
    // Submitter: the frame's submission is whole; count is its final number of triangles.
    void close (std::size_t count) noexcept;
    bool isOpen() const noexcept { return ! closed.load (std::memory_order_relaxed); }

    struct Seen
    {
        std::size_t count;
        bool closed;
    };
    // Band: returns once more than consumed triangles are published or the gate is closed; what is
    // known then (once closed, the final count). lookedNanoseconds grows by the time spent looking before
    // the band slept or found more: the thread's processor time counts it, but it is no band's work.
    Seen awaitMoreThan (std::size_t consumed, std::int64_t& lookedNanoseconds) noexcept;

private:
    Seen seen() const noexcept;
    void wakeSleepers() noexcept;

    // On lines of their own: the bands look at them while the submitter stores its triangles nearby.
    alignas (64) std::atomic<std::size_t> published { 0 };
    std::atomic<bool> closed { true };
    std::atomic<int> sleepers { 0 };  // bands that will sleep or sleep on wake
    sem_t wake {};
    std::size_t wokenAt = 0;  // submitter's: the count sleeping bands were last woken for
    alignas (64) char end {};  // the gate's last line holds nothing of its neighbours'
};
} // namespace qrv::ui3d
