#pragma once

#include "engine/CabinetTables.h"

#include <algorithm>
#include <array>
#include <vector>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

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

// Taps for every sample of a chunk, one delay per sample: where each reads (index of its oldest neighbour
// in the doubled storage) and its four weights. Laid out by field so that working them out vectorises.
struct ChunkTaps
{
    std::array<int, kCabinetChunk> position {};
    std::array<float, kCabinetChunk> w2 {}, w1 {}, w0 {}, wm {};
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

    // Taps of the n samples of a chunk whose first sample was written at firstIndex; sample i was written
    // i places later (wrapping) and reads delays[i] behind itself.
    void tapChunk (int firstIndex, const float* delays, int n, ChunkTaps& taps) const noexcept
    {
        const int length = size; // a local: the int taps could otherwise alias it
        const float longest = (float) (length - 4);
        for (int i = 0; i < n; ++i)
        {
            float d = delays[i];
            d = d < 1.5f ? 1.5f : d;
            d = d > longest ? longest : d;
            const int whole = (int) d;
            const float t = d - (float) whole, t2 = t * t, t3 = t2 * t;
            // Past the end of the first copy the second copy holds the same samples.
            int position = firstIndex + i - whole - 2 + length;
            position -= length * (position >= length);
            taps.position[(size_t) i] = position;
            taps.wm[(size_t) i] = 0.5f * (2.0f * t2 - t - t3);
            taps.w0[(size_t) i] = 1.0f - 2.5f * t2 + 1.5f * t3;
            taps.w1[(size_t) i] = 0.5f * t + 2.0f * t2 - 1.5f * t3;
            taps.w2[(size_t) i] = 0.5f * (t3 - t2);
        }
    }

    // n consecutive samples, from the one written at firstIndex on, each read through the same fixed tap:
    // the reads walk the storage in order.
    void readRun (int firstIndex, const LineTap& tap, int n, float* out) const noexcept
    {
        int start = firstIndex - tap.offset;
        start += start < 0 ? size : 0;
        const float* p = data.data() + start;
        const float w2 = tap.w2, w1 = tap.w1, w0 = tap.w0, wm = tap.wm;
        for (int i = 0; i < n; ++i)
            out[i] = w2 * p[i] + w1 * p[i + 1] + w0 * p[i + 2] + wm * p[i + 3];
    }

    // Reads the chunk's taps; any line of the same length can use them.
    void readChunk (const ChunkTaps& taps, int n, float* out) const noexcept
    {
        const float* base = data.data();
        int i = 0;
#if defined(__SSE2__)
        // Four samples at a time: each sample's four neighbours are one load, and once the four loads are
        // transposed the weights apply lane by lane (the same sums, in the same order, as below).
        for (; i + 4 <= n; i += 4)
        {
            const size_t k = (size_t) i;
            __m128 p2 = _mm_loadu_ps (base + taps.position[k]);
            __m128 p1 = _mm_loadu_ps (base + taps.position[k + 1]);
            __m128 p0 = _mm_loadu_ps (base + taps.position[k + 2]);
            __m128 pm = _mm_loadu_ps (base + taps.position[k + 3]);
            _MM_TRANSPOSE4_PS (p2, p1, p0, pm);
            __m128 y = _mm_mul_ps (_mm_loadu_ps (taps.w2.data() + k), p2);
            y = _mm_add_ps (y, _mm_mul_ps (_mm_loadu_ps (taps.w1.data() + k), p1));
            y = _mm_add_ps (y, _mm_mul_ps (_mm_loadu_ps (taps.w0.data() + k), p0));
            y = _mm_add_ps (y, _mm_mul_ps (_mm_loadu_ps (taps.wm.data() + k), pm));
            _mm_storeu_ps (out + i, y);
        }
#endif
        for (; i < n; ++i)
        {
            const size_t k = (size_t) i;
            const float* p = base + taps.position[k];
            out[i] = taps.w2[k] * p[0] + taps.w1[k] * p[1] + taps.w0[k] * p[2] + taps.wm[k] * p[3];
        }
    }

private:
    std::vector<float> data;
    int size = 0;
};
} // namespace qrv
