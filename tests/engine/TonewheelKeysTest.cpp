/*
 * Drives the tonewheel engine through note, drawbar, pedal and audition calls, then checks its
 * public state or its rendered buses. Key arrays are indexed by MIDI note minus 24, so the 61
 * playing keys, MIDI 36 to 96, sit at indices 12 to 72. A note-on sets contact countdowns at once,
 * but they run down only while blocks are rendered, so a test that reads them straight after the
 * strike sees the full closing time. Foldback changes and audition events also wait for the next
 * rendered block. Each test builds its own engines, because strike history, such as velocity runs
 * and glissando energy, carries over from note to note.
 */
#include "engine/TaperingTables.h"
#include "engine/TonewheelEngine.h"
#include "support/AllocationGuard.h"
#include "support/EngineRender.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
using qrv::TonewheelEngine;
using qrvtest::Manual;
using Key = TonewheelEngine::ManualKeyState;

constexpr double kRate = 48000.0;
const qrvtest::DrawbarSteps kAllOut { 8, 8, 8, 8, 8, 8, 8, 8, 8 };
const qrvtest::DrawbarSteps kEightFootOnly { 0, 0, 8, 0, 0, 0, 0, 0, 0 };

// Advances the engine by exactly n samples and discards the sound. Calling it with 1 moves the
// contacts on by a single sample, which lets a test observe every step.
void renderSamples (TonewheelEngine& engine, int n)
{
    float out[qrv::kMaxEngineSubBlock];
    while (n > 0)
    {
        // The output buffer holds one sub-block, so longer requests are cut into pieces of at most
        // that size.
        const int len = std::min (n, qrv::kMaxEngineSubBlock);
        engine.renderBlock (out, nullptr, nullptr, len, false);
        n -= len;
    }
}

bool allContactsOpen (const Key& key)
{
    return std::all_of (key.contactState.begin(), key.contactState.end(), [] (std::uint8_t s) { return s == TonewheelEngine::contactOpen; });
}

// Mean closing time (countdown after the strike) of each contact over the playing keys of one manual.
std::array<double, 9> meanClosingSamples (Manual manual)
{
    auto engine = qrvtest::makePreparedEngine (kRate);
    // The assist raises the strike energy for neighbouring keys in quick succession, and this loop
    // plays a chromatic run with no time between notes. Left on, it would mix that effect into the
    // measured times.
    engine->waterfallAssistEnabled = false;
    qrvtest::setUpperDrawbars (*engine, kAllOut);
    qrvtest::setLowerDrawbars (*engine, kAllOut);
    std::array<double, 9> mean {};
    for (int note = 36; note <= 96; ++note)
    {
        engine->noteOn (note, 64 + note % 7, manual); // varied velocities: no repeated-velocity runs
        const Key& key = (manual == Manual::lower ? engine->lowerKeys : engine->upperKeys)[(size_t) note - 24];
        // The countdown is read before anything is rendered, so it is still the whole delay in
        // samples. Notes 36 to 96 make 61 keys, hence the divisor.
        for (int j = 0; j < 9; ++j) mean[(size_t) j] += key.contactCountdown[(size_t) j] / 61.0;
    }
    return mean;
}
} // namespace

