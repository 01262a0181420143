/*
 * Checks how the processor turns preset keys, stored drawbar sets, programs and a factory reset
 * into the registration that sounds. Expected values sit in hand-written tables of nine-digit
 * strings, one digit per drawbar, and are compared with the text that describe() makes. Two kinds
 * of state are told apart throughout: the live drawbars, which are parameters, and the stored A#
 * and B sets, which keys 10 and 11 load into them. Programs rewrite both and leave each manual on
 * key 11. Every test builds its own processor, and several rely on the upper manual starting on
 * key 11 with the factory B set.
 */
#include "ConsoleState.h"
#include "ProcessorHarness.h"
#include "support/AllocationGuard.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <thread>

using qrvtest::ConsoleState;
using qrvtest::describe;
using qrvtest::liveDrawbars;
using qrvtest::ProcessorHarness;
using qrvtest::rawValue;
using qrvtest::steps;

namespace
{
// The processor's calls and the helpers take the manual as a bool where true means lower; these
// names keep the call sites readable.
constexpr bool kUpper = false;
constexpr bool kLower = true;

// One row per key. The strings run in drawbar index order, so the leftmost digit is drawbar 0 and
// the rightmost is drawbar 8.
struct PresetKeyCase
{
    int key;
    const char* upper;
    const char* lower;
};

// Keys 10 and 11 call the factory A# and B sets.
const PresetKeyCase kPresetKeyCases[] {
    { 0, "000000000", "000000000" }, { 1, "005320000", "004545440" }, { 2, "004432000", "004423220" },
    { 3, "008740000", "007373430" }, { 4, "004544222", "004544220" }, { 5, "005403000", "006644322" },
    { 6, "004675300", "005642200" }, { 7, "005644320", "006845433" }, { 8, "006876540", "008030000" },
    { 9, "327645222", "427866244" }, { 10, "888888888", "000808000" }, { 11, "888000000", "838000000" },
};

// Indexed by set number. Matched against rows 10 and 11 above, the order is upper A#, upper B,
// lower A#, lower B, so reordering these strings breaks expectFactorySets().
const char* const kFactorySets[] { "888888888", "888000000", "000808000", "838000000" };

// Lets a test loop over both manuals, since the processor has a separate method for each.
void selectKey (NewProjectAudioProcessor& p, bool lowerManual, int key)
{
    if (lowerManual)
        p.selectLowerPresetKey (key);
    else
        p.selectUpperPresetKey (key);
}

// Reads the stored sets and not the live drawbars, so it catches a key selection that writes its
// registration into a set. kFactorySets is indexed without a check and needs an entry for each of
// the kNumSets sets.
void expectFactorySets (const NewProjectAudioProcessor& p)
{
    for (int set = 0; set < PresetDrawbarSets::kNumSets; ++set)
    {
        DrawbarSteps stored {};
        for (int i = 0; i < qrv::kNumDrawbars; ++i)
            stored[(size_t) i] = p.presetSteps.get (set, i);
        EXPECT_EQ (describe (stored), kFactorySets[set]) << "set " << set;
    }
}

// Runs a call on a thread of its own, as the audio thread or a host's thread would.
template <typename Fn>
void onOtherThread (Fn&& fn)
{
    std::thread other (std::forward<Fn> (fn));
    // Joining before the return keeps objects captured by reference alive while the thread runs,
    // and makes its writes visible to the checks that follow. Destroying a thread that is still
    // joinable would end the process.
    other.join();
}
} // namespace

// All twelve keys run on one processor without a reset between them, so each selection has to
// replace all nine drawbars. Going from upper key 3 to key 4, for example, must turn 008740000
// into 004544222 with nothing left over.
TEST (PresetKeys, EveryKeyOfBothManualsSetsItsNineDrawbars)
{
    ProcessorHarness h;
    auto& p = h.processor();

    for (bool lower : { kUpper, kLower })
        for (const auto& c : kPresetKeyCases)
        {
            SCOPED_TRACE (::testing::Message() << (lower ? "lower" : "upper") << " key " << c.key);
            selectKey (p, lower, c.key);
            EXPECT_EQ (describe (liveDrawbars (p, lower)), lower ? c.lower : c.upper);
            EXPECT_EQ ((lower ? p.lowerPresetKey : p.upperPresetKey).load(), c.key);
            // Checked after each key, because selecting a key may read a stored set but must not
            // alter one.
            expectFactorySets (p);
        }
}

