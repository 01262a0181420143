/*
 * Drives the spring reverb with noise, impulses, silence and plucks, and mostly judges it by
 * subtracting the dry input from the output, which leaves only the wet return. The usual order is
 * prepare, then settings, then plucks, then rendering, because preparing or resetting again drops
 * plucks still waiting. The noise is a fixed sequence for each seed, so many tests can demand
 * bit-equal buffers instead of tolerances. Where the output cannot tell an idle tank from a silent
 * one, a probe reads the engine's state, and in one test it plants a state directly.
 */
#include "engine/SpringReverb.h"
#include "support/AllocationGuard.h"
#include "support/LongRun.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qrv
{
// White-box access for the few properties that the output alone cannot show.
struct SpringReverbProbe
{
    static bool running (const SpringReverb& r) { return r.running; }
    // Reads nonzero while a pluck's pulse waits for its onset and zero once it has been placed;
    // the onset test relies on that change.
    static float pendingPulse (const SpringReverb& r, int spring) { return r.exciters[(size_t) spring].pulseAmplitude; }
    // The age, in samples, at which a displacement in this spring reaches its pickup. A sample
    // injected k samples younger than this is heard about k samples later.
    static int pickupSamples (const SpringReverb& r, int spring) { return r.pickupTap[(size_t) spring]; }
    // Puts one displacement sample into a spring at the given age, as if it had been written that long ago.
    static void inject (SpringReverb& r, int spring, int age, float value)
    {
        auto& line = r.springs[(size_t) spring];
        // The size is added before the modulo because % keeps the sign of a negative operand. With
        // writeIndex 10, age 100 and size 1000 the slot is 910. The age must not exceed the size
        // by more than the write index, or the index turns negative.
        line.buffer[(size_t) ((line.writeIndex - age + line.size) % line.size)] = value;
    }
    // Sets the gain at once, without waiting for the 15 ms smoother to reach it.
    static void setWetGain (SpringReverb& r, float g) { r.wetGain = g; }

    static int subnormalStates (const SpringReverb& r)
    {
        int count = 0;
        // An exact zero is a properly flushed state and does not count; only nonzero values too
        // small for a normal float do.
        const auto check = [&count] (float v) { if (v != 0.0f && std::fpclassify (v) == FP_SUBNORMAL) ++count; };
        const auto checkAll = [&check] (const std::vector<float>& v) { for (float x : v) check (x); };
        for (const auto& line : r.springs)
        {
            // Delay contents are scanned as well as filter states, since a subnormal sample in a
            // feedback loop comes round again.
            checkAll (line.buffer);
            for (const auto& stage : line.chirp) checkAll (stage.buffer);
            check (line.dampState); check (line.dcPreviousInput); check (line.dcOutput);
        }
        checkAll (r.diffuserA.buffer);
        checkAll (r.diffuserB.buffer);
        checkAll (r.preDelay);
        for (const auto& ex : r.exciters)
        {
            for (float v : { ex.pulseAmplitude, ex.attackGain, ex.env1, ex.env2, ex.releaseGain, ex.releaseEnv1, ex.releaseEnv2 }) check (v);
            for (const auto& m : ex.wireModes) { check (m.re); check (m.im); }
        }
        for (float v : { r.body.a.re, r.body.a.im, r.body.b.re, r.body.b.im, r.body.secondKick }) check (v);
        for (float v : { r.inputDcPreviousInput, r.inputDcOutput, r.inputLowPass1, r.inputLowPass2, r.inputFade, r.wetGain, r.pluckLevel }) check (v);
        for (int c = 0; c < 2; ++c)
            for (float v : { r.outputLowPass1[(size_t) c], r.outputLowPass2[(size_t) c], r.outputBass[(size_t) c] }) check (v);
        return count;
    }
};
} // namespace qrv

