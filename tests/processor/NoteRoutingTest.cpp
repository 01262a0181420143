/*
 * Checks how an incoming note and its channel become a manual and an engine note, which notes act
 * as preset keys and which may set the split point. Routing runs through a table: each row's note,
 * channel and settings go to route(), and the manual and note that come back are compared with the
 * row. Folding is tested alone first, because several routing rows depend on it. The calls share
 * no state, so the tests can run in any order.
 */
#include "processor/NoteRouting.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kUpper = 0, kLower = 1, kPedal = 2;

// The shift counts octaves, so 3 adds 36 semitones. A bool and an int convert into each other
// silently, so swapped arguments would still compile.
NoteRouting::Settings settings (bool split, int point, bool lowerUp, int shift)
{
    NoteRouting::Settings s;
    s.splitEnabled = split;
    s.splitPoint = point;
    s.splitLowerOctaveUp = lowerUp;
    s.octaveShift = shift;
    return s;
}
} // namespace

TEST (NoteRouting, FoldKeepsEveryNoteOnTheSixtyOneKeys)
{
    struct Case { int in, out; };
    // Notes from 36 to 96 stay put; others move by octaves only until they are inside. So 97 drops
    // one octave to 85, -13 climbs five to 47 and 200 drops nine to 92.
    for (const auto& c : { Case { 36, 36 }, Case { 96, 96 }, Case { 35, 47 }, Case { 97, 85 }, Case { 126, 90 },
                           Case { 0, 36 }, Case { -12, 36 }, Case { -13, 47 }, Case { 127, 91 }, Case { 200, 92 } })
        EXPECT_EQ (NoteRouting::foldIntoKeyboard (c.in), c.out) << c.in;

    // The range goes past 0..127 because a shift can too: 100 raised three octaves is 136.
    for (int n = -40; n < 200; ++n)
    {
        const int folded = NoteRouting::foldIntoKeyboard (n);
        EXPECT_GE (folded, 36);
        EXPECT_LE (folded, 96);
        EXPECT_EQ (((folded - n) % 12 + 12) % 12, 0) << "folding moves by whole octaves: " << n;
    }
}

TEST (NoteRouting, ChannelSplitAndShiftPickManualAndNote)
{
    struct Case { const char* what; int channel, note; NoteRouting::Settings s; int manual, engineNote; };
    const auto plain = settings (false, 60, false, 0);
    // The split compares the note as played, before any shift: 59 with shift +3 and the lower
    // octave up still goes to the lower manual, as 59 + 36 + 12 = 107, folded to 95. Notes below
    // 36 are not folded, so 24 with shift -3 comes out as -12.
    const Case cases[] {
        { "channel 1 plays the upper manual", 1, 60, plain, kUpper, 60 },
        { "channel 2 plays the lower manual", 2, 60, plain, kLower, 60 },
        { "channel 3 plays the pedals unchanged", 3, 30, settings (true, 60, true, 3), kPedal, 30 },
        { "channel 2 below the keys stays", 2, 30, settings (false, 60, false, 2), kLower, 30 },
        { "channel 2 shifts and folds", 2, 90, settings (false, 60, false, 1), kLower, 90 },
        { "screen upper ignores split and shift", 15, 40, settings (true, 60, true, -2), kUpper, 40 },
        { "screen lower ignores split and shift", 16, 100, settings (true, 60, true, 3), kLower, 100 },
        { "shift +3 folds 126 back to 90", 1, 90, settings (false, 60, false, 3), kUpper, 90 },
        { "shift +3 lifts 40 to 76", 1, 40, settings (false, 60, false, 3), kUpper, 76 },
        { "shift -3 folds 40 up to 40", 1, 40, settings (false, 60, false, -3), kUpper, 40 },
        { "upper notes below the keys ignore the shift", 1, 30, settings (false, 60, false, 3), kUpper, 30 },
        { "split: 59 goes to the lower manual", 1, 59, settings (true, 60, false, 0), kLower, 59 },
        { "split: 60 stays on the upper manual", 1, 60, settings (true, 60, false, 0), kUpper, 60 },
        { "split lower octave up", 1, 59, settings (true, 60, true, 0), kLower, 71 },
        { "split lower shift and octave up fold", 1, 59, settings (true, 60, true, 3), kLower, 95 },
        { "split on other hardware channels too", 14, 40, settings (true, 60, false, 0), kLower, 40 },
        { "split-lower below the keys is shifted, unfolded", 1, 30, settings (true, 60, false, 1), kLower, 42 },
        { "split-lower at the bottom with -3 leaves the engine range", 1, 24, settings (true, 60, false, -3), kLower, -12 },
        { "split off: channel 1 note 59 is upper", 1, 59, settings (false, 60, true, 0), kUpper, 59 },
    };

    for (const auto& c : cases)
    {
        const auto r = NoteRouting::route (c.note, c.channel, c.s);
        EXPECT_EQ (r.manual, c.manual) << c.what;
        EXPECT_EQ (r.engineNote, c.engineNote) << c.what;
    }
    // A routed note can fall outside what the engine takes, so the result needs this check: -12 is
    // refused, while pedal note 0 passes.
    EXPECT_FALSE (NoteRouting::playable (NoteRouting::route (24, 1, settings (true, 60, false, -3))));
    EXPECT_TRUE (NoteRouting::playable (NoteRouting::route (0, 3, plain)));
}

TEST (NoteRouting, PresetKeyNotesAndSplitLearnTakeOnlyTheirChannels)
{
    // Preset keys are the octave just below the playing keys, 24 to 35, with both ends included.
    EXPECT_TRUE (NoteRouting::isPresetKeyNote (24, 1, true));
    EXPECT_TRUE (NoteRouting::isPresetKeyNote (35, 2, true));
    EXPECT_FALSE (NoteRouting::isPresetKeyNote (36, 1, true));
    EXPECT_FALSE (NoteRouting::isPresetKeyNote (23, 1, true));
    EXPECT_FALSE (NoteRouting::isPresetKeyNote (30, 1, false)) << "hardware preset keys need the option";
    EXPECT_TRUE (NoteRouting::isPresetKeyNote (30, 15, false)) << "the on-screen preset keys always work";
    EXPECT_TRUE (NoteRouting::isPresetKeyNote (30, 16, false));
    EXPECT_FALSE (NoteRouting::isPresetKeyNote (30, 3, true)) << "pedal notes are always notes";

    EXPECT_TRUE (NoteRouting::presetKeyIsLower (2));
    EXPECT_TRUE (NoteRouting::presetKeyIsLower (16));
    EXPECT_FALSE (NoteRouting::presetKeyIsLower (1));
    EXPECT_FALSE (NoteRouting::presetKeyIsLower (15));

    // A split point can be learned from 36 up to 84, both included, but not from the pedal or
    // on-screen channels.
    EXPECT_TRUE (NoteRouting::canLearnSplitPoint (36, 1));
    EXPECT_TRUE (NoteRouting::canLearnSplitPoint (84, 2));
    EXPECT_FALSE (NoteRouting::canLearnSplitPoint (35, 1));
    EXPECT_FALSE (NoteRouting::canLearnSplitPoint (85, 1));
    for (int channel : { 3, 15, 16 })
        EXPECT_FALSE (NoteRouting::canLearnSplitPoint (60, channel)) << channel;
}
