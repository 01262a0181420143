#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace qrvtest
{
// One thread of a host's, as long-lived as a host's own: it runs what it is given and the caller waits for it. A
// host's audio thread, or a thread its automation or its editor runs on.
class HostThread
{
public:
    HostThread() : thread ([this] { serve(); }) {}
    ~HostThread()
    {
        call (nullptr);
        thread.join();
    }
    HostThread (const HostThread&) = delete;
    HostThread& operator= (const HostThread&) = delete;

    // Runs the work on this thread and waits for it; null ends the thread.
    void call (std::function<void()> work)
    {
        std::unique_lock<std::mutex> lock (mutex);
        pending = std::move (work);
        posted = true;
        changed.notify_all();
        changed.wait (lock, [this] { return ! posted; });
    }

private:
    void serve()
    {
        for (;;)
        {
            std::unique_lock<std::mutex> lock (mutex);
            changed.wait (lock, [this] { return posted; });
            auto work = std::move (pending);
            if (work)
                work();
            posted = false;
            changed.notify_all();
            if (! work)
                return;
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> pending;
    bool posted = false;
    std::thread thread;
};
} // namespace qrvtest
