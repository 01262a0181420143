/*
 * Checks how a block is cut into slices at its MIDI events, how host and on-screen events merge
 * into one order, and how on-screen notes cross a bounded queue into a block. The slicing tests
 * build a buffer from timed events, walk it with a cursor and compare the slice starts or ends
 * with worked-out positions. The guards count heap calls and locks around the steps that must do
 * without them, so buffers are built or sized before a guard starts.
 */
#include "ProcessorHarness.h"
#include "processor/BlockMidi.h"
#include "processor/ScreenKeyboardQueue.h"
#include "support/AllocationGuard.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

namespace
{
// Events at the same sample keep the order of the list, which the tests of waiting notes and of
// merging rely on.
juce::MidiBuffer bufferOf (const std::vector<qrvtest::TimedMidi>& events)
{
    juce::MidiBuffer buffer;
    for (const auto& e : events)
        buffer.addEvent (e.message, e.sample);
    return buffer;
}

qrvtest::TimedMidi pitchBend (int sample, int value) { return { sample, juce::MidiMessage::pitchWheel (1, value) }; }

// With 40 data bytes it is larger than what a juce::MidiMessage stores inside itself, so an
// ordinary copy would allocate.
juce::MidiMessage longSysEx()
{
    std::vector<juce::uint8> payload (40, 0x11);
    return juce::MidiMessage::createSysExMessage (payload.data(), (int) payload.size());
}

// Slice boundaries of a whole block, handling each batch as the processor does.
std::vector<int> sliceStarts (const juce::MidiBuffer& host, int numSamples, std::vector<std::vector<juce::MidiMessage>>* batches = nullptr)
{
    juce::MidiBuffer screen;
    MergedMidiCursor cursor (host, screen);
    std::vector<int> starts;
    for (int pos = 0; pos < numSamples;)
    {
        std::vector<juce::MidiMessage> batch;
        // Handing over the batch moves the cursor past it, so sliceEnd below measures from the
        // first event still waiting. A note held back from this batch therefore decides where the
        // slice ends.
        BlockMidi::handleBatch (cursor, pos, [&] (const juce::MidiMessage& m) { batch.push_back (m); });
        if (batches != nullptr)
            batches->push_back (batch);
        starts.push_back (pos);
        // The end has to lie beyond pos, or this loop would not finish.
        pos = BlockMidi::sliceEnd (cursor, pos, numSamples, qrv::kMaxSliceSamples);
    }
    return starts;
}
} // namespace

TEST (BlockMidi, SliceEndsAtNotesAndResetsAtOnceAndNoSoonerThan64SamplesForOtherEvents)
{
    // Each case puts one event into a block of 512 samples and asks for the first slice's end. A
    // note at 30 cuts at 30, while a volume change at 30 waits until 64; at 200 it is past that
    // minimum and cuts where it stands. An event at 600 leaves the whole block as one slice.
    struct Case { const char* what; juce::MidiMessage message; int at; int expectedEnd; };
    const Case cases[] = {
        { "note-on", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 30, 30 },
        { "note-off", juce::MidiMessage::noteOff (1, 60), 30, 30 },
        { "note-on with velocity 0", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), 30, 30 },
        { "all notes off", juce::MidiMessage::allNotesOff (1), 100, 100 },
        { "all sound off", juce::MidiMessage::allSoundOff (1), 30, 30 },
        { "sustain", juce::MidiMessage::controllerEvent (1, 64, 127), 30, 30 },
        { "reset all controllers", juce::MidiMessage::controllerEvent (1, 121, 0), 30, 30 },
        { "omni off", juce::MidiMessage::controllerEvent (1, 124, 0), 30, 30 },
        { "poly on", juce::MidiMessage::controllerEvent (1, 127, 0), 30, 30 },
        { "local control", juce::MidiMessage::controllerEvent (1, 122, 0), 30, 64 },
        { "volume", juce::MidiMessage::controllerEvent (1, 7, 100), 30, 64 },
        { "volume late", juce::MidiMessage::controllerEvent (1, 7, 100), 200, 200 },
        { "pitch bend", juce::MidiMessage::pitchWheel (1, 9000), 10, 64 },
        { "program change", juce::MidiMessage::programChange (1, 3), 10, 64 },
        { "long SysEx", longSysEx(), 10, 64 },
        { "beyond the block", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 600, 512 },
    };
    for (const auto& c : cases)
    {
        const auto host = bufferOf ({ { c.at, c.message } });
        const juce::MidiBuffer screen;
        EXPECT_EQ (BlockMidi::sliceEnd (MergedMidiCursor (host, screen), 0, 512, qrv::kMaxSliceSamples), c.expectedEnd) << c.what;
    }
}