// The row runs from 0 to 11, so -3 becomes 0 and 15 becomes 11. Neither call is ignored: the
// clamped key is stored and its registration is loaded.
TEST (PresetKeys, KeysOutsideTheRowClampToCancelAndB)
{
    ProcessorHarness h;
    auto& p = h.processor();

    p.selectLowerPresetKey (-3);
    EXPECT_EQ (p.lowerPresetKey.load(), 0);
    EXPECT_EQ (describe (liveDrawbars (p, kLower)), "000000000");

    p.selectLowerPresetKey (15);
    EXPECT_EQ (p.lowerPresetKey.load(), 11);
    EXPECT_EQ (describe (liveDrawbars (p, kLower)), "838000000");
    // The upper manual has not been touched here, so this is the registration a new processor
    // starts with.
    EXPECT_EQ (describe (liveDrawbars (p, kUpper)), "888000000") << "the other manual is left alone";
}

// The edits live in the stored sets, so passing through a fixed key, which overwrites the live
// drawbars, must not lose them.
TEST (PresetKeys, AFixedKeyKeepsTheEditedSetsForTheWayBack)
{
    ProcessorHarness h;
    auto& p = h.processor();

    p.setUpperASharpDrawbarStep (2, 4);
    p.setUpperBDrawbarStep (5, 6);
    p.selectUpperPresetKey (5);
    EXPECT_EQ (describe (liveDrawbars (p, kUpper)), "005403000");

    // Drawbars count from zero: step 4 on drawbar 2 turns 888888888 into 884888888, and step 6 on
    // drawbar 5 turns 888000000 into 888006000.
    p.selectUpperPresetKey (10);
    EXPECT_EQ (describe (liveDrawbars (p, kUpper)), "884888888");
    p.selectUpperPresetKey (11);
    EXPECT_EQ (describe (liveDrawbars (p, kUpper)), "888006000");
}

TEST (PresetKeys, NotesAndProgramChangesSelectKeysOfTheirManual)
{
    ProcessorHarness h;
    auto& p = h.processor();

    // Both notes fit key = note - 24: note 30 on channel 1 gives upper key 6, and note 27 on
    // channel 2 gives lower key 3. The note-off for 30 must not undo the selection.
    h.render (512, { qrvtest::noteOn (0, 1, 30), qrvtest::noteOff (100, 1, 30), qrvtest::noteOn (200, 2, 27) });
    EXPECT_EQ (p.upperPresetKey.load(), 6);
    EXPECT_EQ (p.lowerPresetKey.load(), 3);
    EXPECT_EQ (describe (liveDrawbars (p, kUpper)), "004675300");
    EXPECT_EQ (describe (liveDrawbars (p, kLower)), "007373430");
    // Note 27 is never released, so a count of zero means it was kept from sounding, not that it
    // had already ended.
    EXPECT_EQ (p.telemetryActiveKeys.load(), 0) << "preset-key notes do not sound";

    // Here the program number is the key itself: channel 1 addresses the upper manual and channel
    // 16 the lower one.
    h.render (512, { { 0, juce::MidiMessage::programChange (1, 10) }, { 10, juce::MidiMessage::programChange (16, 0) } });
    EXPECT_EQ (p.upperPresetKey.load(), 10);
    EXPECT_EQ (p.lowerPresetKey.load(), 0);
    EXPECT_EQ (describe (liveDrawbars (p, kUpper)), "888888888");
    EXPECT_EQ (describe (liveDrawbars (p, kLower)), "000000000");
}

