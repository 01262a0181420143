#pragma once

#include "engine/CabinetTables.h"
#include "engine/DspPrimitives.h"

#include <array>

// The cabinet's valve power amplifier: a sagging, bass-heavy tanh stage whose gain follows the programme
// envelope; the RC-2 amplifier is hotter and harder. Owned by RotaryCabinet, audio thread.
namespace qrv
{
class CabinetPowerAmp
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // Once per block: the drive curve d' and the amplifier model.
    void setDrive (float driveCurve, bool modelRc2) noexcept;

    // n samples (at most kCabinetChunk) of input times inputGain through the amplifier.
    void render (const float* input, float inputGain, int n, float* out) noexcept;

private:
    float attack = 0.0f, release = 0.0f; // 1 - c of the envelope follower
    float envelopeRateScale = 1.0f, envelopeInputScale = 1.0f;
    float d = 0.0f;
    float hardness = 0.0f; // the RC-2's extra u |u| term
    bool rc2 = false;
    float envelope = 0.0f;
    dsp::OnePole bass; // 60 Hz: the output transformer's low-frequency swing

    // Per-sample values of the chunk: the only recurrences (envelope and bass) run first, the saturation after.
    std::array<float, kCabinetChunk> drives {}, envelopes {}, basses {};
};
} // namespace qrv
