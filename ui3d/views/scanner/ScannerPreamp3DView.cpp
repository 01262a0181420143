#include "ui3d/views/scanner/ScannerPreamp3DView.h"

#include <algorithm>
#include <cmath>

#include "ui3d/core/AngleWrap3D.h"
#include "ui3d/core/FiniteValues.h"
#include "ui3d/core/FrameClock3D.h"
#include "ui3d/core/FramePacer3D.h"
#include "ui3d/core/OrbitInput3D.h"
#include "ui3d/views/scanner/ScannerTables.h"

namespace qrv::ui3d
{
namespace
{
constexpr float kTwoPi = juce::MathConstants<float>::twoPi;
constexpr OrbitPose3D<Vec3> kDefaultPose { { -0.2f, 0.26f, 0.96f }, { -0.05f, 0.02f, -0.02f } };
constexpr double kMaxStateStep = 0.1, kMaxTimerStep = 0.05, kMinStep = 0.001;
constexpr float kMaxMotorSpeed = 1.25f;
constexpr int kCameraTimerHz = 60;
} // namespace

ScannerPreamp3DView::ScannerPreamp3DView() : WorkbenchView3D (StyledView::scanner), camera { kDefaultPose, kDefaultPose }
{
    initStaticStrings();
    updateDynamicStringsIfNeeded (true);
    lastFrameMs = FrameClock3D::nowMs();
}

void ScannerPreamp3DView::setState (const State& s)
{
    state.vibratoOn = s.vibratoOn;
    state.vibratoModeIndex = juce::jlimit (0, kNumModes - 1, (int) s.vibratoModeIndex);
    if (std::isfinite (s.scannerPhase))
        state.scannerPhase = fractionOfTurn (s.scannerPhase);
    state.capacitorEra = juce::jlimit (0, kNumEras - 1, (int) s.capacitorEra);
    state.outputMeter = juce::jlimit (0.0f, 1.0f, finiteOr (s.outputMeter, state.outputMeter));
    state.vibratoEnabled = s.vibratoEnabled;
    state.vibratoLowerEnabled = s.vibratoLowerEnabled;
    state.chorusMixDepth = juce::jlimit (0.0f, 1.0f, finiteOr (s.chorusMixDepth, state.chorusMixDepth));
    state.motorSpeed = juce::jlimit (0.0f, kMaxMotorSpeed, finiteOr (s.motorSpeed, state.motorSpeed));
    state.motorLocked = s.motorLocked;
    state.motorRunEnabled = s.motorRunEnabled;
    if (std::isfinite (s.shaftPhase))
        state.shaftPhase = s.shaftPhase;

    const auto now = FrameClock3D::nowMs();
    const auto dt = juce::jlimit (kMinStep, FramePacer3D::longestStepSeconds (kMaxStateStep), (now - lastFrameMs) * 0.001);
    lastFrameMs = now;

    advanceSimulation ((float) dt);
    updateDynamicStringsIfNeeded (false);
    if (pictureGate.moved (pictureKey()))
        repaint();
}

std::uint64_t ScannerPreamp3DView::pictureKey() const
{
    // The scanner and shaft phases of the record reach the picture only through the rotor and shaft
    // angles, which stand still with the motor; the meter only through its follower, which tints the
    // plate glows and the tap loom by at most a quarter of its own change: under a whole step of 1/256
    // it moves no colour by a shade.
    PictureKey3D key;
    key.add (state.vibratoOn).add (state.vibratoModeIndex).add (state.capacitorEra).add (state.vibratoEnabled);
    key.add (state.vibratoLowerEnabled).add (state.chorusMixDepth).add (state.motorSpeed).add (state.motorLocked).add (state.motorRunEnabled);
    const auto& pose = camera.now;
    key.add (pose.target.x).add (pose.target.y).add (pose.target.z).add (pose.yaw).add (pose.pitch).add (pose.zoom);
    key.add (shownLevel).add (rotorPhase).add (shaftAngle).add (loomPhase).add (humLevel);
    if (humLevel > 0.0f)
        key.add (humPhase);
    return key.value();
}

void ScannerPreamp3DView::advanceSimulation (float dt)
{
    stepCameraSmoothing (dt);

    const auto rate = state.outputMeter > levelFollower ? 16.0f : 6.5f;
    levelFollower += (state.outputMeter - levelFollower) * juce::jlimit (0.0f, 1.0f, rate * dt);
    shownLevel.follow (levelFollower);

    // Below a thousandth of synchronous speed the machine stands still.
    const auto m = juce::jlimit (0.0f, kMaxMotorSpeed, state.motorSpeed);
    if (m > 0.001f)
    {
        rotorPhase = state.scannerPhase;
        constexpr auto twoPi = juce::MathConstants<double>::twoPi;  // a float 2 pi drifts at large phases
        auto shaft = std::fmod (state.shaftPhase, twoPi);
        if (shaft < 0.0)
            shaft += twoPi;
        shaftAngle = (float) shaft;
        loomPhase = std::fmod (loomPhase + std::min (m, 1.0f) * (6.5f + 9.0f * levelFollower) * dt, kTwoPi);
    }

    // RUN on and the unlocked motor below 15 % of its speed: the run motor hums at mains frequency.
    const bool stalled = state.motorRunEnabled && state.motorSpeed < 0.15f && ! state.motorLocked;
    if (stalled)
    {
        humPhase = std::fmod (humPhase + kTwoPi * 60.0f * dt, kTwoPi);
        humLevel += (1.0f - humLevel) * juce::jlimit (0.0f, 1.0f, 18.0f * dt);
    }
    else
    {
        humLevel *= std::exp (-14.0f * dt);
        if (humLevel < 0.002f)
            humLevel = 0.0f;
    }
}

bool ScannerPreamp3DView::stepCameraSmoothing (float dt)
{
    return camera.ease (OrbitInput3D::easingShare (11.0f, dt));
}

void ScannerPreamp3DView::timerCallback()
{
    // Frames paced down: this step waits for a later callback, which steps the longer time.
    if (! FramePacer3D::mayRequestFrame())
        return;
    const auto now = FrameClock3D::nowMs();
    const auto dt = juce::jlimit (kMinStep, FramePacer3D::longestStepSeconds (kMaxTimerStep), (now - lastFrameMs) * 0.001);
    lastFrameMs = now;

    const bool settled = stepCameraSmoothing ((float) dt);
    // A camera that has come to rest, or a reset to where it stood, asks for no frame.
    if (pictureGate.moved (pictureKey()))
        repaint();
    if (settled)
        stopTimer();
}

void ScannerPreamp3DView::resetCameraToDefaults()
{
    camera.goal = kDefaultPose;
    if (! isTimerRunning())
        startTimerHz (kCameraTimerHz);
    repaint();
}

void ScannerPreamp3DView::initStaticStrings()
{
    for (size_t i = 0; i < tagLabels.size(); ++i)
        tagLabels[i] = ScannerTables::kFixedTagLabels[i];
}

void ScannerPreamp3DView::updateDynamicStringsIfNeeded (bool force)
{
    const auto mixPct = (int) std::lround (state.chorusMixDepth * 100.0f);
    const auto era = juce::jlimit (0, kNumEras - 1, (int) state.capacitorEra);
    const bool vibActive = state.vibratoOn && (state.vibratoEnabled || state.vibratoLowerEnabled);
    const bool stall = state.motorRunEnabled && ! state.motorLocked && state.motorSpeed < 0.15f;
    const auto rpmTenths = state.motorSpeed > 0.001f ? (int) std::lround (4125.0f * state.motorSpeed) : 0;

    if (force || era != eraKey)
    {
        eraKey = era;
        tagLabels[ScannerTables::kLineBoxTagLabel] = ScannerTables::kEraLineBoxTitles[(size_t) era];
    }

    if (force || mixPct != mixKey || state.vibratoModeIndex != modeKey || vibActive != vibKey)
    {
        mixKey = mixPct;
        modeKey = state.vibratoModeIndex;
        vibKey = vibActive;
        mixReadout = "CHORUS MIX  " + juce::String (mixPct) + "%";
    }

    if (force || rpmTenths != rpmKey || stall != stallKey || state.motorLocked != lockedKey)
    {
        rpmKey = rpmTenths;
        stallKey = stall;
        lockedKey = state.motorLocked;
        if (stall)
            rpmReadout = "60Hz STALL";
        else if (rpmTenths > 0)
            rpmReadout = juce::String (rpmTenths / 10) + "." + juce::String (rpmTenths % 10) + " RPM";
        else
            rpmReadout = "0 RPM";
    }
}
} // namespace qrv::ui3d
