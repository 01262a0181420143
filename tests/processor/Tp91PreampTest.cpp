#include "processor/MotorModel.h"
#include "processor/Tp91Preamp.h"
#include "support/AllocationGuard.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
std::vector<float> sine (double hz, double amplitude, int n, double sr)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) (amplitude * std::sin (2.0 * M_PI * hz * i / sr));
    return x;
}

std::vector<float> tail (const std::vector<float>& x, size_t from) { return { x.begin() + (long) from, x.end() }; }

// The preamp with its own parameter values, driven block by block as the processor drives it
// (one slice per block unless a test says otherwise).
struct PreampRig
{
    std::atomic<float> masterGain { 0.82f }, drive { 0.15f }, warmth { 0.7f }, swellMin { 0.026f }, swellCurve { 0.5f },
        preampTone { 0.85f };
    Tp91Preamp preamp;
    double sampleRate;
    int tubeAgeMode = 0;
    float keyStrikeEnergy = 0.0f, bassEqDb = 0.0f, trebleEqDb = 0.0f;
    MotorSliceOutput motor { 1.0f, 0.0f, 0.0f, false };

    explicit PreampRig (double sr = 48000.0) : sampleRate (sr)
    {
        preamp.bindParameters ({ &masterGain, &drive, &warmth, &swellMin, &swellCurve, &preampTone });
        preamp.prepare (sr, 0.0f, 0.0f);
    }
    void prepare() { preamp.prepare (sampleRate, bassEqDb, trebleEqDb); }

    void block (float* ch0, float* ch1, const float* dry, const float* perc, int n)
    {
        preamp.updateSmootherTargets();
        preamp.beginBlock (tubeAgeMode);
        preamp.processSlice (ch0, ch1, dry, perc, n, motor, keyStrikeEnergy, bassEqDb, trebleEqDb);
    }
    // Feeds `input` as the vibrato bus and returns channel 0.
    std::vector<float> run (std::vector<float> input, int slice = 512)
    {
        std::vector<float> ch1 (input.size());
        for (size_t pos = 0; pos < input.size(); pos += (size_t) slice)
            block (input.data() + pos, ch1.data() + pos, nullptr, nullptr, (int) std::min (input.size() - pos, (size_t) slice));
        return input;
    }
};
} // namespace

// At the bottom of the pedal the bass keeps 2.75 times and the treble 1.32 times the middle band's
// floor; at full pedal the bands stand at 1.04, 1 and 1.03. A quiet signal keeps the tube stages linear,
// so output(pedal down) / output(pedal up) at a frequency well inside a band is that band's floor ratio.
TEST (Tp91Preamp, SwellFloorKeepsBassAndTrebleAboveTheMiddleBand)
{
    const double sr = 48000.0;
    const int n = 48000;
    auto levelAt = [&] (float gain, double hz) {
        PreampRig rig (sr);
        rig.masterGain = gain;
        rig.prepare();
        return qrvtest::partialLevelDb (tail (rig.run (sine (hz, 0.01, n, sr)), (size_t) n / 2), sr, hz);
    };
    const double floorMid = 0.026;
    struct Case { double hz; double fullGain; double floorRatio; };
    for (const Case c : { Case { 40.0, 1.04, 2.75 }, Case { 16000.0, 1.03, 1.32 } })
    {
        SCOPED_TRACE (c.hz);
        const double drop = levelAt (0.0f, c.hz) - levelAt (1.0f, c.hz);
        EXPECT_NEAR (drop, qrvtest::toDb (c.floorRatio * floorMid / c.fullGain), 0.15);
    }
    // The middle band alone cannot be isolated by one-pole splits; check the bass-to-treble spread instead,
    // which the ratios fix at 2.75 / 1.32 (+6.4 dB) more at the bottom of the pedal than at the top.
    const double spreadDown = levelAt (0.0f, 40.0) - levelAt (0.0f, 16000.0);
    const double spreadUp = levelAt (1.0f, 40.0) - levelAt (1.0f, 16000.0);
    EXPECT_NEAR (spreadDown - spreadUp, qrvtest::toDb ((2.75 / 1.04) / (1.32 / 1.03)), 0.2);
}

