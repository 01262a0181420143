/*
 * Feeds the measuring helpers signals whose answers can be worked out by hand, so that a wrong
 * reading points at the helper and not at an engine. A sine of amplitude 0.5 should read about
 * -6.02 dB as a partial and -9.03 dB as RMS.
 */
#include "support/AllocationGuard.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
std::vector<float> sine (double hz, double amplitude, int n, double sr)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) (amplitude * std::sin (2.0 * M_PI * hz * i / sr));
    return x;
}
} // namespace

// The harness itself must be trustworthy before any sound test leans on it.
TEST (SignalMeasure, FindsFrequencyAndLevelOfAKnownSine)
{
    const double sr = 48000.0;
    auto x = sine (440.0, 0.5, 48000, sr);
    EXPECT_NEAR (qrvtest::centsBetween (qrvtest::peakFrequency (x, sr, 100.0, 2000.0), 440.0), 0.0, 0.01);
    EXPECT_NEAR (qrvtest::partialLevelDb (x, sr, 440.0), qrvtest::toDb (0.5), 0.05);
    // 4800 samples are 0.1 s, which holds exactly 44 cycles of 440 Hz.
    EXPECT_NEAR (qrvtest::bandEnergyDb (x.data(), 4800, sr, 300.0, 600.0), qrvtest::toDb (0.5), 0.2);
    EXPECT_LT (qrvtest::bandEnergyDb (x.data(), 4800, sr, 2000.0, 8000.0), -60.0);
    EXPECT_NEAR (qrvtest::rmsDb (x), qrvtest::toDb (0.5 / std::sqrt (2.0)), 0.01);
}

TEST (SignalMeasure, ReportsNonFiniteAndSubnormalSamples)
{
    // 1e-40f lies below the smallest normal float, about 1.18e-38, but is not zero.
    std::vector<float> x { 0.0f, 1.0f, NAN, INFINITY, 1e-40f };
    const auto r = qrvtest::checkFinite (x);
    EXPECT_EQ (r.nans, 1);
    EXPECT_EQ (r.infs, 1);
    EXPECT_EQ (r.subnormals, 1);
}

TEST (AllocationGuard, CountsAllocationsOnThisThread)
{
    qrvtest::AllocationGuard guard;
    auto* volatile p = new int (3); // volatile: the compiler may not elide the pair
    delete p;
    EXPECT_EQ (guard.allocations(), 1);
    EXPECT_EQ (guard.deallocations(), 1);
}