namespace
{
using qrv::SpringReverb;
using qrv::SpringReverbProbe;

// Repeatable white noise from a 32-bit xorshift generator. The same seed gives the same samples on
// each call, so tests can rebuild an input or compare two reverbs exactly; different seeds give
// the two channels different signals.
std::vector<float> noise (int n, float amplitude, std::uint32_t seed = 0x2545f491u)
{
    std::vector<float> x ((size_t) n);
    seed = seed * 2654435761u + 0x9e3779b9u; // spreads small seeds so the first values are not tiny
    for (auto& v : x)
    {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        // Maps the 32-bit state to -amplitude..amplitude: the largest state, 4294967295, gives 1 *
        // 2 - 1 = 1. The division runs in double because a float cannot hold all 32 bits.
        v = amplitude * (float) ((double) seed / 4294967295.0 * 2.0 - 1.0);
    }
    return x;
}

// Runs the whole buffer through the reverb in calls of `block` samples (right may be empty).
void render (SpringReverb& r, std::vector<float>& left, std::vector<float>& right, int block = 512)
{
    // The length comes from the left buffer alone, so a right buffer that is not empty must be at
    // least as long. The last call takes the remainder: 4096 samples in blocks of 333 make 12 full
    // calls and one of 100.
    const int n = (int) left.size();
    for (int i = 0; i < n; i += block)
        r.processBlock (left.data() + i, right.empty() ? nullptr : right.data() + i, std::min (block, n - i));
}

std::vector<float> silence (double seconds, double sr) { return std::vector<float> ((size_t) std::lround (seconds * sr), 0.0f); }

// Lets time pass inside the reverb and throws the output away, for settling smoothers or draining
// the tank.
void renderSilence (SpringReverb& r, double seconds, double sr, int block = 512)
{
    auto l = silence (seconds, sr), rr = l;
    render (r, l, rr, block);
}

// Output of a tank left at rest that receives one pluck, mix 0 so only the pluck is heard.
std::vector<float> pluckResponse (int spring, float strength, double seconds, double sr = 48000.0)
{
    // A fresh reverb on each call keeps one pluck's tail out of the next. The input is silent, so
    // the returned left channel holds nothing but the pluck.
    SpringReverb r;
    r.prepare (sr);
    r.setMix (0.0f);
    r.triggerMechanicalPluck (spring, 0.5f, strength);
    auto l = silence (seconds, sr), rr = l;
    render (r, l, rr);
    return l;
}
} // namespace

TEST (SignalMeasureDecay, ReadsTheDecayTimeOfAnExponentialTail)
{
    const double sr = 48000.0, t60 = 1.5;
    auto x = noise ((int) (3.0 * sr), 1.0f);
    // The factor falls to 10^-3, which is -60 dB, at sample 72000, exactly 1.5 s in; by the end of
    // the 3 s buffer it is at -120 dB.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] *= (float) std::pow (10.0, -3.0 * (double) i / sr / t60);
    for (double hz : { 250.0, 600.0, 4000.0 })
        EXPECT_NEAR (qrvtest::decayTime60 (x, sr, hz), t60, 0.06 * t60) << hz << " Hz";
}

TEST (SpringReverbIdle, LeavesTheBuffersBitIdenticalWhileIdle)
{
    struct Case { bool enabled; float mix; bool monoOnly; };
    // Three ways to be idle from the start: enabled with mix 0, disabled with a mix above 0, and
    // mix 0 without a right channel. In each, even the rounding of adding a tiny return would show
    // up in the comparison.
    for (const Case c : { Case { true, 0.0f, false }, Case { false, 0.6f, false }, Case { true, 0.0f, true } })
    {
        SpringReverb r;
        r.prepare (48000.0);
        r.enabled = c.enabled;
        r.setMix (c.mix);
        auto left = noise (4096, 0.8f, 7), right = noise (4096, 0.8f, 9);
        const auto left0 = left, right0 = right;
        std::vector<float> none;
        render (r, left, c.monoOnly ? none : right, 333);
        EXPECT_EQ (left, left0);
        EXPECT_EQ (right, right0);
        EXPECT_FALSE (SpringReverbProbe::running (r));
    }
}

TEST (SpringReverbIdle, RunningTankGoesIdleOnceMixIsZeroAndTheReturnHasFaded)
{
    const double sr = 48000.0;
    SpringReverb r;
    r.prepare (sr);
    r.setMix (0.4f);
    auto l = noise ((int) (0.3 * sr), 0.5f), rr = noise ((int) (0.3 * sr), 0.5f, 3);
    render (r, l, rr);
    ASSERT_TRUE (SpringReverbProbe::running (r));

    // The wet gain falls with a 15 ms smoother; from 0.22 to below 1e-6 takes about 185 ms.
    r.setMix (0.0f);
    // After 100 ms the gain is still about 0.22 * e^-6.7 = 2.8e-4, far above 1e-6, so stopping
    // here would cut an audible return. The next 200 ms bring it to about 5e-10, and the tank must
    // have stopped.
    renderSilence (r, 0.1, sr);
    EXPECT_TRUE (SpringReverbProbe::running (r));
    renderSilence (r, 0.2, sr);
    EXPECT_FALSE (SpringReverbProbe::running (r));

    // The tank was still full of energy when it stopped, so an untouched buffer shows that the
    // return is really bypassed and not just quiet.
    auto after = noise (2048, 0.5f, 5);
    const auto before = after;
    std::vector<float> none;
    render (r, after, none);
    EXPECT_EQ (after, before);
}

