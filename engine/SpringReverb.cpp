/*
 * Simulates a three-spring reverb tank and adds its sound to a dry signal that keeps its own
 * level. The feed is filtered, diffused and delayed, then enters three recirculating delay lines
 * that are damped, coupled to one another and dispersed by all-pass stages on each pass. Plucks
 * cross from another thread through a small lock-free queue; a block turns them into exciters,
 * which write a wave straight into the lines and add forces and ringing. Each running block
 * refreshes the decay gains, takes plucks, runs its samples and then decides whether the tank may
 * go idle.
 */
#include "engine/SpringReverb.h"

#include "engine/DspPrimitives.h"

#include <algorithm>
#include <cmath>

namespace qrv
{
namespace
{
using dsp::flushTiny;
using dsp::kPi;
using dsp::kTwoPi;

constexpr int kSprings = SpringReverb::kNumSprings;

// The three springs: longer springs have a longer round trip, a wider pluck and lower wire modes.
constexpr double kRoundTripDelayMs[kSprings] = { 44.0, 54.0, 68.0 };
constexpr double kPickupDelayMs[kSprings] = { 15.0, 20.0, 27.0 };
// These stages sit inside the loop, so their lengths add to the round trip: the first spring's
// come to 8.4 ms, making its loop 52.4 ms rather than 44 ms.
constexpr double kChirpMs[kSprings][SpringReverb::kNumChirpStages] = {
    { 1.07, 1.63, 2.39, 3.31 },
    { 1.19, 1.81, 2.69, 3.67 },
    { 1.31, 1.99, 2.93, 4.01 },
};
constexpr double kSpatialHalfMs[kSprings] = { 1.25, 1.7, 2.35 };
constexpr double kWireFreqHz[kSprings][SpringReverb::kNumWireModes] = {
    { 318.0, 890.0, 2080.0 },
    { 234.0, 650.0, 1490.0 },
    { 162.0, 455.0, 1050.0 },
};
constexpr double kWireTauSec[kSprings][SpringReverb::kNumWireModes] = {
    { 0.015, 0.009, 0.005 },
    { 0.020, 0.012, 0.0068 },
    { 0.027, 0.016, 0.009 },
};
constexpr double kReleaseTimeBaseSec[kSprings] = { 0.029, 0.034, 0.041 };
// The force is the difference of a fast and a slow decay, so the first constant must stay the
// shorter of the two for the push to start in the positive direction.
constexpr double kAttackTau1Sec[kSprings] = { 0.00024, 0.00033, 0.00046 };
constexpr double kAttackTau2Sec[kSprings] = { 0.00135, 0.00185, 0.00255 };

// Pluck amplitude of each spring, per unit strength: for a whole-tank pluck, and for a pluck on that spring.
constexpr float kWholeTankAmplitude[kSprings] = { 1.05f * 2.58f, 2.58f, 0.96f * 2.58f };
constexpr float kOwnSpringAmplitude[kSprings] = { 4.35f * 1.44f, 4.35f * 1.06f, 4.35f };
constexpr float kCrosstalkAmplitude = 0.65f;
// A whole-tank pluck reaches the springs one after the other as the shock travels through the frame.
constexpr double kWholeTankOnsetSec[kSprings] = { 0.0, 0.0035, 0.0082 };
constexpr double kCrosstalkOnsetSec = 0.0024;

constexpr float kChirpCoefficient = -0.54f;
constexpr double kDiffuserAMs = 3.7, kDiffuserBMs = 6.1;
constexpr float kDiffuserACoefficient = 0.48f, kDiffuserBCoefficient = -0.46f;
constexpr double kPreDelaySec = 0.0035;

constexpr double kLowestRate = 8000.0;
constexpr double kFallbackRate = 44100.0;
// Caps the buffer sizes a nonsense rate could ask for.
constexpr double kHighestRate = 768000.0;
// Every filter corner stays this fraction of the rate below Nyquist, whatever rate the host runs.
constexpr double kHighestCornerFraction = 0.45;

// Idle decision: the quiet condition must hold this long, so a single near-zero sample of a ringing
// tail (a one-sample call can see one) does not cut it off with a click.
constexpr double kQuietHoldSec = 0.010;

constexpr float kActiveMix = 0.0005f;
constexpr float kActivePluckLevel = 0.00001f;
constexpr float kSilentLevel = 0.000001f;
constexpr float kFadedOut = 0.0001f;
constexpr float kEnvelopeFloor = 0.00001f;
constexpr float kModeEnergyFloor = 1.0e-10f;

// The negated comparison also catches NaN, which fails every ordering test. A rate of 8000 or
// less, NaN or infinity becomes 44100, while a finite 1000000 is only capped to 768000.
double sanitiseRate (double sampleRate) noexcept
{
    if (! (sampleRate > kLowestRate) || ! std::isfinite (sampleRate)) return kFallbackRate;
    return std::min (sampleRate, kHighestRate);
}

double belowNyquist (double hz, double sampleRate) noexcept { return std::min (hz, kHighestCornerFraction * sampleRate); }

// Step size of a one-pole low-pass: 3100 Hz at 44100 gives 1 - exp(-0.442), about 0.357 of the
// remaining distance per sample.
float lowPassCoefficient (double hz, double sampleRate) noexcept
{
    return (float) (1.0 - std::exp (-kTwoPi * belowNyquist (hz, sampleRate) / sampleRate));
}

float dcBlockerPole (double hz, double sampleRate) noexcept
{
    return (float) std::exp (-kTwoPi * belowNyquist (hz, sampleRate) / sampleRate);
}

// Both callers' replacements are one less than the threshold, so it acts as a minimum length: 2
// samples for the chirp stages, 4 for the diffusers and the pre-delay.
int roundedLength (double seconds, double sampleRate, int below, int replacement) noexcept
{
    const int n = (int) std::lround (seconds * sampleRate);
    return n < below ? replacement : n;
}

// NaN falls to the lower bound, so a bad argument can never reach the signal path.
float clampFinite (float v, float lo, float hi) noexcept { return v > lo ? (v < hi ? v : hi) : lo; }

// Three of these run every sample (the input and both outputs): the fast tanh keeps the tank cheap.
float softClip (float x) noexcept { return 2.8f * dsp::fastTanh (x / 2.8f); }
} // namespace

// Assigning the buffer can allocate, so this belongs to preparation; clear is the counterpart that
// keeps the size and only zeroes the contents.
void SpringReverb::AllPassStage::prepare (int newLength, float newCoefficient)
{
    length = newLength;
    size = newLength + 4;
    coefficient = newCoefficient;
    buffer.assign ((size_t) size, 0.0f);
    index = 0;
}

void SpringReverb::AllPassStage::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    index = 0;
}

