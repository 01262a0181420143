/*
 * Turns typed calls such as a switch, a choice index or a level into parameter writes, and reads
 * the same parameters back as typed values. Each parameter is described by a compile-time pair of
 * ID and table index: writes go by ID, reads load the raw atomic by index, and both take their
 * limits from ParameterSet::kTable. The getters keep no copy, so they follow the parameter whoever
 * changed it. The last few methods work differently: two store into atomics of the processor, and
 * two pass a trigger on to the engine or the reverb after checking its arguments.
 */
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace
{
// A parameter of the typed setters: its ID and its declaration position, resolved at compile time
// so the getters read raw values without a search by string.
struct Param
{
    // Key for the write helpers. It points at a string literal, so it stays valid for the whole
    // run and a Param can be copied freely.
    const char* id;
    // Position in kTable, negative when the ID is not declared there. The same number is handed to
    // rawParam, so the raw values must be held in table order or a getter would read a
    // neighbouring parameter.
    int index;

    // Needs an index of zero or more: a negative one cast to size_t becomes a huge subscript. The
    // static_assert below rules that out for the constants it lists.
    const ParameterSet::Entry& spec() const noexcept { return ParameterSet::kTable[(size_t) index]; }
};

// The index is looked up in the table at compile time, so reordering the table needs only a
// rebuild and no edit here.
constexpr Param param (const char* id) { return { id, ParameterSet::indexOf (std::string_view (id)) }; }

// Each ID must match its entry in the parameter table exactly. A misspelt or renamed one still
// compiles at this point and is caught by the static_assert after the list.
constexpr Param kVibratoEnabled = param ("vibratoEnabled");
constexpr Param kVibratoLowerEnabled = param ("vibratoLowerEnabled");
constexpr Param kVibratoMode = param ("vibratoMode");
constexpr Param kCapacitorEra = param ("capacitorEra");
constexpr Param kPercEnabled = param ("percEnabled");
constexpr Param kPercSoft = param ("percSoft");
constexpr Param kPercFast = param ("percFast");
constexpr Param kPercThird = param ("percThird");
constexpr Param kPercNoDropMod = param ("percNoDropMod");
constexpr Param kPercKeep9thMod = param ("percKeep9thMod");
constexpr Param kPercNormVol = param ("percNormVol");
constexpr Param kPercSoftVol = param ("percSoftVol");
constexpr Param kPercCutoff = param ("percCutoff");
constexpr Param kKeyClick = param ("keyClick");
constexpr Param kClickScrub = param ("clickScrub");
constexpr Param kClickColor = param ("clickColor");
constexpr Param kClickRelease = param ("clickRelease");
constexpr Param kVelToClick = param ("velToClick");
constexpr Param kLeakage = param ("leakage");
constexpr Param kLeakTone = param ("leakTone");
constexpr Param kMasterTune = param ("masterTune");
constexpr Param kDrive = param ("drive");
constexpr Param kWarmth = param ("warmth");
constexpr Param kPreampTone = param ("preampTone");
constexpr Param kPedalDryMod = param ("pedalDryMod");
constexpr Param kSwellMin = param ("swellMin");
constexpr Param kSwellCurve = param ("swellCurve");
// The swell pedal accessors use this parameter, so there is no separate swell level ID to look
// for.
constexpr Param kMasterGain = param ("masterGain");
constexpr Param kReverbEnabled = param ("reverbEnabled");
constexpr Param kReverbMix = param ("reverbMix");
constexpr Param kReverbDecay = param ("reverbDecay");
constexpr Param kReverbStationaryAux = param ("reverbStationaryAux");
constexpr Param kRotaryEnabled = param ("rotaryEnabled");
constexpr Param kRotarySpeed = param ("rotarySpeed");
constexpr Param kRotaryDrive = param ("rotaryDrive");
constexpr Param kRotarySpread = param ("rotarySpread");
constexpr Param kRotaryDiffuser = param ("rotaryDiffuser");
constexpr Param kRotaryPulley = param ("rotaryPulley");
constexpr Param kRotaryModelRc2 = param ("rotaryModelRc2");
constexpr Param kRotaryRoomType = param ("rotaryRoomType");
constexpr Param kRotaryPlacement = param ("rotaryPlacement");
constexpr Param kRotaryRoomAmount = param ("rotaryRoomAmount");
constexpr Param kConsoleOutputMode = param ("consoleOutputMode");

// A negative index marks an ID that the lookup did not find; one such entry is enough to fail the
// whole list.
constexpr bool allDeclared (std::initializer_list<Param> params)
{
    for (const auto& p : params)
        if (p.index < 0)
            return false;
    return true;
}
// The list is kept by hand. Add each new Param here as well, because a constant left out is not
// checked, and an undeclared ID would then index the table out of bounds at run time.
static_assert (allDeclared ({ kVibratoEnabled, kVibratoLowerEnabled, kVibratoMode, kCapacitorEra, kPercEnabled, kPercSoft,
                              kPercFast, kPercThird, kPercNoDropMod, kPercKeep9thMod, kPercNormVol, kPercSoftVol, kPercCutoff,
                              kKeyClick, kClickScrub, kClickColor, kClickRelease, kVelToClick, kLeakage, kLeakTone,
                              kMasterTune, kDrive, kWarmth, kPreampTone, kPedalDryMod, kSwellMin, kSwellCurve, kMasterGain,
                              kReverbEnabled, kReverbMix, kReverbDecay, kReverbStationaryAux, kRotaryEnabled, kRotarySpeed,
                              kRotaryDrive, kRotarySpread, kRotaryDiffuser, kRotaryPulley, kRotaryModelRc2, kRotaryRoomType,
                              kRotaryPlacement, kRotaryRoomAmount, kConsoleOutputMode }),
               "every typed setter names a declared parameter");

constexpr float kPluckRunLevelFloor = 0.01f;   // below this the motor has run down and the output is gated off
constexpr float kPluckMixFloor = 0.05f;        // a mix this low would hide the pluck
// Has to stay above kPluckMixFloor, so that a mix raised by one pluck is not rewritten by the
// next, and inside the reverbMix range, since the setter clamps it.
constexpr float kPluckAudibleMix = 0.16f;

// The family rule: a setter clamps to the parameter's range and writes through the real-time path;
// a value that is not finite is dropped, so it reaches neither a parameter nor a mirrored member.
using Processor = NewProjectAudioProcessor;

// Common source of all getters. A parameter without a raw value, or one holding NaN or infinity,
// yields the table's default, so the callers can round and clamp without meeting NaN. Relaxed
// order is enough because each value is read alone and publishes no other data.
float rawOrDefault (const Processor& p, Param param) noexcept
{
    auto* raw = p.rawParam (param.index);
    const float value = raw != nullptr ? raw->load (std::memory_order_relaxed) : param.spec().defaultValue;
    return std::isfinite (value) ? value : param.spec().defaultValue;
}

// Switches are stored as floats, so the midpoint decides: 0.49 reads as off, 0.5 as on.
bool readSwitch (const Processor& p, Param param) noexcept { return rawOrDefault (p, param) >= 0.5f; }

int readIndex (const Processor& p, Param param) noexcept
{
    // Rounds before clamping, because a plain cast would turn a stored 1.9999 into 1 instead of 2.
    // The clamp then keeps the result usable as a choice index even if the raw value lies outside
    // the range.
    return std::clamp ((int) std::lround (rawOrDefault (p, param)), (int) param.spec().minValue, (int) param.spec().maxValue);
}

float readValue (const Processor& p, Param param) noexcept
{
    // Clamps on reading too, since the raw value may have been written by a path other than these
    // setters.
    return std::clamp (rawOrDefault (p, param), param.spec().minValue, param.spec().maxValue);
}

void writeSwitch (Processor& p, Param param, bool on) noexcept
{
    // Uses the normalised write, where the two ends 0 and 1 are off and on; the other two helpers
    // pass values in the parameter's own units.
    p.setParamNormalizedRT (param.id, on ? 1.0f : 0.0f);
}

// The value written, clamped to the parameter's range; nothing for a value that is not finite.
std::optional<float> writeValue (Processor& p, Param param, float value) noexcept
{
    // Must come before the clamp. NaN fails both comparisons in std::clamp and would pass straight
    // through, while infinity would jump to a range end instead of being ignored.
    if (! std::isfinite (value))
        return std::nullopt;
    const float clamped = std::clamp (value, param.spec().minValue, param.spec().maxValue);
    p.setParamSteppedRT (param.id, clamped);
    return clamped;
}

int writeIndex (Processor& p, Param param, int index) noexcept
{
    // An integer needs no finite check. With a range of 0 to 2, for example, 7 is written as 2 and
    // -1 as 0, so an index out of range picks the nearest choice and is not rejected.
    const int clamped = std::clamp (index, (int) param.spec().minValue, (int) param.spec().maxValue);
    p.setParamSteppedRT (param.id, (float) clamped);
    return clamped;
}
} // namespace

