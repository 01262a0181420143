/*
 * Connects the controls of the deck's views to the sound by filling each view's callback slots.
 * Many slots hand their value straight to a processor setter; others clamp it first, or switch on
 * the effect whose control was moved. Tab changes and the selected wheel stay in the deck, while
 * edits of a wheel's voicing go to the engine and mark it as custom. bindInteractiveCallbacks has
 * to run before the controls can have these effects.
 */
#include "ui3d/deck/OpenLid3DDeckComponent.h"

#include <algorithm>

#include "engine/CabinetTables.h"
#include "engine/ParameterTable.h"
#include "engine/ScannerTables.h"
#include "engine/VoicingPresets.h"
#include "processor/PluginProcessor.h"
#include "ui/controls/VoicingConditionTable.h"

namespace qrv::ui3d
{
namespace
{
// The console view's assemblies 1..6 (generator, scanner, preamp, reverb, cabinet, keys) as tabs.
constexpr std::array<ViewTab, 6> kModuleTabs { ViewTab::Tonewheels, ViewTab::Scanner, ViewTab::Preamp,
                                               ViewTab::Reverb,     ViewTab::Rotary,  ViewTab::KeyClick };

// Below this mix a reverb drag does not switch the reverb on: the bar was only touched.
constexpr float kReverbAudibleMix = 0.005f;

// The TP-91 view's one percussion volume bar drives both volumes, the soft one at half.
constexpr const auto& kPercNormVol = ParameterSet::kEntry<ParameterSet::indexOf ("percNormVol")>;
constexpr const auto& kPercSoftVol = ParameterSet::kEntry<ParameterSet::indexOf ("percSoftVol")>;

constexpr int kFastRotorSpeed = 2;  // speeds 0 stop, 1 slow, 2 fast

// Turns whatever number a view reports into an existing wheel: -1 becomes 0, and kNumWheels
// becomes the last wheel.
int clampWheel (int wheel)
{
    return std::clamp (wheel, 0, kNumWheels - 1);
}
} // namespace

// The old status text is cleared before the condition is applied, so it does not linger beside the
// new voicing. An index out of range picks the nearest condition instead of being refused.
void OpenLid3DDeckComponent::applyVoicingConditionProfile (int index)
{
    statusMessage.clear();
    applyVoicingCondition (processor, std::clamp (index, 0, kNumVoicingConditions - 1));
}

// Every slot holds only the deck: the views are the deck's members, so it outlives every call.
void OpenLid3DDeckComponent::bindInteractiveCallbacks()
{
    consoleView.onInspectModule = [this] (int module)
    {
        // Modules count from 1 and the table from 0, so module 3 opens kModuleTabs[2], the preamp.
        // A number outside the table is ignored and not clamped, since clamping would open a tab
        // that was not asked for.
        if (module >= 1 && module <= (int) kModuleTabs.size())
            setViewTab (kModuleTabs[(size_t) (module - 1)]);
    };

    tonewheelView.onWheelSelected = [this] (int wheel) { selectedWheel = clampWheel (wheel); };
    // An edit of one wheel's voicing selects that wheel and leaves the factory voicings.
    const auto editWheel = [this] (int wheel, auto edit)
    {
        // Clamped once, and the same w serves the selection and the edit, so both always mean the
        // same wheel.
        const int w = clampWheel (wheel);
        selectedWheel = w;
        edit (processor.engine, w);
        processor.engine.luthierVoicingPreset = kCustomVoicingPreset;
    };
    // editWheel is a local, so each slot holds a copy of it; a reference would dangle as soon as
    // this function returned. The copy carries nothing but the deck's pointer.
    tonewheelView.onWheelTrimChanged = [editWheel] (int wheel, float dB)
    {
        editWheel (wheel, [dB] (auto& engine, int w) { engine.setWheelUserTrimDb (w, std::clamp (dB, kWheelTrimMinDb, kWheelTrimMaxDb)); });
    };
    tonewheelView.onWheelH2Changed = [editWheel] (int wheel, float scale)
    {
        // The engine takes both harmonic scales in one call, so the third's present value is read
        // back and passed in again. Otherwise moving one control would overwrite the other's
        // setting. The slot for the third harmonic does the same with the second.
        editWheel (wheel, [scale] (auto& engine, int w)
                   { engine.setWheelUserHarmonicScales (w, std::clamp (scale, 0.0f, kWheelHarmonicScaleMax), engine.getWheelUserH3Scale (w)); });
    };
    tonewheelView.onWheelH3Changed = [editWheel] (int wheel, float scale)
    {
        editWheel (wheel, [scale] (auto& engine, int w)
                   { engine.setWheelUserHarmonicScales (w, engine.getWheelUserH2Scale (w), std::clamp (scale, 0.0f, kWheelHarmonicScaleMax)); });
    };
    tonewheelView.onVoicingConditionSelected = [this] (int index) { applyVoicingConditionProfile (index); };
    tonewheelView.onLoadCalibrationRequested = [this] { launchLoadCalibrationDialog(); };
    tonewheelView.onSaveCalibrationRequested = [this] { launchSaveCalibrationDialog(); };

    // These slots apply no limits of their own: the value reaches the setter just as the view sent
    // it.
    keyClickView.onKeyClickLevelChanged = [this] (float v) { processor.setKeyClickLevel (v); };
    keyClickView.onClickColorChanged = [this] (float v) { processor.setClickColor (v); };
    keyClickView.onClickScrubChanged = [this] (float v) { processor.setClickScrub (v); };
    keyClickView.onClickReleaseChanged = [this] (float v) { processor.setClickRelease (v); };
    keyClickView.onVelToClickChanged = [this] (float v) { processor.setVelToClick (v); };
    keyClickView.onAuditionKey = [this] (int note, float velocity, bool down) { processor.triggerKeyClickSoloAudition (note, velocity, down); };

    // Key click level and scrub can be set from two views. Both lead to the same setters, so the
    // processor has one value for each and the last change wins.
    tonewheelView.onKeyClickLevelChanged = [this] (float v) { processor.setKeyClickLevel (v); };
    tonewheelView.onClickScrubChanged = [this] (float v) { processor.setClickScrub (v); };
    tonewheelView.onLeakageLevelChanged = [this] (float v) { processor.setLeakageLevel (v); };
    tonewheelView.onMasterTuneChanged = [this] (float hz)
    {
        // The setter goes first, so that the reload can pick up the new tuning if the engine has
        // already published it.
        processor.setMasterTuneHz (hz);
        // Whatever the engine has published so far; the first tick after its next block reloads again.
        reloadWheelCaches (processor.engine.masterTuneHz.load (std::memory_order_relaxed));
    };

    scannerView.onVibratoModeSelected = [this] (int mode)
    {
        // The mode is set before vibrato is switched on, so it starts in the chosen one. The
        // switch is touched only when both manuals are off, and then it is the upper one that
        // comes on; a player using vibrato on the lower manual alone keeps it that way.
        processor.setVibratoModeIndex (std::clamp (mode, 0, kVibratoModes - 1));
        if (! processor.isVibratoEnabled() && ! processor.isVibratoLowerEnabled())
            processor.setVibratoEnabled (true);
    };
    scannerView.onCapacitorEraSelected = [this] (int era) { processor.setCapacitorEra (era); };
    scannerView.onUpperVibratoToggled = [this] (bool on) { processor.setVibratoEnabled (on); };
    scannerView.onLowerVibratoToggled = [this] (bool on) { processor.setVibratoLowerEnabled (on); };
    scannerView.onChorusMixChanged = [this] (float mix) { processor.setChorusMixDepth (mix); };

    preampView.onPreampDriveChanged = [this] (float v) { processor.setPreampDrive (v); };
    preampView.onPreampWarmthChanged = [this] (float v) { processor.setPreampWarmth (v); };
    preampView.onPreampToneChanged = [this] (float v) { processor.setPreampTone (v); };
    preampView.onTubeAgeModeSelected = [this] (int mode) { processor.setPreampTubeAgeMode (mode); };
    preampView.onPedalDryModToggled = [this] (bool on) { processor.setPedalDryMod (on); };
    preampView.onPercussionToggled = [this] (bool on) { processor.setPercussionEnabled (on); };
    preampView.onPercussionSoftToggled = [this] (bool on) { processor.setPercussionSoft (on); };
    preampView.onPercussionFastToggled = [this] (bool on) { processor.setPercussionFast (on); };
    preampView.onPercussionThirdToggled = [this] (bool on) { processor.setPercussionThirdHarmonic (on); };
    preampView.onPercNoDropModToggled = [this] (bool on) { processor.setPercNoDropMod (on); };
    preampView.onPercKeep9thModToggled = [this] (bool on) { processor.setPercKeep9thMod (on); };
    preampView.onPercVolumeChanged = [this] (float x)
    {
        const float v = x < kPercNormVol.minValue ? kPercNormVol.minValue : std::min (x, kPercNormVol.maxValue);
        processor.setPercNormalVolume (v);
        // Half is taken of the limited value and then held to the soft volume's own range, because
        // half of a valid normal volume may still fall outside it. Where both ranges allow it, 0.8
        // sets 0.8 and 0.4.
        processor.setPercSoftVolume (std::clamp (0.5f * v, kPercSoftVol.minValue, kPercSoftVol.maxValue));
    };
    preampView.onPercCutoffChanged = [this] (float v) { processor.setPercCutoff (v); };
    preampView.onSwellPedalChanged = [this] (float v) { processor.setSwellPedalLevel (v); };

    reverbView.onReverbToggled = [this] (bool on) { processor.setReverbEnabled (on); };
    reverbView.onReverbMixChanged = [this] (float x)
    {
        const float mix = std::clamp (x, 0.0f, 1.0f);
        // The mix is stored even when it is too small to start the reverb: 0.003 only sets the
        // mix, while 0.2 also switches on a reverb that was off. Dragging down to 0 leaves the
        // switch as it is.
        processor.setReverbMix (mix);
        if (mix > kReverbAudibleMix && ! processor.isReverbEnabled())
            processor.setReverbEnabled (true);
    };
    reverbView.onReverbDecayChanged = [this] (float v) { processor.setReverbDecay (v); };
    reverbView.onStationaryAuxToggled = [this] (bool on) { processor.setReverbStationaryAux (on); };
    reverbView.onSpringPluck = [this] (int spring, float position, float strength) { processor.triggerSpringReverbPluck (spring, position, strength); };

    rotaryView.onRotarySpeedSelected = [this] (int speed)
    {
        // Choosing any speed, stop included, switches the rotary on first. A speed has no other
        // way here to turn it off.
        if (! processor.isRotaryEnabled())
            processor.setRotaryEnabled (true);
        // A number outside 0..2 goes to the nearer end: -1 stops the rotors and 5 runs them fast.
        processor.setRotarySpeedIndex (std::clamp (speed, 0, kFastRotorSpeed));
    };
    rotaryView.onRotaryDriveChanged = [this] (float v) { processor.setRotaryDrive (v); };
    rotaryView.onRotarySpreadChanged = [this] (float v) { processor.setRotarySpread (v); };
    rotaryView.onMicDistanceChanged = [this] (float d) { processor.cabinet.setMicDistance (d); };
    rotaryView.onRotaryRc3ModeToggled = [this] (bool on) { processor.setKestroRc3RotaryMode (on); };
    // A plain assignment with no setter in between, so the clamp has to be done here. The same
    // goes for the direct blend below.
    rotaryView.onMicModelSelected = [this] (int model) { processor.cabinet.micModel = std::clamp (model, 0, kNumMicModels - 1); };
    rotaryView.onDirectDiBlendChanged = [this] (float x) { processor.kestroDirectDiBlend = std::clamp (x, 0.0f, 1.0f); };
    rotaryView.onDiffuserToggled = [this] (bool on) { processor.setRotaryDiffuser (on); };
    rotaryView.onPulleySelected = [this] (int pulley) { processor.setRotaryPulley (pulley); };
    rotaryView.onModelRc2Toggled = [this] (bool on) { processor.setRotaryModelRc2 (on); };
    rotaryView.onRoomTypeSelected = [this] (int type) { processor.setRotaryRoomType (type); };
    rotaryView.onPlacementSelected = [this] (int placement) { processor.setRotaryPlacement (placement); };
    rotaryView.onRoomAmountChanged = [this] (float v) { processor.setRotaryRoomAmount (v); };
}
} // namespace qrv::ui3d
