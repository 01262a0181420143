#include "processor/MotorModel.h"

#include "engine/DspPrimitives.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTwoPi = (float) qrv::dsp::kTwoPi;

constexpr float kContactAttackSeconds = 0.03f;
constexpr float kContactReleaseSeconds = 0.022f;
constexpr float kClickOnThreshold = 0.65f;
constexpr float kClickOffThreshold = 0.35f;
constexpr float kClickOnLevel = 0.0125f;
constexpr float kClickOffLevel = -0.009f;

// The starter drives the shaft above synchronous speed so that the run motor can pull in from above.
constexpr float kStarterTargetSpeed = 1.055f;
constexpr float kStarterSeconds = 1.35f;
constexpr float kStarterEngagedContact = 0.4f;

constexpr float kPullInSpeed = 0.82f;
constexpr float kStallSpeed = 0.25f;
constexpr float kStallChatterHz = 60.0f;  // the run motor buzzes at mains frequency when it cannot turn
constexpr float kStallChatterDepth = 0.004f;
constexpr float kStallHumLevel = 0.0024f;

// Coasting: friction proportional to speed plus a constant bearing drag.
constexpr float kCoastViscous = 0.34f;
constexpr float kCoastDrag = 0.045f;

// Pull-in spring: natural frequency 4.2 Hz, damping ratio 0.28.
constexpr float kSpringStiffness = 696.399231f; // (2 pi 4.2)^2
constexpr float kSpringDamping = 14.7780514f;   // 2 * 0.28 * 2 pi 4.2
constexpr float kPullInVelocityScale = 6.28f;
constexpr float kSettleSpeedError = 0.0005f;
constexpr float kSettleVelocity = 0.002f;
// The explicit spring step diverges once a step exceeds about 0.057 s (a 1024-sample slice below
// about 18 kHz); longer slices are integrated in equal sub-steps no longer than this. A 1024-sample
// slice at 44.1 kHz and above stays one step, so the spring there is integrated exactly as one step per slice.
constexpr float kMaxSpringStepSeconds = 0.025f;
constexpr int kMaxSpringSubSteps = 4096;

constexpr float kHumContactThreshold = 0.05f;
constexpr float kHumPhaseHz = 120.0f; // rectified mains hum of the starter winding
constexpr float kHumWhineLevel = 0.0035f;
constexpr float kHumWhineHzPerSpeed = 520.0f;
constexpr float kHumWhineBaseHz = 160.0f;
constexpr float kHumLevel = 0.0048f;

constexpr float kRunRiseSeconds = 0.16f;
constexpr float kRunFallSeconds = 1.35f;
constexpr float kRunLevelFloor = 0.0001f;

constexpr float kMaxSpeedRatio = 1.3f;
} // namespace

void MotorModel::setInitialState (bool running) noexcept
{
    const float level = running ? 1.0f : 0.0f;
    motorStartHeld.store (false, std::memory_order_relaxed);
    motorRunEnabled.store (running, std::memory_order_relaxed);
    motorStartContactState = 0.0f;
    motorShaftSpeedState = level;
    motorLockEngaged = running;
    motorLockVelocity = 0.0f;
    motorHumPhase = 0.0f;
    motorRunLevelState = level;
    motorSpeedRatio = level;
    publishState (level, 0.0f, running);
    motorRunLevel.store (level, std::memory_order_relaxed);
}

void MotorModel::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? (float) newSampleRate : 44100.0f;
}

void MotorModel::requestForcedState (bool running) noexcept
{
    const float level = running ? 1.0f : 0.0f;
    publishState (level, 0.0f, running);
    motorRunLevel.store (level, std::memory_order_relaxed);
    motorCommand.store (running ? 2 : 1, std::memory_order_release);
}

bool MotorModel::applyPendingCommand() noexcept
{
    const int command = motorCommand.exchange (0, std::memory_order_acq_rel);
    if (command == 0)
        return false;

    const bool running = command == 2;
    const float level = running ? 1.0f : 0.0f;
    motorShaftSpeedState = level;
    motorRunLevelState = level;
    motorSpeedRatio = level;
    motorStartContactState = 0.0f;
    motorLockEngaged = running;
    // A forced state sits at rest: a spring velocity left from an earlier pull-in would set it swinging.
    motorLockVelocity = 0.0f;
    publishState (level, 0.0f, running);
    motorRunLevel.store (level, std::memory_order_relaxed);
    return true;
}

