#include "ui3d/core/ZBufferBandWorkers.h"

#include "ui3d/core/SemaphoreWait.h"
#include "ui3d/core/ThreadClocks.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <sched.h>
#include <semaphore.h>

namespace qrv::ui3d
{
namespace
{
// The processors this process may run on: a process held to some cores (taskset, a host's affinity)
// gains nothing from more bands than it has cores.
int usableProcessors() noexcept
{
   #if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO (&set);
    if (sched_getaffinity (0, sizeof (set), &set) == 0)
        return std::max (1, CPU_COUNT (&set));
   #endif
    return std::max (1, (int) std::thread::hardware_concurrency());
}

// How long the caller looks for the workers' last band before it sleeps until it ends.
constexpr std::int64_t kLastBandLookNanoseconds = 1000000;

int bandsFromEnvironment() noexcept
{
    const char* text = std::getenv ("QRV_ZBUFFER_BANDS");
    if (text == nullptr || *text == '\0')
        return 0;
    return std::clamp ((int) std::strtol (text, nullptr, 10), 1, kMaxZBufferBands);
}

} // namespace

int defaultZBufferBands() noexcept
{
    static const int bands = [] {
        const int fromEnvironment = bandsFromEnvironment();
        return fromEnvironment > 0 ? fromEnvironment : std::min (usableProcessors(), kMaxZBufferBands);
    }();
    return bands;
}

// A frame's bands are claimed through one word: the frame's number, its band count and the next band
// to draw. A thread that claims a band draws it with the frame's job and counts it finished; whoever
// finishes the last band wakes the frame's caller, unless that is the caller itself.
class ZBufferBandWorkers::Pool
{
public:
    Pool()
    {
        sem_init (&wake, 0, 0);
        sem_init (&done, 0, 0);
    }

    ~Pool()
    {
        stopping.store (true, std::memory_order_release);
        for (size_t i = 0; i < threads.size(); ++i)
            sem_post (&wake);
        for (auto& thread : threads)
            thread.join();
        sem_destroy (&wake);
        sem_destroy (&done);
    }

    // Sets the workers on the job's bands; false, and nothing started, when one band is all there is or
    // another thread's frame has the workers.
    bool start (ZBufferBandJob& job, int bands) noexcept
    {
        if (bands <= 1 || busy.exchange (true, std::memory_order_acquire))
            return false;
        startWorkers();

        currentJob = &job;
        finished.store (0, std::memory_order_relaxed);
        ++frameNumber;
        ticket.store (ticketOf (frameNumber, bands, 0), std::memory_order_release);
        const int helpers = std::min ((int) threads.size(), bands - 1);
        for (int i = 0; i < helpers; ++i)
            sem_post (&wake);
        return true;
    }

    // After a start that returned true: the bands left, then the wait for the workers' last one.
    void finish() noexcept
    {
        if (! drawClaimedBands())
        {
            lookForLastBand();
            waitOn (done);  // posted by whoever finished the last band, by now or in a moment
        }
        busy.store (false, std::memory_order_release);
    }

private:
    static std::uint64_t ticketOf (std::uint32_t frame, int bands, int next) noexcept
    {
        return ((std::uint64_t) frame << 32) | ((std::uint64_t) bands << 16) | (std::uint64_t) next;
    }

    // Draws bands while the current frame has any left; true when this thread finished its last one.
    bool drawClaimedBands() noexcept
    {
        bool finishedLast = false;
        auto claimed = ticket.load (std::memory_order_acquire);
        for (;;)
        {
            const int bands = (int) ((claimed >> 16) & 0xFFFFu), band = (int) (claimed & 0xFFFFu);
            if (band >= bands)
                return finishedLast;
            if (! ticket.compare_exchange_weak (claimed, claimed + 1, std::memory_order_acq_rel, std::memory_order_acquire))
                continue;
            currentJob->drawBand (band);
            if (finished.fetch_add (1, std::memory_order_acq_rel) + 1 == bands)
                finishedLast = true;
            claimed = ticket.load (std::memory_order_acquire);
        }
    }

    // The caller, its bands drawn, looks a while for the workers' last one before it sleeps: the last
    // bands end about together, and a sleeping thread can take longer to wake than they take to end. It
    // gives its core up between looks, in case a worker waits for it.
    void lookForLastBand() const noexcept
    {
        const int bands = (int) ((ticket.load (std::memory_order_relaxed) >> 16) & 0xFFFFu);
        const auto began = monotonicNanoseconds();
        for (int looks = 1; finished.load (std::memory_order_acquire) < bands; ++looks)
        {
            pauseBriefly();
            if (looks % 64 == 0)
            {
                if (monotonicNanoseconds() - began > kLastBandLookNanoseconds)
                    return;
                sched_yield();
            }
        }
    }

    void workerLoop() noexcept
    {
        for (;;)
        {
            waitOn (wake);
            if (stopping.load (std::memory_order_acquire))
                return;
            if (drawClaimedBands())
                sem_post (&done);
        }
    }

    // Once, by the first frame that has the workers: one fewer than the bands the processors allow, the
    // calling thread being the other. A thread the system refuses leaves the others to do its share.
    void startWorkers() noexcept
    {
        if (started)
            return;
        started = true;
        const int count = std::min (usableProcessors(), kMaxZBufferBands) - 1;
        try
        {
            threads.reserve ((size_t) std::max (count, 0));
            for (int i = 0; i < count; ++i)
                threads.emplace_back ([this] { workerLoop(); });
        }
        catch (const std::exception&)
        {
        }
    }

    std::vector<std::thread> threads;
    sem_t wake {}, done {};
    std::atomic<bool> stopping { false };
    std::atomic<bool> busy { false };                 // a frame has the workers
    bool started = false;                             // touched only by the frame that has the workers
    std::uint32_t frameNumber = 0;                    // likewise
    ZBufferBandJob* currentJob = nullptr;             // written before the ticket is published, read after a claim
    std::atomic<std::uint64_t> ticket { 0 };
    std::atomic<int> finished { 0 };
};

namespace
{
std::mutex& poolUsersLock()
{
    static std::mutex lock;
    return lock;
}

int poolUsers = 0;                          // guarded by poolUsersLock
ZBufferBandWorkers::Pool* sharedPool = nullptr;  // likewise
} // namespace

ZBufferBandWorkers::ZBufferBandWorkers()
{
    const std::lock_guard<std::mutex> hold (poolUsersLock());
    if (poolUsers++ == 0)
        sharedPool = new Pool();
    pool = sharedPool;
}

ZBufferBandWorkers::~ZBufferBandWorkers()
{
    finish();
    const std::lock_guard<std::mutex> hold (poolUsersLock());
    if (--poolUsers == 0)
    {
        delete sharedPool;
        sharedPool = nullptr;
    }
}

void ZBufferBandWorkers::run (ZBufferBandJob& job, int bands) noexcept
{
    start (job, bands);
    finish();
}

void ZBufferBandWorkers::start (ZBufferBandJob& job, int bands) noexcept
{
    finish();
    startedJob = &job;
    startedBands = bands;
    hasWorkers = pool->start (job, bands);
}

void ZBufferBandWorkers::finish() noexcept
{
    if (startedJob == nullptr)
        return;
    if (hasWorkers)
        pool->finish();
    else
        for (int band = 0; band < startedBands; ++band)
            startedJob->drawBand (band);
    startedJob = nullptr;
    hasWorkers = false;
}
} // namespace qrv::ui3d
