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
// A Catmull-Rom tap reaches two samples past its path's delay, and one more covers the rounding up.
constexpr int kTapReachSamples = 3;
// The wet sound's rise once the microphones have settled: slow enough to add no kink of its own.
constexpr double kWetRiseSeconds = 0.003;

// 0..1, with NaN taken as 0: a NaN control would otherwise reach the filters and stay in them.
float clampUnit (float v) noexcept { return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f; }
} // namespace

RotaryCabinet::RotaryCabinet() { prepare (kFallbackSampleRate); }

void RotaryCabinet::prepare (double sampleRate)
{
    fs = sampleRate > kLowestSampleRate ? sampleRate : kFallbackSampleRate;
    enableRate = dsp::onePoleCoefficient (kEnableFadeSeconds, fs);
    settleSamples = (int) std::ceil (kLongestRotorPath * fs) + kTapReachSamples;
    riseSamples = std::max ((int) std::lround (kWetRiseSeconds * fs), 1);
    rotors.prepare (fs);
    amp.prepare (fs);
    drivers.prepare (fs);
    microphones.prepare (fs);
    room.prepare (fs);
    applied = {};
    reset();
}

void RotaryCabinet::reset() noexcept
{
    amp.reset();
    drivers.reset (cabinetPlacement);
    microphones.reset();
    room.reset (clampUnit (roomAmount));
    for (auto& svf : colour)
        svf.reset();
    for (auto& svf : highPass)
        svf.reset();
    sinceReset = 0;
}

float RotaryCabinet::wetGate (int sample) const noexcept
{
    if (sample < settleSamples) return 0.0f;
    if (sample >= settleSamples + riseSamples) return 1.0f;
    return 0.5f - 0.5f * (float) std::cos (dsp::kPi * (sample - settleSamples) / riseSamples);
}

void RotaryCabinet::setAmpDrive (float drive) noexcept { ampDrive = clampUnit (drive); }
void RotaryCabinet::setMicSpread (float amount) noexcept { micSpread = clampUnit (amount); }
void RotaryCabinet::setMicDistance (float distance) noexcept { micDistance.store (clampUnit (distance), std::memory_order_relaxed); }
void RotaryCabinet::setRoomAmount (float amount) noexcept { roomAmount = clampUnit (amount); }
void RotaryCabinet::setRoomType (int type) noexcept { roomType = std::clamp (type, 0, kNumRoomTypes - 1); }
void RotaryCabinet::setCabinetPlacement (int placement) noexcept { cabinetPlacement = std::clamp (placement, 0, kNumPlacements - 1); }

void RotaryCabinet::publish (bool running) noexcept
{
    hornSpeedHz.store (running ? (float) rotors.hornSpeed() : 0.0f, std::memory_order_relaxed);
    drumSpeedHz.store (running ? (float) rotors.drumSpeed() : 0.0f, std::memory_order_relaxed);
    hornPhase.store (RotorModel::publishedPhase (rotors.hornAngle()), std::memory_order_relaxed);
    drumPhase.store (RotorModel::publishedPhase (rotors.drumAngle()), std::memory_order_relaxed);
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

    AppliedControls controls;
    controls.micModel = std::clamp (micModel.load (std::memory_order_relaxed), 0, kNumMicModels - 1);
    controls.placement = std::clamp (cabinetPlacement, 0, kNumPlacements - 1);
    controls.roomType = std::clamp (roomType, 0, kNumRoomTypes - 1);
    controls.modelRc2 = modelRc2;
    controls.diffuser = diffuser;
    controls.drive = clampUnit (ampDrive);
    controls.spread = clampUnit (micSpread);
    controls.distance = clampUnit (micDistance.load (std::memory_order_relaxed));
    controls.roomAmount = clampUnit (roomAmount);
    if (! (controls == applied))
        applyControls (controls);

    rotors.setControls (speedMode, pulley, modelRc3.load (std::memory_order_relaxed));
    enableTarget = on ? 1.0f : 0.0f;

    for (int start = 0; start < numSamples; start += kCabinetChunk)
        renderChunk (left + start, right != nullptr ? right + start : nullptr, std::min (kCabinetChunk, numSamples - start));

    publish (on);
}

