#pragma once

#include "engine/CabinetLine.h"
#include "engine/CabinetTables.h"
#include "engine/DspPrimitives.h"

#include <array>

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

    // Writes n samples of the amplifier output (at most kCabinetChunk) into every rotor line, from the
    // current index on; the index moves on only with advance(), once the chunk has been read.
    void render (const float* y, int n) noexcept;
    void advance (int n) noexcept
    {
        writeIndex += n;
        if (writeIndex >= lineLength) writeIndex -= lineLength;
    }

    const CabinetLine& line (RotorLine which) const noexcept { return lines[(size_t) which]; }

    // Write index of sample i of the current chunk.
    int index (int i) const noexcept
    {
        const int w = writeIndex + i;
        return w >= lineLength ? w - lineLength : w;
    }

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

    std::array<float, kCabinetChunk> hornBand {}, drumBand {};
};
} // namespace qrv