TEST (Tp91Preamp, PedalAtZeroKeepsTheFloorOrFadesToSilenceWithoutOne)
{
    const double sr = 48000.0;
    const int n = 24000;
    PreampRig withFloor (sr);
    withFloor.masterGain = 0.0f;
    withFloor.prepare();
    const auto kept = tail (withFloor.run (sine (440.0, 0.3, n, sr)), (size_t) n / 2);
    EXPECT_GT (qrvtest::partialLevelDb (kept, sr, 440.0), -50.0);

    PreampRig noFloor (sr);
    noFloor.masterGain = 0.0f;
    noFloor.swellMin = 0.0f;
    noFloor.prepare();
    const auto faded = tail (noFloor.run (sine (440.0, 0.3, n, sr)), (size_t) n / 2);
    EXPECT_EQ (qrvtest::peakAbs (faded.data(), (int) faded.size()), 0.0);

    // Just above the bottom the fade lets sound through, and the unfloored bottom sits near -27.5 dB.
    PreampRig justAbove (sr);
    justAbove.swellMin = 0.0f;
    justAbove.masterGain = 0.025f + 0.92f * 0.06f;
    justAbove.prepare();
    EXPECT_GT (qrvtest::partialLevelDb (tail (justAbove.run (sine (440.0, 0.3, n, sr)), (size_t) n / 2), sr, 440.0), -60.0);
}

TEST (Tp91Preamp, SwellPedalLagsBehindAJump)
{
    const double sr = 48000.0;
    PreampRig rig (sr);
    const float start = rig.preamp.currentSwellPosition();
    EXPECT_NEAR (start, (0.82f - 0.025f) / 0.92f, 1e-5f);
    rig.masterGain = 0.0f;
    const int slice = 480; // 10 ms
    std::vector<float> x (slice), ch1 (slice);
    std::vector<float> positions;
    for (int i = 0; i < 30; ++i)
    {
        std::fill (x.begin(), x.end(), 0.0f);
        rig.block (x.data(), ch1.data(), nullptr, nullptr, slice);
        positions.push_back (rig.preamp.currentSwellPosition());
    }
    EXPECT_GT (positions[0], 0.9f * start);                  // 10 ms: barely moved
    EXPECT_GT (positions[4], 0.15f);                         // 50 ms: still on its way
    EXPECT_LT (positions[4], 0.75f * start);
    EXPECT_LT (positions[24], 0.001f);                       // 250 ms: arrived
    for (size_t i = 1; i < positions.size(); ++i)
        EXPECT_LE (positions[i], positions[i - 1]);
}

// Drive pushes the tube stages into saturation: the odd harmonics of a sine rise well above
// what a clean stage gives.
TEST (Tp91Preamp, DriveRaisesOddHarmonics)
{
    const double sr = 48000.0;
    const int n = 48000;
    auto harmonicsDb = [&] (float drive) {
        PreampRig rig (sr);
        rig.drive = drive;
        rig.prepare();
        const auto y = tail (rig.run (sine (220.0, 0.3, n, sr)), (size_t) n / 2);
        const double h1 = qrvtest::partialLevelDb (y, sr, 220.0);
        return std::pair<double, double> { qrvtest::partialLevelDb (y, sr, 660.0) - h1, qrvtest::partialLevelDb (y, sr, 1100.0) - h1 };
    };
    const auto clean = harmonicsDb (0.0f);
    const auto driven = harmonicsDb (1.0f);
    EXPECT_GT (driven.first - clean.first, 15.0);
    EXPECT_GT (driven.second - clean.second, 15.0);
    EXPECT_GT (driven.first, -40.0); // clearly audible third harmonic
}

// Only the most aged tubes let the supply's 120 Hz ripple through: sidebands 120 Hz from a loud tone.
TEST (Tp91Preamp, MostAgedTubesAddSupplyRipple)
{
    const double sr = 48000.0;
    const int n = 96000;
    auto sidebandsDb = [&] (int mode) {
        PreampRig rig (sr);
        rig.drive = 1.0f;
        rig.tubeAgeMode = mode;
        rig.prepare();
        const auto y = tail (rig.run (sine (1000.0, 1.0, n, sr)), (size_t) n / 2);
        const double carrier = qrvtest::partialLevelDb (y, sr, 1000.0);
        return std::max (qrvtest::partialLevelDb (y, sr, 880.0), qrvtest::partialLevelDb (y, sr, 1120.0)) - carrier;
    };
    // Depth up to 0.008 on the first stage's input: sidebands around -48 dB before the stages compress it.
    EXPECT_GT (sidebandsDb (2), -62.0);
    EXPECT_LT (sidebandsDb (2), -45.0);
    EXPECT_LT (sidebandsDb (0), -100.0);
    EXPECT_LT (sidebandsDb (1), -100.0);
    EXPECT_LT (sidebandsDb (7), -45.0); // a mode beyond the table acts as the most aged
    EXPECT_GT (sidebandsDb (7), -62.0);
}