TEST (SpringReverbIdle, DisablingFadesTheInputAndLetsTheTailRingOut)
{
    const double sr = 48000.0;
    const int ms = (int) (sr / 1000.0);
    SpringReverb r;
    r.prepare (sr);
    r.setMix (0.5f);
    r.setDecay (0.0f);
    const auto warmIn = noise (500 * ms, 0.3f);
    auto warm = warmIn, warmR = warmIn;
    render (r, warm, warmR);
    double wetBefore = 0.0;
    // Sums the squared difference between output and input over the last 20 ms of the warm-up; the
    // next step turns it into an RMS level in dB, the reference for the tail.
    for (int i = 480 * ms; i < 500 * ms; ++i) wetBefore += std::pow (warm[(size_t) i] - warmIn[(size_t) i], 2.0);
    wetBefore = qrvtest::toDb (std::sqrt (wetBefore / (20 * ms)));

    // Input keeps coming while the tank is off: what is added to it is the tail only.
    r.enabled = false;
    const int n = 2500 * ms;
    const auto in = noise (n, 0.3f, 11);
    auto l = in, rr = in;
    render (r, l, rr);
    std::vector<float> wet ((size_t) n);
    for (int i = 0; i < n; ++i) wet[(size_t) i] = l[(size_t) i] - in[(size_t) i];

    // The first 20 ms after switching off may lie at most 3 dB below the level just before it. By
    // 900 ms a T60 of about 1.06 s has taken off some 51 dB, which leaves room below the 40 dB
    // limit that follows.
    EXPECT_GT (qrvtest::rmsDb (wet.data(), 20 * ms), wetBefore - 3.0) << "the tail is not cut";
    // Decay 0 rings for about a second.
    EXPECT_LT (qrvtest::rmsDb (wet.data() + 900 * ms, 100 * ms), wetBefore - 40.0);
    EXPECT_FALSE (SpringReverbProbe::running (r));
    // Once the tank is idle the output equals the input bit for bit, although loud input is still
    // arriving.
    EXPECT_EQ (std::vector<float> (l.end() - 1000, l.end()), std::vector<float> (in.end() - 1000, in.end()));
}

// A disabled, faded tank goes idle on a quiet output; with one-sample calls a single quiet sample must not
// do it while a displacement is still on its way to the pickup.
TEST (SpringReverbIdle, QuietOutputMustLastAboutTenMillisecondsBeforeTheTankStops)
{
    const double sr = 48000.0;
    const int ms = 48;
    struct Case { int silentMs; bool heard; };
    // The planted displacement reaches the pickup after silentMs. Gaps of 5 and 8 ms are shorter
    // than the quiet period that stops the tank, so the sound must come through; 14 ms is longer,
    // so the tank has stopped before it arrives.
    for (const Case c : { Case { 5, true }, Case { 8, true }, Case { 14, false } })
    {
        SpringReverb r;
        r.prepare (sr);
        r.setMix (0.5f);
        renderSilence (r, 0.01, sr);
        r.enabled = false;
        r.clearInternalState();
        // 0.28 is the settled wet gain for mix 0.5, half of the 0.56 maximum. The two probe writes
        // come last, so that no later call changes the planted state before rendering starts.
        SpringReverbProbe::setWetGain (r, 0.28f);
        // With a pickup at 720 samples and a 5 ms gap the age is 720 - 240 = 480, leaving 240
        // samples to travel. The gap must stay below the pickup time, or the age would turn
        // negative.
        SpringReverbProbe::inject (r, 0, SpringReverbProbe::pickupSamples (r, 0) - c.silentMs * ms, 0.5f);

        std::vector<float> l ((size_t) (30 * ms), 0.0f);
        std::vector<float> none;
        render (r, l, none, 1);
        const double heardFrom = qrvtest::peakAbs (l.data() + c.silentMs * ms, 10 * ms);
        // The window ends two samples early to allow for the exact sample on which the
        // displacement arrives.
        EXPECT_EQ (qrvtest::peakAbs (l.data(), c.silentMs * ms - 2), 0.0) << c.silentMs;
        if (c.heard)
            EXPECT_GT (heardFrom, 1e-3) << c.silentMs << " ms of silence cut the tail";
        else
            EXPECT_EQ (heardFrom, 0.0) << c.silentMs << " ms of silence should have stopped the tank";
    }
}

