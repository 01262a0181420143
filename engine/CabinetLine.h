#pragma once

#include <algorithm>
#include <vector>

// A delay line of the rotary cabinet with Catmull-Rom taps. Every sample is stored twice, at i and
// i + size, so a tap's four neighbours are always contiguous and a read needs no wrapping.
// Sized in prepare (message thread); written and read on the audio thread.
namespace qrv
{
// Where a tap sits behind the newest sample and how it weighs its four neighbours. Taps that do not move
// during a block are worked out once per block; taps at one delay on several lines share one.
struct LineTap
{
    int offset = 2; // samples from the newest sample back to the oldest of the four neighbours
    float w2 = 0.0f, w1 = 0.0f, w0 = 1.0f, wm = 0.0f;
};

class CabinetLine
{
public:
    void allocate (int length)
    {
        size = std::max (length, 0);
        data.assign ((size_t) size * 2, 0.0f);
    }

    void clear() noexcept { std::fill (data.begin(), data.end(), 0.0f); }
    int length() const noexcept { return size; }

    void write (int index, float x) noexcept
    {
        data[(size_t) index] = x;
        data[(size_t) (index + size)] = x;
    }

    // Tap `delay` samples behind the newest sample (delay 0), limited to 1.5 .. length - 4.
    static LineTap tapAt (float delay, int length) noexcept
    {
        const float d = std::clamp (delay, 1.5f, (float) (length - 4));
        const int i = (int) d;
        const float t = d - (float) i, t2 = t * t, t3 = t2 * t;
        LineTap tap;
        tap.offset = i + 2;
        tap.wm = 0.5f * (2.0f * t2 - t - t3);
        tap.w0 = 1.0f - 2.5f * t2 + 1.5f * t3;
        tap.w1 = 0.5f * t + 2.0f * t2 - 1.5f * t3;
        tap.w2 = 0.5f * (t3 - t2);
        return tap;
    }
    LineTap tapAt (float delay) const noexcept { return tapAt (delay, size); }

    // Catmull-Rom through x[n - i + 1], x[n - i], x[n - i - 1], x[n - i - 2], at t between x[n - i] and x[n - i - 1].
    float read (int writeIndex, const LineTap& tap) const noexcept
    {
        const float* p = data.data() + (writeIndex - tap.offset + size);
        return tap.w2 * p[0] + tap.w1 * p[1] + tap.w0 * p[2] + tap.wm * p[3];
    }

    float read (int writeIndex, float delay) const noexcept
    {
        if (size < 5) return 0.0f;
        return read (writeIndex, tapAt (delay));
    }

private:
    std::vector<float> data;
    int size = 0;
};
} // namespace qrv
