#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <string_view>

#include "processor/ParameterSet.h"

// The controller bindings of MIDI learn, one per learnable parameter (index into kLearnableParamIds).
// The message thread writes them from the learn menu, the learn setters and the state reader; the audio
// thread reads them per controller message and writes them when it captures a learn and in toggle mode.
// Every field is a relaxed atomic so neither thread ever sees a torn value and neither takes a lock.
class MidiLearnTable
{
public:
    static constexpr int kNumLearnable = ParameterSet::kNumLearnableParameters;
    static constexpr int kUnmapped = -1;
    static constexpr int kPitchWheel = 128;       // the pitch wheel learns as controller 128
    static constexpr int kAnyChannel = 0;
    static constexpr int kFirstSwitchIndex = 20;  // 0..19 are the drawbars and pedal drawbars
    static constexpr int kFirstCaptureExcluded = 120;  // 120..127 are channel-mode messages, never learned
    static constexpr int kPitchWheelCentre = 8192;
    static constexpr int kPitchWheelCaptureDistance = 2000;  // a resting wheel's jitter must not capture

    MidiLearnTable() noexcept { clearAll(); }

    // Learn index of a parameter ID, -1 when it is not learnable.
    static constexpr int indexOf (std::string_view paramId) noexcept
    {
        for (int i = 0; i < kNumLearnable; ++i)
            if (paramId == ParameterSet::kLearnableParamIds[(size_t) i])
                return i;
        return -1;
    }
    static int indexOf (const juce::String& paramId) noexcept { return indexOf (std::string_view (paramId.toRawUTF8())); }
    static int indexOf (const char* paramId) noexcept { return paramId != nullptr ? indexOf (std::string_view (paramId)) : -1; }

    static constexpr bool isDrawbarOrPedal (int index) noexcept { return index >= 0 && index < kFirstSwitchIndex; }

    // Switch-like parameters start in toggle mode, so a momentary button flips them.
    static constexpr bool defaultToggle (int index) noexcept
    {
        for (auto id : kToggleByDefault)
            if (indexOf (id) == index)
                return index >= 0;
        return false;
    }

    // "Pitch Bend Wheel", "MIDI CC n" or "Default Hardware Profile", with " (Inverted)" on a mapping.
    juce::String mappingText (int index) const;

    void clear (int index) noexcept;
    void clearAll() noexcept;  // also cancels a pending learn

    // Audio thread: binds the pending parameter to this controller (or the wheel) on any channel when
    // the message qualifies; returns whether it did.
    bool captureController (int controller) noexcept;
    bool capturePitchWheel (int wheelValue) noexcept;

    bool matches (int index, int controller, int channel) const noexcept;
    bool validIndex (int index) const noexcept { return index >= 0 && index < kNumLearnable; }

    std::array<std::atomic<int>, kNumLearnable> learnCC;   // -1, 0..127 or 128 (pitch wheel)
    std::array<std::atomic<int>, kNumLearnable> learnCh;   // 0 any channel, 1..16 only that one
    std::array<std::atomic<bool>, kNumLearnable> learnInv;
    std::array<std::atomic<bool>, kNumLearnable> learnTog;
    std::array<std::atomic<bool>, kNumLearnable> learnLastState;  // last value was 64 or more; not saved
    std::atomic<int> learnPendingIndex { -1 };

private:
    static constexpr std::array<std::string_view, 9> kToggleByDefault {
        "rotaryEnabled", "vibratoEnabled", "vibratoLowerEnabled", "percEnabled", "percSoft",
        "percFast", "percThird", "rotarySpeed", "reverbEnabled"
    };

    bool capture (int controller) noexcept;
};

// A 7-bit controller value as a drawbar step: nine equal zones of the 0..127 travel.
constexpr int drawbarStepFromControllerValue (int value) noexcept
{
    return value <= 0 ? 0 : (value * 9 / 128 > 8 ? 8 : value * 9 / 128);
}
