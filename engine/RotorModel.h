#pragma once

#include "engine/CabinetTables.h"
#include "engine/DspPrimitives.h"

#include <algorithm>
#include <array>
#include <cmath>

// The cabinet's two rotors: belt-driven horn and drum that follow STOP, SLOW and FAST through two lags
// (belt slip, then inertia), turn in opposite directions with a little wobble, and park at angle 0 in STOP.
// Owned by RotaryCabinet; stepped once per sample on the audio thread.
//
// Speeds and angles are doubles: per-sample lag coefficients at high rates are so close to 1 that a float
// speed stalls short of its target, and a float angle would lose precision over hours of play.
namespace qrv
{
// The rotor angles of each sample of a chunk, as the microphones and the room need them.
struct RotorFrames
{
    std::array<float, kCabinetChunk> hornSin {}, hornCos {}, drumSin {}, drumCos {};
    std::array<float, kCabinetChunk> hornTurns {}, brake {};
    bool braking = false; // some sample of the chunk has the horn brake on
};

class RotorModel
{
public:
    RotorModel() noexcept;

    void prepare (double sampleRate) noexcept;

    // Once per block: targets and lag coefficients from the controls.
    void setControls (int speedMode, int pulley, bool modelRc3) noexcept;

    inline void step() noexcept;

    // Steps n samples (at most kCabinetChunk), recording each one's angles.
    inline void render (RotorFrames& frames, int n) noexcept;

    double hornSpeed() const noexcept { return horn.speed; }
    double drumSpeed() const noexcept { return drum.speed; }
    double hornAngle() const noexcept { return horn.angle; }
    double drumAngle() const noexcept { return drum.angle; }
    double hornTarget() const noexcept { return horn.target; }
    double drumTarget() const noexcept { return drum.target; }

    // Horn microphone brake term: the stopping horn leaves the microphones a fixed, dull view of its mouth.
    float brake() const noexcept { return brakeAmount; }

    // Angle in turns as published to other threads: a float strictly below 1, as readers expect.
    static float publishedPhase (double turns) noexcept;

private:
    struct Rotor
    {
        double stage1 = 0.0, speed = 0.0, angle = 0.0, target = 0.0;
        double rate1 = 0.0, rate2 = 0.0; // 1 - c of each lag
        double parkRate = 0.0;
        bool settled = false; // both stages on the target: nothing to follow

        void follow() noexcept;
        void settle() noexcept;
        void park() noexcept;
    };

    // 1 - c of each lag at the current rate: [RC-3][drum][decelerating][second stage].
    using LagRates = std::array<std::array<std::array<std::array<double, 2>, 2>, 2>, 2>;

    void updateTrig() noexcept;
    static void rotate (float& s, float& c, float turns) noexcept;

    double fs = 44100.0, invFs = 1.0 / 44100.0;
    LagRates lagRates {};
    Rotor horn, drum;
    double wobblePhase = 0.0;
    bool stopping = false;
    float brakeAmount = 0.0f;
    // sin and cos of 2 pi times each angle and the wobble phase, kept up to date by step().
    float hornSinValue = 0.0f, hornCosValue = 1.0f, drumSinValue = 0.0f, drumCosValue = 1.0f;
    float wobbleSinValue = 0.0f, wobbleCosValue = 1.0f;
    int stepsSinceSync = 0;
};

inline void RotorModel::Rotor::follow() noexcept
{
    if (settled) return;
    stage1 += (target - stage1) * rate1;
    speed += (stage1 - speed) * rate2;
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

    // Increments in turns. Worked out in float (the cached sines are float and the increments tiny) and
    // summed in double; the sines follow the angles by small rotations, which keeps the chain from one
    // sample's angle to the next short.
    const float wobbleStep = (float) ((0.29 * horn.speed + 0.11) * invFs);
    wobblePhase += wobbleStep;
    if (wobblePhase >= 1.0) wobblePhase -= 1.0;
    rotate (wobbleSinValue, wobbleCosValue, wobbleStep);

    // The cached sines are those of the angles before this step.
    const float hornStep = (1.0f + 0.011f * wobbleSinValue + 0.007f * hornSinValue) * (float) (horn.speed * invFs);
    const float drumStep = (1.0f - 0.009f * wobbleSinValue + 0.006f * drumCosValue) * (float) (drum.speed * invFs);
    horn.angle += hornStep;
    if (horn.angle >= 1.0) horn.angle -= 1.0;
    drum.angle -= drumStep;
    if (drum.angle < 0.0) drum.angle += 1.0;

    const bool parking = stopping && horn.speed < 0.35;
    if (parking)
    {
        horn.park();
        drum.park();
    }
    brakeAmount = stopping ? std::clamp ((float) (1.0 - 2.5 * horn.speed), 0.0f, 1.0f) : 0.0f;

    if (parking || ++stepsSinceSync >= kCabinetChunk)
        updateTrig();
    else
    {
        rotate (hornSinValue, hornCosValue, hornStep);
        rotate (drumSinValue, drumCosValue, -drumStep);
    }
}

inline void RotorModel::rotate (float& s, float& c, float turns) noexcept
{
    // A step is at most a few thousandths of a turn, where two terms of the sine series and three of the
    // cosine series are exact in float.
    const float a = 6.2831853f * turns, a2 = a * a;
    const float sa = a * (1.0f - a2 * (1.0f / 6.0f));
    const float ca = 1.0f - a2 * (0.5f - a2 * (1.0f / 24.0f));
    const float sNext = s * ca + c * sa;
    c = c * ca - s * sa;
    s = sNext;
}

inline void RotorModel::updateTrig() noexcept
{
    // Rotating the cached values step by step gathers rounding error: recompute them from the angles now and then.
    dsp::sinCosTurns ((float) horn.angle, hornSinValue, hornCosValue);
    dsp::sinCosTurns ((float) drum.angle, drumSinValue, drumCosValue);
    dsp::sinCosTurns ((float) wobblePhase, wobbleSinValue, wobbleCosValue);
    stepsSinceSync = 0;
}

inline void RotorModel::render (RotorFrames& frames, int n) noexcept
{
    bool anyBrake = false;
    for (int i = 0; i < n; ++i)
    {
        step();
        anyBrake = anyBrake || brakeAmount > 0.0f;
        frames.hornSin[(size_t) i] = hornSinValue;
        frames.hornCos[(size_t) i] = hornCosValue;
        frames.drumSin[(size_t) i] = drumSinValue;
        frames.drumCos[(size_t) i] = drumCosValue;
        frames.hornTurns[(size_t) i] = (float) horn.angle;
        frames.brake[(size_t) i] = brakeAmount;
    }
    frames.braking = anyBrake;
}
} // namespace qrv
