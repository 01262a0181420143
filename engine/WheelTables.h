#pragma once

#include "engine/OrganConstants.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The generator's wheels: gearing, factory measurements and the terminal strips they are wired to.
namespace qrv
{
constexpr int kNumNoteClasses = 12;
constexpr int kFirstHighWheel = 84;        // wheels 85..91 have 192 teeth and reuse gear ratios 5..11
constexpr int kHighWheelTeeth = 192;
constexpr int kNumBakeliteStrips = 4;
constexpr int kTerminalsPerStrip = 24;
constexpr double kSynchronousShaftHz = 20.0;  // 1200 RPM, locked to the mains by the run motor
constexpr double kGearingTuneHz = 440.0;      // the master tune at which every wheel sounds its nominal frequency

// Driving and driven gear teeth of each note class, as ratios of the synchronous shaft speed.
constexpr std::array<double, kNumNoteClasses> kTonewheelGearRatios {
    85.0 / 104.0, 71.0 / 82.0, 67.0 / 73.0, 35.0 / 36.0, 103.0 / 100.0, 12.0 / 11.0,
    37.0 / 32.0, 49.0 / 40.0, 48.0 / 37.0, 11.0 / 8.0, 67.0 / 46.0, 54.0 / 35.0,
};

// Generator output of each wheel in mV RMS, wheel 1 first.
constexpr std::array<float, kNumWheels> kOrlemFactoryTgMvRms {
    14.89f, 14.72f, 14.53f, 14.32f, 14.13f, 13.94f, 13.72f, 13.53f, 13.32f, 13.13f, 12.94f, 12.77f,
    5.3f, 5.16f, 5.06f, 4.95f, 4.81f, 4.7f, 4.6f, 4.46f, 4.35f, 4.24f, 4.1f, 4.0f,
    3.89f, 3.89f, 3.89f, 3.89f, 3.89f, 3.89f, 3.89f, 3.89f, 3.89f, 3.89f, 3.89f, 3.89f,
    3.96f, 4.03f, 4.14f, 4.24f, 4.31f, 4.38f, 4.49f, 4.6f, 4.67f, 4.74f, 4.84f, 4.95f,
    5.02f, 5.09f, 5.2f, 5.3f, 5.37f, 5.45f, 5.55f, 5.62f, 5.73f, 5.8f, 5.91f, 6.01f,
    6.08f, 6.15f, 6.26f, 6.33f, 6.44f, 6.51f, 6.61f, 6.68f, 6.79f, 6.86f, 6.97f, 7.04f,
    7.07f, 7.07f, 7.07f, 7.07f, 7.07f, 7.07f, 7.07f, 7.07f, 7.07f, 7.07f, 7.07f, 7.07f,
    7.07f, 6.97f, 6.82f, 6.72f, 6.61f, 6.47f, 6.36f,
};

// Measured deviation of each wheel's level in dB.
constexpr std::array<float, kNumWheels> kMeasuredWheelLevelTrimDb {
    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
    -1.59f, -1.22f, -1.96f, -2.37f, -1.97f, -1.67f, -1.38f, -1.75f, -1.96f, -1.59f, -1.43f, -1.19f,
    -0.92f, -1.13f, -2.02f, 1.23f, 1.92f, 0.81f, 1.48f, 0.85f, 0.61f, 1.23f, 0.01f, 3.65f,
    2.42f, 1.73f, 1.54f, 1.14f, 1.96f, 1.15f, 1.73f, 1.06f, 1.03f, 0.83f, 0.76f, 1.0f,
    -0.74f, 0.3f, 0.03f, -0.76f, -0.43f, -0.75f, -0.06f, -0.4f, -0.33f, -1.33f, -1.64f, -1.07f,
    1.02f, 0.26f, -0.5f, 2.54f, 2.76f, -1.21f, 2.17f, -1.64f, -0.1f, 0.8f, -0.74f, -0.7f,
    -1.43f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
};

// Measured 2nd, 3rd and 5th harmonic of each wheel in dB relative to its fundamental
// (the twelve bass wheels are not measured and use fixed amounts when rendered).
constexpr std::array<float, kNumWheels> kMeasuredWheelH2Db {
    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
    -12.5f, -13.5f, -12.0f, -13.8f, -16.5f, -15.2f, -17.2f, -18.5f, -15.5f, -18.1f, -18.2f, -19.3f,
    -21.4f, -25.5f, -20.7f, -24.4f, -24.3f, -24.5f, -23.4f, -27.1f, -26.9f, -27.6f, -25.3f, -28.4f,
    -31.2f, -32.9f, -33.9f, -33.1f, -33.4f, -34.3f, -33.7f, -36.5f, -33.0f, -35.8f, -32.7f, -36.2f,
    -40.2f, -44.8f, -41.0f, -45.2f, -44.4f, -45.1f, -51.0f, -54.6f, -47.7f, -53.1f, -44.6f, -49.6f,
    -46.7f, -50.7f, -48.1f, -46.8f, -45.3f, -48.6f, -43.0f, -45.8f, -45.0f, -50.8f, -46.4f, -50.6f,
    -46.3f, -46.3f, -46.3f, -46.3f, -46.3f, -46.3f, -46.3f, -46.3f, -46.3f, -46.3f, -46.3f, -46.3f,
    -46.3f, -46.3f, -46.3f, -46.3f, -46.3f, -46.3f, -46.3f,
};
constexpr std::array<float, kNumWheels> kMeasuredWheelH3Db {
    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
    -23.7f, -24.1f, -26.3f, -27.4f, -29.9f, -31.3f, -34.2f, -37.6f, -42.1f, -43.5f, -44.3f, -41.3f,
    -41.2f, -40.2f, -42.2f, -48.8f, -49.9f, -50.3f, -51.0f, -56.4f, -57.0f, -56.1f, -53.6f, -59.5f,
    -54.5f, -53.3f, -53.3f, -50.8f, -53.6f, -55.7f, -54.4f, -53.8f, -53.3f, -53.4f, -65.9f, -72.9f,
    -60.0f, -60.7f, -57.3f, -57.0f, -59.4f, -57.4f, -57.2f, -55.6f, -56.1f, -58.7f, -61.1f, -62.3f,
    -59.8f, -59.8f, -57.1f, -60.4f, -60.8f, -53.7f, -56.4f, -53.2f, -54.5f, -51.9f, -50.4f, -50.2f,
    -53.9f, -52.5f, -52.5f, -52.5f, -52.5f, -52.5f, -52.5f, -52.5f, -52.5f, -52.5f, -52.5f, -52.5f,
    -52.5f, -52.5f, -52.5f, -52.5f, -52.5f, -52.5f, -52.5f,
};
constexpr std::array<float, kNumWheels> kMeasuredWheelH5Db {
    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
    -51.3f, -48.0f, -45.3f, -45.3f, -46.1f, -47.8f, -48.4f, -50.6f, -52.3f, -53.1f, -53.1f, -52.1f,
    -52.1f, -52.8f, -52.9f, -53.8f, -53.8f, -54.2f, -55.2f, -55.8f, -56.3f, -57.1f, -57.5f, -57.5f,
    -57.5f, -57.9f, -59.4f, -60.6f, -61.1f, -63.6f, -64.8f, -64.9f, -65.8f, -66.5f, -66.8f, -67.2f,
    -67.2f, -65.7f, -64.5f, -65.6f, -63.4f, -65.0f, -65.0f, -65.7f, -66.6f, -65.7f, -65.5f, -65.4f,
    -63.9f, -64.8f, -64.8f, -74.5f, -76.0f, -78.3f, -80.1f, -80.8f, -81.5f, -83.3f, -83.6f, -84.3f,
    -86.1f, -83.4f, -83.4f, -83.4f, -83.4f, -83.4f, -83.4f, -83.4f, -83.4f, -83.4f, -83.4f, -83.4f,
    -83.4f, -83.4f, -83.4f, -83.4f, -83.4f, -83.4f, -83.4f,
};

// Linear gains of the three harmonic tables: row 0 = H2, 1 = H3, 2 = H5.
extern const std::array<std::array<double, kNumWheels>, 3> kMeasuredHarmonicGains;

// Wheel numbers (1..91) in the order of the 91 terminals of the four bakelite strips, then 0.
constexpr std::array<std::uint8_t, kNumWheels + 1> kBakeliteStripOrder {
    85, 42, 30, 78, 66, 18, 6, 54, 90, 35, 83, 71, 23, 11, 59, 47, 40, 28, 76, 64, 16, 4, 52, 88,
    33, 81, 69, 21, 9, 57, 45, 38, 26, 74, 62, 14, 2, 50, 86, 43, 31, 79, 67, 19, 7, 55, 91, 36,
    84, 72, 24, 12, 60, 48, 41, 29, 77, 65, 17, 5, 53, 89, 34, 82, 70, 22, 10, 58, 46, 39, 27, 75,
    63, 15, 3, 51, 87, 32, 80, 68, 20, 8, 56, 44, 37, 25, 73, 61, 13, 1, 49, 0
};

// Gear-ratio class of a wheel; the top seven wheels reuse classes 5..11.
constexpr int wheelNoteClass (int wheel) noexcept { return wheel < kFirstHighWheel ? wheel % kNumNoteClasses : wheel - 79; }
constexpr int wheelOctave (int wheel) noexcept { return wheel / kNumNoteClasses; }
constexpr int wheelTeeth (int wheel) noexcept { return wheel < kFirstHighWheel ? 2 << wheelOctave (wheel) : kHighWheelTeeth; }
constexpr double wheelNominalFrequency (int wheel) noexcept
{
    return wheelTeeth (wheel) * kSynchronousShaftHz * kTonewheelGearRatios[(std::size_t) wheelNoteClass (wheel)];
}
// The pitch a wheel sounds at a master tune: the tune scales the shaft, and with it every wheel alike.
constexpr double tunedWheelFrequency (double nominalHz, double tuneHz) noexcept { return nominalHz * tuneHz / kGearingTuneHz; }

// How strongly a wheel's output sags under the load of the contacts drawing from it: level / (1 + depth x drive).
constexpr float wheelLoadingDepth (int wheel) noexcept
{
    if (wheel <= 11) return 0.048f;
    if (wheel <= 42) return 0.076f;
    if (wheel <= 47) return 0.08f;
    return 0.082f + 0.0007f * (float) (wheel - 48);
}

// Factory output level of a wheel before tolerances and user trims (about 0.59 .. 1.44).
float factoryWheelBaseLevel (int wheel) noexcept;
} // namespace qrv
