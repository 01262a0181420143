#include "engine/CabinetMicrophones.h"

namespace qrv
{
void CabinetMicrophones::prepare (double sampleRate) noexcept
{
    fs = sampleRate;
    a3800 = dsp::onePoleLowpassCoefficient (3800.0, fs);
    a260 = dsp::onePoleLowpassCoefficient (260.0, fs);
    reset();
}

void CabinetMicrophones::reset() noexcept
{
    for (auto& side : sides)
        side.hornTone = side.drumTone = 0.0f;
}

void CabinetMicrophones::setControls (const CabinetGeometry& geometry, int micModel, bool diffuser) noexcept
{
    geo = geometry;
    diffuserFitted = diffuser;
    const MicModelSpec& mic = kMicModelSpecs[(size_t) micModel];
    const float d = geometry.distance, p = geometry.proximity;

    const float facingHz = (1.0f - 0.1f * (d - mic.facingDistanceOffset)) * mic.facingLowpassHz;
    facingSpan = 0.5f * (dsp::onePoleLowpassCoefficient (facingHz, fs) - a3800);
    hornGainBase = mic.hornGainBase;
    hornGainFacing = mic.hornGainFacing * geometry.directivity;
    cos2Phi = mic.hornCos2Phi;
    reflGain = geometry.reflectionGain * mic.reflectionScale;
    drumLow = mic.drumLowBase + mic.drumLowProximity * (p - mic.drumLowProximityOffset);
    drumHigh = mic.drumHighBase + mic.drumHighProximity * p;

    for (int i = 0; i < 2; ++i)
    {
        Side& side = sides[(size_t) i];
        side.sign = i == 0 ? -1.0f : 1.0f;
        const float b = geometry.micAngle * side.sign;
        side.micAngle = b;
        side.cosB = std::cos (b);
        side.sinB = std::sin (b);
        const float hornRefl = side.sign * geometry.spread * 1.15f - b;
        side.hornReflCos = std::cos (hornRefl);
        side.hornReflSin = std::sin (hornRefl);
        side.farReflCos = std::cos (0.75f * b);
        side.farReflSin = std::sin (0.75f * b);
        const float drumRefl = side.sign * geometry.spread * 0.95f - b;
        side.drumReflCos = std::cos (drumRefl);
        side.drumReflSin = std::sin (drumRefl);
    }
}
} // namespace qrv