TEST (Tp91Preamp, TributeEqualiserLiftsBassAndTrebleAfterAShortGlide)
{
    const double sr = 48000.0;
    const int n = 24000;
    struct Case { float bassDb; float trebleDb; double hz; double expectedGain; };
    // +6 dB doubles the band below 420 Hz / above 2350 Hz; the one-pole splits (420 Hz, 2350 Hz at 48 kHz)
    // leave a little less at 100 Hz and 8 kHz.
    for (const Case c : { Case { 6.0f, 0.0f, 100.0, 1.956 }, Case { 0.0f, 6.0f, 8000.0, 1.800 },
                          Case { -6.0f, 0.0f, 60.0, 0.515 } })
    {
        SCOPED_TRACE (c.hz);
        PreampRig flat (sr);
        const double reference = qrvtest::partialLevelDb (tail (flat.run (sine (c.hz, 0.05, n, sr)), (size_t) n / 2), sr, c.hz);
        PreampRig lifted (sr);
        lifted.bassEqDb = c.bassDb;
        lifted.trebleEqDb = c.trebleDb;
        const double level = qrvtest::partialLevelDb (tail (lifted.run (sine (c.hz, 0.05, n, sr)), (size_t) n / 2), sr, c.hz);
        EXPECT_NEAR (level - reference, qrvtest::toDb (c.expectedGain), 0.3);
        EXPECT_NEAR (lifted.preamp.bassEqDbSmoothed, c.bassDb, 1e-3f);
    }

    // The glide: 10 ms time constant, applied per slice.
    PreampRig glide (sr);
    glide.bassEqDb = 6.0f;
    std::vector<float> x (480), ch1 (480);
    glide.block (x.data(), ch1.data(), nullptr, nullptr, 480);
    EXPECT_NEAR (glide.preamp.bassEqDbSmoothed, 6.0f * (1.0f - std::exp (-1.0f)), 0.01f);

    // Within +-0.005 dB the equaliser is out of the path: bit-identical output.
    PreampRig plain (sr), nearlyFlat (sr);
    nearlyFlat.bassEqDb = 0.004f;
    nearlyFlat.trebleEqDb = -0.004f;
    const auto a = plain.run (sine (300.0, 0.2, 4800, sr));
    const auto b = nearlyFlat.run (sine (300.0, 0.2, 4800, sr));
    EXPECT_EQ (a, b);
}

// The motor gates the stage: nothing of the generator passes with the run level at 0, and the
// starter's hum passes while START is held.
TEST (Tp91Preamp, MotorGateSilencesTheGeneratorButPassesTheStarter)
{
    const double sr = 48000.0;
    const int n = 48000;
    PreampRig off (sr);
    off.motor = { 0.0f, 0.0f, 0.0f, false };
    const auto silent = off.run (sine (440.0, 0.5, n, sr));
    EXPECT_EQ (qrvtest::peakAbs (silent.data(), n), 0.0);

    // START held with RUN off, through the real motor: hum and clicks, no generator tone.
    MotorModel motor;
    motor.setInitialState (false);
    motor.prepare (sr);
    motor.motorStartHeld = true;
    PreampRig cranking (sr);
    auto x = sine (440.0, 0.5, n, sr);
    std::vector<float> ch1 ((size_t) n);
    const int slice = 240;
    for (int pos = 0; pos < n; pos += slice)
    {
        cranking.motor = motor.advanceSlice (slice);
        cranking.block (x.data() + pos, ch1.data() + pos, nullptr, nullptr, slice);
    }
    EXPECT_EQ (motor.motorRunLevelState, 0.0f);
    EXPECT_GT (qrvtest::rmsDb (x.data(), n), -80.0);
    EXPECT_LT (qrvtest::partialLevelDb (tail (x, (size_t) n / 2), sr, 440.0), -120.0);
    EXPECT_EQ (x, ch1);
}

TEST (Tp91Preamp, SumsTheThreeBusesScaledByTheRunLevel)
{
    const double sr = 48000.0;
    const int n = 24000;
    auto levelOf = [&] (int bus, float runLevel) {
        PreampRig rig (sr);
        rig.motor.runLevel = runLevel;
        std::vector<float> src = sine (500.0, 0.02, n, sr), zero ((size_t) n, 0.0f);
        std::vector<float> ch0 = bus == 0 ? src : zero, dry = bus == 1 ? src : zero, perc = bus == 2 ? src : zero, ch1 ((size_t) n);
        for (int pos = 0; pos < n; pos += 512)
        {
            const int len = std::min (512, n - pos);
            rig.block (ch0.data() + pos, ch1.data() + pos, dry.data() + pos, perc.data() + pos, len);
        }
        return qrvtest::partialLevelDb (tail (ch0, (size_t) n / 2), sr, 500.0);
    };
    const double reference = levelOf (0, 1.0f);
    EXPECT_NEAR (levelOf (1, 1.0f), reference, 0.01);
    EXPECT_NEAR (levelOf (2, 1.0f), reference, 0.01);
    EXPECT_NEAR (levelOf (0, 0.5f), reference + qrvtest::toDb (0.5), 0.1); // quiet enough to stay linear
}

