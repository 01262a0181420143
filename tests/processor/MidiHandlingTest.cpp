/*
 * Feeds MIDI to the plug-in processor and checks which keys, preset keys, parameters and flags
 * result. Messages go in by two routes: the send helpers deliver one message whose effect is read
 * at once, while render passes timed events through an audio block, where a requested release of
 * notes is also carried out. Both routes act on the same state: the engine's keys, the hold counts
 * per manual in noteRefCount, and the parameter values. The channel picks the manual: 1 and 4 play
 * the upper, 2 the lower, 3 the pedals, 15 and 16 the on-screen upper and lower. Many steps build
 * on the state left by the step before, so their order matters.
 */
#include "MidiTestSupport.h"
#include "ProcessorHarness.h"
#include "support/AllocationGuard.h"
#include "support/RealtimeGuard.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using namespace qrvtest;

constexpr double kRate = 48000.0;
// Values of the rotarySpeed parameter. SLOW is 1 and FAST is 2, so a toggle between the two must
// skip over STOP at 0.
constexpr int kStop = 0, kSlow = 1, kFast = 2;

// The parameter is stored as a float, so it is rounded rather than truncated; a value a hair under
// 2 still reads as FAST.
int speed (const NewProjectAudioProcessor& p) { return (int) std::lround (rawValue (p, "rotarySpeed")); }

void setSpeed (ProcessorHarness& h, int s) { h.setParameter ("rotarySpeed", (float) s); }
} // namespace

// Notes 24 to 35 form the preset octave: the key number is the note minus 24, so 30 gives 6 and 35
// gives 11. Channels 1 and 15 choose for the upper manual, 2 and 16 for the lower. A note used
// this way must leave no key down and no hold behind.
TEST (MidiHandling, LowNotesAndProgramChangesSelectPresetKeysAndSoundNothing)
{
    ProcessorHarness h;
    auto& p = h.processor();

    sendNoteOn (p, 1, 30);
    EXPECT_EQ (p.upperPresetKey.load(), 6);
    EXPECT_EQ (heldKeys (p), 0);
    sendNoteOff (p, 1, 30);
    EXPECT_EQ (p.upperPresetKey.load(), 6) << "the note-off of a preset key does nothing";

    sendNoteOn (p, 2, 27);
    EXPECT_EQ (p.lowerPresetKey.load(), 3);
    sendNoteOn (p, 16, 35);
    EXPECT_EQ (p.lowerPresetKey.load(), 11);
    EXPECT_EQ (heldKeys (p), 0);

    // The same note number that chose preset 6 on channel 1 is an ordinary key on the pedal
    // channel.
    sendNoteOn (p, 3, 30);
    EXPECT_TRUE (isDown (p, Manual::pedal, 30)) << "pedal notes never select preset keys";

    // The option governs the external keyboard channels. Channel 1's note 30 now plays and is
    // counted, while channel 15's note 25 still selects preset key 1.
    p.midiPresetKeys = false;
    sendNoteOn (p, 1, 30);
    EXPECT_TRUE (isDown (p, Manual::upper, 30)) << "with the option off the note plays unchanged";
    EXPECT_EQ (p.noteRefCount[0][30], 1);
    sendNoteOn (p, 15, 25);
    EXPECT_EQ (p.upperPresetKey.load(), 1) << "the on-screen preset keys work without the option";
    EXPECT_FALSE (isDown (p, Manual::upper, 25));

    // A program number is used directly as the preset key, with no offset of 24. The valid numbers
    // end at 11, so 12 and 100 must leave both earlier choices in place instead of being clamped
    // to 11.
    send (p, juce::MidiMessage::programChange (2, 3));
    EXPECT_EQ (p.lowerPresetKey.load(), 3);
    send (p, juce::MidiMessage::programChange (1, 9));
    EXPECT_EQ (p.upperPresetKey.load(), 9);
    send (p, juce::MidiMessage::programChange (1, 12));
    send (p, juce::MidiMessage::programChange (16, 100));
    EXPECT_EQ (p.upperPresetKey.load(), 9) << "program changes above 11 are ignored";
    EXPECT_EQ (p.lowerPresetKey.load(), 3);
}

// A key is counted once per channel that holds it, and the engine key opens when the count reaches
// zero. Here the count runs 3, then 2 after channel 4 lets go, 1 after channel 15, and 0 after
// channel 1.
TEST (MidiHandling, AKeyHeldFromSeveralChannelsSoundsUntilItsLastRelease)
{
    ProcessorHarness h;
    auto& p = h.processor();

    sendNoteOn (p, 1, 60);
    sendNoteOn (p, 4, 60);
    sendNoteOn (p, 15, 60);  // the on-screen upper manual presses the same key
    EXPECT_EQ (p.noteRefCount[0][60], 3);

    // Channel 1 already holds note 60. Counting this strike again would make 4, and the single
    // note-off that follows later could not bring the count back to zero, leaving the key stuck.
    sendNoteOn (p, 1, 60, 40);
    EXPECT_EQ (p.noteRefCount[0][60], 3) << "a repeated note-on strikes again but holds no more";

    sendNoteOff (p, 4, 60);
    send (p, juce::MidiMessage::noteOn (15, 60, (juce::uint8) 0));  // velocity 0 is a note-off
    EXPECT_TRUE (isDown (p, Manual::upper, 60));
    sendNoteOff (p, 1, 60);
    EXPECT_FALSE (isDown (p, Manual::upper, 60));
    EXPECT_EQ (countedNotes (p), 0);

    // The count is already zero, so a further decrement would make it negative and spoil the next
    // press of this key.
    sendNoteOff (p, 1, 60);
    EXPECT_EQ (countedNotes (p), 0) << "a second note-off changes nothing";
}

