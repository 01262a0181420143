#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// Reads the events of one block from the host's buffer and the on-screen manuals' buffer in time
// order (the host's first at equal positions), without merging them into a buffer that might grow.
class MergedMidiCursor
{
public:
    MergedMidiCursor (const juce::MidiBuffer& hostEvents, const juce::MidiBuffer& screenEvents) noexcept;

    bool atEnd() const noexcept;
    juce::MidiMessageMetadata event() const noexcept;  // only valid while not at the end
    void advance() noexcept;

private:
    bool hostEventFirst() const noexcept;

    juce::MidiBufferIterator host, hostEnd, screen, screenEnd;
};

// Classification of raw events, so that no juce::MidiMessage (which allocates for long SysEx)
// is built just to decide where a slice ends.
namespace BlockMidi
{
bool isNoteOnOrOff (const juce::MidiMessageMetadata& event) noexcept;
int noteNumber (const juce::MidiMessageMetadata& event) noexcept;  // clamped to 0..127

// Notes, all-notes-off, all-sound-off and controllers 64, 120, 121, 123..127 must act at their own sample.
bool needsExactTiming (const juce::MidiMessageMetadata& event) noexcept;

// The event as a message for the MIDI handler. A message too long to be held without heap storage
// (a long SysEx, which the handler only counts) arrives as an empty SysEx.
juce::MidiMessage toMessage (const juce::MidiMessageMetadata& event) noexcept;

// A controller, pitch-bend or other event that needs no exact timing ends a slice no sooner than
// this, so a dense controller stream does not shatter the block into tiny renders.
constexpr int kMinSliceForOtherEvents = 64;

// End (exclusive) of the slice that starts at pos: at most maxSlice samples, cut at the next event
// that needs exact timing, or no sooner than kMinSliceForOtherEvents for any other; at least pos + 1.
int sliceEnd (MergedMidiCursor cursor, int pos, int numSamples, int maxSlice) noexcept;

// Hands every event due at pos (sample position <= pos) to the handler and advances the cursor past
// it. A second note event for a note number already handled in this batch ends the batch unhandled,
// so the engine sees a note-on and its note-off at least one sample apart. Returns whether any event
// was handled.
template <typename Handler>
bool handleBatch (MergedMidiCursor& cursor, int pos, Handler&& handler)
{
    std::uint64_t notesLow = 0, notesHigh = 0;
    bool handledAny = false;

    for (; ! cursor.atEnd(); cursor.advance())
    {
        const auto event = cursor.event();
        if (event.samplePosition > pos)
            break;

        if (isNoteOnOrOff (event))
        {
            const int note = noteNumber (event);
            auto& mask = note < 64 ? notesLow : notesHigh;
            const auto bit = std::uint64_t { 1 } << (note & 63);
            if ((mask & bit) != 0 && handledAny)
                break;
            mask |= bit;
        }

        handler (toMessage (event));
        handledAny = true;
    }

    return handledAny;
}
} // namespace BlockMidi
