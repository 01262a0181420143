#include "engine/CabinetTables.h"
#include "engine/RotorModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int kBlock = 512;
constexpr int kStop = 0, kSlow = 1, kFast = 2;

// Continuous-time solution of two cascaded lags (stage 1 follows the target, stage 2 follows stage 1).
struct TwoStageLag
{
    double stage1, stage2;

    void advance (double seconds, double target, double tau1, double tau2)
    {
        const double a = stage1 - target;
        const double c = a * tau1 / (tau1 - tau2);
        const double e1 = std::exp (-seconds / tau1), e2 = std::exp (-seconds / tau2);
        stage2 = target + (stage2 - target - c) * e2 + c * e1;
        stage1 = target + a * e1;
    }
};

struct Phase
{
    int speedMode, pulley;
    double seconds;
    double hornTarget, drumTarget;
    bool accelerates;
};

// Runs the rotors block by block through the phases and returns the largest gap between the model's speeds
// and the reference lags, relative to the size of each phase's speed change.
struct TrackResult
{
    double worstHorn = 0.0, worstDrum = 0.0;
    double finalHorn = 0.0, finalDrum = 0.0;
};

TrackResult track (double sampleRate, bool rc3, const std::vector<Phase>& phases)
{
    const qrv::RotorInertia& inertia = rc3 ? qrv::kRc3Rotors : qrv::kStandardRotors;
    qrv::RotorModel rotors;
    rotors.prepare (sampleRate);
    TwoStageLag horn { qrv::kHornSlowHz, qrv::kHornSlowHz }, drum { qrv::kDrumSlowHz, qrv::kDrumSlowHz };
    TrackResult result;
    for (const Phase& phase : phases)
    {
        const auto& h = inertia.horn;
        const auto& d = inertia.drum;
        const double hornChange = std::max (std::abs (phase.hornTarget - horn.stage2), 0.1);
        const double drumChange = std::max (std::abs (phase.drumTarget - drum.stage2), 0.1);
        const int blocks = (int) std::lround (phase.seconds * sampleRate / kBlock);
        for (int b = 0; b < blocks; ++b)
        {
            rotors.setControls (phase.speedMode, phase.pulley, rc3);
            for (int i = 0; i < kBlock; ++i)
                rotors.step();
            const double dt = kBlock / sampleRate;
            horn.advance (dt, phase.hornTarget, phase.accelerates ? h.accelerate1 : h.decelerate1,
                          phase.accelerates ? h.accelerate2 : h.decelerate2);
            drum.advance (dt, phase.drumTarget, phase.accelerates ? d.accelerate1 : d.decelerate1,
                          phase.accelerates ? d.accelerate2 : d.decelerate2);
            result.worstHorn = std::max (result.worstHorn, std::abs (rotors.hornSpeed() - horn.stage2) / hornChange);
            result.worstDrum = std::max (result.worstDrum, std::abs (rotors.drumSpeed() - drum.stage2) / drumChange);
        }
    }
    result.finalHorn = rotors.hornSpeed();
    result.finalDrum = rotors.drumSpeed();
    return result;
}
} // namespace

// The speeds follow the two lags of each cabinet model through FAST, SLOW and STOP, at a normal and at a high
// sample rate. At 192 kHz the per-sample lag coefficients lie within 1e-5 of 1: a speed kept in float stalls
// short of its target (a drum meant for 0.5 rev/s stays near 0.55) and drifts off the lag curves on the way.
TEST (RotorModel, SpeedsFollowTheTwoLagsOfEachModelAtEveryRate)
{
    // FAST on the fast pulley, then SLOW on the slow pulley, then STOP: every lag in both directions.
    const std::vector<Phase> phases {
        { kFast, 2, 10.0, 6.0 * 1.075, 5.25, true },
        { kSlow, 0, 14.0, 0.75 * 0.925, 0.5, false },
        { kStop, 2, 6.0, 0.0, 0.0, false },
    };
    for (double sampleRate : { 48000.0, 192000.0 })
        for (bool rc3 : { false, true })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, " << (rc3 ? "RC-3" : "RC-1"));
            const TrackResult r = track (sampleRate, rc3, phases);
            // 0.2 % of a speed change is far below what the ear can tell in a ramp of a second or more.
            EXPECT_LT (r.worstHorn, 0.002);
            EXPECT_LT (r.worstDrum, 0.002);
        }
}