// A note-off whose channel has no record of the note falls back on the hold count: above zero it
// is ignored, at zero it opens the engine key. The fallback is what frees a key whose record has
// been lost.
TEST (MidiHandling, AnUnrecordedNoteOffReleasesOnlyAKeyNobodyHolds)
{
    ProcessorHarness h;
    auto& p = h.processor();

    sendNoteOn (p, 1, 64);
    sendNoteOff (p, 5, 64);
    EXPECT_TRUE (isDown (p, Manual::upper, 64)) << "channel 1 still holds the key";

    // This clears the records and counts but does not touch the engine, so the next note-off finds
    // a key that is down with nobody holding it.
    p.clearActiveMidiNotes();  // the records are gone, the engine key is still down
    sendNoteOff (p, 1, 64);
    EXPECT_FALSE (isDown (p, Manual::upper, 64));
}

TEST (MidiHandling, ASplitLowerNoteShiftedBelowTheEngineRangeIsNeitherPlayedNorCounted)
{
    ProcessorHarness h;
    auto& p = h.processor();
    // With preset keys on, note 24 would select preset key 0 and never reach the split and shift
    // code under test.
    p.midiPresetKeys = false;
    p.splitEnabled = true;
    // Three octaves down takes 24 to 24 - 36 = -12. The fields are written directly, so no release
    // of notes is requested as it would be through the setters.
    p.octaveShift = -3;

    // Channel 2 holds engine note 0; channel 1's note 24 is split-lower and maps to -12.
    sendNoteOn (p, 2, 0);
    ASSERT_TRUE (isDown (p, Manual::lower, 0));
    // If -12 were clamped to 0 and counted, note 0 would have two holds and channel 2's release
    // would leave it sounding. The note must also leave no active record, so that its own note-off
    // has nothing to undo.
    sendNoteOn (p, 1, 24);
    EXPECT_EQ (p.noteRefCount[1][0], 1) << "the note outside 0..127 must not be counted on note 0";
    EXPECT_FALSE (p.activeNotes[0][24].active);

    sendNoteOff (p, 2, 0);
    EXPECT_FALSE (isDown (p, Manual::lower, 0)) << "note 0 must not stay held by the unplayable note";
    sendNoteOff (p, 1, 24);

    // The other order: the unplayable note's release must not end note 0.
    sendNoteOn (p, 1, 24);
    sendNoteOn (p, 2, 0);
    // Were this release applied to note 0, it would take away channel 2's hold and silence a key
    // that is still pressed.
    sendNoteOff (p, 1, 24);
    EXPECT_TRUE (isDown (p, Manual::lower, 0));
    sendNoteOff (p, 2, 0);
    EXPECT_FALSE (isDown (p, Manual::lower, 0));
    EXPECT_EQ (countedNotes (p), 0);
}

// While learning is pending, the first playable note from a keyboard channel becomes the split
// point, switches the split on and is swallowed. Notes with another role pass by without ending
// the wait.
TEST (MidiHandling, SplitLearnTakesTheNextKeyboardNoteAsSplitPoint)
{
    ProcessorHarness h;
    auto& p = h.processor();
    p.learnSplitPointPending = true;

    sendNoteOn (p, 3, 50);
    sendNoteOn (p, 15, 52);
    // Note 30 lies in the preset octave and preset keys are on here, so it selects a preset before
    // learning can see it.
    sendNoteOn (p, 1, 30);
    EXPECT_TRUE (p.learnSplitPointPending.load()) << "pedal, on-screen and preset-key notes do not learn";
    EXPECT_FALSE (p.splitEnabled.load());

    sendNoteOn (p, 1, 55);
    EXPECT_FALSE (p.learnSplitPointPending.load());
    EXPECT_TRUE (p.splitEnabled.load());
    EXPECT_EQ (p.splitPointMidiNote.load(), 55);
    EXPECT_FALSE (isDown (p, Manual::upper, 55)) << "the learning note is not played";
    EXPECT_FALSE (isDown (p, Manual::lower, 55));
    // Learning changed the split, so it asked for held notes to be released. The exchange also
    // clears the flag, which lets the check after the second learn detect a new request.
    EXPECT_TRUE (p.resetNotesPending.exchange (false));

    p.learnSplitPointPending = true;
    // Channel 4 counts as a keyboard channel too. The split is already on at 55, so nothing moves
    // and held notes need not be cut off.
    sendNoteOn (p, 4, 55);
    EXPECT_FALSE (p.resetNotesPending.load()) << "learning the same point changes nothing";
}

