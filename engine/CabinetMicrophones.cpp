#include "engine/CabinetMicrophones.h"

#include "engine/DspPrimitives.h"

#include <cmath>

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
        const float sign = i == 0 ? -1.0f : 1.0f;
        const float b = geometry.micAngle * sign;
        side.micAngle = b;
        side.cosB = std::cos (b);
        side.sinB = std::sin (b);
        const float hornRefl = sign * geometry.spread * 1.15f - b;
        side.hornReflCos = std::cos (hornRefl);
        side.hornReflSin = std::sin (hornRefl);
        side.farReflCos = std::cos (0.75f * b);
        side.farReflSin = std::sin (0.75f * b);
        const float drumRefl = sign * geometry.spread * 0.95f - b;
        side.drumReflCos = std::cos (drumRefl);
        side.drumReflSin = std::sin (drumRefl);
    }
}

void CabinetMicrophones::render (const CabinetDrivers& drivers, const RotorFrames& frames, int n, float* left, float* right) noexcept
{
    readLines (sides[0], reads[0], drivers, frames, n);
    readLines (sides[1], reads[1], drivers, frames, n);
    mix (n, left, right);
}

// First the geometry of every sample, then each path read for the whole chunk: the reads of one sample do
// not wait on those of another, and the arithmetic around them vectorises.
void CabinetMicrophones::readLines (const Side& side, Reads& r, const CabinetDrivers& drivers, const RotorFrames& frames, int n) noexcept
{
    const float bareHorn = diffuserFitted ? 0.0f : 1.0f;
    if (frames.braking)
    {
        // The braking horn stops turning its beam past the microphone: cos(theta - (1 - brake / 2) b).
        const float micTurns = side.micAngle * (float) (0.5 / dsp::kPi);
        for (int i = 0; i < n; ++i)
        {
            float unused;
            dsp::sinCosTurns (frames.hornTurns[(size_t) i] - (1.0f - 0.5f * frames.brake[(size_t) i]) * micTurns, unused, r.facing[(size_t) i]);
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
            r.facing[(size_t) i] = frames.hornCos[(size_t) i] * side.cosB + frames.hornSin[(size_t) i] * side.sinB; // cos(theta - b)
    }

    // Locals, so the stores into the chunk arrays cannot be taken to change them.
    const Side s = side;
    const float gainBase = hornGainBase, gainFacing = hornGainFacing, cos2 = cos2Phi;
    for (int i = 0; i < n; ++i)
    {
        const size_t k = (size_t) i;
        const float sinH = frames.hornSin[k], cosH = frames.hornCos[k];
        const float c = r.facing[k];
        const float f = c + frames.brake[k] * (0.26f - c);
        // Without the diffuser the bare horn beams harder: louder facing the microphone, duller away from it.
        const float facing = 0.5f * (f + std::abs (f)); // max(f, 0) without a branch
        const float beaming = 1.0f + bareHorn * (0.68f * facing * facing - 0.24f * (1.0f - facing));
        r.facing[k] = f;
        r.hornGain[k] = (gainBase + gainFacing * f + (2.0f * f * f - 1.0f) * cos2) * beaming;
        r.hornRefl1Cos[k] = s.hornReflCos * cosH + s.hornReflSin * sinH;    // cos(s spread 1.15 - theta - b)
        r.hornRefl2Cos[k] = -(s.farReflCos * cosH - s.farReflSin * sinH);   // cos(0.75 b + theta + pi)

        const float sinD = frames.drumSin[k], cosD = frames.drumCos[k];
        r.drumCos[k] = cosD * s.cosB + sinD * s.sinB;                       // cos(theta - b)
        r.drumReflCos[k] = s.drumReflCos * cosD + s.drumReflSin * sinD;     // cos(s spread 0.95 - theta - b)
    }

    const int first = drivers.index (0);
    const auto readPath = [&] (RotorLine which, const DopplerPath& path, const Chunk& cosines, Chunk& out)
    {
        const CabinetLine& line = drivers.line (which);
        geo.pathDelays (path, cosines.data(), n, r.delays.data());
        line.tapChunk (first, r.delays.data(), n, r.taps);
        line.readChunk (r.taps, n, out.data());
    };
    readPath (hornLine, geo.hornDirect, r.facing, r.horn);
    readPath (hornBrightLine, geo.hornReflection1, r.hornRefl1Cos, r.hornRefl1);
    readPath (hornDullLine, geo.hornReflection2, r.hornRefl2Cos, r.hornRefl2);
    readPath (drumLine, geo.drumDirect, r.drumCos, r.drum);
    readPath (drumDullLine, geo.drumReflection, r.drumReflCos, r.drumRefl);
}

// Both sides together: their tone filters are independent chains that can run side by side. What needs no
// filter state (reflections, gains, the tone coefficient) is worked out first in loops that vectorise.
void CabinetMicrophones::mix (int n, float* left, float* right) noexcept
{
    const float reflection1 = reflGain * 0.065f, reflection2 = reflGain * 0.045f, low = drumLow, high = drumHigh;
    const float coeffBase = a3800, coeffSpan = facingSpan;
    for (Reads& r : reads)
    {
        for (int i = 0; i < n; ++i)
        {
            const size_t k = (size_t) i;
            const float c = r.drumCos[k];
            // The horn sounds brighter as its mouth faces the microphone.
            r.toneCoeff[k] = coeffBase + coeffSpan * (1.0f + r.facing[k]);
            r.drumLowGain[k] = (1.08f + 0.14f * c) * low;
            r.drumHighGain[k] = (1.18f + 0.34f * c) * high;
            r.rest[k] = (0.8f + 0.25f * r.hornRefl1Cos[k]) * reflection1 * r.hornRefl1[k]
                      + (0.8f + 0.2f * r.hornRefl2Cos[k]) * reflection2 * r.hornRefl2[k]
                      + (0.85f + 0.2f * r.drumReflCos[k]) * 0.055f * r.drumRefl[k];
        }
    }

    std::array<float, 2> hornTone { sides[0].hornTone, sides[1].hornTone };
    std::array<float, 2> drumTone { sides[0].drumTone, sides[1].drumTone };
    const std::array<float*, 2> out { left, right };
    const float drumCoeff = a260;
    for (int i = 0; i < n; ++i)
    {
        const size_t k = (size_t) i;
        for (size_t s = 0; s < 2; ++s)
        {
            const Reads& r = reads[s];
            const float t = r.horn[k], d = r.drum[k];
            hornTone[s] = dsp::flushTiny (hornTone[s] + (t - hornTone[s]) * r.toneCoeff[k]);
            drumTone[s] = dsp::flushTiny (drumTone[s] + (d - drumTone[s]) * drumCoeff);
            out[s][i] = hornTone[s] * r.hornGain[k] + r.drumLowGain[k] * drumTone[s] + r.drumHighGain[k] * (d - drumTone[s])
                      + r.rest[k];
        }
    }
    for (size_t s = 0; s < 2; ++s)
    {
        sides[s].hornTone = hornTone[s];
        sides[s].drumTone = drumTone[s];
    }
}
} // namespace qrv
