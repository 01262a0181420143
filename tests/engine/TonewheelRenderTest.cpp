/*
 * Renders the tonewheel engine offline and checks what comes out: pitch, partials, bus routing,
 * envelopes, low sample rates, heap use and the published key state. A test takes a fresh engine,
 * from eightFootEngine when it needs one plain tone, sets its public fields, and then plays timed
 * notes through renderEngine or calls noteOn and renderBlock itself. The returned buses are
 * usually cut past the attack before they are measured. Keys and levels carry over from one render
 * to the next on the same engine, so the order of renders inside a test is part of what it checks.
 * No engine is shared between tests.
 */
#include "engine/TonewheelEngine.h"
#include "support/AllocationGuard.h"
#include "support/EngineRender.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using qrv::TonewheelEngine;
using qrvtest::Manual;
using qrvtest::noteOffAt;
using qrvtest::noteOnAt;

constexpr double kRate = 48000.0;
const qrvtest::DrawbarSteps kAllOut { 8, 8, 8, 8, 8, 8, 8, 8, 8 };
const qrvtest::DrawbarSteps kAllIn { 0, 0, 0, 0, 0, 0, 0, 0, 0 };
// The nine steps run in drawbar order, so index 2 is the 8' bar; the telemetry test uses the same
// index into the key-to-wheel map.
const qrvtest::DrawbarSteps kEightFootOnly { 0, 0, 8, 0, 0, 0, 0, 0, 0 };

// One clean 8' voice: no crosstalk, no percussion drop, and the least gear-train wander (warmth 0).
std::unique_ptr<TonewheelEngine> eightFootEngine (double rate = kRate)
{
    auto engine = qrvtest::makePreparedEngine (rate);
    engine->leakageLevel = 0.0f;
    engine->percussionEnabled = false;
    engine->warmth = 0.0f;
    qrvtest::setUpperDrawbars (*engine, kEightFootOnly);
    qrvtest::setLowerDrawbars (*engine, kEightFootOnly);
    // The hard reset comes after the settings, so each test starts with every contact at zero
    // level.
    engine->resetKeys (true);
    return engine;
}

// Steady pitch of a held note, measured over one second after the attack.
double steadyPitch (TonewheelEngine& engine, int note, double lo, double hi)
{
    // The rate is read from the engine, so the helper also works for engines prepared at 8000 or
    // 11025 Hz.
    const double rate = engine.sampleRate;
    const int settle = qrvtest::samplesFor (0.1, rate);
    const auto buses = qrvtest::renderEngine (engine, settle + qrvtest::samplesFor (1.0, rate), { noteOnAt (0, note) });
    // The segment skips the 0.1 s settling time and spans exactly one second at any rate. The
    // lo..hi range confines the peak search, so a tone outside it cannot be reported.
    return qrvtest::peakFrequency (qrvtest::segment (buses.vibrato, settle, (int) rate), rate, lo, hi);
}

// Here from and count are in samples, not seconds.
double rmsDbOf (const std::vector<float>& bus, int from, int count) { return qrvtest::rmsDb (qrvtest::segment (bus, from, count)); }
} // namespace

TEST (TonewheelRender, UpperA440SoundsAt440Hz)
{
    auto engine = eightFootEngine();
    // A tenth of a cent at 440 Hz is about 0.025 Hz, so this checks the tuning itself and not just
    // the right note.
    EXPECT_NEAR (qrvtest::centsBetween (steadyPitch (*engine, 69, 435.0, 445.0), 440.0), 0.0, 0.1);
}

TEST (TonewheelRender, MasterTuneAndMotorSpeedScaleThePitch)
{
    struct Case { float tuneHz; float motor; double expectedHz; };
    // The motor ratio multiplies the tuned pitch: 440 Hz at 1.3 gives 572 Hz.
    for (const Case c : { Case { 442.0f, 1.0f, 442.0 }, Case { 430.0f, 1.0f, 430.0 }, Case { 440.0f, 1.3f, 572.0 } })
    {
        auto engine = eightFootEngine();
        engine->masterTuneHz = c.tuneHz;
        // Both tuning fields are written directly, so the ratio has to be kept in step with the
        // reference pitch by hand: 442 / 440 is about 1.0045.
        engine->tuningRatio = c.tuneHz / 440.0;
        engine->motorSpeedRatio = c.motor;
        // The search window follows the expected pitch. At 572 Hz it spans 567..577 Hz, so an
        // ignored motor ratio leaves no 440 Hz peak to find; at 442 Hz an ignored tuning would
        // still be inside, but 7.9 cents off.
        EXPECT_NEAR (qrvtest::centsBetween (steadyPitch (*engine, 69, c.expectedHz - 5.0, c.expectedHz + 5.0), c.expectedHz), 0.0, 0.1)
            << "tune " << c.tuneHz << " motor " << c.motor;
    }
}