TEST (SpringReverbTiming, FirstWetSampleArrivesAfterPreDelayAndFirstPickup)
{
    // 3.5 ms pre-delay (rounded) plus the 15 ms pickup of the shortest spring (truncated): 18.5 ms.
    for (double sr : { 44100.0, 48000.0, 96000.0 })
    {
        // The rounding and the truncation matter at 44100 Hz: 154.35 becomes 154 and 661.5 becomes
        // 661, so the first wet sample has index 815.
        const int expected = (int) std::lround (0.0035 * sr) + (int) (0.015 * sr);
        for (bool viaSend : { false, true })
        {
            SpringReverb r;
            r.prepare (sr);
            r.setMix (0.5f);
            // Thirteen time constants of the 15 ms smoother bring the wet gain up before the
            // impulse; the return is then scaled by its settled value.
            renderSilence (r, 0.2, sr);

            const int n = expected + 200;
            std::vector<float> l ((size_t) n, 0.0f), rr ((size_t) n, 0.0f), send ((size_t) n, 0.0f);
            (viaSend ? send : l)[0] = 0.5f;
            if (! viaSend) rr[0] = 0.5f;
            const auto dry = l;
            // With a null send the channels themselves are the input, so one call covers both
            // routes and both must show the same delay.
            r.processSendReturn (viaSend ? send.data() : nullptr, l.data(), rr.data(), n);

            for (int i = 0; i < expected; ++i)
                ASSERT_EQ (l[(size_t) i], dry[(size_t) i]) << "early wet sample " << i << " at " << sr;
            EXPECT_NE (l[(size_t) expected], dry[(size_t) expected]) << sr;
        }
    }
}

TEST (SpringReverbSendReturn, TakesItsInputFromTheSendAndAddsTheReturn)
{
    const double sr = 48000.0;
    const int n = (int) (0.5 * sr);
    SpringReverb a, b, c;
    // All three start from the same state and settings, so differences in their output can only
    // come from the routing.
    for (SpringReverb* r : { &a, &b, &c }) { r->prepare (sr); r->setMix (0.5f); }

    // Loud program on the channels, silent send: the channels come back untouched.
    auto l = noise (n, 0.5f), rr = noise (n, 0.5f, 77), send = std::vector<float> ((size_t) n, 0.0f);
    const auto l0 = l, r0 = rr;
    a.processSendReturn (send.data(), l.data(), rr.data(), n);
    EXPECT_EQ (l, l0);
    EXPECT_EQ (rr, r0);

    // Silent channels, program on the send: the same return as the program would give on the channels.
    const auto program = noise (n, 0.5f, 31);
    auto onChannels = program, onChannelsR = program;
    std::vector<float> l2 ((size_t) n, 0.0f), r2 ((size_t) n, 0.0f);
    b.processSendReturn (program.data(), l2.data(), r2.data(), n);
    c.processBlock (onChannels.data(), onChannelsR.data(), n);
    double largestDifference = 0.0;
    // Taking the program off again rounds in float, so the return recovered from the channels
    // cannot match the send's return exactly, hence a tolerance instead of equality.
    for (int i = 0; i < n; ++i)
        largestDifference = std::max (largestDifference, (double) std::abs (l2[(size_t) i] - (onChannels[(size_t) i] - program[(size_t) i])));
    EXPECT_LT (largestDifference, 1e-6);
    // Two silent returns would also agree, so the second half of both channels must carry a real
    // level.
    EXPECT_GT (qrvtest::rmsDb (l2.data() + n / 2, n / 2), -60.0);
    EXPECT_GT (qrvtest::rmsDb (r2.data() + n / 2, n / 2), -60.0);
}

TEST (SpringReverbSettings, NullRightChannelUsesTheLeftAloneAsInput)
{
    const double sr = 48000.0;
    SpringReverb mono, stereo;
    for (SpringReverb* r : { &mono, &stereo }) { r->prepare (sr); r->setMix (0.5f); r->triggerMechanicalPluck (1, 0.3f, 0.6f); }
    // Both stereo channels carry the same noise as the mono one, so a stereo input reduced to one
    // signal equals the left alone, and the left outputs must match exactly.
    auto l1 = noise (20000, 0.4f), l2 = l1, r2 = l1;
    std::vector<float> none;
    render (mono, l1, none, 100);
    render (stereo, l2, r2, 100);
    EXPECT_EQ (l1, l2);
    EXPECT_NE (l2, r2) << "the two outputs are different taps";
}

