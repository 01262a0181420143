/*
 * Steps through a block's host and on-screen MIDI in time order and works out where the block is
 * cut into render slices. The cursor holds only iterators into the two buffers, so both must
 * outlive it and stay unchanged. sliceEnd() looks ahead on its own copy of the cursor, classifying
 * raw bytes, so the caller's position does not move.
 */
#include "processor/BlockMidi.h"

#include <algorithm>

MergedMidiCursor::MergedMidiCursor (const juce::MidiBuffer& hostEvents, const juce::MidiBuffer& screenEvents) noexcept
    : host (hostEvents.cbegin()), hostEnd (hostEvents.cend()),
      screen (screenEvents.cbegin()), screenEnd (screenEvents.cend())
{
}

bool MergedMidiCursor::atEnd() const noexcept
{
    return host == hostEnd && screen == screenEnd;
}

bool MergedMidiCursor::hostEventFirst() const noexcept
{
    // The end checks come first because an iterator at its end must not be dereferenced.
    if (screen == screenEnd)
        return true;
    if (host == hostEnd)
        return false;
    return (*host).samplePosition <= (*screen).samplePosition;
}

juce::MidiMessageMetadata MergedMidiCursor::event() const noexcept
{
    return hostEventFirst() ? *host : *screen;
}

void MergedMidiCursor::advance() noexcept
{
    if (atEnd())
        return;

    if (hostEventFirst())
        ++host;
    else
        ++screen;
}

namespace BlockMidi
{
namespace
{
int statusNibble (const juce::MidiMessageMetadata& event) noexcept
{
    return event.numBytes > 0 ? (event.data[0] & 0xf0) : 0;
}
} // namespace

bool isNoteOnOrOff (const juce::MidiMessageMetadata& event) noexcept
{
    const int status = statusNibble (event);
    // The length check lets callers read the note byte after a true result.
    return (status == 0x80 || status == 0x90) && event.numBytes >= 2;
}

int noteNumber (const juce::MidiMessageMetadata& event) noexcept
{
    return event.numBytes >= 2 ? juce::jlimit (0, 127, (int) event.data[1]) : 0;
}

bool needsExactTiming (const juce::MidiMessageMetadata& event) noexcept
{
    if (isNoteOnOrOff (event))
        return true;

    if (statusNibble (event) != 0xb0 || event.numBytes < 2)
        return false;

    const int controller = event.data[1];
    return controller == 64 || controller == 120 || controller == 121 || controller >= 123;
}

juce::MidiMessage toMessage (const juce::MidiMessageMetadata& event) noexcept
{
    // juce::MidiMessage keeps up to a pointer's worth of bytes inline and puts longer data on the heap.
    if (event.numBytes > 0 && event.numBytes <= (int) sizeof (void*))
        return juce::MidiMessage (event.data, event.numBytes, (double) event.samplePosition);

    return juce::MidiMessage (0xf0, 0xf7, (double) event.samplePosition);
}

int sliceEnd (MergedMidiCursor cursor, int pos, int numSamples, int maxSlice) noexcept
{
    // The outer max keeps the slice at one sample or more, even when pos has reached numSamples.
    int end = pos + std::max (1, std::min (maxSlice, numSamples - pos));

    for (; ! cursor.atEnd(); cursor.advance())
    {
        const auto event = cursor.event();
        const int t = event.samplePosition;
        if (t >= end)
            break;

        // With pos 0 and maxSlice 256, a pitch bend at 10 pulls end to 64, then a note at 40 pulls
        // it to 40.
        const int candidate = needsExactTiming (event) ? std::max (pos + 1, t)
                                                       : std::max (pos + kMinSliceForOtherEvents, t);
        end = std::min (end, candidate);
        // No candidate is below pos + 1, so later events cannot shorten the slice further.
        if (end <= pos + 1)
            break;
    }

    return end;
}
} // namespace BlockMidi