// Sets a decaying rotation: the radius makes the amplitude fall to 1/e after tauSeconds. Only the
// coefficients change, so a mode that is already ringing carries on at the new pitch without
// losing its state.
void SpringReverb::ModeResonator::tune (double hz, double tauSeconds, double sampleRate) noexcept
{
    const double radius = std::exp (-1.0 / (std::max (tauSeconds, 0.0005) * sampleRate));
    const double f = hz < 20.0 ? 20.0 : std::min (hz, 0.42 * sampleRate);
    coefRe = (float) (radius * std::cos (kTwoPi * f / sampleRate));
    coefIm = (float) (radius * std::sin (kTwoPi * f / sampleRate));
}

void SpringReverb::ModeResonator::rotate() noexcept
{
    // The new real part waits in a local because the imaginary part still needs the old one.
    const float nextRe = re * coefRe - im * coefIm;
    im = flushTiny (re * coefIm + im * coefRe);
    re = flushTiny (nextRe);
}

SpringReverb::SpringReverb()
{
    // Each slot starts with a sequence that differs from the first event it could hold: slot 0
    // holds ~0 while the reader expects 0, so an unwritten slot is rejected.
    for (std::uint32_t s = 0; s < (std::uint32_t) kNumPluckSlots; ++s)
        pluckQueue[s].sequence.store (~s, std::memory_order_relaxed);
    prepare (kFallbackRate);
}

// Rebuilds everything that depends on the sample rate. It resizes buffers that processSendReturn
// indexes, so the two must not overlap.
void SpringReverb::prepare (double sampleRate)
{
    fs = sanitiseRate (sampleRate);

    for (int j = 0; j < kSprings; ++j)
    {
        SpringLine& line = springs[(size_t) j];
        line.roundTrip = (float) (fs * kRoundTripDelayMs[j] / 1000.0);
        line.pickup = (float) (fs * kPickupDelayMs[j] / 1000.0);
        // The margin of 128 leaves room for the modulated feedback tap and its interpolation neighbour.
        line.size = std::max ((int) std::ceil (line.roundTrip), 128) + 128;
        line.buffer.assign ((size_t) line.size, 0.0f);
        // The loop length adds the rounded chirp lengths to the fractional round trip, because the
        // decay gains are worked out per full pass. At 44100 the first spring has 1940.4 + 47 + 72
        // + 105 + 146 = 2310.4 samples.
        line.loopLength = line.roundTrip;
        for (int k = 0; k < kNumChirpStages; ++k)
        {
            line.chirp[(size_t) k].prepare (roundedLength (kChirpMs[j][k] / 1000.0, fs, 3, 2), kChirpCoefficient);
            line.loopLength += (float) line.chirp[(size_t) k].length;
        }
        pickupTap[(size_t) j] = (int) line.pickup;
    }

    diffuserA.prepare (roundedLength (kDiffuserAMs / 1000.0, fs, 5, 4), kDiffuserACoefficient);
    diffuserB.prepare (roundedLength (kDiffuserBMs / 1000.0, fs, 5, 4), kDiffuserBCoefficient);
    preDelayLength = roundedLength (kPreDelaySec, fs, 5, 4);
    preDelaySize = preDelayLength + 16;
    preDelay.assign ((size_t) preDelaySize, 0.0f);

    smooth15ms = dsp::onePoleCoefficient (0.015, fs);
    smooth1p2ms = dsp::onePoleCoefficient (0.0012, fs);
    inputDcPole = dcBlockerPole (98.0, fs);
    springDcPole = dcBlockerPole (38.0, fs);
    inputLowPass = lowPassCoefficient (3100.0, fs);
    outputLowPass = lowPassCoefficient (3150.0, fs);
    outputBassLowPass = lowPassCoefficient (360.0, fs);
    // The slow drift of the springs' tension, in turns per sample; its depth in samples scales with the rate.
    modulationIncrement = 0.42 / fs;
    // The depth is one sample at 44100. The largest swing is 1.3 times that, about 23 samples at
    // the highest accepted rate, which fits in the margin of the line buffers.
    modulationDepth = (float) (fs / 44100.0);
    // The attack and release weights (1 - c) shrink roughly in proportion to 1 / fs, so scaling by
    // fs keeps the force about equally strong at any rate.
    forceScale = (float) (0.00032 * fs);
    quietHoldSamples = std::max (1, (int) std::lround (kQuietHoldSec * fs));
    // No clamped decay setting equals -1, so the next running block recomputes the gains for the
    // new rate and loop lengths.
    cachedDecay = -1.0f;

    clearInternalState();
    dropPendingPlucks();
}

