/*
 * Keeps the view's state, its animation and the changes the player makes. setState limits each
 * incoming record, looks for percussion strikes and asks for a repaint only when the picture key
 * has moved. The timer then eases camera, roll and glows from those values, and stops once they
 * have settled. Player edits go the other way: they write the state first, then call the matching
 * slot, then share commonEnding. What the drawing reads must also enter pictureKey, since that key
 * decides whether a record or a timer step repaints.
 */
#include "ui3d/views/preamp/TubePreamp3DView.h"

#include <algorithm>
#include <cmath>

#include "ui3d/core/FiniteValues.h"
#include "ui3d/core/FrameClock3D.h"
#include "ui3d/core/FramePacer3D.h"
#include "ui3d/core/OrbitInput3D.h"
#include "ui3d/views/preamp/PreampTables.h"

namespace qrv::ui3d
{
namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;
constexpr float kTwoPi = juce::MathConstants<float>::twoPi;
constexpr int kTimerHz = 60;

// The camera pose and the chassis roll of one side belong together; setSideGoals hands both over
// as goals.
struct SideDefaults
{
    OrbitPose3D<TubePreamp3DView::V3> pose;
    float roll;
};
const SideDefaults kTopSide { { { 0.26f, 0.48f, 1.0f }, { 0.08f, -0.06f, 0.1f } }, 0.0f };
const SideDefaults kUnderside { { { 0.24f, 0.78f, 1.08f }, { 0.04f, 0.28f, 0.0f } }, kPi };

// Each bar's value in the state and the slot that hears when the player moves it.
struct BarBinding
{
    // Pointers to members rather than to objects, so one table serves every instance of the view.
    float TubePreamp3DView::State::*field;
    std::function<void (float)> TubePreamp3DView::*slot;
};
// The order is the bar index and must match PreampTables::kBars, which is read with the same
// number. The fourth bar edits masterGain, not the lagging swellPosition.
const BarBinding kBarBindings[TubePreamp3DView::kNumBars] = {
    { &TubePreamp3DView::State::preampDrive, &TubePreamp3DView::onPreampDriveChanged },
    { &TubePreamp3DView::State::preampWarmth, &TubePreamp3DView::onPreampWarmthChanged },
    { &TubePreamp3DView::State::preampTone, &TubePreamp3DView::onPreampToneChanged },
    { &TubePreamp3DView::State::masterGain, &TubePreamp3DView::onSwellPedalChanged },
    { &TubePreamp3DView::State::percVolume, &TubePreamp3DView::onPercVolumeChanged },
    { &TubePreamp3DView::State::percCutoff, &TubePreamp3DView::onPercCutoffChanged },
};

} // namespace

// The camera starts with its goal equal to its present pose, so the view opens without a camera
// move.
TubePreamp3DView::TubePreamp3DView() : WorkbenchView3D (StyledView::tubePreamp), camera { kTopSide.pose, kTopSide.pose }
{
    readoutKeys.fill (-1);
    initStaticStrings();
    updateDynamicStrings (true);
    lastFrameMs = FrameClock3D::nowMs();
}

// The loops run to the size of the view's arrays, so the tables must hold at least as many
// entries.
void TubePreamp3DView::initStaticStrings()
{
    viewButtonLabels = { "TOP CHASSIS", "UNDERSIDE" };
    for (size_t i = 0; i < agePillLabels.size(); ++i)
        agePillLabels[i] = PreampTables::kAgePillLabels[i];
    for (size_t i = 0; i < toggleLabels.size(); ++i)
        toggleLabels[i] = PreampTables::kToggles[i].label;
    for (size_t i = 0; i < tagLabels.size(); ++i)
        tagLabels[i] = PreampTables::kTagLabels[i];
}

