#pragma once

// How often the 3D workbench asks for frames. Every view's paint is timed; when frames take longer
// than the deck's tick allows (a large window, a slow or loaded machine), frames are asked for less
// often, so that painting keeps at most half of the message thread and the clicks, drags and host
// calls that share it are answered between frames. When frames are quick again the rate recovers.
// One pace for all views and editors of the process, which share one message thread. Message thread only.
namespace qrv::ui3d::FramePacer3D
{
// The deck's tick, the fastest rate frames are asked for.
inline constexpr double kTickMs = 1000.0 / 60.0;
// Frames are at least this many times their own paint time apart.
inline constexpr double kPaintShareInverse = 2.0;
// The slowest rate: a frame a second, however slow frames are (a stall, a debugger).
inline constexpr double kMaxIntervalMs = 1000.0;

// Times one paint of a view from its construction to its destruction.
class ScopedFrame
{
public:
    ScopedFrame() noexcept;
    ~ScopedFrame();
    ScopedFrame (const ScopedFrame&) = delete;
    ScopedFrame& operator= (const ScopedFrame&) = delete;

private:
    double startMs;
};

// A frame painted from startMs to endMs (the workbench clock's milliseconds).
void framePainted (double startMs, double endMs) noexcept;

// Whether a view may ask for a frame now: always while frames are quick, otherwise once the last
// frame started at least the current interval ago.
bool mayRequestFrame() noexcept;

// The current least time between the starts of two frames.
double frameIntervalMs() noexcept;

// The longest time one step of a view's animation may cover. The view's own limit keeps a stalled
// message thread from making its drawing jump; while frames are paced down a step comes up to an
// interval and a tick after the last, and covers that time too, so animations keep their speed.
double longestStepSeconds (double ownLimitSeconds) noexcept;

// Forgets the frames painted so far (tests, and a clock that was replaced).
void reset() noexcept;
} // namespace qrv::ui3d::FramePacer3D