TEST (BlockMidi, LongBlocksAndControllerStreamsMakeSlicesOfTheirOwnSize)
{
    // No events here, so the slice limit alone cuts: 2048 samples give two slices of 1024, and
    // 1500 give one of 1024 and a rest of 476.
    EXPECT_EQ (sliceStarts ({}, 2048), (std::vector<int> { 0, 1024 }));
    EXPECT_EQ (sliceStarts ({}, 1500), (std::vector<int> { 0, 1024 }));

    // A bend every 10 samples would make slices of 10 if each cut at once. Instead the bends at 10
    // to 60 wait for the slice starting at 64; the next one, at 70, is again too close, so that
    // slice runs to 128.
    std::vector<qrvtest::TimedMidi> bends;
    for (int t = 0; t < 512; t += 10)
        bends.push_back (pitchBend (t, 8192 + t));
    EXPECT_EQ (sliceStarts (bufferOf (bends), 512), (std::vector<int> { 0, 64, 128, 192, 256, 320, 384, 448 }));
}

TEST (BlockMidi, SecondEventForTheSameNoteWaitsOneSampleButOtherNotesShareTheBatch)
{
    // The first three events and the fourth all fall on sample 0, three of them on note 60. The
    // batch at 0 stops at the note-off, the one at 1 stops at channel 2's note-on, and that note
    // sounds at 2.
    const auto host = bufferOf ({
        qrvtest::noteOn (0, 1, 60), qrvtest::noteOn (0, 1, 64), qrvtest::noteOff (0, 1, 60),
        qrvtest::noteOn (0, 2, 60), qrvtest::controller (300, 1, 7, 10),
    });
    std::vector<std::vector<juce::MidiMessage>> batches;
    const auto starts = sliceStarts (host, 512, &batches);

    // Stops the test before the indexing below could run past the end; batches has one entry for
    // each start.
    ASSERT_GE (starts.size(), 4u);
    ASSERT_EQ (batches[0].size(), 2u);
    EXPECT_EQ (batches[0][0].getNoteNumber(), 60);
    EXPECT_EQ (batches[0][1].getNoteNumber(), 64);
    EXPECT_EQ (starts[1], 1) << "the waiting note-off makes a slice of one sample";
    ASSERT_EQ (batches[1].size(), 1u);
    EXPECT_TRUE (batches[1][0].isNoteOff());
    EXPECT_EQ (starts[2], 2) << "note 60 on another channel is the same note number and waits again";
    ASSERT_EQ (batches[2].size(), 1u);
    EXPECT_EQ (batches[2][0].getChannel(), 2);
    EXPECT_EQ (starts, (std::vector<int> { 0, 1, 2, 300 })) << "the controller ends the third slice at its own sample";
}

TEST (BlockMidi, HostAndScreenEventsAreReadInTimeOrderHostFirst)
{
    // Both buffers have a note at sample 0, where the host's 60 must come before the screen's 70.
    // After that time alone decides: 71 at 3, 61 at 5, 72 at 9.
    const auto host = bufferOf ({ qrvtest::noteOn (0, 1, 60), qrvtest::noteOn (5, 1, 61) });
    const auto screen = bufferOf ({ qrvtest::noteOn (0, 15, 70), qrvtest::noteOn (3, 15, 71), qrvtest::noteOn (9, 16, 72) });

    std::vector<int> notes;
    for (MergedMidiCursor cursor (host, screen); ! cursor.atEnd(); cursor.advance())
        notes.push_back (BlockMidi::noteNumber (cursor.event()));
    EXPECT_EQ (notes, (std::vector<int> { 60, 70, 71, 61, 72 }));
}

