#pragma once

// Limits of the per-wheel calibration and the five built-in voicing presets that fill it.
namespace qrv
{
constexpr float kWheelTrimMinDb = -12.0f;
constexpr float kWheelTrimMaxDb = 6.0f;
constexpr float kWheelHarmonicScaleMax = 4.0f;

constexpr int kNumVoicingPresets = 5;
constexpr int kCustomVoicingPreset = -1;   // some wheel was edited by hand since the last preset
constexpr int kFlatLabVoicingPreset = 3;   // levels every wheel to 1, so factory tolerances would only spoil it
constexpr int kRoadWornVoicingPreset = 2;  // also re-voices the upper manual's final tone stage

struct WheelVoicing
{
    float trimDb = 0.0f;
    float h2Scale = 1.0f;
    float h3Scale = 1.0f;
};

// Calibration of wheel index 0..90 under preset 0..4 (callers clamp); baseLevel is the wheel's factory level,
// which the flat preset cancels. The trim comes back clamped to the trim range.
WheelVoicing voicingPresetWheel (int preset, int wheel, float baseLevel) noexcept;
} // namespace qrv
