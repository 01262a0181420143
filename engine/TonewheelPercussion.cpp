#include "engine/TonewheelEngine.h"

#include <algorithm>
#include <cmath>

namespace qrv
{
void TonewheelEngine::setPercussionFastDecay (bool fast)
{
    if (fast == percussionFast) return;
    percussionFast = fast;
    updatePercussionCoefficients();
}

void TonewheelEngine::setPercCutoffDecay (float scale)
{
    const float s = std::clamp (scale, 0.35f, 2.0f);
    if (std::abs (s - percCutoffDecay) <= 0.0001f) return;
    percCutoffDecay = s;
    updatePercussionCoefficients();
}

void TonewheelEngine::updatePercussionCoefficients() {}

void TonewheelEngine::armPercussionStrike() {}

void TonewheelEngine::updatePercussionWheelTargets()
{
    percussionWheelTarget.fill (0.0f);
}

float TonewheelEngine::movingTapPercussionGain (const ManualKeyState&, int, int, float) const
{
    return 0.0f;
}

void TonewheelEngine::processPercussionBus (float* percussionOut, int n)
{
    if (percussionOut != nullptr) std::fill (percussionOut, percussionOut + n, 0.0f);
}

void TonewheelEngine::resetPercussion()
{
    percussionCharge = 1.0f;
    percussionKick = 0.0f;
}
} // namespace qrv