// Unfolded, the wheel number is the key index minus 11 plus the drawbar's semitone offset from the
// 16'. Foldback lifts a playing key's result below 13 by an octave: key 23 at 16' gives 12, which
// becomes 24. Results above 91 drop by octaves until they fit: key 72 at drawbar 6 gives 72 - 11 +
// 40 = 101, which becomes 89.
TEST (TonewheelKeyMatrix, MapsKeysAndDrawbarsToWheelsWithFoldback)
{
    struct Case { bool foldback; int key; int drawbar; int wheelNumber; };
    const Case cases[] {
        { true, 12, 0, 13 },  // MIDI 36 at 16' folds up to wheel 13
        { true, 12, 2, 13 },  // ... and so does its 8'
        { false, 12, 0, 1 },  // without foldback the 16' reaches wheel 1
        { false, 12, 2, 13 },
        { true, 23, 0, 24 },
        { false, 23, 0, 12 },
        { true, 0, 0, 1 },    // keys below the playing range are never folded up to 13
        { true, 0, 2, 1 },
        { true, 45, 2, 46 },  // MIDI 69 at 8' is wheel 46, A 440
        { true, 84, 8, 85 },  // 84 - 11 + 48 = 121, lowered by three octaves
        { true, 72, 8, 85 },  // the top octave of the high drawbars folds back into wheels 80..91
        { true, 72, 6, 89 },
    };
    for (const Case& c : cases)
    {
        auto engine = std::make_unique<TonewheelEngine>();
        // The flag is written directly and the rebuild is called by hand, so the mapping is tested
        // apart from the setter and its deferred update.
        engine->lowerFoldbackEnabled = c.foldback;
        engine->rebuildKeyToWheelMatrix();
        // The matrix stores zero-based wheel indices, while the cases use wheel numbers that start
        // at 1.
        EXPECT_EQ (engine->keyToWheelUpper[(size_t) c.key][(size_t) c.drawbar] + 1, c.wheelNumber)
            << "foldback " << c.foldback << " key " << c.key << " drawbar " << c.drawbar;
    }

    auto engine = std::make_unique<TonewheelEngine>();
    int tapersDiffer = 0;
    for (int k = 0; k < qrv::kNumEngineKeys; ++k)
        for (int j = 0; j < 9; ++j)
        {
            const int w = engine->keyToWheelUpper[(size_t) k][(size_t) j];
            // Both manuals share one wheel mapping and differ in their taper gains, which is why
            // the foldback setting shows up in the upper matrix too.
            EXPECT_EQ (w, engine->keyToWheelLower[(size_t) k][(size_t) j]);
            EXPECT_GE (w, 0);
            EXPECT_LE (w, 90);
            if (engine->keyTaperGainUpper[(size_t) k][(size_t) j] != engine->keyTaperGainLower[(size_t) k][(size_t) j]) ++tapersDiffer;
        }
    EXPECT_GT (tapersDiffer, 100);
}

// The gain is 72 / (R + 48), where R weights the key's own table row by 0.5 and each neighbour by
// 0.25. An R of 24 would give a gain of 1, and an R of 52 gives 0.72.
TEST (TonewheelKeyMatrix, TaperGainsSmoothTheMeasuredResistorsOverNeighbouringKeys)
{
    auto engine = std::make_unique<TonewheelEngine>();
    const auto& r = qrv::kUpperManualTaperingOhms;
    // Key 42 (MIDI 66) is playing key 30; key 12 (the first playing key) and key 0 both reuse row 0 for their lower neighbour.
    EXPECT_NEAR (engine->keyTaperGainUpper[42][0], 72.0 / (0.25 * r[29][0] + 0.5 * r[30][0] + 0.25 * r[31][0] + 48.0), 1e-5);
    // With the missing lower neighbour replaced by row 0 itself, the weights become 0.25 + 0.5 =
    // 0.75 for row 0 and 0.25 for row 1.
    EXPECT_NEAR (engine->keyTaperGainUpper[12][3], 72.0 / (0.75 * r[0][3] + 0.25 * r[1][3] + 48.0), 1e-5);
    EXPECT_EQ (engine->keyTaperGainUpper[0][3], engine->keyTaperGainUpper[12][3]);
    // The same rule holds at the top: key 84 lies above the playing range, so it uses the last
    // row, 60, which also stands in for its upper neighbour.
    EXPECT_NEAR (engine->keyTaperGainLower[84][8], 72.0 / (0.75 * qrv::kLowerManualTaperingOhms[60][8] + 0.25 * qrv::kLowerManualTaperingOhms[59][8] + 48.0), 1e-5);

    EXPECT_EQ (TonewheelEngine::getUpperManualTaperingOhms (0, 0), 104);
    EXPECT_EQ (TonewheelEngine::getUpperManualTaperingOhms (60, 6), 56);
    // Out-of-range arguments are clamped to the nearest row and column, so (-5, -1) reads the same
    // entry as (0, 0).
    EXPECT_EQ (TonewheelEngine::getUpperManualTaperingOhms (-5, -1), 104);
    EXPECT_EQ (TonewheelEngine::getUpperManualTaperingOhms (99, 99), 52);
}

TEST (TonewheelKeyMatrix, FoldbackChangesAreAppliedByTheNextRenderedBlock)
{
    auto engine = qrvtest::makePreparedEngine (kRate);
    engine->setLowerFoldbackEnabled (false);
    EXPECT_TRUE (engine->keyMatrixDirty.load());
    // The setter only raises the dirty flag. The matrix keeps the folded value, index 12 for wheel
    // 13, until a block with samples is rendered.
    EXPECT_EQ (engine->keyToWheelUpper[12][0], 12);

    // Copied so that the checks below can show that empty blocks do not turn the wheels either.
    const auto phases = engine->wheelToothPhase;
    engine->renderBlock (nullptr, nullptr, nullptr, 0, false);
    engine->renderBlock (nullptr, nullptr, nullptr, -5, false);
    EXPECT_TRUE (engine->keyMatrixDirty.load()) << "an empty block does nothing at all";
    EXPECT_EQ (engine->keyToWheelUpper[12][0], 12);
    EXPECT_EQ (engine->wheelToothPhase, phases);

    renderSamples (*engine, 1);
    EXPECT_FALSE (engine->keyMatrixDirty.load());
    // Without foldback the 16' of key 12 reaches wheel 1, which is index 0.
    EXPECT_EQ (engine->keyToWheelUpper[12][0], 0);
    engine->setLowerFoldbackEnabled (false);
    EXPECT_FALSE (engine->keyMatrixDirty.load()) << "no change, no rebuild";
}

