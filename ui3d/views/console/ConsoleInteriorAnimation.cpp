#include "ui3d/views/console/QvConsoleInterior3DView.h"

#include "ui3d/core/AngleWrap3D.h"
#include "ui3d/core/FiniteValues.h"
#include "ui3d/core/FrameClock3D.h"
#include "ui3d/core/FramePacer3D.h"
#include "ui3d/views/console/ConsoleCamera.h"

#include <cmath>

namespace qrv::ui3d
{
namespace
{
constexpr float kTwoPiF = juce::MathConstants<float>::twoPi;
constexpr float kMaxHornSpeedHz = 40.0f;  // far above any real rotor; an infinite speed would spin NaN
constexpr double kMinFrameStep = 0.001, kMaxFrameStep = 0.08, kFirstFrameStep = 1.0 / 60.0;

// While the reverb sounds the springs' swing keeps this share of itself per deck tick of time.
constexpr float kSpringKeepPerTick = 0.92f;
constexpr float kTicksPerSecond = (float) (1000.0 / FramePacer3D::kTickMs);

// A level or a sway below this shows nothing: far below one shade of a colour or a pixel of a spring.
constexpr float kStillLevel = 1.0f / 4096.0f;

// Moves value by rate * dt of the way to source (rising and falling rates differ).
float smoothTowards (float value, float source, float risingRate, float fallingRate, float dt) noexcept
{
    const float rate = value < source ? risingRate : fallingRate;
    return value + juce::jlimit (0.0f, 1.0f, rate * dt) * (source - value);
}
} // namespace

void QvConsoleInterior3DView::setState (const State& newState)
{
    state = newState;
    for (auto& a : state.wheelActivity)
        a = clampFinite (a, 0.0f, 1.0f, 0.0f);
    for (auto& phase : state.wheelRotationPhase)
        phase = wrapPeriod (phase, kTwoPiF);
    state.shaftPhase = wrapToTwoPi (state.shaftPhase);
    state.activeKeyCount = std::max (0, state.activeKeyCount);
    state.capacitorEra = juce::jlimit (0, 3, state.capacitorEra);
    state.voicingPresetIndex = juce::jlimit (0, 4, state.voicingPresetIndex);
    state.vibratoModeIndex = juce::jlimit (0, 5, state.vibratoModeIndex);
    state.scannerPhase = std::isfinite (state.scannerPhase) ? fractionOfTurn (state.scannerPhase) : 0.0f;
    for (auto* unit : { &state.preampDrive, &state.swellPosition, &state.outputMeter, &state.percussionBusLevel,
                        &state.keyClickFlashLevel, &state.reverbMix, &state.motorStartContact })
        *unit = clampFinite (*unit, 0.0f, 1.0f, 0.0f);
    state.hornSpeedHz = clampFinite (state.hornSpeedHz, 0.0f, kMaxHornSpeedHz, 0.0f);
    state.motorSpeed = clampFinite (state.motorSpeed, 0.0f, 1.35f, 0.0f);

    const double now = FrameClock3D::nowMs();
    const double longest = FramePacer3D::longestStepSeconds (kMaxFrameStep);
    const double dt = lastTickMs > 0.0 ? juce::jlimit (kMinFrameStep, longest, (now - lastTickMs) / 1000.0) : kFirstFrameStep;
    lastTickMs = now;
    advanceVisualSimulation ((float) dt);
    shownOutputMeter.follow (smoothedOutputMeter);
    shownPercussionLevel.follow (smoothedPercussionLevel);
    shownSpringExcitation.follow (springExcitation);
    if (pictureGate.moved (pictureKey()))
        repaint();
}

bool QvConsoleInterior3DView::showsLife() const noexcept
{
    const auto& s = state;
    const bool motorMoves = s.motorSpeed > 0.0f || s.motorStartHeld || (s.motorRunEnabled && ! s.motorLocked);
    const bool sounds = s.activeKeyCount > 0 || s.outputMeter > kStillLevel || s.percussionBusLevel > kStillLevel
                        || smoothedOutputMeter > kStillLevel || smoothedPercussionLevel > kStillLevel;
    return motorMoves || sounds || s.hornSpeedHz > 0.0f || springExcitation > kStillLevel;
}

bool QvConsoleInterior3DView::contactsActive() const noexcept { return state.keyClickFlashLevel > 0.04f || state.activeKeyCount > 0; }

std::uint64_t QvConsoleInterior3DView::pictureKey() const
{
    const auto& s = state;
    PictureKey3D key;
    key.add (s.motorRunning).add (s.shaftPhase).add (s.wheelRotationPhase).add (s.wheelActivity).add (s.activeKeyCount);
    key.add (s.capacitorEra).add (s.voicingPresetIndex).add (s.vibratoOn).add (s.vibratoModeIndex).add (s.scannerPhase);
    // The meter and the percussion bus are drawn only through their smoothed levels and the springs,
    // the click flash only as lit contacts.
    key.add (s.preampDrive).add (s.swellPosition).add (contactsActive());
    key.add (s.reverbEnabled).add (s.reverbMix).add (s.rotaryEnabled).add (s.modelRc3).add (s.hornSpeedHz);
    key.add (s.motorStartHeld).add (s.motorRunEnabled).add (s.motorSpeed).add (s.motorStartContact).add (s.motorLocked);
    key.add (camera.now.yaw).add (camera.now.pitch).add (camera.now.zoom).add (camera.now.target.x).add (camera.now.target.y);
    key.add (shownOutputMeter).add (shownPercussionLevel).add (outputPulsePhase).add (percussionPulsePhase);
    key.add (hornRotorAngle).add (shownSpringExcitation).add (springWavePhase);
    return key.value();
}

void QvConsoleInterior3DView::advanceVisualSimulation (float dt)
{
    if (! dragging)
        camera.glide (OrbitInput3D::easingShare (ConsoleCamera::kEasingRate, dt));

    smoothedOutputMeter = smoothTowards (smoothedOutputMeter, state.outputMeter, 16.0f, 6.5f, dt);
    smoothedPercussionLevel = smoothTowards (smoothedPercussionLevel, state.percussionBusLevel, 26.0f, 8.0f, dt);

    float waveSpeed = 16.0f;
    if (state.reverbEnabled && state.outputMeter > 0.001f)
    {
        springExcitation = std::max (std::pow (kSpringKeepPerTick, dt * kTicksPerSecond) * springExcitation,
                                     juce::jlimit (0.0f, 1.0f, state.outputMeter * (0.9f * state.reverbMix + 0.4f)));
        waveSpeed = 22.0f;
    }
    else
    {
        springExcitation *= std::exp (-6.0f * dt);
    }

    // The pulses show signal on its way, the cabinet cable's beat the horn's pull. In an organ that
    // stands silent (motor still, nothing sounding, the rotors stopped, the springs at rest) they hold
    // where they are, so the picture rests and no frame is drawn.
    if (! showsLife())
        return;
    outputPulsePhase = wrapPeriod (outputPulsePhase + (7.5f + 9.0f * smoothedOutputMeter) * dt, kTwoPiF);
    percussionPulsePhase = wrapPeriod (percussionPulsePhase + (6.2f + 8.5f * smoothedPercussionLevel) * dt, kTwoPiF);
    // While the organ lives the horn never shows standing still: a stopped cabinet creeps at 0.4 rev/s.
    hornRotorAngle = wrapPeriod (hornRotorAngle + kTwoPiF * std::max (state.hornSpeedHz, 0.4f) * dt, kTwoPiF);
    springWavePhase = wrapPeriod (springWavePhase + waveSpeed * dt, 4.0f * kTwoPiF);
}
} // namespace qrv::ui3d
