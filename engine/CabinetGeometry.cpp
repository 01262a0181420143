#include "engine/CabinetGeometry.h"

#include <algorithm>

namespace qrv
{
void CabinetGeometry::update (float drive, float micSpread, float micDistance, bool diffuser, double sampleRate) noexcept
{
    const float d = std::clamp (micDistance, 0.0f, 1.0f);
    const float fs = (float) sampleRate;

    driveCurve = (0.6f * drive + 0.4f) * drive;
    distance = d;
    proximity = (1.0f - d) * (1.0f - 0.45f * d);
    radius = std::clamp (0.32f - 0.24f * (d - 0.25f), 0.14f, 0.42f);
    directivity = std::clamp (1.0f - 0.42f * (d - 0.25f), 0.65f, 1.15f);
    reflectionGain = std::clamp (1.0f + 1.1f * (d - 0.25f), 0.7f, 1.85f);
    spread = micSpread;
    micAngle = (0.2f * micSpread + 1.32f) * micSpread;
    width = 0.35f + 0.65f * micSpread;

    geoConstant = 1.0f + radius * radius;
    geoSlope = 2.0f * radius;
    inverseRadius = 1.0f / radius;

    // Sound travels from the rotor to the microphone in 0.8 ms close up, 2.2 ms at full distance.
    const float micDelay = 0.0014f * d + 0.0008f;
    hornDirect = { micDelay * fs, 0.0004f * fs * (diffuser ? 1.0f : 0.8f) };
    hornReflection1 = { (micDelay + 0.00153f) * fs, 0.00028f * fs };
    hornReflection2 = { (micDelay + 0.0031f) * fs, 0.00022f * fs };
    drumDirect = { micDelay * fs, 0.0003f * fs };
    drumReflection = { (micDelay + 0.00195f) * fs, 0.00018f * fs };
}
} // namespace qrv