// The setters clamp first and then compare with the stored value; a release of notes is requested
// when the clamped value differs. Asking for 90 after 100 gives 84 both times, so the second call
// must not interrupt what is being played.
TEST (MidiHandling, SplitAndShiftSettersClampAndReleaseNotesOnlyOnChange)
{
    NewProjectAudioProcessor p;
    struct Case { const char* what; std::function<void()> set; bool reset; std::function<bool()> check; };
    // The cases run in this order on one processor and lean on each other: "split on again" and
    // "shift unchanged" make sense only after the case before has set the value.
    const Case cases[] {
        { "split on", [&] { p.setSplitEnabled (true); }, true, [&] { return p.splitEnabled.load(); } },
        { "split on again", [&] { p.setSplitEnabled (true); }, false, [&] { return p.splitEnabled.load(); } },
        { "point below range", [&] { p.setSplitPointMidiNote (10); }, true, [&] { return p.splitPointMidiNote == 36; } },
        { "point above range", [&] { p.setSplitPointMidiNote (100); }, true, [&] { return p.splitPointMidiNote == 84; } },
        { "point clamped to the same", [&] { p.setSplitPointMidiNote (90); }, false, [&] { return p.splitPointMidiNote == 84; } },
        { "lower octave up", [&] { p.setSplitLowerOctaveUp (true); }, true, [&] { return p.splitLowerOctaveUp.load(); } },
        { "shift clamped to +3", [&] { p.setOctaveShift (7); }, true, [&] { return p.octaveShift == 3; } },
        { "shift clamped to -3", [&] { p.setOctaveShift (-9); }, true, [&] { return p.octaveShift == -3; } },
        { "shift unchanged", [&] { p.setOctaveShift (-3); }, false, [&] { return p.octaveShift == -3; } },
    };
    for (const auto& c : cases)
    {
        // The flag stays up until something clears it, and no block runs here, so it is lowered
        // before each case to show that case's request alone.
        p.resetNotesPending = false;
        c.set();
        EXPECT_TRUE (c.check()) << c.what;
        EXPECT_EQ (p.resetNotesPending.load(), c.reset) << c.what;
    }
}

// A shifted note outside the keys 36 to 96 is moved by whole octaves until it fits. Shift -3 takes
// 60 to 24, which folds up to 36, the same key that shift -2 reaches directly.
TEST (MidiHandling, OctaveShiftPlaysTheFoldedKeyThroughTheBlock)
{
    ProcessorHarness h (kRate, 256);
    auto& p = h.processor();

    struct Case { int shift, expected; };
    for (const auto& c : { Case { -3, 36 }, Case { -2, 36 }, Case { -1, 48 }, Case { 0, 60 }, Case { 1, 72 }, Case { 2, 84 }, Case { 3, 96 } })
    {
        // The shift changes while no key is down, and the release it requests is dealt with in the
        // next block. The note-on in that same block must survive it.
        p.setOctaveShift (c.shift);
        h.render (256, { noteOn (10, 1, 60) });
        EXPECT_TRUE (isDown (p, Manual::upper, c.expected)) << "shift " << c.shift;
        EXPECT_EQ (p.engine.activeKeyCount, 1) << "shift " << c.shift;
        h.render (256, { noteOff (0, 1, 60) });
        EXPECT_EQ (heldKeys (p), 0) << "shift " << c.shift;
    }
}

// Checks the sound itself, not just the key state. Note 57 is 220 Hz, so one octave up must give
// 440 Hz and one down 110 Hz.
TEST (MidiHandling, TheShiftedNoteSoundsAtItsPitch)
{
    struct Case { int shift; double hz; };
    for (const auto& c : { Case { 1, 440.0 }, Case { -1, 110.0 } })
    {
        ProcessorHarness h (kRate, 512);
        // With just the eight-foot drawbar the strongest partial is the note's own pitch. Vibrato,
        // rotary and percussion are switched off because they would bend the pitch or add other
        // partials.
        h.registerUpperEightFootOnly();
        h.setParameter ("vibratoEnabled", 0.0f);
        h.setParameter ("rotaryEnabled", 0.0f);
        h.setParameter ("percEnabled", 0.0f);
        h.processor().setOctaveShift (c.shift);
        const auto out = h.render (24000, { noteOn (512, 1, 57) });  // A3
        // The window starts 8192 samples in, 7680 samples or 160 ms after the note-on, so the
        // attack is left out. The limit of 50 cents is half a semitone, enough to tell
        // neighbouring keys apart.
        const double hz = peakFrequency (out.left.data() + 8192, 8192, kRate, 50.0, 2000.0);
        EXPECT_LT (std::abs (centsBetween (hz, c.hz)), 50.0) << "shift " << c.shift << " sounded " << hz << " Hz";
    }
}