// Every control swept over its whole range, with a loud signal and struck keys, at the common rates
// and at low ones where the nominal cut-offs (up to 12 kHz) would exceed Nyquist.
TEST (Tp91Preamp, OutputStaysFiniteAcrossControlSweepsAndSampleRates)
{
    for (const double sr : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sr);
        PreampRig rig (sr);
        const int slice = 256;
        const int blocks = 400;
        std::vector<float> ch0 ((size_t) slice), ch1 ((size_t) slice), dry ((size_t) slice), perc ((size_t) slice);
        double phase = 0.0;
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            const float u = (float) b / (float) (blocks - 1);
            const float zigzag = std::abs (std::fmod (u * 7.0f, 2.0f) - 1.0f);
            rig.masterGain = u;
            rig.drive = 1.0f - u;
            rig.warmth = zigzag;
            rig.swellMin = 0.3f * std::abs (std::fmod (u * 5.0f, 2.0f) - 1.0f);
            rig.swellCurve = 1.0f - zigzag;
            rig.preampTone = std::abs (std::fmod (u * 3.0f, 2.0f) - 1.0f);
            rig.tubeAgeMode = b % 3;
            rig.bassEqDb = -6.0f + 12.0f * zigzag;
            rig.trebleEqDb = 6.0f - 12.0f * u;
            rig.keyStrikeEnergy = (float) (b % 5) / 4.0f;
            for (int i = 0; i < slice; ++i)
            {
                phase += 2.0 * M_PI * 110.0 / sr;
                const float s = (float) std::sin (phase);
                ch0[(size_t) i] = 1.5f * s;
                dry[(size_t) i] = 1.5f * (float) std::sin (3.01 * phase);
                perc[(size_t) i] = (float) std::sin (4.0 * phase);
            }
            rig.block (ch0.data(), ch1.data(), dry.data(), perc.data(), slice);
            ASSERT_TRUE (qrvtest::checkFinite (ch0).clean()) << "block " << b;
            peak = std::max (peak, (float) qrvtest::peakAbs (ch0.data(), slice));
        }
        // Safety limit 3.4, the output filters' overshoot and +6 dB of equaliser: never more than about 8.
        EXPECT_LT (peak, 10.0f);
        EXPECT_GT (peak, 0.1f);
        EXPECT_LT (rig.preamp.toneCutoffHz(), 0.5 * sr);
        EXPECT_LT (rig.preamp.outputCutoffHz(), 0.5 * sr);
    }
}

TEST (Tp91Preamp, FilterCutoffsStayBelowNyquist)
{
    for (const double sr : { 8000.0, 11025.0, 16000.0, 22050.0 })
    {
        SCOPED_TRACE (sr);
        PreampRig rig (sr);
        rig.preampTone = 1.0f;  // 12 kHz tone cut-off
        rig.warmth = 0.0f;      // output cut-off 5800 + 2600 + 450 = 8850 Hz at no drive
        rig.drive = 0.0f;
        rig.prepare();
        std::vector<float> x (64, 0.1f), ch1 (64);
        rig.block (x.data(), ch1.data(), nullptr, nullptr, 64);
        EXPECT_LT (rig.preamp.toneCutoffHz(), 0.5 * sr);
        EXPECT_LT (rig.preamp.outputCutoffHz(), 0.5 * sr);
    }
    // At the usual rates the cut-offs are the nominal ones.
    PreampRig rig (48000.0);
    rig.preampTone = 1.0f;
    rig.warmth = 0.0f;
    rig.drive = 0.0f;
    rig.prepare();
    std::vector<float> x (64, 0.1f), ch1 (64);
    rig.block (x.data(), ch1.data(), nullptr, nullptr, 64);
    EXPECT_NEAR (rig.preamp.toneCutoffHz(), 12000.0f, 1.0f);
    EXPECT_NEAR (rig.preamp.outputCutoffHz(), 8850.0f, 1.0f);
}