void SpringReverb::reset() noexcept
{
    clearInternalState();
    dropPendingPlucks();
}

// Leaves the pluck queue alone, because processSendReturn calls this while waking up for a pluck
// that may still be queued. reset and prepare empty the queue themselves.
void SpringReverb::clearInternalState() noexcept
{
    for (SpringLine& line : springs)
    {
        std::fill (line.buffer.begin(), line.buffer.end(), 0.0f);
        line.writeIndex = 0;
        line.dampState = line.dcPreviousInput = line.dcOutput = 0.0f;
        for (AllPassStage& stage : line.chirp) stage.clear();
    }
    diffuserA.clear();
    diffuserB.clear();
    std::fill (preDelay.begin(), preDelay.end(), 0.0f);
    preDelayIndex = 0;

    for (Exciter& ex : exciters)
    {
        ex.active = false;
        ex.onsetCounter = ex.releaseCounter = 0;
        ex.pulseAmplitude = 0.0f;
        ex.position = 0.5f;
        ex.attackGain = ex.releaseGain = 0.0f;
        ex.env1 = ex.env2 = ex.releaseEnv1 = ex.releaseEnv2 = 0.0f;
        ex.c1 = 0.95f;
        ex.c2 = 0.98f;
        for (ModeResonator& m : ex.wireModes) m.re = m.im = 0.0f;
    }
    body.active = false;
    body.counter = 0;
    body.secondKick = 0.0f;
    body.a.re = body.a.im = body.b.re = body.b.im = 0.0f;

    inputDcPreviousInput = inputDcOutput = 0.0f;
    inputLowPass1 = inputLowPass2 = 0.0f;
    outputLowPass1 = {};
    outputLowPass2 = {};
    outputBass = {};
    modulationPhase = 0.0;
    inputFade = 0.0f;
    wetGain = 0.0f;
    holdCounter = 0;
    pluckLevel = 0.0f;
    quietSamples = 0;
}

