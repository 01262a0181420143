#include "engine/TonewheelEngine.h"

namespace qrv
{
namespace
{
bool validWheel (int wheel) { return wheel >= 0 && wheel < kNumWheels; }
} // namespace

void TonewheelEngine::setWheelUserTrimDb (int, float) {}

float TonewheelEngine::getWheelUserTrimDb (int wheel) const
{
    return validWheel (wheel) ? wheelUserTrimDb[(size_t) wheel] : 0.0f;
}

void TonewheelEngine::setWheelUserHarmonicScales (int, float, float) {}

void TonewheelEngine::setWheelUserH2Scale (int wheel, float h2)
{
    setWheelUserHarmonicScales (wheel, h2, getWheelUserH3Scale (wheel));
}

void TonewheelEngine::setWheelUserH3Scale (int wheel, float h3)
{
    setWheelUserHarmonicScales (wheel, getWheelUserH2Scale (wheel), h3);
}

float TonewheelEngine::getWheelUserH2Scale (int wheel) const
{
    return validWheel (wheel) ? wheelUserH2Scale[(size_t) wheel] : 1.0f;
}

float TonewheelEngine::getWheelUserH3Scale (int wheel) const
{
    return validWheel (wheel) ? wheelUserH3Scale[(size_t) wheel] : 1.0f;
}

void TonewheelEngine::applyLuthierVoicingPreset (int) {}
} // namespace qrv
