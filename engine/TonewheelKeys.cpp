/*
 * Converts note, sustain, drawbar, test-tone and audition events into key state, registration
 * gains and key-to-wheel tables. Notes on the upper and lower manuals go through a contact attack
 * and release, while pedal keys carry just flags and a velocity. The player, the sustain pedal and
 * the test tone can hold the same upper key, so its contacts are released once the last of them
 * lets go. Audition events arrive through a ring buffer and act on their own set of keys. A
 * foldback change only raises a dirty flag; the tables follow when the matrix is rebuilt.
 */
#include "engine/TonewheelEngine.h"

#include "engine/TaperingTables.h"

#include <algorithm>
#include <cmath>

namespace qrv
{
namespace
{
// Raises or lowers a MIDI note by whole octaves into the engine's key range 24..108.
int foldIntoEngineRange (int note)
{
    while (note < kLowestEngineNote) note += 12;
    while (note > kHighestEngineNote) note -= 12;
    // The range spans more than an octave, so the second loop cannot push a note back below the
    // bottom: 10 becomes 22, then 34, and 127 becomes 115, then 103.
    return note;
}

// The floor of 0.05 keeps the softest notes from vanishing: velocity 1 would otherwise give about
// 0.008.
float noteVelocityToStrength (int velocity) { return std::clamp ((float) velocity / 127.0f, 0.05f, 1.0f); }

// With foldback, playing keys never reach below wheel 13: the lowest octave of the low drawbars
// repeats the octave above it.
constexpr int kFoldbackLowestWheelNumber = 13;

// Leaves keyDown, sustained and velocity alone, so the caller has to reset the hold flags itself.
void clearContacts (TonewheelEngine::ManualKeyState& key)
{
    key.contactState.fill (TonewheelEngine::contactOpen);
    key.contactCountdown.fill (0);
    key.contactLevel.fill (0.0f);
}
} // namespace

// Points at the first of the manual's keys, to be indexed by engine key (note minus
// kLowestEngineNote). Any value other than lower or pedal selects the upper manual.
TonewheelEngine::ManualKeyState* TonewheelEngine::keyArray (Manual manual)
{
    if (manual == Manual::lower) return lowerKeys.data();
    if (manual == Manual::pedal) return pedalKeys.data();
    return upperKeys.data();
}

bool TonewheelEngine::anyUpperKeyHeldOrSustained() const
{
    return std::any_of (upperKeys.begin(), upperKeys.end(), [] (const ManualKeyState& key) { return key.keyDown || key.sustained; });
}

void TonewheelEngine::noteOn (int midiNote, int velocity, Manual manual)
{
    if (midiNote < 0 || midiNote > 127) return;
    // In MIDI, a note-on with velocity 0 means note-off.
    if (velocity <= 0)
    {
        noteOff (midiNote, manual);
        return;
    }
    // Unknown manual values become upper here, so the later comparisons with Manual::upper agree
    // with the array keyArray picks.
    if (manual != Manual::lower && manual != Manual::pedal) manual = Manual::upper;
    // Notes folded onto the same key share one state: 12 and 24 both give index 0, so releasing
    // either one releases that key.
    const int k = foldIntoEngineRange (midiNote) - kLowestEngineNote;
    ManualKeyState& key = keyArray (manual)[k];

    // Pedal keys skip the contact attack, the last-key display values and percussion; the flags
    // and velocity are the whole event.
    if (manual == Manual::pedal)
    {
        key.keyDown = true;
        key.sustained = false;
        key.velocity = noteVelocityToStrength (velocity);
        return;
    }

    // Must be read before the attack below, so that it describes the keys already held and not the
    // one now being struck.
    const bool upperPhraseRunning = manual == Manual::upper && anyUpperKeyHeldOrSustained();
    // Uses the unfolded note, so notes outside the playing range report the nearest end key.
    lastKeyIndex.store (std::clamp (midiNote - kFirstPlayingNote, 0, kNumPlayingKeys - 1), std::memory_order_relaxed);
    lastKeyVelocity.store (noteVelocityToStrength (velocity), std::memory_order_relaxed);
    lastKeyOnLowerManual.store (manual == Manual::lower, std::memory_order_relaxed);
    anyKeyActive.store (true, std::memory_order_relaxed);
    triggerKeyContactAttack (key, k, velocity, manual);

    if (manual == Manual::upper)
    {
        if (k == kTestToneKey) playerHoldsTestToneKey = true;
        // Percussion strikes only on the first upper key of a phrase. Keys added while another is
        // held or sustained do not arm it again.
        if (! upperPhraseRunning && percussionEnabled) armPercussionStrike();
    }
}

void TonewheelEngine::noteOff (int midiNote, Manual manual)
{
    if (midiNote < 0 || midiNote > 127) return;
    if (manual != Manual::lower && manual != Manual::pedal) manual = Manual::upper;
    const int k = foldIntoEngineRange (midiNote) - kLowestEngineNote;
    ManualKeyState& key = keyArray (manual)[k];
    // Ignores a repeated note-off, so a key that sounds only through the sustain pedal is not cut
    // short.
    if (! key.keyDown) return;

    if (manual == Manual::upper && k == kTestToneKey)
    {
        playerHoldsTestToneKey = false;
        // The test tone still holds the key; only the player's part of the hold ends.
        if (testToneActive)
        {
            // keyDown stays set for the test tone, and the sustain mark records that the player's
            // note should outlast it; setTestTone reads that mark when the tone is switched off.
            if (sustainPedalDown) key.sustained = true;
            return;
        }
    }

    key.keyDown = false;
    if (sustainPedalDown)
    {
        key.sustained = true;
        return;
    }
    // Pedal keys never had a contact attack, so clearing keyDown is all they need.
    if (manual != Manual::pedal) triggerKeyContactRelease (key, k);
}

void TonewheelEngine::setSustainPedal (bool down)
{
    const bool wasDown = sustainPedalDown;
    sustainPedalDown = down;
    // Only the change from down to up releases anything; repeated messages in either position do
    // nothing more.
    if (! wasDown || down) return;

    for (int k = 0; k < kNumEngineKeys; ++k)
    {
        ManualKeyState& upper = upperKeys[(size_t) k];
        if (upper.sustained)
        {
            // The test tone still holds this key, so the sustain mark goes but the contacts stay
            // closed.
            if (k == kTestToneKey && testToneActive) upper.sustained = false;
            else triggerKeyContactRelease (upper, k);
        }
        ManualKeyState& lower = lowerKeys[(size_t) k];
        if (lower.sustained) triggerKeyContactRelease (lower, k);
        pedalKeys[(size_t) k].sustained = false;
    }
}

void TonewheelEngine::setTestTone (bool on)
{
    if (on == testToneActive) return;
    testToneActive = on;
    ManualKeyState& key = upperKeys[(size_t) kTestToneKey];
    if (on)
    {
        // The player already holds the key, so the tone shares that hold without a second attack.
        if (key.keyDown) return;
        // The sustain mark is carried across the attack, so that switching the tone off can still
        // tell whether the player's note is to go on.
        const bool sustainedByPlayer = key.sustained;
        triggerKeyContactAttack (key, kTestToneKey, 100, Manual::upper);
        key.sustained = sustainedByPlayer;
        return;
    }
    // With the player's finger on the key, the hold simply passes back to the player, and noteOff
    // ends it later.
    if (! key.keyDown || playerHoldsTestToneKey) return;
    if (key.sustained) key.keyDown = false; // the player's note sounds on under the sustain pedal
    else triggerKeyContactRelease (key, kTestToneKey);
}

void TonewheelEngine::setDrawbarStep (int drawbar, int step)
{
    // An invalid drawbar is ignored, whereas an invalid step is clamped. Step and gain are written
    // together and must stay in agreement.
    if (drawbar < 0 || drawbar >= kNumDrawbars) return;
    const int s = std::clamp (step, 0, kMaxDrawbarStep);
    upperRegistrationSteps[(size_t) drawbar] = s;
    upperRegistrationGains[(size_t) drawbar] = kTapGains[(size_t) s];
}

void TonewheelEngine::setLowerDrawbarStep (int drawbar, int step)
{
    if (drawbar < 0 || drawbar >= kNumDrawbars) return;
    const int s = std::clamp (step, 0, kMaxDrawbarStep);
    lowerRegistrationSteps[(size_t) drawbar] = s;
    lowerRegistrationGains[(size_t) drawbar] = kTapGains[(size_t) s];
}

void TonewheelEngine::setPedalDrawbarSteps (int step16, int step8)
{
    // Index 0 holds the 16' drawbar and index 1 the 8' one.
    const int steps[kNumPedalDrawbars] { std::clamp (step16, 0, kMaxDrawbarStep), std::clamp (step8, 0, kMaxDrawbarStep) };
    for (int j = 0; j < kNumPedalDrawbars; ++j)
    {
        pedalRegistrationSteps[(size_t) j] = steps[j];
        pedalRegistrationGains[(size_t) j] = kTapGains[(size_t) steps[j]];
    }
}

void TonewheelEngine::setLowerFoldbackEnabled (bool on)
{
    // exchange returns the previous value, so setting the same value again does not ask for a
    // rebuild. The setting is stored before the dirty flag, so whoever sees the flag also sees the
    // new setting.
    if (lowerFoldbackEnabled.exchange (on) != on) keyMatrixDirty.store (true);
}

void TonewheelEngine::triggerSoloClickAudition (int midiNote, float level, bool press)
{
    const int write = soloClickWriteIndex.load (std::memory_order_relaxed);
    // The mask wraps slot 31 to 0. One slot stays empty to tell a full ring from an empty one, so
    // at most 31 events wait. The relaxed load of the write index relies on a single producer.
    const int next = (write + 1) & 31;
    if (next == soloClickReadIndex.load (std::memory_order_acquire)) return; // full: never overwrite an unread event
    soloClickQueue[(size_t) write] = { midiNote, level, press };
    // The release store comes after the slot is filled, so a reader that acquires the new index
    // sees the complete event.
    soloClickWriteIndex.store (next, std::memory_order_release);
}

bool TonewheelEngine::auditionEventsPending() const noexcept
{
    // Compares against the scanned index, not the read index, so draining the queue does not by
    // itself end the pending state.
    return auditionEventsScanned.load (std::memory_order_acquire) != soloClickWriteIndex.load (std::memory_order_acquire);
}

void TonewheelEngine::drainAuditionQueue()
{
    int read = soloClickReadIndex.load (std::memory_order_relaxed);
    // Read once, so events queued during the loop wait for the next call.
    const int write = soloClickWriteIndex.load (std::memory_order_acquire);
    while (read != write)
    {
        const SoloClickEvent event = soloClickQueue[(size_t) read];
        read = (read + 1) & 31;
        // Unlike noteOn, notes outside the engine range are dropped instead of folded. The read
        // position has already moved on, so they are still consumed.
        if (event.midiNote < kLowestEngineNote || event.midiNote > kHighestEngineNote) continue;
        const int k = event.midiNote - kLowestEngineNote;
        ManualKeyState& key = auditionKeys[(size_t) k];
        soloAuditionActive = true;
        auditionKeysIdle = false;
        if (event.press)
        {
            // The level is turned back into a MIDI velocity for the attack: 0.5 gives 63.5, which
            // rounds to 64.
            const float strength = std::clamp (event.level, 0.05f, 1.0f);
            lastKeyIndex.store (std::clamp (event.midiNote - kFirstPlayingNote, 0, kNumPlayingKeys - 1), std::memory_order_relaxed);
            lastKeyVelocity.store (strength, std::memory_order_relaxed);
            lastKeyOnLowerManual.store (false, std::memory_order_relaxed);
            key.velocity = strength;
            anyKeyActive.store (true, std::memory_order_relaxed);
            // The attack sees the key as it was: marking it down first would turn a soft first press
            // into a re-strike of a held key, which restarts no contact.
            triggerKeyContactAttack (key, k, std::clamp ((int) std::lround (127.0f * strength), 1, 127), Manual::upper);
            key.keyDown = true;
        }
        else if (key.keyDown)
        {
            key.keyDown = false;
            triggerKeyContactRelease (key, k);
        }
    }
    // Stored only after the events have been copied out, because this hands their slots back to
    // the producer.
    soloClickReadIndex.store (write, std::memory_order_release);
}

// A soft reset lets closed contacts open through their normal release; a hard one also clears
// contacts, levels and filters at once.
void TonewheelEngine::resetKeys (bool hard)
{
    sustainPedalDown = false;
    testToneActive = false;
    playerHoldsTestToneKey = false;
    lastAttackKey = { -1, -1 };
    samplesSinceAttack = { 44100, 44100 };
    keyStrikeEnergy = 0.0f;
    soloAuditionActive = false;
    auditionKeysIdle = false; // a released audition key may still be breaking its contacts
    anyKeyActive.store (false, std::memory_order_relaxed);
    activeKeyMask.store (0, std::memory_order_relaxed);
    upperKeyMask.store (0, std::memory_order_relaxed);
    lowerKeyMask.store (0, std::memory_order_relaxed);
    auditionKeyMask.store (0, std::memory_order_relaxed);
    upperPlayingKeyMask.store (0, std::memory_order_relaxed);
    lowerPlayingKeyMask.store (0, std::memory_order_relaxed);
    // Moving the read index up to the write index discards queued auditions, and matching the
    // scanned index to it leaves none pending.
    soloClickReadIndex.store (soloClickWriteIndex.load (std::memory_order_acquire), std::memory_order_release);
    auditionEventsScanned.store (soloClickReadIndex.load (std::memory_order_relaxed), std::memory_order_release);

    for (auto* keys : { &upperKeys, &lowerKeys, &pedalKeys, &auditionKeys })
        for (auto& key : *keys)
        {
            key.keyDown = false;
            key.sustained = false;
            if (hard)
            {
                clearContacts (key);
                continue;
            }
            for (int j = 0; j < kNumManualContacts; ++j)
            {
                // Only closed contacts need a release; the zero countdown drops any delay left
                // from an earlier event.
                if (key.contactState[(size_t) j] == contactMade) key.contactState[(size_t) j] = contactReleasePending;
                key.contactCountdown[(size_t) j] = 0;
            }
        }
    if (! hard) return;

    silenceWheelLevels();
    resetPercussion();
    resetClickState();
    upperToneStage.reset();
    lowerToneStage.reset();
    percussionDropFilter.reset();
    pedalLowpass360.reset();
    pedalLowpass6200.reset();
    // The drop and vibrato gains are set straight to the values the current switches call for,
    // with no fade from the old state.
    percussionDrop = percussionEnabled && ! percussionSoft && ! percNoDropMod ? 1.0f : 0.0f;
    vibratoGainUpper = upperVibratoEnabled ? 1.0f : 0.0f;
    vibratoGainLower = lowerVibratoEnabled ? 1.0f : 0.0f;
    publishWheelActivity();
}

void TonewheelEngine::rebuildKeyToWheelMatrix()
{
    const bool foldback = lowerFoldbackEnabled.load();
    for (int k = 0; k < kNumEngineKeys; ++k)
    {
        const auto key = (size_t) k;
        // Engine key 12 is row 0 of the taper tables; the octave below it reuses that row.
        const int c = std::clamp (k - 12, 0, kNumPlayingKeys - 1);
        const int cp = std::max (c - 1, 0);
        const int cn = std::min (c + 1, kNumPlayingKeys - 1);
        for (int j = 0; j < kNumManualContacts; ++j)
        {
            const auto jj = (size_t) j;
            int w = k - 11 + kDrawbarOffsets[jj]; // wheel number: MIDI 36 at 16' sounds wheel 1
            // With offset 0, key 12 gives wheel 1, which foldback raises to 13. Keys below 12 keep
            // a floor of 1 even with foldback: key 0 gives -11, then 1.
            const int floor = foldback && k >= 12 ? kFoldbackLowestWheelNumber : 1;
            while (w < floor) w += 12;
            while (w > kNumWheels) w -= 12;
            // Wheel numbers count from 1, table entries from 0. Both manuals share the wheel
            // layout and differ only in taper.
            keyToWheelUpper[key][jj] = w - 1;
            keyToWheelLower[key][jj] = w - 1;

            // Resistance smoothed over the neighbouring keys (1/4, 1/2, 1/4); the keys outside the
            // playing range reuse the end rows.
            const auto taperGain = [&] (const TaperingTable& r) {
                const float ohms = 0.25f * r[(size_t) cp][jj] + 0.5f * r[(size_t) c][jj] + 0.25f * r[(size_t) cn][jj];
                // More resistance means less gain: 24 ohms gives 72/72 = 1, and 96 ohms gives
                // 72/144 = 0.5.
                return 72.0f / (ohms + 48.0f);
            };
            keyTaperGainUpper[key][jj] = taperGain (kUpperManualTaperingOhms);
            keyTaperGainLower[key][jj] = taperGain (kLowerManualTaperingOhms);
        }
    }
}

int TonewheelEngine::getUpperManualTaperingOhms (int key, int drawbar)
{
    // Returns the raw table value, without the smoothing used for the gains. The key counts from
    // the first playing key, not the lowest engine key.
    return kUpperManualTaperingOhms[(size_t) std::clamp (key, 0, kNumPlayingKeys - 1)][(size_t) std::clamp (drawbar, 0, kNumDrawbars - 1)];
}

// Every wheel's target and current level at zero: nothing sounds from the next sample on.
void TonewheelEngine::silenceWheelLevels() noexcept
{
    upperWheelTarget.fill (0.0f);
    lowerWheelTarget.fill (0.0f);
    pedalWheelTarget.fill (0.0f);
    percussionWheelTarget.fill (0.0f);
    upperWheelAmplitude.fill (0.0f);
    lowerWheelAmplitude.fill (0.0f);
    pedalWheelAmplitude.fill (0.0f);
    percussionWheelAmplitude.fill (0.0f);
}
} // namespace qrv