// The accessors from here to the console output mode are one-line forwards. The helper chosen must
// suit the parameter: switch for on and off, index for whole-numbered choices, value for
// continuous ranges.
void NewProjectAudioProcessor::setVibratoEnabled (bool on) { writeSwitch (*this, kVibratoEnabled, on); }
bool NewProjectAudioProcessor::isVibratoEnabled() const { return readSwitch (*this, kVibratoEnabled); }
void NewProjectAudioProcessor::setVibratoLowerEnabled (bool on) { writeSwitch (*this, kVibratoLowerEnabled, on); }
bool NewProjectAudioProcessor::isVibratoLowerEnabled() const { return readSwitch (*this, kVibratoLowerEnabled); }
// Marked noexcept, as are its getter and the rotary speed pair, which holds because the helpers
// they call are noexcept too.
void NewProjectAudioProcessor::setVibratoModeIndex (int mode) noexcept { writeIndex (*this, kVibratoMode, mode); }
int NewProjectAudioProcessor::getVibratoModeIndex() const noexcept { return readIndex (*this, kVibratoMode); }
void NewProjectAudioProcessor::setCapacitorEra (int era) { writeIndex (*this, kCapacitorEra, era); }
int NewProjectAudioProcessor::getCapacitorEra() const { return readIndex (*this, kCapacitorEra); }