TEST (SpringReverbSettings, OutOfRangeSettingsAreClampedAndLowRatesCountAs44100)
{
    // Renders a fixed program, with a pluck on top, at the given settings. Noise and pluck are the
    // same on each call, so two settings that clamp to the same value give equal buffers.
    const auto output = [] (double rate, float mix, float decay) {
        SpringReverb r;
        r.prepare (rate);
        r.setMix (mix);
        r.setDecay (decay);
        r.triggerMechanicalPluck (-1, 0.5f, 0.7f);
        auto l = noise (30000, 0.3f), rr = noise (30000, 0.3f, 4);
        render (r, l, rr);
        return l;
    };
    const auto reference = output (44100.0, 1.0f, 0.0f);
    EXPECT_EQ (output (44100.0, 3.0f, -2.0f), reference);
    EXPECT_EQ (output (44100.0, 1.0f, NAN), reference);
    for (double low : { 8000.0, 0.0, -48000.0, (double) NAN })
        EXPECT_EQ (output (low, 1.0f, 0.0f), reference) << low;
    // A NaN mix must act as mix 0, which is compared with its own render because the reference
    // uses mix 1.
    EXPECT_EQ (output (44100.0, NAN, 0.0f), output (44100.0, 0.0f, 0.0f));
}

TEST (SpringReverbDecay, T60FollowsTheDecaySettingAndIsShorterInTheTreble)
{
    const double sr = 48000.0;
    for (float decay : { 0.0f, 0.5f, 1.0f })
    {
        const double rt = 1.1 + 4.9 * decay;
        // The loop gains aim 4 % faster than RT, so the measured T60 is RT / 1.04: 1.06, 3.41 and 5.77 s.
        const double expected = rt / 1.04;
        SpringReverb r;
        r.prepare (sr);
        r.setDecay (decay);
        r.setMix (0.5f);
        const int burst = (int) (0.05 * sr);
        auto l = noise (burst, 0.2f);
        // The buffer runs 1.6 times RT past the burst, for example 9.6 s at decay 1, so the slope
        // can be followed well beyond 60 dB of decay.
        l.resize ((size_t) (burst + 1.6 * rt * sr), 0.0f);
        auto rr = l;
        render (r, l, rr);
        // The dry input is zero after the burst, so this part of the output is the return alone.
        const std::vector<float> tail (l.begin() + burst, l.end());
        const double t600 = qrvtest::decayTime60 (tail, sr, 600.0);
        const double t4k = qrvtest::decayTime60 (tail, sr, 4000.0);
        EXPECT_NEAR (t600, expected, 0.15 * expected) << "decay " << decay;
        // A zero or negative reading would satisfy the upper limit below without any decay having
        // been measured.
        EXPECT_GT (t4k, 0.0);
        EXPECT_LT (t4k, 0.9 * t600) << "decay " << decay;
    }
}

TEST (SpringReverbPluck, WholeTankPluckRingsTheBodyModesAndASingleSpringDoesNot)
{
    const double sr = 48000.0;
    // Only the first 0.2 s is measured. The 108 Hz used below lies midway between the two body
    // frequencies.
    const int window = (int) (0.2 * sr);
    // The body swings near 112 Hz, then near 104 Hz after its second kick.
    const auto bodyLevel = [&] (const std::vector<float>& x) { return qrvtest::partialLevelDb (x.data(), window, sr, 108.0, 8.0); };
    const auto whole = pluckResponse (-1, 0.9f, 0.25);
    const double wholeBody = bodyLevel (whole);
    EXPECT_GT (wholeBody, qrvtest::partialLevelDb (whole.data(), window, sr, 80.0) + 6.0) << "a peak, not a slope";
    EXPECT_GT (wholeBody, qrvtest::partialLevelDb (whole.data(), window, sr, 135.0) + 6.0);
    for (int spring = 0; spring < SpringReverb::kNumSprings; ++spring)
    {
        const auto single = pluckResponse (spring, 0.9f, 0.25);
        EXPECT_LT (bodyLevel (single), wholeBody - 10.0) << "spring " << spring;
        // The single pluck must come within 6 dB of the whole-tank one in overall level; otherwise
        // its weaker body mode could just mean a weaker pluck.
        EXPECT_GT (qrvtest::rmsDb (single.data(), window), qrvtest::rmsDb (whole.data(), window) - 6.0) << "comparable plucks";
    }
}

