#include "ui3d/views/keyclick/KeyClick3DView.h"

#include <algorithm>
#include <cmath>

#include "ui/controls/ConsoleFonts.h"
#include "ui3d/core/FiniteValues.h"
#include "ui3d/core/FrameClock3D.h"
#include "ui3d/core/FramePacer3D.h"

namespace qrv::ui3d
{
namespace
{
constexpr int kTimerHz = 60;
// Time steps shorter than this wait for the next call; longer stalls are cut so nothing jumps.
constexpr double kMinStepSeconds = 0.0035;
constexpr double kMaxStepSeconds = 0.05;
constexpr float kSettledCameraDistance = 0.0006f;
constexpr float kSettledActivity = 0.003f;
constexpr float kRetriggerPeakRise = 0.2f;

// The fields of the five value bars, in the bottom bar's order; each lies in 0..1.
constexpr float KeyClick3DView::State::*kBarFields[] = { &KeyClick3DView::State::keyClickLevel, &KeyClick3DView::State::clickColor,
                                                         &KeyClick3DView::State::clickScrub, &KeyClick3DView::State::clickRelease,
                                                         &KeyClick3DView::State::velToClick };

// The deck's record with every field in its range; a non-finite value takes the default first,
// so a NaN can neither pass the clamps nor keep the timer alive.
KeyClick3DView::State clampedState (const KeyClick3DView::State& s)
{
    const KeyClick3DView::State d;
    KeyClick3DView::State c;
    for (const auto field : kBarFields)
        c.*field = std::clamp (finiteOr (s.*field, d.*field), 0.0f, 1.0f);
    c.capacitorEra = std::clamp (s.capacitorEra, 0, 3);
    for (size_t j = 0; j < c.upperDrawbarSteps.size(); ++j)
        c.upperDrawbarSteps[j] = std::clamp (s.upperDrawbarSteps[j], 0, 8);
    c.motorPowered = s.motorPowered;
    c.motorRpm = std::clamp (finiteOr (s.motorRpm, d.motorRpm), 0.0f, 1600.0f);
    c.lastKeyIndex = std::clamp (s.lastKeyIndex, 0, KeyClick3DView::kNumManualKeys - 1);
    c.lastKeyVelocity = std::clamp (finiteOr (s.lastKeyVelocity, d.lastKeyVelocity), 0.05f, 1.0f);
    c.anyKeyActive = s.anyKeyActive;
    c.activeKeyMask = s.activeKeyMask & ((std::uint64_t { 1 } << KeyClick3DView::kNumManualKeys) - 1);
    c.auditionPending = s.auditionPending;
    c.keyClickPeakLevel = std::clamp (finiteOr (s.keyClickPeakLevel, d.keyClickPeakLevel), 0.0f, 1.0f);
    return c;
}
} // namespace

KeyClick3DView::KeyClick3DView()
    : WorkbenchView3D (StyledView::keyContacts),
      barFont (ConsoleFonts::bold (8.6f)),
      buttonFont (ConsoleFonts::bold (7.6f)),
      insetFont (ConsoleFonts::bold (6.8f)),
      tagFont (ConsoleFonts::bold (8.0f))
{
    initStaticStrings();
    lastTickMs = FrameClock3D::nowMs();
    stepSimulation (0.016f);
    updateDynamicStrings (true);
}

KeyClick3DView::~KeyClick3DView()
{
    releaseAuditionKeyIfHeld();
    stopTimer();
}

void KeyClick3DView::setState (const State& newState)
{
    state = clampedState (newState);
    const auto rise = state.keyClickPeakLevel - previousPeakLevel;
    previousPeakLevel = state.keyClickPeakLevel;
    const bool struck = rise > kRetriggerPeakRise;
    forgetEndedAuditionEchoes();
    syncPolyphonicKeyMask (auditionHeld ? auditionVelocity : state.lastKeyVelocity, struck);

    stepFromClock();
    updateDynamicStrings (false);
    shownStrike.follow (strikeFactor());
    // The same picture over settled keys and flashes (the timer stopped) would draw the same frame; a
    // click heard again strikes its key whatever else the record holds.
    if (recordGate.moved (recordKey()) || struck)
    {
        restartTimer();
        pictureGate.moved (pictureKey());
        repaint();
    }
    else if (isTimerRunning() && pictureGate.moved (pictureKey()))
    {
        repaint();
    }
}

void KeyClick3DView::stepFromClock()
{
    const auto now = FrameClock3D::nowMs();
    const auto dt = (now - lastTickMs) / 1000.0;
    if (dt < kMinStepSeconds)
        return;
    lastTickMs = now;
    // Paced frames come further apart: their time is stepped in equal parts the key springs can take.
    const auto elapsed = std::min (dt, FramePacer3D::longestStepSeconds (kMaxStepSeconds));
    const auto steps = std::max (1, (int) std::ceil (elapsed / kMaxStepSeconds));
    for (int i = 0; i < steps; ++i)
        stepSimulation ((float) (elapsed / steps));
}

void KeyClick3DView::resetCameraToDefaults()
{
    camera.goal = kDefaultCamera;
    activeCameraPreset = 0;
    restartTimer();
    repaint();
}

void KeyClick3DView::restartTimer()
{
    if (isTimerRunning())
        return;
    lastTickMs = FrameClock3D::nowMs();
    startTimerHz (kTimerHz);
}

void KeyClick3DView::startAuditionKey (int note, float velocity)
{
    if (auditionHeld)
    {
        auditionEchoKeys |= std::uint64_t { 1 } << std::clamp (auditionNote - kFirstNote, 0, kNumManualKeys - 1);
        if (onAuditionKey)
            onAuditionKey (auditionNote, 0.0f, false);
    }
    auditionHeld = true;
    soloClickLatched = true;
    auditionNote = std::clamp (note, kFirstNote, kFirstNote + kNumManualKeys - 1);
    auditionVelocity = std::clamp (finiteOr (velocity, 0.8f), 0.1f, 1.0f);
    syncPolyphonicKeyMask (auditionVelocity, false);
    if (onAuditionKey)
        onAuditionKey (auditionNote, auditionVelocity, true);
    updateDynamicStrings (false);
    restartTimer();
    repaint();
}

void KeyClick3DView::releaseAuditionKeyIfHeld()
{
    if (! auditionHeld)
        return;
    auditionHeld = false;
    auditionEchoKeys |= std::uint64_t { 1 } << std::clamp (auditionNote - kFirstNote, 0, kNumManualKeys - 1);
    if (onAuditionKey)
        onAuditionKey (auditionNote, 0.0f, false);
    syncPolyphonicKeyMask (state.lastKeyVelocity, false);
    updateDynamicStrings (false);
    restartTimer();
    repaint();
}

void KeyClick3DView::visibilityChanged()
{
    if (isVisible())
        return;
    // Hidden, the view gets no more records: a frozen click peak would keep the timer alive for good.
    releaseAuditionKeyIfHeld();
    stopTimer();
    // The timer stopped with the keys and flashes maybe still moving: the next record restarts it.
    recordGate = {};
    pictureGate = {};
}

void KeyClick3DView::timerCallback()
{
    // Frames paced down: this step waits for a later callback, which steps the longer time.
    if (! FramePacer3D::mayRequestFrame())
        return;
    stepFromClock();
    updateDynamicStrings (false);
    if (pictureGate.moved (pictureKey()))
        repaint();

    // The click's peak is not drawn: only what moves on the screen keeps the timer.
    const auto settled = camera.within (kSettledCameraDistance);

    auto activity = 0.0f;
    auto pulse = 0.0f;
    for (int i = 0; i < kNumWindowSlots; ++i)
    {
        const auto goal = ((visibleKeyMask >> i) & 1u) != 0 || keyPulse[(size_t) i] > 0.0f ? 1.0f : 0.0f;
        activity = std::max (activity, std::abs (keyTravel[(size_t) i] - goal) + 0.05f * std::abs (keySpeed[(size_t) i]));
        for (int j = 0; j < kNumContacts; ++j)
            activity = std::max (activity, contactFlash[(size_t) i][(size_t) j] + contactSpark[(size_t) i][(size_t) j]);
        pulse = std::max (pulse, keyPulse[(size_t) i]);
    }
    if (settled && activity < kSettledActivity && pulse <= 0.0f)
        stopTimer();
}

std::uint64_t KeyClick3DView::recordKey() const
{
    // Of the click's peak the picture shows only the strike a sharp rise starts, and of the motor only
    // whether it runs: its speed scales no more than the sparks a contact strikes, and those come with
    // moving keys, which the timer paints. The velocity reaches it through the strike's make points:
    // a whole step of 1/256 moves the inset's springs by about 1/200 of a pixel, a shade at their edges.
    const auto& s = state;
    PictureKey3D key;
    key.add (s.keyClickLevel).add (s.clickColor).add (s.clickScrub).add (s.clickRelease).add (s.velToClick).add (s.capacitorEra);
    key.add (s.upperDrawbarSteps).add (isRunning()).add (s.lastKeyIndex).add (shownStrike);
    key.add (s.anyKeyActive).add (s.activeKeyMask);
    return key.value();
}

std::uint64_t KeyClick3DView::pictureKey() const
{
    // The record as drawn, and every animated value exactly, so a step that moves anything paints. The
    // chatter's phase shows only through a flash or a spark.
    PictureKey3D key;
    key.add (recordKey()).add (auditionHeld).add (soloClickLatched).add (keyWindowOrigin).add (contactSkewMs);
    const auto& pose = camera.now;
    key.add (pose.target.x).add (pose.target.y).add (pose.target.z).add (pose.yaw).add (pose.pitch).add (pose.zoom);
    key.add (keyTravel).add (busbarLive).add (contactMade).add (contactFlash).add (contactPressure).add (contactSpark);
    bool chatters = false;
    for (int i = 0; i < kNumWindowSlots; ++i)
        for (int j = 0; j < kNumContacts; ++j)
            chatters = chatters || contactFlash[(size_t) i][(size_t) j] > 0.0f || contactSpark[(size_t) i][(size_t) j] > 0.0f;
    if (chatters)
        key.add (runPhase);
    return key.value();
}

float KeyClick3DView::strikeFactor() const
{
    return std::clamp ((1.0f - state.velToClick) * 0.62f + state.velToClick * strikeVelocity, 0.1f, 1.0f);
}

float KeyClick3DView::makePoint (int contact) const
{
    // A slow strike spreads the nine make points further apart.
    const auto spread = 0.25f + 0.95f * (1.0f - strikeFactor());
    return std::clamp ((kSpringMakeThresh[(size_t) contact] - 0.44f) * spread + 0.42f, 0.3f, 0.86f);
}

float KeyClick3DView::barValue (int bar) const
{
    return state.*kBarFields[bar >= 0 && bar < 4 ? bar : 4];
}

juce::Rectangle<int> KeyClick3DView::opaqueFrameArea() const
{
    return SoftwareZBuffer3D::surelyOpaqueArea (viewportRect, viewportRect.toNearestInt());
}

void KeyClick3DView::paint (juce::Graphics& g)
{
    const FramePacer3D::ScopedFrame pacedFrame;  // a slow frame lowers the workbench's frame rate
    if (getWidth() < 20 || getHeight() < 20)
        return;

    // The presented 3D frame replaces every pixel it covers with an opaque one, so the backgrounds are laid
    // only around it: the same pixels at a fraction of the fill. Where the bands gain from it, those within
    // the frame's pixels (its outermost ring) go first, for the frame to cover, and the rest beside the
    // bands, as nothing else draws there before them.
    const bool backgroundsBeside = zbuffer.laysBackgroundsBeside (g);
    const auto layBackgrounds = [this, &g] {
        g.fillAll (juce::Colour (0xff0c0a08));
        if (! insetRect.isEmpty())
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1a1511), 0.0f, sceneRect.getY(), juce::Colour (0xff0b0907), 0.0f,
                                                     sceneRect.getBottom(), false));
            g.fillRect (sceneRect);
        }
    };
    const auto framePixels = viewportRect.toNearestInt();
    {
        juce::Graphics::ScopedSaveState saved (g);
        if (backgroundsBeside)
            g.reduceClipRegion (framePixels);
        g.excludeClipRegion (opaqueFrameArea());
        layBackgrounds();
    }

    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (framePixels);
        tagCount = 0;
        for (auto& hit : keyHits)
        {
            hit.bounds = {};
            hit.faceCount = 0;
            hit.boundsPointCount = 0;
        }
        buildCameraBasis();
        zbuffer.startFrame (g, viewportRect, juce::Colour (0xff1a1511), juce::Colour (0xff0b0907), sceneSubmission);
    }

    // While the workers submit and rasterise the frame, what lies wholly outside its pixels: nothing else
    // is drawn on those pixels, so they come out as they would after the frame. None of it reads what the
    // scene writes (the key shapes and tags).
    const auto apart = [&] (juce::Rectangle<float> r) { return ! r.getSmallestIntegerContainer().intersects (framePixels); };
    const bool topBarApart = apart (topBarRect), bottomBarApart = apart (bottomBarRect);
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.excludeClipRegion (framePixels);
        if (backgroundsBeside)
            layBackgrounds();
        if (! insetRect.isEmpty())
            paintPalineyBusbarsInset (g);
        if (topBarRect.getHeight() > 0.0f && topBarApart)
            drawTopBar (g);
        if (bottomBarApart)
            drawBottomBar (g);
    }

    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (framePixels);
        zbuffer.finishAndPresent (g);
        if (tagsEnabled)
            renderTags (g);
    }

    if (topBarRect.getHeight() > 0.0f && ! topBarApart)
        drawTopBar (g);
    if (! bottomBarApart)
        drawBottomBar (g);

    g.setColour (juce::Colour (0xff4a3723));
    g.drawRect (getLocalBounds(), 1);
}
} // namespace qrv::ui3d