// Runs the split, the shift and the folding together, with several channels meeting in one block.
TEST (MidiHandling, SplitSendsTheLowKeysToTheLowerManualThroughTheBlock)
{
    ProcessorHarness h (kRate, 512);
    auto& p = h.processor();
    p.setSplitEnabled (true);
    p.setSplitLowerOctaveUp (true);
    p.setOctaveShift (-1);
    // Notes 59 and 60 lie on either side of the split point. The octave up applies to the
    // split-lower note alone: 59 comes back to 59, while channel 2's 40 becomes 28 and folds up to
    // 40, joining the key that channel 16 already holds.
    h.render (512, { noteOn (0, 1, 59), noteOn (0, 1, 60), noteOn (5, 16, 40), noteOn (9, 2, 40) });

    EXPECT_TRUE (isDown (p, Manual::lower, 59)) << "59 - 12 + 12";
    EXPECT_TRUE (isDown (p, Manual::upper, 48)) << "60 - 12";
    EXPECT_TRUE (isDown (p, Manual::lower, 40)) << "channel 16 unchanged";
    EXPECT_EQ (p.noteRefCount[1][40], 2) << "channel 2's 40 - 12 folds back to 40: a second hold on the same key";
    EXPECT_EQ (countedNotes (p), 4);

    p.setSplitEnabled (false);
    // No note-offs are sent. The empty block is what carries out the release requested by the
    // setter.
    h.render (512);
    EXPECT_EQ (heldKeys (p), 0) << "changing the split releases every note";
    EXPECT_EQ (countedNotes (p), 0);

    // Split learn inside a block: the learning note sets the point, the notes after it are split there.
    p.setSplitLowerOctaveUp (false);
    p.setOctaveShift (0);
    p.learnSplitPointPending = true;
    // Events act in order of their sample position: 66 sets the point, so 64 after it goes to the
    // lower manual. The pedal note came before the learning note and must still be down after this
    // block.
    h.render (512, { noteOn (0, 3, 45), noteOn (20, 1, 66), noteOn (40, 1, 64), noteOn (60, 1, 120), noteOn (80, 1, 110) });
    EXPECT_TRUE (p.splitEnabled.load());
    EXPECT_EQ (p.splitPointMidiNote.load(), 66);
    EXPECT_TRUE (isDown (p, Manual::pedal, 45)) << "the pedal note played and did not learn";
    EXPECT_FALSE (isDown (p, Manual::upper, 66)) << "the learning note is not played";
    EXPECT_TRUE (isDown (p, Manual::lower, 64));
    EXPECT_TRUE (isDown (p, Manual::upper, 96)) << "120 folds to the top key";
    EXPECT_TRUE (isDown (p, Manual::upper, 86)) << "110 folds to 86";
    // There is no note-off for 66 because the learning note was swallowed and holds nothing.
    h.render (512, { noteOff (0, 3, 45), noteOff (0, 1, 64), noteOff (0, 1, 120), noteOff (0, 1, 110) });
    EXPECT_EQ (heldKeys (p), 0);
}

// Plays long random phrases under several split and shift settings and demands that nothing stays
// down once each note is released. The generator has a fixed seed, so a failure can be repeated.
TEST (MidiHandling, RandomSequencesLeaveNoStuckNotes)
{
    struct Variant { const char* what; bool split; bool lowerUp; int shift; bool presetKeys; };
    const Variant variants[] {
        { "plain", false, false, 0, true },
        { "split, shift -3", true, false, -3, false },
        { "split up, shift +3", true, true, 3, false },
        { "shift -2, preset keys", false, false, -2, true },
        { "split, shift +1", true, false, 1, true },
    };
    const int channels[] { 1, 2, 3, 4, 9, 15, 16 };

    for (const auto& v : variants)
    {
        SCOPED_TRACE (v.what);
        ProcessorHarness h (kRate, 512);
        auto& p = h.processor();
        p.setSplitEnabled (v.split);
        p.setSplitPointMidiNote (55);
        p.setSplitLowerOctaveUp (v.lowerUp);
        p.setOctaveShift (v.shift);
        p.midiPresetKeys = v.presetKeys;
        // Lets the release requested by the setters happen before the phrase begins.
        h.render (512);

        std::mt19937 rng (1234);
        std::vector<TimedMidi> events;
        // Channel and note of presses not yet matched by a note-off. The same pair can appear
        // twice; its first note-off then ends the hold and the second must do no harm.
        std::vector<std::pair<int, int>> held;
        int t = 0;
        for (int i = 0; i < 300; ++i)
        {
            t += (int) (rng() % 200);
            if (! held.empty() && rng() % 3 == 0)
            {
                const auto k = rng() % held.size();
                events.push_back (noteOff (t, held[k].first, held[k].second));
                held.erase (held.begin() + (long) k);
                continue;
            }
            // Notes cluster on a few keys so that channels overlap on the same engine key.
            const int channel = channels[rng() % std::size (channels)];
            // Three notes in four come from 48, 60, 72 and 84, which also fold onto one another
            // when shifted. The rest span 0 to 127 and so reach the preset octave and the folded
            // ranges.
            const int note = rng() % 4 == 0 ? (int) (rng() % 128) : 48 + (int) (rng() % 4) * 12;
            // Velocity runs from 1 to 127, since 0 would turn the note-on into a note-off.
            events.push_back (noteOn (t, channel, note, 1 + (int) (rng() % 127)));
            held.emplace_back (channel, note);
            if (rng() % 10 == 0)
                events.push_back (controller (t + 1, 1, 64, rng() % 2 == 0 ? 127 : 0));
        }
        t += 100;
        // Releases what is left, 7 samples apart. The pedal is lifted after the last of these,
        // because it may have been left down and would keep released keys sounding.
        for (const auto& [channel, note] : held)
            events.push_back (noteOff (t += 7, channel, note));
        events.push_back (controller (t + 10, 1, 64, 0));

        // The extra 48000 samples are one second, time for the key contacts to open;
        // activeKeyCount reaches zero later than the keys are released.
        h.render (t + 48000, events);
        EXPECT_EQ (heldKeys (p), 0);
        EXPECT_EQ (countedNotes (p), 0);
        EXPECT_EQ (p.engine.activeKeyCount, 0) << "every contact has opened again";
    }
}

