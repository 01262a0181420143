#pragma once

namespace qrv::ui3d
{
// Work cut into bands that any thread may draw: each band is drawn once, by one thread.
struct ZBufferBandJob
{
    virtual void drawBand (int band) noexcept = 0;

protected:
    ~ZBufferBandJob() = default;
};

constexpr int kMaxZBufferBands = 8;

// The bands a frame is cut into unless its z-buffer says otherwise: QRV_ZBUFFER_BANDS when the
// environment sets it, else one for each processor this process may run on; 1 to kMaxZBufferBands.
int defaultZBufferBands() noexcept;

// A z-buffer's share of the worker threads every z-buffer uses. The workers start with the first
// frame drawn in more than one band, sleep between frames without spinning, and stop when the last
// z-buffer goes (a host may unload the plug-in and keep running). One frame at a time has them; a
// frame that finds them busy on another thread draws its bands alone. Any thread but the audio thread.
class ZBufferBandWorkers
{
public:
    ZBufferBandWorkers();
    ~ZBufferBandWorkers();
    ZBufferBandWorkers (const ZBufferBandWorkers&) = delete;
    ZBufferBandWorkers& operator= (const ZBufferBandWorkers&) = delete;

    // Draws bands 0 to bands - 1 of job on the workers and the calling thread, and returns when every
    // one is drawn. Once the workers have started, no heap call and no lock.
    void run (ZBufferBandJob& job, int bands) noexcept;

    // run in two halves, so that the calling thread can do work of its own while the workers draw: start
    // sets the workers on the bands and returns at once; finish draws the bands no worker has claimed
    // and returns when every one is drawn. Until then job must live and nothing the bands touch may
    // change. A frame that finds the workers busy draws all its bands in finish.
    void start (ZBufferBandJob& job, int bands) noexcept;
    void finish() noexcept;
    bool isStarted() const noexcept { return startedJob != nullptr; }

    class Pool;

private:
    Pool* pool;
    ZBufferBandJob* startedJob = nullptr;
    int startedBands = 0;
    bool hasWorkers = false;  // the started frame has the workers
};
} // namespace qrv::ui3d
