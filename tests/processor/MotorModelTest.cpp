#include "processor/MotorModel.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Drives the motor as the processor does: the command once per block, then one step per slice.
struct MotorRig
{
    MotorModel motor;
    double sampleRate;
    int sliceSamples;
    double seconds = 0.0;
    MotorSliceOutput last;

    MotorRig (bool running, double sr = 48000.0, int slice = 512) : sampleRate (sr), sliceSamples (slice)
    {
        motor.setInitialState (running);
        motor.prepare (sr);
    }

    void block()
    {
        motor.applyPendingCommand();
        last = motor.advanceSlice (sliceSamples);
        motor.publishRunLevel();
        seconds += sliceSamples / sampleRate;
    }
    void runFor (double s)
    {
        const double end = seconds + s;
        while (seconds < end - 1e-9)
            block();
    }
    // Runs until pred holds or limit seconds pass; returns the elapsed time, or -1.
    template <typename Pred>
    double runUntil (Pred pred, double limit)
    {
        const double start = seconds;
        while (seconds - start < limit)
        {
            block();
            if (pred())
                return seconds - start;
        }
        return -1.0;
    }
    float speed() const { return motor.motorSpeed.load(); }
    void start (bool on) { motor.motorStartHeld = on; }
    void run (bool on) { motor.motorRunEnabled = on; }
};
} // namespace

TEST (MotorModel, StoppedMotorStaysSilentWithoutUserAction)
{
    MotorRig rig (false);
    bool anyOutput = false;
    for (int i = 0; i < 200; ++i)
    {
        rig.block();
        anyOutput |= rig.last.runLevel != 0.0f || rig.last.starterHum != 0.0f || rig.last.motorClick != 0.0f || rig.last.startHeld;
    }
    EXPECT_FALSE (anyOutput);
    EXPECT_EQ (rig.speed(), 0.0f);
    EXPECT_EQ (rig.motor.motorRunLevel.load(), 0.0f);
    EXPECT_FALSE (rig.motor.motorLocked.load());
    EXPECT_EQ (rig.motor.motorSpeedRatio, 0.0f);
}

TEST (MotorModel, HostedMotorStartsLockedAtSynchronousSpeed)
{
    MotorRig rig (true);
    EXPECT_EQ (rig.speed(), 1.0f);
    EXPECT_TRUE (rig.motor.motorLocked.load());
    EXPECT_TRUE (rig.motor.motorRunEnabled.load());
    rig.runFor (1.0);
    EXPECT_EQ (rig.speed(), 1.0f);
    EXPECT_EQ (rig.last.runLevel, 1.0f);
    EXPECT_EQ (rig.motor.motorSpeedRatio, 1.0f);
}

// Hold START, switch RUN on, release START: the shaft spins up, pulls in and locks at exactly 1200 RPM.
TEST (MotorModel, StartSequenceSpinsUpLocksAndRaisesRunLevel)
{
    MotorRig rig (false);
    rig.start (true);

    // Contact closes within about 0.1 s, with one make click on the way.
    int makeClicks = 0;
    const double contactTime = rig.runUntil ([&] {
        makeClicks += rig.last.motorClick > 0.0f;
        return rig.motor.motorStartContact.load() > 0.95f; }, 1.0);
    EXPECT_GT (contactTime, 0.0);
    EXPECT_LT (contactTime, 0.12);
    EXPECT_EQ (makeClicks, 1);
    EXPECT_NE (rig.last.starterHum, 0.0f);
    EXPECT_EQ (rig.last.runLevel, 0.0f); // starter alone: the generator is not yet heard

    // Spin-up toward 1.055 with a 1.35 s time constant: 0.82 (pull-in speed) after about 2.04 s.
    const double pullInTime = rig.runUntil ([&] { return rig.speed() >= 0.82f; }, 5.0) + contactTime;
    EXPECT_NEAR (pullInTime, 0.015 + 1.35 * std::log (1.055 / (1.055 - 0.82)), 0.06);
    EXPECT_FALSE (rig.motor.motorLocked.load()); // RUN off: no lock while cranking

    rig.run (true);
    rig.runFor (0.16);
    EXPECT_NEAR (rig.last.runLevel, 1.0 - std::exp (-1.0), 0.03); // 0.16 s rise time constant
    rig.runFor (3.0);
    EXPECT_GT (rig.last.runLevel, 0.99f);
    const float crankedSpeed = rig.speed();
    EXPECT_GT (crankedSpeed, 1.0f);
    EXPECT_LT (crankedSpeed, 1.055f);

    rig.start (false);
    int breakClicks = 0;
    rig.block();
    breakClicks += rig.last.motorClick < 0.0f;
    EXPECT_TRUE (rig.motor.motorLocked.load());

    bool overshotBelow = false;
    const double settle = rig.runUntil ([&] {
        breakClicks += rig.last.motorClick < 0.0f;
        overshotBelow |= rig.speed() < 1.0f;
        return rig.speed() == 1.0f; }, 3.0);
    EXPECT_GT (settle, 0.2);  // a damped swing, not a jump
    EXPECT_LT (settle, 1.5);
    EXPECT_TRUE (overshotBelow);
    EXPECT_EQ (breakClicks, 1);
    EXPECT_EQ (rig.motor.motorLockVelocity, 0.0f);
    rig.runFor (1.0);
    EXPECT_EQ (rig.speed(), 1.0f);
    EXPECT_TRUE (rig.motor.motorLocked.load());
    EXPECT_EQ (rig.last.starterHum, 0.0f);
}