TEST (MidiHandling, ResetsAndSustainInTheMiddleOfHeldNotesLeaveNothingSounding)
{
    ProcessorHarness h (kRate, 512);
    auto& p = h.processor();

    // Keys released under the pedal sound on until it is released; a reset mid-phrase releases all.
    h.render (4096, { noteOn (0, 1, 60), noteOn (0, 2, 48), noteOn (0, 3, 36), controller (100, 1, 64, 127),
                      noteOff (1000, 1, 60), noteOff (1000, 2, 48), noteOn (2000, 1, 67) });
    EXPECT_TRUE (keyOf (p, Manual::upper, 60).sustained);
    EXPECT_TRUE (keyOf (p, Manual::lower, 48).sustained);
    // Lifting the pedal drops the keys it alone was holding. Note 67 is still pressed, stays down,
    // and is carried into the loop below, where the first reset has to clear it as well.
    h.render (512, { controller (0, 1, 64, 0) });
    EXPECT_FALSE (keyOf (p, Manual::upper, 60).sustained);
    EXPECT_TRUE (isDown (p, Manual::upper, 67));

    struct Case { int controller; };
    // The reset arrives on channel 9 yet must release notes of channels 1, 2 and 4. Channel 1's
    // late note-off for 72 finds nothing to release, so the count of 1 is note 74 alone.
    for (const auto& c : { Case { 120 }, Case { 123 }, Case { 127 } })
    {
        h.render (2048, { noteOn (0, 1, 72), noteOn (0, 4, 72), noteOn (0, 2, 50), controller (10, 2, 64, 127),
                          controller (500, 9, c.controller, 0), noteOff (900, 1, 72), noteOn (1000, 1, 74) });
        EXPECT_TRUE (isDown (p, Manual::upper, 74)) << "a note after the reset plays: " << c.controller;
        EXPECT_EQ (countedNotes (p), 1) << c.controller;
        // The note-offs for 72 and 50 arrive after the reset has already ended those notes, as
        // they would from a player still holding the keys. They must not push a count below zero.
        h.render (512, { noteOff (0, 1, 74), noteOff (0, 4, 72), noteOff (0, 2, 50), controller (0, 2, 64, 0) });
        EXPECT_EQ (heldKeys (p), 0) << c.controller;
        EXPECT_EQ (countedNotes (p), 0) << c.controller;
    }

    // Note 62 was let go under the pedal, so controller 121 has to release it by lifting the
    // pedal; no further message does.
    h.render (2048, { noteOn (0, 1, 62), controller (10, 1, 64, 127), noteOff (100, 1, 62), controller (200, 1, 121, 0) });
    EXPECT_FALSE (p.engine.sustainPedalDown) << "reset-all-controllers lifts the pedal";
    h.render (24000);
    EXPECT_EQ (heldKeys (p), 0);
    EXPECT_EQ (p.engine.activeKeyCount, 0);
}

// Controllers 7 and 11 both write the master gain, from more than one channel, as value / 127. The
// last one received wins: 64 gives about 0.504.
TEST (MidiHandling, VolumeControllersSetTheMasterGain)
{
    ProcessorHarness h;
    auto& p = h.processor();
    sendController (p, 5, 7, 127);
    EXPECT_FLOAT_EQ (rawValue (p, "masterGain"), 1.0f);
    sendController (p, 1, 11, 0);
    EXPECT_FLOAT_EQ (rawValue (p, "masterGain"), 0.0f);
    sendController (p, 1, 7, 64);
    EXPECT_NEAR (rawValue (p, "masterGain"), 64.0f / 127.0f, 0.001f);
}

