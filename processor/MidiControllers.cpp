/*
 * Turns pitch-wheel and controller messages into parameter changes, rotor speed switches and
 * engine calls. Each message is first offered to MIDI learn, then to the learned assignments, and
 * reaches the built-in handling only if no assignment took it. The wheel and the sustain pedal
 * keep state between messages, so that one gesture acts once however many messages it sends. Rotor
 * changes start from the current parameter value, so they follow a speed that was set elsewhere.
 */
#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdlib>

namespace
{
constexpr int kRotarySpeedIndex = ParameterSet::indexOf ("rotarySpeed");
constexpr int kRotaryEnabledIndex = ParameterSet::indexOf ("rotaryEnabled");
constexpr int kVibratoEnabledIndex = ParameterSet::indexOf ("vibratoEnabled");

constexpr int kSpeedStop = 0;
constexpr int kSpeedSlow = 1;
constexpr int kSpeedFast = 2;

constexpr int kModulationWheel = 1;
constexpr int kVolume = 7;
constexpr int kExpression = 11;
constexpr int kSustainPedal = 64;
constexpr int kAllSoundOff = 120;
constexpr int kResetAllControllers = 121;
constexpr int kFirstAllNotesOff = 123;  // 123 all notes off, 124..127 omni and mono/poly mode changes
constexpr int kLastChannelMode = 127;

// Controllers used as switches are off from 0 to 63 and on from 64 to 127.
constexpr int kSwitchThreshold = 64;

// Holding the pedal this long before letting go brakes the rotors instead of just switching speed.
constexpr std::uint32_t kBrakeHoldMs = 850;

// The wheel toggles the speed once well away from its centre and re-arms only near it again,
// so one push is one toggle however the wheel wobbles on the way.
constexpr int kWheelToggleDistance = 2601;
constexpr int kWheelRearmDistance = 1099;
constexpr int kPitchWheelCentre = 8192;

// Modulation-wheel speed zones of the stage-keyboard profiles.
constexpr int kModulationSlowMax = 41;
// With the bound above, 0 to 41 is slow, 42 to 84 is stop and 85 to 127 is fast.
constexpr int kModulationStopMax = 84;

constexpr int kGenericProfile = 0;
} // namespace

int NewProjectAudioProcessor::currentRotarySpeed() const noexcept
{
    const float raw = rawValueOr (kRotarySpeedIndex, (float) kSpeedSlow);
    // Rounding a value that is not finite gives no usable integer, so such a value reads as slow.
    return std::isfinite (raw) ? juce::jlimit (kSpeedStop, kSpeedFast, (int) std::lround (raw)) : kSpeedSlow;
}

void NewProjectAudioProcessor::handlePitchWheel (int channel, int wheelValue)
{
    midiLearn.capturePitchWheel (wheelValue);

    // Scales the 14-bit wheel to the 7-bit controller range: the centre 8192 becomes 64 and 16383
    // becomes 127.
    if (applyLearnedMidiControl (MidiLearnTable::kPitchWheel, juce::jlimit (0, 127, wheelValue >> 7), channel))
        return;

    if (! pitchBendRotary.load (std::memory_order_relaxed))
        return;

    // Both directions count alike. The speed toggles at 5591 and below or 10793 and above, and
    // re-arms from 7093 to 9291; in between nothing changes.
    const int distance = std::abs (wheelValue - kPitchWheelCentre);
    if (distance >= kWheelToggleDistance)
    {
        if (! pitchBendRotaryLatched)
        {
            pitchBendRotaryLatched = true;
            setRotarySpeedIndex (currentRotarySpeed() < kSpeedFast ? kSpeedFast : kSpeedSlow);
        }
    }
    else if (distance <= kWheelRearmDistance)
    {
        pitchBendRotaryLatched = false;
    }
}