// The pull-in spring swings at about 4 Hz (4.2 Hz natural, damping ratio 0.28: 4.03 Hz damped).
TEST (MotorModel, PullInSwingHasTheSpringsFrequency)
{
    MotorRig rig (false, 48000.0, 48);
    rig.run (true);
    rig.motor.motorShaftSpeedState = 0.9f;
    std::vector<double> upCrossings;
    float previous = 0.9f;
    rig.runUntil ([&] {
        const float k = rig.speed();
        if (previous < 1.0f && k >= 1.0f)
            upCrossings.push_back (rig.seconds);
        previous = k;
        return upCrossings.size() >= 2; }, 2.0);
    ASSERT_EQ (upCrossings.size(), 2u);
    EXPECT_NEAR (1.0 / (upCrossings[1] - upCrossings[0]), 4.2 * std::sqrt (1.0 - 0.28 * 0.28), 0.25);
}

TEST (MotorModel, RunOffCoastsTheShaftAndFadesTheRunLevel)
{
    MotorRig rig (true);
    rig.run (false);
    rig.block();
    EXPECT_FALSE (rig.motor.motorLocked.load());

    // dK/dt = -(0.34 K + 0.045): half speed after 1.71 s, standstill after 6.31 s.
    const double b = 0.045 / 0.34;
    const double half = rig.runUntil ([&] { return rig.speed() <= 0.5f; }, 10.0) + 512.0 / 48000.0;
    EXPECT_NEAR (half, std::log ((1.0 + b) / (0.5 + b)) / 0.34, 0.05);
    const double stop = rig.runUntil ([&] { return rig.speed() == 0.0f; }, 10.0) + half;
    EXPECT_NEAR (stop, std::log ((1.0 + b) / b) / 0.34, 0.1);
    EXPECT_FALSE (rig.motor.motorLocked.load());

    // Run level: 1.35 s time constant down to 0.0001, then exactly 0 (12.43 s after RUN off).
    MotorRig level (true);
    level.run (false);
    level.runFor (1.35);
    EXPECT_NEAR (level.last.runLevel, std::exp (-1.0), 0.02);
    const double silent = level.runUntil ([&] { return level.last.runLevel == 0.0f; }, 20.0) + 1.35;
    EXPECT_NEAR (silent, 1.35 * std::log (1.0e4), 0.1);
    EXPECT_EQ (level.motor.motorRunLevel.load(), 0.0f);
}

TEST (MotorModel, RunWithoutStarterStallsAndChatters)
{
    MotorRig rig (false);
    rig.run (true);
    float lowest = 0.0f, highest = 0.0f;
    bool humSeen = false;
    for (int i = 0; i < 200; ++i)
    {
        rig.block();
        lowest = std::min (lowest, rig.speed());
        highest = std::max (highest, rig.speed());
        humSeen |= rig.last.starterHum != 0.0f;
        EXPECT_FALSE (rig.motor.motorLocked.load());
    }
    EXPECT_GE (lowest, -0.004f);
    EXPECT_LE (highest, 0.004f);
    EXPECT_LT (lowest, -0.001f);
    EXPECT_GT (highest, 0.001f);
    EXPECT_TRUE (humSeen);
    EXPECT_GE (rig.motor.motorSpeedRatio, 0.0f);
    EXPECT_GT (rig.last.runLevel, 0.99f); // the run winding is live, so the gate opens
}

TEST (MotorModel, ReleasedBelowPullInSpeedCoastsAndCannotLock)
{
    MotorRig rig (false);
    rig.run (true);
    rig.motor.motorShaftSpeedState = 0.6f;
    rig.runFor (1.0);
    EXPECT_FALSE (rig.motor.motorLocked.load());
    EXPECT_LT (rig.speed(), 0.6f);
    EXPECT_GT (rig.speed(), 0.25f);

    // Released at 0.9 instead: locked at once.
    MotorRig fast (false);
    fast.run (true);
    fast.motor.motorShaftSpeedState = 0.9f;
    fast.block();
    EXPECT_TRUE (fast.motor.motorLocked.load());
    EXPECT_GT (fast.runUntil ([&] { return fast.speed() == 1.0f; }, 3.0), 0.0);
}