TEST (PresetBanks, SettersClampAndMoveTheLiveDrawbarOnlyOnTheirOwnKey)
{
    // ownKey is the key that sounds the set under test, and otherKey is the key of the same
    // manual's other set, used to show that an edit stays silent there.
    struct BankCase
    {
        bool lower;
        bool bBank;
        int ownKey;
        int otherKey;
    };
    for (const auto& c : { BankCase { kUpper, true, 11, 10 }, BankCase { kUpper, false, 10, 11 },
                           BankCase { kLower, true, 11, 10 }, BankCase { kLower, false, 10, 11 } })
    {
        SCOPED_TRACE (::testing::Message() << (c.lower ? "lower " : "upper ") << (c.bBank ? "B" : "A#"));
        // Built inside the loop, so that edits made for one set cannot reach the next case.
        ProcessorHarness h;
        auto& p = h.processor();
        // Hides which of the four setters is in use, so that the steps below read the same for
        // each manual and set.
        auto set = [&] (int drawbar, int step)
        {
            if (c.lower)
                c.bBank ? p.setLowerBDrawbarStep (drawbar, step) : p.setLowerASharpDrawbarStep (drawbar, step);
            else
                c.bBank ? p.setUpperBDrawbarStep (drawbar, step) : p.setUpperASharpDrawbarStep (drawbar, step);
        };
        const int storedSet = c.bBank ? PresetDrawbarSets::bSet (c.lower) : PresetDrawbarSets::aSharpSet (c.lower);

        selectKey (p, c.lower, c.otherKey);
        // Taken while the other set sounds. For the lower B case the live drawbars are 000808000,
        // so storing 8 on drawbar 0 would show at once if it leaked into them.
        const auto liveBefore = liveDrawbars (p, c.lower);
        set (0, 9);
        set (1, -4);
        // Steps are clamped to 0 to 8, so 9 is stored as 8 and -4 as 0.
        EXPECT_EQ (p.presetSteps.get (storedSet, 0), 8);
        EXPECT_EQ (p.presetSteps.get (storedSet, 1), 0);
        EXPECT_EQ (describe (liveDrawbars (p, c.lower)), describe (liveBefore)) << "another key sounds";

        // Selecting the key first loads the edited set, so the following edit has to reach both
        // the stored set and the live drawbar.
        selectKey (p, c.lower, c.ownKey);
        set (8, 3);
        EXPECT_EQ (p.presetSteps.get (storedSet, 8), 3);
        EXPECT_EQ (liveDrawbars (p, c.lower)[8], 3) << "the set sounds, so the drawbar moves";

        // Unlike a step, a drawbar index out of range is ignored and not clamped. Clamping -1 to 0
        // would write step 5 to the first drawbar. The snapshot comes after the valid edits, so
        // only the two rejected calls lie between the captures.
        const auto before = ConsoleState::capture (p);
        set (-1, 5);
        set (9, 5);
        qrvtest::expectSameConsole (before, ConsoleState::capture (p));
    }
}

// A parameter change from the host moves the live drawbar without updating the stored set. With
// key B sounding, the getter therefore returns 3 while the set still holds 8.
TEST (PresetBanks, BGetterFollowsTheLiveDrawbarOnlyWhileKeyBSounds)
{
    ProcessorHarness h;
    auto& p = h.processor();

    h.setParameter ("drawbar16", 3.0f);
    EXPECT_EQ (p.getUpperBDrawbarStep (0), 3) << "host automation of the live drawbar";
    EXPECT_EQ (p.presetSteps.get (PresetDrawbarSets::upperB, 0), 8);

    p.selectUpperPresetKey (10);
    EXPECT_EQ (p.getUpperBDrawbarStep (0), 8) << "the stored set while A# sounds";
    // Key 10 is selected, so this moves the drawbar that A# sounds through, yet the A# getter must
    // still return 8. The two getters differ in this on purpose of the test, and code that treats
    // them alike would fail here.
    h.setParameter ("drawbar16", 1.0f);
    EXPECT_EQ (p.getUpperASharpDrawbarStep (0), 8) << "A# always answers from the stored set";
    EXPECT_EQ (p.getLowerBDrawbarStep (1), 3);
    EXPECT_EQ (p.getLowerASharpDrawbarStep (3), 8);

    // A drawbar index outside 0 to 8 reads as 0 from all four getters, whichever key sounds.
    for (int outside : { -1, 9 })
    {
        EXPECT_EQ (p.getUpperBDrawbarStep (outside), 0);
        EXPECT_EQ (p.getUpperASharpDrawbarStep (outside), 0);
        EXPECT_EQ (p.getLowerBDrawbarStep (outside), 0);
        EXPECT_EQ (p.getLowerASharpDrawbarStep (outside), 0);
    }
}