// A NaN or infinity reaching the stage, from a bus, a motor offset, the key energy or a parameter,
// never reaches the output, and the stage plays on afterwards.
TEST (Tp91Preamp, NonFiniteInputsNeverReachTheOutput)
{
    const double sr = 48000.0;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    enum Source { vibratoBus, dryBus, percussionBus, motorOffset, keyEnergy, parameters, equaliser };
    struct Case { const char* what; Source source; float value; bool recovers; };
    for (const Case c : { Case { "vibrato bus NaN", vibratoBus, nan, true }, Case { "dry bus +inf", dryBus, inf, true },
                          Case { "percussion bus -inf", percussionBus, -inf, true }, Case { "hum NaN", motorOffset, nan, true },
                          Case { "key energy inf", keyEnergy, inf, true }, Case { "parameters NaN", parameters, nan, true },
                          Case { "equaliser NaN", equaliser, nan, true },
                          // Finite but absurd values overflow inside the stage; the sag or the equaliser's glide
                          // may hold it down for a while, but nothing non-finite comes out.
                          Case { "huge samples", vibratoBus, 3.0e38f, false }, Case { "equaliser +1e6 dB", equaliser, 1.0e6f, false } })
    {
        SCOPED_TRACE (c.what);
        PreampRig rig (sr);
        const int n = 9600;
        const int slice = 480;
        std::vector<float> ch0 = sine (440.0, 0.3, n, sr), dry ((size_t) n), perc ((size_t) n), ch1 ((size_t) n);
        for (int pos = 0; pos < n; pos += slice)
        {
            const bool bad = pos == 2400;
            if (bad && c.source <= percussionBus)
            {
                auto& target = c.source == vibratoBus ? ch0 : c.source == dryBus ? dry : perc;
                for (int i = 0; i < 50; ++i)
                    target[(size_t) (pos + i * 7)] = c.value;
            }
            rig.motor.starterHum = bad && c.source == motorOffset ? c.value : 0.0f;
            rig.keyStrikeEnergy = bad && c.source == keyEnergy ? c.value : 0.0f;
            rig.bassEqDb = rig.trebleEqDb = bad && c.source == equaliser ? c.value : 0.0f;
            if (c.source == parameters)
                for (auto* p : { &rig.masterGain, &rig.drive, &rig.warmth, &rig.swellMin, &rig.swellCurve, &rig.preampTone })
                    p->store (bad ? c.value : 0.5f);
            rig.block (ch0.data() + pos, ch1.data() + pos, dry.data() + pos, perc.data() + pos, slice);
        }
        const auto report = qrvtest::checkFinite (ch0);
        EXPECT_EQ (report.nans + report.infs, 0);
        // Still playing once the fault has passed.
        if (c.recovers)
        {
            EXPECT_GT (qrvtest::partialLevelDb (tail (ch0, (size_t) n / 2), sr, 440.0), -40.0);
        }
    }
}

// Long silences after the pedal and equaliser have moved to 0: no state may linger in the subnormal range.
TEST (Tp91Preamp, DecayingStatesStayOutOfSubnormals)
{
    const double sr = 8000.0;
    PreampRig rig (sr);
    rig.bassEqDb = 6.0f;
    rig.trebleEqDb = -6.0f;
    rig.tubeAgeMode = 2;
    const auto sound = rig.run (sine (200.0, 0.5, 1600, sr));
    rig.masterGain = 0.0f;
    rig.bassEqDb = rig.trebleEqDb = 0.0f;
    const auto quiet = rig.run (std::vector<float> ((size_t) (60 * sr), 0.0f));
    EXPECT_TRUE (qrvtest::checkFinite (quiet).clean());
    for (const float state : { rig.preamp.swellStage1, rig.preamp.swellStage2, rig.preamp.preampEnvelope, rig.preamp.bassEqDbSmoothed,
                               rig.preamp.trebleEqDbSmoothed })
        EXPECT_NE (std::fpclassify (state), FP_SUBNORMAL);
    EXPECT_EQ (rig.preamp.swellStage2, 0.0f);
}

TEST (Tp91Preamp, PerSliceCallsDoNotAllocate)
{
    PreampRig rig (48000.0);
    rig.tubeAgeMode = 2;
    rig.bassEqDb = 3.0f;
    std::vector<float> ch0 = sine (440.0, 0.5, 4096, 48000.0), ch1 (4096), dry (4096, 0.1f), perc (4096, 0.05f);
    qrvtest::AllocationGuard guard;
    for (int pos = 0; pos < 4096; pos += 512)
        rig.block (ch0.data() + pos, ch1.data() + pos, dry.data() + pos, perc.data() + pos, 512);
    rig.preamp.releaseResources();
    EXPECT_EQ (guard.allocations(), 0);
}