void RotaryCabinet::applyControls (const AppliedControls& controls) noexcept
{
    const int model = controls.micModel;
    spread = controls.spread;
    geometry.update (controls.drive, controls.spread, controls.distance, controls.diffuser, fs);
    amp.setDrive (geometry.driveCurve, controls.modelRc2);
    drivers.setControls (geometry.driveCurve, model, controls.placement);
    microphones.setControls (geometry, model, controls.diffuser);
    room.setControls (geometry, controls.roomType, controls.placement, model, controls.roomAmount, controls.diffuser);

    const MicModelSpec& mic = kMicModelSpecs[(size_t) model];
    if (model != applied.micModel)
    {
        for (size_t ch = 0; ch < 2; ++ch)
        {
            colour[ch].setup (dsp::svfSafeFrequency (mic.colourHz, fs), 1.0 / mic.colourK, fs);
            highPass[ch].setup (dsp::svfSafeFrequency (mic.outputHighPassHz, fs), 1.0 / 1.4142135623730951, fs);
        }
    }
    colourBand = mic.colourBand * (1.0f - mic.colourBandProximityShare + mic.colourBandProximityShare * geometry.proximity);
    colourHigh = mic.colourHigh;
    saturation = mic.colourSaturation;
    outputGain = mic.outputGain;
    ampInputGain = controls.modelRc2 ? 1.48f : 1.0f; // the RC-2 amplifier's input stage runs hotter
    applied = controls;
}

// The signal path of one chunk, stage by stage: each stage finishes the whole chunk before the next starts.
// Nothing flows backwards between stages, so this is the same as running them sample by sample, but the work
// of neighbouring samples no longer waits on one long chain of dependencies. Filters run on local copies so
// that their states stay in registers rather than being reloaded after every store into a buffer.
void RotaryCabinet::renderChunk (float* left, float* right, int n) noexcept
{
    rotors.render (frames, n);

    for (int i = 0; i < n; ++i)
        mono[(size_t) i] = 0.5f * (left[i] + (right != nullptr ? right[i] : left[i]));
    amp.render (mono.data(), ampInputGain, n, amplified.data());

    drivers.render (amplified.data(), n);
    microphones.render (drivers, frames, n, micLeft.data(), micRight.data());
    room.render (drivers, frames, n, roomLeft.data(), roomRight.data(), roomNorm.data());
    drivers.advance (n);

    std::array<dsp::Svf, 2> colours = colour, highPasses = highPass;
    const float band = colourBand, high = colourHigh, sat = saturation, gain = outputGain;
    const float target = enableTarget, rate = enableRate, width = spread;
    const bool gated = sinceReset < settleSamples + riseSamples;
    float mix = enableMix;
    for (int i = 0; i < n; ++i)
    {
        const size_t k = (size_t) i;
        std::array<float, 2> wet { micLeft[k] * roomNorm[k] + roomLeft[k], micRight[k] * roomNorm[k] + roomRight[k] };
        for (size_t ch = 0; ch < 2; ++ch)
        {
            dsp::Svf& c = colours[ch];
            c.process (wet[ch]);
            float y = wet[ch] + band * c.band + high * c.high;
            y += sat * y * std::abs (y); // the condenser's valve preamp
            highPasses[ch].process (y);
            wet[ch] = highPasses[ch].high * gain;
        }

        mix += (target - mix) * rate;
        const float wetMix = gated ? mix * wetGate (sinceReset + i) : mix;
        const float m = mono[k];
        left[i] = (m + (left[i] - m) * width) * (1.0f - mix) + wet[0] * wetMix;
        if (right != nullptr)
            right[i] = (m + (right[i] - m) * width) * (1.0f - mix) + wet[1] * wetMix;
    }
    if (gated)
        sinceReset = std::min (sinceReset + n, settleSamples + riseSamples);
    colour = colours;
    highPass = highPasses;
    enableMix = mix;
}
} // namespace qrv
