#include "engine/RotorModel.h"

#include <algorithm>
#include <cmath>

namespace qrv
{
namespace
{
double lagRate (double seconds, double sampleRate) noexcept { return -std::expm1 (-1.0 / (seconds * sampleRate)); }
} // namespace

RotorModel::RotorModel() noexcept
{
    prepare (fs);
    horn.stage1 = horn.speed = horn.target = kHornSlowHz;
    drum.stage1 = drum.speed = drum.target = kDrumSlowHz;
    horn.angle = kHornInitialAngle;
    drum.angle = kDrumInitialAngle;
    updateTrig();
}

void RotorModel::prepare (double sampleRate) noexcept
{
    fs = sampleRate;
    invFs = 1.0 / sampleRate;
    for (int rc3 = 0; rc3 < 2; ++rc3)
    {
        const RotorInertia& inertia = rc3 != 0 ? kRc3Rotors : kStandardRotors;
        for (int isDrum = 0; isDrum < 2; ++isDrum)
        {
            const RotorTimeConstants& t = isDrum != 0 ? inertia.drum : inertia.horn;
            auto& rates = lagRates[(size_t) rc3][(size_t) isDrum];
            rates[0] = { lagRate (t.accelerate1, fs), lagRate (t.accelerate2, fs) };
            rates[1] = { lagRate (t.decelerate1, fs), lagRate (t.decelerate2, fs) };
        }
    }
    // The parking pull, in turns per second per turn of distance from rest.
    horn.parkRate = 2.2 / fs;
    drum.parkRate = 1.4 / fs;
}

void RotorModel::setControls (int speedMode, int pulley, bool modelRc3) noexcept
{
    const double pulleyFactor = kPulleyFactors[(size_t) std::clamp (pulley, 0, kNumPulleys - 1)];
    stopping = speedMode == kRotorSpeedStop;
    if (stopping)
        horn.target = drum.target = 0.0;
    else if (speedMode == kRotorSpeedFast)
    {
        horn.target = kHornFastHz * pulleyFactor;
        drum.target = kDrumFastHz;
    }
    else
    {
        horn.target = kHornSlowHz * pulleyFactor;
        drum.target = kDrumSlowHz;
    }

    horn.settle();
    drum.settle();

    // A rotor accelerates while its target lies above its speed, else it decelerates.
    const auto setLags = [this, modelRc3] (Rotor& rotor, int isDrum)
    {
        const auto& rates = lagRates[modelRc3 ? 1 : 0][(size_t) isDrum][rotor.target > rotor.speed ? 0 : 1];
        rotor.rate1 = rates[0];
        rotor.rate2 = rates[1];
    };
    setLags (horn, 0);
    setLags (drum, 1);
}

void RotorModel::Rotor::settle() noexcept
{
    // Land exactly on the target instead of creeping towards it (and, on the way to 0, into subnormals).
    if (std::abs (stage1 - target) < 1.0e-12) stage1 = target;
    if (std::abs (speed - stage1) < 1.0e-12) speed = stage1;
    settled = stage1 == target && speed == target;
}

float RotorModel::publishedPhase (double turns) noexcept
{
    // Rounding to float can turn 0.99999999 into 1.0, which a reader would take for a full turn past the end.
    constexpr float belowOne = 0.99999994f;
    const float p = (float) turns;
    return p >= 1.0f ? belowOne : (p < 0.0f ? 0.0f : p);
}
} // namespace qrv
