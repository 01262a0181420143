/*
 * Turns incoming controller messages into moves of the organ's controls, by a map chosen from
 * eight profiles. The chosen profile is kept in an atomic that is read once for each message, so a
 * change of profile takes effect from the next message. A value is clamped to 0 to 127, then the
 * drawbar controllers are tried, and only the others reach the profile's own switch. The small
 * functions at the top turn the clamped value into an on/off state, a fraction, a rotary speed or
 * a vibrato mode.
 */
#include "processor/PluginProcessor.h"

#include <algorithm>

namespace
{
// These indices go to setRotarySpeedIndex as they are, so their values must stay in step with what
// it accepts.
constexpr int kStop = 0;
constexpr int kSlow = 1;
constexpr int kFast = 2;

constexpr int kLowerManualChannel = 2;
constexpr int kPedalChannel = 3;

constexpr float kTributeEqRangeDb = 6.0f;

// The upper half of the range counts as on: 63 is off, 64 is on.
bool isOn (int v) noexcept { return v >= 64; }
// Reaches both ends exactly: 0 gives 0, 64 about 0.504 and 127 gives 1.
float level (int v) noexcept { return (float) v / 127.0f; }

// Two-position speed switch.
int speedTwoWay (int v) noexcept { return isOn (v) ? kFast : kSlow; }
// Three-position lever whose very bottom is the brake.
int speedWithBrakeAtZero (int v) noexcept { return v == 0 ? kStop : isOn (v) ? kFast : kSlow; }
// Three-position lever with STOP in the middle.
int speedStopInMiddle (int v, int stopFrom, int fastFrom) noexcept { return v < stopFrom ? kSlow : v < fastFrom ? kStop : kFast; }
// Letting go of the brake gives SLOW whatever the speed was before, since no earlier speed is
// remembered here.
int speedBrake (int v) noexcept { return isOn (v) ? kStop : kSlow; }
// STOP at the bottom, then SLOW, then FAST.
int speedStopSlowFast (int v, int slowFrom, int fastFrom) noexcept { return v < slowFrom ? kStop : v < fastFrom ? kSlow : kFast; }

// Splits 0 to 127 into six nearly equal zones, numbered 0 to 5: 21 gives 126 >> 7 = 0, 22 gives
// 132 >> 7 = 1 and 127 gives 762 >> 7 = 5.
int vibratoModeOf (int v) noexcept { return (v * 6) >> 7; }
} // namespace

const char* NewProjectAudioProcessor::getMidiProfileName (int profile)
{
    // An index out of range gives the first or last name rather than reading outside the table.
    return kMidiProfileNames[(size_t) std::clamp (profile, 0, kNumMidiProfiles - 1)];
}

void NewProjectAudioProcessor::setMidiControllerProfile (int profile, bool manual)
{
    midiProfile.store (std::clamp (profile, 0, kNumMidiProfiles - 1), std::memory_order_relaxed);
    // Profile 0 cannot be held as a manual choice: asking for it, or for a negative index, clears
    // the flag whatever manual says.
    midiProfileManual.store (profile > 0 && manual, std::memory_order_relaxed);
}