// Publishes a pluck without locking or waiting. The write count is loaded and later stored rather
// than incremented atomically, so only one thread at a time may call this. When the reader falls
// behind, the oldest events are overwritten.
void SpringReverb::triggerMechanicalPluck (int spring, float position, float strength) noexcept
{
    const std::uint32_t n = pluckWriteCount.load (std::memory_order_relaxed);
    // The mask picks the slot only if the slot count is a power of two; with four slots, event 5
    // lands in slot 1.
    PluckSlot& slot = pluckQueue[n & (kNumPluckSlots - 1)];
    // Mark the slot as being rewritten before touching its fields; the fence keeps the mark ahead of them.
    slot.sequence.store (~n, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    // A negative spring means the whole tank and is stored as -1; an index past the last spring,
    // such as 7, becomes 2.
    slot.spring.store (spring < 0 ? -1 : std::min (spring, kSprings - 1), std::memory_order_relaxed);
    slot.position.store (clampFinite (position, 0.05f, 0.95f), std::memory_order_relaxed);
    slot.strength.store (clampFinite (strength, 0.05f, 1.0f), std::memory_order_relaxed);
    // The sequence is released after the fields and the count after the sequence, so a reader that
    // sees the new count also finds the event complete, unless a later event has begun to replace
    // it.
    slot.sequence.store (n, std::memory_order_release);
    pluckWriteCount.store (n + 1, std::memory_order_release);
}

void SpringReverb::setMix (float newMix) noexcept { mix = clampFinite (newMix, 0.0f, 1.0f); }
void SpringReverb::setDecay (float newDecay) noexcept { decay = clampFinite (newDecay, 0.0f, 1.0f); }

bool SpringReverb::pluckPending() const noexcept
{
    return pluckWriteCount.load (std::memory_order_acquire) != pluckReadCount.load (std::memory_order_relaxed);
}

// Catches the read count up with the write count without touching the slots, so plucks made while
// the reverb is off are not played when it comes back on.
void SpringReverb::dropPendingPlucks() noexcept
{
    pluckReadCount.store (pluckWriteCount.load (std::memory_order_acquire), std::memory_order_release);
}

// Copies one event and reports whether the copy is whole. On false the event may be partly filled
// and must be ignored.
bool SpringReverb::readPluckSlot (std::uint32_t eventIndex, PluckEvent& event) const noexcept
{
    const PluckSlot& slot = pluckQueue[eventIndex & (kNumPluckSlots - 1)];
    if (slot.sequence.load (std::memory_order_acquire) != eventIndex) return false;
    event.spring = slot.spring.load (std::memory_order_relaxed);
    event.position = slot.position.load (std::memory_order_relaxed);
    event.strength = slot.strength.load (std::memory_order_relaxed);
    // If the producer began rewriting the slot while it was copied, the sequence no longer matches.
    std::atomic_thread_fence (std::memory_order_acquire);
    return slot.sequence.load (std::memory_order_relaxed) == eventIndex;
}

void SpringReverb::takePendingPlucks() noexcept
{
    const std::uint32_t written = pluckWriteCount.load (std::memory_order_acquire);
    std::uint32_t next = pluckReadCount.load (std::memory_order_relaxed);
    if (written == next) return;
    // A producer more than four events ahead has overwritten the older slots: only the newest four exist.
    if (written - next > (std::uint32_t) kNumPluckSlots) next = written - (std::uint32_t) kNumPluckSlots;

    // The wet path is held open for the decay time plus 0.4 s: at the shortest decay of 1.1 s that
    // is about 66150 samples at 44100. decaySeconds must therefore be current before plucks are
    // taken.
    const int holdLength = (int) std::ceil ((0.4 + (double) decaySeconds) * fs);
    for (; next != written; ++next)
    {
        PluckEvent event;
        if (readPluckSlot (next, event)) applyPluck (event, holdLength);
    }
    // A rejected event counts as consumed too. Its slot was taken over by a newer event numbered
    // at or beyond written, which the next block picks up.
    pluckReadCount.store (written, std::memory_order_release);
}

// Spreads one pluck over the springs. At strength 0.5 on spring 1, that spring gets 0.5 * 4.35 *
// 1.06 = 2.31 at once and the other two get 0.325 after 2.4 ms; the frame itself is kicked only by
// a whole-tank pluck.
void SpringReverb::applyPluck (const PluckEvent& event, int holdLength) noexcept
{
    const float p = clampFinite (event.position, 0.05f, 0.95f);
    const float st = clampFinite (event.strength, 0.05f, 1.0f);
    const int target = event.spring < 0 ? -1 : std::min (event.spring, kSprings - 1);
    // Taking the maximum lets a new pluck extend the hold but never shorten it.
    holdCounter = std::max (holdCounter, holdLength);

    const int crosstalkOnset = std::max ((int) std::lround (kCrosstalkOnsetSec * fs), 1);
    for (int j = 0; j < kSprings; ++j)
    {
        if (target < 0)
            armExciter (j, st * kWholeTankAmplitude[j], (int) std::lround (kWholeTankOnsetSec[j] * fs), p);
        else if (target == j)
            armExciter (j, st * kOwnSpringAmplitude[j], 0, p);
        else
            armExciter (j, st * kCrosstalkAmplitude, crosstalkOnset, p);
    }
    if (target < 0) armBody (st);
}

// Turns a pluck into amplitudes, timing and envelope shapes; runExciter plays them later. The
// amplitude is above zero for any clamped strength, which matters because a positive
// pulseAmplitude is the mark of a pulse not yet placed.
void SpringReverb::armExciter (int spring, float amplitude, int onset, float position) noexcept
{
    Exciter& ex = exciters[(size_t) spring];
    // L runs from 0 in the middle towards 1 at the ends and W the other way. Position 0.25 gives
    // 0.5 for both, so the first spring releases after 0.5 * 29 ms, or 639 samples at 44100.
    const float L = 2.0f * std::abs (position - 0.5f);
    const float W = 2.0f * std::min (position, 1.0f - position);
    const float shapeScale = 1.0f - 0.38f * L; // a pluck near an end is stiffer and faster
    int release = (int) std::lround (W * kReleaseTimeBaseSec[spring] * fs);
    if (release < 7) release = 6;
    const float pulse = 0.44f * amplitude;
    const float attack = (1.6f + 0.55f * L) * amplitude;
    // The negative gain makes the release push against the attack.
    const float releaseGain = -(0.62f + 0.25f * L) * amplitude;
    const float c1 = (float) std::exp (-1.0 / (std::max ((double) shapeScale * kAttackTau1Sec[spring], 0.0001) * fs));
    const float c2 = (float) std::exp (-1.0 / (std::max ((double) shapeScale * kAttackTau2Sec[spring], 0.0002) * fs));

    if (ex.active && ex.pulseAmplitude > 0.0f)
    {
        // A pulse is still waiting (same block or within its onset): add this pluck to it rather than
        // replacing it, start at the earlier onset and keep the shape of the stronger of the two.
        const bool stronger = pulse > ex.pulseAmplitude;
        ex.onsetCounter = std::min (ex.onsetCounter, onset);
        ex.pulseAmplitude += pulse;
        ex.attackGain += attack;
        ex.releaseGain += releaseGain;
        if (stronger)
        {
            ex.position = position;
            ex.releaseCounter = release;
            ex.c1 = c1;
            ex.c2 = c2;
        }
        return;
    }

    // A pulse already placed can no longer be merged: the new pluck takes over the force gains and
    // timing, while the wire modes and the wave in the line carry on.
    ex.onsetCounter = onset;
    ex.releaseCounter = release;
    ex.pulseAmplitude = pulse;
    ex.position = position;
    ex.attackGain = attack;
    ex.releaseGain = releaseGain;
    ex.c1 = c1;
    ex.c2 = c2;
    ex.active = true;
}

void SpringReverb::armBody (float strength) noexcept
{
    // A second kick still waiting from an earlier pluck is kept and added to, not replaced.
    const bool kickPending = body.active && body.counter > 0;
    body.a.tune (112.0, 0.036, fs);
    body.b.tune (164.0, 0.022, fs);
    // The kick goes into the real part while the output reads the imaginary part, so the ring
    // swells from its current value instead of jumping. Adding keeps any earlier ringing.
    body.a.re += 0.92f * strength;
    body.b.re += 0.65f * strength;
    int counter = (int) std::lround (0.027 * fs);
    if (counter < 9) counter = 8;
    if (kickPending)
    {
        body.counter = std::min (body.counter, counter);
        body.secondKick += 0.44f * strength;
    }
    else
    {
        body.counter = counter;
        body.secondKick = 0.44f * strength;
    }
    body.active = true;
}

// Writes the pluck into the line's past, as if the wave were already under way. At 44100, position
// 0.5 on the first spring puts one copy 331 samples back, just 330 before the pick-up tap, and the
// reflection 1301 back, between that tap and the loop's end.
void SpringReverb::placePulse (int spring) noexcept
{
    Exciter& ex = exciters[(size_t) spring];
    SpringLine& line = springs[(size_t) spring];
    const float P = ex.pulseAmplitude;
    const float p = ex.position;
    const float L = 2.0f * std::abs (p - 0.5f);
    const int N = line.size;

    int H = (int) std::lround ((1.2 - 0.5 * L) * kSpatialHalfMs[spring] * fs / 1000.0);
    if (H < 6) H = 6;
    else H = std::min (H, N < 90 ? 8 : N / 10);
    // These limits keep each written delay between 2 and N - 3, so one wrap in addAt is enough and
    // the slot about to be written is not touched. hi also stays above lo, as std::clamp requires.
    const int lo = H + 2, hi = std::max (N - H - 3, H + 3);
    const int delayB = std::clamp ((int) std::lroundf (p * line.pickup), lo, hi);
    const int delayA = std::clamp ((int) std::lroundf (line.roundTrip - (line.roundTrip - line.pickup) * p), lo, hi);

    // A derivative-of-Hann displacement at the pluck point, and its reflection travelling the other way.
    const auto addAt = [&line, N] (int delay, float v) {
        int i = line.writeIndex - delay;
        if (i < 0) i += N;
        line.buffer[(size_t) i] += v;
    };
    for (int k = -H; k <= H; ++k)
    {
        // The shape is odd about its centre, so it adds no net offset to the line; at u = -0.5 it
        // is 0.5 * 0.5 * P = 0.25 P.
        const float u = (float) k / (float) H;
        const float v = (0.5f + 0.5f * std::cos ((float) kPi * u)) * (-u) * P;
        addAt (delayB + k, v);
        addAt (delayA + k, -0.84f * v);
    }

    // A central pluck favours the lowest mode (1.15, 0.55, 0.25); at position 0.05, where L is
    // 0.9, the balance turns over to about 0.68, 0.91 and 1.06.
    const float modeGain[kNumWireModes] = { 1.15f - 0.52f * L, 0.55f + 0.4f * L, 0.25f + 0.9f * L };
    for (int m = 0; m < kNumWireModes; ++m)
    {
        ModeResonator& mode = ex.wireModes[(size_t) m];
        mode.tune (kWireFreqHz[spring][m], kWireTauSec[spring][m], fs);
        mode.re += modeGain[m] * 0.62f * P;
    }
    // Zero marks the pulse as placed, so it is not written again on the next sample and a later
    // pluck starts afresh rather than merging.
    ex.pulseAmplitude = 0.0f;
    ex.env1 = ex.env2 = 1.0f;
}

// Produces one sample of drive for a spring, in stages: wait out the onset, place the pulse once,
// then sum the attack force, the delayed release force and the wire modes.
float SpringReverb::runExciter (int spring) noexcept
{
    Exciter& ex = exciters[(size_t) spring];
    if (ex.onsetCounter > 0)
    {
        --ex.onsetCounter;
        // Wire modes still ringing from an earlier pluck keep ringing while this one waits.
        float ringing = 0.0f;
        for (ModeResonator& m : ex.wireModes) { m.rotate(); ringing += m.im; }
        return ringing;
    }
    if (ex.pulseAmplitude > 0.0f) placePulse (spring);

    const float c1 = ex.c1, c2 = ex.c2;
    // Each weighted decay sums to one over its life, so their difference starts as a push, swings
    // back and leaves almost no net force.
    float force = forceScale * ex.attackGain * ((1.0f - c1) * ex.env1 - (1.0f - c2) * ex.env2);
    ex.env1 = flushTiny (ex.env1 * c1);
    ex.env2 = flushTiny (ex.env2 * c2);

    if (ex.releaseCounter > 0)
    {
        // The release envelopes start when the counter reaches zero and are first heard on the
        // following sample.
        if (--ex.releaseCounter == 0) ex.releaseEnv1 = ex.releaseEnv2 = 1.0f;
    }
    else if (ex.releaseEnv2 > kEnvelopeFloor)
    {
        force += forceScale * ex.releaseGain * ((1.0f - c1) * ex.releaseEnv1 - (1.0f - c2) * ex.releaseEnv2);
        ex.releaseEnv1 = flushTiny (ex.releaseEnv1 * c1);
        ex.releaseEnv2 = flushTiny (ex.releaseEnv2 * c2);
    }

    float e = force;
    bool modesQuiet = true;
    for (ModeResonator& m : ex.wireModes)
    {
        m.rotate();
        e += m.im;
        modesQuiet = modesQuiet && m.energy() <= kModeEnergyFloor;
    }
    // Testing env2 alone is enough, as it is the slower decay. The release must have come and
    // faded as well, otherwise the exciter would stop in the gap between attack and release.
    if (ex.releaseCounter == 0 && ex.env2 < kEnvelopeFloor && ex.releaseEnv2 < kEnvelopeFloor && modesQuiet)
        ex.active = false;
    return e;
}

float SpringReverb::runBody() noexcept
{
    // The counter passes through zero once per armed kick, so the second kick is added a single
    // time, about 27 ms after the pluck.
    if (body.counter > 0 && --body.counter == 0)
    {
        // The frame settles after the first swing and rings again, a little lower.
        body.a.tune (104.0, 0.042, fs);
        body.a.re += body.secondKick;
        body.b.tune (154.0, 0.025, fs);
        body.b.re += 0.65f * body.secondKick;
    }
    body.a.rotate();
    body.b.rotate();
    // A kick still counting down keeps the body active even if the first ringing has already died
    // away.
    if (body.counter == 0 && body.a.energy() <= kModeEnergyFloor && body.b.energy() <= kModeEnergyFloor)
        body.active = false;
    return body.a.im + body.b.im;
}

// Derives damping, loop gains and input gain from the decay setting. The exact comparison skips
// the exponentials and powers while the setting is unchanged.
void SpringReverb::updateDecayCoefficients (float decayNow) noexcept
{
    if (decayNow == cachedDecay) return;
    cachedDecay = decayNow;
    // Decay 0 to 1 maps to 1.1 to 6 s, while the damping share falls from 0.22 to 0.055 so that
    // longer tails also stay brighter.
    const double rt = 1.1 + 4.9 * (double) decayNow;
    const double d = 0.22 - 0.165 * (double) decayNow;
    decaySeconds = (float) rt;
    dampAmount = (float) d;

    const double a = 1.0 - std::exp (-kTwoPi * belowNyquist (1000.0 * decayNow + 2200.0, fs) / fs);
    dampCoefficient = (float) a;

    // Gain of y = (1 - d) x + d LP(x) at 600 Hz, so the loop gain sets the decay time there.
    const double w = kTwoPi * 600.0 / fs;
    const double b = 1.0 - a;
    const double A = 1.0 - b * std::cos (w), B = b * std::sin (w);
    const double den = A * A + B * B;
    const double g600 = std::sqrt (std::pow ((1.0 - d) + d * a * A / den, 2.0) + std::pow (d * a * B / den, 2.0));

    double meanGain = 0.0;
    for (int j = 0; j < kSprings; ++j)
    {
        // The exponent is a 60 dB fall over rt, shortened by the factor 1.04, for one pass of the
        // loop. Dividing by g600 makes up for what the damping filter takes at 600 Hz. A longer
        // spring makes fewer passes and so needs a lower gain per pass.
        const double g = std::pow (10.0, -3.0 * 1.04 * (double) springs[(size_t) j].loopLength / (fs * rt)) / g600;
        // The cap holds the loop gain below one, where the recirculating sound would stop
        // decaying.
        loopGain[(size_t) j] = (float) std::min (g, 0.995);
        meanGain += loopGain[(size_t) j] / 3.0;
    }
    // Loops that lose less build up more level, so they are fed less. A mean gain of 0.9 gives
    // 0.32 * sqrt(0.19), about 0.14; the floor of 0.18 stops the feed from shrinking much further.
    inputGain = (float) (0.32 * std::sqrt (std::max (1.0 - meanGain * meanGain, 0.18)));
}

void SpringReverb::processBlock (float* left, float* right, int numSamples) noexcept
{
    processSendReturn (nullptr, left, right, numSamples);
}

// left and right hold the dry signal on entry and dry plus wet on return. A null send feeds the
// tank the average of both channels, and a null right means mono.
void SpringReverb::processSendReturn (const float* send, float* left, float* right, int numSamples) noexcept
{
    if (left == nullptr || numSamples < 1) return;

    const bool on = enabled;
    const float mixNow = mix;
    bool active = false;
    // Switching off discards queued plucks, but a tank that is already running goes on below until
    // its tail has faded.
    if (! on) dropPendingPlucks();
    else active = pluckPending() || mixNow > kActiveMix || holdCounter > 0 || pluckLevel > kActivePluckLevel;

    if (! running)
    {
        if (! active) return;
        clearInternalState();
        running = true;
    }

    const float fadeTarget = on ? 1.0f : 0.0f;
    // Must come before the plucks are taken, since their hold time uses the decay time set here.
    updateDecayCoefficients (decay);
    if (on) takePendingPlucks();

    const float wetTarget = 0.56f * mixNow;
    const float d = dampAmount, a = dampCoefficient;
    const float G0 = loopGain[0], G1 = loopGain[1], G2 = loopGain[2];
    float peak = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float xL = left[i];
        const float xR = right != nullptr ? right[i] : xL;

        // Switching off fades only the feed. wetGain still follows the mix, so the sound already
        // in the springs rings out.
        inputFade = flushTiny (inputFade + (fadeTarget - inputFade) * smooth15ms);
        wetGain = flushTiny (wetGain + (wetTarget - wetGain) * smooth15ms);
        // While a pluck is held, pluckLevel opens within a few milliseconds so that it is heard
        // even at zero mix; afterwards it closes on the slower 15 ms smoother.
        if (holdCounter > 0)
        {
            --holdCounter;
            pluckLevel = flushTiny (pluckLevel + (fadeTarget - pluckLevel) * smooth1p2ms);
        }
        else
        {
            pluckLevel = flushTiny (pluckLevel - pluckLevel * smooth15ms);
        }

        float x = send != nullptr ? send[i] : 0.5f * (xL + xR);
        // One non-finite input sample would otherwise circulate in the springs for good.
        if (! std::isfinite (x)) x = 0.0f;

        const float b = body.active ? runBody() : 0.0f;
        float e[kSprings];
        for (int j = 0; j < kSprings; ++j)
            e[j] = exciters[(size_t) j].active ? runExciter (j) : 0.0f;

        // Input chain: DC block, two 3100 Hz poles, drive limit, two diffusers, pre-delay.
        const float u = inputFade * x;
        inputDcOutput = flushTiny (u - inputDcPreviousInput + inputDcPole * inputDcOutput);
        inputDcPreviousInput = u;
        inputLowPass1 = flushTiny (inputLowPass1 + (inputDcOutput - inputLowPass1) * inputLowPass);
        inputLowPass2 = flushTiny (inputLowPass2 + (inputLowPass1 - inputLowPass2) * inputLowPass);
        float diffused = softClip (inputLowPass2) * inputGain;
        diffused = diffuserB.process (diffuserA.process (diffused));
        int preDelayRead = preDelayIndex - preDelayLength;
        if (preDelayRead < 0) preDelayRead += preDelaySize;
        const float r = preDelay[(size_t) preDelayRead];
        // Written after the read above, at a ring position preDelayLength ahead of it, so the
        // delay is exactly that many samples.
        preDelay[(size_t) preDelayIndex] = diffused;
        if (++preDelayIndex == preDelaySize) preDelayIndex = 0;

        modulationPhase += modulationIncrement;
        if (modulationPhase >= 1.0) modulationPhase -= 1.0;
        const float angle = (float) (kTwoPi * modulationPhase);
        const float ms = std::sin (angle) * modulationDepth;
        const float mc = std::cos (angle) * modulationDepth;
        // Sine, cosine and inverted sine keep the three springs from drifting in step.
        const float modulation[kSprings] = { 1.1f * ms, 1.3f * mc, -0.9f * ms };

        float pick[kSprings], h[kSprings];
        for (int j = 0; j < kSprings; ++j)
        {
            SpringLine& line = springs[(size_t) j];
            const int N = line.size;
            int pickIndex = line.writeIndex - pickupTap[(size_t) j];
            if (pickIndex < 0) pickIndex += N;
            pick[j] = line.buffer[(size_t) pickIndex];

            // The fractional delay blends two neighbours: 1940.4 takes 0.6 of the sample 1940 back
            // and 0.4 of the one 1941 back, which is why i1 steps to the older side.
            const float delay = line.roundTrip + modulation[j];
            const int whole = (int) delay;
            const float frac = delay - (float) whole;
            int i0 = line.writeIndex - whole;
            if (i0 < 0) i0 += N;
            const int i1 = i0 == 0 ? N - 1 : i0 - 1;
            const float y = (1.0f - frac) * line.buffer[(size_t) i0] + frac * line.buffer[(size_t) i1];

            line.dampState = flushTiny (line.dampState + (y - line.dampState) * a);
            const float z = (1.0f - d) * y + d * line.dampState;
            // A DC blocker inside the loop keeps small offsets from building up over many passes.
            line.dcOutput = flushTiny (z - line.dcPreviousInput + springDcPole * line.dcOutput);
            line.dcPreviousInput = z;
            h[j] = line.dcOutput;
        }

        // Fixed orthogonal coupling of the three springs through the tank's frame.
        const float w0 = G0 * h[0], w1 = G1 * h[1], w2 = G2 * h[2];
        const float m[kSprings] = {
            0.9f * w0 - 0.25414f * w1 + 0.35414f * w2,
            0.35414f * w0 + 0.9f * w1 - 0.25414f * w2,
            -0.25414f * w0 + 0.35414f * w1 + 0.9f * w2,
        };

        // Writing happens in a second loop because the coupling needs the outputs of all three
        // springs from the same instant.
        for (int j = 0; j < kSprings; ++j)
        {
            SpringLine& line = springs[(size_t) j];
            float t = m[j] + r + e[j] + 0.34f * b;
            // The chirp stages run on each pass, so every further echo is more smeared than the
            // one before.
            for (AllPassStage& stage : line.chirp) t = stage.process (t);
            // The wire stretches less the harder it is driven.
            line.buffer[(size_t) line.writeIndex] = flushTiny (t / std::sqrt (1.0f + 0.18f * t * t));
            if (++line.writeIndex == line.size) line.writeIndex = 0;
        }

        // The two sides swap the weights of the second and third springs, which gives width, while
        // the first spring stays in the middle.
        const float rawL = 0.34f * pick[0] + 0.5f * pick[1] + 0.42f * pick[2] + 0.26f * h[1] + 0.22f * h[2] + 0.22f * b;
        const float rawR = 0.34f * pick[0] + 0.42f * pick[1] + 0.5f * pick[2] + 0.22f * h[1] + 0.26f * h[2] + 0.2f * b;
        const float raw[2] = { rawL, rawR };
        float out[2];
        for (int c = 0; c < 2; ++c)
        {
            outputLowPass1[(size_t) c] = flushTiny (outputLowPass1[(size_t) c] + (raw[c] - outputLowPass1[(size_t) c]) * outputLowPass);
            outputLowPass2[(size_t) c] = flushTiny (outputLowPass2[(size_t) c] + (outputLowPass1[(size_t) c] - outputLowPass2[(size_t) c]) * outputLowPass);
            const float q = outputLowPass2[(size_t) c];
            outputBass[(size_t) c] = flushTiny (outputBass[(size_t) c] + (q - outputBass[(size_t) c]) * outputBassLowPass);
            // Adding back 0.34 of the content below 360 Hz lifts the bass by up to a factor of
            // 1.34.
            out[c] = softClip (q + 0.34f * outputBass[(size_t) c]);
        }

        float g = wetGain;
        // The larger gain wins rather than the sum. At mix 0.25 the wet gain settles at 0.14 and a
        // pluck raises it to 0.32; at full mix it is already 0.56 and the pluck changes nothing.
        if (on && 0.32f * pluckLevel > g) g = 0.32f * pluckLevel;
        left[i] = xL + g * out[0];
        if (right != nullptr) right[i] = xR + g * out[1];
        peak = std::max (peak, std::max (std::abs (out[0]), std::abs (out[1])));
    }

    const float level = std::max (0.32f * pluckLevel, wetGain);
    // Two ways to be quiet: switched off with the feed faded and the tail inaudible, or mix and
    // pluck gains both closed, in which case the springs may still be moving unheard.
    const bool quiet = (! on && inputFade < kFadedOut && peak * level < kSilentLevel)
                       || (mixNow <= kActiveMix && level < kSilentLevel && holdCounter <= 0);
    if (! quiet)
    {
        quietSamples = 0;
        return;
    }
    // Compares before adding, so the count stops at the limit and cannot overflow. With a limit of
    // 441 and blocks of 256, the first gives 256 and the second reaches 441.
    quietSamples = numSamples >= quietHoldSamples - quietSamples ? quietHoldSamples : quietSamples + numSamples;
    if (quietSamples >= quietHoldSamples)
    {
        clearInternalState();
        running = false;
    }
}
} // namespace qrv