// Notes outside 24 to 108 move by whole octaves until they fit: 0 goes up twice to 24, which is
// key 0, and 127 goes down twice to 103, which is key 79. Note-off has to fold in the same way, or
// the key would stay down.
TEST (TonewheelKeys, NoteOnFoldsNotesIntoTheEngineRange)
{
    struct Case { int note; int expectedKey; };
    for (const Case c : { Case { 12, 0 }, Case { 0, 0 }, Case { 23, 11 }, Case { 24, 0 }, Case { 108, 84 }, Case { 109, 73 }, Case { 127, 79 } })
    {
        auto engine = qrvtest::makePreparedEngine (kRate);
        engine->noteOn (c.note, 100, Manual::upper);
        for (int k = 0; k < qrv::kNumEngineKeys; ++k)
            EXPECT_EQ (engine->upperKeys[(size_t) k].keyDown, k == c.expectedKey) << "note " << c.note << " key " << k;
        engine->noteOff (c.note, Manual::upper);
        EXPECT_FALSE (engine->upperKeys[(size_t) c.expectedKey].keyDown);
    }

    auto engine = qrvtest::makePreparedEngine (kRate);
    // Numbers outside the MIDI range 0 to 127 are dropped instead of folded. The loop over the
    // three key arrays below confirms that they pressed nothing.
    engine->noteOn (128, 100, Manual::upper);
    engine->noteOn (-1, 100, Manual::lower);
    engine->noteOn (60, 100, static_cast<Manual> (7)); // any other manual number plays the upper manual
    EXPECT_EQ (engine->upperKeys[36].keyDown, true);
    engine->noteOn (60, 0, static_cast<Manual> (7));   // velocity 0 is a note-off
    EXPECT_EQ (engine->upperKeys[36].keyDown, false);
    for (const auto* keys : { &engine->upperKeys, &engine->lowerKeys, &engine->pedalKeys })
        for (const Key& key : *keys) EXPECT_FALSE (key.keyDown);

    engine->noteOn (100, 127, Manual::lower);
    // The last key is reported as a playing key from 0 to 60 and clamped: note 100 would be 64 and
    // is held at 60, while note 30 would be -6 and is held at 0.
    EXPECT_EQ (engine->lastKeyIndex, 60);
    EXPECT_NEAR (engine->lastKeyVelocity, 1.0f, 1e-6f);
    engine->noteOn (30, 1, Manual::upper);
    EXPECT_EQ (engine->lastKeyIndex, 0);
    // The reported velocity has a floor of 0.05, well above the plain 1 / 127, or about 0.008.
    EXPECT_NEAR (engine->lastKeyVelocity, 0.05f, 1e-6f);
}

TEST (TonewheelContacts, UpperContactsCloseFromTheOneFootDownToTheSixteenFoot)
{
    const auto mean = meanClosingSamples (Manual::upper);
    // Neighbouring contacts are close enough for scatter to swap them on a single key, so the
    // order is checked on the mean over the 61 keys.
    for (int j = 0; j < 8; ++j)
        EXPECT_GT (mean[(size_t) j], mean[(size_t) j + 1]) << "drawbar " << j << " closes after drawbar " << j + 1;

    // Per key, the 1' always beats the 16' by a wide margin: 1.28 ms nominal against 0.57 ms of scatter.
    auto engine = qrvtest::makePreparedEngine (kRate);
    qrvtest::setUpperDrawbars (*engine, kAllOut);
    for (int note = 36; note <= 96; note += 5)
    {
        engine->noteOn (note, 70 + note % 11, Manual::upper);
        const Key& key = engine->upperKeys[(size_t) note - 24];
        // At 48 kHz, 1.28 ms is about 61 samples and 0.57 ms about 27. That leaves roughly 34
        // samples in the nominal worst case, so a margin of 20 has some room.
        EXPECT_GT (key.contactCountdown[0], key.contactCountdown[8] + 20) << "note " << note;
        // Countdowns are relative to the fastest contact, which gets 0 and closes in the first
        // rendered sample.
        EXPECT_EQ (*std::min_element (key.contactCountdown.begin(), key.contactCountdown.end()), 0) << "the first contact speaks at once";
    }
}