// The target set follows the selected key: key 10 writes to the A# set, while key 11 and fixed key
// 5 write to the B set. The live drawbar moves only when the set being written is the one that
// sounds.
TEST (PresetBanks, ControllerStepsGoToTheSetOfTheLiveKey)
{
    ProcessorHarness h;
    auto& p = h.processor();

    p.applyDrawbarStepToPresetSet (kUpper, 4, 7);
    EXPECT_EQ (p.presetSteps.get (PresetDrawbarSets::upperB, 4), 7);
    EXPECT_EQ (liveDrawbars (p, kUpper)[4], 7);

    p.selectLowerPresetKey (10);
    p.applyDrawbarStepToPresetSet (kLower, 0, 5);
    EXPECT_EQ (p.presetSteps.get (PresetDrawbarSets::lowerASharp, 0), 5);
    // The lower B set keeps its factory 8, which shows that the step went to one set only.
    EXPECT_EQ (p.presetSteps.get (PresetDrawbarSets::lowerB, 0), 8);
    EXPECT_EQ (liveDrawbars (p, kLower)[0], 5);

    p.selectUpperPresetKey (5);
    p.applyDrawbarStepToPresetSet (kUpper, 2, 1);
    EXPECT_EQ (p.presetSteps.get (PresetDrawbarSets::upperB, 2), 1) << "a fixed key edits the B set";
    EXPECT_EQ (describe (liveDrawbars (p, kUpper)), "005403000") << "and the fixed registration keeps sounding";
}

TEST (PresetBanks, AudioThreadOperationsNeitherAllocateNorLock)
{
    ProcessorHarness h;
    auto& p = h.processor();

    onOtherThread ([&p]
    {
        // The guards are created inside the thread's function, so what starting the thread itself
        // allocates falls outside their lifetime.
        qrvtest::AllocationGuard allocations;
        qrvtest::RealtimeGuard realtime;
        // Runs one past each end of the key row, so the clamping paths are exercised too. The same
        // number serves as drawbar and step, which also gives drawbar indices below 0 and above 8.
        // Even values go to the lower manual and odd ones to the upper, including -1, whose
        // remainder is -1.
        for (int key = -1; key <= 12; ++key)
        {
            p.selectUpperPresetKey (key);
            p.selectLowerPresetKey (key);
            p.applyDrawbarStepToPresetSet (key % 2 == 0, key, key);
        }
        EXPECT_EQ (allocations.allocations(), 0);
        EXPECT_EQ (realtime.heapCalls(), 0);
        EXPECT_EQ (realtime.locks(), 0);
    });
    // The last selection was key 12, which clamps to 11.
    EXPECT_EQ (p.upperPresetKey.load(), 11);
}