void NewProjectAudioProcessor::handleController (int channel, int controller, int value)
{
    midiLearn.captureController (controller);

    if (applyLearnedMidiControl (controller, value, channel))
        return;

    switch (controller)
    {
        case kVolume:
        case kExpression:
            // Volume and expression set the same parameter, so the later message wins.
            setParamNormalizedRT ("masterGain", (float) value / 127.0f);
            return;

        case kSustainPedal:
            handleSustainController (value, juce::Time::getMillisecondCounter());
            return;

        case kAllSoundOff:
            clearActiveMidiNotes();
            engine.resetKeys (true);
            return;

        case kResetAllControllers:
            // Forgetting both gestures lets the next wheel push or pedal press act at once, even
            // if the release of the last one never arrived.
            pitchBendRotaryLatched = false;
            sustainRotaryHeld = false;
            engine.setSustainPedal (false);
            return;

        case kModulationWheel:
            handleModulationWheel (value);
            return;

        default:
            break;
    }

    // Controller 122 is not part of this range and goes on to the profile.
    if (controller >= kFirstAllNotesOff && controller <= kLastChannelMode)
    {
        clearActiveMidiNotes();
        engine.resetKeys (false);
        return;
    }

    applyMidiProfileControl (controller, value, channel);
}

void NewProjectAudioProcessor::handleSustainController (int value, std::uint32_t nowMs)
{
    if (! sustainControlsRotary.load (std::memory_order_relaxed))
    {
        engine.setSustainPedal (value >= kSwitchThreshold);
        return;
    }

    if (value >= kSwitchThreshold)
    {
        // A pedal that sends a stream of values while down would otherwise switch the speed with
        // each one and restart the hold time.
        if (sustainRotaryHeld)
            return;

        sustainRotaryDownMs = nowMs;
        switch (currentRotarySpeed())
        {
            case kSpeedStop:
                // A press on stopped rotors brings back the speed remembered from before, so the
                // pedal undoes its own brake.
                setRotarySpeedIndex (savedRotarySpeed);
                break;
            case kSpeedSlow:
                savedRotarySpeed = kSpeedFast;
                setRotarySpeedIndex (kSpeedFast);
                break;
            default:
                savedRotarySpeed = kSpeedSlow;
                setRotarySpeedIndex (kSpeedSlow);
                break;
        }
        sustainRotaryHeld = true;
        return;
    }

    if (! sustainRotaryHeld)
        return;

    // Unsigned difference: correct across the counter's wrap after 49 days.
    if (nowMs - sustainRotaryDownMs >= kBrakeHoldMs)
    {
        // The press has already switched the speed, so that new speed is remembered. From slow, a
        // press gives fast; letting go after 900 ms stops the rotors, and the next press returns
        // to fast. A stop is not remembered, or that press would have nothing to return to.
        const int speed = currentRotarySpeed();
        if (speed > kSpeedStop)
            savedRotarySpeed = speed;
        setRotarySpeedIndex (kSpeedStop);
    }
    sustainRotaryHeld = false;
}

void NewProjectAudioProcessor::handleModulationWheel (int value)
{
    if (rawValueOr (kRotaryEnabledIndex, 1.0f) >= 0.5f)
    {
        if (midiProfile.load (std::memory_order_relaxed) == kGenericProfile)
        {
            if (value >= kSwitchThreshold)
                setRotarySpeedIndex (currentRotarySpeed() < kSpeedFast ? kSpeedFast : kSpeedSlow);
            return;
        }

        setRotarySpeedIndex (value <= kModulationSlowMax ? kSpeedSlow : value <= kModulationStopMax ? kSpeedStop : kSpeedFast);
        return;
    }

    // With the rotary off, the wheel switches vibrato on or off instead.
    if (value >= kSwitchThreshold)
        setParamNormalizedRT ("vibratoEnabled", rawValueOr (kVibratoEnabledIndex, 1.0f) < 0.5f ? 1.0f : 0.0f);
}
