#include "engine/RotorModel.h"

#include <algorithm>

namespace qrv
{
namespace
{
double lagRate (double seconds, double sampleRate) noexcept { return -std::expm1 (-1.0 / (seconds * sampleRate)); }
} // namespace

RotorModel::RotorModel() noexcept
{
    horn.stage1 = horn.speed = horn.target = kHornSlowHz;
    drum.stage1 = drum.speed = drum.target = kDrumSlowHz;
    horn.angle = kHornInitialAngle;
    drum.angle = kDrumInitialAngle;
    updateTrig();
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

    const RotorInertia& inertia = modelRc3 ? kRc3Rotors : kStandardRotors;
    const auto setLags = [this] (Rotor& rotor, const RotorTimeConstants& times)
    {
        const bool accelerating = rotor.target > rotor.speed;
        rotor.rate1 = lagRate (accelerating ? times.accelerate1 : times.decelerate1, fs);
        rotor.rate2 = lagRate (accelerating ? times.accelerate2 : times.decelerate2, fs);
    };
    setLags (horn, inertia.horn);
    setLags (drum, inertia.drum);

    // The parking pull, in turns per second per turn of distance from rest.
    horn.parkRate = 2.2 / fs;
    drum.parkRate = 1.4 / fs;
}

float RotorModel::publishedPhase (double turns) noexcept
{
    // Rounding to float can turn 0.99999999 into 1.0, which a reader would take for a full turn past the end.
    constexpr float belowOne = 0.99999994f;
    const float p = (float) turns;
    return p >= 1.0f ? belowOne : (p < 0.0f ? 0.0f : p);
}
} // namespace qrv
