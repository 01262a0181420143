#include "engine/CabinetPowerAmp.h"

namespace qrv
{
void CabinetPowerAmp::prepare (double sampleRate) noexcept
{
    attack = dsp::onePoleCoefficient (0.0045, sampleRate);
    release = dsp::onePoleCoefficient (0.068, sampleRate);
    bass.a = dsp::onePoleLowpassCoefficient (60.0, sampleRate);
    reset();
}

void CabinetPowerAmp::setDrive (float driveCurve, bool modelRc2) noexcept
{
    d = driveCurve;
    rc2 = modelRc2;
    envelopeRateScale = modelRc2 ? 1.65f : 1.0f;
    envelopeInputScale = modelRc2 ? 0.7f : 1.0f;
}
} // namespace qrv
