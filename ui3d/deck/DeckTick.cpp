#include "ui3d/deck/OpenLid3DDeckComponent.h"

#include <algorithm>
#include <cmath>

#include "engine/VoicingPresets.h"
#include "engine/WheelTables.h"
#include "processor/PluginProcessor.h"
#include "ui3d/core/AngleWrap3D.h"
#include "ui3d/core/FiniteValues.h"
#include "ui3d/core/FrameClock3D.h"
#include "ui3d/core/FramePacer3D.h"

namespace qrv::ui3d
{
namespace
{
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;

// A tick steps at most 50 ms, so a stalled message thread does not make the drawing jump (while frames
// are paced down, at most as long as a slow frame may hold the next tick back), and at least 1 ms; the
// first tick, and the first after the deck was hidden, steps one frame at 60 Hz.
constexpr double kMinStepSeconds = 0.001;
constexpr double kMaxStepSeconds = 0.05;
constexpr double kFirstStepSeconds = 1.0 / 60.0;

// The drawn generator turns at 4 % of its real speed, or the wheels would only flicker.
constexpr double kDrawnSpeedShare = 0.04;
constexpr double kTuneReloadHz = 0.001;  // a smaller change of the master tune keeps the wheel caches

// A phase change below this counts as none; after this many such ticks in a row with the rotors
// still published as turning, the audio side has stopped and the deck turns them itself.
constexpr double kStillPhaseTurns = 1e-9;
constexpr int kStillTicksBeforeFreeRun = 5;
constexpr float kTurningRotorHz = 0.01f;

// The output meter: 2.65 x RMS reads full scale near -8.5 dBFS; it rises fast and falls slowly.
constexpr float kMeterGain = 2.65f;
constexpr float kMeterRise = 0.48f;
constexpr float kMeterFallKeep = 0.88f;

// A phase change in turns brought into +-0.5 turn: the shorter way round.
double shorterTurn (double delta)
{
    if (delta < -0.5)
        return delta + 1.0;
    if (delta > 0.5)
        return delta - 1.0;
    return delta;
}
} // namespace

void OpenLid3DDeckComponent::reloadWheelCaches (float tuneHz)
{
    cachedTuneHz = tuneHz;
    // The views show what sounds, as the engine reckons it for every readout.
    for (int i = 0; i < kNumWheels; ++i)
    {
        wheelFrequencyHz[(size_t) i] = (float) processor.engine.getTunedWheelFrequencyHz (i, tuneHz);
        wheelTeeth[(size_t) i] = processor.engine.getWheelTeethCount (i);
    }
}

void OpenLid3DDeckComponent::tickAndPushTelemetry()
{
    tick (false);
}

void OpenLid3DDeckComponent::tick (bool recordAlways)
{
    ++telemetryTicks;
    // Before the record, so that a view whose buffers are made anew draws its next frame into the new set.
    frameBuffers.settleIfStill();

    const double now = FrameClock3D::nowMs();
    double dt = kFirstStepSeconds;
    if (lastTickMs > 0.0 && std::isfinite (now))
        dt = std::clamp ((now - lastTickMs) * 0.001, kMinStepSeconds, FramePacer3D::longestStepSeconds (kMaxStepSeconds));
    lastTickMs = std::isfinite (now) ? now : 0.0;

    // A non-finite tune is skipped: it would empty the caches for good.
    const float tune = processor.engine.masterTuneHz.load (std::memory_order_relaxed);
    if (std::isfinite (tune) && std::abs ((double) tune - (double) cachedTuneHz) >= kTuneReloadHz)
        reloadWheelCaches (tune);

    const double m = finiteOrZero (processor.motor.motorSpeed.load (std::memory_order_relaxed));
    const double shaftStep = kTwoPi * ((double) cachedTuneHz / kGearingTuneHz * kSynchronousShaftHz) * m * kDrawnSpeedShare * dt;
    if (std::isfinite (shaftStep))
        shaftPhase = wrapToTwoPi (shaftPhase + shaftStep);

    constexpr auto twoPiF = (float) kTwoPi;
    for (size_t i = 0; i < (size_t) kNumWheels; ++i)
    {
        const double turnsPerSecond = (double) wheelFrequencyHz[i] / (double) std::max (wheelTeeth[i], 1);
        const double step = kTwoPi * turnsPerSecond * m * kDrawnSpeedShare * dt;
        if (! std::isfinite (step))
            continue;
        // Narrowing can round a phase just below 2 pi up to it.
        const auto phase = (float) wrapToTwoPi ((double) wheelRotationPhase[i] + step);
        wheelRotationPhase[i] = phase < twoPiF ? phase : 0.0f;
    }

    const auto rotors = DeckTelemetry::readRotors (processor);
    if (rotors.phasesValid)
    {
        const double h = rotors.hornPhase, d = rotors.drumPhase;
        if (! rotorAnglesSeeded)
        {
            lastHornPhase = h;
            lastDrumPhase = d;
            hornTurns.set (h);
            drumTurns.set (d > 0.0 ? d - 1.0 : 0.0);
            rotorAnglesSeeded = true;
        }
        else
        {
            const double dh = shorterTurn (h - lastHornPhase);
            const double dd = shorterTurn (d - lastDrumPhase);
            lastHornPhase = h;
            lastDrumPhase = d;
            if (std::abs (dh) > kStillPhaseTurns || std::abs (dd) > kStillPhaseTurns)
            {
                hornTurns.add (dh);
                drumTurns.add (dd);
                rotorStillTicks = 0;
            }
            else if (rotors.enabled && (rotors.hornSpeedHz > kTurningRotorHz || rotors.drumSpeedHz > kTurningRotorHz))
            {
                const int stillBefore = rotorStillTicks;
                rotorStillTicks = std::min (rotorStillTicks + 1, kStillTicksBeforeFreeRun);
                if (stillBefore >= kStillTicksBeforeFreeRun)
                {
                    // The drum turns the other way round.
                    hornTurns.add (rotors.hornSpeedHz * dt);
                    drumTurns.add (-rotors.drumSpeedHz * dt);
                }
            }
        }
    }

    hornAngle = hornTurns.radians();
    drumAngle = drumTurns.radians();

    const float level = processor.outputLevel.load (std::memory_order_relaxed);
    if (std::isfinite (level))
    {
        const float target = std::clamp (kMeterGain * level, 0.0f, 1.0f);
        if (target > outputMeter)
            outputMeter += kMeterRise * (target - outputMeter);
        else
            outputMeter = kMeterFallKeep * outputMeter + (1.0f - kMeterFallKeep) * target;
    }

    const int preset = processor.engine.luthierVoicingPreset;
    if (preset >= 0 && preset < kNumVoicingPresets)
        lastVoicingPreset = preset;

    // While frames are paced down the view keeps its picture and the next allowed tick brings the
    // record; everything above still steps with the clock.
    if (recordAlways || FramePacer3D::mayRequestFrame())
        pushActiveViewState (rotors);

    if (rotors.modelRc3 != lastModelRc3)
    {
        lastModelRc3 = rotors.modelRc3;
        repaintStrip();
    }
}
} // namespace qrv::ui3d
