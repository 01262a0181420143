/*
 * Keeps every binding as one 32-bit atomic word, converted by pack on the way in and unpack on the
 * way out. Whole replacements are plain stores, while edits to part of a binding go through the
 * compare-exchange loop in update. A learn is handed over through learnPendingIndex: while it
 * holds a valid index, the next qualifying message is written to that binding by capture, which
 * then puts the index back to -1. The matches functions decide whether a message belongs to a
 * binding.
 */
#include "processor/MidiLearn.h"

#include <cstdlib>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

// Word layout: bits 0-7 controller + 1 (0..129), bits 8-12 channel (0..16), bit 13 invert, bit 14 toggle.
constexpr std::uint32_t kControllerMask = 0xffu;
constexpr int kChannelShift = 8;
constexpr std::uint32_t kChannelMask = 0x1fu;
constexpr std::uint32_t kInvertBit = 1u << 13;
constexpr std::uint32_t kToggleBit = 1u << 14;
constexpr int kMaxChannel = 16;
} // namespace

// Clamps before shifting, because a controller above 254 would carry into the channel bits. Adding
// 1 lets unmapped (-1) be stored as 0. Controller 64 on channel 2 with toggle becomes 65 + 512 +
// 16384 = 16961.
std::uint32_t MidiLearnTable::pack (const Mapping& m) noexcept
{
    const int controller = m.controller < kUnmapped ? kUnmapped : (m.controller > kPitchWheel ? kPitchWheel : m.controller);
    const int channel = m.channel < kAnyChannel ? kAnyChannel : (m.channel > kMaxChannel ? kMaxChannel : m.channel);
    return (std::uint32_t) (controller + 1) | ((std::uint32_t) channel << kChannelShift)
           | (m.inverted ? kInvertBit : 0u) | (m.toggle ? kToggleBit : 0u);
}

MidiLearnTable::Mapping MidiLearnTable::unpack (std::uint32_t word) noexcept
{
    Mapping m;
    m.controller = (int) (word & kControllerMask) - 1;
    m.channel = (int) ((word >> kChannelShift) & kChannelMask);
    m.inverted = (word & kInvertBit) != 0;
    m.toggle = (word & kToggleBit) != 0;
    return m;
}

MidiLearnTable::Mapping MidiLearnTable::mapping (int index) const noexcept
{
    return validIndex (index) ? unpack (mappings[(size_t) index].load (std::memory_order_acquire)) : Mapping {};
}

void MidiLearnTable::setMapping (int index, const Mapping& m) noexcept
{
    if (validIndex (index))
        mappings[(size_t) index].store (pack (m), std::memory_order_release);
}

template <typename Change>
void MidiLearnTable::update (int index, Change&& change) noexcept
{
    if (! validIndex (index))
        return;

    auto& word = mappings[(size_t) index];
    std::uint32_t expected = word.load (std::memory_order_acquire);
    // A failed exchange reloads expected with the current word, so the change is applied again to
    // the newest binding and the other thread's edit survives. The change can therefore run more
    // than once and must do nothing but edit the mapping it is given.
    for (;;)
    {
        Mapping m = unpack (expected);
        change (m);
        if (word.compare_exchange_weak (expected, pack (m), std::memory_order_acq_rel, std::memory_order_acquire))
            return;
    }
}

void MidiLearnTable::setController (int index, int controller, int channel) noexcept
{
    update (index, [controller, channel] (Mapping& m) { m.controller = controller; m.channel = channel; });
}

void MidiLearnTable::setInverted (int index, bool inverted) noexcept
{
    update (index, [inverted] (Mapping& m) { m.inverted = inverted; });
}

void MidiLearnTable::setToggle (int index, bool toggle) noexcept
{
    update (index, [toggle] (Mapping& m) { m.toggle = toggle; });
}

juce::String MidiLearnTable::mappingText (int index) const
{
    if (! validIndex (index))
        return "Default Hardware Profile";

    const Mapping m = mapping (index);
    // An unmapped binding can still carry the invert flag; it returns here, before the suffix is
    // added.
    if (m.controller < 0)
        return "Default Hardware Profile";

    juce::String text = m.controller == kPitchWheel ? juce::String ("Pitch Bend Wheel") : "MIDI CC " + juce::String (m.controller);
    if (m.inverted)
        text << " (Inverted)";
    return text;
}

void MidiLearnTable::clear (int index) noexcept
{
    if (! validIndex (index))
        return;

    Mapping unmapped;
    // Clearing goes back to the parameter's own default mode, which is not always false.
    unmapped.toggle = defaultToggle (index);
    setMapping (index, unmapped);
    // A latch left at true would make toggle mode ignore the next press until a value below 64
    // arrived.
    learnLastState[(size_t) index].store (false, relaxed);

    int pending = index;
    // Cancels the learn only if it waits for this index; one pending for another parameter fails
    // the comparison and stays.
    learnPendingIndex.compare_exchange_strong (pending, -1);
}

void MidiLearnTable::clearAll() noexcept
{
    // Cancelled before the loop, so that a message arriving during it finds no learn and cannot
    // bind a parameter that was just cleared.
    learnPendingIndex.store (-1);
    for (int i = 0; i < kNumLearnable; ++i)
        clear (i);
}

bool MidiLearnTable::capture (int controller) noexcept
{
    int pending = learnPendingIndex.load();
    if (! validIndex (pending))
        return false;

    // Goes through update, so the invert and toggle flags set earlier survive the learn.
    setController (pending, controller, kAnyChannel);
    // A learn the message thread started for another parameter meanwhile stays pending.
    learnPendingIndex.compare_exchange_strong (pending, -1);
    return true;
}

bool MidiLearnTable::captureController (int controller) noexcept
{
    // The range test must come first because capture changes the table: controller 120 returns
    // false here and the learn keeps waiting.
    return controller >= 0 && controller < kFirstCaptureExcluded && capture (controller);
}

bool MidiLearnTable::capturePitchWheel (int wheelValue) noexcept
{
    // The distance must exceed 2000 either way, so 10192 is ignored while 10193 and 6191 both
    // capture.
    return std::abs (wheelValue - kPitchWheelCentre) > kPitchWheelCaptureDistance && capture (kPitchWheel);
}

bool MidiLearnTable::matches (const Mapping& m, int controller, int channel) noexcept
{
    // Without the sign test, an unmapped binding (-1) would match a message passed in as
    // controller -1.
    return m.controller >= 0 && m.controller == controller && (m.channel <= kAnyChannel || m.channel == channel);
}

bool MidiLearnTable::matches (int index, int controller, int channel) const noexcept
{
    return validIndex (index) && matches (mapping (index), controller, channel);
}