TEST (TonewheelContacts, LowerContactsFollowTheirOwnClosingOrder)
{
    // Nominal lower order in ms: 16' 1.4, 5 1/3' 1.12, 8' 0.84, 4' 0.56, 2 2/3' 0.28, 2' 0, 1 3/5' 0.2, 1 1/3' 0.4, 1' 0.6.
    const auto mean = meanClosingSamples (Manual::lower);
    const int order[] { 5, 6, 4, 7, 3, 8, 2, 1, 0 };
    // These pairs are nominally at least 0.2 ms apart, about 10 samples. Closer neighbours are
    // left out because scatter could reverse them: the 4' and the 1' differ by just 0.04 ms, about
    // 2 samples.
    const int clearlyApart[][2] { { 5, 6 }, { 6, 7 }, { 4, 3 }, { 7, 2 }, { 8, 2 }, { 2, 1 }, { 1, 0 } };
    for (const auto& pair : clearlyApart)
        EXPECT_LT (mean[(size_t) pair[0]], mean[(size_t) pair[1]]) << "contact " << pair[0] << " before " << pair[1];
    EXPECT_EQ (*std::min_element (mean.begin(), mean.end()), mean[(size_t) order[0]]) << "the 2' closes first";
    EXPECT_EQ (*std::max_element (mean.begin(), mean.end()), mean[(size_t) order[8]]) << "the 16' closes last";
}

TEST (TonewheelContacts, ContactsCloseWhenTheirCountdownRunsOut)
{
    auto engine = qrvtest::makePreparedEngine (kRate);
    qrvtest::setUpperDrawbars (*engine, kAllOut);
    engine->noteOn (60, 90, Manual::upper);
    const Key& key = engine->upperKeys[36];
    // A copy, because key refers to live state whose countdowns shrink as samples are rendered.
    const auto countdown = key.contactCountdown;
    std::array<int, 9> closedAt {};
    // -1 marks a contact that has not yet left the pending state, so the loop records the first
    // change and ignores later bounces.
    closedAt.fill (-1);
    for (int i = 0; i < 400; ++i)
    {
        renderSamples (*engine, 1);
        for (int j = 0; j < 9; ++j)
            if (closedAt[(size_t) j] < 0 && key.contactState[(size_t) j] != TonewheelEngine::contactPending) closedAt[(size_t) j] = i;
    }
    // A countdown of n ends in the rendered sample with index n, so a contact with 0 closes in the
    // very first one.
    for (int j = 0; j < 9; ++j) EXPECT_EQ (closedAt[(size_t) j], countdown[(size_t) j]) << "contact " << j;
}

TEST (TonewheelContacts, HarderStrikesCloseFaster)
{
    const auto spanAt = [] (int velocity) {
        auto engine = qrvtest::makePreparedEngine (kRate);
        engine->waterfallAssistEnabled = false;
        qrvtest::setUpperDrawbars (*engine, kAllOut);
        int total = 0;
        for (int note = 36; note <= 96; note += 6)
        {
            // note / 6 runs from 6 to 16, so successive strikes differ by one velocity step, for
            // example 40, 41, 40. Three equal values in a row would have their strength replaced
            // and spoil the comparison.
            engine->noteOn (note, velocity + (note / 6) % 2, Manual::upper); // alternating: no repeated-velocity run
            const auto& c = engine->upperKeys[(size_t) note - 24].contactCountdown;
            // Since the fastest contact starts at 0, the largest countdown is the whole spread
            // between the first and the last contact of the key.
            total += *std::max_element (c.begin(), c.end());
        }
        return total;
    };
    EXPECT_LT (spanAt (125), 0.8 * spanAt (40));
}

