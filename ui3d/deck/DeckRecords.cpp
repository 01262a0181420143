/*
 * Fills the record of the active tab from the processor, the engine and the deck's own fields,
 * then passes it to that tab's view. The tick calls it after stepping the shaft, wheel and rotor
 * angles and the output meter, so a record carries the values of that same tick. Published floats
 * pass through a finite check on the way, which keeps a bad value out of the drawing. The records
 * are members and are refilled in place, so a field that a pass skips keeps its earlier value.
 */
#include "ui3d/deck/OpenLid3DDeckComponent.h"

#include <algorithm>

#include "engine/ParameterTable.h"
#include "processor/PluginProcessor.h"
#include "ui3d/core/FiniteValues.h"

namespace qrv::ui3d
{
namespace
{
constexpr float kMotorRunningSpeed = 0.05f;  // above this share of the synchronous speed the shaft counts as turning
// Compared with motorRunLevel, not with the speed, so the motor can count as powered while the
// shaft is still slow.
constexpr float kMotorPoweredLevel = 0.05f;
// The speed is a share of this: 0.5 shows as 600 rpm.
constexpr float kSynchronousRpm = 1200.0f;
// The TP-91 view's one percussion volume bar spans the normal volume's range.
constexpr const auto& kPercNormVol = ParameterSet::kEntry<ParameterSet::indexOf ("percNormVol")>;

// Reads one published value and turns a non-finite one into 0. The relaxed load orders nothing
// between values, so two fields of one record may stem from slightly different moments.
float published (const std::atomic<float>& value)
{
    return finiteOrZero (value.load (std::memory_order_relaxed));
}
} // namespace

// Builds the record of the visible view only and hands it over; a hidden view keeps its last record.
void OpenLid3DDeckComponent::pushActiveViewState (const DeckTelemetry::Rotors& rotors)
{
    auto& p = processor;
    auto& engine = p.engine;
    // Read once, so that the running flag, the speed and the rpm of one record agree with each
    // other.
    const float m = published (p.motor.motorSpeed);
    // The motor, the shaft and the wheels' turning as the console and the generator show them.
    const auto readGenerator = [&] (auto& s)
    {
        // The lambda is generic because the console and the generator have separate record types
        // that share these field names. A speed of exactly 0.05 still counts as standing.
        s.motorRunning = m > kMotorRunningSpeed;
        s.motorStartHeld = p.motor.motorStartHeld.load (std::memory_order_relaxed);
        s.motorRunEnabled = p.motor.motorRunEnabled.load (std::memory_order_relaxed);
        s.motorSpeed = m;
        s.motorStartContact = published (p.motor.motorStartContact);
        s.motorLocked = p.motor.motorLocked.load (std::memory_order_relaxed);
        // Both phases are stepped by the tick at the slowed drawing speed; they are not the real
        // shaft's position.
        s.shaftPhase = shaftPhase;
        s.wheelRotationPhase = wheelRotationPhase;
        // A count below zero is shown as none.
        s.activeKeyCount = std::max (p.telemetryActiveKeys.load (std::memory_order_relaxed), 0);
    };

    // One case for each ViewTab and no default: a new tab needs its own case here, or its view
    // never gets a record.
    switch (activeTab)
    {
        case ViewTab::Console:
        {
            auto& s = consoleState;
            readGenerator (s);
            for (int i = 0; i < kNumWheels; ++i)
                s.wheelActivity[(size_t) i] = finiteOrZero (engine.getWheelCurrentActivity (i));
            s.capacitorEra = p.getCapacitorEra();
            // The last preset index that lay within the table; the tick ignores values outside it,
            // so the console keeps showing the previous one.
            s.voicingPresetIndex = lastVoicingPreset;
            // The console has one vibrato state, on as soon as either of the two switches is; the
            // scanner's record also carries them separately.
            s.vibratoOn = p.isVibratoEnabled() || p.isVibratoLowerEnabled();
            s.vibratoModeIndex = p.getVibratoModeIndex();
            s.scannerPhase = published (p.vibrato.scannerPhase);
            s.preampDrive = p.getPreampDrive();
            s.swellPosition = published (p.swellPosition);
            // The level as smoothed by the tick, with a fast rise and a slow fall, not the raw
            // output level.
            s.outputMeter = outputMeter;
            s.percussionBusLevel = published (p.percussionBusLevel);
            s.keyClickFlashLevel = published (p.keyClickFlashLevel);
            s.reverbEnabled = p.isReverbEnabled();
            s.reverbMix = p.getReverbMix();
            s.rotaryEnabled = rotors.enabled;
            s.modelRc3 = rotors.modelRc3;
            // Already held to 0 to 50 rev/s by readRotors, and 0 while the cabinet is off.
            s.hornSpeedHz = rotors.hornSpeedHz;
            consoleView.setState (s);
            break;
        }
        case ViewTab::Tonewheels:
        {
            auto& s = tonewheelState;
            readGenerator (s);
            // Frequencies and teeth come from the caches, which the tick reloads only when the
            // master tune has moved by at least 0.001 Hz.
            s.wheelFrequencyHz = wheelFrequencyHz;
            s.wheelTeeth = wheelTeeth;
            for (int i = 0; i < kNumWheels; ++i)
            {
                const auto w = (size_t) i;
                s.wheelActivity[w] = finiteOrZero (engine.getWheelCurrentActivity (i));
                s.wheelUserTrimDb[w] = engine.getWheelUserTrimDb (i);
                s.wheelUserH2Scale[w] = engine.getWheelUserH2Scale (i);
                s.wheelUserH3Scale[w] = engine.getWheelUserH3Scale (i);
            }
            // Handed on as the engine holds it, without the range check behind the console's
            // index.
            const int preset = engine.luthierVoicingPreset;
            s.luthierVoicingPreset = preset;
            s.keyClickLevel = p.getKeyClickLevel();
            s.clickScrub = p.getClickScrub();
            s.leakageLevel = p.getLeakageLevel();
            s.masterTuneHz = p.getMasterTuneHz();
            // Sent to the view and read back after setState. Without the read-back, the next push
            // would send the old wheel again and undo a pick made in the view.
            s.selectedWheel = selectedWheel;
            // No other record carries this text, so the outcome of a calibration load or save
            // reaches the screen only through this tab.
            s.statusMessage = statusMessage;
            tonewheelView.setState (s);
            // The view may pick another wheel by itself.
            selectedWheel = std::clamp (tonewheelView.getSelectedWheel(), 0, kNumWheels - 1);
            break;
        }
        case ViewTab::KeyClick:
        {
            auto& s = keyClickState;
            s.keyClickLevel = p.getKeyClickLevel();
            s.clickColor = p.getClickColor();
            s.clickScrub = p.getClickScrub();
            s.clickRelease = p.getClickRelease();
            s.velToClick = p.getVelToClick();
            s.capacitorEra = p.getCapacitorEra();
            for (int j = 0; j < kNumDrawbars; ++j)
                s.upperDrawbarSteps[(size_t) j] = p.getUpperBDrawbarStep (j);
            // Needs both a run level above the threshold and the run switch on, so switching off
            // shows at once while the level is still falling.
            s.motorPowered = published (p.motor.motorRunLevel) > kMotorPoweredLevel && p.motor.motorRunEnabled.load (std::memory_order_relaxed);
            // A negative speed shows as 0 rpm.
            s.motorRpm = std::max (kSynchronousRpm * m, 0.0f);
            // Read before the keys, so with nothing pending they show every audition the view sent.
            s.auditionPending = engine.auditionEventsPending();
            // The view shows the upper manual and the audition: a lower-manual note neither presses a key
            // nor stands in as the last key, and its click pulses none.
            const auto lastKeyShown = ! engine.lastKeyOnLowerManual.load (std::memory_order_relaxed);
            // After a lower-manual note the index and velocity are not written, so the record goes
            // on showing the key it held before.
            if (lastKeyShown)
            {
                // Clamped because the index must name a playing key even if the published one lies
                // outside the keyboard.
                s.lastKeyIndex = std::clamp (engine.lastKeyIndex.load (std::memory_order_relaxed), 0, kNumPlayingKeys - 1);
                s.lastKeyVelocity = published (engine.lastKeyVelocity);
            }
            s.anyKeyActive = lastKeyShown && engine.anyKeyActive.load (std::memory_order_relaxed);
            // Joins played and auditioned keys, one bit set by either being enough. Unlike the
            // fields around it, it does not depend on lastKeyShown, so held upper keys stay down
            // when a lower-manual note follows.
            s.activeKeyMask = engine.upperKeyMask.load (std::memory_order_relaxed) | engine.auditionKeyMask.load (std::memory_order_relaxed);
            s.keyClickPeakLevel = lastKeyShown ? published (engine.keyClickPeakLevel) : 0.0f;
            keyClickView.setState (s);
            break;
        }
        case ViewTab::Scanner:
        {
            auto& s = scannerState;
            // Both switches are read once into locals, so vibratoOn cannot contradict the two
            // separate flags below.
            const bool upper = p.isVibratoEnabled();
            const bool lower = p.isVibratoLowerEnabled();
            s.vibratoOn = upper || lower;
            s.vibratoModeIndex = p.getVibratoModeIndex();
            s.scannerPhase = published (p.vibrato.scannerPhase);
            s.capacitorEra = p.getCapacitorEra();
            s.outputMeter = outputMeter;
            s.vibratoEnabled = upper;
            s.vibratoLowerEnabled = lower;
            s.chorusMixDepth = published (p.chorusMixDepth);
            // Speed, lock and run switch are copied one by one here, as this record does not go
            // through readGenerator.
            s.motorSpeed = m;
            s.motorLocked = p.motor.motorLocked.load (std::memory_order_relaxed);
            s.motorRunEnabled = p.motor.motorRunEnabled.load (std::memory_order_relaxed);
            s.shaftPhase = shaftPhase;
            scannerView.setState (s);
            break;
        }
        case ViewTab::Preamp:
        {
            auto& s = preampState;
            s.preampDrive = p.getPreampDrive();
            s.preampWarmth = p.getPreampWarmth();
            s.preampTone = p.getPreampTone();
            s.preampTubeAgeMode = p.preampTubeAgeMode.load (std::memory_order_relaxed);
            s.capacitorEra = p.getCapacitorEra();
            s.pedalDryMod = p.isPedalDryMod();
            s.swellPosition = published (p.swellPosition);
            s.masterGain = p.getSwellPedalLevel();
            s.swellMin = p.getSwellMin();
            s.percussionOn = p.isPercussionEnabled();
            // Must be set before percVolume, which reads this field to choose between the two
            // volumes. A soft volume of 0.3 is doubled to 0.6 and then held to the normal volume's
            // range, which doubling could leave.
            s.percussionSoft = p.isPercussionSoft();
            s.percussionFast = p.isPercussionFast();
            s.percussionThird = p.isPercussionThirdHarmonic();
            s.percNoDropMod = p.isPercNoDropMod();
            s.percKeep9thMod = p.isPercKeep9thMod();
            // One volume bar for both: soft percussion shows twice its own volume.
            s.percVolume = s.percussionSoft
                               ? std::clamp (2.0f * p.getPercSoftVolume(), kPercNormVol.minValue, kPercNormVol.maxValue)
                               : p.getPercNormalVolume();
            s.percCutoff = p.getPercCutoff();
            s.percussionBusLevel = published (p.percussionBusLevel);
            s.outputMeter = outputMeter;
            preampView.setState (s);
            break;
        }
        case ViewTab::Reverb:
        {
            auto& s = reverbState;
            s.reverbEnabled = p.isReverbEnabled();
            s.reverbMix = p.getReverbMix();
            s.reverbDecay = p.getReverbDecay();
            s.outputMeter = outputMeter;
            s.reverbStationaryAux = p.isReverbStationaryAux();
            reverbView.setState (s);
            break;
        }
        case ViewTab::Rotary:
        {
            auto& s = rotaryState;
            // Switch, model and speeds come from the snapshot the tick took, the same one it
            // turned the rotor angles with.
            s.rotaryEnabled = rotors.enabled;
            s.rotarySpeedIndex = p.getRotarySpeedIndex();
            s.modelRc3 = rotors.modelRc3;
            s.rotaryDiffuser = p.isRotaryDiffuser();
            s.rotaryPulley = p.getRotaryPulley();
            s.rotaryModelRc2 = p.isRotaryModelRc2();
            s.rotaryRoomType = p.getRotaryRoomType();
            s.rotaryPlacement = p.getRotaryPlacement();
            s.rotaryRoomAmount = p.getRotaryRoomAmount();
            s.hornSpeedHz = rotors.hornSpeedHz;
            s.drumSpeedHz = rotors.drumSpeedHz;
            // Accumulated by the tick from changes of the published phases. If those stand still
            // while a speed is published, the tick turns the angles on by itself after a few
            // ticks.
            s.hornAngle = hornAngle;
            s.drumAngle = drumAngle;
            s.rotaryDrive = p.getRotaryDrive();
            s.rotarySpread = p.getRotarySpread();
            const float micDistance = p.cabinet.micDistance;
            // A distance that is not finite becomes 0.
            s.micDistance = finiteOrZero (micDistance);
            const int micModel = p.cabinet.micModel;
            s.micModel = micModel;
            s.kestroDirectDiBlend = published (p.kestroDirectDiBlend);
            s.outputMeter = outputMeter;
            rotaryView.setState (s);
            break;
        }
    }
}
} // namespace qrv::ui3d
