#pragma once

#include "ui3d/core/FiniteValues.h"

class NewProjectAudioProcessor;

namespace qrv::ui3d::DeckTelemetry
{
// A value the audio thread publishes, as the deck uses it: a NaN or an infinity reads as 0, so that it
// cannot settle in a smoothed meter, a phase or an angle.
using qrv::ui3d::finiteOrZero;

// The rotary cabinet as one tick sees it.
struct Rotors
{
    bool enabled = false;
    bool modelRc3 = false;
    float hornSpeedHz = 0.0f;  // rev/s, 0 while the cabinet is off
    float drumSpeedHz = 0.0f;
    double hornPhase = 0.0;    // turns, [0, 1)
    double drumPhase = 0.0;
    bool phasesValid = false;  // false: a phase was not finite, the tick leaves the rotor angles alone
};

// The published speeds are held to what a rotor can turn: a wild value would throw the drawn angles so
// far that later steps no longer register in them.
inline constexpr float kMaxRotorSpeedHz = 50.0f;

Rotors readRotors (NewProjectAudioProcessor& processor);
} // namespace qrv::ui3d::DeckTelemetry