// A press acts at once: it swaps SLOW and FAST, or leaves STOP for the speed braked from. The
// release then looks at how long the pedal was down, and 850 ms or more stops the rotors.
TEST (MidiHandling, SustainPedalAsRotarySwitchTapsSwitchesAndAHoldBrakes)
{
    ProcessorHarness h;
    auto& p = h.processor();
    p.sustainControlsRotary = true;
    setSpeed (h, kSlow);

    struct Step { int value; std::uint32_t ms; int speed; const char* what; };
    // The time difference must be taken in unsigned 32-bit arithmetic. The press at base + 3000 is
    // 200 ms before the wrap and the release reads 650 after it, which still subtracts to 850.
    const std::uint32_t base = 0xfffff380u;  // the brake's press falls 200 ms before the counter wraps
    const Step steps[] {
        { 127, base, kFast, "tap from SLOW gives FAST" },
        { 127, base + 10, kFast, "repeated press while held does nothing" },
        { 0, base + 100, kFast, "a short release keeps the speed" },
        { 127, base + 1000, kSlow, "tap from FAST gives SLOW" },
        { 0, base + 1000 + 849, kSlow, "849 ms is still a tap" },
        { 127, base + 3000, kFast, "press from SLOW gives FAST" },
        { 0, base + 3000 + 850, kStop, "850 ms held brakes the rotors, across the wrap" },
        { 0, base + 5000, kStop, "release while up does nothing" },
        { 127, base + 6000, kFast, "from STOP the next tap returns to the speed braked from" },
    };
    for (const auto& s : steps)
    {
        // Called directly so that the test supplies the clock. Exact limits such as 849 against
        // 850 ms could not be hit with real time.
        p.handleSustainController (s.value, s.ms);
        EXPECT_EQ (speed (p), s.speed) << s.what;
    }
    EXPECT_FALSE (p.engine.sustainPedalDown) << "in rotary mode the pedal does not sustain";

    p.sustainControlsRotary = false;
    // As a sustain pedal, 64 and above is down and 63 and below is up.
    sendController (p, 1, 64, 64);
    EXPECT_TRUE (p.engine.sustainPedalDown);
    sendController (p, 1, 64, 63);
    EXPECT_FALSE (p.engine.sustainPedalDown);
}

TEST (MidiHandling, ControllerResetForgetsAHeldRotaryPedal)
{
    ProcessorHarness h;
    auto& p = h.processor();
    p.sustainControlsRotary = true;
    setSpeed (h, kSlow);
    p.handleSustainController (127, 0);
    sendController (p, 1, 121, 0);
    EXPECT_FALSE (p.sustainRotaryHeld);
    // Counted from the press at 0 this would be a hold of 5000 ms, far beyond 850, so the speed
    // stays FAST just because the reset dropped the held state.
    p.handleSustainController (0, 5000);
    EXPECT_EQ (speed (p), kFast) << "the release after the reset does not brake";
}

// A push in either direction toggles once and then latches. The latch opens when the wheel comes
// back within 1099 of the centre at 8192, and the gap between 1099 and 2601 keeps a jittering
// wheel from toggling repeatedly.
TEST (MidiHandling, PitchWheelTogglesTheSpeedOncePerPush)
{
    ProcessorHarness h;
    auto& p = h.processor();
    setSpeed (h, kSlow);

    struct Step { int wheel; int speed; const char* what; };
    const Step steps[] {
        { 8192 + 2600, kSlow, "2600 away is not enough" },
        { 8192 + 2601, kFast, "2601 away toggles" },
        { 16383, kFast, "further out does nothing" },
        { 8192 + 1100, kFast, "1100 away does not re-arm" },
        { 8192 + 2601, kFast, "so this does not toggle" },
        { 8192 - 1099, kFast, "within 1099 re-arms" },
        { 0, kSlow, "the next push toggles back" },
    };
    for (const auto& s : steps)
    {
        send (p, juce::MidiMessage::pitchWheel (1, s.wheel));
        EXPECT_EQ (speed (p), s.speed) << s.what;
    }

    // The previous push left the wheel latched at 0; returning to the centre re-arms it.
    send (p, juce::MidiMessage::pitchWheel (1, 8192));
    sendController (p, 1, 121, 0);
    EXPECT_FALSE (p.pitchBendRotaryLatched);

    p.pitchBendRotary = false;
    send (p, juce::MidiMessage::pitchWheel (1, 16383));
    EXPECT_EQ (speed (p), kSlow) << "with the option off the wheel does nothing";
}

// What the wheel does depends on the controller profile and on whether the rotary is on; with it
// off, the wheel works the vibrato switch.
TEST (MidiHandling, ModulationWheelDrivesTheRotaryOrTheVibrato)
{
    ProcessorHarness h;
    auto& p = h.processor();
    setSpeed (h, kSlow);

    // Profile 0 toggles on every message of 64 or more: no edge detection.
    for (int v : { 64, 70, 80 })
        sendController (p, 1, 1, v);
    EXPECT_EQ (speed (p), kFast) << "three toggles from SLOW";
    sendController (p, 1, 1, 63);
    EXPECT_EQ (speed (p), kFast);

    // Profile 5 maps positions to speeds instead of toggling: 0 to 41 is SLOW, 42 to 84 STOP, 85
    // to 127 FAST. Repeating a value therefore changes nothing.
    p.setMidiControllerProfile (5, true);
    struct Zone { int value, speed; };
    for (const auto& z : { Zone { 0, kSlow }, Zone { 41, kSlow }, Zone { 42, kStop }, Zone { 84, kStop }, Zone { 85, kFast }, Zone { 127, kFast } })
    {
        sendController (p, 3, 1, z.value);
        EXPECT_EQ (speed (p), z.speed) << "value " << z.value;
    }

    h.setParameter ("rotaryEnabled", 0.0f);
    h.setParameter ("vibratoEnabled", 1.0f);
    // With the rotary off, 100 toggles the vibrato on each message, going from on to off and back,
    // while 10 is too low to act. The speed keeps the FAST left by the last zone.
    sendController (p, 1, 1, 100);
    EXPECT_EQ (rawValue (p, "vibratoEnabled"), 0.0f);
    sendController (p, 1, 1, 100);
    EXPECT_EQ (rawValue (p, "vibratoEnabled"), 1.0f);
    sendController (p, 1, 1, 10);
    EXPECT_EQ (rawValue (p, "vibratoEnabled"), 1.0f);
    EXPECT_EQ (speed (p), kFast) << "with the cabinet off the wheel leaves the speed";
}

