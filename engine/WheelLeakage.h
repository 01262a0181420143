#pragma once

#include "engine/OrganConstants.h"

#include <array>

// Crosstalk between tonewheels: a sounding wheel leaks into wheels on the same shaft, wheels a fifth
// away, the lowest wheels of its note class and its neighbours on the terminal strip. Called by the
// engine's render pass on the audio thread; pure functions of their arguments.
namespace qrv
{
using WheelDrives = std::array<float, kNumWheels>;

// Amounts of one render pass, set by the leakage controls and the number of sounding keys.
struct LeakageCoupling
{
    float octave = 0.0f;    // coupling to the same note class an octave or two away
    float spread = 0.0f;    // fifths and strip neighbours
    float floor = 0.0f;     // the bass floor of the note class
    float toneSlope = 1.0f; // how fast high target wheels lose crosstalk
    WheelDrives attenuation {}; // leakageAttenuation of every target wheel at this tone slope
};

// Share of its crosstalk that wheel index `wheel` receives: the high wheels' filters pass less of it.
float leakageAttenuation (int wheel, float toneSlope) noexcept;

// level, tone, floor and spread are the 0..1 leakage controls; activeKeys >= 1.
LeakageCoupling leakageCoupling (float level, float tone, float floor, float spread, int activeKeys) noexcept;


// Adds the crosstalk of every driven wheel of `drive` into `leaked`.
void accumulateCrosstalk (const WheelDrives& drive, WheelDrives& leaked, const LeakageCoupling& coupling) noexcept;

// Drive of the idle hum while the generator turns with no key down; registrationSum is the weighted sum
// of all drawn drawbar gains of both manuals and the pedals. 0 when there is nothing to hear.
float idleHumAmount (float level, float floor, float registrationSum, float motorSpeedRatio) noexcept;
} // namespace qrv
