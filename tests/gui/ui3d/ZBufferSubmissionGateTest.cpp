#include "ui3d/core/ZBufferSubmissionGate.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

// Bands reading a submission as it grows: each follows the count up to the close, whether it looks or
// sleeps when it has caught up, and none is left asleep by a count or a close it missed.
namespace
{
using qrv::ui3d::ZBufferSubmissionGate;

TEST (ZBufferSubmissionGate, BandsFollowTheCountToTheCloseWhetherTheyLookOrSleep)
{
    struct Case
    {
        const char* name;
        std::chrono::microseconds between;  // the submitter's pause between counts: under the look, and past it
    };
    const Case cases[] = { { "looking", std::chrono::microseconds (2) }, { "sleeping", std::chrono::microseconds (400) } };
    constexpr int kBands = 3, kFrames = 20, kCounts = 12;
    for (const auto& c : cases)
    {
        ZBufferSubmissionGate gate;
        for (int frame = 0; frame < kFrames; ++frame)
        {
            gate.open();
            std::array<std::size_t, kBands> lastSeen {};
            std::array<bool, kBands> inOrder {};
            std::atomic<int> done { 0 };
            std::vector<std::thread> bands;
            for (int band = 0; band < kBands; ++band)
                bands.emplace_back ([&, band] {
                    std::int64_t looked = 0;
                    std::size_t consumed = 0;
                    bool ordered = true;
                    for (;;)
                    {
                        const auto seen = gate.awaitMoreThan (consumed, looked);
                        ordered = ordered && seen.count >= consumed;
                        consumed = seen.count;
                        if (seen.closed)
                            break;
                    }
                    lastSeen[(size_t) band] = consumed;
                    inOrder[(size_t) band] = ordered;
                    done.fetch_add (1);
                });
            for (std::size_t count = 1; count <= kCounts; ++count)
            {
                std::this_thread::sleep_for (c.between);
                gate.publish (count * 100);  // sleeping bands are woken for every few
            }
            std::this_thread::sleep_for (c.between);
            gate.close (kCounts * 100 + 3);
            EXPECT_FALSE (gate.isOpen());

            // A band left asleep would never end: give up on it after a while rather than hang.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
            while (done.load() < kBands && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            ASSERT_EQ (done.load(), kBands) << c.name << ", frame " << frame << ": a band missed the close";
            for (auto& band : bands)
                band.join();
            for (int band = 0; band < kBands; ++band)
            {
                EXPECT_EQ (lastSeen[(size_t) band], (std::size_t) kCounts * 100 + 3) << c.name;
                EXPECT_TRUE (inOrder[(size_t) band]) << c.name;
            }
        }
    }
}

// Looking costs the band's thread its processor, sleeping does not: only the looking is counted, so that
// a band's time stays its work. Its look ends within a small part of a long wait.
TEST (ZBufferSubmissionGate, OnlyTheLookingIsCountedAsALongWaitIsSlept)
{
    ZBufferSubmissionGate gate;
    gate.open();
    std::int64_t looked = 0;
    std::thread band ([&] {
        const auto seen = gate.awaitMoreThan (0, looked);
        EXPECT_TRUE (seen.closed);
        EXPECT_EQ (seen.count, 5u);
    });
    std::this_thread::sleep_for (std::chrono::milliseconds (600));
    gate.close (5);
    band.join();
    EXPECT_GT (looked, 0);
    EXPECT_LT (looked, 300'000'000) << "the band looked for most of the wait instead of sleeping";
}

// A closed gate (a frame whose bands start once its submission is whole) holds no band up.
TEST (ZBufferSubmissionGate, AClosedGateAnswersAtOnce)
{
    ZBufferSubmissionGate gate;
    std::int64_t looked = 0;
    gate.close (42);
    const auto seen = gate.awaitMoreThan (42, looked);
    EXPECT_TRUE (seen.closed);
    EXPECT_EQ (seen.count, 42u);
    EXPECT_EQ (looked, 0);
}
} // namespace