namespace
{
// Filled by position, so the order of the members is part of the table's meaning. Swapping two of
// the bools would still compile and would quietly check the wrong switch.
struct ProgramCase
{
    const char* upperB;
    const char* upperASharp;
    const char* lowerB;
    const char* lowerASharp;
    int pedal16, pedal8, vibratoMode;
    bool vibrato, perc, soft, fast, third;
    int speed;
    const char* name;
};

// The row index is the program number. Within a row B comes before A#, the reverse of the order in
// kFactorySets. Each name opens with the nine digits of its upperB column, so the two have to
// change together.
const ProgramCase kProgramCases[] {
    { "888000000", "888888888", "838000000", "007500000", 7, 3, 5, true, true, false, true, true, 1, "888000000 - Classic Jazz 888 (Philly '56 / Blue Note)" },
    { "888000008", "888888888", "838000000", "007500000", 7, 3, 5, true, false, false, true, true, 2, "888000008 - Philly '56 Blues & Single-Note Shout" },
    { "800000000", "888000000", "008400000", "838000000", 6, 4, 5, true, true, false, false, false, 1, "800000000 - Philly '56 Vibraphone (16' + 2nd Slow)" },
    { "848848000", "888888888", "000808000", "838000000", 6, 4, 2, true, true, true, true, true, 1, "848848000 - Philly '56 Synth Lead (V3 Vibrato)" },
    { "006866000", "800008888", "838000000", "006620000", 7, 3, 5, true, false, false, true, true, 2, "006866000 - Harlem '58 'Satin Doll' Squabble" },
    { "888800000", "888888888", "727000000", "006620000", 7, 3, 5, true, true, false, true, false, 1, "888800000 - Chicago Soul-Jazz Funky 8888" },
    { "808000008", "888000008", "808400008", "838000000", 6, 4, 5, true, false, false, true, true, 1, "808000008 - Philly Late-Night Soul Ballad (808 + 1')" },
    { "888000000", "888888888", "838000000", "007500000", 7, 3, 4, true, true, true, false, true, 1, "888000000 - Columbus '64 Slow-Decay Bebop" },
    { "888888888", "888000000", "876556788", "838000000", 8, 5, 5, true, false, false, true, true, 2, "888888888 - Full Console Climax (All Out)" },
    { "885324588", "888800000", "848000000", "838000000", 7, 3, 0, false, true, false, true, false, 1, "885324588 - Memphis '62 Stax Green Groove" },
    { "888400080", "888888888", "838000000", "007500000", 7, 3, 5, true, true, true, true, true, 1, "888400080 - Philly Bop & Ballad (88 8400 080)" },
    { "888800000", "888630000", "848000000", "838000000", 7, 3, 5, false, true, false, true, false, 0, "888800000 - Memphis '62 Green Onions (88 8800 000)" },
    { "688600000", "888808006", "880070770", "004440000", 6, 4, 4, false, true, true, false, false, 1, "688600000 - 1967 Baroque Cathedral (AWSOP)" },
    { "888800088", "888886666", "838000000", "727000000", 8, 5, 5, false, true, true, true, false, 2, "888800088 - Woodstock '69 Latin Soul Sacrifice" },
    { "888876788", "888888888", "838000000", "888800000", 8, 5, 5, true, false, false, true, true, 2, "888876788 - London '68 Roll With It" },
    { "888805000", "888110000", "838000000", "727000000", 7, 3, 5, true, true, false, true, false, 0, "888805000 - Soho '67 Mod Jazz-Rock (Direct Brake)" },
    { "884400000", "888800000", "888800000", "838000000", 8, 5, 5, false, true, false, true, false, 1, "884400000 - British '70 Hard Rock Growl" },
    { "868600006", "888888888", "838000000", "006620000", 7, 3, 5, true, false, false, true, true, 2, "868600006 - Newark Gospel Groove (86 8600 006)" },
    { "808808008", "888000008", "876556788", "808400008", 8, 5, 3, true, true, false, false, true, 2, "808808008 - Sunday Morning Gospel Shout" },
    { "800008888", "008888800", "838000000", "606000000", 7, 3, 5, true, false, false, true, true, 2, "800008888 - Pittsburgh '59 Glassy Squabble" },
    { "006876400", "008888800", "606000000", "838000000", 6, 4, 2, true, false, false, true, false, 0, "006876400 - Genius Soul Reed Solo (00 6876 400)" },
    { "648848448", "888888888", "838000000", "876543234", 7, 3, 5, true, false, false, true, true, 2, "648848448 - Liverpool '69 Rooftop Gospel Lead" },
    { "828200002", "888888888", "606000000", "662000000", 7, 1, 5, false, true, false, false, false, 1, "828200002 - Hollow Midnight Ballad (82 8200 002)" },
    { "000000000", "888000000", "606000000", "838000000", 6, 4, 5, true, true, false, false, false, 1, "000000000 - Pure Percussion Piano Trick (2nd Slow)" },
};

// Gathers one stored set into the type describe() takes, so it can be compared as a string just
// like the live drawbars.
DrawbarSteps storedSet (const NewProjectAudioProcessor& p, int set)
{
    DrawbarSteps s {};
    for (int i = 0; i < qrv::kNumDrawbars; ++i)
        s[(size_t) i] = p.presetSteps.get (set, i);
    return s;
}
} // namespace