void NewProjectAudioProcessor::setPercussionEnabled (bool on) { writeSwitch (*this, kPercEnabled, on); }
bool NewProjectAudioProcessor::isPercussionEnabled() const { return readSwitch (*this, kPercEnabled); }
void NewProjectAudioProcessor::setPercussionSoft (bool on) { writeSwitch (*this, kPercSoft, on); }
bool NewProjectAudioProcessor::isPercussionSoft() const { return readSwitch (*this, kPercSoft); }
void NewProjectAudioProcessor::setPercussionFast (bool on) { writeSwitch (*this, kPercFast, on); }
bool NewProjectAudioProcessor::isPercussionFast() const { return readSwitch (*this, kPercFast); }
void NewProjectAudioProcessor::setPercussionThirdHarmonic (bool on) { writeSwitch (*this, kPercThird, on); }
bool NewProjectAudioProcessor::isPercussionThirdHarmonic() const { return readSwitch (*this, kPercThird); }
void NewProjectAudioProcessor::setPercNoDropMod (bool on) { writeSwitch (*this, kPercNoDropMod, on); }
bool NewProjectAudioProcessor::isPercNoDropMod() const { return readSwitch (*this, kPercNoDropMod); }
void NewProjectAudioProcessor::setPercKeep9thMod (bool on) { writeSwitch (*this, kPercKeep9thMod, on); }
bool NewProjectAudioProcessor::isPercKeep9thMod() const { return readSwitch (*this, kPercKeep9thMod); }
// A volume outside the range lands on the nearest limit, while NaN or infinity leaves the previous
// volume in place.
void NewProjectAudioProcessor::setPercNormalVolume (float volume) { writeValue (*this, kPercNormVol, volume); }
float NewProjectAudioProcessor::getPercNormalVolume() const { return readValue (*this, kPercNormVol); }
void NewProjectAudioProcessor::setPercSoftVolume (float volume) { writeValue (*this, kPercSoftVol, volume); }
float NewProjectAudioProcessor::getPercSoftVolume() const { return readValue (*this, kPercSoftVol); }
void NewProjectAudioProcessor::setPercCutoff (float scale) { writeValue (*this, kPercCutoff, scale); }
float NewProjectAudioProcessor::getPercCutoff() const { return readValue (*this, kPercCutoff); }

void NewProjectAudioProcessor::setKeyClickLevel (float level) { writeValue (*this, kKeyClick, level); }
float NewProjectAudioProcessor::getKeyClickLevel() const { return readValue (*this, kKeyClick); }
void NewProjectAudioProcessor::setClickScrub (float scrub) { writeValue (*this, kClickScrub, scrub); }
float NewProjectAudioProcessor::getClickScrub() const { return readValue (*this, kClickScrub); }
void NewProjectAudioProcessor::setClickColor (float color) { writeValue (*this, kClickColor, color); }
float NewProjectAudioProcessor::getClickColor() const { return readValue (*this, kClickColor); }
void NewProjectAudioProcessor::setClickRelease (float release) { writeValue (*this, kClickRelease, release); }
float NewProjectAudioProcessor::getClickRelease() const { return readValue (*this, kClickRelease); }
void NewProjectAudioProcessor::setVelToClick (float amount) { writeValue (*this, kVelToClick, amount); }
float NewProjectAudioProcessor::getVelToClick() const { return readValue (*this, kVelToClick); }