// The counter includes messages that play nothing, such as clock and SysEx. The flash of a note-on
// grows with velocity and is scaled by keyClick.
TEST (MidiHandling, EveryMessageCountsAndTheKeyClickFlashRises)
{
    ProcessorHarness h;
    auto& p = h.processor();
    h.setParameter ("keyClick", 1.0f);
    const int before = p.midiEventCounter.load();
    const juce::uint8 sysEx[] { 1, 2, 3 };
    for (const auto& m : { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), juce::MidiMessage::midiClock(),
                           juce::MidiMessage::createSysExMessage (sysEx, 3), juce::MidiMessage::channelPressureChange (1, 5),
                           juce::MidiMessage::aftertouchChange (1, 60, 9) })
        send (p, m);
    EXPECT_EQ (p.midiEventCounter.load(), before + 5);
    EXPECT_FLOAT_EQ (p.keyClickFlash, 1.0f) << "(127/127 x 0.65 + 0.35) x 1.35 saturates";

    // Cleared so that the full flash from the first note cannot hide the smaller one. Velocity 1
    // at half click gives (0.0051 + 0.35) x 1.35 x 0.5, about 0.24.
    p.keyClickFlash = 0.0f;
    h.setParameter ("keyClick", 0.5f);
    sendNoteOn (p, 1, 62, 1);
    EXPECT_NEAR (p.keyClickFlash, (1.0f / 127.0f * 0.65f + 0.35f) * 1.35f * 0.5f, 1.0e-4f);
    p.keyClickFlash = 0.0f;
    h.setParameter ("clickRelease", 0.4f);
    sendNoteOff (p, 1, 62);
    // A release ignores velocity and is scaled by both parameters: 0.5 x 0.4 x 0.75 = 0.15.
    EXPECT_NEAR (p.keyClickFlash, 0.5f * 0.4f * 0.75f, 1.0e-4f);
}

TEST (MidiHandling, BadInputIsClampedOrIgnored)
{
    ProcessorHarness h;
    auto& p = h.processor();

    const juce::uint8 shortNote[] { 0x90, 60 };
    const juce::uint8 shortController[] { 0xb0 };
    send (p, juce::MidiMessage (shortNote, 2));
    send (p, juce::MidiMessage (shortController, 1));
    EXPECT_EQ (heldKeys (p), 0) << "truncated messages are only counted";

    // The data byte 255 becomes 127, which is 36 above the key it folds to. The note-off below
    // carries the same bad byte and must be clamped the same way to find that key.
    send (p, juce::MidiMessage (0x90, 0xff, 0xff));  // data bytes with the top bit set
    EXPECT_TRUE (isDown (p, Manual::upper, 91)) << "note numbers are clamped to 127, which folds to 91";
    send (p, juce::MidiMessage (0x80, 0xff, 0));
    EXPECT_EQ (heldKeys (p), 0);

    send (p, juce::MidiMessage (0xb0, 7, 0xff));
    EXPECT_FLOAT_EQ (rawValue (p, "masterGain"), 1.0f) << "controller values are clamped to 127";
    sendNoteOn (p, 1, 60);
    // Clamping would be wrong for a controller number: 127 is one of the controllers that release
    // every note, so note 60 would be cut off.
    send (p, juce::MidiMessage (0xb0, 0xff, 0x40));  // a controller number beyond 127 is ignored
    EXPECT_TRUE (isDown (p, Manual::upper, 60));
    // The two bytes combine to 32767. That counts as a push far past the threshold and toggles the
    // rotary to FAST.
    send (p, juce::MidiMessage (0xe0, 0xff, 0xff));  // a wheel value beyond 16383
    EXPECT_EQ (speed (p), kFast);
    sendNoteOff (p, 1, 60);

    p.triggerManualNoteOn (false, 200, 100);
    p.triggerManualNoteOn (true, -1, 500);
    p.triggerManualNoteOff (false, 300);
    // On-screen presses take effect in a block, so the out-of-range ones are put to the test here.
    h.render (512);
    EXPECT_EQ (heldKeys (p), 0);

    // The octave is the note divided by 12, minus 1, so 60 is C4. Numbers outside 0 to 127 take
    // the name of the nearest end.
    EXPECT_EQ (NewProjectAudioProcessor::getMidiNoteName (60), "C4");
    EXPECT_EQ (NewProjectAudioProcessor::getMidiNoteName (0), "C-1");
    EXPECT_EQ (NewProjectAudioProcessor::getMidiNoteName (-5), "C-1");
    EXPECT_EQ (NewProjectAudioProcessor::getMidiNoteName (70), "A#4");
    EXPECT_EQ (NewProjectAudioProcessor::getMidiNoteName (300), "G9");
}

