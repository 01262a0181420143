#pragma once

#include "engine/CabinetDrivers.h"
#include "engine/CabinetGeometry.h"
#include "engine/CabinetLine.h"
#include "engine/CabinetTables.h"
#include "engine/DspPrimitives.h"
#include "engine/RotorModel.h"

#include <array>
#include <cmath>

// The room around the cabinet: four rotating taps of the horn and drum feed four early-reflection lines,
// which feed a four-line feedback network (a Householder mix with damping) for the late reverberation.
// Owned by RotaryCabinet; lines sized in prepare, everything else on the audio thread.
namespace qrv
{
struct RoomOutput
{
    float left = 0.0f, right = 0.0f;
    float norm = 1.0f; // keeps the loudness of microphones plus room about constant
};

class CabinetRoom
{
public:
    void prepare (double sampleRate);
    void reset (float roomAmount) noexcept;

    // Once per block.
    void setControls (const CabinetGeometry& geometry, int roomType, int placement, int micModel,
                      float roomAmount, bool diffuser) noexcept;

    inline RoomOutput process (const CabinetDrivers& drivers, const RotorModel& rotors) noexcept;

    float level() const noexcept { return roomLevel; }

private:
    void clearLines() noexcept;
    inline float tap (const CabinetDrivers& drivers, float ch, float cd) const noexcept;

    double fs = 44100.0;
    std::array<CabinetLine, kNumRoomLines> early, late;
    int earlyLength = 0, lateLength = 0;
    int earlyIndex = 0, lateIndex = 0;
    bool running = false;        // the room level was above 0 at the last sample
    bool linesHoldSound = false; // written since they were last cleared

    // Smoothed room level; 0 means the room is switched out and its lines stand still.
    float roomLevel = 0.0f, roomTarget = 0.0f, levelRate = 0.0f;

    std::array<dsp::OnePole, kNumRoomLines> earlyBand, earlyRumble; // band = low-pass minus its own 185 Hz part
    std::array<dsp::OnePole, kNumRoomLines> lateDamping, lateRumble; // likewise, at 135 Hz
    float modCos = 1.0f, modSin = 0.0f, modStepCos = 1.0f, modStepSin = 0.0f, modDepth = 0.0f;

    CabinetGeometry geo;
    bool diffuserFitted = true;
    std::array<LineTap, kNumRoomLines> earlyLeft {}, earlyRight {}; // fixed for the block
    LineTap cornerTap;
    std::array<float, kNumRoomLines> lateDelay {}, feedback {};
    bool corner = false;
    float b1 = 0.0f, b2 = 0.0f, b3 = 0.0f, k54 = 0.0f, q = 0.0f;
    float earlyLevel = 0.0f, lateLevel = 0.0f, distanceGain = 1.0f;
};

inline float CabinetRoom::tap (const CabinetDrivers& drivers, float ch, float cd) const noexcept
{
    const int w = drivers.index();
    const LineTap hornTap = drivers.line (hornLine).tapAt (geo.pathDelay (geo.hornDirect, ch));
    const float t0 = drivers.line (hornLine).read (w, hornTap);
    const float t1 = drivers.line (hornBrightLine).read (w, hornTap);
    const float t4 = drivers.line (drumDullLine).read (w, geo.pathDelay (geo.drumDirect, cd));
    float horn = (0.8f + 0.38f * ch) * (t1 + (t0 - t1) * (ch + 1.0f) * 0.5f);
    if (! diffuserFitted)
    {
        const float facing = ch > 0.0f ? ch : 0.0f;
        horn *= 0.82f + 0.62f * facing * facing;
    }
    return horn + (0.78f + 0.3f * cd) * 0.68f * t4;
}

inline RoomOutput CabinetRoom::process (const CabinetDrivers& drivers, const RotorModel& rotors) noexcept
{
    roomLevel += (roomTarget - roomLevel) * levelRate;
    if (roomLevel < 0.00001f && roomTarget <= 0.000001f) roomLevel = 0.0f;
    if (roomLevel == 0.0f)
    {
        running = false;
        return {};
    }
    // A room coming back from 0 must not replay the tail that stood frozen in its lines.
    if (! running)
    {
        if (linesHoldSound) clearLines();
        running = true;
    }
    linesHoldSound = true;

    const float sinH = rotors.hornSin(), cosH = rotors.hornCos();
    const float sinD = rotors.drumSin(), cosD = rotors.drumCos();
    const std::array<float, kNumRoomLines> taps { tap (drivers, -cosH, -cosD), tap (drivers, -sinH, -sinD),
                                                  tap (drivers, sinH, sinD), tap (drivers, cosH, cosD) };

    std::array<float, kNumRoomLines> eL, eR;
    for (size_t j = 0; j < kNumRoomLines; ++j)
    {
        const float low = earlyBand[j].process (taps[j]);
        early[j].write (earlyIndex, low - earlyRumble[j].process (low));
        eL[j] = early[j].read (earlyIndex, earlyLeft[j]);
        eR[j] = early[j].read (earlyIndex, earlyRight[j]);
    }
    const float c = corner ? early[0].read (earlyIndex, cornerTap) : 0.0f;
    const float earlyL = b1 * eL[0] + b2 * eL[1] + k54 * b3 * eL[2] + 0.34f * q * eL[3] + 0.34f * 0.85f * c;
    const float earlyR = b1 * eR[0] + k54 * b2 * eR[1] + b3 * eR[2] + 0.34f * q * eR[3] + 0.34f * 0.55f * c;

    // Slow delay modulation keeps the late network from ringing at fixed modes.
    const float nextCos = modCos * modStepCos - modSin * modStepSin;
    modSin = modSin * modStepCos + modCos * modStepSin;
    modCos = nextCos;
    const float s = modSin * modDepth, co = modCos * modDepth;
    const std::array<float, kNumRoomLines> modulation { s, co, -s, -co };

    std::array<float, kNumRoomLines> o;
    for (size_t j = 0; j < kNumRoomLines; ++j)
    {
        const float low = lateDamping[j].process (late[j].read (lateIndex, lateDelay[j] + modulation[j]));
        o[j] = (low - lateRumble[j].process (low)) * feedback[j];
    }
    const float h = 0.5f * (o[0] + o[1] + o[2] + o[3]);
    late[0].write (lateIndex, h - o[0] + 0.38f * b1 * eL[0]);
    late[1].write (lateIndex, h - o[1] - 0.38f * b2 * eL[1]);
    late[2].write (lateIndex, h - o[2] + 0.38f * b3 * eR[2]);
    late[3].write (lateIndex, h - o[3] - 0.19f * 0.34f * q * (eL[3] + eR[3]));

    const float x = 0.52f * o[0] + 0.28f * (o[1] + o[2]) - 0.38f * q * o[3];
    const float y = 0.54f * (o[1] - o[2]);
    const float pairL = earlyLevel * earlyL + lateLevel * (x + y);
    const float pairR = earlyLevel * earlyR + lateLevel * (x - y);
    const float mid = 0.5f * (pairL + pairR);
    const float rG = roomLevel * (0.55f + 0.45f * roomLevel) * distanceGain;

    if (++earlyIndex >= earlyLength) earlyIndex = 0;
    if (++lateIndex >= lateLength) lateIndex = 0;

    RoomOutput out;
    out.left = (mid + (pairL - mid) * geo.width) * rG;
    out.right = (mid + (pairR - mid) * geo.width) * rG;
    out.norm = 1.0f / std::sqrt (1.0f + 0.32f * rG * rG);
    return out;
}
} // namespace qrv
