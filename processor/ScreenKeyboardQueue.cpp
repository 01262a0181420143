/*
 * Turns key presses and releases into three-byte MIDI events in a ring shared through two running
 * counters: push fills a slot and then moves the write counter, while drainInto and discard move
 * only the read counter.
 */
#include "processor/ScreenKeyboardQueue.h"

void ScreenKeyboardQueue::handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    push (0x90, midiChannel, midiNoteNumber, velocity);
}

void ScreenKeyboardQueue::handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    push (0x80, midiChannel, midiNoteNumber, velocity);
}

void ScreenKeyboardQueue::push (std::uint8_t status, int midiChannel, int midiNoteNumber, float velocity) noexcept
{
    if (midiChannel < 1 || midiChannel > 16 || ! juce::isPositiveAndBelow (midiNoteNumber, 128))
        return;

    // Neither counter is reduced to the capacity. Both wrap at 2^32, a multiple of 1024, so their
    // difference stays the fill level; a full ring drops the new event.
    const auto write = writeIndex.load (std::memory_order_relaxed);
    if (write - readIndex.load (std::memory_order_acquire) >= (std::uint32_t) kCapacity)
        return;

    auto& slot = events[write % (std::uint32_t) kCapacity];
    // Channels 1..16 become 0..15 in the low four bits: a note-on for channel 3 is 0x92.
    slot.status = (std::uint8_t) (status | (midiChannel - 1));
    slot.note = (std::uint8_t) midiNoteNumber;
    slot.velocity = juce::MidiMessage::floatValueToMidiByte (velocity);
    // Published last, so the reader's acquire load never finds a half-written slot.
    writeIndex.store (write + 1, std::memory_order_release);
}

void ScreenKeyboardQueue::drainInto (juce::MidiBuffer& buffer) noexcept
{
    const auto write = writeIndex.load (std::memory_order_acquire);
    auto read = readIndex.load (std::memory_order_relaxed);

    for (; read != write; ++read)
    {
        const auto& slot = events[read % (std::uint32_t) kCapacity];
        const std::uint8_t bytes[3] { slot.status, slot.note, slot.velocity };
        buffer.addEvent (bytes, 3, 0);
    }

    readIndex.store (read, std::memory_order_release);
}

void ScreenKeyboardQueue::discard() noexcept
{
    readIndex.store (writeIndex.load (std::memory_order_acquire), std::memory_order_release);
}
