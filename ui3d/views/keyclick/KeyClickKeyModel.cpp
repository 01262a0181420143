#include "ui3d/views/keyclick/KeyClick3DView.h"

#include <algorithm>
#include <cmath>

// The view's own key model: the manual's key mask folded into the 22-key window, and every window key
// a damped spring whose nine contacts make and break at their own points of the travel.
namespace qrv::ui3d
{
namespace
{
constexpr int kSlots = KeyClick3DView::kNumWindowSlots;
constexpr int kOctave = 12;
constexpr int kHighestOrigin = 36;   // the window's top key is then key 57
constexpr float kPulseSeconds = 0.085f;
constexpr float kTwoPi = 6.28318530718f;
constexpr float kRunPhaseRate = 210.0f;   // radians per second of the contacts' chatter

int windowOriginFor (int key)
{
    return std::clamp (kOctave * (key / kOctave), 0, kHighestOrigin);
}

// A key outside the window lights the slot of its note name in the window's lower or upper octave.
int slotOfKey (int key, int origin)
{
    if (key >= origin && key < origin + kSlots)
        return key - origin;
    auto slot = key % kOctave + (key < origin ? 0 : kOctave);
    if (slot >= kSlots)
        slot -= kOctave;
    return std::min (slot, kSlots - 1);
}
} // namespace

std::uint64_t KeyClick3DView::recordKeyMask() const
{
    if (state.activeKeyMask == 0 && state.anyKeyActive)
        return std::uint64_t { 1 } << std::clamp (state.lastKeyIndex, 0, kNumManualKeys - 1);
    return state.activeKeyMask;
}

void KeyClick3DView::forgetEndedAuditionEchoes()
{
    // A key the view auditioned and let go may reach the records only after its release, or in no record
    // at all. Once a record holds every audition sent, the keys it holds are played ones or the audition
    // held now; only the last key it shows with none held may still be an audition's sounding tail.
    if (! state.auditionPending)
        auditionEchoKeys &= state.activeKeyMask == 0 ? recordKeyMask() : 0;
}

void KeyClick3DView::syncPolyphonicKeyMask (float velocity, bool retrigger)
{
    auto mask = recordKeyMask();
    if (auditionHeld)
        mask |= std::uint64_t { 1 } << std::clamp (auditionNote - kFirstNote, 0, kNumManualKeys - 1);
    const auto freshKeys = mask & ~auditionEchoKeys;

    int lowest = -1;
    int lowestFresh = -1;
    int highest = state.lastKeyIndex;
    int count = 0;
    bool anyInside = false;
    for (int k = 0; k < kNumManualKeys; ++k)
    {
        if (((mask >> k) & 1u) == 0)
            continue;
        if (lowest < 0)
            lowest = k;
        if (lowestFresh < 0 && ((freshKeys >> k) & 1u) != 0)
            lowestFresh = k;
        highest = k;
        ++count;
        anyInside = anyInside || (k >= keyWindowOrigin && k < keyWindowOrigin + kSlots);
    }

    if (mask != 0 && ! anyInside)
        keyWindowOrigin = windowOriginFor (lowest);
    else if (freshKeys != 0 && lastFullKeyMask == 0 && ! auditionHeld)
        keyWindowOrigin = windowOriginFor (lowestFresh);

    std::uint32_t windowMask = 0;
    for (int k = 0; k < kNumManualKeys; ++k)
        if (((mask >> k) & 1u) != 0)
            windowMask |= 1u << slotOfKey (k, keyWindowOrigin);

    strikeVelocity = std::clamp (velocity, 0.1f, 1.0f);
    const auto h = std::clamp ((1.0f - state.velToClick) * 0.62f + strikeVelocity * state.velToClick, 0.08f, 1.0f);
    const auto pressed = windowMask & ~visibleKeyMask;
    const auto released = visibleKeyMask & ~windowMask;

    if (retrigger || pressed != 0)
    {
        contactSkewMs = 5.8f - 4.9f * h;
        if (! auditionHeld)
            soloClickLatched = false;
    }

    const auto kick = 6.5f + 11.5f * h;
    for (int i = 0; i < kSlots; ++i)
    {
        if (((pressed >> i) & 1u) != 0)
        {
            keyPulse[(size_t) i] = kPulseSeconds;
            keySpeed[(size_t) i] = std::max (keySpeed[(size_t) i], kick);
        }
        else if (((released >> i) & 1u) != 0)
        {
            keyPulse[(size_t) i] = 0.0f;
        }
    }

    // A click was heard with no window key held: the last played key still shows a stroke.
    if (retrigger && windowMask == 0)
    {
        const auto k = std::clamp (state.lastKeyIndex, 0, kNumManualKeys - 1);
        if (k < keyWindowOrigin || k >= keyWindowOrigin + kSlots)
            keyWindowOrigin = windowOriginFor (k);
        const auto slot = (size_t) slotOfKey (k, keyWindowOrigin);
        keyPulse[slot] = kPulseSeconds;
        keySpeed[slot] = std::max (keySpeed[slot], kick);
    }

    lastFullKeyMask = mask;
    visibleKeyMask = windowMask;
    heldKeyCount = count;
    highestHeldKey = highest;
}

void KeyClick3DView::stepSimulation (float dt)
{
    camera.glide (1.0f - std::exp (-15.0f * dt));

    const auto e = strikeFactor();
    const auto running = isRunning();
    const auto drive = running ? std::min (1.0f, state.motorRpm / 1200.0f) : 0.0f;
    const auto pressedK = 26.0f + 24.0f * e;
    const auto releasedK = 22.0f + 16.0f * (1.0f - 0.45f * state.clickRelease);
    const auto pressureDecay = std::exp (-28.0f * dt);
    const auto sparkDecay = std::exp (-8.5f * dt);
    const auto flashDecay = std::exp (-22.0f * dt);
    peakHold = std::max (peakHold * std::exp (-18.0f * dt), state.keyClickPeakLevel);
    runPhase = std::fmod (runPhase + kRunPhaseRate * dt, kTwoPi);
    if (runPhase < 0.0f || runPhase >= kTwoPi)
        runPhase = 0.0f;
    busbarLive.fill (false);
    const auto allDrawbarsOff = std::all_of (state.upperDrawbarSteps.begin(), state.upperDrawbarSteps.end(), [] (auto s) { return s <= 0; });
    // With every drawbar in, only the solo click drives the busbars.
    const auto soloWeight = auditionHeld || soloClickLatched ? 0.68f : 0.0f;

    std::array<float, kNumContacts> make {};
    for (int j = 0; j < kNumContacts; ++j)
        make[(size_t) j] = makePoint (j);

    const auto substep = dt / 3.0f;
    for (int i = 0; i < kSlots; ++i)
    {
        const auto si = (size_t) i;
        keyPulse[si] = std::max (0.0f, keyPulse[si] - dt);
        const auto pressed = ((visibleKeyMask >> i) & 1u) != 0 || keyPulse[si] > 0.0f;
        const auto target = pressed ? 1.0f : 0.0f;
        const auto k = pressed ? pressedK : releasedK;

        auto x = keyTravel[si];
        auto v = keySpeed[si];
        for (int n = 0; n < 3; ++n)
        {
            v += ((target - x) * k * k - 1.76f * k * v) * substep;
            x += v * substep;
            if (x < 0.0f)
            {
                x = 0.0f;
                if (v < 0.0f)
                    v *= -0.12f;   // bounce off the rest stop
            }
            else if (x > 1.0f)
            {
                x = 1.0f;
                if (v > 0.0f)
                    v *= -0.1f;    // bounce off the key bed
            }
        }
        keyTravel[si] = x;
        keySpeed[si] = v;

        for (int j = 0; j < kNumContacts; ++j)
        {
            const auto sj = (size_t) j;
            const auto m = make[sj];
            const auto was = contactMade[si][sj];
            const auto made = x >= m;
            contactMade[si][sj] = made;
            if (made)
            {
                busbarLive[sj] = true;
                contactPressure[si][sj] = (0.25f + 0.75f * state.clickScrub) * std::clamp ((x - m) / std::max (1.0f - m, 0.12f), 0.0f, 1.0f);
            }
            else
            {
                contactPressure[si][sj] *= pressureDecay;
            }

            const auto weight = allDrawbarsOff ? soloWeight : (float) state.upperDrawbarSteps[sj] / 8.0f;
            if (made && ! was)
            {
                contactFlash[si][sj] = (0.35f + 0.65f * state.clickScrub) * (0.35f + 0.65f * e);
                // A brighter click colour favours the higher busbars.
                if (running && weight > 0.0f && state.keyClickLevel > 0.001f)
                    contactSpark[si][sj] = std::clamp (weight * (0.38f + 0.85f * state.keyClickLevel) * drive
                                                           * (0.6f + (float) j * 0.125f * 0.55f * state.clickColor),
                                                       0.0f, 1.25f);
            }
            else if (! made && was)
            {
                contactFlash[si][sj] = 0.22f * state.clickRelease;
                if (running && weight > 0.0f && state.keyClickLevel > 0.001f && state.clickRelease > 0.001f)
                    contactSpark[si][sj] = std::max (contactSpark[si][sj], weight * (0.35f + 0.65f * state.keyClickLevel)
                                                                               * (0.25f + 0.65f * state.clickRelease) * drive);
            }
            contactSpark[si][sj] = running ? contactSpark[si][sj] * sparkDecay : 0.0f;
            contactFlash[si][sj] *= flashDecay;
        }
    }
}
} // namespace qrv::ui3d