// From the third equal velocity in a row on the same manual, the engine substitutes a strength
// between 0.76 and 0.9. Here 90 / 127 = 0.709 lies outside that range, so a substituted value
// cannot be mistaken for the real one.
TEST (TonewheelContacts, RepeatedVelocitiesAreTreatedAsUnreliable)
{
    auto engine = qrvtest::makePreparedEngine (kRate);
    engine->waterfallAssistEnabled = false;
    const int notes[] { 40, 50, 60, 70, 80 };
    for (int note : notes) engine->noteOn (note, 90, Manual::upper);
    const auto strength = [&] (int note) { return engine->upperKeys[(size_t) note - 24].velocity; };
    EXPECT_FLOAT_EQ (strength (40), 90.0f / 127.0f);
    EXPECT_FLOAT_EQ (strength (50), 90.0f / 127.0f) << "the second equal velocity still counts";
    for (int note : { 60, 70, 80 })
    {
        EXPECT_GE (strength (note), 0.76f);
        EXPECT_LE (strength (note), 0.9f);
        EXPECT_NE (strength (note), 90.0f / 127.0f);
    }
    engine->noteOn (45, 30, Manual::upper);
    EXPECT_FLOAT_EQ (strength (45), 30.0f / 127.0f) << "a new velocity ends the run";
    EXPECT_EQ (engine->repeatedVelocityRun[0], 0);
    EXPECT_EQ (engine->repeatedVelocityRun[1], 0) << "the lower manual keeps its own run";
}

TEST (TonewheelContacts, AVeryLowVelocityClosesLikeAMediumStrikeAndAFirmerOneOnlyUpdatesIt)
{
    auto soft = qrvtest::makePreparedEngine (kRate);
    auto medium = qrvtest::makePreparedEngine (kRate);
    for (auto* e : { soft.get(), medium.get() })
    {
        e->waterfallAssistEnabled = false;
        qrvtest::setUpperDrawbars (*e, kAllOut);
    }
    soft->noteOn (60, 1, Manual::upper);
    medium->noteOn (60, 104, Manual::upper); // 104 / 127 = 0.819, the strength a velocity of 1 or 2 closes with
    const Key& key = soft->upperKeys[36];
    EXPECT_FLOAT_EQ (key.velocity, 0.1f);
    // The comparison relies on two freshly prepared engines producing the same scatter for the
    // same first strike. One sample of tolerance covers rounding.
    for (int j = 0; j < 9; ++j)
        EXPECT_NEAR (key.contactCountdown[(size_t) j], medium->upperKeys[36].contactCountdown[(size_t) j], 1) << "contact " << j;

    renderSamples (*soft, 10);
    const auto states = key.contactState;
    const auto countdowns = key.contactCountdown;
    // The key is already down, so this strike replaces the stored velocity and adds bounces, while
    // the travel already under way goes on undisturbed.
    soft->noteOn (60, 127, Manual::upper);
    EXPECT_FLOAT_EQ (key.velocity, 1.0f);
    EXPECT_EQ (key.contactState, states) << "contacts are not restarted";
    EXPECT_EQ (key.contactCountdown, countdowns);
    for (auto b : key.extraBounces) EXPECT_EQ (b, 1) << "a hard strike earns a bounce";
}

// A click level of 0.01 still counts as no click, so the cases cover both zero and a small level
// that is not zero.
TEST (TonewheelContacts, WithoutKeyClickContactsCloseStraightAndNeverBounce)
{
    struct Case { float click; bool bounces; };
    for (const Case c : { Case { 0.0f, false }, Case { 0.01f, false }, Case { 0.8f, true } })
    {
        auto engine = qrvtest::makePreparedEngine (kRate);
        engine->keyClickLevel = c.click;
        qrvtest::setUpperDrawbars (*engine, kAllOut);
        engine->noteOn (60, 127, Manual::upper);
        std::set<int> visited;
        for (int i = 0; i < 1200; ++i)
        {
            // States are collected after every single sample, since a brief bounce could begin and
            // end inside a longer block. The 1200 samples are 25 ms, by which time the contacts
            // have settled.
            renderSamples (*engine, 1);
            for (auto s : engine->upperKeys[36].contactState) visited.insert (s);
        }
        for (auto s : engine->upperKeys[36].contactState) EXPECT_EQ (s, TonewheelEngine::contactMade) << "click " << c.click;
        const bool bounced = visited.count (TonewheelEngine::contactBounceOpen) > 0;
        EXPECT_EQ (bounced, c.bounces) << "click " << c.click;
        if (! c.bounces) { EXPECT_EQ (visited, (std::set<int> { 1, 2, 7 })) << "click " << c.click; }
    }
}