TEST (Programs, TheHostSeesTwentyFourNamedPrograms)
{
    ProcessorHarness h;
    juce::AudioProcessor& host = h.processor();

    // An assertion that ends the test, since the names below only make sense for a list of this
    // length.
    ASSERT_EQ (host.getNumPrograms(), 24);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ (host.getProgramName (i), juce::String (kProgramCases[i].name)) << i;
    EXPECT_TRUE (host.getProgramName (24).isEmpty());
    EXPECT_TRUE (host.getProgramName (-1).isEmpty());

    // Renaming is accepted as a call but has no effect, so the name must still match the table.
    host.changeProgramName (0, "Renamed");
    EXPECT_EQ (host.getProgramName (0), juce::String (kProgramCases[0].name));
}

TEST (Programs, EachProgramLoadsItsWholeRegistrationAndNothingElse)
{
    ProcessorHarness h;
    auto& p = h.processor();
    juce::AudioProcessor& host = p;

    // One processor goes through all the programs, and the starting state is set up again on each
    // pass. Without that, both manuals would still be on key 11 from the previous program, and the
    // key checks below would pass even if a program never selected it.
    for (int i = 0; i < 24; ++i)
    {
        const auto& c = kProgramCases[i];
        SCOPED_TRACE (c.name);

        // Fixed keys and settings that no program touches, so a program must move or keep each of them.
        p.selectUpperPresetKey (3);
        p.selectLowerPresetKey (4);
        h.setParameter ("vibratoLowerEnabled", 1.0f);
        h.setParameter ("rotaryEnabled", 0.0f);
        h.setParameter ("reverbMix", 0.33f);
        h.setParameter ("drive", 0.61f);

        host.setCurrentProgram (i);

        EXPECT_EQ (host.getCurrentProgram(), i);
        // The program ends on key 11, so the live drawbars must equal the B set; the A# sets can
        // only be seen through the stored values.
        EXPECT_EQ (describe (liveDrawbars (p, kUpper)), c.upperB);
        EXPECT_EQ (describe (liveDrawbars (p, kLower)), c.lowerB);
        EXPECT_EQ (describe (storedSet (p, PresetDrawbarSets::upperB)), c.upperB);
        EXPECT_EQ (describe (storedSet (p, PresetDrawbarSets::upperASharp)), c.upperASharp);
        EXPECT_EQ (describe (storedSet (p, PresetDrawbarSets::lowerB)), c.lowerB);
        EXPECT_EQ (describe (storedSet (p, PresetDrawbarSets::lowerASharp)), c.lowerASharp);
        EXPECT_EQ (rawValue (p, "pedal16"), (float) c.pedal16);
        EXPECT_EQ (rawValue (p, "pedal8"), (float) c.pedal8);
        EXPECT_EQ (p.upperPresetKey.load(), 11);
        EXPECT_EQ (p.lowerPresetKey.load(), 11);
        EXPECT_EQ (p.getVibratoModeIndex(), c.vibratoMode);
        EXPECT_EQ (p.isVibratoEnabled(), c.vibrato);
        EXPECT_EQ (p.isPercussionEnabled(), c.perc);
        EXPECT_EQ (p.isPercussionSoft(), c.soft);
        EXPECT_EQ (p.isPercussionFast(), c.fast);
        EXPECT_EQ (p.isPercussionThirdHarmonic(), c.third);
        EXPECT_EQ (p.getRotarySpeedIndex(), c.speed);

        EXPECT_TRUE (p.isVibratoLowerEnabled());
        EXPECT_FALSE (p.isRotaryEnabled()) << "a braking program leaves the cabinet switch alone";
        EXPECT_FLOAT_EQ (p.getReverbMix(), 0.33f);
        EXPECT_FLOAT_EQ (p.getPreampDrive(), 0.61f);
    }
}

