#include "engine/TonewheelEngine.h"

#include "engine/VoicingPresets.h"

#include <algorithm>
#include <cmath>

namespace qrv
{
namespace
{
bool validWheel (int wheel) noexcept { return wheel >= 0 && wheel < kNumWheels; }

float dbToGain (float dB) noexcept { return std::pow (10.0f, dB / 20.0f); }
} // namespace

void TonewheelEngine::setWheelUserTrimDb (int wheel, float dB)
{
    // A non-finite trim (a damaged calibration file) would silence the whole generator with NaNs.
    if (! validWheel (wheel) || ! std::isfinite (dB)) return;
    const float clamped = std::clamp (dB, kWheelTrimMinDb, kWheelTrimMaxDb);
    // dB first: the audio thread reads only the gain, the message thread shows the dB.
    wheelUserTrimDb[(size_t) wheel] = clamped;
    wheelUserTrimGain[(size_t) wheel] = dbToGain (clamped);
    luthierVoicingPreset = kCustomVoicingPreset;
}

float TonewheelEngine::getWheelUserTrimDb (int wheel) const
{
    return validWheel (wheel) ? wheelUserTrimDb[(size_t) wheel] : 0.0f;
}

void TonewheelEngine::setWheelUserHarmonicScales (int wheel, float h2, float h3)
{
    if (! validWheel (wheel) || ! std::isfinite (h2) || ! std::isfinite (h3)) return;
    wheelUserH2Scale[(size_t) wheel] = std::clamp (h2, 0.0f, kWheelHarmonicScaleMax);
    wheelUserH3Scale[(size_t) wheel] = std::clamp (h3, 0.0f, kWheelHarmonicScaleMax);
    luthierVoicingPreset = kCustomVoicingPreset;
}

void TonewheelEngine::setWheelUserH2Scale (int wheel, float h2)
{
    setWheelUserHarmonicScales (wheel, h2, getWheelUserH3Scale (wheel));
}

void TonewheelEngine::setWheelUserH3Scale (int wheel, float h3)
{
    setWheelUserHarmonicScales (wheel, getWheelUserH2Scale (wheel), h3);
}

float TonewheelEngine::getWheelUserH2Scale (int wheel) const
{
    return validWheel (wheel) ? wheelUserH2Scale[(size_t) wheel] : 1.0f;
}

float TonewheelEngine::getWheelUserH3Scale (int wheel) const
{
    return validWheel (wheel) ? wheelUserH3Scale[(size_t) wheel] : 1.0f;
}

void TonewheelEngine::applyLuthierVoicingPreset (int preset)
{
    const int p = std::clamp (preset, 0, kNumVoicingPresets - 1);
    for (size_t i = 0; i < (size_t) kNumWheels; ++i)
    {
        const WheelVoicing v = voicingPresetWheel (p, (int) i, wheelBaseLevel[i]);
        wheelUserTrimDb[i] = v.trimDb;
        wheelUserTrimGain[i] = dbToGain (v.trimDb);
        wheelUserH2Scale[i] = v.h2Scale;
        wheelUserH3Scale[i] = v.h3Scale;
    }
    // Tested on the argument as given: only an explicit flat preset switches the tolerances off.
    factoryTolerance = preset != kFlatLabVoicingPreset;
    luthierVoicingPreset = p;
}
} // namespace qrv