// The record replaces the whole state, including what the player has just changed. The owner must
// therefore have taken an edit through its slot, or the next record puts the old value back.
void TubePreamp3DView::setState (const State& s)
{
    State clamped = s;
    for (const auto field : { &State::preampDrive, &State::preampWarmth, &State::preampTone, &State::swellPosition, &State::masterGain,
                              &State::percussionBusLevel, &State::outputMeter })
        clamped.*field = clampFinite (s.*field, 0.0f, 1.0f, state.*field);
    clamped.preampTubeAgeMode = juce::jlimit (0, kNumAgeModes - 1, (int) s.preampTubeAgeMode);
    clamped.capacitorEra = juce::jlimit (0, 3, (int) s.capacitorEra);
    using PreampTables::kSwellMin, PreampTables::kPercVolume, PreampTables::kPercCutoff;
    clamped.swellMin = clampFinite (s.swellMin, kSwellMin.minValue, kSwellMin.maxValue, state.swellMin);
    clamped.percVolume = clampFinite (s.percVolume, kPercVolume.minValue, kPercVolume.maxValue, state.percVolume);
    clamped.percCutoff = clampFinite (s.percCutoff, kPercCutoff.minValue, kPercCutoff.maxValue, state.percCutoff);

    // The percussion keyer flashes on a rise of the bus level or of the output meter.
    const auto bus = clamped.percussionBusLevel;
    const auto meter = clamped.outputMeter;
    if (clamped.percussionOn)
    {
        const auto busCandidate = bus - prevPercussionBusLevel > 0.04f ? bus : 0.0f;
        // Only a rise counts, and it is scaled up: a meter going from 0.20 to 0.30 gives 0.55,
        // while one rising by 0.03 or less gives nothing.
        const auto meterCandidate = meter - prevOutputMeter > 0.03f ? std::min (1.0f, 5.5f * (meter - prevOutputMeter)) : 0.0f;
        const auto w = std::max (busCandidate, meterCandidate);
        // A weak rise during a bright flash does not restart its age. At a flash of 0.8 the new
        // strike must exceed 0.48.
        if (w > 0.0f && w > 0.6f * percFlash)
            percFlashAge = 0.0f;
        // A steady bus also holds the flash up without a new strike: a bus at 0.5 keeps it at
        // 0.425 or more. Fading is left to advanceVisuals.
        percFlash = std::max ({ percFlash, 0.85f * bus, w });
    }
    // Stored even while percussion is off, so switching it on does not compare against an old
    // level and flash by mistake.
    prevOutputMeter = meter;
    prevPercussionBusLevel = bus;

    state = clamped;
    updateDynamicStrings (false);
    // Must come before pictureKey, which reads the held flash and not percFlash alone.
    shownFlash.follow (percFlash);
    const bool moved = pictureGate.moved (pictureKey());
    // A new meter value is not in the key and may leave the picture unchanged, yet the timer must
    // run for levelFollower to start moving towards it.
    if (moved || ! visualsRest())
        startAnimationTimer();
    if (moved)
        repaint();
}

std::uint64_t TubePreamp3DView::pictureKey() const
{
    // The meter and the percussion bus reach the picture only through the visuals they drive; the
    // phases only where a glow they move is drawn.
    const auto& s = state;
    PictureKey3D key;
    key.add (s.preampDrive).add (s.preampWarmth).add (s.preampTone).add (s.preampTubeAgeMode).add (s.capacitorEra).add (s.pedalDryMod);
    key.add (s.swellPosition).add (s.swellMin).add (s.percussionOn).add (s.percussionSoft).add (s.percussionFast).add (s.percussionThird);
    key.add (s.percNoDropMod).add (s.percKeep9thMod).add (s.percVolume).add (s.percCutoff);
    const auto& pose = camera.now;
    key.add (pose.target.x).add (pose.target.y).add (pose.target.z).add (pose.yaw).add (pose.pitch).add (pose.zoom);
    key.add (showUnderside).add (flipRoll).add (shownLevel).add (shownGlow).add (shownFlash);
    // These three tests are the ones the drawing code uses for its glows, so a changed threshold
    // stays in step on both sides.
    if (percussionFlashes())
        key.add (percFlash).add (percFlashAge);
    if (rectifierFlickers())
        key.add (flickerPhase);
    if (swellGlows())
        key.add (pulsePhase);
    return key.value();
}

bool TubePreamp3DView::visualsRest() const noexcept
{
    // Levels under one step of the picture's are at rest: an idle output's noise floor keeps no timer.
    constexpr auto still = HeldLevel3D::kStep;
    // The flash limit lies below the 0.01 at which the glow stops being drawn, so the timer cannot
    // stop with a glow left on screen.
    return percFlash < 0.003f && levelFollower < still && state.outputMeter < still && state.percussionBusLevel < still;
}

void TubePreamp3DView::startAnimationTimer()
{
    // A running timer keeps its time stamp; resetting it on each record would cut the time the
    // next step covers.
    if (isTimerRunning())
        return;
    // After a pause the old stamp may be far in the past, so the first step counts from now.
    lastFrameMs = FrameClock3D::nowMs();
    startTimerHz (kTimerHz);
}

void TubePreamp3DView::timerCallback()
{
    // Frames paced down: this step waits for a later callback, which steps the longer time.
    if (! FramePacer3D::mayRequestFrame())
        return;
    const auto now = FrameClock3D::nowMs();
    // Converts milliseconds to seconds and bounds the step. An ordinary frame is about 0.017 s; a
    // clock that stood still still gives 0.001 s, and a long stall cannot make the motion jump.
    const auto dt = (float) juce::jlimit (0.001, FramePacer3D::longestStepSeconds (0.05), (now - lastFrameMs) * 0.001);
    lastFrameMs = now;
    // Applied before the key is taken, so the new age mode reaches the picture in this same step.
    if (tubeTapPending && now >= tubeTapDueMs)
        applyPendingTubeTap();
    const bool settled = stepCameraSmoothing (dt);
    advanceVisuals (dt);
    if (pictureGate.moved (pictureKey()))
        repaint();
    // A waiting tap keeps the timer alive, because this callback is what applies it when its time
    // comes.
    if (settled && ! tubeTapPending && visualsRest())
        stopTimer();
}

