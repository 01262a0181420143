#pragma once

#include "processor/MotorModel.h"

// The motor's switches and published speed as the console shows them. The refresh timer takes one
// per tick (and a switch click takes a new one), so the switch box and the start-up guide paint the
// same values in a frame while the audio thread keeps moving the shaft.
struct MotorSnapshot
{
    bool startHeld = false, runEnabled = false, locked = false;
    float speed = 0.0f;  // 1.0 = synchronous, 1200 RPM

    static MotorSnapshot of (const MotorModel& motor) noexcept
    {
        return { motor.motorStartHeld.load(), motor.motorRunEnabled.load(), motor.motorLocked.load(), motor.motorSpeed.load() };
    }
};
