#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

#include "processor/ParameterSet.h"

// The controller bindings of MIDI learn, one per learnable parameter (index into kLearnableParamIds).
// The message thread writes them from the learn menu, the learn setters and the state reader; the audio
// thread reads them per controller message and writes them when it captures a learn and in toggle mode.
// Each binding (controller, channel, invert, toggle) is packed into one atomic word and published whole,
// so the audio thread never pairs a new controller with an old channel or mode, and nobody takes a lock.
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

    // One learned binding, as read and written whole.
    struct Mapping
    {
        int controller = kUnmapped;  // -1, 0..127 or 128 (pitch wheel)
        int channel = kAnyChannel;   // 0 any channel, 1..16 only that one
        bool inverted = false;
        bool toggle = false;

        bool operator== (const Mapping& o) const noexcept
        {
            return controller == o.controller && channel == o.channel && inverted == o.inverted && toggle == o.toggle;
        }
    };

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

    static bool matches (const Mapping& mapping, int controller, int channel) noexcept;
    bool matches (int index, int controller, int channel) const noexcept;
    bool validIndex (int index) const noexcept { return index >= 0 && index < kNumLearnable; }

    // The binding of a learn index; an unmapped one for an index out of range.
    Mapping mapping (int index) const noexcept;
    int controllerOf (int index) const noexcept { return mapping (index).controller; }
    // Replaces the whole binding; controller and channel are clamped to their ranges.
    void setMapping (int index, const Mapping& mapping) noexcept;
    // Change part of a binding and keep the rest, as one atomic step against the other thread's changes.
    void setController (int index, int controller, int channel) noexcept;
    void setInverted (int index, bool inverted) noexcept;
    void setToggle (int index, bool toggle) noexcept;

    std::array<std::atomic<bool>, kNumLearnable> learnLastState;  // last value was 64 or more; not saved
    std::atomic<int> learnPendingIndex { -1 };

private:
    static constexpr std::array<std::string_view, 9> kToggleByDefault {
        "rotaryEnabled", "vibratoEnabled", "vibratoLowerEnabled", "percEnabled", "percSoft",
        "percFast", "percThird", "rotarySpeed", "reverbEnabled"
    };

    bool capture (int controller) noexcept;

    static std::uint32_t pack (const Mapping& mapping) noexcept;
    static Mapping unpack (std::uint32_t word) noexcept;
    template <typename Change>
    void update (int index, Change&& change) noexcept;

    std::array<std::atomic<std::uint32_t>, kNumLearnable> mappings;
};

// A 7-bit controller value as a drawbar step: nine equal zones of the 0..127 travel.
constexpr int drawbarStepFromControllerValue (int value) noexcept
{
    return value <= 0 ? 0 : (value * 9 / 128 > 8 ? 8 : value * 9 / 128);
}