TEST (MotorModel, CommandsForceTheStateForOneBlockWhateverTheSwitches)
{
    MotorRig rig (false);
    rig.motor.motorCommand = 2;
    EXPECT_TRUE (rig.motor.applyPendingCommand());
    EXPECT_EQ (rig.motor.motorCommand.load(), 0);
    EXPECT_EQ (rig.speed(), 1.0f);
    EXPECT_EQ (rig.motor.motorRunLevel.load(), 1.0f);
    EXPECT_TRUE (rig.motor.motorLocked.load());
    EXPECT_EQ (rig.motor.motorSpeedRatio, 1.0f);
    EXPECT_FALSE (rig.motor.applyPendingCommand());

    // RUN is still off: the lock releases and the run level decays again.
    rig.block();
    EXPECT_FALSE (rig.motor.motorLocked.load());
    EXPECT_LT (rig.last.runLevel, 1.0f);
    EXPECT_GT (rig.last.runLevel, 0.9f);

    // Forced running while the pull-in spring was mid-swing: it stays at rest at synchronous speed.
    MotorRig swinging (false);
    swinging.run (true);
    swinging.motor.motorShaftSpeedState = 0.9f;
    swinging.block();
    ASSERT_NE (swinging.motor.motorLockVelocity, 0.0f);
    swinging.motor.motorCommand = 2;
    for (int i = 0; i < 20; ++i)
    {
        swinging.block();
        EXPECT_EQ (swinging.speed(), 1.0f);
    }

    MotorRig running (true);
    running.motor.requestForcedState (false);
    EXPECT_EQ (running.speed(), 0.0f); // published at once for the user interface
    EXPECT_FALSE (running.motor.motorLocked.load());
    running.motor.motorRunEnabled = false;
    running.block();
    EXPECT_EQ (running.motor.motorShaftSpeedState, 0.0f);
    EXPECT_EQ (running.last.runLevel, 0.0f);
    EXPECT_FALSE (running.motor.motorStartHeld.load());
}

// The pull-in spring must stay stable whatever the slice duration: at 8 kHz a 1024-sample slice
// is 0.128 s, far beyond what one explicit step of a 4.2 Hz spring can take.
TEST (MotorModel, LockSpringSettlesAtAnySampleRateAndSliceLength)
{
    struct Case { double sampleRate; int slice; };
    for (const Case c : { Case { 8000.0, 1024 }, Case { 8000.0, 64 }, Case { 11025.0, 1024 }, Case { 22050.0, 1024 },
                          Case { 44100.0, 1024 }, Case { 48000.0, 1024 }, Case { 96000.0, 1 }, Case { 192000.0, 1024 } })
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, slices of " << c.slice);
        for (const float releaseSpeed : { 0.82f, 1.05f })
        {
            MotorRig rig (false, c.sampleRate, c.slice);
            rig.run (true);
            rig.motor.motorShaftSpeedState = releaseSpeed;
            float worst = 0.0f;
            const double settle = rig.runUntil ([&] {
                worst = std::max (worst, std::abs (rig.speed() - 1.0f));
                return rig.speed() == 1.0f; }, 5.0);
            EXPECT_GT (settle, 0.0);
            EXPECT_LT (settle, 2.0);
            // The pull-in kick (velocity 6.28 x the error) carries the swing a little past its start.
            EXPECT_LE (worst, 1.1f * std::abs (releaseSpeed - 1.0f));
            rig.runFor (2.0);
            EXPECT_EQ (rig.speed(), 1.0f);
        }
    }
}

TEST (MotorModel, HumPhaseStaysWithinOneTurnOnLongSlices)
{
    MotorRig rig (false, 44100.0, 1024);
    rig.start (true);
    for (int i = 0; i < 2000; ++i)
    {
        rig.block();
        ASSERT_GE (rig.motor.motorHumPhase, 0.0f);
        ASSERT_LT (rig.motor.motorHumPhase, 6.2831855f);
    }
    rig.start (false);
    rig.motor.motorShaftSpeedState = 0.0f;
    rig.run (true);
    for (int i = 0; i < 200; ++i)
    {
        rig.block();
        ASSERT_LT (rig.motor.motorHumPhase, 6.2831855f);
    }
}

TEST (MotorModel, BlockCallsDoNotAllocate)
{
    MotorRig rig (false);
    rig.start (true);
    rig.run (true);
    qrvtest::AllocationGuard guard;
    rig.motor.motorCommand = 2;
    rig.runFor (1.0);
    rig.start (false);
    rig.runFor (1.0);
    EXPECT_EQ (guard.allocations(), 0);
}