TEST (TonewheelContacts, ReleasingAKeyBeforeItsContactsTouchCutsTheirTravelShort)
{
    auto engine = qrvtest::makePreparedEngine (kRate);
    engine->leakageLevel = 0.0f; // no idle hum: released keys must leave true silence
    engine->clickScrub = 1.0f; // slowest closing
    qrvtest::setUpperDrawbars (*engine, kAllOut);
    engine->noteOn (60, 20, Manual::upper);
    renderSamples (*engine, 1);
    const Key& key = engine->upperKeys[36];
    engine->noteOff (60, Manual::upper);
    int stillPending = 0;
    for (int j = 0; j < 9; ++j)
    {
        if (key.contactState[(size_t) j] != TonewheelEngine::contactPending) continue;
        ++stillPending;
        // Note-off limits the remaining travel to 0.1 ms for each step below the 1' contact. At 48
        // kHz that is 38 samples for contact 0, 5 for contact 7 and none for contact 8.
        EXPECT_LE (key.contactCountdown[(size_t) j], std::lround (kRate * (8 - j) * 0.0001)) << "contact " << j;
    }
    // Without this count the loop could skip every contact and pass without checking a single
    // limit.
    EXPECT_GT (stillPending, 4);

    // They still touch, find the key up and release by themselves.
    auto buses = qrvtest::renderEngine (*engine, qrvtest::samplesFor (0.06, kRate));
    EXPECT_TRUE (allContactsOpen (key));
    EXPECT_GT (qrvtest::peakAbs (buses.vibrato.data(), 480), 0.001);
    // The render is 0.06 s, or 2880 samples, so this window is its last 10 ms, after the shortened
    // press has died away.
    EXPECT_LT (qrvtest::peakAbs (buses.vibrato.data() + 2400, 480), 1e-6);
}

TEST (TonewheelKeys, DrawbarSettersClampStepsAndIgnoreUnknownDrawbars)
{
    auto engine = std::make_unique<TonewheelEngine>();
    EXPECT_EQ (engine->upperRegistrationGains[1], 1.0f);
    // These gains are sums of powers of two, such as 0.171875 = 11/64, so floats hold them exactly
    // and they can be compared without a tolerance.
    EXPECT_EQ (engine->lowerRegistrationGains[1], 0.171875f);
    EXPECT_EQ (engine->pedalRegistrationGains[0], 0.5f);
    EXPECT_EQ (engine->pedalRegistrationGains[1], 0.25f);

    const auto upperSteps = engine->upperRegistrationSteps;
    const auto upperGains = engine->upperRegistrationGains;
    // An unknown drawbar index is ignored, not moved to the nearest drawbar, whereas a step
    // outside 0 to 8 is clamped. Both steps and gains must stay untouched.
    engine->setDrawbarStep (9, 5);
    engine->setDrawbarStep (-1, 5);
    EXPECT_EQ (engine->upperRegistrationSteps, upperSteps);
    EXPECT_EQ (engine->upperRegistrationGains, upperGains);

    engine->setDrawbarStep (3, 12);
    EXPECT_EQ (engine->upperRegistrationSteps[3], 8);
    EXPECT_EQ (engine->upperRegistrationGains[3], 1.0f);
    engine->setDrawbarStep (0, -4);
    EXPECT_EQ (engine->upperRegistrationSteps[0], 0);
    EXPECT_EQ (engine->upperRegistrationGains[0], 0.0f);
    engine->setLowerDrawbarStep (4, 5);
    EXPECT_EQ (engine->lowerRegistrationGains[4], 0.34375f);
    engine->setLowerDrawbarStep (9, 8);
    // Had index 9 been clamped to 8, the last drawbar would now read 8.
    EXPECT_EQ (engine->lowerRegistrationSteps[8], 0);
    engine->setPedalDrawbarSteps (20, -3);
    EXPECT_EQ (engine->pedalRegistrationSteps[0], 8);
    EXPECT_EQ (engine->pedalRegistrationSteps[1], 0);
    EXPECT_EQ (engine->pedalRegistrationGains[0], 1.0f);
    EXPECT_EQ (engine->pedalRegistrationGains[1], 0.0f);
}

TEST (TonewheelKeys, SustainHoldsReleasedKeysUntilThePedalLifts)
{
    auto engine = qrvtest::makePreparedEngine (kRate);
    // The pedal goes down before the note-offs, so each released key changes from held to
    // sustained and its contacts stay made.
    engine->setSustainPedal (true);
    auto buses = qrvtest::renderEngine (*engine, 4800,
                                        { qrvtest::noteOnAt (0, 60), qrvtest::noteOnAt (0, 48, 100, Manual::lower), qrvtest::noteOnAt (0, 36, 100, Manual::pedal),
                                          qrvtest::noteOffAt (2400, 60), qrvtest::noteOffAt (2400, 48, Manual::lower), qrvtest::noteOffAt (2400, 36, Manual::pedal) });
    for (const Key* key : { &engine->upperKeys[36], &engine->lowerKeys[24], &engine->pedalKeys[12] })
    {
        EXPECT_FALSE (key->keyDown);
        EXPECT_TRUE (key->sustained);
    }
    for (auto s : engine->upperKeys[36].contactState) EXPECT_EQ (s, TonewheelEngine::contactMade);

    const double held = qrvtest::rmsDb (qrvtest::manualsMix (qrvtest::renderEngine (*engine, 4800)));
    // The reference is the window from 1200 to 2400 samples, after the attack and before the
    // note-offs at 2400.
    EXPECT_NEAR (held, qrvtest::rmsDb (qrvtest::segment (qrvtest::manualsMix (buses), 1200, 1200)), 1.0) << "released keys sound on under the pedal";

    engine->setSustainPedal (false);
    for (const Key* key : { &engine->upperKeys[36], &engine->lowerKeys[24], &engine->pedalKeys[12] }) EXPECT_FALSE (key->sustained);
    const auto after = qrvtest::manualsMix (qrvtest::renderEngine (*engine, 9600));
    // The level is judged relative to the held sound because the leakage hum is left on here. The
    // window starts 7200 samples, or 150 ms, after the pedal lifts.
    EXPECT_LT (qrvtest::rmsDb (qrvtest::segment (after, 7200, 2400)), held - 60.0);
}

