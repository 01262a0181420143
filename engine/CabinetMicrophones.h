#pragma once

#include "engine/CabinetDrivers.h"
#include "engine/CabinetGeometry.h"
#include "engine/CabinetTables.h"
#include "engine/RotorModel.h"

#include <array>

// The two microphone pairs (horn and drum, left and right) reading the rotor lines through the moving
// direct path and the cabinet-wall reflections: Doppler, beaming and the horn's changing brightness.
// Owned by RotaryCabinet, audio thread.
namespace qrv
{
class CabinetMicrophones
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // Once per block.
    void setControls (const CabinetGeometry& geometry, int micModel, bool diffuser) noexcept;

    // Both microphones of each side summed, for the n samples of the chunk the drivers have just written.
    void render (const CabinetDrivers& drivers, const RotorFrames& frames, int n, float* left, float* right) noexcept;

private:
    // One side's angles, fixed for the block (b = k s), and its own tone filters.
    struct Side
    {
        float micAngle = 0.0f;                        // b, radians
        float cosB = 1.0f, sinB = 0.0f;
        float hornReflCos = 1.0f, hornReflSin = 0.0f; // of s spread 1.15 - b
        float farReflCos = 1.0f, farReflSin = 0.0f;   // of 0.75 b
        float drumReflCos = 1.0f, drumReflSin = 0.0f; // of s spread 0.95 - b
        float hornTone = 0.0f, drumTone = 0.0f;
    };

    using Chunk = std::array<float, kCabinetChunk>;

    // One side's view of the rotors and what it reads from the lines, per sample of the chunk.
    struct Reads
    {
        Chunk facing, hornGain, hornRefl1Cos, hornRefl2Cos, drumCos, drumReflCos;
        Chunk delays;
        Chunk horn, hornRefl1, hornRefl2, drum, drumRefl;
        Chunk toneCoeff, drumLowGain, drumHighGain, rest;
        ChunkTaps taps;
    };

    void readLines (const Side& side, Reads& r, const CabinetDrivers& drivers, const RotorFrames& frames, int n) noexcept;
    void mix (int n, float* left, float* right) noexcept;

    double fs = 44100.0;
    CabinetGeometry geo;
    std::array<Side, 2> sides;
    std::array<Reads, 2> reads;
    float a3800 = 0.0f, facingSpan = 0.0f, a260 = 0.0f;
    float hornGainBase = 1.0f, hornGainFacing = 0.0f, cos2Phi = 0.0f, reflGain = 1.0f;
    float drumLow = 1.0f, drumHigh = 1.0f;
    bool diffuserFitted = true;
};
} // namespace qrv
