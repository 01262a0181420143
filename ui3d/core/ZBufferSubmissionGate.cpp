#include "ui3d/core/ZBufferSubmissionGate.h"

#include "ui3d/core/SemaphoreWait.h"
#include "ui3d/core/ThreadClocks.h"

namespace qrv::ui3d
{
namespace
{
// How long a band that has caught up looks for more before it sleeps: the submitter publishes every few
// microseconds while it submits polygons, and a sleeping thread takes tens of them to wake.
constexpr std::int64_t kLookNanoseconds = 20000;
// How many more triangles sleeping bands are woken for: each wake costs the submitter a system call for
// each sleeper and the sleeper tens of microseconds, more than a few dozen triangles take to draw.
constexpr std::size_t kWakeBatch = 256;
} // namespace

ZBufferSubmissionGate::ZBufferSubmissionGate() noexcept
{
    sem_init (&wake, 0, 0);
}

ZBufferSubmissionGate::~ZBufferSubmissionGate()
{
    sem_destroy (&wake);
}

void ZBufferSubmissionGate::open() noexcept
{
    // No band of the last frame is left: the wakes nobody took are dropped.
    while (sem_trywait (&wake) == 0)
    {
    }
    sleepers.store (0, std::memory_order_relaxed);
    wokenAt = 0;
    published.store (0, std::memory_order_relaxed);
    closed.store (false, std::memory_order_release);
}

void ZBufferSubmissionGate::publish (std::size_t count) noexcept
{
    // Sequentially consistent against the band's look after it counts itself a sleeper: either the band
    // sees the count, or this sees the band.
    published.store (count, std::memory_order_seq_cst);
    if (count >= wokenAt + kWakeBatch && sleepers.load (std::memory_order_seq_cst) > 0)
    {
        wokenAt = count;
        wakeSleepers();
    }
}

void ZBufferSubmissionGate::close (std::size_t count) noexcept
{
    published.store (count, std::memory_order_seq_cst);
    closed.store (true, std::memory_order_seq_cst);
    if (sleepers.load (std::memory_order_seq_cst) > 0)
        wakeSleepers();
}

void ZBufferSubmissionGate::wakeSleepers() noexcept
{
    for (int count = sleepers.exchange (0, std::memory_order_seq_cst); count > 0; --count)
        sem_post (&wake);
}

ZBufferSubmissionGate::Seen ZBufferSubmissionGate::seen() const noexcept
{
    const bool isClosed = closed.load (std::memory_order_seq_cst);  // the final count is stored before
    return { published.load (std::memory_order_seq_cst), isClosed };
}

ZBufferSubmissionGate::Seen ZBufferSubmissionGate::awaitMoreThan (std::size_t consumed, std::int64_t& lookedNanoseconds) noexcept
{
    const auto ready = [consumed] (Seen s) { return s.closed || s.count > consumed; };
    auto now = seen();
    if (ready (now))
        return now;

    const auto began = monotonicNanoseconds();
    for (int looks = 1;; ++looks)
    {
        pauseBriefly();
        now = seen();
        if (ready (now))
        {
            lookedNanoseconds += monotonicNanoseconds() - began;
            return now;
        }
        if (looks % 64 == 0)
        {
            const auto looked = monotonicNanoseconds() - began;
            if (looked > kLookNanoseconds)
            {
                lookedNanoseconds += looked;
                break;
            }
        }
    }
    for (;;)
    {
        sleepers.fetch_add (1, std::memory_order_seq_cst);
        now = seen();
        if (ready (now))
            break;  // a wake this leaves behind only makes a later sleep look again
        waitOn (wake);
        now = seen();
        if (ready (now))
            break;
    }
    return now;
}
} // namespace qrv::ui3d
