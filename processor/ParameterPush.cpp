/*
 * Copies the current parameter values into the tone engine, vibrato, reverb and cabinet. Parameter
 * positions are looked up by ID at compile time, and static_asserts stop the build when an ID is
 * undeclared or the drawbars are not consecutive, so the push can index the table without
 * searching. Raw values pass through readRaw, which makes missing and non-finite ones absent;
 * small lambdas then threshold, round or clamp them. The upper preset key, the chorus depth and
 * the mono flag come from processor atomics instead and alter what is pushed.
 */
#include "processor/PluginProcessor.h"

#include "engine/WheelTables.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
// Positions of each manual's first drawbar; the push reads drawbar i at first + i.
constexpr int kUpperDrawbarsFirst = ParameterSet::indexOf ("drawbar16");
constexpr int kLowerDrawbarsFirst = ParameterSet::indexOf ("lowerDrawbar16");

// Requires entry i of both ID lists at position first + i. A parameter inserted between two
// drawbars would otherwise feed one drawbar's value to another; here it stops the build.
constexpr bool drawbarsAreConsecutive()
{
    for (int i = 0; i < qrv::kNumDrawbars; ++i)
        if (ParameterSet::indexOf (ParameterSet::kDrawbarParamIds[(size_t) i]) != kUpperDrawbarsFirst + i
            || ParameterSet::indexOf (ParameterSet::kLowerDrawbarParamIds[(size_t) i]) != kLowerDrawbarsFirst + i)
            return false;
    return true;
}
static_assert (drawbarsAreConsecutive(), "the drawbar loop below indexes the raw values by position");

// Declaration positions of the pushed parameters, resolved at compile time.
namespace Pos
{
constexpr int pedal16 = ParameterSet::indexOf ("pedal16");
constexpr int pedal8 = ParameterSet::indexOf ("pedal8");
constexpr int keyClick = ParameterSet::indexOf ("keyClick");
constexpr int clickColor = ParameterSet::indexOf ("clickColor");
constexpr int clickScrub = ParameterSet::indexOf ("clickScrub");
constexpr int clickRelease = ParameterSet::indexOf ("clickRelease");
constexpr int velToClick = ParameterSet::indexOf ("velToClick");
constexpr int leakage = ParameterSet::indexOf ("leakage");
constexpr int leakTone = ParameterSet::indexOf ("leakTone");
constexpr int leakFloor = ParameterSet::indexOf ("leakFloor");
constexpr int leakSpread = ParameterSet::indexOf ("leakSpread");
constexpr int masterTune = ParameterSet::indexOf ("masterTune");
constexpr int warmth = ParameterSet::indexOf ("warmth");
constexpr int vibratoEnabled = ParameterSet::indexOf ("vibratoEnabled");
constexpr int vibratoLowerEnabled = ParameterSet::indexOf ("vibratoLowerEnabled");
constexpr int pedalDryMod = ParameterSet::indexOf ("pedalDryMod");
constexpr int percEnabled = ParameterSet::indexOf ("percEnabled");
constexpr int percSoft = ParameterSet::indexOf ("percSoft");
constexpr int percFast = ParameterSet::indexOf ("percFast");
constexpr int percThird = ParameterSet::indexOf ("percThird");
constexpr int percNormVol = ParameterSet::indexOf ("percNormVol");
constexpr int percSoftVol = ParameterSet::indexOf ("percSoftVol");
constexpr int percCutoff = ParameterSet::indexOf ("percCutoff");
constexpr int percNoDropMod = ParameterSet::indexOf ("percNoDropMod");
constexpr int percKeep9thMod = ParameterSet::indexOf ("percKeep9thMod");
constexpr int vibratoMode = ParameterSet::indexOf ("vibratoMode");
constexpr int capacitorEra = ParameterSet::indexOf ("capacitorEra");
constexpr int reverbEnabled = ParameterSet::indexOf ("reverbEnabled");
constexpr int reverbStationaryAux = ParameterSet::indexOf ("reverbStationaryAux");
constexpr int reverbMix = ParameterSet::indexOf ("reverbMix");
constexpr int reverbDecay = ParameterSet::indexOf ("reverbDecay");
constexpr int rotaryEnabled = ParameterSet::indexOf ("rotaryEnabled");
constexpr int rotarySpeed = ParameterSet::indexOf ("rotarySpeed");
constexpr int rotaryDiffuser = ParameterSet::indexOf ("rotaryDiffuser");
constexpr int rotaryPulley = ParameterSet::indexOf ("rotaryPulley");
constexpr int rotaryModelRc2 = ParameterSet::indexOf ("rotaryModelRc2");
constexpr int rotaryRoomType = ParameterSet::indexOf ("rotaryRoomType");
constexpr int rotaryPlacement = ParameterSet::indexOf ("rotaryPlacement");
constexpr int rotaryRoomAmount = ParameterSet::indexOf ("rotaryRoomAmount");
constexpr int rotaryDrive = ParameterSet::indexOf ("rotaryDrive");
constexpr int rotarySpread = ParameterSet::indexOf ("rotarySpread");

// A position left out of this list still compiles but escapes the check for undeclared IDs, so a
// new constant above has to be added here too.
constexpr int all[] = { pedal16, pedal8, keyClick, clickColor, clickScrub, clickRelease, velToClick, leakage, leakTone,
                        leakFloor, leakSpread, masterTune, warmth, vibratoEnabled, vibratoLowerEnabled, pedalDryMod,
                        percEnabled, percSoft, percFast, percThird, percNormVol, percSoftVol, percCutoff, percNoDropMod,
                        percKeep9thMod, vibratoMode, capacitorEra, reverbEnabled, reverbStationaryAux, reverbMix,
                        reverbDecay, rotaryEnabled, rotarySpeed, rotaryDiffuser, rotaryPulley, rotaryModelRc2,
                        rotaryRoomType, rotaryPlacement, rotaryRoomAmount, rotaryDrive, rotarySpread };
constexpr bool allDeclared()
{
    for (int p : all)
        if (p < 0)
            return false;
    // Checking the two first positions is enough, because the drawbars that follow are already
    // proven consecutive.
    return kUpperDrawbarsFirst >= 0 && kLowerDrawbarsFirst >= 0;
}
static_assert (allDeclared(), "every pushed ID is in the parameter table");
} // namespace Pos