// Raw values and the values reported to the host are updated by separate steps. The raw value is
// checked before the timer runs, so it must already be in place when setCurrentProgram() returns.
TEST (Programs, AProgramChangeOnTheHostsOwnThreadReachesSoundAndHost)
{
    ProcessorHarness h;
    auto& p = h.processor();
    auto* drawbar1 = p.apvts.getParameter ("drawbar1");

    onOtherThread ([&p] { static_cast<juce::AudioProcessor&> (p).setCurrentProgram (1); });
    EXPECT_EQ (rawValue (p, "drawbar1"), 8.0f) << "the audio thread sees the new registration at once";
    EXPECT_EQ (p.getRotarySpeedIndex(), 2);

    // Called by hand, so the test does not depend on a running timer. Program 1 ends in 8, the top
    // step, which is 1.0 on the host's normalised scale.
    p.timerCallback();
    EXPECT_FLOAT_EQ (drawbar1->getValue(), 1.0f) << "the host hears of it from the timer";
}

TEST (Programs, ProgramsOutsideTheListChangeNothing)
{
    ProcessorHarness h;
    auto& p = h.processor();
    juce::AudioProcessor& host = p;
    host.setCurrentProgram (5);
    // Moves the console away from what program 5 loads. Reloading that program by mistake would
    // return the upper key from 2 to 11, so a wrongly handled index does not go unseen.
    p.selectUpperPresetKey (2);
    const auto before = ConsoleState::capture (p);

    host.setCurrentProgram (24);
    host.setCurrentProgram (-1);
    qrvtest::expectSameConsole (before, ConsoleState::capture (p));
    EXPECT_EQ (host.getCurrentProgram(), 5);
}

