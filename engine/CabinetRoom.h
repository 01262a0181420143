#pragma once

#include "engine/CabinetDrivers.h"
#include "engine/CabinetGeometry.h"
#include "engine/CabinetLine.h"
#include "engine/CabinetTables.h"
#include "engine/DspPrimitives.h"
#include "engine/RotorModel.h"

#include <array>

// The room around the cabinet: four rotating taps of the horn and drum feed four early-reflection lines,
// which feed a four-line feedback network (a Householder mix with damping) for the late reverberation.
// Owned by RotaryCabinet; lines sized in prepare, everything else on the audio thread.
namespace qrv
{
class CabinetRoom
{
public:
    void prepare (double sampleRate);
    void reset (float roomAmount) noexcept;

    // Once per block.
    void setControls (const CabinetGeometry& geometry, int roomType, int placement, int micModel,
                      float roomAmount, bool diffuser) noexcept;

    // Room sound for the n samples of the chunk the drivers have just written, and the factor that keeps the
    // loudness of microphones plus room about constant (1 while the room is out).
    void render (const CabinetDrivers& drivers, const RotorFrames& frames, int n,
                 float* left, float* right, float* norm) noexcept;

private:
    using Chunk = std::array<float, kCabinetChunk>;

    int advanceLevel (int n) noexcept;
    void clearLines() noexcept;
    void readTaps (const CabinetDrivers& drivers, const RotorFrames& frames, int n) noexcept;
    void runEarly (int n) noexcept;
    void runLate (int n, float* left, float* right, float* norm) noexcept;
    int earlyAt (int i) const noexcept { const int w = earlyIndex + i; return w >= earlyLength ? w - earlyLength : w; }
    int lateAt (int i) const noexcept { const int w = lateIndex + i; return w >= lateLength ? w - lateLength : w; }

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
    bool corner = false;
    std::array<float, kNumRoomLines> lateDelay {}, feedback {};
    float b1 = 0.0f, b2 = 0.0f, b3 = 0.0f, k54 = 0.0f, q = 0.0f;
    float earlyLevel = 0.0f, lateLevel = 0.0f, distanceGain = 1.0f;

    // Per-sample values of the chunk being rendered.
    Chunk levels {};
    std::array<Chunk, kNumRoomLines> taps {}, earlyL {}, earlyR {}, lateReads {};
    Chunk cornerReads {}, hornCosines {}, drumCosines {}, delays {}, hornReads {}, brightReads {}, drumReads {};
    Chunk modulationSin {}, modulationCos {}, lateMid {}, lateSide {};
    ChunkTaps chunkTaps;
};
} // namespace qrv