using Raw = std::optional<float>;

// A missing parameter and a non-finite value (a host or a damaged state writing NaN) both read as
// absent, so the target keeps its value or takes the parameter's default and no NaN reaches the sound.
Raw readRaw (const std::atomic<float>* raw) noexcept
{
    if (raw == nullptr)
        return std::nullopt;
    const float value = raw->load (std::memory_order_relaxed);
    return std::isfinite (value) ? Raw (value) : std::nullopt;
}

// There is no bounds check: the position must be one that allDeclared covers, since a negative one
// would turn into a huge index in the cast.
const ParameterSet::Entry& entryAt (int position) noexcept { return ParameterSet::kTable[(size_t) position]; }

// Nearest integer, halves away from zero, clamped; the value is bounded first so lround cannot overflow.
int nearestIn (float value, int lo, int hi) noexcept
{
    // The margin of one on each side keeps the cast to int in range and leaves the last clamp to
    // decide: for 0..8, a value of 1e20 becomes 9 here and 8 on return.
    const float bounded = std::clamp (value, (float) lo - 1.0f, (float) hi + 1.0f);
    // Stepped parameters hold whole values: those need no rounding call, pushed after every MIDI batch.
    const int whole = (int) bounded;
    // Truncation equals the value only for whole numbers: 3.0 returns 3 here, while 2.5 truncates
    // to 2, fails the test and is rounded to 3 by lround.
    if ((float) whole == bounded)
        return std::clamp (whole, lo, hi);
    return std::clamp ((int) std::lround (bounded), lo, hi);
}
} // namespace

