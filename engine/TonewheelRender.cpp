/*
 * Turns the held keys, pedals and registration into audio, one short slice at a time. A slice
 * first reduces all contacts to one target level per wheel and output bus. It then advances every
 * wheel's phase, renders the wheels that sound and adds their waves into the buses, and finally
 * shapes and mixes these. The steps share the slice state, the wheel targets, the smoothed wheel
 * amplitudes and the list of moving keys, so each step relies on what the ones before it left
 * there. Contacts at rest are summed per wheel, while contacts still in motion are listed by key
 * and handled separately.
 */
#include "engine/TonewheelEngine.h"

#include "engine/VectorClones.h"
#include "engine/VoicingPresets.h"
#include "engine/WheelTables.h"

#include <algorithm>
#include <cmath>

namespace qrv
{
namespace
{
constexpr int kOneFootContact = 8;
// Ceiling for the counters of samples since an attack: they stop here, so a long pause cannot
// overflow an int.
constexpr int kMaxSamplesSinceAttack = 441000;
constexpr float kPedalSilent = 0.00001f;
constexpr float kAmplitudeSilent = 0.000001f;
constexpr float kChargeEmpty = 0.00001f;
constexpr float kActiveAmplitude = 0.00001f;
constexpr int kPlayingKeyBits = kNumPlayingKeys;

float clamp01 (float v) { return std::clamp (v, 0.0f, 1.0f); }

// Both scans run over every key of every manual each slice; they test all nine contacts without an early exit
// so that the loop has no branch to mispredict.
bool anyContactNotOpen (const TonewheelEngine::ManualKeyState& key)
{
    // OR-ing the states gives zero only when all contacts are open, and that holds only while
    // contactOpen is the value 0.
    static_assert (TonewheelEngine::contactOpen == 0);
    std::uint8_t any = 0;
    for (std::uint8_t s : key.contactState) any |= s;
    return any != 0;
}

bool anyContactMoving (const TonewheelEngine::ManualKeyState& key)
{
    bool moving = false;
    // Open and made are the two resting states; any other state means that the contact is on its
    // way and its key belongs in movingKeys.
    for (std::uint8_t s : key.contactState) moving |= s != TonewheelEngine::contactOpen && s != TonewheelEngine::contactMade;
    return moving;
}

// Bit of the 61-key keyboard that shows each engine key (folded by octaves into MIDI 36..96).
constexpr std::array<std::uint64_t, kNumEngineKeys> kKeyboardBit = [] {
    std::array<std::uint64_t, kNumEngineKeys> bits {};
    for (int k = 0; k < kNumEngineKeys; ++k)
    {
        // Folding by octaves keeps the note name: MIDI 35 shows as 47 and MIDI 97 as 85. The 61
        // positions fit one 64-bit mask, and two engine keys an octave apart may share a bit,
        // which is harmless because the masks are only OR-ed.
        int note = k + kLowestEngineNote;
        while (note < kFirstPlayingNote) note += 12;
        while (note > kFirstPlayingNote + kPlayingKeyBits - 1) note -= 12;
        bits[(size_t) k] = std::uint64_t { 1 } << (note - kFirstPlayingNote);
    }
    return bits;
}();

// Bit of the 61-key keyboard for each engine key inside MIDI 36..96, none for the keys beyond it.
constexpr std::array<std::uint64_t, kNumEngineKeys> kPlayingKeyBit = [] {
    std::array<std::uint64_t, kNumEngineKeys> bits {};
    for (int k = 0; k < kNumEngineKeys; ++k)
    {
        const int note = k + kLowestEngineNote;
        // A key outside the range keeps the mask 0, so scanKeys can OR it in without a test of its
        // own.
        if (note >= kFirstPlayingNote && note < kFirstPlayingNote + kPlayingKeyBits)
            bits[(size_t) k] = std::uint64_t { 1 } << (note - kFirstPlayingNote);
    }
    return bits;
}();

template <typename T>
QRV_LANES_INLINE T wrapPhase (T phase)
{
    // Taking off whole turns also handles negative phases. For a tiny negative phase the floor is
    // -1, and adding a full turn can round to exactly 2 pi; the second step brings that back to 0,
    // so the result stays below 2 pi.
    phase -= dsp::kTwoPi * floorOf (phase * (1.0 / dsp::kTwoPi));
    return phase >= dsp::kTwoPi ? phase - dsp::kTwoPi : phase;
}

// A wheel's gear-train wander shrinks by an octave with each octave of the wheel, up to the seventh.
constexpr std::array<double, kNumWheels> kWanderDivisor = [] {
    std::array<double, kNumWheels> d {};
    // The divisor runs from 1 in the lowest octave to 64 from the seventh octave up.
    for (int i = 0; i < kNumWheels; ++i) d[(size_t) i] = (double) (1 << std::min (wheelOctave (i), 6));
    return d;
}();
} // namespace

// Splits a block of any length into slices of at most kMaxEngineSubBlock samples and moves the
// output pointers along; a null output stays null in each slice. Keys and registration are read
// again for every slice, so the slice length sets how finely the targets can follow them.
void TonewheelEngine::renderBlock (float* vibratoOut, float* dryOut, float* percussionOut, int numSamples, bool testTone)
{
    if (numSamples <= 0) return;
    // The flag is cleared before the rebuild, not after it: a change that arrives during the
    // rebuild sets it again and is picked up by the next block. The early return above leaves the
    // flag alone, so an empty call loses no request.
    if (keyMatrixDirty.exchange (false)) rebuildKeyToWheelMatrix();
    for (int done = 0; done < numSamples;)
    {
        const int n = std::min (kMaxEngineSubBlock, numSamples - done);
        renderSubBlock (vibratoOut != nullptr ? vibratoOut + done : nullptr,
                        dryOut != nullptr ? dryOut + done : nullptr,
                        percussionOut != nullptr ? percussionOut + done : nullptr,
                        n, testTone);
        done += n;
    }
}

// Runs the whole chain for one slice. The order matters: scanKeys supplies the key counts for
// computeRegistration, whose effective gains weight the contacts, and the completed contact sums
// become levels before renderWheels reads them. The percussion bus is shaped only after the wheels
// and the moving contacts have been added to it.
void TonewheelEngine::renderSubBlock (float* vibratoOut, float* dryOut, float* percussionOut, int n, bool testTone)
{
    n = std::min (n, kMaxEngineSubBlock);
    if (n <= 0) return;

    drainAuditionQueue();
    takeWheelVoicing();

    for (auto& s : samplesSinceAttack) s = std::min (s + n, kMaxSamplesSinceAttack);
    // Decays with a time constant of 38 ms whatever the slice length: 48 samples at 48 kHz are 1
    // ms and keep exp (-1 / 38), about 0.974 of the energy.
    keyStrikeEnergy = dsp::flushTiny (keyStrikeEnergy * (float) std::exp (-n / (0.038 * sampleRate)));
    // The wheel passes add into the outputs and buses, so whatever the caller or the last slice
    // left there must go first.
    for (float* out : { vibratoOut, dryOut, percussionOut })
        if (out != nullptr) std::fill (out, out + n, 0.0f);
    for (auto* bus : { &upperToneBus, &lowerToneBus, &upperClickBus, &lowerClickBus })
        std::fill (bus->begin(), bus->begin() + n, 0.0f);
    setTestTone (testTone);
    upperWheelTarget.fill (0.0f);
    lowerWheelTarget.fill (0.0f);
    pedalWheelTarget.fill (0.0f);
    percussionWheelTarget.fill (0.0f);

    // Must be set before scanKeys, which builds a fresh slice state and carries over only this
    // value. Pedals get wheel targets of their own only when there is a dry output, the lower
    // manual has vibrato and the option is on; otherwise they join the lower manual's targets.
    slice.pedalsDry = dryOut != nullptr && lowerVibratoEnabled && pedalDryMod;
    scanKeys (testToneActive);
    computeRegistration();
    collectSteadyContacts (testToneActive);
    drivePedals (n);
    collectAuditionKeys();
    applyLeakageAndHum (slice.upperActiveKeys + slice.lowerActiveKeys + slice.soundingPedalKeys);
    computeWheelLevels();
    // Until here percussionWheelTarget holds plain sums of taper gains; this call turns them into
    // levels. It needs the wheel levels from the line above and the key count from scanKeys. The
    // conversion is not linear, so it has to wait for the finished sum: a sum of 1 gives a tap
    // gain of about 0.74, a sum of 2 about 1.67.
    updatePercussionWheelTargets();
    applyWheelLoading();
    advanceShaftModulators (n);
    renderWheels (dryOut, percussionOut, n);
    prepareClickSlice();
    renderMovingContacts (percussionOut, n);

    activeKeyCount = slice.upperActiveKeys + slice.lowerActiveKeys + slice.soundingPedalKeys;
    activeWheelCount = std::min (kNumWheels, countedWheels);

    processPercussionBus (percussionOut, n);
    if (vibratoOut != nullptr) renderFinalMix (vibratoOut, dryOut, n);
    updateKeyClickMeter (n);
}

// Counts keys once per slice, for the rest of the engine through slice and percussionKeyCount and
// for other readers through the atomic masks. The counts build up in a local state that replaces
// slice at the end, so nothing carries over from the last slice except pedalsDry.
void TonewheelEngine::scanKeys (bool testTone)
{
    const int tapContact = percussionThird ? 4 : 3;
    SliceState s;
    s.pedalsDry = slice.pedalsDry;
    s.testTone = testTone;
    std::uint64_t upperMask = 0, lowerMask = 0, auditionMask = 0, upperPlaying = 0, lowerPlaying = 0;
    int upperHeld = 0;
    int tapKeys = 0;

    for (int k = 0; k < kNumEngineKeys; ++k)
    {
        const auto key = (size_t) k;
        const ManualKeyState& upper = upperKeys[key];
        const ManualKeyState& lower = lowerKeys[key];
        const ManualKeyState& pedal = pedalKeys[key];
        const bool upperHeldNow = upper.keyDown || upper.sustained;
        const bool lowerHeldNow = lower.keyDown || lower.sustained;
        if (upperHeldNow) upperMask |= kKeyboardBit[key];
        if (lowerHeldNow) lowerMask |= kKeyboardBit[key];
        if (upperHeldNow) upperPlaying |= kPlayingKeyBit[key];
        if (lowerHeldNow) lowerPlaying |= kPlayingKeyBit[key];
        if (auditionKeys[key].keyDown) auditionMask |= kKeyboardBit[key];
        if (anyContactNotOpen (upper)) ++s.upperActiveKeys;
        if (anyContactNotOpen (lower)) ++s.lowerActiveKeys;
        if (pedal.keyDown || pedal.sustained || pedal.contactLevel[0] > kContactSilent || pedal.contactLevel[1] > kContactSilent)
            ++s.soundingPedalKeys;
        if (upperHeldNow) ++upperHeld;
        // These keys hold the percussion keyer even after the last key is up: processPercussionBus
        // recharges only when this count and upperHeldKeys are both zero. The level test leaves
        // out a contact that has barely begun to sound.
        if (upper.contactState[kOneFootContact] > contactPending && upper.contactLevel[kOneFootContact] > 0.25f) ++s.upperOneFootMadeKeys;
        // Counts the keys that load the percussion bus; percussionTapScale lowers each tap by it.
        // Three keys give 1 / (1 + 0.06 * 2), about 0.89.
        if ((upperHeldNow || (testTone && k == kTestToneKey)) && upper.contactState[(size_t) tapContact] > contactPending) ++tapKeys;
    }
    // The test tone counts as a held upper key, so the percussion charge runs down under it
    // instead of recharging.
    s.upperHeldKeys = upperHeld + (testTone ? 1 : 0);
    percussionKeyCount = tapKeys;

    upperKeyMask.store (upperMask, std::memory_order_relaxed);
    lowerKeyMask.store (lowerMask, std::memory_order_relaxed);
    auditionKeyMask.store (auditionMask, std::memory_order_relaxed);
    upperPlayingKeyMask.store (upperPlaying, std::memory_order_relaxed);
    lowerPlayingKeyMask.store (lowerPlaying, std::memory_order_relaxed);
    activeKeyMask.store (upperMask | lowerMask | auditionMask, std::memory_order_relaxed);
    anyKeyActive.store (s.upperActiveKeys > 0 || s.lowerActiveKeys > 0 || upperHeld > 0 || testTone ? true : soloAuditionActive,
                        std::memory_order_relaxed);
    // Stored last and with release order: a reader that loads this index with acquire order also
    // sees the masks stored above, and so knows that they cover the audition events up to it.
    auditionEventsScanned.store (soloClickReadIndex.load (std::memory_order_relaxed), std::memory_order_release);
    slice = s;
}

// Derives each drawbar's effective gain for both manuals from the registration and the number of
// active keys. The gains are the same for all keys of a manual, so collectSteadyContacts only has
// to multiply them by each contact's taper gain.
void TonewheelEngine::computeRegistration()
{
    // With percussion on, the upper 1' busbar feeds the percussion keyer instead of the tone.
    slice.upperOneFootCounts = ! percussionEnabled || percKeep9thMod;
    // A copy for this slice, so that muting the 1' for percussion leaves the stored registration
    // as it was.
    slice.upperGains = upperRegistrationGains;
    if (! slice.upperOneFootCounts) slice.upperGains[kOneFootContact] = 0.0f;
    const auto& g = slice.upperGains;
    const auto& l = lowerRegistrationGains;
    const auto& p = pedalRegistrationGains;

    float sU = 0.0f, sL = 0.0f;
    for (int j = 0; j < kNumDrawbars; ++j)
    {
        const auto jj = (size_t) j;
        sU += kDrawbarLoudnessWeights[jj] * g[jj] * g[jj];
        sL += kDrawbarLoudnessWeights[jj] * l[jj] * l[jj];
    }
    // Pedals count towards the lower manual's loudness only when they sound through its wheel
    // targets.
    if (slice.soundingPedalKeys > 0 && ! slice.pedalsDry) sL += 0.35f * (p[0] * p[0] + p[1] * p[1]);
    // The upper sum uses the slice's gains, so a 1' taken over by the percussion adds neither
    // loudness nor loading.
    const float hU = g[4] + g[5] + g[6] + g[7] + g[8];
    const float hL = l[4] + l[5] + l[6] + l[7] + l[8];
    slice.upperLoudness = sU;
    slice.lowerLoudness = sL;

    // More keys and fuller registrations draw more current from the generator and sound relatively softer;
    // many high drawbars load the busbars further; a bright registration gets a little bass emphasis.
    const auto effective = [] (const std::array<float, kNumDrawbars>& gains, int activeKeys, float loudness, float high) {
        std::array<float, kNumDrawbars> e {};
        const float keys = (float) std::max (activeKeys, 1);
        // Full level holds for one key and a loudness up to 2.65. Five keys give 1 / sqrt (1 +
        // 0.11 * 4) = 1 / 1.2, about 0.83 per key, so a chord still grows louder, but less than in
        // proportion to its keys.
        const float norm = 1.0f / std::sqrt (1.0f + 0.11f * (keys - 1.0f)) / std::sqrt (1.0f + 0.16f * std::max (loudness - 2.65f, 0.0f));
        const float loading = 1.0f / (1.0f + 0.032f * std::max (high - 1.5f, 0.0f));
        for (int j = 0; j < kNumDrawbars; ++j)
            e[(size_t) j] = norm * (j >= 5 ? loading : 1.0f) * kDrawbarLoudnessWeights[(size_t) j] * gains[(size_t) j];
        if (high > 0.01f)
        {
            // The lift grows with the high drawbars until it reaches 0.14 at a high sum of about
            // 2.9. It is scaled by each low drawbar's own gain, so a drawbar that is pushed in
            // gets none.
            const float b = std::min (0.048f * high, 0.14f) * norm;
            e[0] += 0.85f * b * gains[0];
            e[1] += 0.65f * b * gains[1];
            e[2] += 0.65f * b * gains[2];
            e[3] += 0.95f * b * gains[3];
        }
        return e;
    };
    slice.upperEffective = effective (g, slice.upperActiveKeys, sU, hU);
    slice.lowerEffective = effective (l, slice.lowerActiveKeys, sL, hL);
}

// Sorts the contacts of both manuals. A made contact adds its share to its wheel's target, where
// shares from several keys and drawbars meet. A contact in motion adds nothing there; its key goes
// into movingKeys instead, once, however many of its contacts move.
void TonewheelEngine::collectSteadyContacts (bool testTone)
{
    const int tapContact = percussionThird ? 4 : 3;
    // The list starts over here and collectAuditionKeys appends to it, so that call has to come
    // later in the slice.
    numMovingKeys = 0;
    wheelReleasing.fill (false);

    for (int manual = 0; manual < 2; ++manual)
    {
        const bool lower = manual == 1;
        auto& keys = lower ? lowerKeys : upperKeys;
        auto& target = lower ? lowerWheelTarget : upperWheelTarget;
        const auto& wheels = lower ? keyToWheelLower : keyToWheelUpper;
        const auto& tapers = lower ? keyTaperGainLower : keyTaperGainUpper;
        const auto& effective = lower ? slice.lowerEffective : slice.upperEffective;

        for (int k = 0; k < kNumEngineKeys; ++k)
        {
            const auto key = (size_t) k;
            const ManualKeyState& state = keys[key];
            if (! anyContactNotOpen (state)) continue; // most keys are up: nothing to add or to move
            // Percussion sounds only for upper keys that are held, sustained or driven by the test
            // tone: a contact still made on a key already let go feeds the tone but not the
            // percussion.
            const bool percussionHeld = ! lower && percussionEnabled && (state.keyDown || state.sustained || (testTone && k == kTestToneKey));
            bool moving = false;
            for (int j = 0; j < kNumManualContacts; ++j)
            {
                const auto jj = (size_t) j;
                const auto s = state.contactState[jj];
                if (s == contactOpen) continue;
                const auto w = (size_t) wheels[key][jj];
                if (s == contactMade)
                {
                    target[w] += tapers[key][jj] * effective[jj];
                    if (percussionHeld && j == tapContact) percussionWheelTarget[w] += tapers[key][jj];
                    continue;
                }
                // Tells renderWheels to lower this wheel's smoothed amplitude to the new target at
                // once, as the moving contact now carries the part that fades.
                if (s >= contactReleasePending) wheelReleasing[w] = true;
                moving = true;
            }
            // The limit keeps the index inside movingKeys, which holds the keys of both manuals
            // and the audition keys together.
            if (moving && numMovingKeys < kMaxMovingKeys)
                movingKeys[(size_t) numMovingKeys++] = { (std::uint8_t) manual, (std::uint8_t) k };
        }
    }
}

void TonewheelEngine::drivePedals (int n)
{
    const float heldKeep = std::pow (1.0f - contactCoef, (float) n);
    const float releasedKeep = std::pow (1.0f - crossfadeCoef, (float) n);
    float* target = slice.pedalsDry ? pedalWheelTarget.data() : lowerWheelTarget.data();

    for (int k = 0; k < kNumEngineKeys; ++k)
    {
        ManualKeyState& key = pedalKeys[(size_t) k];
        float& env16 = key.contactLevel[0];
        float& env8 = key.contactLevel[1];
        if (key.keyDown || key.sustained)
        {
            env16 = 1.0f - (1.0f - env16) * heldKeep;
            env8 = 1.0f - (1.0f - env8) * heldKeep;
        }
        else
        {
            env16 *= releasedKeep;
            env8 *= releasedKeep;
            // An exponential fade never reaches zero by itself; the snap lets the test below skip
            // the pedal from then on.
            if (env16 <= kPedalSilent) env16 = 0.0f;
            if (env8 <= kPedalSilent) env8 = 0.0f;
        }
        if (env16 <= 0.0f && env8 <= 0.0f) continue;

        // The pedal's own 25-note compass, MIDI 36..60.
        int note = k + kLowestEngineNote;
        while (note < 36) note += 12;
        while (note > 60) note -= 12;
        // Runs from 0 to 24, so the highest wheel index below is 24 + 43 = 67. The chosen target
        // array must reach that far, which matters when an offset or the compass changes.
        const int p = note - 36;
        const float d16 = env16 * pedalRegistrationGains[0];
        const float d8 = env8 * pedalRegistrationGains[1];
        // Each pedal drawbar is a blend of wheels, not a single busbar: a 16' with its fifth and octaves,
        // an 8' with a fading series of upper partials.
        target[p] += d16 * 1.12f;
        // The offsets are semitones above the pedal's lowest wheel: 12, 19 and 24 are the second,
        // third and fourth harmonics of the 16', and counted from the 8' at 12, the offsets 24 to
        // 43 are its second to sixth. The fifth thins out up the pedalboard, from 0.48 at p = 0 to
        // about 0.22 at p = 24.
        target[p + 19] += d16 * 0.48f / (1.0f + 0.048f * (float) p);
        target[p + 12] += d16 * 0.34f + d8 * 0.98f;
        target[p + 24] += d16 * 0.13f + d8 * 0.44f;
        target[p + 31] += d8 * 0.24f;
        target[p + 36] += d8 * 0.15f;
        target[p + 40] += d8 * 0.09f;
        target[p + 43] += d8 * 0.06f;
    }
}

// Adds audition keys in motion to movingKeys as manual 2. Their made contacts add to no wheel
// target, so a resting audition key holds no tone here. Once no key is down or moving, the scan
// switches itself off; whatever presses an audition key must clear auditionKeysIdle to start it
// again.
void TonewheelEngine::collectAuditionKeys()
{
    if (auditionKeysIdle) return;
    bool heldOrMoving = false;
    for (int k = 0; k < kNumEngineKeys; ++k)
    {
        const ManualKeyState& key = auditionKeys[(size_t) k];
        const bool moving = anyContactMoving (key);
        if (moving && numMovingKeys < kMaxMovingKeys) movingKeys[(size_t) numMovingKeys++] = { 2, (std::uint8_t) k };
        heldOrMoving = heldOrMoving || moving || key.keyDown;
    }
    // scanKeys has already run in this slice, so anyKeyActive shows the change one slice later.
    if (! heldOrMoving) soloAuditionActive = false;
    auditionKeysIdle = ! heldOrMoving;
}

// With no new table waiting, the current trims stay. Taking it once at the start of a slice means
// that the levels and the harmonics of that slice come from the same voicing.
void TonewheelEngine::takeWheelVoicing() noexcept
{
    if (const WheelVoicingTable* voicing = wheelVoicing.takeNewest())
    {
        wheelUserTrimGain = voicing->trimGain;
        wheelUserH2Scale = voicing->h2Scale;
        wheelUserH3Scale = voicing->h3Scale;
    }
}

void TonewheelEngine::computeWheelLevels()
{
    // Read once, so that a switch during the loop cannot leave some wheels with tolerances and
    // others without.
    const bool tolerances = factoryTolerance.load (std::memory_order_relaxed);
    for (size_t i = 0; i < (size_t) kNumWheels; ++i)
        wheelLevel[i] = (tolerances ? wheelLevelTolerance[i] : 1.0f) * wheelBaseLevel[i] * wheelUserTrimGain[i] * 0.14f;
}

// Turns the summed contact shares into levels. The more a wheel has to feed, the less each share
// gets: with a loading depth of 0.1, a sum of 2 is divided by 1.2 and a sum of 4 by 1.4, so twice
// the load gives about 1.7 times the output.
void TonewheelEngine::applyWheelLoading()
{
    wheelCounted.fill (false);
    countedWheels = 0;
    const bool percussionCounts = percussionCharge > kChargeEmpty;
    for (int i = 0; i < kNumWheels; ++i)
    {
        const auto w = (size_t) i;
        const bool hasPedal = i < kNumPedalWheels;
        const float pedal = hasPedal ? pedalWheelTarget[w] : 0.0f;
        const float sum = upperWheelTarget[w] + lowerWheelTarget[w] + pedal;
        wheelSteadySum[w] = sum;
        if (sum > 0.0f)
        {
            // The divisor comes from the sum over both manuals and the pedals, so a key on one
            // manual also lowers the same wheel on the other. wheelSteadySum keeps the sum from
            // before this scaling.
            const float f = wheelLevel[w] / (1.0f + wheelLoadingDepth (i) * sum);
            upperWheelTarget[w] *= f;
            lowerWheelTarget[w] *= f;
            if (hasPedal) pedalWheelTarget[w] *= f;
        }
        // A wheel without a target still counts while its amplitude fades out; percussion counts
        // only while the keyer has charge left.
        const bool active = sum > 0.0f || upperWheelAmplitude[w] > kActiveAmplitude || lowerWheelAmplitude[w] > kActiveAmplitude
                            || (hasPedal && pedalWheelAmplitude[w] > kActiveAmplitude)
                            || (percussionCounts && (percussionWheelTarget[w] > 0.0f || percussionWheelAmplitude[w] > kActiveAmplitude));
        if (active)
        {
            wheelCounted[w] = true;
            ++countedWheels;
        }
    }
}

// Gives all wheels of a note class the same slow pitch drift, held constant for the slice. The
// depth runs from 0.00018 to 0.00046 of the frequency, which is less than one cent.
void TonewheelEngine::advanceShaftModulators (int n)
{
    const double depth = 0.00018 + 0.00028 * warmth;
    for (size_t k = 0; k < shaftModulation.size(); ++k)
    {
        shaftModulation[k] = (float) (std::sin (shaftModulatorPhase[k]) * depth);
        shaftModulatorPhase[k] = wrapPhase (shaftModulatorPhase[k] + n * shaftModulatorIncrement[k]);
    }
    for (int i = 0; i < kNumWheels; ++i) wheelShaftModulation[(size_t) i] = (double) shaftModulation[(size_t) wheelNoteClass (i)];
}

// The slice set-up of the wheels from first on (one wheel for T = double, four for T = Double4): the shaft's swing and the
// tooth phase and increment, each wheel advanced to the end of the slice.
template <typename T>
[[gnu::always_inline]] inline void TonewheelEngine::advanceWheels (int first, int n, const WheelMotion& motion)
{
    using F = decltype (toFloatLanes (T {}));
    const auto w = (size_t) first;
    T shaft, shaftIncrement, toothPhase, toothIncrement, wanderDivisor, modulation;
    F depth;
    loadLanes (&wheelShaftPhase[w], shaft);
    loadLanes (&wheelShaftIncrement[w], shaftIncrement);
    loadLanes (&wheelToothPhase[w], toothPhase);
    loadLanes (&wheelPhaseIncrement[w], toothIncrement);
    loadLanes (&kWanderDivisor[w], wanderDivisor);
    loadLanes (&wheelShaftModulation[w], modulation);
    loadLanes (&wheelEccentricityDepth[w], depth);

    T a, b;
    // The sine drives the level and the cosine the pitch, so the two swings of a wheel are a
    // quarter turn apart.
    sinCos (shaft, a, b);
    storeLanes (&wheelShaftPhase[w], wrapPhase (shaft + n * shaftIncrement));

    // An off-centre wheel swings its gap once a revolution: level and pitch wobble at the shaft rate,
    // plus the slow wander of its gear train.
    storeLanes (&wheelSliceEccentricity[w], toFloatLanes (a) * depth * motion.eccentricityScale);
    // A deeper eccentricity also widens the pitch swing: a depth of 0.01 gives a factor of 0.7 +
    // 0.3 = 1. At full warmth that is 0.00042 of the frequency in the lowest octave and 1/64 of it
    // from the seventh up.
    const T wobble = (0.7 + 30.0 * toDoubleLanes (depth)) * motion.wanderScale * b / wanderDivisor;
    const T dp = toothIncrement * tuningRatio * motion.speed * (1.0 + wobble + modulation);
    // The start phase is kept apart because the member phase moves on to the end of the slice
    // right away. Silent wheels advance too, so a wheel that begins to sound joins at the phase it
    // would have had all along.
    storeLanes (&wheelSliceStartPhase[w], toothPhase);
    storeLanes (&wheelSliceIncrement[w], dp);
    storeLanes (&wheelToothPhase[w], wrapPhase (toothPhase + n * dp));
}

// Refills the table only when the tuning or the sample rate has changed, since it costs up to
// three cosines per wheel.
void TonewheelEngine::updatePartialFades()
{
    if (partialFadeTuning == tuningRatio && partialFadeRate == sampleRate) return;
    partialFadeTuning = tuningRatio;
    partialFadeRate = sampleRate;

    // Harmonics fade out over the top 18 % below 0.44 fs instead of aliasing.
    const double top = 0.44 * sampleRate, knee = 0.82 * top;
    for (size_t w = 0; w < (size_t) kNumWheels; ++w)
    {
        // At 48 kHz the fade runs from about 17.3 to 21.1 kHz: a wheel at 4 kHz keeps its second
        // and third harmonics whole, while its fifth, at 20 kHz, drops to about 0.2.
        const double f = wheelFrequencies[w] * tuningRatio;
        const auto fade = [&] (int h) {
            const double hf = h * f;
            if (hf < knee) return 1.0f;
            if (hf >= top) return 0.0f;
            return (float) (0.5 * (1.0 + std::cos (dsp::kPi * (hf - knee) / (0.18 * top))));
        };
        wheelPartialFade[w] = { fade (2), fade (3), fade (5) };
    }
}

// Returns the gains of the second, third and fifth harmonics, in the order of the fades. The
// lowest twelve wheels use fixed gains and ignore q, so neither warmth nor eccentricity changes
// their colour; the others scale their table values by q.
WheelHarmonics TonewheelEngine::wheelHarmonics (int wheel, float q) const
{
    const auto w = (size_t) wheel;
    const auto& fade = wheelPartialFade[w];
    if (wheel < 12)
        return { 0.12f * wheelUserH2Scale[w] * fade[0], 0.24f * wheelUserH3Scale[w] * fade[1], 0.07f * fade[2] };
    return { wheelH2Skew[w] * (float) kMeasuredHarmonicGains[0][w] * q * wheelUserH2Scale[w] * fade[0],
             (float) kMeasuredHarmonicGains[1][w] * q * wheelUserH3Scale[w] * fade[1],
             (float) kMeasuredHarmonicGains[2][w] * q * fade[2] };
}

// Works in passes: advance every wheel, pick those that sound, prepare their phasors, then render
// each wave once and add it to every bus that wants it. The decay table carries each amplitude
// smoothly to its new target, so target steps between slices do not click.
QRV_AVX_CLONES void TonewheelEngine::renderWheels (float* dryOut, float* percussionOut, int n)
{
    updatePartialFades();
    const float m = motorSpeedRatio;
    const float w = warmth;
    // Two straight pieces that meet at 1.0 for a warmth of 0.7: the factor starts at 0.2 without
    // warmth and ends at 1.45 at full warmth.
    wheelWarmthHarmonics = w <= 0.7f ? 0.2f + 0.8f * w / 0.7f : 1.0f + 0.45f * (w - 0.7f) / 0.3f;
    const float eccentricityScale = 0.55f + 0.45f * w;
    const double wanderScale = 0.00018 + 0.00024 * w;
    const bool percussionAudible = percussionCharge > kChargeEmpty;
    const bool percussionRendered = percussionOut != nullptr && percussionAudible;
    const float* decay = amplitudeDecay.data();
    float* wave = waveScratch.data();
    pedalSounded = false;
    int numSounding = 0;

    // Every wheel's set-up, four wheels at a time: chains of double arithmetic and two sines per wheel that
    // run side by side in the lanes.
    const WheelMotion motion { (double) m, eccentricityScale, wanderScale };
    int first = 0;
    for (; first + 4 <= kNumWheels; first += 4) advanceWheels<Double4> (first, n, motion);
    for (; first < kNumWheels; ++first) advanceWheels<double> (first, n, motion);

    for (int i = 0; i < kNumWheels; ++i)
    {
        const auto wi = (size_t) i;
        const float eccentricity = wheelSliceEccentricity[wi];
        const float swing = 1.0f + eccentricity;
        const bool hasPedal = i < kNumPedalWheels;
        const float tu = upperWheelTarget[wi] * swing;
        const float tl = lowerWheelTarget[wi] * swing;
        const float tp = hasPedal ? pedalWheelTarget[wi] * swing : 0.0f;
        const float tq = percussionWheelTarget[wi] * swing;
        float& au = upperWheelAmplitude[wi];
        float& al = lowerWheelAmplitude[wi];
        float& aq = percussionWheelAmplitude[wi];
        // Wheels above the pedal range have no pedal amplitude, so the reference needs a place to
        // point to; its value is dropped.
        float dummyPedal = 0.0f;
        float& ap = hasPedal ? pedalWheelAmplitude[wi] : dummyPedal;

        // A releasing contact carries its own fade; the steady amplitude must not hold the old level under it.
        if (wheelReleasing[wi])
        {
            au = std::min (au, tu);
            al = std::min (al, tl);
            aq = std::min (aq, tq);
        }

        // Once the keyer is spent, percussion alone does not keep a wheel sounding, even with the
        // key still held.
        const bool percussionQuiet = ! percussionAudible || (tq <= 0.0f && aq <= kAmplitudeSilent);
        if (tu <= 0.0f && tl <= 0.0f && tp <= 0.0f && au <= kAmplitudeSilent && al <= kAmplitudeSilent && ap <= kAmplitudeSilent && percussionQuiet)
        {
            // Clears the remainder below the threshold, so the wheel starts from true zero when it
            // sounds again.
            au = al = aq = ap = 0.0f;
            continue;
        }

        SoundingWheel& sounding = soundingWheels[(size_t) numSounding++];
        sounding.wheel = i;
        // Harmonics swing more than the level: an eccentricity of 0.02 raises the level by 2 % and
        // the harmonic share by a further 7 %.
        sounding.harmonics = wheelHarmonics (i, (1.0f + 3.5f * eccentricity) * wheelWarmthHarmonics);
        sounding.upper = tu;
        sounding.lower = tl;
        sounding.pedal = tp;
        sounding.percussion = tq;
    }

    // The sounding wheels' phasors, four wheels at a time.
    int s = 0;
    for (; s + 4 <= numSounding; s += 4)
    {
        Double4 phase, dp;
        for (int lane = 0; lane < 4; ++lane)
        {
            const auto wi = (size_t) soundingWheels[(size_t) (s + lane)].wheel;
            phase[lane] = wheelSliceStartPhase[wi];
            dp[lane] = wheelSliceIncrement[wi];
        }
        const PhasorStarts<Double4> starts = phasorStarts (phase, dp);
        WavePhasors* const phasors[4] { &soundingWheels[(size_t) s].phasors, &soundingWheels[(size_t) s + 1].phasors,
                                        &soundingWheels[(size_t) s + 2].phasors, &soundingWheels[(size_t) s + 3].phasors };
        wheelWavePhasors (starts, phasors);
    }
    for (; s < numSounding; ++s)
    {
        const auto wi = (size_t) soundingWheels[(size_t) s].wheel;
        soundingWheels[(size_t) s].phasors = wheelWavePhasors (wheelSliceStartPhase[wi], wheelSliceIncrement[wi]);
    }

    // The waves in a pass of their own: the set-up above is a chain of scalar double arithmetic per wheel, which
    // overlaps from wheel to wheel only while no long vector loop stands between them.
    for (int k = 0; k < numSounding; ++k)
    {
        const SoundingWheel& sounding = soundingWheels[(size_t) k];
        const auto wi = (size_t) sounding.wheel;
        const bool hasPedal = sounding.wheel < kNumPedalWheels;
        const float tu = sounding.upper, tl = sounding.lower, tp = sounding.pedal, tq = sounding.percussion;
        float& au = upperWheelAmplitude[wi];
        float& al = lowerWheelAmplitude[wi];
        float& aq = percussionWheelAmplitude[wi];
        float dummyPedal = 0.0f;
        float& ap = hasPedal ? pedalWheelAmplitude[wi] : dummyPedal;

        renderWheelWave (wave, n, sounding.phasors, sounding.harmonics, m);
        const bool upperSounds = tu > 0.0f || au > 0.0f, lowerSounds = tl > 0.0f || al > 0.0f;
        if (upperSounds && lowerSounds) accumulateSmoothedPair (upperToneBus.data(), au, tu, lowerToneBus.data(), al, tl, wave, n, decay);
        else if (upperSounds) accumulateSmoothed (upperToneBus.data(), wave, n, au, tu, decay);
        else if (lowerSounds) accumulateSmoothed (lowerToneBus.data(), wave, n, al, tl, decay);
        if (hasPedal && (tp > 0.0f || ap > 0.0f))
        {
            if (dryOut != nullptr)
            {
                accumulateSmoothed (dryOut, wave, n, ap, tp, decay);
                pedalSounded = true;
            }
            else
            {
                // Without a dry output drivePedals sends the pedals to the lower manual, so what
                // is left here is an old fade. It still has to run down, or the old level would
                // come back with the next dry output.
                advanceSmoothed (n, ap, tp, decay);
            }
        }
        if (tq > 0.0f || aq > 0.0f)
        {
            if (percussionRendered) accumulateSmoothed (percussionOut, wave, n, aq, tq, decay);
            else advanceSmoothed (n, aq, tq, decay);
        }
    }
}

// Adds the clicks to the tones, runs both through their tone stages, applies the percussion drop
// and splits each manual between the vibrato and dry outputs. On entry dryOut holds the raw pedal
// wave from renderWheels, which is filtered and put back into the dry mix.
QRV_AVX_CLONES void TonewheelEngine::renderFinalMix (float* vibratoOut, float* dryOut, int n)
{
    colourClickBus (0, upperClickBus.data(), n);
    colourClickBus (1, lowerClickBus.data(), n);

    const float w = warmth;
    // Maps loudness to a fullness between 0 and 1: 1.4 gives 0, 3.3 gives 0.5 and 5.2 or more
    // gives 1. A fuller registration gets a lower corner and less of the tone stage's mix.
    const float fullU = clamp01 ((slice.upperLoudness - 1.4f) / 3.8f);
    const float fullL = clamp01 ((slice.lowerLoudness - 1.4f) / 3.8f);
    const float mix = 0.1f + 0.08f * w;
    upperToneStage.setTone (safeCornerHz (7200.0 - 180.0 * fullU - 420.0 * w, 5600.0, sampleRate), 1.08 + 0.14 * fullU, mix * (1.0f - 0.15f * fullU), sampleRate);
    lowerToneStage.setTone (safeCornerHz (7300.0 - 160.0 * fullL - 420.0 * w, 5600.0, sampleRate), 1.1 + 0.12 * fullL, mix * (1.0f - 0.15f * fullL), sampleRate);
    const WarmthShape shape = WarmthShape::forWarmth (w);

    // The worn voicing runs its upper output a little lower and its percussion drop a little darker.
    const bool roadWorn = luthierVoicingPreset.load (std::memory_order_relaxed) == kRoadWornVoicingPreset;
    const float upperTrim = roadWorn ? 0.96f : 1.0f;
    percussionDropFilter.setCutoff (roadWorn ? 378.0 : 415.7, sampleRate);
    const float dropLowShelf = roadWorn ? -0.189f : -0.157f;
    // The upper manual drops only for percussion at normal volume; soft percussion or the option
    // without drop keeps its level.
    const float dropTarget = percussionEnabled && ! percussionSoft && ! percNoDropMod ? 1.0f : 0.0f;

    // With no dry output both manuals go wholly to the vibrato output, or a manual without vibrato
    // would be lost.
    const float upperTarget = dryOut == nullptr || upperVibratoEnabled ? 1.0f : 0.0f;
    const float lowerTarget = dryOut == nullptr || lowerVibratoEnabled ? 1.0f : 0.0f;
    // The filters run on after the last pedal until their states have died away, so the tail is
    // not cut off.
    const bool pedalFilter = dryOut != nullptr && slice.pedalsDry
                             && (pedalSounded || std::abs (pedalLowpass360.y) > 1.0e-7f || std::abs (pedalLowpass6200.y) > 1.0e-7f);
    const float pedalLift = 0.14f + 0.08f * w;
    const float fade = crossfadeCoef;

    // Both manuals' tone stages in one pass of two lanes, written back over their tone buses (the upper trimmed),
    // with the upper output's low band for the percussion drop: the serial filter chains of a sample overlap here.
    // The filters run on local copies: the buses could alias the engine's members, so states kept in members
    // would be stored and reloaded on every sample.
    float* upperTone = upperToneBus.data();
    float* lowerTone = lowerToneBus.data();
    float* dropLow = waveScratch.data();
    const float* upperClick = upperClickBus.data();
    const float* lowerClick = lowerClickBus.data();
    ToneStageOf<Float4> stages = toneStageLanes (upperToneStage, lowerToneStage);
    TptOnePole dropFilter = percussionDropFilter;
    for (int i = 0; i < n; ++i)
    {
        const Float4 y = stages.process (Float4 { upperTone[i] + upperClick[i], lowerTone[i] + lowerClick[i], 0.0f, 0.0f }, shape);
        const float yU = y[0] * upperTrim;
        dropLow[i] = dropFilter.process (yU);
        upperTone[i] = yU;
        lowerTone[i] = y[1];
    }
    storeToneStageLanes (stages, upperToneStage, lowerToneStage);

    dsp::OnePole pedal360 = pedalLowpass360;
    dsp::OnePole pedal6200 = pedalLowpass6200;
    float drop = percussionDrop;
    float gainU = vibratoGainUpper;
    float gainL = vibratoGainLower;
    // The drop and the crossfade gains land exactly on their targets (0 or 1) and then stay: the mix runs with constants.
    const bool gainsSettled = drop == dropTarget && gainU == upperTarget && gainL == lowerTarget;

    for (int i = 0; i < n; ++i)
    {
        if (! gainsSettled)
        {
            drop = dsp::flushTiny (drop + fade * (dropTarget - drop));
            gainU = dsp::flushTiny (gainU + fade * (upperTarget - gainU));
            gainL = dsp::flushTiny (gainL + fade * (lowerTarget - gainL));
        }
        float yU = upperTone[i];
        // At full drop the signal is scaled by 0.847, about -1.4 dB, and the low band loses a
        // further 0.157 or 0.189, which leaves the deep bass at about 0.69 or 0.66. At drop 0 the
        // line changes nothing.
        yU += drop * (0.847f * yU + dropLowShelf * dropLow[i] - yU);
        const float yL = lowerTone[i];
        // The dry output gets the complement of each gain, so during a crossfade the two outputs
        // together always hold the whole signal.
        vibratoOut[i] = gainU * yU + gainL * yL;
        if (dryOut == nullptr) continue;

        float pedal = 0.0f;
        if (pedalFilter)
        {
            // Has to be read before the dry output is overwritten below. The 360 Hz path lifts the
            // pedal's lows by 14 to 22 %, depending on warmth.
            const float p = dryOut[i];
            pedal = pedal6200.process (p + pedalLift * pedal360.process (p));
        }
        dryOut[i] = (1.0f - gainU) * yU + (1.0f - gainL) * yL + pedal;
    }

    // The loops ran on local copies; without writing them back, each slice would start from old
    // filter states and gains, and the joins would be heard.
    percussionDropFilter = dropFilter;
    pedalLowpass360 = pedal360;
    pedalLowpass6200 = pedal6200;
    percussionDrop = drop;
    vibratoGainUpper = gainU;
    vibratoGainLower = gainL;
}
} // namespace qrv
