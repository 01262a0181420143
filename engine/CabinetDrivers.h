#pragma once

#include "engine/CabinetLine.h"
#include "engine/CabinetTables.h"
#include "engine/DspPrimitives.h"

#include <array>
#include <cmath>

// The crossover and the two driver channels (compression horn driver, bass woofer in its drum), written into
// the five rotor delay lines that the microphones and the room read with Doppler delays.
// Owned by RotaryCabinet; lines sized in prepare, everything else on the audio thread.
namespace qrv
{
enum RotorLine
{
    hornLine = 0,       // horn signal
    hornBrightLine = 1, // through 3200 Hz: the horn's mouth seen from the side
    hornDullLine = 2,   // that through 2200 Hz: bounced off the cabinet walls
    drumLine = 3,       // drum signal with the boundary bass
    drumDullLine = 4    // drum through 2200 Hz
};

class CabinetDrivers
{
public:
    void prepare (double sampleRate);
    void reset (int placement) noexcept;

    // Once per block.
    void setControls (float driveCurve, int micModel, int placement) noexcept;

    // Writes one sample of the amplifier output into every rotor line at the current index.
    inline void process (float y) noexcept;
    void advance() noexcept { if (++writeIndex >= lineLength) writeIndex = 0; }

    const CabinetLine& line (RotorLine which) const noexcept { return lines[(size_t) which]; }
    int index() const noexcept { return writeIndex; }

private:
    double fs = 44100.0;
    std::array<CabinetLine, kNumRotorLines> lines;
    int lineLength = 0;
    int writeIndex = 0;

    dsp::Svf crossoverA, crossoverB, crossoverC; // 4th-order split at 680 Hz
    dsp::Svf hornResonance;                      // D: the driver's 1850 Hz resonance
    dsp::Svf hornCorner;                         // E: the horn's upper roll-off
    dsp::Svf drumResonance;                      // F: the woofer's 125 Hz box resonance
    dsp::OnePole hornBright, hornDull, drumDull, boundary;

    float hornDrive = 0.12f, hornNorm = 1.0f, drumDrive = 0.12f, drumNorm = 1.0f;
    float resonanceBoost = 0.36f;
    float placementGain = 0.0f, placementTarget = 0.0f, placementRate = 0.0f;
    int cornerModel = -1;
};

inline void CabinetDrivers::process (float y) noexcept
{
    crossoverA.process (y);
    crossoverB.process (crossoverA.low);
    crossoverC.process (crossoverA.high);
    const float drumBand = crossoverB.low;
    const float hornBand = crossoverC.high;

    const float xh = dsp::fastTanh (hornDrive * hornBand) * hornNorm;
    hornResonance.process (xh);
    hornCorner.process (xh + resonanceBoost * hornResonance.band);
    const float hornOut = hornCorner.low + 0.4148f * hornCorner.band;
    const float bright = hornBright.process (hornOut);
    lines[hornLine].write (writeIndex, hornOut);
    lines[hornBrightLine].write (writeIndex, bright);
    lines[hornDullLine].write (writeIndex, hornDull.process (bright));

    drumResonance.process (drumBand);
    const float xd = dsp::fastTanh (drumDrive * (drumBand + 0.24f * drumResonance.band)) * drumNorm;
    placementGain = dsp::flushTiny (placementGain + (placementTarget - placementGain) * placementRate);
    lines[drumLine].write (writeIndex, xd + placementGain * boundary.process (xd));
    lines[drumDullLine].write (writeIndex, drumDull.process (xd));
}
} // namespace qrv
