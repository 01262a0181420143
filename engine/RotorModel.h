#pragma once

#include "engine/CabinetTables.h"

#include <algorithm>
#include <cmath>

// The cabinet's two rotors: belt-driven horn and drum that follow STOP, SLOW and FAST through two lags
// (belt slip, then inertia), turn in opposite directions with a little wobble, and park at angle 0 in STOP.
// Owned by RotaryCabinet; stepped once per sample on the audio thread.
//
// Speeds and angles are doubles: per-sample lag coefficients at high rates are so close to 1 that a float
// speed stalls short of its target, and a float angle would lose precision over hours of play.
namespace qrv
{
class RotorModel
{
public:
    RotorModel() noexcept;

    void prepare (double sampleRate) noexcept { fs = sampleRate; }

    // Once per block: targets and lag coefficients from the controls.
    void setControls (int speedMode, int pulley, bool modelRc3) noexcept;

    inline void step() noexcept;

    double hornSpeed() const noexcept { return horn.speed; }
    double drumSpeed() const noexcept { return drum.speed; }
    double hornAngle() const noexcept { return horn.angle; }
    double drumAngle() const noexcept { return drum.angle; }
    double hornTarget() const noexcept { return horn.target; }
    double drumTarget() const noexcept { return drum.target; }

    // Horn microphone brake term: the stopping horn leaves the microphones a fixed, dull view of its mouth.
    float brake() const noexcept { return brakeAmount; }

    // sin and cos of 2 pi times each angle, kept up to date by step().
    float hornSin() const noexcept { return hornSinValue; }
    float hornCos() const noexcept { return hornCosValue; }
    float drumSin() const noexcept { return drumSinValue; }
    float drumCos() const noexcept { return drumCosValue; }

    // Angle in turns as published to other threads: a float strictly below 1, as readers expect.
    static float publishedPhase (double turns) noexcept;

private:
    struct Rotor
    {
        double stage1 = 0.0, speed = 0.0, angle = 0.0, target = 0.0;
        double rate1 = 0.0, rate2 = 0.0; // 1 - c of each lag
        double parkRate = 0.0;

        void follow() noexcept;
        void park() noexcept;
    };

    void updateTrig() noexcept;

    double fs = 44100.0;
    Rotor horn, drum;
    double wobblePhase = 0.0;
    bool stopping = false;
    float brakeAmount = 0.0f;
    float hornSinValue = 0.0f, hornCosValue = 1.0f, drumSinValue = 0.0f, drumCosValue = 1.0f;
};

inline void RotorModel::Rotor::follow() noexcept
{
    stage1 += (target - stage1) * rate1;
    speed += (stage1 - speed) * rate2;
    // Settle exactly instead of creeping towards the target (and into subnormals on the way to 0).
    if (std::abs (stage1 - target) < 1.0e-12) stage1 = target;
    if (std::abs (speed - stage1) < 1.0e-12) speed = stage1;
}

inline void RotorModel::Rotor::park() noexcept
{
    angle += (angle > 0.5 ? 1.0 - angle : -angle) * parkRate;
    if (angle >= 1.0) angle -= 1.0;
    if (angle < 0.0) angle += 1.0;
    if (angle < 1.0e-12 || angle > 1.0 - 1.0e-12) angle = 0.0;
}

inline void RotorModel::step() noexcept
{
    horn.follow();
    drum.follow();

    wobblePhase += (0.29 * horn.speed + 0.11) / fs;
    if (wobblePhase >= 1.0) wobblePhase -= 1.0;
    const double wobble = std::sin (6.2831853f * (float) wobblePhase);

    // The cached sines are those of the angles before this step.
    horn.angle += (1.0 + 0.011 * wobble + 0.007 * hornSinValue) * horn.speed / fs;
    if (horn.angle >= 1.0) horn.angle -= 1.0;
    drum.angle -= (1.0 - 0.009 * wobble + 0.006 * drumCosValue) * drum.speed / fs;
    if (drum.angle < 0.0) drum.angle += 1.0;

    if (stopping && horn.speed < 0.35)
    {
        horn.park();
        drum.park();
    }
    brakeAmount = stopping ? std::clamp ((float) (1.0 - 2.5 * horn.speed), 0.0f, 1.0f) : 0.0f;
    updateTrig();
}

inline void RotorModel::updateTrig() noexcept
{
    constexpr float twoPi = 6.2831853f;
    const float h = twoPi * (float) horn.angle;
    const float d = twoPi * (float) drum.angle;
    hornSinValue = std::sin (h);
    hornCosValue = std::cos (h);
    drumSinValue = std::sin (d);
    drumCosValue = std::cos (d);
}
} // namespace qrv
