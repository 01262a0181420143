#include "engine/CabinetLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kLength = 600;

// A line holding a slow sine, written up to (and including) writeIndex, with the sample written at
// writeIndex being sample `newest` of the sine.
qrv::CabinetLine sineLine (int writeIndex, int newest, double cyclesPerSample)
{
    qrv::CabinetLine line;
    line.allocate (kLength);
    for (int age = kLength - 1; age >= 0; --age)
    {
        const int index = (writeIndex - age + kLength) % kLength;
        line.write (index, (float) std::sin (2.0 * M_PI * cyclesPerSample * (newest - age)));
    }
    return line;
}
} // namespace

// A tap between samples interpolates the signal: a slow sine read at fractional delays comes back as the sine
// at that moment, and delays outside 1.5 .. length - 4 are held at those limits.
TEST (CabinetLine, FractionalTapsInterpolateTheSignal)
{
    const double rate = 0.01; // cycles per sample
    const int writeIndex = 17, newest = 1000;
    const auto line = sineLine (writeIndex, newest, rate);
    for (float delay : { 1.5f, 2.25f, 10.5f, 99.9f, 300.0f, 595.75f })
    {
        SCOPED_TRACE (delay);
        const double expected = std::sin (2.0 * M_PI * rate * (newest - delay));
        EXPECT_NEAR (line.read (writeIndex, delay), expected, 2e-5);
    }
    EXPECT_EQ (line.read (writeIndex, 0.2f), line.read (writeIndex, 1.5f));
    EXPECT_EQ (line.read (writeIndex, 5000.0f), line.read (writeIndex, (float) (kLength - 4)));
}

// The chunk reads (one delay per sample, or one fixed tap walking along) give what per-sample reads give,
// also for chunks that run across the end of the storage.
TEST (CabinetLine, ChunkReadsMatchSampleReads)
{
    const double rate = 0.013;
    for (int first : { 0, 300, kLength - 40, kLength - 1 })
    {
        SCOPED_TRACE (first);
        const int n = 64;
        // Written up to the last sample of the chunk, as the cabinet writes a chunk before reading it.
        const int last = (first + n - 1) % kLength;
        const auto line = sineLine (last, 5000, rate);

        std::vector<float> delays ((size_t) n);
        for (int i = 0; i < n; ++i)
            delays[(size_t) i] = 3.0f + 2.0f * (float) std::sin (0.3 * i) + 0.37f * (float) i;
        qrv::ChunkTaps taps;
        line.tapChunk (first, delays.data(), n, taps);
        std::vector<float> chunk ((size_t) n), run ((size_t) n);
        line.readChunk (taps, n, chunk.data());
        const qrv::LineTap fixed = line.tapAt (70.4f);
        line.readRun (first, fixed, n, run.data());

        for (int i = 0; i < n; ++i)
        {
            const int index = (first + i) % kLength;
            EXPECT_NEAR (chunk[(size_t) i], line.read (index, delays[(size_t) i]), 1e-6) << "sample " << i;
            EXPECT_NEAR (run[(size_t) i], line.read (index, 70.4f), 1e-6) << "sample " << i;
        }
    }
}
