/*
 * Limits the microphone distance to 0 .. 1 and derives the block's figures from it, the drive and
 * the spread, turning path times from seconds into samples. pathDelays reads only these stored
 * results, so update has to run again after a control or the sample rate changes.
 */
#include "engine/CabinetGeometry.h"

#include "engine/CabinetTables.h"

#include <algorithm>

namespace qrv
{
void CabinetGeometry::update (float drive, float micSpread, float micDistance, bool diffuser, double sampleRate) noexcept
{
    const float d = std::clamp (micDistance, 0.0f, 1.0f);

    driveCurve = (0.6f * drive + 0.4f) * drive;
    distance = d;
    proximity = (1.0f - d) * (1.0f - 0.45f * d);
    // Distance 0.25 gives the default 0.32 and distance 1 gives 0.14; the positive lower limit
    // keeps inverseRadius finite.
    radius = std::clamp (0.32f - 0.24f * (d - 0.25f), 0.14f, 0.42f);
    directivity = std::clamp (1.0f - 0.42f * (d - 0.25f), 0.65f, 1.15f);
    reflectionGain = std::clamp (1.0f + 1.1f * (d - 0.25f), 0.7f, 1.85f);
    spread = micSpread;
    micAngle = (0.2f * micSpread + 1.32f) * micSpread;
    width = 0.35f + 0.65f * micSpread;

    // pathDelays takes its square root from these, so they must change together with radius.
    geoConstant = 1.0f + radius * radius;
    geoSlope = 2.0f * radius;
    inverseRadius = 1.0f / radius;

    const double micDelay = kMicDelayPerDistance * d + kMicDelayNear;
    const auto path = [sampleRate] (double seconds, double depth)
    { return DopplerPath { (float) (seconds * sampleRate), (float) (depth * sampleRate) }; };
    // Without the diffuser the bare horn mouth swings a little less path.
    hornDirect = path (micDelay, kHornDirectDepth * (diffuser ? 1.0 : 0.8));
    hornReflection1 = path (micDelay + kHornReflection1Lag, kHornReflection1Depth);
    hornReflection2 = path (micDelay + kHornReflection2Lag, kHornReflection2Depth);
    drumDirect = path (micDelay, kDrumDirectDepth);
    drumReflection = path (micDelay + kDrumReflectionLag, kDrumReflectionDepth);
}
} // namespace qrv