TEST (TonewheelRender, BassWheelCarriesItsFixedHarmonicsAndNoDc)
{
    // Lower MIDI 24 at 8' plays wheel 1 (32.69 Hz), one of the twelve bass wheels with fixed harmonic amounts.
    auto engine = eightFootEngine();
    const int settle = qrvtest::samplesFor (0.2, kRate);
    const auto buses = qrvtest::renderEngine (*engine, settle + (int) kRate, { noteOnAt (0, 24, 100, Manual::lower) });
    const auto x = qrvtest::segment (buses.dry, settle, (int) kRate);
    // Wheel indices start at zero here, so index 0 is wheel 1.
    const double f = engine->getWheelFrequencyHz (0);
    const double fundamental = qrvtest::partialLevelDb (x, kRate, f, 0.5);
    // The fundamental must really be present, because every level below is taken relative to it.
    EXPECT_GT (fundamental, -40.0);
    // The amounts are amplitude ratios: 0.12 is -18.4 dB, 0.24 is -12.4 dB and 0.07 is -23.1 dB
    // against the fundamental.
    EXPECT_NEAR (qrvtest::partialLevelDb (x, kRate, 2.0 * f, 0.5) - fundamental, 20.0 * std::log10 (0.12), 0.3);
    EXPECT_NEAR (qrvtest::partialLevelDb (x, kRate, 3.0 * f, 0.5) - fundamental, 20.0 * std::log10 (0.24), 0.3);
    EXPECT_NEAR (qrvtest::partialLevelDb (x, kRate, 5.0 * f, 0.5) - fundamental, 20.0 * std::log10 (0.07), 0.3);
    EXPECT_LT (qrvtest::partialLevelDb (x, kRate, 4.0 * f, 0.5) - fundamental, -60.0) << "no partial between the modelled ones";
    // The mean of a periodic wave only vanishes over whole periods. 32 periods of 32.69 Hz are
    // about 46990 samples, which still fits in the 48000 sample segment; a cut period would show
    // up as false DC.
    const int wholePeriods = (int) std::lround (32 * kRate / f);
    // The allowed offset is one thousandth of the fundamental, 60 dB below it.
    EXPECT_LT (std::abs (qrvtest::dcOffset (x.data(), wholePeriods)), 1e-3 * std::pow (10.0, fundamental / 20.0));
    EXPECT_LT (qrvtest::rmsDb (buses.vibrato), -200.0) << "the lower manual stays off the vibrato bus";
}

TEST (TonewheelRender, HarmonicsAtOrAbove044FsAreSilentInsteadOfAliased)
{
    // At 8 kHz the 5th harmonic of wheel 58 (880 Hz) lies at 4400 Hz, beyond 0.44 fs; unfaded it would alias to 3600 Hz.
    auto engine = eightFootEngine (8000.0);
    engine->warmth = 1.0f; // the strongest harmonics
    const int settle = qrvtest::samplesFor (0.2, 8000.0);
    const auto buses = qrvtest::renderEngine (*engine, settle + 8000, { noteOnAt (0, 81) });
    const auto x = qrvtest::segment (buses.vibrato, settle, 8000);
    // Index 57 is wheel 58, the one MIDI 81 plays at 8'.
    const double f = engine->getWheelFrequencyHz (57);
    const double fundamental = qrvtest::partialLevelDb (x.data(), (int) x.size(), 8000.0, f, 1.0);
    // The limit is 0.44 * 8000 = 3520 Hz, and H2 at 1760 Hz lies well under it. It must stay
    // audible, or an engine that dropped all harmonics would pass the next check.
    EXPECT_GT (qrvtest::partialLevelDb (x.data(), (int) x.size(), 8000.0, 2.0 * f, 1.0) - fundamental, -55.0) << "H2 is below the fade";
    // 8000 - 5 * 880 = 3600 Hz is where the fifth harmonic would fold back to.
    EXPECT_LT (qrvtest::partialLevelDb (x.data(), (int) x.size(), 8000.0, 8000.0 - 5.0 * f, 1.0) - fundamental, -100.0);
}

