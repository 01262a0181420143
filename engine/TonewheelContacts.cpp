#include "engine/TonewheelEngine.h"

#include "engine/VectorClones.h"
#include "engine/WheelTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qrv
{
namespace
{
// The lower manual's nominal closing order (ms before scaling), replacing the upper manual's
// 0.16 ms steps from 1' down to 16': its 2' spring touches first and its 16' last.
constexpr std::array<float, kNumManualContacts> kLowerNominalClosing { 1.4f, 1.12f, 0.84f, 0.56f, 0.28f, 0.0f, 0.2f, 0.4f, 0.6f };

// How much of the glissando's extra release delay each contact takes (16' .. 1').
constexpr std::array<float, kNumManualContacts> kReleaseGlissandoWeights { 1.0f, 0.9f, 0.85f, 0.55f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f };

constexpr int kMaxVelocityRun = 31;

float clamp01 (float v) { return std::clamp (v, 0.0f, 1.0f); }

// xorshift32 is linear over GF(2): the state kDrawJump steps ahead is the XOR of what each of its four bytes
// becomes alone in that many steps. A table lookup per byte jumps ahead in a few cycles, where the steps one by
// one form a chain of kDrawJump times six dependent operations.
constexpr int kDrawJump = 8;

struct DrawJumpTable
{
    std::uint32_t byte[4][256] {};
};

DrawJumpTable makeDrawJumpTable()
{
    DrawJumpTable table;
    for (int b = 0; b < 4; ++b)
        for (std::uint32_t v = 0; v < 256; ++v)
        {
            Xorshift32 rng { v << (8 * b) };
            for (int s = 0; s < kDrawJump; ++s) rng.next();
            table.byte[b][v] = rng.state;
        }
    return table;
}

// Built once at load time from the generator itself.
const DrawJumpTable kDrawJumpTable = makeDrawJumpTable();

// n draws of the generator, exactly as n calls of next() give them. The jump carries the state from one group of
// kDrawJump draws to the next, so each group's own steps hang off it and the groups overlap in the processor.
// Inline into its AVX caller: as a call of its own, the compiler left the upper AVX state dirty across it, and the
// switches between AVX and baseline code cost more than the draws.
inline void drawInOrder (Xorshift32& rng, std::uint32_t* out, int n)
{
    std::uint32_t x = rng.state;
    int k = 0;
    for (; k + kDrawJump <= n; k += kDrawJump)
    {
        const auto& t = kDrawJumpTable.byte;
        const std::uint32_t ahead = t[0][x & 255u] ^ t[1][(x >> 8) & 255u] ^ t[2][(x >> 16) & 255u] ^ t[3][x >> 24];
        Xorshift32 group { x };
        for (int s = 0; s < kDrawJump; ++s) out[k + s] = group.next();
        x = ahead;
    }
    rng.state = x;
    for (; k < n; ++k) out[k] = rng.next();
}

float powInt (float base, int n)
{
    float r = 1.0f;
    for (int i = 0; i < n; ++i) r *= base;
    return r;
}

// A glissando over the bass keys counts for more.
float glissandoBassWeight (int k, float belowScale, float belowOffset)
{
    return k < 36 ? belowOffset + belowScale * (float) k / 36.0f : 1.0f;
}

// A run's levels, level[k + 1] = target + (start - target) decay[k + 1] (the target alone without decay), and the
// wave they gate onto the tone and percussion buses. Called for every run of every moving contact.
QRV_AVX_CLONES void renderRunLevels (float* level, float start, float target, const float* decay, int count, float toneGain,
                                     float percussionGain, const float* wave, float* tone, float* percussion)
{
    level[0] = start;
    if (decay != nullptr)
    {
        const float distance = start - target;
        for (int k = 0; k < count; ++k)
        {
            const float l = target + distance * decay[k + 1];
            level[k + 1] = l;
            tone[k] += toneGain * l * wave[k];
        }
    }
    else
        for (int k = 0; k < count; ++k)
        {
            level[k + 1] = target;
            tone[k] += toneGain * target * wave[k];
        }
    if (percussion != nullptr && percussionGain != 0.0f)
        for (int k = 0; k < count; ++k) percussion[k] += percussionGain * level[k + 1] * wave[k];
}
} // namespace

float TonewheelEngine::hardStrike (float strength) const
{
    return clamp01 (clamp01 ((strength - 0.35f) / 0.65f) * velToClick / 0.65f);
}

void TonewheelEngine::triggerKeyContactAttack (ManualKeyState& key, int k, int velocity, Manual manual)
{
    const int m = manual == Manual::lower ? 1 : 0;
    const float fs = (float) sampleRate;

    // A firmer strike on a key that went down softly only changes its strength and bounce budget.
    if (key.keyDown && velocity > 2 && key.velocity <= 0.12f)
    {
        key.velocity = std::clamp ((float) velocity / 127.0f, 0.05f, 1.0f);
        key.extraBounces.fill (hardStrike (key.velocity) > 0.68f ? 1 : 0);
        return;
    }

    key.keyDown = true;
    key.sustained = false;

    // A run of identical velocities means the keyboard sends no real velocity.
    int& run = repeatedVelocityRun[(size_t) m];
    run = velocity == lastAttackVelocity[(size_t) m] ? std::min (run, kMaxVelocityRun - 1) + 1 : 0;
    lastAttackVelocity[(size_t) m] = velocity;
    velocityUnreliable = run > 1 || velocity < 3;

    if (waterfallAssistEnabled.load (std::memory_order_relaxed) && lastAttackKey[(size_t) m] >= 0)
    {
        const int distance = std::abs (k - lastAttackKey[(size_t) m]);
        const long window = std::max (1L, std::lround (0.015 * sampleRate));
        if ((distance == 1 || distance == 2) && samplesSinceAttack[(size_t) m] <= window)
            keyStrikeEnergy = clamp01 (keyStrikeEnergy + 0.28f * glissandoBassWeight (k, -0.25f, 1.25f));
    }
    lastAttackKey[(size_t) m] = k;
    samplesSinceAttack[(size_t) m] = 0;

    float s = 0.82f;
    if (velocity >= 3)
    {
        s = std::clamp ((float) velocity / 127.0f, 0.05f, 1.0f);
        if (velocityUnreliable) s = std::clamp (0.82f + 0.1f * (rngState.nextUnitByte() - 0.5f), 0.76f, 0.9f);
    }
    if (waterfallAssistEnabled.load (std::memory_order_relaxed)) s = std::max (s, 0.72f * keyStrikeEnergy);
    key.velocity = velocity < 3 && run < 2 ? 0.1f : s;

    // Harder strikes close the contacts faster; a glissando hurries the low springs.
    const float base = (1.1f * clickScrub + 0.45f) * (1.0f + velToClick * (std::min (1.18f - 0.58f * s, 1.18f) - 1.0f));
    const float glide = waterfallAssistEnabled.load (std::memory_order_relaxed) ? 1.0f - 0.55f * keyStrikeEnergy : 1.0f;

    std::array<float, kNumManualContacts> t {};
    for (int j = 0; j < kNumManualContacts; ++j)
    {
        const auto jj = (size_t) j;
        const float r = rngState.nextUnitByte();
        float offset = contactTimingOffsets[(size_t) k][jj];
        if (m == 1) offset += kLowerNominalClosing[jj] - (float) (8 - j) * 0.16f;
        t[jj] = base * (offset + 0.15f * r) * (j < 4 ? glide : 1.0f);
    }

    // Time runs from the first contact that sounds, so a key speaks at once whatever is drawn.
    const auto& gains = m == 1 ? lowerRegistrationGains : upperRegistrationGains;
    float t0 = 1000.0f;
    for (int j = 0; j < kNumManualContacts; ++j)
    {
        const bool percussionTap = m == 0 && percussionEnabled && ((j == 3 && ! percussionThird) || (j == 4 && percussionThird));
        if (gains[(size_t) j] > 0.0f || percussionTap) t0 = std::min (t0, t[(size_t) j]);
    }
    if (t0 >= 999.0f) t0 = 0.0f;

    const std::uint8_t bounces = hardStrike (s) > 0.68f ? 1 : 0;
    for (int j = 0; j < kNumManualContacts; ++j)
    {
        const auto jj = (size_t) j;
        key.contactCountdown[jj] = (int) std::max (0L, std::lround (std::max (t[jj] - t0, 0.0f) * 0.001f * fs));
        key.contactState[jj] = contactPending;
        key.extraBounces[jj] = bounces;
        key.bounceCount[jj] = 0;
        key.contactLevel[jj] = std::max (0.0f, key.contactLevel[jj] * 0.82f);
    }
}

void TonewheelEngine::triggerKeyContactRelease (ManualKeyState& key, int k)
{
    key.keyDown = false;
    key.sustained = false;
    const float fs = (float) sampleRate;
    const float glissandoDelayMs = waterfallAssistEnabled.load (std::memory_order_relaxed) ? 2.2f * glissandoBassWeight (k, -0.35f, 1.35f) * keyStrikeEnergy : 0.0f;

    for (int j = 0; j < kNumManualContacts; ++j)
    {
        const auto jj = (size_t) j;
        const auto state = key.contactState[jj];
        if (state == contactPending)
        {
            // Not yet touching: the spring still travels, but no further than the key lets it.
            const int latest = (int) std::max (0L, std::lround (fs * (float) (8 - j) * 0.0001f));
            key.contactCountdown[jj] = std::min (key.contactCountdown[jj], latest);
        }
        else if ((state == contactOpen && key.contactLevel[jj] > 0.0f) || state >= contactScrub)
        {
            const float r = rngState.nextUnitByte();
            const float ms = 0.18f * r + 0.16f * (float) j + kReleaseGlissandoWeights[jj] * glissandoDelayMs;
            key.contactState[jj] = contactReleasePending;
            key.contactCountdown[jj] = (int) std::max (0L, std::lround (ms * 0.001f * fs));
        }
    }
}

float TonewheelEngine::stepSingleContactSample (ManualKeyState& key, [[maybe_unused]] int k, int j, float& noise, const ContactStepConsts& c, float hardness, float spread)
{
    const auto jj = (size_t) j;
    auto& state = key.contactState[jj];
    int& countdown = key.contactCountdown[jj];
    float level = key.contactLevel[jj];
    const bool held = key.keyDown || key.sustained;
    const auto samples = [&c] (double ms, int minimum) { return std::max (minimum, (int) std::lround (ms * 0.001 * c.sampleRate)); };
    noise = 0.0f;

    switch (state)
    {
        case contactOpen:
            level = 0.0f;
            break;

        case contactPending:
            level = dsp::flushTiny (level - c.release * level);
            if (countdown > 0) { --countdown; break; }
            state = contactFirstTouch;
            countdown = samples ((0.25 * spread + 0.35) * c.timeScale, 3);
            level += c.attack * (1.0f - level);
            noise = 0.65f;
            break;

        case contactFirstTouch:
            level += c.attack * (1.0f - level);
            noise = 0.95f;
            if (keyClickLevel <= 0.01f)
            {
                // Without click the contact closes cleanly, no bounce.
                if (level >= 0.995f)
                {
                    if (held) { state = contactMade; level = 1.0f; }
                    else { state = contactReleasePending; countdown = samples (0.44 * j + 4.0, 1); }
                }
                break;
            }
            if (countdown > 0) { --countdown; break; }
            state = contactBounceOpen;
            countdown = samples (c.timeScale * (1.0 + 0.25 * hardness) * (0.75 + 0.25 * key.velocity) * (0.28 + 0.22 * spread), 2);
            break;

        case contactBounceOpen:
        {
            const float open = std::max (0.52f, 0.82f - 0.26f * keyClickLevel - 0.14f * hardness * powInt (0.7f, key.bounceCount[jj]));
            level += c.bounce * (open - level);
            noise = 0.88f;
            if (countdown > 0) { --countdown; break; }
            state = contactReclose;
            countdown = samples (powInt (0.8f, key.bounceCount[jj]) * (0.4 + 0.3 * (1.0 - spread)) * c.timeScale, 3);
            break;
        }

        case contactReclose:
            level += c.attack * (1.0f - level);
            noise = 0.78f;
            if (countdown > 0) { --countdown; break; }
            if (key.extraBounces[jj] > 0)
            {
                --key.extraBounces[jj];
                ++key.bounceCount[jj];
                state = contactBounceOpen;
                countdown = samples (powInt (0.8f, key.bounceCount[jj]) * (0.28 + 0.22 * spread) * c.timeScale, 2);
            }
            else
            {
                state = contactSettle;
                countdown = samples ((0.25 + 0.2 * spread) * c.timeScale, 2);
            }
            break;

        case contactSettle:
            level += c.bounce * (std::max (0.76f, 0.9f - 0.14f * keyClickLevel) - level);
            noise = 0.64f;
            if (countdown > 0) { --countdown; break; }
            if (held) { state = contactScrub; countdown = samples ((5.6 + 2.4 * spread) * c.timeScale, 8); }
            else { state = contactReleasePending; countdown = samples (0.35 * j + 5.5, 1); }
            break;

        case contactScrub:
        {
            level += c.attack * (1.0f - level);
            const float u = clamp01 ((float) countdown / (float) c.settleSamples);
            noise = u * 0.68f * (0.45f + 0.55f * u);
            if (countdown > 0) { --countdown; break; }
            if (! held) { state = contactReleasePending; countdown = samples (0.35 * j + 1.5, 1); }
            else if (level >= 0.995f) { state = contactMade; level = 1.0f; }
            break;
        }

        case contactMade:
            level = 1.0f;
            break;

        case contactReleasePending:
            level += c.attack * (1.0f - level);
            if (countdown > 0) { --countdown; break; }
            state = contactBreaking;
            countdown = samples ((2.2 + 1.1 * spread) * c.timeScale, 6);
            noise = 0.42f * level * c.releaseNoise;
            level -= c.release * level;
            break;

        case contactBreaking:
        default:
        {
            const float old = level;
            level -= c.release * level;
            if (countdown > 0)
            {
                noise = 0.38f * c.releaseNoise * (level + 0.2f * old);
                --countdown;
            }
            if (level <= kContactSilent) { state = contactOpen; level = 0.0f; }
            break;
        }
    }
    key.contactLevel[jj] = level;
    return level;
}

int TonewheelEngine::contactRun (const ManualKeyState& key, int j, int available, const ContactDecayTables& t, ContactRun& run) const
{
    // The samples from now on that only repeat the state's per-sample rule: the countdown runs and no
    // transition is due. The sample that ends them is stepped on its own.
    const auto jj = (size_t) j;
    const int countdown = key.contactCountdown[jj];
    const float level = key.contactLevel[jj];
    run.decay = nullptr;
    switch (key.contactState[jj])
    {
        case contactOpen: run.target = 0.0f; return available;
        case contactMade: run.target = 1.0f; return available;
        case contactPending: run.target = 0.0f; run.decay = t.release.data(); run.noise = 0.0f; break;
        case contactFirstTouch:
            if (keyClickLevel <= 0.01f) return 0; // closes on a level threshold: stepped sample by sample
            run.target = 1.0f; run.decay = t.attack.data(); run.noise = 0.95f;
            break;
        case contactBounceOpen:
            run.target = std::max (0.52f, 0.82f - 0.26f * keyClickLevel - 0.14f * hardStrike (key.velocity) * powInt (0.7f, key.bounceCount[jj]));
            run.decay = t.bounce.data(); run.noise = 0.88f;
            break;
        case contactReclose: run.target = 1.0f; run.decay = t.attack.data(); run.noise = 0.78f; break;
        case contactSettle: run.target = std::max (0.76f, 0.9f - 0.14f * keyClickLevel); run.decay = t.bounce.data(); run.noise = 0.64f; break;
        case contactScrub: run.target = 1.0f; run.decay = t.attack.data(); run.noise = -1.0f; break;
        case contactReleasePending: run.target = 1.0f; run.decay = t.attack.data(); run.noise = 0.0f; break;
        default:
        {
            // Breaking: runs while the level stays above the point where the contact opens.
            run.target = 0.0f; run.decay = t.release.data(); run.noise = -1.0f;
            int k = 0;
            while (k < available && level * t.release[(size_t) k + 1] > kContactSilent) ++k;
            return k;
        }
    }
    return std::min (countdown, available);
}

void TonewheelEngine::renderContactChunk (MovingContact& mc, const ContactStepConsts& c, const ContactDecayTables& t, const float* wave,
                                          float* tone, float* percussion, float* click, int len)
{
    ManualKeyState& key = *mc.key;
    const auto j = (size_t) mc.contact;
    const bool clicks = mc.clickGain > 0.000001f;
    const ContactClickSetup clickSetup { mc.clickGain, mc.clickThump };
    const float settleScale = 1.0f / (float) c.settleSamples;

    for (int i = 0; i < len;)
    {
        ContactRun run;
        const int count = contactRun (key, mc.contact, len - i, t, run);
        if (count == 0)
        {
            const float old = key.contactLevel[j];
            float noise = 0.0f;
            const float level = stepSingleContactSample (key, mc.keyIndex, mc.contact, noise, c, mc.hardness, mc.spread);
            tone[i] += mc.toneGain * level * wave[i];
            if (percussion != nullptr) percussion[i] += mc.percussionGain * level * wave[i];
            if (clicks) click[i] += contactClickSample (clickSlice, clickSetup, key.contactState[j], noise, old, level, wave[i], rngState, clickRawPeak);
            ++i;
            continue;
        }

        // Closed form of "toward target by a fixed coefficient": level_k = target + (level - target) decay[k + 1].
        // The levels go to scratch once; the tone, percussion and click passes all read them.
        const float start = key.contactLevel[j];
        float* const levels = clickRun.level.data();
        renderRunLevels (levels, start, run.target, run.decay, count, mc.toneGain, mc.percussionGain, wave + i, tone + i,
                         percussion != nullptr ? percussion + i : nullptr);

        const auto state = key.contactState[j];
        int& countdown = key.contactCountdown[j];
        // Only samples with contact noise can click (the click model skips the others without a noise draw).
        if (clicks && clickSlice.active && (run.noise > 0.0f || state == contactScrub || state == contactBreaking))
        {
            // The passes pay a fixed cost per run that short slices (many MIDI events) would pay again and again.
            if (count < kShortClickRun) renderShortRunClicks (clickSetup, state, run, countdown, c.releaseNoise, settleScale, wave + i, click + i, count);
            else renderRunClicks (clickSetup, state, run, countdown, c.releaseNoise, settleScale, wave + i, click + i, count);
        }

        if (state != contactOpen && state != contactMade) countdown = std::max (0, countdown - count);
        key.contactLevel[j] = state == contactPending ? dsp::flushTiny (levels[count]) : levels[count];
        i += count;
    }
}

// A short run's clicks sample by sample: the same noise and draws as the passes below, in the same order.
void TonewheelEngine::renderShortRunClicks (const ContactClickSetup& setup, int state, const ContactRun& run, int countdownStart,
                                            float releaseNoise, float settleScale, const float* wave, float* click, int count)
{
    const float* const level = clickRun.level.data();
    // Locals, not members: the click bus writes could alias them and force a reload every sample.
    const ClickSliceConstants sliceConstants = clickSlice;
    Xorshift32 rng = rngState;
    float rawPeak = clickRawPeak;
    for (int k = 0; k < count; ++k)
    {
        const int countdown = countdownStart - k;
        float noise = run.noise;
        if (state == contactScrub)
        {
            const float u = std::clamp ((float) countdown * settleScale, 0.0f, 1.0f);
            noise = u * 0.68f * (0.45f + 0.55f * u);
        }
        else if (state == contactBreaking)
        {
            noise = countdown > 0 ? 0.38f * releaseNoise * (level[k + 1] + 0.2f * level[k]) : 0.0f;
        }
        click[k] += contactClickSample (sliceConstants, setup, state, noise, level[k], level[k + 1], wave[k], rng, rawPeak);
    }
    rngState = rng;
    clickRawPeak = rawPeak;
}

// A run's clicks in passes: the noise of every sample, then the generator's draws alone and in order for the
// samples that click, then the clicks and their peak. Only the draws form a serial chain; the passes around them
// vectorise, and each sample still computes exactly what contactClickSample computes, in the same order.
QRV_AVX_CLONES void TonewheelEngine::renderRunClicks (const ContactClickSetup& setup, int state, const ContactRun& run, int countdownStart,
                                                      float releaseNoise, float settleScale, const float* wave, float* click, int count)
{
    const float* const level = clickRun.level.data();
    float* const noise = clickRun.noise.data();
    std::uint32_t* const draw = clickRun.draw.data();

    // The noise of a scrub or a breaking contact changes form where its countdown crosses a bound; the loops split
    // there instead of choosing per sample, since a choice between float results keeps a loop from vectorising.
    if (state == contactScrub)
    {
        // u = clamp (countdown / settle, 0, 1): 1 while above the settle time, 0 past the end of the countdown.
        const int end = std::min (count, std::max (0, countdownStart + 1));
        int k = 0;
        for (; k < end && 1.0f < (float) (countdownStart - k) * settleScale; ++k) {}
        std::fill (noise, noise + k, 1.0f * 0.68f * (0.45f + 0.55f * 1.0f));
        for (; k < end; ++k)
        {
            const float u = (float) (countdownStart - k) * settleScale;
            noise[k] = u * 0.68f * (0.45f + 0.55f * u);
        }
        std::fill (noise + end, noise + count, 0.0f);
    }
    else if (state == contactBreaking)
    {
        const int end = std::min (count, std::max (0, countdownStart));
        for (int k = 0; k < end; ++k) noise[k] = 0.38f * releaseNoise * (level[k + 1] + 0.2f * level[k]);
        std::fill (noise + end, noise + count, 0.0f);
    }
    else
        std::fill (noise, noise + count, run.noise);

    // The draws in order, then spread over the samples that click (the others keep stale draws they never use).
    // Walking back, once the draws left equal the samples left every one of those samples clicks.
    // A constant noise clicks on every sample or on none; only a scrub's or a break's noise needs counting.
    int draws = run.noise > kClickNoiseSilent ? count : 0;
    if (state == contactScrub || state == contactBreaking)
    {
        draws = 0;
        for (int k = 0; k < count; ++k) draws += noise[k] > kClickNoiseSilent ? 1 : 0;
    }
    drawInOrder (rngState, draw, draws);
    for (int k = count - 1, d = draws - 1; k > d; --k)
        if (noise[k] > kClickNoiseSilent) draw[k] = draw[d--];

    const bool breaking = state == contactBreaking;
    const float sign = breaking ? clickSlice.breakSign : 1.0f;
    const float deltaScale = breaking ? clickSlice.releaseFactor : 1.0f; // times 1 is exact, and keeps the product out of a branch
    const float motor = clickSlice.motor, colour = clickSlice.colour;
    const ContactClickSetup gains = setup; // a local copy: the stores below could alias the caller's

    // The draws become noise in a pass of their own: its integer steps would hold the float pass to 128-bit AVX.
    float* const random = clickRun.random.data();
    for (int k = 0; k < count; ++k) random[k] = contactNoiseOfDraw (draw[k]);

    // Every sample's click is computed whether it sounds or not: computed only where it sounds, the formula would
    // sit behind a branch, and a branch around float arithmetic keeps the loop from vectorising. A sample without
    // noise adds -0, which leaves the bus exactly as it was.
    float* const value = clickRun.click.data();
    float* const peak = clickRun.peak.data();
    for (int k = 0; k < count; ++k)
    {
        const float change = level[k + 1] - level[k];
        const float delta = (breaking ? std::abs (change) : change) * deltaScale;
        const float c = contactClickOfNoise (random[k], sign, delta, noise[k], wave[k], motor, colour, gains);
        peak[k] = 2.5f * std::abs (c);
        value[k] = noise[k] > kClickNoiseSilent ? c : -0.0f;
    }

    // The peak is taken on the bit patterns: non-negative floats order as their values, and an integer max
    // vectorises where a float max that must honour NaN cannot. A NaN click is skipped, as std::max skips it.
    std::int32_t peakBits = 0;
    for (int k = 0; k < count; ++k)
    {
        click[k] += value[k];
        std::int32_t bits;
        std::memcpy (&bits, &peak[k], sizeof bits);
        peakBits = std::max (peakBits, ((noise[k] > kClickNoiseSilent) & (peak[k] == peak[k])) ? bits : 0);
    }
    float largest;
    std::memcpy (&largest, &peakBits, sizeof largest);
    clickRawPeak = std::max (clickRawPeak, largest);
}

void TonewheelEngine::renderMovingContacts (float* percussionOut, int n)
{
    ContactStepConsts consts;
    consts.attack = std::clamp (contactCoef * (2.6f * keyClickLevel + 4.2f), 0.22f, 0.58f);
    consts.bounce = std::clamp (contactCoef * (2.0f * keyClickLevel + 3.2f), 0.18f, 0.45f);
    consts.release = 1.05f * crossfadeCoef;
    consts.timeScale = 1.1 * clickScrub + 0.45;
    consts.releaseNoise = clickRelease / 0.55f;
    consts.settleSamples = std::max (1, (int) (consts.timeScale * 0.0068 * sampleRate));
    consts.sampleRate = sampleRate;

    const int tapContact = percussionThird ? 4 : 3;
    const bool upperSilent = std::all_of (slice.upperEffective.begin(), slice.upperEffective.end(), [] (float e) { return e <= 0.0f; });

    // The contacts that move are fixed at the slice start: one that closes mid-slice keeps
    // sounding from here until the slice ends, then hands over to the steady sum.
    numMovingContacts = 0;
    std::array<bool, kNumWheels> wheelNeeded {};
    auto& groupStart = movingGroupStart;
    for (int g = 0; g < numMovingKeys; ++g)
    {
        groupStart[(size_t) g] = numMovingContacts;
        const MovingKey entry = movingKeys[(size_t) g];
        const int k = entry.key;
        const bool lower = entry.manual == 1, audition = entry.manual == 2;
        ManualKeyState& key = lower ? lowerKeys[(size_t) k] : audition ? auditionKeys[(size_t) k] : upperKeys[(size_t) k];
        const auto& wheels = lower ? keyToWheelLower[(size_t) k] : keyToWheelUpper[(size_t) k];
        const auto& tapers = lower ? keyTaperGainLower[(size_t) k] : keyTaperGainUpper[(size_t) k];
        const auto& effective = lower ? slice.lowerEffective : slice.upperEffective;
        const float hardness = hardStrike (key.velocity);

        for (int j = 0; j < kNumManualContacts; ++j)
        {
            const auto jj = (size_t) j;
            const auto state = key.contactState[jj];
            if (state == contactOpen || state == contactMade) continue;
            const int w = wheels[jj];
            const float taper = tapers[jj];
            const float e = audition && upperSilent ? 0.68f : effective[jj];
            const float drive = taper * e;

            MovingContact& mc = movingContacts[(size_t) numMovingContacts++];
            mc.key = &key;
            mc.keyIndex = (std::uint8_t) k;
            mc.contact = (std::uint8_t) j;
            mc.manual = entry.manual;
            mc.wheel = (std::uint8_t) w;
            mc.toneGain = audition ? 0.0f
                                   : drive / (1.0f + wheelLoadingDepth (w) * std::max (wheelSteadySum[(size_t) w] + drive, drive)) * wheelLevel[(size_t) w];
            mc.percussionGain = entry.manual == 0 && j == tapContact ? movingTapPercussionGain (key, k, w, taper) : 0.0f;
            mc.hardness = hardness;
            mc.spread = (float) ((5 * j + 3 * k) % 16) / 15.0f;
            const ContactClickSetup click = contactClickSetup (w, j, taper, e);
            mc.clickGain = click.gain;
            mc.clickThump = click.thump;
            wheelNeeded[(size_t) w] = true;
        }
    }
    groupStart[(size_t) numMovingKeys] = numMovingContacts;
    if (numMovingContacts == 0) return;

    // The contacts play the same wave as the steady sum, from each wheel's phase at the slice start,
    // with the harmonics of the bare wheel and the motor's level capped at synchronous speed.
    const float motor = std::clamp (motorSpeedRatio, 0.0f, 1.0f);
    auto& harmonics = movingHarmonics;
    for (int w = 0; w < kNumWheels; ++w)
        if (wheelNeeded[(size_t) w]) harmonics[(size_t) w] = wheelHarmonics (w, wheelWarmthHarmonics);

    // The powers of the three coefficients, rebuilt only when a coefficient changes (they follow the click
    // settings and the sample rate, not the slice).
    ContactDecayTables& decay = movingDecay;
    const std::array<float, 3> coefficients { consts.attack, consts.bounce, consts.release };
    if (coefficients != movingDecayCoefficients)
    {
        movingDecayCoefficients = coefficients;
        for (auto [table, coefficient] : { std::pair { &decay.attack, consts.attack }, std::pair { &decay.bounce, consts.bounce }, std::pair { &decay.release, consts.release } })
        {
            float p = 1.0f;
            for (auto& power : *table)
            {
                power = p;
                p *= 1.0f - coefficient;
                if (p < 1.0e-30f) p = 0.0f;
            }
        }
    }

    for (int start = 0; start < n; start += kMovingChunk)
    {
        const int len = std::min (kMovingChunk, n - start);
        for (int w = 0; w < kNumWheels; ++w)
        {
            if (! wheelNeeded[(size_t) w]) continue;
            const double dp = wheelSliceIncrement[(size_t) w];
            renderWheelWave (movingWave[(size_t) w].data(), len, wheelSliceStartPhase[(size_t) w] + start * dp, dp, harmonics[(size_t) w], motor);
        }

        for (int g = 0; g < numMovingKeys; ++g)
        {
            const bool lower = movingKeys[(size_t) g].manual == 1;
            float* tone = (lower ? lowerToneBus.data() : upperToneBus.data()) + start;
            float* click = (lower ? lowerClickBus.data() : upperClickBus.data()) + start;
            float* percussion = percussionOut != nullptr ? percussionOut + start : nullptr;
            for (int m = groupStart[(size_t) g]; m < groupStart[(size_t) g + 1]; ++m)
            {
                MovingContact& mc = movingContacts[(size_t) m];
                renderContactChunk (mc, consts, decay, movingWave[mc.wheel].data(), tone, percussion, click, len);
            }
        }
    }

    for (int m = 0; m < numMovingContacts; ++m)
    {
        const MovingContact& mc = movingContacts[(size_t) m];
        if (mc.manual == 2) continue;
        const auto w = (size_t) mc.wheel;
        if (mc.key->contactLevel[mc.contact] > 0.0f && ! wheelCounted[w])
        {
            wheelCounted[w] = true;
            ++countedWheels;
        }
        // A contact that is now made joins the steady sum: its gain moves into the wheel's amplitude.
        if (mc.key->contactState[mc.contact] == contactMade)
        {
            (mc.manual == 1 ? lowerWheelAmplitude : upperWheelAmplitude)[w] += mc.toneGain;
            percussionWheelAmplitude[w] += mc.percussionGain;
        }
    }
}
} // namespace qrv
