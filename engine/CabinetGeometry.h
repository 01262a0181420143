#pragma once

#include "engine/DspPrimitives.h"

// Per-block figures of the cabinet that follow from the drive, microphone spread and distance and the diffuser:
// the amplifier's drive curve, the microphone geometry and the Doppler paths. Audio thread.
namespace qrv
{
// A rotor path read from a delay line: its delay swings about `base` by up to `depth` samples.
struct DopplerPath
{
    float base = 0.0f;
    float depth = 0.0f;
};

struct CabinetGeometry
{
    float driveCurve = 0.0f;      // d'
    float distance = 0.0f;        // d
    float proximity = 0.0f;       // p: close microphones pick up more bass
    float radius = 0.32f;         // r: rotor radius relative to the microphone distance
    float directivity = 1.0f;     // v
    float reflectionGain = 1.0f;  // cabinet-wall reflections grow with distance
    float micAngle = 0.0f;        // k: left microphone at -k, right at +k (radians)
    float spread = 0.0f;
    float width = 0.35f;          // w: stereo width of the room
    DopplerPath hornDirect, hornReflection1, hornReflection2, drumDirect, drumReflection;

    void update (float drive, float micSpread, float micDistance, bool diffuser, double sampleRate) noexcept;

    // Delays of a path for n cosines c of the rotor's angle from the microphone axis (passes that vectorise):
    // base + depth * geo(c), where geo(c) = (sqrt(1 + r^2 - 2 r c) - 1) / r is the relative change of the
    // distance to a source turning on a circle of radius r: -1 facing the microphone, +1 facing away.
    void pathDelays (const DopplerPath& path, const float* cosines, int n, float* delays) const noexcept
    {
        for (int i = 0; i < n; ++i)
            delays[i] = geoConstant - geoSlope * cosines[i];
        dsp::squareRoots (delays, n);
        const float scale = path.depth * inverseRadius;
        for (int i = 0; i < n; ++i)
            delays[i] = path.base + scale * (delays[i] - 1.0f);
    }

private:
    float geoConstant = 1.0f, geoSlope = 0.0f, inverseRadius = 1.0f;
};
} // namespace qrv