TEST (TonewheelRender, ManualsAndPedalsReachTheirBuses)
{
    struct Case
    {
        const char* name;
        Manual manual;
        int note;
        // The two engine switches under test, and whether the caller hands the engine a dry buffer
        // at all.
        bool lowerVibrato, pedalDry, passDry;
        // The buses on which the note is expected to sound.
        bool onVibrato, onDry;
    };
    // The rows spell out the routing rule. The upper manual goes to the vibrato bus; the lower one
    // goes there only with its vibrato on. Pedals follow the lower manual unless pedalDryMod keeps
    // them dry. Without a dry buffer the lower manual and the pedals fall back to the vibrato bus
    // instead of being lost.
    const Case cases[] {
        { "upper", Manual::upper, 72, false, false, true, true, false },
        { "lower", Manual::lower, 60, false, false, true, false, true },
        { "lower with its vibrato", Manual::lower, 60, true, false, true, true, false },
        { "pedal with the lower manual", Manual::pedal, 43, false, false, true, false, true },
        { "pedal dry mod without lower vibrato", Manual::pedal, 43, false, true, true, false, true },
        { "pedal with the scanned lower manual", Manual::pedal, 43, true, false, true, true, false },
        { "pedal dry mod", Manual::pedal, 43, true, true, true, false, true },
        { "lower without a dry bus", Manual::lower, 60, false, false, false, true, false },
        { "pedal without a dry bus", Manual::pedal, 43, true, true, false, true, false },
    };
    for (const Case& c : cases)
    {
        auto engine = qrvtest::makePreparedEngine (kRate);
        engine->lowerVibratoEnabled = c.lowerVibrato;
        engine->pedalDryMod = c.pedalDry;
        engine->resetKeys (true);
        qrvtest::EngineRenderOptions options;
        options.dryBus = c.passDry;
        const int n = qrvtest::samplesFor (0.2, kRate);
        const auto buses = qrvtest::renderEngine (*engine, n, { noteOnAt (0, c.note, 100, c.manual) }, options);
        const int from = qrvtest::samplesFor (0.05, kRate);
        const double vib = rmsDbOf (buses.vibrato, from, n - from);
        // Comparing the two booleans checks both directions: the note must reach the bus when
        // expected and stay off it otherwise.
        EXPECT_EQ (vib > -40.0, c.onVibrato) << c.name << ": vibrato bus at " << vib << " dB";
        // An unused bus has to be below -100 dB, so a faint leak between -100 and -40 dB fails
        // too.
        if (! c.onVibrato) { EXPECT_LT (vib, -100.0) << c.name; }
        // With no dry buffer passed, there is no dry signal to judge.
        if (! c.passDry) continue;
        const double dry = rmsDbOf (buses.dry, from, n - from);
        EXPECT_EQ (dry > -40.0, c.onDry) << c.name << ": dry bus at " << dry << " dB";
        if (! c.onDry) { EXPECT_LT (dry, -100.0) << c.name; }
    }
}