void TubePreamp3DView::visibilityChanged()
{
    // A hidden view receives no further states, so the last meter would keep the timer alive for
    // good; the next state starts it again. A tap still waiting for its double-click time counts.
    if (isVisible())
        return;
    // Must come before stopTimer: applying a tap ends in commonEnding, which starts the timer
    // again.
    applyPendingTubeTap();
    stopTimer();
    // The visuals may still be moving: the next record paints and restarts the timer even when it is unchanged.
    pictureGate = {};
}

void TubePreamp3DView::advanceVisuals (float dt)
{
    // Rises faster than it falls. At 60 steps a second it closes about 27 percent of the gap per
    // step going up and 9 percent going down, so a meter jumping from 0 to 0.6 first shows 0.16.
    // Limiting the share to 1 prevents overshoot on long steps.
    const auto rate = state.outputMeter > levelFollower ? 16.0f : 5.5f;
    levelFollower += juce::jlimit (0.0f, 1.0f, rate * dt) * (state.outputMeter - levelFollower);
    // Easing only comes closer to zero, so the last trace is cut off.
    if (levelFollower < 0.0005f && state.outputMeter <= 0.0f)
        levelFollower = 0.0f;

    // An exponential fade gives the same result however the time is split into steps. After 0.1 s
    // about 47 percent is left when fast and 79 percent when slow.
    percFlash *= std::exp (-dt * (state.percussionFast ? 7.5f : 2.4f));
    // With percussion off this comes on top of the normal fade, so what is left vanishes quickly.
    if (! state.percussionOn)
        percFlash *= std::exp (-20.0f * dt);
    if (percFlash < 0.0008f)
        percFlash = 0.0f;
    percFlashAge = std::min (percFlashAge + dt, 10.0f);

    flickerPhase = std::fmod (flickerPhase + (9.0f + 14.0f * levelFollower) * dt, 4.0f * kTwoPi);
    pulsePhase = std::fmod (pulsePhase + 5.0f * dt, kTwoPi);

    // Nothing below a level of 0.3, full at 0.85. A level of 0.575 in mode 1 aims for 0.5 * 0.75 =
    // 0.375.
    const auto target = juce::jlimit (0.0f, 1.0f, (levelFollower - 0.3f) / 0.55f) * ageLook().tubeGlowGain;
    tubeGlow += juce::jlimit (0.0f, 1.0f, 6.0f * dt) * (target - tubeGlow);

    // Comes last so that the key taken after this step sees the new levels.
    shownLevel.follow (levelFollower);
    shownGlow.follow (tubeGlow);
    shownFlash.follow (percFlash);
}

bool TubePreamp3DView::percussionFlashes() const noexcept { return state.percussionOn && percFlash > 0.01f; }
// The level opens the gate at 0.25, a little before tubeGlow gets a target above zero at 0.3.
bool TubePreamp3DView::rectifierFlickers() const noexcept { return tubeGlow > 0.02f || levelFollower > 0.25f; }
bool TubePreamp3DView::swellGlows() const noexcept { return state.swellPosition > 0.03f; }

bool TubePreamp3DView::stepCameraSmoothing (float dt)
{
    // Kept in a variable so that the roll is stepped too while the camera is still moving.
    const bool settled = camera.ease (OrbitInput3D::easingShare (11.0f, dt));
    const auto r = flipRollGoal - flipRoll;  // never wrapped: a flip back retraces the roll
    flipRoll += OrbitInput3D::easingShare (9.5f, dt) * r;
    return settled && std::abs (r) < 0.0015f;
}

// Sets goals only; nothing moves until the timer runs, so both callers start it.
void TubePreamp3DView::setSideGoals (bool underside)
{
    const auto& side = underside ? kUnderside : kTopSide;
    camera.goal = side.pose;
    flipRollGoal = side.roll;
}

void TubePreamp3DView::flipChassis()
{
    showUnderside = ! showUnderside;
    setSideGoals (showUnderside);
    startAnimationTimer();
}

void TubePreamp3DView::resetCameraToDefaults()
{
    showUnderside = false;
    setSideGoals (false);
    startAnimationTimer();
    repaint();
}