TEST (BlockMidi, LongSysExReachesTheHandlerAsAnEmptySysExWithoutTouchingTheHeap)
{
    const auto host = bufferOf ({ { 0, longSysEx() }, qrvtest::controller (1, 1, 7, 99) });
    const juce::MidiBuffer screen;
    MergedMidiCursor cursor (host, screen);

    // Started after both buffers exist, since filling them allocates. The counts are read before
    // the messages are examined, so they cover just the two conversions and the step between them.
    qrvtest::AllocationGuard allocations;
    qrvtest::RealtimeGuard realtime;
    const auto sysEx = BlockMidi::toMessage (cursor.event());
    cursor.advance();
    const auto volume = BlockMidi::toMessage (cursor.event());
    EXPECT_EQ (allocations.allocations(), 0);
    EXPECT_EQ (realtime.heapCalls(), 0);

    EXPECT_TRUE (sysEx.isSysEx());
    EXPECT_EQ (sysEx.getSysExDataSize(), 0);
    // Reading the controller intact shows that the cursor stepped over the whole long event, not
    // just the part that was converted.
    EXPECT_TRUE (volume.isControllerOfType (7));
    EXPECT_EQ (volume.getControllerValue(), 99);
}

TEST (ScreenKeyboardQueue, CarriesOnScreenNotesInOrderAndDropsRatherThanOverwrites)
{
    juce::MidiKeyboardState keyboard;
    ScreenKeyboardQueue queue;
    keyboard.addListener (&queue);

    keyboard.noteOn (15, 60, 0.5f);
    keyboard.noteOn (16, 48, 1.0f);
    keyboard.noteOff (15, 60, 0.0f);

    juce::MidiBuffer block;
    // Room is reserved ahead, so that adding the events under the guard need not grow the buffer.
    block.ensureSize (ScreenKeyboardQueue::kBufferBytes);
    {
        qrvtest::RealtimeGuard realtime;
        queue.drainInto (block);
        EXPECT_EQ (realtime.heapCalls(), 0);
        EXPECT_EQ (realtime.locks(), 0);
    }

    std::vector<juce::MidiMessage> got;
    for (const auto m : block)
    {
        EXPECT_EQ (m.samplePosition, 0);
        got.push_back (m.getMessage());
    }
    ASSERT_EQ (got.size(), 3u);
    EXPECT_TRUE (got[0].isNoteOn());
    EXPECT_EQ (got[0].getChannel(), 15);
    EXPECT_EQ (got[0].getNoteNumber(), 60);
    // The keyboard was given 0.5, and half of 127 is 63.5, which arrives rounded up to 64.
    EXPECT_EQ (got[0].getVelocity(), 64);
    EXPECT_EQ (got[1].getChannel(), 16);
    EXPECT_EQ (got[1].getVelocity(), 127);
    EXPECT_TRUE (got[2].isNoteOff());

    // Calls the listener directly, ten notes more than the queue holds. The first has note number
    // 0; had the last ten overwritten the oldest, the block would begin with note 10 instead.
    for (int i = 0; i < ScreenKeyboardQueue::kCapacity + 10; ++i)
        queue.handleNoteOn (&keyboard, 15, i % 128, 0.8f);
    block.clear();
    queue.drainInto (block);
    EXPECT_EQ (block.getNumEvents(), ScreenKeyboardQueue::kCapacity);
    EXPECT_EQ ((*block.cbegin()).getMessage().getNoteNumber(), 0) << "the oldest notes are kept";

    // The drain above made room, so this note does enter the queue and discard() has something to
    // drop.
    keyboard.noteOn (15, 61, 0.5f);
    queue.discard();
    block.clear();
    queue.drainInto (block);
    EXPECT_TRUE (block.isEmpty());

    // The queue is declared after the keyboard and is destroyed first, so it is taken off the
    // listener list while both exist.
    keyboard.removeListener (&queue);
}