TEST (MidiHandling, OnScreenManualsPlayTheirOwnManualThroughTheBlock)
{
    ProcessorHarness h;
    auto& p = h.processor();
    p.setSplitEnabled (true);
    p.setOctaveShift (2);
    // Uses up the release requested by the two setters before any on-screen key is pressed.
    h.render (512);

    // The first argument picks the manual: false is the upper, true the lower. A plain MIDI
    // note-on with velocity 0 would be a release, so this 0 has to be raised before it is handled
    // as one.
    p.triggerManualNoteOn (false, 40, 0);  // velocity 0 still presses the key (at the softest stroke)
    p.triggerManualNoteOn (true, 70, 127);
    h.render (512);
    EXPECT_TRUE (isDown (p, Manual::upper, 40)) << "no split, no shift on the on-screen upper manual";
    EXPECT_TRUE (isDown (p, Manual::lower, 70));

    p.triggerManualNoteOff (false, 40);
    p.triggerManualNoteOff (true, 70);
    h.render (512);
    EXPECT_EQ (heldKeys (p), 0);
}

// Sends a dense mix of messages through processBlock and counts heap calls and locks, either of
// which could stall the audio thread.
TEST (MidiHandling, ABlockFullOfEveryKindOfMidiNeitherAllocatesNorLocks)
{
    ProcessorHarness h (kRate, 512);
    auto& p = h.processor();
    // Learned controllers, a pending learn and the rotary pedal mode are set up so that the
    // controller messages below run through that code too.
    p.setLearnedCC ("drive", 20, 0);
    p.setLearnedCC ("drawbar8", 128, 0);
    p.setLearnedCC ("percEnabled", 21, 0);
    p.startMidiLearnForParam ("reverbMix");
    p.sustainControlsRotary = true;

    // A MidiMessage holds a few bytes inside itself and puts longer data on the heap. The 300-byte
    // SysEx therefore exposes code that copies messages out of the buffer; the 2-byte one would
    // not.
    std::vector<juce::uint8> longSysEx (300, 0x12), shortSysEx (2, 0x34);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);
    int t = 0;
    for (int channel = 1; channel <= 16; ++channel)
    {
        midi.addEvent (juce::MidiMessage::noteOn (channel, 20 + channel * 5, (juce::uint8) 90), t++);
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, 10 + channel, 64), t++);
        midi.addEvent (juce::MidiMessage::pitchWheel (channel, channel * 1000), t++);
        midi.addEvent (juce::MidiMessage::programChange (channel, channel), t++);
        midi.addEvent (juce::MidiMessage::aftertouchChange (channel, 60, 10), t++);
        midi.addEvent (juce::MidiMessage::channelPressureChange (channel, 20), t++);
        midi.addEvent (juce::MidiMessage::noteOff (channel, 20 + channel * 5), t++);
    }
    // Controller 64 comes both before and after the resets, so the pedal is handled in either
    // state.
    for (int cc : { 1, 7, 11, 64, 120, 121, 123, 124, 125, 126, 127, 0, 20, 21, 64 })
        midi.addEvent (juce::MidiMessage::controllerEvent (1, cc, 100), t++);
    midi.addEvent (juce::MidiMessage::createSysExMessage (longSysEx.data(), (int) longSysEx.size()), t++);
    midi.addEvent (juce::MidiMessage::createSysExMessage (shortSysEx.data(), (int) shortSysEx.size()), t++);
    midi.addEvent (juce::MidiMessage::midiClock(), t++);
    midi.addEvent (juce::MidiMessage::songPositionPointer (12), t++);
    midi.addEvent (juce::MidiMessage::allNotesOff (3), t++);
    for (int note = 0; note < 128; note += 3)
        midi.addEvent (juce::MidiMessage::noteOn (1 + note % 16, note, (juce::uint8) 70), 300 + note / 2);

    juce::AudioBuffer<float> buffer (2, 512);
    // Starting at -1 makes the checks fail if the code on the audio thread never ran.
    int allocations = -1, heapCalls = -1, locks = -1;
    runOnAudioThread ([&]
    {
        p.processBlock (buffer, midi);  // first call on a fresh thread: any lazy set-up happens here
        // The guards are created after the first call so that one-time set-up is not counted. They
        // must be read before the lambda ends, as they go out of scope with it.
        AllocationGuard allocationGuard;
        RealtimeGuard realtimeGuard;
        p.processBlock (buffer, midi);
        allocations = allocationGuard.allocations();
        heapCalls = realtimeGuard.heapCalls();
        locks = realtimeGuard.locks();
    });
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (heapCalls, 0);
    EXPECT_EQ (locks, 0);
    // One pass holds 175 messages, so a count above 300 needs both calls to have handled them.
    // Without this, a second call on an emptied buffer would pass the zero checks while testing
    // nothing.
    EXPECT_GT (p.midiEventCounter.load(), 2 * 150);
}
