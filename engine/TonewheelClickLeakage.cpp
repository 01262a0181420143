#include "engine/TonewheelEngine.h"

#include <algorithm>

namespace qrv
{
void TonewheelEngine::applyLeakageAndHum (int) {}

TonewheelEngine::ContactClickSetup TonewheelEngine::contactClickSetup (int, int, float, float) const
{
    return {};
}

float TonewheelEngine::contactClickSample (const ContactClickSetup&, int, float, float, float, float)
{
    return 0.0f;
}

void TonewheelEngine::colourClickBus (int, float* clickBus, int n)
{
    std::fill (clickBus, clickBus + n, 0.0f);
}

void TonewheelEngine::updateKeyClickMeter (int)
{
    keyClickPeakLevel = 0.0f;
}

void TonewheelEngine::resetClickState() {}
} // namespace qrv