// The gains follow the field order activity, tube glow, heater. From mode 0 to 2 the first two
// rise, from 0.55 to 1.2 and from 0.4 to 1.35, while the heater falls from 1.08 to 0.82.
TubePreamp3DView::AgeLook TubePreamp3DView::ageLook() const
{
    using C = juce::Colour;
    switch (state.preampTubeAgeMode)
    {
        case 1: return { C (0x46E8C890), C (0xFFFFA040), C (0xFFFF7420), C (0xFF45403A), 0.85f, 0.75f, 1.0f };
        case 2: return { C (0x5A8A7058), C (0xFFFF7A2A), C (0xFFD8401A), C (0xFF3A3430), 1.2f, 1.35f, 0.82f };
        default: return { C (0x38DCE8F2), C (0xFFFFC070), C (0xFFFF9438), C (0xFF505258), 0.55f, 0.4f, 1.08f };
    }
}

float TubePreamp3DView::barValue (int bar) const
{
    return bar >= 0 && bar < kNumBars ? state.*(kBarBindings[bar].field) : 0.0f;
}

void TubePreamp3DView::updateDynamicStrings (bool force)
{
    for (int i = 0; i < kNumBars; ++i)
    {
        const auto& spec = PreampTables::kBars[(size_t) i];
        const auto value = barValue (i);
        // Text is rebuilt only when the value changes by a visible hundredth: 0.734 and 0.731 both
        // give 73. Without percent, 1.05 gives 105 and reads 1.05; the padding keeps it from
        // becoming 1.5.
        const auto key = (int) std::lround (100.0f * value);
        if (! force && key == readoutKeys[(size_t) i])
            continue;
        readoutKeys[(size_t) i] = key;
        // Two decimals from the integer key, so the text never depends on the locale.
        readouts[(size_t) i] = spec.percent ? spec.prefix + juce::String (key) + "%"
                                            : spec.prefix + juce::String (key / 100) + "." + juce::String (key % 100).paddedLeft ('0', 2);
    }
}

// The shared end of the player's edits. It repaints directly, without asking the picture gate, and
// also runs when an index or value was refused.
void TubePreamp3DView::commonEnding()
{
    updateDynamicStrings (false);
    startAnimationTimer();
    repaint();
}

void TubePreamp3DView::applyToggleFromUser (int toggle)
{
    struct Binding { bool State::*field; std::function<void (bool)> TubePreamp3DView::*slot; };
    // Listed in the order of PreampTables::kToggles, whose labels use the same index.
    static const Binding bindings[kNumToggles] = {
        { &State::percussionOn, &TubePreamp3DView::onPercussionToggled },
        { &State::percussionSoft, &TubePreamp3DView::onPercussionSoftToggled },
        { &State::percussionFast, &TubePreamp3DView::onPercussionFastToggled },
        { &State::percussionThird, &TubePreamp3DView::onPercussionThirdToggled },
        { &State::percNoDropMod, &TubePreamp3DView::onPercNoDropModToggled },
        { &State::percKeep9thMod, &TubePreamp3DView::onPercKeep9thModToggled },
        { &State::pedalDryMod, &TubePreamp3DView::onPedalDryModToggled },
    };
    if (toggle >= 0 && toggle < kNumToggles)
    {
        auto& value = state.*(bindings[toggle].field);
        value = ! value;
        if (toggle == 0 && value)
        {
            percFlash = 0.85f;  // the keyer strikes as percussion comes on
            percFlashAge = 0.0f;
        }
        // An empty slot tests false and is skipped; the state has already changed by then.
        if (const auto& slot = this->*(bindings[toggle].slot))
            slot (value);
    }
    commonEnding();
}

void TubePreamp3DView::applyPendingTubeTap()
{
    if (! tubeTapPending)
        return;
    // Cleared before the slot is called, so a call back into the view cannot apply the same tap
    // twice.
    tubeTapPending = false;
    state.preampTubeAgeMode = (state.preampTubeAgeMode + 1) % kNumAgeModes;
    if (onTubeAgeModeSelected)
        onTubeAgeModeSelected (state.preampTubeAgeMode);
    commonEnding();
}

void TubePreamp3DView::setBarValueFromUser (int bar, float value)
{
    // NaN fails both comparisons inside jlimit and would pass through it, so it is refused here.
    if (bar >= 0 && bar < kNumBars && std::isfinite (value))
    {
        const auto& spec = PreampTables::kBars[(size_t) bar];
        const auto v = juce::jlimit (spec.min, spec.max, value);
        // The state and the slot get the same limited value, so bar and owner agree.
        state.*(kBarBindings[bar].field) = v;
        if (const auto& slot = this->*(kBarBindings[bar].slot))
            slot (v);
    }
    commonEnding();
}
} // namespace qrv::ui3d