TEST (TonewheelRender, DryPedalsAreFilteredAndTheRawPedalIsAllThatIsLeftWithoutAVibratoBus)
{
    const auto render = [] (bool vibratoBus) {
        auto engine = qrvtest::makePreparedEngine (kRate);
        engine->lowerVibratoEnabled = true;
        engine->pedalDryMod = true;
        engine->setPedalDrawbarSteps (0, 8);
        engine->resetKeys (true);
        qrvtest::EngineRenderOptions options;
        // With a vibrato buffer the dry bus carries the filtered pedal; without one it carries the
        // raw pedal, which serves as the reference.
        options.vibratoBus = vibratoBus;
        const auto dry = qrvtest::renderEngine (*engine, (int) kRate, { noteOnAt (0, 60, 100, Manual::pedal) }, options).dry;
        // The topmost wheel's frequency is returned with the audio because the engine is gone once
        // the lambda ends. Index 67 is wheel 68.
        return std::make_pair (qrvtest::segment (dry, 4800, 43200), engine->getWheelFrequencyHz (67));
    };
    // Pedal C4 at 8' sounds wheels P + 12 (C4) up to P + 43 (wheel 68, G6).
    const auto [filtered, topHz] = render (true);
    const auto [raw, sameTopHz] = render (false);
    const double lowHz = 261.6;
    // Tilt is the top partial's level minus the bass partial's, in dB. Comparing tilts cancels any
    // overall gain difference between the two renders, so only the change in tone colour counts.
    const double rawTilt = qrvtest::partialLevelDb (raw, kRate, topHz, 3.0) - qrvtest::partialLevelDb (raw, kRate, lowHz, 3.0);
    const double filteredTilt = qrvtest::partialLevelDb (filtered, kRate, topHz, 3.0) - qrvtest::partialLevelDb (filtered, kRate, lowHz, 3.0);
    // The top partial must stand clear of the noise floor, otherwise its tilt would mean nothing.
    EXPECT_GT (qrvtest::partialLevelDb (raw, kRate, topHz, 3.0), -90.0);
    EXPECT_LT (filteredTilt - rawTilt, -0.5) << "the dry pedal path lifts the bass and rolls off the top";
    EXPECT_EQ (topHz, sameTopHz);
}