TEST (SpringReverbPluck, SpringsStartAtTheirOnsets)
{
    const double sr = 48000.0;
    struct Case { int spring; double onsetMs[3]; };
    // A whole-tank shock reaches the springs one after another; a pluck on one spring reaches the others after 2.4 ms.
    for (const Case c : { Case { -1, { 0.0, 3.5, 8.2 } }, Case { 1, { 2.4, 0.0, 2.4 } }, Case { 2, { 2.4, 2.4, 0.0 } } })
    {
        SpringReverb r;
        r.prepare (sr);
        r.setMix (0.0f);
        r.triggerMechanicalPluck (c.spring, 0.4f, 0.8f);
        // -1 means not placed yet. Each entry later keeps the index of the first one-sample call
        // after which that spring's pending pulse is gone.
        int placed[3] = { -1, -1, -1 };
        float sample[1] = { 0.0f };
        // 600 samples are 12.5 ms, enough for the latest onset: 8.2 ms is 393.6 samples, rounded
        // to 394. The crosstalk delay of 2.4 ms rounds from 115.2 to 115.
        for (int i = 0; i < 600; ++i)
        {
            r.processBlock (sample, nullptr, 1);
            for (int j = 0; j < 3; ++j)
                if (placed[j] < 0 && SpringReverbProbe::pendingPulse (r, j) == 0.0f) placed[j] = i;
        }
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ (placed[j], (int) std::lround (c.onsetMs[j] * sr / 1000.0)) << "pluck " << c.spring << " spring " << j;
    }
}

TEST (SpringReverbPluck, PluckWithMixZeroIsHeardForTheHoldThenTheTankStops)
{
    const double sr = 48000.0;
    const float decay = 0.2f;
    // The hold is 0.4 s plus the same RT as in the decay test, here 1.1 + 0.98 = 2.08 s. The first
    // render stops 0.1 s short of it, so the tank must still be running there.
    const double hold = 0.4 + 1.1 + 4.9 * decay; // 2.48 s
    SpringReverb r;
    r.prepare (sr);
    r.setMix (0.0f);
    r.setDecay (decay);
    r.triggerMechanicalPluck (0, 0.5f, 0.8f);
    auto l = silence (hold - 0.1, sr), rr = l;
    render (r, l, rr);
    EXPECT_GT (qrvtest::rmsDb (l.data(), (int) (0.3 * sr)), -40.0);
    EXPECT_TRUE (SpringReverbProbe::running (r));
    // After the hold the pluck level falls with 15 ms; well below 1e-6 within 0.3 s.
    renderSilence (r, 0.4, sr);
    EXPECT_FALSE (SpringReverbProbe::running (r));
}

TEST (SpringReverbPluck, PlucksInOneBlockAddUpInsteadOfReplacingEachOther)
{
    const double sr = 48000.0;
    // Returns the RMS level of 0.3 s after all given plucks were triggered on spring 0 before the
    // first block, so that one call has to take them all.
    const auto level = [&] (std::initializer_list<float> strengths) {
        SpringReverb r;
        r.prepare (sr);
        r.setMix (0.0f);
        for (float s : strengths) r.triggerMechanicalPluck (0, 0.5f, s);
        auto l = silence (0.3, sr), rr = l;
        render (r, l, rr);
        return qrvtest::rmsDb (l);
    };
    // Two plucks of 0.4 should match one of 0.8, about 6 dB above a single 0.4. In the overflow
    // case the four kept plucks of 0.2 also sum to 0.8; taking all six would give 1.2, about 3.5
    // dB too loud.
    const double one = level ({ 0.8f });
    EXPECT_NEAR (level ({ 0.4f, 0.4f }), one, 1.0);
    EXPECT_GT (level ({ 0.4f, 0.4f }), level ({ 0.4f }) + 4.0);
    // Six events in a four-slot ring: the two oldest are gone, the newest four are each taken once.
    EXPECT_NEAR (level ({ 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f }), one, 1.0);
}