// Handles one message to the end: a drawbar match returns at once, and a controller the active
// profile does not list changes nothing.
void NewProjectAudioProcessor::applyMidiProfileControl (int controller, int value, int channel) noexcept
{
    // The shifts below rely on this range: an unclamped 200 would give vibrato mode 9, past the
    // last one, 5.
    const int v = std::clamp (value, 0, 127);
    const bool lowerByChannel = channel == kLowerManualChannel;

    auto setSwitch = [this] (const char* id, bool on) { setParamNormalizedRT (id, on ? 1.0f : 0.0f); };
    auto setLevel = [this, v] (const char* id) { setParamNormalizedRT (id, level (v)); };
    auto setPedal = [this, v] (const char* id)
    {
        // Inversion mirrors the value before it is cut into steps, so a controller at 0 becomes
        // 127 and gives step 8.
        const int u = invertDrawbarCCs.load (std::memory_order_relaxed) ? 127 - v : v;
        // Nine steps, sent as a step number and not as a fraction: 14 gives 126 >> 7 = 0, 15 gives
        // 135 >> 7 = 1 and 127 gives 8.
        setParamSteppedRT (id, (float) ((u * 9) >> 7));
    };
    // Drawbar controllers in a run of nine, 16' first; false when the controller is outside the run.
    auto drawbarRun = [this, controller, v] (int first, bool lowerManual)
    {
        if (controller < first || controller >= first + qrv::kNumDrawbars)
            return false;
        // The value goes on uninverted, unlike in setPedal. The offset in the run picks the
        // drawbar: controller 14 in a run from 12 is index 2.
        setDrawbarStepFromCC (lowerManual, controller - first, v);
        return true;
    };

    switch (midiProfile.load (std::memory_order_relaxed))
    {
        case 0:
        case 1:
            // Controllers 12 to 20 follow the channel, while 21 to 29 move the lower drawbars on
            // any channel.
            if (drawbarRun (12, lowerByChannel) || drawbarRun (21, true))
                return;
            switch (controller)
            {
                case 33: setPedal ("pedal16"); break;
                case 35: setPedal ("pedal8"); break;
                case 68: setRotarySpeedIndex (speedTwoWay (v)); break;
                case 80: setSwitch ("percEnabled", isOn (v)); break;
                case 81: setSwitch ("percSoft", isOn (v)); break;
                case 82: setSwitch ("percFast", isOn (v)); break;
                case 83: setSwitch ("percThird", isOn (v)); break;
                case 85: setSwitch ("vibratoEnabled", isOn (v)); break;
                case 86: setSwitch ("vibratoLowerEnabled", isOn (v)); break;
                case 87: setVibratoModeIndex (vibratoModeOf (v)); break;
                default: break;
            }
            return;

        case 2:
        case 6:
            // The channel is ignored here: 12 to 20 are the upper drawbars even on channel 2.
            if (drawbarRun (12, false) || drawbarRun (21, true))
                return;
            switch (controller)
            {
                case 30: setSwitch ("vibratoLowerEnabled", isOn (v)); break;
                case 31: setSwitch ("vibratoEnabled", isOn (v)); break;
                case 33: setPedal ("pedal16"); break;
                case 35: setPedal ("pedal8"); break;
                case 66: setSwitch ("percEnabled", isOn (v)); break;
                case 68: setRotarySpeedIndex (speedWithBrakeAtZero (v)); break;
                case 70: setSwitch ("percSoft", isOn (v)); break;
                case 71: setSwitch ("percFast", isOn (v)); break;
                case 72: setSwitch ("percThird", isOn (v)); break;
                case 73: setVibratoModeIndex (vibratoModeOf (v)); break;
                case 75: setLevel ("keyClick"); break;
                case 76: setLevel ("drive"); break;
                case 85: setSwitch ("rotaryEnabled", isOn (v)); break;
                case 86: setLevel ("leakage"); break;
                case 91: setLevel ("reverbMix"); break;
                default: break;
            }
            return;

        case 3:
            // The pedal drawbars of this keyboard send the first two drawbar controllers on the pedal channel.
            if (channel == kPedalChannel && (controller == 12 || controller == 13))
            {
                // Tested before the drawbar runs, which would otherwise take 12 and 13 as manual
                // drawbars.
                setPedal (controller == 12 ? "pedal16" : "pedal8");
                return;
            }
            if (drawbarRun (12, lowerByChannel) || drawbarRun (21, true))
                return;
            switch (controller)
            {
                case 30: setPedal ("pedal16"); break;
                case 31: setPedal ("pedal8"); break;
                case 32:
                    // Values past the last preset key are dropped, not clamped to it.
                    if (v < kNumPresetKeys)
                    {
                        if (lowerByChannel)
                            selectLowerPresetKey (v);
                        else
                            selectUpperPresetKey (v);
                    }
                    break;
                case 9:
                    setLevel ("drive");
                    setLevel ("rotaryDrive");
                    break;
                // Reversed switch: 0 to 63 turns the rotary on, 64 and up turns it off.
                case 65: setSwitch ("rotaryEnabled", ! isOn (v)); break;
                case 66: setRotarySpeedIndex (speedTwoWay (v)); break;
                case 67: setRotarySpeedIndex (speedBrake (v)); break;
                case 68: setRotarySpeedIndex (speedWithBrakeAtZero (v)); break;
                case 70: setSwitch ("percFast", isOn (v)); break;
                case 71: setSwitch ("percSoft", isOn (v)); break;
                case 72: setSwitch ("percThird", isOn (v)); break;
                case 73: setSwitch ("percEnabled", isOn (v)); break;
                case 84: setKestroPercVolumeTrim (level (v)); break;
                case 89: setLevel ("keyClick"); break;
                case 90: setLevel ("leakage"); break;
                case 91:
                    setLevel ("reverbMix");
                    // The mix control doubles as the switch: 0 turns the reverb off, and 1 already
                    // turns it on with a mix of about 0.008.
                    setSwitch ("reverbEnabled", v > 0);
                    break;
                case 92: setLevel ("drive"); break;
                case 93: setVibratoModeIndex (vibratoModeOf (v)); break;
                case 95: setSwitch (lowerByChannel ? "vibratoLowerEnabled" : "vibratoEnabled", isOn (v)); break;
                case 103:
                case 104:
                {
                    // Spreads the range over -6 to +6 dB: 0 gives -6, 127 gives +6 and 64 gives 12
                    // * 0.504 - 6, about 0.05.
                    const float dB = std::clamp (2.0f * kTributeEqRangeDb * level (v) - kTributeEqRangeDb,
                                                 -kTributeEqRangeDb, kTributeEqRangeDb);
                    (controller == 103 ? kestroBassEqDb : kestroTrebleEqDb).store (dB, std::memory_order_relaxed);
                    break;
                }
                case 107: setLevel ("percCutoff"); break;
                default: break;
            }
            return;

        case 4:
            if (drawbarRun (12, lowerByChannel) || drawbarRun (21, true))
                return;
            switch (controller)
            {
                case 30: setPedal ("pedal16"); break;
                case 31: setPedal ("pedal8"); break;
                case 36: setLevel ("keyClick"); break;
                case 37: setLevel ("leakage"); break;
                case 39: setSwitch ("percEnabled", isOn (v)); break;
                case 40: setSwitch ("percSoft", isOn (v)); break;
                case 41: setSwitch ("percFast", isOn (v)); break;
                case 42: setSwitch ("percThird", isOn (v)); break;
                case 43: setSwitch ("vibratoEnabled", isOn (v)); break;
                case 44: setSwitch ("vibratoLowerEnabled", isOn (v)); break;
                case 45: setVibratoModeIndex (vibratoModeOf (v)); break;
                case 47: setSwitch ("rotaryEnabled", isOn (v)); break;
                case 48:
                    setLevel ("drive");
                    setLevel ("rotaryDrive");
                    break;
                // 0 to 44 is SLOW, 45 to 82 STOP and 83 to 127 FAST.
                case 49: setRotarySpeedIndex (speedStopInMiddle (v, 45, 83)); break;
                case 68: setRotarySpeedIndex (speedWithBrakeAtZero (v)); break;
                case 89: setSwitch ("reverbEnabled", isOn (v)); break;
                case 91: setLevel ("reverbMix"); break;
                default: break;
            }
            return;

        case 5:
            // 16 to 24 are the upper drawbars and 70 to 78 the lower ones, on any channel.
            if (drawbarRun (16, false) || drawbarRun (70, true))
                return;
            switch (controller)
            {
                // 0 to 19 is STOP, 20 to 63 SLOW and 64 to 127 FAST.
                case 82: setRotarySpeedIndex (speedStopSlowFast (v, 20, 64)); break;
                case 84: setVibratoModeIndex (vibratoModeOf (v)); break;
                case 85: setSwitch ("vibratoEnabled", isOn (v)); break;
                case 86: setSwitch ("vibratoLowerEnabled", isOn (v)); break;
                case 87: setSwitch ("percEnabled", isOn (v)); break;
                case 88: setSwitch ("percSoft", isOn (v)); break;
                case 94: setSwitch ("percFast", isOn (v)); break;
                case 95: setSwitch ("percThird", isOn (v)); break;
                case 111: setLevel ("drive"); break;
                default: break;
            }
            return;

        case 7:
            // Both runs, 12 to 20 and 70 to 78, follow the channel, so neither is tied to one
            // manual.
            if (drawbarRun (12, lowerByChannel) || drawbarRun (70, lowerByChannel))
                return;
            switch (controller)
            {
                case 80:
                case 92: setRotarySpeedIndex (speedStopInMiddle (v, 42, 85)); break;
                case 81: setRotarySpeedIndex (speedBrake (v)); break;
                case 82: setLevel ("reverbMix"); break;
                case 85: setSwitch ("vibratoEnabled", isOn (v)); break;
                case 86: setSwitch ("vibratoLowerEnabled", isOn (v)); break;
                case 87: setVibratoModeIndex (vibratoModeOf (v)); break;
                case 94: setSwitch ("percEnabled", isOn (v)); break;
                case 95: setSwitch ("percThird", isOn (v)); break;
                // This switch and the next act in reverse: a value below 64 turns them on.
                case 102: setSwitch ("percSoft", ! isOn (v)); break;
                case 103: setSwitch ("percFast", ! isOn (v)); break;
                default: break;
            }
            return;

        // The setter stores only 0 to 7, all handled above; a profile added to the name table
        // without a case here would ignore every controller.
        default:
            return;
    }
}