// Held long enough, each speed lands on its target exactly, whatever the rate.
TEST (RotorModel, SettlesOnTheTargetAtHighRates)
{
    for (double sampleRate : { 48000.0, 192000.0 })
    {
        SCOPED_TRACE (sampleRate);
        const TrackResult fast = track (sampleRate, false, { { kFast, 1, 24.0, 6.0, 5.25, true } });
        EXPECT_NEAR (fast.finalHorn, 6.0, 1e-6);
        EXPECT_NEAR (fast.finalDrum, 5.25, 1e-5);
        const TrackResult slow = track (sampleRate, false, { { kFast, 1, 24.0, 6.0, 5.25, true },
                                                             { kSlow, 1, 30.0, 0.75, 0.5, false } });
        EXPECT_NEAR (slow.finalHorn, 0.75, 1e-6);
        EXPECT_NEAR (slow.finalDrum, 0.5, 1e-5);
    }
}

// Steady targets per speed mode and pulley: the pulley scales only the horn and has no effect in STOP.
TEST (RotorModel, TargetsFollowSpeedModeAndPulley)
{
    struct Row
    {
        int speedMode, pulley;
        double horn, drum;
    };
    const Row rows[] {
        { kStop, 0, 0.0, 0.0 },       { kStop, 2, 0.0, 0.0 },
        { kSlow, 0, 0.69375, 0.5 },   { kSlow, 1, 0.75, 0.5 },   { kSlow, 2, 0.80625, 0.5 },
        { kFast, 0, 5.55, 5.25 },     { kFast, 1, 6.0, 5.25 },   { kFast, 2, 6.45, 5.25 },
        { 7, 1, 0.75, 0.5 },          { -1, 1, 0.75, 0.5 },      { kFast, 9, 6.45, 5.25 },
    };
    qrv::RotorModel rotors;
    rotors.prepare (48000.0);
    for (const Row& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "mode " << row.speedMode << " pulley " << row.pulley);
        rotors.setControls (row.speedMode, row.pulley, false);
        EXPECT_NEAR (rotors.hornTarget(), row.horn, 1e-12);
        EXPECT_NEAR (rotors.drumTarget(), row.drum, 1e-12);
    }
}

// In STOP both rotors spin down and come to rest at angle 0, with the horn brake fully on.
TEST (RotorModel, StopParksBothRotorsAtAngleZero)
{
    const double sampleRate = 48000.0;
    qrv::RotorModel rotors;
    rotors.prepare (sampleRate);
    for (int b = 0; b < (int) (20.0 * sampleRate / kBlock); ++b)
    {
        rotors.setControls (kStop, 1, false);
        for (int i = 0; i < kBlock; ++i)
            rotors.step();
    }
    const auto distanceFromRest = [] (double turns) { return std::min (turns, 1.0 - turns); };
    EXPECT_LT (rotors.hornSpeed(), 1e-6);
    EXPECT_LT (rotors.drumSpeed(), 1e-3);
    EXPECT_LT (distanceFromRest (rotors.hornAngle()), 1e-4);
    EXPECT_LT (distanceFromRest (rotors.drumAngle()), 1e-3);
    EXPECT_FLOAT_EQ (rotors.brake(), 1.0f);
}

// The angles stay in 0..1 and turn in opposite directions at about their speeds.
TEST (RotorModel, HornAndDrumTurnInOppositeDirections)
{
    const double sampleRate = 48000.0;
    qrv::RotorModel rotors;
    rotors.prepare (sampleRate);
    rotors.setControls (kSlow, 1, false);
    double hornTurns = 0.0, drumTurns = 0.0;
    double lastHorn = rotors.hornAngle(), lastDrum = rotors.drumAngle();
    for (int i = 0; i < (int) (4.0 * sampleRate); ++i)
    {
        rotors.step();
        ASSERT_GE (rotors.hornAngle(), 0.0);
        ASSERT_LT (rotors.hornAngle(), 1.0);
        ASSERT_GE (rotors.drumAngle(), 0.0);
        ASSERT_LT (rotors.drumAngle(), 1.0);
        hornTurns += std::remainder (rotors.hornAngle() - lastHorn, 1.0);
        drumTurns += std::remainder (rotors.drumAngle() - lastDrum, 1.0);
        lastHorn = rotors.hornAngle();
        lastDrum = rotors.drumAngle();
    }
    // Four seconds at 0.75 and 0.5 rev/s; the wobble averages out to well under 2 %.
    EXPECT_NEAR (hornTurns, 3.0, 0.06);
    EXPECT_NEAR (drumTurns, -2.0, 0.04);
}

// A published angle is a float below 1 even when the double angle rounds up to 1.0f.
TEST (RotorModel, PublishedPhaseStaysBelowOne)
{
    const double cases[] { 0.0, 0.25, 0.5, 0.99999, 1.0 - 1e-9, 1.0 - 1e-16 };
    for (double turns : cases)
    {
        SCOPED_TRACE (turns);
        const float p = qrv::RotorModel::publishedPhase (turns);
        EXPECT_GE (p, 0.0f);
        EXPECT_LT (p, 1.0f);
        EXPECT_NEAR (p, turns, 1e-6);
    }
}