TEST (SpringReverbPluck, RingOverflowTakesEachOfTheNewestFourOnce)
{
    SpringReverb r;
    r.prepare (48000.0);
    r.setMix (0.0f);
    // The two oldest are by far the strongest, so a leaked one cannot hide: the newest four sum to
    // 1.0, while taking the 0.8 as well would give 1.8.
    const float strengths[6] = { 0.9f, 0.8f, 0.1f, 0.2f, 0.3f, 0.4f };
    for (float s : strengths) r.triggerMechanicalPluck (1, 0.5f, s);
    float sample[1] = { 0.0f };
    // One sample is enough, because waiting plucks are taken in the first call, long before the
    // crosstalk pulse falls due.
    r.processBlock (sample, nullptr, 1);
    // Spring 0 hears these as crosstalk, still waiting 2.4 ms: its pending pulse is the sum of the four taken.
    EXPECT_NEAR (SpringReverbProbe::pendingPulse (r, 0), 0.44f * 0.65f * (0.1f + 0.2f + 0.3f + 0.4f), 1e-5f);
    // Equal counts mean that nothing is left in the ring for a later block to play a second time.
    EXPECT_EQ (r.pluckReadCount.load(), r.pluckWriteCount.load());
}

TEST (SpringReverbPluck, DisabledTankResetAndPrepareDropPendingPlucks)
{
    const double sr = 48000.0;
    for (int way = 0; way < 3; ++way)
    {
        SpringReverb r;
        r.prepare (sr);
        r.setMix (0.0f);
        r.triggerMechanicalPluck (-1, 0.5f, 1.0f);
        auto l = noise (4096, 0.5f), rr = l;
        const auto l0 = l;
        // Way 0 renders once while disabled, which must discard the pluck instead of keeping it
        // for the moment the tank is switched on again. That buffer then goes through a second
        // time, so the final comparison covers both passes.
        if (way == 0)
        {
            r.enabled = false;
            render (r, l, rr);
            r.enabled = true;
        }
        else if (way == 1) r.reset();
        else r.prepare (sr);
        render (r, l, rr);
        EXPECT_EQ (l, l0) << "way " << way;
        EXPECT_FALSE (SpringReverbProbe::running (r));
    }
}

