/*
 * Switches the tribute console on and off and keeps the way back to the player's own settings.
 * Loading the registration first captures what it overwrites into tributeSnapshot, then writes the
 * house values; switching off with the registration gives the snapshot back, or falls to defaults
 * when none is valid. The cabinet's RC-3 flag moves with the mode, and the rotor speed swaps
 * between slow and stop to suit it. The capture has to run before the first of these writes, or it
 * would record tribute values.
 */
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// Speed indices swapped for one another when the RC-3 model goes on or off; any other index is
// left alone.
constexpr int kStop = 0;
constexpr int kSlow = 1;

// The house registration of the tribute console, in the order of PresetDrawbarSets::Set.
constexpr std::array<DrawbarSteps, PresetDrawbarSets::kNumSets> kTributeSets {{
    { 8, 8, 8, 8, 8, 8, 8, 8, 8 },
    { 8, 8, 8, 0, 0, 0, 0, 0, 8 },
    { 0, 0, 0, 8, 0, 8, 0, 0, 0 },
    { 8, 4, 8, 0, 0, 0, 0, 0, 0 },
}};

constexpr float kTributeChorusMixDepth = 0.64f;
constexpr float kTributeBassEqDb = 1.2f;
constexpr float kTributeTrebleEqDb = 1.5f;
constexpr float kTributeDirectDiBlend = 0.18f;
constexpr float kTributePercussionTrim = 0.78f;
constexpr float kTributeReverbMix = 0.14f;
constexpr float kTributeReverbDecay = 0.25f;

// Read from the parameter table at compile time, so the fallback without a snapshot follows the
// table's defaults.
constexpr float kDefaultPercNormalVolume = ParameterSet::kTable[(size_t) ParameterSet::indexOf ("percNormVol")].defaultValue;
constexpr float kDefaultPercSoftVolume = ParameterSet::kTable[(size_t) ParameterSet::indexOf ("percSoftVol")].defaultValue;

// The percussion trim spans the normal volume's range; soft percussion follows at half of it.
constexpr float kPercNormalMin = 0.2f;
// Added to the minimum, this puts a full trim at 0.2 + 1.4 = 1.6.
constexpr float kPercNormalSpan = 1.4f;
constexpr float kPercSoftMin = 0.1f;
constexpr float kPercSoftMax = 1.2f;
} // namespace

void NewProjectAudioProcessor::setKestroTributeMode (bool enable, bool applyPreset)
{
    const bool wasOn = kestroTributeMode.load (std::memory_order_relaxed);
    // Only the change from off to on captures: loading the registration again while the mode is on
    // must not replace the player's console with tribute values.
    if (enable && applyPreset && ! wasOn)
        captureTributeSnapshot();
    // Switching off without the registration, or when already off, drops the snapshot, so a later
    // restore can't bring back an outdated console.
    if (! enable && ! (applyPreset && wasOn))
        tributeSnapshot.valid = false;

    kestroTributeMode.store (enable, std::memory_order_relaxed);
    cabinet.modelRc3 = enable;

    if (! applyPreset)
        return;

    if (enable)
    {
        // The sets are rewritten before the keys are selected, since selecting, unlike storing, a
        // key moves the live drawbars.
        for (int s = 0; s < PresetDrawbarSets::kNumSets; ++s)
            presetSteps.assign (s, kTributeSets[(size_t) s]);
        selectUpperPresetKey (kPresetKeyB);
        selectLowerPresetKey (kPresetKeyB);

        setParamSteppedRT ("pedal16", 8.0f);
        setParamSteppedRT ("pedal8", 6.0f);
        setVibratoEnabled (true);
        setVibratoLowerEnabled (false);
        setVibratoModeIndex (5);
        setChorusMixDepth (kTributeChorusMixDepth);
        setPercussionEnabled (true);
        setPercussionSoft (true);
        setPercussionFast (true);
        setPercussionThirdHarmonic (true);
        setPercKeep9thMod (false);
        // These three are stored directly, not through a parameter id, so the snapshot holds them
        // in fields of their own.
        kestroBassEqDb.store (kTributeBassEqDb, std::memory_order_relaxed);
        kestroTrebleEqDb.store (kTributeTrebleEqDb, std::memory_order_relaxed);
        kestroDirectDiBlend.store (kTributeDirectDiBlend, std::memory_order_relaxed);
        setKestroPercVolumeTrim (kTributePercussionTrim);
        setReverbEnabled (true);
        setReverbMix (kTributeReverbMix);
        setReverbDecay (kTributeReverbDecay);
        setRotaryEnabled (true);
        // The RC-3 has no chorale speed: its slow position brakes the rotors.
        if (getRotarySpeedIndex() == kSlow)
            setRotarySpeedIndex (kStop);
        return;
    }

    // The restore brings back the captured rotor speed too, so it returns before the stop-to-slow
    // swap below. A snapshot serves once.
    if (tributeSnapshot.valid)
    {
        restoreTributeSnapshot();
        tributeSnapshot.valid = false;
        return;
    }

    // Reached when the mode came on without its registration, for instance. Drawbars, preset keys,
    // vibrato and reverb stay as they stand.
    setChorusMixDepth (kDefaultChorusMixDepth);
    kestroBassEqDb.store (0.0f, std::memory_order_relaxed);
    kestroTrebleEqDb.store (0.0f, std::memory_order_relaxed);
    kestroDirectDiBlend.store (0.0f, std::memory_order_relaxed);
    setPercNormalVolume (kDefaultPercNormalVolume);
    setPercSoftVolume (kDefaultPercSoftVolume);
    if (getRotarySpeedIndex() == kStop)
        setRotarySpeedIndex (kSlow);
}