TEST (TonewheelKeys, SoftResetReleasesEveryKeyThroughItsNormalRelease)
{
    auto engine = qrvtest::makePreparedEngine (kRate);
    engine->leakageLevel = 0.0f; // no idle hum: released keys must leave true silence
    qrvtest::renderEngine (*engine, 4800, { qrvtest::noteOnAt (0, 60), qrvtest::noteOnAt (0, 64), qrvtest::noteOnAt (0, 48, 100, Manual::lower) });
    engine->setSustainPedal (true);
    // With the pedal down this key is sustained, not released, so the reset has to deal with held
    // and sustained keys alike.
    engine->noteOff (64, Manual::upper);
    engine->resetKeys (false);
    EXPECT_FALSE (engine->sustainPedalDown);
    for (const Key* key : { &engine->upperKeys[36], &engine->upperKeys[40], &engine->lowerKeys[24] })
    {
        EXPECT_FALSE (key->keyDown);
        EXPECT_FALSE (key->sustained);
        for (int j = 0; j < 9; ++j)
        {
            EXPECT_EQ (key->contactCountdown[(size_t) j], 0);
            // Contacts that still carry level are queued for release with no delay, so the next
            // rendered block starts opening them. Contacts without level may be in another state.
            if (key->contactLevel[(size_t) j] > 0.0f) { EXPECT_EQ (key->contactState[(size_t) j], TonewheelEngine::contactReleasePending); }
        }
    }

    const auto tail = qrvtest::manualsMix (qrvtest::renderEngine (*engine, 4800));
    EXPECT_GT (qrvtest::peakAbs (tail.data(), 48), 0.01) << "the release is heard, not cut";
    // The second half begins 2400 samples, or 50 ms, after the reset. The leakage is off, so
    // nothing but an unfinished release could sound there.
    EXPECT_LT (qrvtest::peakAbs (tail.data() + 2400, 2400), 1e-6);

    const auto before = engine->upperKeys;
    engine->noteOff (60, Manual::upper);
    EXPECT_EQ (engine->upperKeys[36].contactState, before[36].contactState) << "a late note-off changes nothing";
}

TEST (TonewheelKeys, GlissandoRaisesTheStrikeEnergyOnlyForNeighbouringKeysInQuickSuccession)
{
    auto engine = qrvtest::makePreparedEngine (kRate);
    engine->noteOn (60, 100, Manual::upper);
    engine->noteOn (62, 101, Manual::upper);
    // Two semitones still count as neighbours, and each such strike adds 0.28. Nothing is rendered
    // between these notes, so no time passes and the energy cannot decay before it is read.
    EXPECT_NEAR (engine->keyStrikeEnergy, 0.28f, 1e-6f);
    engine->noteOn (63, 102, Manual::upper);
    EXPECT_NEAR (engine->keyStrikeEnergy, 0.56f, 1e-6f);
    engine->noteOn (70, 103, Manual::upper);
    EXPECT_NEAR (engine->keyStrikeEnergy, 0.56f, 1e-6f) << "a leap is not a glissando";
    renderSamples (*engine, qrvtest::samplesFor (0.02, kRate));
    engine->noteOn (71, 104, Manual::upper);
    // 20 ms have passed, so the neighbouring note adds nothing. The limit is 0.56 x 0.7 = 0.392,
    // while another step of 0.28 would have raised the energy instead.
    EXPECT_LT (engine->keyStrikeEnergy, 0.56f * 0.7f) << "too late: the energy only decays";

    engine->waterfallAssistEnabled = false;
    engine->keyStrikeEnergy = 0.0f;
    // Note 72 directly follows 71 with no time between them, so it would add energy if the assist
    // were still on.
    engine->noteOn (72, 100, Manual::upper);
    EXPECT_EQ (engine->keyStrikeEnergy, 0.0f);
}