TEST (SpringReverbStability, FullScaleNoiseStaysFiniteAndBoundedAtEveryRate)
{
    // 8001 Hz lies just above the 8000 Hz that the clamping test shows being treated as 44100.
    for (double sr : { 8001.0, 11025.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SpringReverb r;
        r.prepare (sr);
        r.setMix (1.0f);
        r.setDecay (1.0f);
        const int n = (int) (0.6 * sr);
        auto l = noise (n, 1.0f), rr = noise (n, 1.0f, 99);
        const auto in = l;
        r.triggerMechanicalPluck (-1, 0.95f, 1.0f);
        render (r, l, rr, 480);
        r.triggerMechanicalPluck (2, 0.05f, 1.0f);
        render (r, l, rr, 7);
        EXPECT_TRUE (qrvtest::checkFinite (l).clean()) << sr;
        EXPECT_TRUE (qrvtest::checkFinite (rr).clean()) << sr;
        double wetPeak = 0.0;
        for (int i = 0; i < n; ++i) wetPeak = std::max (wetPeak, (double) std::abs (l[(size_t) i] - in[(size_t) i]));
        // The return is soft-clipped at 2.8 and scaled by at most 0.56.
        EXPECT_LE (wetPeak, 0.56 * 2.8 + 1e-3) << sr;
        EXPECT_GT (wetPeak, 0.05) << sr;

        renderSilence (r, 1.0, sr);
        EXPECT_EQ (SpringReverbProbe::subnormalStates (r), 0) << sr;
    }
}

// A minute of full-scale noise into the longest, least damped tank, with a pluck every second (the whole tank
// and each spring in turn): the loop gains must hold the return bounded at every rate, and a second of silence
// after it must leave no state in the subnormal range.
class SpringReverbLongRun : public testing::TestWithParam<double>
{
};

TEST_P (SpringReverbLongRun, AMinuteOfFullScaleNoiseStaysFiniteAndBounded)
{
    const double sr = GetParam();
    constexpr int kBlock = 512;
    SpringReverb r;
    r.prepare (sr);
    r.setMix (1.0f);
    r.setDecay (1.0f);
    qrvtest::NoiseStream noiseLeft (1), noiseRight (2);
    std::vector<float> l (kBlock), rr (kBlock), dryL (kBlock), dryR (kBlock);
    qrvtest::OutputWatch wet;
    const long total = std::lround (qrvtest::kStabilityRunSeconds * sr);
    // One second in samples, the spacing of the plucks.
    const long pluckEvery = std::lround (sr);
    int plucks = 0;
    for (long done = 0; done < total; done += kBlock)
    {
        const int n = (int) std::min ((long) kBlock, total - done);
        // The quotients differ only when this block reaches or crosses a whole second. At 48000 Hz
        // the block from 47616 to 48128 goes from 0 to 1 and triggers the first pluck.
        if (done / pluckEvery != (done + n) / pluckEvery)
        {
            // The spring argument cycles through -1, 0, 1 and 2, and the position moves with it
            // through 0.05, 0.35, 0.65 and 0.95.
            r.triggerMechanicalPluck (plucks % 4 - 1, 0.05f + 0.3f * (float) (plucks % 4), 1.0f);
            ++plucks;
        }
        noiseLeft.fill (l.data(), n);
        noiseRight.fill (rr.data(), n);
        // Processing happens in place, so the dry input has to be saved first. After the call the
        // same buffers are reused for the wet difference.
        std::copy (l.begin(), l.begin() + n, dryL.begin());
        std::copy (rr.begin(), rr.begin() + n, dryR.begin());
        r.processBlock (l.data(), rr.data(), n);
        for (int i = 0; i < n; ++i)
        {
            dryL[(size_t) i] = l[(size_t) i] - dryL[(size_t) i];
            dryR[(size_t) i] = rr[(size_t) i] - dryR[(size_t) i];
        }
        wet.add (dryL.data(), n);
        wet.add (dryR.data(), n);
    }
    EXPECT_EQ (wet.report.nans, 0) << sr;
    EXPECT_EQ (wet.report.infs, 0) << sr;
    // The return is soft-clipped at 2.8 and scaled by at most 0.56.
    EXPECT_LE (wet.peak, 0.56 * 2.8 + 1e-3) << sr;
    // A tank that never started would pass the upper limit too, so some return must be present.
    EXPECT_GT (wet.peak, 0.05) << sr;

    renderSilence (r, 1.0, sr);
    EXPECT_EQ (SpringReverbProbe::subnormalStates (r), 0) << sr;
}

INSTANTIATE_TEST_SUITE_P (EveryRate, SpringReverbLongRun, testing::ValuesIn (qrvtest::kStabilityRates));

TEST (SpringReverbStability, DecayingStatesFlushToZeroRatherThanLingerSubnormal)
{
    // At 11025 Hz and decay 0 the tank loses about 57 dB a second: 15 s of silence takes every state far
    // past the subnormal range, where an unflushed recursion would stick.
    const double sr = 11025.0;
    // Fifteen seconds at 57 dB each make 855 dB, more than the roughly 759 dB between 1.0 and the
    // smallest normal float.
    SpringReverb r;
    r.prepare (sr);
    r.setMix (0.5f);
    r.setDecay (0.0f);
    r.triggerMechanicalPluck (-1, 0.5f, 1.0f);
    auto l = noise ((int) (0.5 * sr), 1.0f), rr = l;
    render (r, l, rr);
    auto quiet = silence (15.0, sr), quietR = quiet;
    render (r, quiet, quietR, 1024);
    // The tank is enabled with a mix above zero, so it keeps running. The zeros checked next
    // therefore come from states that were flushed, not from a tank that stopped processing.
    EXPECT_TRUE (SpringReverbProbe::running (r));
    EXPECT_EQ (SpringReverbProbe::subnormalStates (r), 0);
    EXPECT_EQ (qrvtest::peakAbs (quiet.data() + quiet.size() - 1024, 1024), 0.0);
}

TEST (SpringReverbRealTime, ProcessingAllocatesNothing)
{
    SpringReverb r;
    r.prepare (48000.0);
    // The buffers are built before the guard, so their own allocations are not counted.
    auto l = noise (4096, 0.5f), rr = l, send = l;
    qrvtest::AllocationGuard guard;
    r.triggerMechanicalPluck (-1, 0.5f, 1.0f);
    for (int block : { 1, 8, 64, 512, 1024 })
    {
        // The block sizes modulo 3 pick springs 1 and 2; together with the whole-tank pluck above,
        // both kinds of pluck are taken while the guard is counting.
        r.triggerMechanicalPluck (block % 3, 0.3f, 0.5f);
        r.processBlock (l.data(), rr.data(), block);
        r.processSendReturn (send.data(), l.data(), nullptr, block);
    }
    r.enabled = false;
    // Switching off takes its own path, with the input fading while the tail rings on, and that
    // must not allocate either.
    r.processBlock (l.data(), rr.data(), 4096);
    EXPECT_EQ (guard.allocations(), 0);
}
