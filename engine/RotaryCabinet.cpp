#include "engine/RotaryCabinet.h"

#include <algorithm>
#include <cmath>

namespace qrv
{
namespace
{
constexpr double kLowestSampleRate = 8000.0; // at or below, the cabinet runs as at 44100 Hz
constexpr double kFallbackSampleRate = 44100.0;
constexpr double kEnableFadeSeconds = 0.012;
constexpr float kSilentMix = 0.00001f;
} // namespace

RotaryCabinet::RotaryCabinet() { prepare (kFallbackSampleRate); }

void RotaryCabinet::prepare (double sampleRate)
{
    fs = sampleRate > kLowestSampleRate ? sampleRate : kFallbackSampleRate;
    enableRate = dsp::onePoleCoefficient (kEnableFadeSeconds, fs);
    rotors.prepare (fs);
    amp.prepare (fs);
    drivers.prepare (fs);
    microphones.prepare (fs);
    room.prepare (fs);
    filterModel = -1;
    reset();
}

void RotaryCabinet::reset() noexcept
{
    amp.reset();
    drivers.reset (cabinetPlacement);
    microphones.reset();
    room.reset (roomAmount);
    for (auto& svf : colour)
        svf.reset();
    for (auto& svf : highPass)
        svf.reset();
}

void RotaryCabinet::setAmpDrive (float drive) noexcept { ampDrive = std::clamp (drive, 0.0f, 1.0f); }
void RotaryCabinet::setMicSpread (float spread) noexcept { micSpread = std::clamp (spread, 0.0f, 1.0f); }
void RotaryCabinet::setMicDistance (float distance) noexcept { micDistance = std::clamp (distance, 0.0f, 1.0f); }
void RotaryCabinet::setRoomAmount (float amount) noexcept { roomAmount = std::clamp (amount, 0.0f, 1.0f); }
void RotaryCabinet::setRoomType (int type) noexcept { roomType = std::clamp (type, 0, kNumRoomTypes - 1); }
void RotaryCabinet::setCabinetPlacement (int placement) noexcept { cabinetPlacement = std::clamp (placement, 0, kNumPlacements - 1); }

void RotaryCabinet::publish (bool running) noexcept
{
    hornSpeedHz = running ? (float) rotors.hornSpeed() : 0.0f;
    drumSpeedHz = running ? (float) rotors.drumSpeed() : 0.0f;
    hornPhase = RotorModel::publishedPhase (rotors.hornAngle());
    drumPhase = RotorModel::publishedPhase (rotors.drumAngle());
}

void RotaryCabinet::processBlock (float* left, float* right, int numSamples) noexcept
{
    if (left == nullptr || numSamples < 1) return;

    // Each control is read once: other threads may write them at any time.
    const bool on = enabled;
    if (! on && enableMix <= kSilentMix)
    {
        if (engaged)
        {
            reset();
            enableMix = 0.0f;
            engaged = false;
        }
        publish (false);
        return;
    }
    if (! engaged)
    {
        reset();
        enableMix = 0.0f;
        engaged = true;
    }

    const int model = std::clamp (micModel, 0, kNumMicModels - 1);
    const int placement = std::clamp (cabinetPlacement, 0, kNumPlacements - 1);
    const int roomIndex = std::clamp (roomType, 0, kNumRoomTypes - 1);
    const bool rc2 = modelRc2;
    const bool hornDiffuser = diffuser;
    const float spread = std::clamp (micSpread, 0.0f, 1.0f);

    rotors.setControls (speedMode, pulley, modelRc3);
    geometry.update (std::clamp (ampDrive, 0.0f, 1.0f), spread, micDistance, hornDiffuser, fs);
    amp.setDrive (geometry.driveCurve, rc2);
    drivers.setControls (geometry.driveCurve, model, placement);
    microphones.setControls (geometry, model, hornDiffuser);
    room.setControls (geometry, roomIndex, placement, model, roomAmount, hornDiffuser);

    const MicModelSpec& mic = kMicModelSpecs[(size_t) model];
    if (model != filterModel)
    {
        for (size_t ch = 0; ch < 2; ++ch)
        {
            colour[ch].setup (dsp::svfSafeFrequency (mic.colourHz, fs), 1.0 / mic.colourK, fs);
            highPass[ch].setup (dsp::svfSafeFrequency (mic.outputHighPassHz, fs), 1.0 / 1.4142135623730951, fs);
        }
        filterModel = model;
    }
    const float colourBand = mic.colourBand * (1.0f - mic.colourBandProximityShare
                                               + mic.colourBandProximityShare * geometry.proximity);
    const float colourHigh = mic.colourHigh;
    const float saturation = mic.colourSaturation;
    const float outputGain = mic.outputGain;
    const float ampInputGain = rc2 ? 1.48f : 1.0f; // the RC-2 amplifier's input stage runs hotter

    const float enableTarget = on ? 1.0f : 0.0f;
    float mix = enableMix;

    for (int i = 0; i < numSamples; ++i)
    {
        rotors.step();

        const float inL = left[i];
        const float inR = right != nullptr ? right[i] : inL;
        const float m = 0.5f * (inL + inR);

        drivers.process (amp.process (ampInputGain * m));
        const MicPair mics = microphones.process (drivers, rotors);
        const RoomOutput roomOut = room.process (drivers, rotors);

        std::array<float, 2> wet { (mics.left) * roomOut.norm + roomOut.left,
                                   (mics.right) * roomOut.norm + roomOut.right };
        for (size_t ch = 0; ch < 2; ++ch)
        {
            dsp::Svf& c = colour[ch];
            c.process (wet[ch]);
            float y = wet[ch] + colourBand * c.band + colourHigh * c.high;
            y += saturation * y * std::abs (y);
            highPass[ch].process (y);
            wet[ch] = highPass[ch].high * outputGain;
        }

        mix += (enableTarget - mix) * enableRate;
        const float dryL = m + (inL - m) * spread;
        left[i] = dryL * (1.0f - mix) + wet[0] * mix;
        if (right != nullptr)
        {
            const float dryR = m + (inR - m) * spread;
            right[i] = dryR * (1.0f - mix) + wet[1] * mix;
        }

        drivers.advance();
    }

    enableMix = mix;
    publish (on);
}
} // namespace qrv
