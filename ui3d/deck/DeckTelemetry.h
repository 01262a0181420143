#pragma once

class NewProjectAudioProcessor;

namespace qrv::ui3d::DeckTelemetry
{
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