// Pushes every value again on each call, changed or not, so the setters used here are called
// repeatedly with equal arguments.
void NewProjectAudioProcessor::updateDrawbarsFromParameters() noexcept
{
    // Each call is a separate relaxed load, so two parameters changed together may arrive in
    // different pushes.
    const auto raw = [this] (int position) { return readRaw (rawParam (position)); };
    // Switches are on from 0.5; choices and steps take the nearest index in range; levels are clamped
    // to the parameter's range. A value that is absent gives the default or leaves the target alone.
    const auto toggle = [&raw] (int position) {
        // Always yields a state: an absent switch takes the table default, tested against the same
        // 0.5.
        const Raw value = raw (position);
        return value ? *value >= 0.5f : entryAt (position).defaultValue >= 0.5f;
    };
    const auto choice = [&raw] (int position) {
        const auto& entry = entryAt (position);
        const Raw value = raw (position);
        return value ? nearestIn (*value, (int) entry.minValue, (int) entry.maxValue) : (int) entry.defaultValue;
    };
    const auto clampInto = [&raw] (float& target, int position) {
        // Only a present value is written, so an absent one leaves the target at its last level
        // instead of jumping to the default.
        if (const Raw value = raw (position))
            target = std::clamp (*value, entryAt (position).minValue, entryAt (position).maxValue);
    };

    for (int i = 0; i < qrv::kNumDrawbars; ++i)
    {
        // An absent drawbar keeps the step it had; both manuals are handled separately, so one
        // missing value does not hold back the other.
        if (const Raw upper = raw (kUpperDrawbarsFirst + i))
            engine.setDrawbarStep (i, nearestIn (*upper, 0, qrv::kMaxDrawbarStep));
        if (const Raw lower = raw (kLowerDrawbarsFirst + i))
            engine.setLowerDrawbarStep (i, nearestIn (*lower, 0, qrv::kMaxDrawbarStep));
    }
    // One call sets both pedal drawbars, so neither can be left alone; an absent one falls back to
    // its default.
    engine.setPedalDrawbarSteps (choice (Pos::pedal16), choice (Pos::pedal8));

    clampInto (engine.keyClickLevel, Pos::keyClick);
    clampInto (engine.clickColor, Pos::clickColor);
    clampInto (engine.clickScrub, Pos::clickScrub);
    clampInto (engine.clickRelease, Pos::clickRelease);
    clampInto (engine.velToClick, Pos::velToClick);
    clampInto (engine.leakageLevel, Pos::leakage);
    clampInto (engine.leakageTone, Pos::leakTone);
    clampInto (engine.leakageFloor, Pos::leakFloor);
    clampInto (engine.leakageSpread, Pos::leakSpread);

    // The tuning is atomic, so clampInto works on a local copy that is stored back. Starting from
    // the stored value matters because clampInto reads the parameter again: if that read is
    // absent, the old tuning stays and the ratio still matches it.
    if (raw (Pos::masterTune))
    {
        float tuneHz = engine.masterTuneHz.load (std::memory_order_relaxed);
        clampInto (tuneHz, Pos::masterTune);
        engine.masterTuneHz.store (tuneHz, std::memory_order_relaxed);
        // Must follow the clamp, so that the ratio and the stored frequency agree; a tuning equal
        // to kGearingTuneHz gives exactly 1.0.
        engine.tuningRatio = (double) tuneHz / qrv::kGearingTuneHz;  // the gearing's A; "masterTune" scales every wheel from there
    }
    clampInto (engine.warmth, Pos::warmth);

    // Kept in locals because they serve twice: as the routing switch of each manual and, combined
    // below, as the switch of the shared vibrato.
    const bool upperVibrato = toggle (Pos::vibratoEnabled);
    const bool lowerVibrato = toggle (Pos::vibratoLowerEnabled);
    engine.upperVibratoEnabled = upperVibrato;
    engine.lowerVibratoEnabled = lowerVibrato;
    engine.pedalDryMod = toggle (Pos::pedalDryMod);

    // Percussion is wired through the B preset key: on any other upper key it cannot sound.
    engine.percussionEnabled = toggle (Pos::percEnabled)
                               && upperPresetKey.load (std::memory_order_relaxed) == kPresetKeyB;
    engine.percussionSoft = toggle (Pos::percSoft);
    engine.setPercussionFastDecay (toggle (Pos::percFast));
    engine.percussionThird = toggle (Pos::percThird);
    clampInto (engine.percussionNormalVolume, Pos::percNormVol);
    clampInto (engine.percussionSoftVolume, Pos::percSoftVol);
    // Handed over as read: finite, but not clamped here, unlike the levels that go through
    // clampInto.
    if (const Raw cutoff = raw (Pos::percCutoff))
        engine.setPercCutoffDecay (*cutoff);
    engine.percNoDropMod = toggle (Pos::percNoDropMod);
    engine.percKeep9thMod = toggle (Pos::percKeep9thMod);

    // Either manual is enough to switch the vibrato on; it goes off only when both are off.
    vibrato.enabled = upperVibrato || lowerVibrato;
    vibrato.mode = choice (Pos::vibratoMode);
    const float chorusDepth = chorusMixDepth.load (std::memory_order_relaxed);
    // This depth does not come through readRaw, so it needs its own test: std::clamp would pass a
    // NaN straight through. A non-finite depth keeps the previous mix.
    if (std::isfinite (chorusDepth))
        vibrato.chorusMix = std::clamp (chorusDepth, 0.0f, 1.0f);
    vibrato.capacitorEra = choice (Pos::capacitorEra);

    reverb.enabled = toggle (Pos::reverbEnabled);
    // OutputStage::processSlice reads the same parameter directly, with the same 0.5 threshold, to
    // choose between the in-line reverb and the send and return. Changing the threshold in one
    // place would make the two disagree.
    reverb.stationaryAux.store (toggle (Pos::reverbStationaryAux), std::memory_order_relaxed);
    if (const Raw mix = raw (Pos::reverbMix))
        reverb.setMix (*mix);
    if (const Raw decay = raw (Pos::reverbDecay))
        reverb.setDecay (*decay);

    cabinet.enabled = toggle (Pos::rotaryEnabled);
    cabinet.speedMode = choice (Pos::rotarySpeed);
    cabinet.diffuser = toggle (Pos::rotaryDiffuser);
    cabinet.pulley = choice (Pos::rotaryPulley);
    cabinet.modelRc2 = toggle (Pos::rotaryModelRc2);
    cabinet.setRoomType (choice (Pos::rotaryRoomType));
    cabinet.setCabinetPlacement (choice (Pos::rotaryPlacement));
    if (const Raw amount = raw (Pos::rotaryRoomAmount))
        cabinet.setRoomAmount (*amount);
    if (const Raw drive = raw (Pos::rotaryDrive))
        cabinet.setAmpDrive (*drive);
    // A mono output puts both microphones at one position.
    if (const Raw spread = raw (Pos::rotarySpread))
        cabinet.setMicSpread (monoOutputMode.load (std::memory_order_relaxed) ? 0.0f : *spread);
}