// Moves settings away from their defaults, resets, then checks what must return and what must
// stay. A value already at its default proves nothing, so a new setting needs a change before the
// reset as well as a check after it.
TEST (FactoryReset, RestoresEveryParameterEveryBankAndTheConsoleSettings)
{
    ProcessorHarness h;
    auto& p = h.processor();

    p.setKestroTributeMode (true, true);
    // Sends each parameter to the far end of its normalised range: a default of 0.2 goes to 1 and
    // one of 0.7 goes to 0, so each ends at least half the range from its default.
    for (auto* parameter : p.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 1.0f : 0.0f);
    static_cast<juce::AudioProcessor&> (p).setCurrentProgram (7);
    // The keys are selected after the program, because loading a program puts both manuals back on
    // key 11.
    p.selectUpperPresetKey (3);
    p.selectLowerPresetKey (10);
    p.setLowerASharpDrawbarStep (4, 2);
    p.setPreampTubeAgeMode (2);
    p.cabinet.micModel = 2;
    p.cabinet.setMicDistance (0.8f);
    p.monoOutputMode = true;
    p.setChorusMixDepth (0.9f);
    p.kestroBassEqDb = -4.0f;
    p.engine.applyLuthierVoicingPreset (2);
    p.engine.setLowerFoldbackEnabled (false);
    p.engine.waterfallAssistEnabled = false;
    p.sustainControlsRotary = true;
    p.pitchBendRotary = false;
    p.midiPresetKeys = false;
    p.splitEnabled = true;
    p.splitPointMidiNote = 72;
    p.splitLowerOctaveUp = true;
    p.learnSplitPointPending = true;
    p.octaveShift = 2;
    p.testToneEnabled = true;
    p.setMidiControllerProfile (3, true);
    p.invertDrawbarCCs = true;
    p.setLearnedCC ("drawbar8", 74, 0);
    // The note is left without a note-off, so it is still held when the reset comes.
    h.render (2048, { qrvtest::noteOn (0, 1, 60) });
    // Without a sounding note here, the zero count at the end of the test would prove nothing.
    ASSERT_GT (p.telemetryActiveKeys.load(), 0);

    p.resetToFactoryDefaults();

    // Compares the normalised values that a host sees; the next loop compares the raw values in
    // real units. Both are needed, since a reset that reached only one of them would pass the
    // other loop.
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue()) << ranged->getParameterID();
        }
    for (int i = 0; i < ParameterSet::kNumParameters; ++i)
        EXPECT_FLOAT_EQ (p.rawParam (i)->load(), ParameterSet::kTable[(size_t) i].defaultValue) << ParameterSet::kTable[(size_t) i].id;
    expectFactorySets (p);
    EXPECT_EQ (p.upperPresetKey.load(), 11);
    EXPECT_EQ (p.lowerPresetKey.load(), 11);
    // The program number returns to 0, but the sets are the factory ones and not those of program
    // 0: the lower A# set is 000808000, while program 0 would load 007500000.
    EXPECT_EQ (p.getCurrentProgram(), 0);

    EXPECT_EQ (p.engine.luthierVoicingPreset, 0);
    EXPECT_TRUE (p.engine.lowerFoldbackEnabled.load());
    EXPECT_TRUE (p.engine.waterfallAssistEnabled);
    EXPECT_EQ (p.preampTubeAgeMode.load(), 0);
    EXPECT_EQ (p.cabinet.micModel, 0);
    EXPECT_FLOAT_EQ (p.cabinet.micDistance, 0.25f);
    EXPECT_FALSE (p.monoOutputMode.load());
    EXPECT_FLOAT_EQ (p.chorusMixDepth.load(), 0.5f);
    p.updateDrawbarsFromParameters();  // the next block's push carries the depth into the vibrato
    EXPECT_FLOAT_EQ (p.vibrato.chorusMix, 0.5f);
    EXPECT_EQ (p.kestroBassEqDb.load(), 0.0f);
    EXPECT_EQ (p.kestroTrebleEqDb.load(), 0.0f);
    EXPECT_EQ (p.kestroDirectDiBlend.load(), 0.0f);
    EXPECT_FALSE (p.kestroTributeMode.load());
    EXPECT_FALSE (p.cabinet.modelRc3);
    EXPECT_FALSE (p.sustainControlsRotary.load());
    EXPECT_TRUE (p.pitchBendRotary.load());
    EXPECT_TRUE (p.midiPresetKeys.load());
    EXPECT_FALSE (p.splitEnabled.load());
    EXPECT_EQ (p.splitPointMidiNote.load(), 60);
    EXPECT_FALSE (p.splitLowerOctaveUp.load());
    EXPECT_FALSE (p.learnSplitPointPending.load());
    EXPECT_EQ (p.octaveShift.load(), 0);
    EXPECT_FALSE (p.testToneEnabled.load());

    // From here to the learned controller, the values must be those set before the reset, so the
    // expectations are the changed values and not defaults.
    EXPECT_EQ (p.midiProfile.load(), 3) << "the controller profile is the player's hardware, not a setting";
    EXPECT_TRUE (p.midiProfileManual.load());
    EXPECT_TRUE (p.invertDrawbarCCs.load());
    EXPECT_EQ (p.midiLearn.mapping (MidiLearnTable::indexOf ("drawbar8")).controller, 74);

    // The count is refreshed by rendering, so one block without events has to run before it can be
    // read.
    h.render (512);
    EXPECT_EQ (p.telemetryActiveKeys.load(), 0) << "every held note is released at the next block";
}