TEST (TonewheelRender, BlockCuttingDoesNotChangeTheResult)
{
    // Both engines receive the same drawbars, notes and click in the same order, so the block
    // sizes are the only difference left.
    const auto play = [] (TonewheelEngine& engine) {
        qrvtest::setUpperDrawbars (engine, kAllOut);
        engine.noteOn (60, 100, Manual::upper);
        engine.noteOn (64, 90, Manual::upper);
        engine.noteOn (48, 80, Manual::lower);
        engine.noteOn (36, 70, Manual::pedal);
        engine.triggerSoloClickAudition (67, 0.6f, true);
    };
    auto whole = qrvtest::makePreparedEngine (kRate);
    auto cut = qrvtest::makePreparedEngine (kRate);
    play (*whole);
    play (*cut);
    std::vector<float> v1 (5000), d1 (5000), p1 (5000), v2 (5000), d2 (5000), p2 (5000);
    whole->renderBlock (v1.data(), d1.data(), p1.data(), 5000, false);
    int pos = 0;
    // The cuts add up to 2048 + 2048 + 904 = 5000, the length of the single call.
    for (int n : { 2048, 2048, 904 })
    {
        cut->renderBlock (v2.data() + pos, d2.data() + pos, p2.data() + pos, n, false);
        pos += n;
    }
    // The comparison is byte for byte: a rounding difference in a single sample fails it.
    EXPECT_EQ (std::memcmp (v1.data(), v2.data(), 5000 * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (d1.data(), d2.data(), 5000 * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (p1.data(), p2.data(), 5000 * sizeof (float)), 0);
    // Two silent buffers would also be identical, so the output must be audible.
    EXPECT_GT (qrvtest::peakAbs (v1.data(), 5000), 0.01);
    // Equal phases at the end mean that later blocks start from the same wheel positions as well.
    EXPECT_EQ (whole->wheelToothPhase, cut->wheelToothPhase);
}

TEST (TonewheelRender, StoppedMotorIsExactlySilentAndAFastOneLouder)
{
    const auto render = [] (float motor) {
        auto engine = eightFootEngine();
        engine->motorSpeedRatio = motor;
        qrvtest::setUpperDrawbars (*engine, kAllOut);
        qrvtest::setLowerDrawbars (*engine, kEightFootOnly);
        return qrvtest::renderEngine (*engine, 9600,
                                      { noteOnAt (0, 60), noteOnAt (0, 67), noteOnAt (0, 48, 100, Manual::lower), noteOnAt (0, 36, 100, Manual::pedal) });
    };
    const auto stopped = render (0.0f);
    // The check is for exactly zero on all three buses, so neither a contact click nor percussion
    // may sound while the wheels stand still.
    for (const auto* bus : { &stopped.vibrato, &stopped.dry, &stopped.percussion })
        EXPECT_EQ (qrvtest::peakAbs (bus->data(), (int) bus->size()), 0.0);

    // Steady wheels scale with the shaft speed: the lower 8' (dry bus) is 30 % louder at 1.3.
    const double normal = rmsDbOf (render (1.0f).dry, 4800, 4800);
    const double fast = rmsDbOf (render (1.3f).dry, 4800, 4800);
    // A factor of 1.3 in amplitude is 2.28 dB.
    EXPECT_NEAR (fast - normal, 20.0 * std::log10 (1.3), 0.3);
}

TEST (TonewheelRender, AttackAndReleaseTakeAFewMilliseconds)
{
    auto engine = eightFootEngine();
    const int release = qrvtest::samplesFor (0.3, kRate);
    const auto buses = qrvtest::renderEngine (*engine, release + qrvtest::samplesFor (0.1, kRate), { noteOnAt (0, 69), noteOffAt (release, 69) });
    const int hop = 24; // 0.5 ms
    // Windows of 48 samples (1 ms) start every 24, so neighbours overlap by half and an index
    // times 0.5 ms is the window's start.
    const auto env = qrvtest::rmsEnvelope (buses.vibrato.data(), (int) buses.vibrato.size(), 48, hop);
    // The reference runs from sample 9600 up to the key-up at 14400, after the attack and before
    // any release.
    const float steady = (float) qrvtest::rms (buses.vibrato.data() + 9600, 4800);
    const auto ms = [&] (int index) { return index * hop / kRate * 1000.0; };

    // A busbar contact closes within a fraction of a millisecond: the first 1 ms window is already within 1 dB.
    const int attacked = qrvtest::firstIndexAbove (env, steady * 0.89f);
    // A negative index means the level was never reached. It has to stop the test here, since -1
    // would turn into -0.5 ms and satisfy the time limit.
    ASSERT_GE (attacked, 0);
    EXPECT_LE (ms (attacked), 1.0);
    EXPECT_GT (env[0], 0.1f * steady) << "the first contact speaks at once";

    // The 8' contact breaks 0.32..0.5 ms after the key-up, then its level falls by the release coefficient
    // (1.05 times the 2.2 ms crossfade) every sample: 60 dB take about 14.5 ms more.
    const int releaseIndex = release / hop;
    // Key-up at sample 14400 is window 600; window 602 starts 1 ms later, when the contact has
    // broken but the fade has barely begun.
    EXPECT_GT (env[(size_t) releaseIndex + 2], 0.1f * steady) << "a released key fades, it does not click off";
    const int quiet = qrvtest::firstIndexBelow (env, steady * 0.001f, releaseIndex);
    ASSERT_GE (quiet, 0);
    const double releaseCoefficient = 1.05 * (1.0 - std::exp (-1.0 / (0.0022 * kRate)));
    // Each sample keeps 1 - releaseCoefficient of the level, so the time to fall by 1000 is a
    // ratio of logarithms. With the coefficient near 0.0099 that is about 695 samples, or 14.5 ms.
    const double fallMs = std::log (1000.0) / -std::log (1.0 - releaseCoefficient) / kRate * 1000.0;
    EXPECT_NEAR (ms (quiet - releaseIndex), 0.4 + fallMs, 1.5);
}

TEST (TonewheelRender, ContactsHandOverToTheSteadySumWithoutAGapOrAJump)
{
    // A short and a long block are both tried, since the hand-over must not depend on where a
    // block ends.
    for (int block : { 64, 2048 })
    {
        auto engine = eightFootEngine();
        engine->keyClickLevel = 0.0f; // clean closing: nothing but the tone
        qrvtest::EngineRenderOptions options;
        options.blockSize = block;
        const auto buses = qrvtest::renderEngine (*engine, 9600, { noteOnAt (0, 69) }, options);
        const auto& x = buses.vibrato;
        const double amplitude = qrvtest::peakAbs (x.data() + 4800, 4800);

        // A contact that closes mid-slice keeps sounding: no dip in the level once the key has spoken.
        const auto env = qrvtest::rmsEnvelope (x.data(), (int) x.size(), 109, 109); // one period of 440 Hz
        float lowest = 1.0f, highest = 0.0f;
        // The first two windows, about 4.5 ms, contain the attack and are left out.
        for (size_t i = 2; i < env.size(); ++i)
        {
            lowest = std::min (lowest, env[i]);
            highest = std::max (highest, env[i]);
        }
        EXPECT_GT (lowest, 0.95f * highest) << "block " << block;

        // The hand-over keeps the wave's phase: the second difference of a 440 Hz sine stays near amplitude * dp^2.
        const double dp = 2.0 * M_PI * 440.0 / kRate;
        double worst = 0.0;
        for (size_t i = 30; i + 1 < x.size(); ++i) worst = std::max (worst, (double) std::abs (x[i + 1] - 2.0f * x[i] + x[i - 1]));
        // A step in the wave adds its full height to the second difference. With dp = 0.0576 the
        // limit is about 0.01 of the amplitude, so a jump of little more than one percent is
        // caught.
        EXPECT_LT (worst, 3.0 * amplitude * dp * dp) << "block " << block;
    }
}

TEST (TonewheelRender, HardResetSilencesOnTheNextSample)
{
    auto engine = qrvtest::makePreparedEngine (kRate);
    qrvtest::setUpperDrawbars (*engine, kAllOut);
    const auto before = qrvtest::renderEngine (*engine, 4800,
                                               { noteOnAt (0, 60), noteOnAt (0, 64), noteOnAt (0, 48, 100, Manual::lower), noteOnAt (0, 36, 100, Manual::pedal) });
    const double playing = qrvtest::peakAbs (before.vibrato.data() + 2400, 2400);
    // The pedal is pressed just before the reset to show that a hard reset lifts it as well and
    // leaves no key sustained.
    engine->setSustainPedal (true);
    engine->resetKeys (true);
    EXPECT_FALSE (engine->sustainPedalDown);
    const auto after = qrvtest::renderEngine (*engine, 480);
    for (const auto* bus : { &after.vibrato, &after.dry, &after.percussion })
    {
        // The very first sample must be 100 dB down; the rest of the 10 ms may hold a residue up
        // to -60 dB.
        EXPECT_LT (std::abs ((*bus)[0]), 1e-5 * playing);
        EXPECT_LT (qrvtest::peakAbs (bus->data(), 480), 1e-3 * playing);
    }
    for (const auto& key : engine->upperKeys)
        for (auto level : key.contactLevel) EXPECT_EQ (level, 0.0f);
}

TEST (TonewheelRender, TestToneStrikesUpperA440AndReleasesIt)
{
    auto engine = eightFootEngine();
    qrvtest::EngineRenderOptions on;
    on.testTone = true;
    const auto buses = qrvtest::renderEngine (*engine, qrvtest::samplesFor (1.1, kRate), {}, on);
    // Upper key indices are the MIDI note minus 24, so 69 is index 45.
    EXPECT_TRUE (engine->upperKeys[45].keyDown);
    EXPECT_TRUE (engine->anyKeyActive);
    EXPECT_NEAR (qrvtest::centsBetween (qrvtest::peakFrequency (qrvtest::segment (buses.vibrato, 4800, 48000), kRate, 435.0, 445.0), 440.0), 0.0, 0.1);

    // This render leaves the test tone off, which releases the key; the level is read after 50 ms,
    // well past the fade.
    const auto off = qrvtest::renderEngine (*engine, 4800);
    EXPECT_FALSE (engine->upperKeys[45].keyDown);
    EXPECT_LT (qrvtest::peakAbs (off.vibrato.data() + 2400, 2400), 1e-6);
}

TEST (TonewheelRender, TestToneAndPlayerHoldUpperA440Independently)
{
    qrvtest::EngineRenderOptions tone;
    tone.testTone = true;
    // Each call also advances the engine by 100 ms, so it serves both to switch the tone on or off
    // and to measure. Some callers ignore the result and use it only as a step.
    const auto levelNow = [] (TonewheelEngine& e, const qrvtest::EngineRenderOptions& o) {
        return qrvtest::rmsDb (qrvtest::renderEngine (e, 4800, {}, o).vibrato);
    };

    // The player holds the key; switching the test tone on and off must not release the player's note.
    auto engine = eightFootEngine();
    const auto held = qrvtest::renderEngine (*engine, 4800, { noteOnAt (0, 69) });
    const double playing = rmsDbOf (held.vibrato, 2400, 2400);
    levelNow (*engine, tone);
    EXPECT_NEAR (levelNow (*engine, {}), playing, 1.0);
    EXPECT_TRUE (engine->upperKeys[45].keyDown);

    // The test tone holds the key; the player's press and release must not silence it.
    auto other = eightFootEngine();
    levelNow (*other, tone);
    // The player's press and release both fall inside a render with the tone on, so two holders
    // share the key and only one lets go.
    qrvtest::renderEngine (*other, 4800, { noteOnAt (0, 69), noteOffAt (2400, 69) }, tone);
    EXPECT_TRUE (other->upperKeys[45].keyDown);
    EXPECT_NEAR (levelNow (*other, tone), playing, 1.0);
    // A stray note-off for a note the player never played leaves it too.
    other->noteOff (69, Manual::upper);
    EXPECT_NEAR (levelNow (*other, tone), playing, 1.0);
    // The first render without the tone contains the release fade, which would raise its RMS; the
    // second one measures what remains.
    levelNow (*other, {});
    EXPECT_LT (levelNow (*other, {}), playing - 60.0) << "switching the tone off releases the key";
}

TEST (TonewheelRender, LowSampleRatesStayFiniteAndBounded)
{
    // A full, bright registration on both manuals and the pedals, at the rate a host may choose.
    const auto peakAt = [] (double rate) {
        auto engine = qrvtest::makePreparedEngine (rate);
        qrvtest::setUpperDrawbars (*engine, kAllOut);
        qrvtest::setLowerDrawbars (*engine, kAllOut);
        engine->setPedalDrawbarSteps (8, 8);
        engine->warmth = 1.0f;
        engine->lowerVibratoEnabled = true;
        engine->pedalDryMod = true;
        std::vector<qrvtest::EngineEvent> events;
        // 21 notes on each manual, a semitone apart between them, plus one pedal make 43 held
        // keys.
        for (int note = 36; note <= 96; note += 3)
        {
            events.push_back (noteOnAt (0, note, 127, Manual::upper));
            events.push_back (noteOnAt (0, note + 1, 127, Manual::lower));
        }
        events.push_back (noteOnAt (0, 36, 127, Manual::pedal));
        const auto buses = qrvtest::renderEngine (*engine, (int) rate, events);
        double peak = 0.0;
        for (const auto* bus : { &buses.vibrato, &buses.dry, &buses.percussion })
        {
            EXPECT_TRUE (qrvtest::checkFinite (*bus).clean()) << rate;
            peak = std::max (peak, qrvtest::peakAbs (bus->data(), (int) bus->size()));
        }
        // Finite, bounded output could also be silence, so the level has a lower limit too.
        EXPECT_GT (qrvtest::rmsDb (buses.vibrato), -40.0) << rate;
        return peak;
    };
    const double reference = peakAt (48000.0);
    for (double rate : { 8000.0, 11025.0 })
    {
        // Lower rates may peak at most 3.5 dB above the 48 kHz render of the same registration.
        EXPECT_LT (peakAt (rate), 1.5 * reference) << rate;
        auto single = eightFootEngine (rate);
        EXPECT_NEAR (qrvtest::centsBetween (steadyPitch (*single, 69, 435.0, 445.0), 440.0), 0.0, 0.1) << rate;
    }
}

TEST (TonewheelRender, RenderingAllocatesNothing)
{
    auto engine = qrvtest::makePreparedEngine (kRate);
    qrvtest::setUpperDrawbars (*engine, kAllOut);
    std::vector<float> vib (4096), dry (4096), perc (4096);
    // The guard starts after the engine and buffers exist, so only playing and rendering are
    // counted.
    qrvtest::AllocationGuard guard;
    for (int note = 36; note <= 96; note += 2)
    {
        engine->noteOn (note, 100, Manual::upper);
        engine->noteOn (note + 1, 100, Manual::lower);
    }
    engine->noteOn (40, 100, Manual::pedal);
    engine->triggerSoloClickAudition (50, 0.5f, true);
    engine->renderBlock (vib.data(), dry.data(), perc.data(), 4096, true);
    // Every second held upper key is released, so the fading path runs under the guard as well.
    for (int note = 36; note <= 96; note += 4) engine->noteOff (note, Manual::upper);
    // The following two calls leave out buffers and use other lengths, so these routes must do
    // without heap memory too.
    engine->renderBlock (vib.data(), nullptr, nullptr, 333, false);
    engine->renderBlock (nullptr, dry.data(), perc.data(), 1024, false);
    EXPECT_EQ (guard.allocations(), 0);
}

TEST (TonewheelRender, TelemetryFollowsTheKeys)
{
    auto engine = qrvtest::makePreparedEngine (kRate);
    EXPECT_FALSE (engine->anyKeyActive);
    qrvtest::renderEngine (*engine, 960, { noteOnAt (0, 36), noteOnAt (0, 108, 100, Manual::lower), noteOnAt (0, 40, 100, Manual::pedal) });
    // Bit 0 stands for MIDI 36 and bit 60 for MIDI 96.
    EXPECT_EQ (engine->activeKeyMask, (std::uint64_t { 1 } << 0) | (std::uint64_t { 1 } << 60)) << "MIDI 108 folds to 96, pedals do not count";
    EXPECT_TRUE (engine->anyKeyActive);
    // Unlike the mask, the count includes the pedal: one upper, one lower and one pedal key.
    EXPECT_EQ (engine->activeKeyCount, 3);
    EXPECT_GT (engine->activeWheelCount, 4);
    // Key index 12 is MIDI 36 and drawbar index 2 is the 8' bar, so this wheel must be sounding.
    EXPECT_GT (engine->getWheelCurrentActivity (engine->keyToWheelUpper[12][2]), 0.1f);

    // The note-off carries the played number 108, so it has to fold to the same key as the note-on
    // or that key would hang.
    qrvtest::renderEngine (*engine, 4800, { noteOffAt (0, 36), noteOffAt (0, 108, Manual::lower), noteOffAt (0, 40, Manual::pedal) });
    EXPECT_EQ (engine->activeKeyMask, 0u);
    EXPECT_FALSE (engine->anyKeyActive);
    EXPECT_EQ (engine->activeKeyCount, 0);
}

TEST (TonewheelRender, EachManualAndTheAuditionPublishTheirOwnKeyMask)
{
    // MIDI 60 becomes bit 24. Notes below 36 would give a negative shift and must not be passed.
    constexpr auto bit = [] (int note) { return std::uint64_t { 1 } << (note - 36); };
    struct Case
    {
        const char* what;
        Manual manual;
        bool audition;
        std::uint64_t upper, lower, auditioned;
        bool lastKeyLower;
    };
    const Case cases[] = {
        { "upper", Manual::upper, false, bit (60), 0, 0, false },
        { "lower", Manual::lower, false, 0, bit (60), 0, true },
        { "audition", Manual::upper, true, 0, 0, bit (60), false },
        { "pedal", Manual::pedal, false, 0, 0, 0, false },
    };
    for (const auto& c : cases)
    {
        auto engine = qrvtest::makePreparedEngine (kRate);
        engine->noteOn (64, 90, Manual::upper);   // an earlier upper note: the pedal does not replace it as the last key
        qrvtest::renderEngine (*engine, 4800, { noteOffAt (0, 64) });
        if (c.audition)
            engine->triggerSoloClickAudition (60, 0.7f, true);
        else
            engine->noteOn (60, 100, c.manual);
        // The masks are read after a short render, with the key still held.
        qrvtest::renderEngine (*engine, 480);
        EXPECT_EQ (engine->upperKeyMask, c.upper) << c.what;
        EXPECT_EQ (engine->lowerKeyMask, c.lower) << c.what;
        EXPECT_EQ (engine->auditionKeyMask, c.auditioned) << c.what;
        EXPECT_EQ (engine->activeKeyMask, c.upper | c.lower | c.auditioned) << c.what;
        EXPECT_EQ (engine->lastKeyOnLowerManual, c.lastKeyLower) << c.what;

        // A soft reset must clear the masks at once, without another render.
        engine->resetKeys (false);
        EXPECT_EQ (engine->upperKeyMask | engine->lowerKeyMask | engine->auditionKeyMask, 0u) << c.what;
    }
}
