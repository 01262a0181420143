#pragma once

#include "engine/CabinetDrivers.h"
#include "engine/CabinetGeometry.h"
#include "engine/CabinetTables.h"
#include "engine/DspPrimitives.h"
#include "engine/RotorModel.h"

#include <array>
#include <cmath>

// The two microphone pairs (horn and drum, left and right) reading the rotor lines through the moving
// direct path and the cabinet-wall reflections: Doppler, beaming and the horn's changing brightness.
// Owned by RotaryCabinet, audio thread.
namespace qrv
{
struct MicPair
{
    float left = 0.0f, right = 0.0f;
};

class CabinetMicrophones
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // Once per block.
    void setControls (const CabinetGeometry& geometry, int micModel, bool diffuser) noexcept;

    inline MicPair process (const CabinetDrivers& drivers, const RotorModel& rotors) noexcept;

private:
    // Angles of one side that are fixed for the block (b = k s).
    struct Side
    {
        float sign = 1.0f;
        float micAngle = 0.0f;            // b
        float cosB = 1.0f, sinB = 0.0f;
        float hornReflCos = 1.0f, hornReflSin = 0.0f; // of s spread 1.15 - b
        float farReflCos = 1.0f, farReflSin = 0.0f;   // of 0.75 b
        float drumReflCos = 1.0f, drumReflSin = 0.0f; // of s spread 0.95 - b
        float hornTone = 0.0f, drumTone = 0.0f;
    };

    inline float hornSide (Side& side, const CabinetDrivers& drivers, const RotorModel& rotors) noexcept;
    inline float drumSide (Side& side, const CabinetDrivers& drivers, const RotorModel& rotors) noexcept;

    double fs = 44100.0;
    CabinetGeometry geo;
    std::array<Side, 2> sides;
    float a3800 = 0.0f, facingSpan = 0.0f, a260 = 0.0f;
    float hornGainBase = 1.0f, hornGainFacing = 0.0f, cos2Phi = 0.0f, reflGain = 1.0f;
    float drumLow = 1.0f, drumHigh = 1.0f;
    bool diffuserFitted = true;
};

inline float CabinetMicrophones::hornSide (Side& side, const CabinetDrivers& drivers, const RotorModel& rotors) noexcept
{
    const float sinH = rotors.hornSin(), cosH = rotors.hornCos();
    const float brake = rotors.brake();
    float c;
    if (brake > 0.0f)
    {
        const float theta = 6.2831853f * (float) rotors.hornAngle();
        c = std::cos (theta - (1.0f - 0.5f * brake) * side.micAngle);
    }
    else
    {
        c = cosH * side.cosB + sinH * side.sinB; // cos(theta - b)
    }
    const float f = c + brake * (0.26f - c);

    const int w = drivers.index();
    const float t = drivers.line (hornLine).read (w, geo.pathDelay (geo.hornDirect, f));
    side.hornTone = dsp::flushTiny (side.hornTone + (t - side.hornTone) * (a3800 + facingSpan * (1.0f + f)));

    float gain = hornGainBase + hornGainFacing * f + (2.0f * f * f - 1.0f) * cos2Phi;
    if (! diffuserFitted)
    {
        const float facing = f > 0.0f ? f : 0.0f;
        gain *= 1.0f + 0.68f * facing * facing - 0.24f * (1.0f - facing);
    }

    const float bRefl = side.hornReflCos * cosH + side.hornReflSin * sinH;   // cos(s spread 1.15 - theta - b)
    const float kRefl = -(side.farReflCos * cosH - side.farReflSin * sinH);  // cos(0.75 b + theta + pi)
    const float r1 = drivers.line (hornBrightLine).read (w, geo.pathDelay (geo.hornReflection1, bRefl));
    const float r2 = drivers.line (hornDullLine).read (w, geo.pathDelay (geo.hornReflection2, kRefl));
    return side.hornTone * gain + (0.8f + 0.25f * bRefl) * reflGain * 0.065f * r1
         + (0.8f + 0.2f * kRefl) * reflGain * 0.045f * r2;
}

inline float CabinetMicrophones::drumSide (Side& side, const CabinetDrivers& drivers, const RotorModel& rotors) noexcept
{
    const float sinD = rotors.drumSin(), cosD = rotors.drumCos();
    const float c = cosD * side.cosB + sinD * side.sinB;                  // cos(theta - b)
    const float bRefl = side.drumReflCos * cosD + side.drumReflSin * sinD; // cos(s spread 0.95 - theta - b)
    const int w = drivers.index();
    const float t = drivers.line (drumLine).read (w, geo.pathDelay (geo.drumDirect, c));
    side.drumTone = dsp::flushTiny (side.drumTone + (t - side.drumTone) * a260);
    const float r = drivers.line (drumDullLine).read (w, geo.pathDelay (geo.drumReflection, bRefl));
    return (1.08f + 0.14f * c) * drumLow * side.drumTone + (1.18f + 0.34f * c) * drumHigh * (t - side.drumTone)
         + (0.85f + 0.2f * bRefl) * 0.055f * r;
}

inline MicPair CabinetMicrophones::process (const CabinetDrivers& drivers, const RotorModel& rotors) noexcept
{
    MicPair out;
    out.left = hornSide (sides[0], drivers, rotors) + drumSide (sides[0], drivers, rotors);
    out.right = hornSide (sides[1], drivers, rotors) + drumSide (sides[1], drivers, rotors);
    return out;
}
} // namespace qrv
