#pragma once

#include <atomic>
#include <cmath>
#include <limits>

// What one slice of the signal chain takes from the motor: constant over the slice.
struct MotorSliceOutput
{
    float runLevel = 0.0f;    // G after this slice's step: generator gain, test-tone condition and gate
    float starterHum = 0.0f;  // starter and stall hum, added to the preamp input
    float motorClick = 0.0f;  // START contact make/break click, added to the preamp input
    bool startHeld = false;   // START as read for this slice: holds the gate open while G is 0
};

// The synchronous run motor that turns the tonewheel generator, with its separate starter:
// START and RUN switches, the starter contact, spin-up, pull-in lock at 1200 RPM, stall chatter,
// coasting, and the run level that gates the organ's sound.
// The processor holds it by value; the message thread writes the switches and requests forced
// states, the audio thread applies the command once per block and advances the model once per slice.
class MotorModel
{
public:
    // Construction state: stopped (standalone) or locked at synchronous speed (hosted).
    void setInitialState (bool running) noexcept;
    void prepare (double sampleRate) noexcept;

    // Message thread, on state restore: publishes the forced state at once and leaves the
    // internal state to the audio thread, which takes the command at its next block.
    void requestForcedState (bool running) noexcept;

    // Audio thread, once per block before any slice. True when a command forced the state;
    // motorSpeedRatio then holds the new ratio for the engine and the vibrato.
    bool applyPendingCommand() noexcept;

    // Audio thread, once per slice before the engine renders it.
    MotorSliceOutput advanceSlice (int numSamples) noexcept;

    // Audio thread, end of block.
    void publishRunLevel() noexcept { motorRunLevel.store (motorRunLevelState, std::memory_order_relaxed); }

    // Switches: written by the message thread (console, start-up guide, state reader), read once per slice.
    std::atomic<bool> motorStartHeld { false };
    std::atomic<bool> motorRunEnabled { false };
    // 0 none, 1 force stopped, 2 force running; taken by exchange once per block.
    std::atomic<int> motorCommand { 0 };

    // Published for the editor, console and 3D workbench: speed, contact and lock every slice,
    // run level at block end. Relaxed: a value one block old is harmless.
    std::atomic<float> motorSpeed { 0.0f };
    std::atomic<float> motorStartContact { 0.0f };
    std::atomic<bool> motorLocked { false };
    std::atomic<float> motorRunLevel { 0.0f };

    // Audio-thread state.
    float motorStartContactState = 0.0f; // smoothed START contact, 0..1
    float motorShaftSpeedState = 0.0f;   // shaft speed, 1 = synchronous (1200 RPM)
    bool motorLockEngaged = false;
    float motorLockVelocity = 0.0f;      // velocity of the pull-in spring
    float motorHumPhase = 0.0f;          // radians, 0..2pi; shared by the stall chatter and the starter hum
    float motorRunLevelState = 0.0f;     // run level G, the gain of the generator's output
    float motorSpeedRatio = 0.0f;        // clamp(speed, 0, 1.3), for the engine and the scanner vibrato

private:
    void coast (float dt) noexcept;
    void stepLockSpring (float dt) noexcept;
    void advanceHumPhase (float hz, float dt) noexcept;
    void publishState (float speed, float contact, bool locked) noexcept;

    // e^(-dt / seconds) of one time constant for the last slice duration it was taken at: slices between
    // MIDI events repeat their length, and the exponential is dear enough to skip.
    struct SliceDecay
    {
        float dt = std::numeric_limits<float>::quiet_NaN();
        float value = 1.0f;

        float at (float newDt, float seconds) noexcept
        {
            if (! (newDt == dt))
            {
                value = std::exp (-newDt / seconds);
                dt = newDt;
            }
            return value;
        }
    };
    float approach (float value, float target, float dt, float seconds, SliceDecay& decay) noexcept
    {
        return value + (target - value) * (1.0f - decay.at (dt, seconds));
    }

    SliceDecay contactAttackDecay, contactReleaseDecay, starterDecay, runRiseDecay, runFallDecay;

    float sampleRate = 44100.0f;
};