void NewProjectAudioProcessor::setLeakageLevel (float level) { writeValue (*this, kLeakage, level); }
float NewProjectAudioProcessor::getLeakageLevel() const { return readValue (*this, kLeakage); }
void NewProjectAudioProcessor::setLeakageTone (float tone) { writeValue (*this, kLeakTone, tone); }
float NewProjectAudioProcessor::getLeakageTone() const { return readValue (*this, kLeakTone); }

// The argument is in the units of the table entry, not normalised, so the limits that apply are
// the minValue and maxValue declared there.
void NewProjectAudioProcessor::setMasterTuneHz (float hz) { writeValue (*this, kMasterTune, hz); }
float NewProjectAudioProcessor::getMasterTuneHz() const { return readValue (*this, kMasterTune); }

void NewProjectAudioProcessor::setPreampDrive (float drive) { writeValue (*this, kDrive, drive); }
float NewProjectAudioProcessor::getPreampDrive() const { return readValue (*this, kDrive); }
void NewProjectAudioProcessor::setPreampWarmth (float warmth) { writeValue (*this, kWarmth, warmth); }
float NewProjectAudioProcessor::getPreampWarmth() const { return readValue (*this, kWarmth); }
void NewProjectAudioProcessor::setPreampTone (float tone) { writeValue (*this, kPreampTone, tone); }
float NewProjectAudioProcessor::getPreampTone() const { return readValue (*this, kPreampTone); }
void NewProjectAudioProcessor::setPedalDryMod (bool on) { writeSwitch (*this, kPedalDryMod, on); }
bool NewProjectAudioProcessor::isPedalDryMod() const { return readSwitch (*this, kPedalDryMod); }

void NewProjectAudioProcessor::setSwellMin (float floor) { writeValue (*this, kSwellMin, floor); }
float NewProjectAudioProcessor::getSwellMin() const { return readValue (*this, kSwellMin); }
void NewProjectAudioProcessor::setSwellCurve (float curve) { writeValue (*this, kSwellCurve, curve); }
float NewProjectAudioProcessor::getSwellCurve() const { return readValue (*this, kSwellCurve); }
// Writes the masterGain parameter, so a change made through that ID shows up in getSwellPedalLevel
// and the reverse.
void NewProjectAudioProcessor::setSwellPedalLevel (float level) { writeValue (*this, kMasterGain, level); }
float NewProjectAudioProcessor::getSwellPedalLevel() const { return readValue (*this, kMasterGain); }

void NewProjectAudioProcessor::setReverbEnabled (bool on) { writeSwitch (*this, kReverbEnabled, on); }
bool NewProjectAudioProcessor::isReverbEnabled() const { return readSwitch (*this, kReverbEnabled); }
void NewProjectAudioProcessor::setReverbMix (float mix) { writeValue (*this, kReverbMix, mix); }
float NewProjectAudioProcessor::getReverbMix() const { return readValue (*this, kReverbMix); }
void NewProjectAudioProcessor::setReverbDecay (float decay) { writeValue (*this, kReverbDecay, decay); }
float NewProjectAudioProcessor::getReverbDecay() const { return readValue (*this, kReverbDecay); }
void NewProjectAudioProcessor::setReverbStationaryAux (bool on) { writeSwitch (*this, kReverbStationaryAux, on); }
bool NewProjectAudioProcessor::isReverbStationaryAux() const { return readSwitch (*this, kReverbStationaryAux); }