void NewProjectAudioProcessor::captureTributeSnapshot()
{
    auto& snapshot = tributeSnapshot;
    for (int i = 0; i < TributeSnapshot::kNumParams; ++i)
    {
        const int index = ParameterSet::indexOf (TributeSnapshot::kParamIds[(size_t) i]);
        auto* raw = rawParam (index);
        // A parameter with no raw value is recorded at its table default, so the restore has a
        // value for each id.
        snapshot.rawValues[(size_t) i] = raw != nullptr ? raw->load() : ParameterSet::kTable[(size_t) index].defaultValue;
    }
    for (int s = 0; s < PresetDrawbarSets::kNumSets; ++s)
        for (int i = 0; i < qrv::kNumDrawbars; ++i)
            snapshot.sets[(size_t) s][(size_t) i] = presetSteps.get (s, i);
    snapshot.upperPresetKey = upperPresetKey.load();
    snapshot.lowerPresetKey = lowerPresetKey.load();
    snapshot.chorusMixDepth = chorusMixDepth.load();
    snapshot.bassEqDb = kestroBassEqDb.load();
    snapshot.trebleEqDb = kestroTrebleEqDb.load();
    snapshot.directDiBlend = kestroDirectDiBlend.load();
    snapshot.modelRc3 = cabinet.modelRc3;
    // Set last, once the fields are filled.
    snapshot.valid = true;
}

void NewProjectAudioProcessor::restoreTributeSnapshot()
{
    const auto& snapshot = tributeSnapshot;
    for (int s = 0; s < PresetDrawbarSets::kNumSets; ++s)
        presetSteps.assign (s, snapshot.sets[(size_t) s]);
    // The keys are stored, not selected: the live drawbars come back with the parameters below,
    // as they were, even where they had been moved away from their set.
    upperPresetKey.store (snapshot.upperPresetKey);
    lowerPresetKey.store (snapshot.lowerPresetKey);
    for (int i = 0; i < TributeSnapshot::kNumParams; ++i)
        setParamSteppedRT (TributeSnapshot::kParamIds[(size_t) i], snapshot.rawValues[(size_t) i]);
    setChorusMixDepth (snapshot.chorusMixDepth);
    kestroBassEqDb.store (snapshot.bassEqDb);
    kestroTrebleEqDb.store (snapshot.trebleEqDb);
    kestroDirectDiBlend.store (snapshot.directDiBlend);
    // Overrides the false that setKestroTributeMode has just stored, so an RC-3 model chosen
    // before the mode comes back.
    cabinet.modelRc3 = snapshot.modelRc3;
}

// Changes the cabinet model without touching the tribute flag or snapshot. Slow becomes stop on
// the way in and stop becomes slow on the way out; a fast rotor keeps its speed.
void NewProjectAudioProcessor::setKestroRc3RotaryMode (bool on)
{
    cabinet.modelRc3 = on;
    const int speed = getRotarySpeedIndex();
    if (on && speed == kSlow)
        setRotarySpeedIndex (kStop);
    else if (! on && speed == kStop)
        setRotarySpeedIndex (kSlow);
}

void NewProjectAudioProcessor::setKestroPercVolumeTrim (float trim) noexcept
{
    // NaN would pass through the comparisons below and reach both parameters.
    if (! std::isfinite (trim))
        return;
    // A trim of 0.78 gives 0.2 + 1.4 * 0.78 = 1.292, and soft percussion half of that, 0.646.
    const float normal = trim < 0.0f ? kPercNormalMin : kPercNormalMin + kPercNormalSpan * std::min (trim, 1.0f);
    const float soft = std::clamp (0.5f * normal, kPercSoftMin, kPercSoftMax);
    setParamSteppedRT ("percNormVol", normal);
    setParamSteppedRT ("percSoftVol", soft);
}

float NewProjectAudioProcessor::getKestroPercVolumeTrim() const noexcept
{
    // Inverts the trim from the normal volume alone: 1.292 reads back as 0.78, and a volume under
    // 0.2 reads as 0.
    return std::clamp ((getPercNormalVolume() - kPercNormalMin) / kPercNormalSpan, 0.0f, 1.0f);
}

void NewProjectAudioProcessor::setChorusMixDepth (float depth)
{
    // std::clamp hands NaN back unchanged, so it is turned away first and the previous depth
    // stays.
    if (! std::isfinite (depth))
        return;
    const float d = std::clamp (depth, 0.0f, 1.0f);
    // The parameter push copies it into the vibrato at the next block: the audio thread is its only writer there.
    chorusMixDepth.store (d, std::memory_order_relaxed);
}