TEST (TonewheelAudition, TheRingHoldsThirtyOneEventsAndDropsTheRest)
{
    auto engine = qrvtest::makePreparedEngine (kRate);
    // Nothing is rendered during this loop, so the ring is not emptied and the last event finds it
    // full. Notes 40 to 71 map to audition keys 16 to 47.
    for (int i = 0; i < 32; ++i) engine->triggerSoloClickAudition (40 + i, 0.8f, true);
    renderSamples (*engine, 64);
    for (int i = 0; i < 31; ++i) EXPECT_TRUE (engine->auditionKeys[(size_t) (16 + i)].keyDown) << "event " << i;
    EXPECT_FALSE (engine->auditionKeys[16 + 31].keyDown) << "the 32nd event was dropped";
    EXPECT_TRUE (engine->soloAuditionActive);
    EXPECT_TRUE (engine->anyKeyActive);

    // The render above emptied the ring, so these three events fit. Unlike notes sent to noteOn,
    // audition notes outside the range are skipped instead of folded by octaves.
    engine->triggerSoloClickAudition (40, 0.5f, false);
    engine->triggerSoloClickAudition (20, 0.5f, true);  // outside 24..108: skipped
    engine->triggerSoloClickAudition (120, 0.5f, true);
    renderSamples (*engine, 64);
    EXPECT_FALSE (engine->auditionKeys[16].keyDown);
}

TEST (TonewheelAudition, AuditionedKeysMoveTheirContactsButFeedNoTone)
{
    auto engine = qrvtest::makePreparedEngine (kRate);
    engine->leakageLevel = 0.0f; // no idle hum: released keys must leave true silence
    engine->keyClickLevel = 0.0f; // no click either: the buses stay exactly silent
    engine->triggerSoloClickAudition (60, 0.1f, true); // a soft press still strikes its contacts
    auto buses = qrvtest::renderEngine (*engine, 480);
    const Key& key = engine->auditionKeys[36];
    EXPECT_TRUE (key.keyDown);
    // Half a step of 1 / 127 is about 0.004, so the tolerance accepts a velocity rounded to MIDI
    // resolution.
    EXPECT_NEAR (key.velocity, 0.1f, 0.005f);
    EXPECT_FALSE (allContactsOpen (key));
    // Mask bits count playing keys from MIDI 36, so note 60, at index 36, sets bit 24 and no
    // other.
    EXPECT_EQ (engine->activeKeyMask, std::uint64_t { 1 } << 24);
    // Exact zero is the right test here: with leakage and click both off, a contact that fed tone
    // into a bus would leave a nonzero sample.
    EXPECT_EQ (qrvtest::peakAbs (buses.vibrato.data(), 480), 0.0);
    EXPECT_EQ (qrvtest::peakAbs (buses.dry.data(), 480), 0.0);

    engine->triggerSoloClickAudition (60, 0.0f, false);
    qrvtest::renderEngine (*engine, 4800);
    EXPECT_TRUE (allContactsOpen (key));
    // The active flags drop once the release has run its course, 100 ms after the key-up event in
    // this render.
    EXPECT_FALSE (engine->soloAuditionActive);
    EXPECT_FALSE (engine->anyKeyActive);
}

TEST (TonewheelKeys, KeyEventsAllocateNothing)
{
    auto engine = qrvtest::makePreparedEngine (kRate);
    // The guard starts after the engine is built, so allocations made during construction and
    // preparation are not counted.
    qrvtest::AllocationGuard guard;
    for (int note = 36; note <= 96; ++note)
    {
        engine->noteOn (note, 100, Manual::upper);
        engine->noteOn (note, 90, Manual::lower);
        engine->noteOn (note, 80, Manual::pedal);
    }
    engine->setSustainPedal (true);
    for (int note = 36; note <= 96; ++note) engine->noteOff (note, Manual::upper);
    engine->setSustainPedal (false);
    engine->setDrawbarStep (4, 6);
    engine->setLowerDrawbarStep (4, 6);
    engine->setPedalDrawbarSteps (8, 8);
    engine->setLowerFoldbackEnabled (false);
    // No block is rendered in this test, so this covers queueing the audition event, not carrying
    // it out.
    engine->triggerSoloClickAudition (60, 0.7f, true);
    engine->resetKeys (false);
    engine->resetKeys (true);
    EXPECT_EQ (guard.allocations(), 0);
}