MotorSliceOutput MotorModel::advanceSlice (int numSamples) noexcept
{
    MotorSliceOutput out;
    const bool start = motorStartHeld.load (std::memory_order_relaxed);
    const bool run = motorRunEnabled.load (std::memory_order_relaxed);
    out.startHeld = start;

    if (numSamples <= 0)
    {
        out.runLevel = motorRunLevelState;
        return out;
    }

    const float dt = (float) numSamples / sampleRate;

    const float contactBefore = motorStartContactState;
    const float contact = qrv::dsp::flushTiny (start ? approach (contactBefore, 1.0f, dt, kContactAttackSeconds, contactAttackDecay)
                                                     : approach (contactBefore, 0.0f, dt, kContactReleaseSeconds, contactReleaseDecay));

    if (contactBefore < kClickOnThreshold && contact >= kClickOnThreshold)
        out.motorClick = kClickOnLevel;
    else if (contactBefore > kClickOffThreshold && contact <= kClickOffThreshold)
        out.motorClick = kClickOffLevel;

    bool locked = false;
    if (start)
    {
        if (contact > kStarterEngagedContact)
            motorShaftSpeedState = approach (motorShaftSpeedState, kStarterTargetSpeed, dt, kStarterSeconds, starterDecay);
        if (! run)
            motorLockEngaged = false;
        locked = motorLockEngaged;
    }
    else if (! run)
    {
        motorLockEngaged = false;
        coast (dt);
    }
    else if (motorLockEngaged)
    {
        stepLockSpring (dt);
        locked = true;
    }
    else if (motorShaftSpeedState >= kPullInSpeed)
    {
        motorLockEngaged = true;
        motorLockVelocity = (motorShaftSpeedState - 1.0f) * kPullInVelocityScale;
        stepLockSpring (dt);
        locked = true;
    }
    else if (motorShaftSpeedState < kStallSpeed)
    {
        advanceHumPhase (kStallChatterHz, dt);
        motorShaftSpeedState = kStallChatterDepth * std::sin (motorHumPhase);
        out.starterHum = kStallHumLevel * std::sin (2.0f * motorHumPhase);
    }
    else
    {
        coast (dt);
    }

    if (contact > kHumContactThreshold)
    {
        advanceHumPhase (kHumPhaseHz, dt);
        // The whine term's argument is its frequency times the slice length, as the model defines it.
        const float whineArgument = kTwoPi * (kHumWhineHzPerSpeed * motorShaftSpeedState + kHumWhineBaseHz) * dt;
        out.starterHum += contact * (kHumWhineLevel * std::sin (whineArgument) + kHumLevel * std::sin (motorHumPhase));
    }

    if (run)
    {
        motorRunLevelState = approach (motorRunLevelState, 1.0f, dt, kRunRiseSeconds, runRiseDecay);
    }
    else if (motorRunLevelState > 0.0f)
    {
        motorRunLevelState *= runFallDecay.at (dt, kRunFallSeconds);
        if (motorRunLevelState < kRunLevelFloor)
            motorRunLevelState = 0.0f;
    }

    motorStartContactState = contact;
    motorSpeedRatio = std::clamp (motorShaftSpeedState, 0.0f, kMaxSpeedRatio);
    publishState (motorShaftSpeedState, contact, locked);
    out.runLevel = motorRunLevelState;
    return out;
}

void MotorModel::coast (float dt) noexcept
{
    float& speed = motorShaftSpeedState;
    if (speed > 0.0f)
        speed = std::max (0.0f, speed - (kCoastViscous * speed + kCoastDrag) * dt);
}

void MotorModel::stepLockSpring (float dt) noexcept
{
    float& speed = motorShaftSpeedState;
    float& velocity = motorLockVelocity;
    const int subSteps = (int) std::min ((float) kMaxSpringSubSteps, std::max (1.0f, std::ceil (dt / kMaxSpringStepSeconds)));
    const float h = subSteps == 1 ? dt : dt / (float) subSteps;
    for (int i = 0; i < subSteps; ++i)
    {
        velocity += h * (-kSpringStiffness * (speed - 1.0f) - kSpringDamping * velocity);
        speed += velocity * h;
    }
    if (std::abs (speed - 1.0f) < kSettleSpeedError && std::abs (velocity) < kSettleVelocity)
    {
        speed = 1.0f;
        velocity = 0.0f;
    }
}

void MotorModel::advanceHumPhase (float hz, float dt) noexcept
{
    float& phase = motorHumPhase;
    phase += kTwoPi * hz * dt;
    if (phase >= kTwoPi)
        phase -= kTwoPi;
    // A slice longer than one hum period (over 1/120 s) advances more than a turn; keep the phase in 0..2pi.
    if (phase >= kTwoPi)
        phase = std::fmod (phase, kTwoPi);
}

void MotorModel::publishState (float speed, float contact, bool locked) noexcept
{
    motorSpeed.store (speed, std::memory_order_relaxed);
    motorStartContact.store (contact, std::memory_order_relaxed);
    motorLocked.store (locked, std::memory_order_relaxed);
}