void NewProjectAudioProcessor::setRotaryEnabled (bool on) { writeSwitch (*this, kRotaryEnabled, on); }
bool NewProjectAudioProcessor::isRotaryEnabled() const { return readSwitch (*this, kRotaryEnabled); }
// The index is written as a whole-numbered float and rounded on the way back, so a valid index
// returns unchanged.
void NewProjectAudioProcessor::setRotarySpeedIndex (int speed) noexcept { writeIndex (*this, kRotarySpeed, speed); }
int NewProjectAudioProcessor::getRotarySpeedIndex() const noexcept { return readIndex (*this, kRotarySpeed); }
void NewProjectAudioProcessor::setRotaryDrive (float drive) { writeValue (*this, kRotaryDrive, drive); }
float NewProjectAudioProcessor::getRotaryDrive() const { return readValue (*this, kRotaryDrive); }
void NewProjectAudioProcessor::setRotarySpread (float spread) { writeValue (*this, kRotarySpread, spread); }
float NewProjectAudioProcessor::getRotarySpread() const { return readValue (*this, kRotarySpread); }
void NewProjectAudioProcessor::setRotaryDiffuser (bool on) { writeSwitch (*this, kRotaryDiffuser, on); }
bool NewProjectAudioProcessor::isRotaryDiffuser() const { return readSwitch (*this, kRotaryDiffuser); }
void NewProjectAudioProcessor::setRotaryPulley (int pulley) { writeIndex (*this, kRotaryPulley, pulley); }
int NewProjectAudioProcessor::getRotaryPulley() const { return readIndex (*this, kRotaryPulley); }
void NewProjectAudioProcessor::setRotaryModelRc2 (bool on) { writeSwitch (*this, kRotaryModelRc2, on); }
bool NewProjectAudioProcessor::isRotaryModelRc2() const { return readSwitch (*this, kRotaryModelRc2); }
void NewProjectAudioProcessor::setRotaryRoomType (int type) { writeIndex (*this, kRotaryRoomType, type); }
int NewProjectAudioProcessor::getRotaryRoomType() const { return readIndex (*this, kRotaryRoomType); }
void NewProjectAudioProcessor::setRotaryPlacement (int placement) { writeIndex (*this, kRotaryPlacement, placement); }
int NewProjectAudioProcessor::getRotaryPlacement() const { return readIndex (*this, kRotaryPlacement); }
void NewProjectAudioProcessor::setRotaryRoomAmount (float amount) { writeValue (*this, kRotaryRoomAmount, amount); }
float NewProjectAudioProcessor::getRotaryRoomAmount() const { return readValue (*this, kRotaryRoomAmount); }

void NewProjectAudioProcessor::setConsoleOutputMode (int mode) { writeIndex (*this, kConsoleOutputMode, mode); }
int NewProjectAudioProcessor::getConsoleOutputMode() const { return readIndex (*this, kConsoleOutputMode); }

void NewProjectAudioProcessor::setPreampTubeAgeMode (int mode)
{
    // Goes to an atomic member and not through a Param, so the limits 0 to 2 are written here: 5
    // becomes 2 and -1 becomes 0. Relaxed order suffices for a single independent value.
    preampTubeAgeMode.store (std::clamp (mode, 0, 2), std::memory_order_relaxed);
}

void NewProjectAudioProcessor::setTestToneEnabled (bool on)
{
    // Held in an atomic of the processor, so setting it changes no parameter.
    testToneEnabled.store (on, std::memory_order_relaxed);
}

void NewProjectAudioProcessor::triggerKeyClickSoloAudition (int key, float level, bool press)
{
    // Only the level is checked; the key, the press flag and a finite level reach the engine
    // exactly as given.
    if (! std::isfinite (level))
        return;
    engine.triggerSoloClickAudition (key, level, press);
}

void NewProjectAudioProcessor::triggerSpringReverbPluck (int spring, float position, float strength)
{
    // Checked first, so a bad argument returns before any reverb setting is touched.
    if (! std::isfinite (position) || ! std::isfinite (strength))
        return;
    // Both conditions must hold to drop the pluck. A motor switched off but still coasting at 0.4
    // lets it through, as does one just switched on at level 0; switched off at 0.01 or less, it
    // is ignored. Testing this ahead of the reverb changes keeps an ignored pluck from altering
    // the user's settings.
    if (! motor.motorRunEnabled.load (std::memory_order_relaxed)
        && motor.motorRunLevel.load (std::memory_order_relaxed) <= kPluckRunLevelFloor)
        return;

    // Turns the actual parameter on, and nothing here turns it off again, so the reverb stays
    // enabled after the pluck.
    if (! isReverbEnabled())
        setReverbEnabled (true);
    // A mix of 0.04 is raised to 0.16, while 0.05 and above is left as the user set it. Like the
    // switch, the raised mix remains afterwards.
    if (getReverbMix() < kPluckMixFloor)
        setReverbMix (kPluckAudibleMix);

    // Comes last, after the reverb has been enabled and its mix raised, so that the pluck is not
    // triggered ahead of the settings that let it be heard. The spring index is passed on
    // unclamped.
    reverb.triggerMechanicalPluck (spring, position, strength);
}
