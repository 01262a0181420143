/*
 * Edits the per-wheel trim and harmonic scales. A setter takes the recursive lock, changes the
 * edited copy in `wheelVoicing`, mirrors the wheel into relaxed atomics, marks the preset as
 * custom and publishes; loading a preset does the same for the whole generator but records its own
 * number. The getters read only the atomics, so they never wait for the lock. A VoicingEditBatch
 * holds publication back until the outermost batch ends.
 */
#include "engine/TonewheelEngine.h"

#include "engine/VoicingPresets.h"

#include <algorithm>
#include <cmath>

namespace qrv
{
namespace
{
bool validWheel (int wheel) noexcept { return wheel >= 0 && wheel < kNumWheels; }

// Amplitude decibels: 20 dB gives 10, -6 dB about 0.501.
float dbToGain (float dB) noexcept { return std::pow (10.0f, dB / 20.0f); }
} // namespace

TonewheelEngine::VoicingEditBatch::VoicingEditBatch (TonewheelEngine& owner) : engine (owner), hold (owner.voicingEditLock)
{
    // The lock stays held for the batch's whole life; being recursive, it still lets setters and
    // nested batches run on the same thread.
    ++engine.voicingBatchDepth;
}

TonewheelEngine::VoicingEditBatch::~VoicingEditBatch()
{
    // Only the outermost batch publishes. The destructor body runs before `hold` is destroyed, so
    // this still happens under the lock.
    if (--engine.voicingBatchDepth == 0)
        engine.publishWheelVoicing();
}

void TonewheelEngine::publishWheelVoicing() noexcept
{
    if (voicingBatchDepth == 0)
        wheelVoicing.publish();
}

void TonewheelEngine::mirrorEditedWheel (int wheel) noexcept
{
    // Reads back the edited copy, so call it after the change and under the lock.
    const auto& voicing = wheelVoicing.edited();
    const auto w = (size_t) wheel;
    editedTrimDb[w].store (voicing.trimDb[w], std::memory_order_relaxed);
    editedH2Scale[w].store (voicing.h2Scale[w], std::memory_order_relaxed);
    editedH3Scale[w].store (voicing.h3Scale[w], std::memory_order_relaxed);
}

void TonewheelEngine::setWheelUserTrimDb (int wheel, float dB)
{
    // A non-finite trim (a damaged calibration file) would silence the whole generator with NaNs.
    if (! validWheel (wheel) || ! std::isfinite (dB)) return;
    const float clamped = std::clamp (dB, kWheelTrimMinDb, kWheelTrimMaxDb);
    const std::lock_guard<std::recursive_mutex> lock (voicingEditLock);
    auto& voicing = wheelVoicing.edit();
    voicing.trimDb[(size_t) wheel] = clamped;
    // The gain comes from the clamped value, so it agrees with the stored decibels.
    voicing.trimGain[(size_t) wheel] = dbToGain (clamped);
    mirrorEditedWheel (wheel);
    luthierVoicingPreset = kCustomVoicingPreset;
    publishWheelVoicing();
}

float TonewheelEngine::getWheelUserTrimDb (int wheel) const
{
    return validWheel (wheel) ? editedTrimDb[(size_t) wheel].load (std::memory_order_relaxed) : 0.0f;
}

void TonewheelEngine::setWheelUserHarmonicScales (int wheel, float h2, float h3)
{
    if (! validWheel (wheel) || ! std::isfinite (h2) || ! std::isfinite (h3)) return;
    const std::lock_guard<std::recursive_mutex> lock (voicingEditLock);
    auto& voicing = wheelVoicing.edit();
    voicing.h2Scale[(size_t) wheel] = std::clamp (h2, 0.0f, kWheelHarmonicScaleMax);
    voicing.h3Scale[(size_t) wheel] = std::clamp (h3, 0.0f, kWheelHarmonicScaleMax);
    mirrorEditedWheel (wheel);
    luthierVoicingPreset = kCustomVoicingPreset;
    publishWheelVoicing();
}

void TonewheelEngine::setWheelUserH2Scale (int wheel, float h2)
{
    // H3 passes through unchanged. A bad wheel index reads as 1 here and is then rejected by the
    // pair setter.
    setWheelUserHarmonicScales (wheel, h2, getWheelUserH3Scale (wheel));
}

void TonewheelEngine::setWheelUserH3Scale (int wheel, float h3)
{
    setWheelUserHarmonicScales (wheel, getWheelUserH2Scale (wheel), h3);
}

float TonewheelEngine::getWheelUserH2Scale (int wheel) const
{
    return validWheel (wheel) ? editedH2Scale[(size_t) wheel].load (std::memory_order_relaxed) : 1.0f;
}

float TonewheelEngine::getWheelUserH3Scale (int wheel) const
{
    return validWheel (wheel) ? editedH3Scale[(size_t) wheel].load (std::memory_order_relaxed) : 1.0f;
}

void TonewheelEngine::applyLuthierVoicingPreset (int preset)
{
    // Out-of-range numbers load the nearest preset: -1 loads preset 0.
    const int p = std::clamp (preset, 0, kNumVoicingPresets - 1);
    const std::lock_guard<std::recursive_mutex> lock (voicingEditLock);
    auto& voicing = wheelVoicing.edit();
    // Each wheel's three values are overwritten, so earlier single-wheel edits do not survive a
    // preset.
    for (size_t i = 0; i < (size_t) kNumWheels; ++i)
    {
        const WheelVoicing v = voicingPresetWheel (p, (int) i, wheelBaseLevel[i]);
        voicing.trimDb[i] = v.trimDb;
        voicing.trimGain[i] = dbToGain (v.trimDb);
        voicing.h2Scale[i] = v.h2Scale;
        voicing.h3Scale[i] = v.h3Scale;
        mirrorEditedWheel ((int) i);
    }
    // Tested on the argument as given: only an explicit flat preset switches the tolerances off.
    factoryTolerance = preset != kFlatLabVoicingPreset;
    luthierVoicingPreset = p;
    publishWheelVoicing();
}
} // namespace qrv
