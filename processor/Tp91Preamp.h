#pragma once

#include "engine/DspPrimitives.h"
#include "processor/MotorModel.h"

#include <atomic>
#include <limits>

// The TP-91 tube preamplifier with its swell pedal: sums the generator buses scaled by the motor's
// run level, applies the three-band swell with its floors, curve and mechanical lag, a two-stage
// tube model (drive, warmth, supply sag, bias, 120 Hz ripple when the tubes are most aged), the
// treble tone control, the output low-pass, the motor gate and the tribute-mode equaliser.
// The processor holds it by value and runs it once per slice on the audio thread, after the
// scanner vibrato; it writes the same mono result to both output channels.
class Tp91Preamp
{
public:
    // Raw parameter values ("masterGain", "drive", "warmth", "swellMin", "swellCurve", "preampTone")
    // from the parameter tree; a null pointer stands for a missing parameter and its default is used.
    struct ParameterSources
    {
        const std::atomic<float>* masterGain = nullptr;
        const std::atomic<float>* drive = nullptr;
        const std::atomic<float>* warmth = nullptr;
        const std::atomic<float>* swellMin = nullptr;
        const std::atomic<float>* swellCurve = nullptr;
        const std::atomic<float>* preampTone = nullptr;
    };

    // Message thread, at construction.
    void bindParameters (const ParameterSources& sources) noexcept { params = sources; }

    // Message thread, from prepareToPlay (under the callback lock): coefficients, cleared filters,
    // smoothers and swell stages jumped to their targets, equaliser glides set to the tribute values.
    void prepare (double sampleRate, float bassEqDb, float trebleEqDb) noexcept;
    // Clears the filter states; the swell stages, smoothers and equaliser glides stay as they are.
    void releaseResources() noexcept;

    // Audio thread, at block start and after each batch of MIDI events.
    void updateSmootherTargets() noexcept;
    // Audio thread, once per block before the slice loop.
    void beginBlock (int tubeAgeMode) noexcept;
    // Audio thread, once per slice. ch0 holds the vibrato bus on entry; dryBus and percussionBus may
    // be null. keyStrikeEnergy is the engine's value after this slice's render.
    void processSlice (float* ch0, float* ch1, const float* dryBus, const float* percussionBus, int numSamples,
                       const MotorSliceOutput& motor, float keyStrikeEnergy, float bassEqDb, float trebleEqDb) noexcept;

    // Swell pedal position after its lag, 0..1 (published as swellPosition at block end).
    float currentSwellPosition() const noexcept;
    // Cut-offs in force for the current slice, Hz, as the filters' coefficients realise them.
    float toneCutoffHz() const noexcept { return cutoffOf (toneLowPass); }
    float outputCutoffHz() const noexcept { return cutoffOf (outputLowPass); }

    qrv::dsp::LinearSmoother masterGainSmoother;
    qrv::dsp::LinearSmoother driveSmoother;

    // Swell pedal lag stages; they start at the default volume until prepare sets them.
    float swellStage1 = 0.82f;
    float swellStage2 = 0.82f;
    float preampEnvelope = 0.0f;
    float ripplePhase = 0.0f;
    float bassEqDbSmoothed = 0.0f;
    float trebleEqDbSmoothed = 0.0f;

private:
    static constexpr float kNotYet = std::numeric_limits<float>::quiet_NaN();

    void clearFilterStates() noexcept;
    float cutoffOf (const qrv::dsp::OnePole& f) const noexcept;

    ParameterSources params;
    double sampleRate = 44100.0;

    // Coefficients fixed by the sample rate: 1 - e of the one-pole smoothers.
    float swellSlowStep = 1.0f, swellFastStep = 1.0f;          // 68 ms and 26 ms pedal lag
    float envelopeAttack = 1.0f, envelopeRelease = 1.0f;       // 12 ms and 85 ms
    float ripplePhaseStep = 0.0f;

    // Per-block constants.
    float warmthEff = 0.7f;
    float bias = 0.0f, biasTanh = 0.0f;
    float sagFactor = 1.0f, outputCutoffOffsetHz = 450.0f;
    bool supplyRipple = false;
    bool noSwellFloor = false;
    float floorMid = 0.026f;
    float logLowSpan = 0.0f, logMidSpan = 0.0f, logHighSpan = 0.0f; // log(full-pedal gain / floor) per band
    float floorLow = 0.0715f, floorHigh = 0.03432f;
    float curveExpMidHigh = 2.35f, curveExpLow = 2.45f;

    // Slices between MIDI events are short: what a slice sets up is recomputed only when its inputs change.
    // NaN (or a length of 0) stands for nothing computed yet; prepare clears them, as the rate enters each.
    float outputCutoffInForce = kNotYet, toneCutoffInForce = kNotYet;
    int glideLength = 0;
    float glide = 0.0f;
    float bassEqDbInForce = kNotYet, bassEqFactor = 0.0f;
    float trebleEqDbInForce = kNotYet, trebleEqFactor = 0.0f;

    // Gains of the last drive and key energy, and band gains of the last pedal position, kept from slice to
    // slice; beginBlock, which sets the constants they also depend on, drops them.
    struct DriveGains
    {
        float drive = kNotYet, keyEnergy = kNotYet;
        float dp = 0.0f, strike = 0.0f, stageGain = 0.0f, preGain = 0.0f, sagDepth = 0.0f, rippleDepth = 0.0f;
        float lowCut = 0.0f, highLift = 0.0f, highCut = 0.0f, firstLevel = 0.0f, bodyGrit = 0.0f, bodyDrive = 0.0f;
        float lowBlend = 0.0f, toneLevel = 0.0f, secondDrive = 0.0f, secondGrit = 0.0f, outputLevel = 0.0f;
    };
    struct SwellGains
    {
        float position = kNotYet;
        float fade = 1.0f, low = 0.0f, mid = 0.0f, high = 0.0f;
    };
    DriveGains driveGains;
    SwellGains swellGains;

    qrv::dsp::OnePole preEmphasisLow;   // 260 Hz
    qrv::dsp::OnePole preEmphasisHigh;  // 2450 Hz
    qrv::dsp::DcBlocker firstDcBlocker;
    qrv::dsp::OnePole bandSplitLow;     // 420 Hz
    qrv::dsp::OnePole bandSplitHigh;    // 2350 Hz
    qrv::dsp::OnePole toneLowPass;
    qrv::dsp::OnePole secondStageLow;   // 120 Hz
    qrv::dsp::OnePole secondStageMid;   // 420 Hz
    qrv::dsp::DcBlocker secondDcBlocker;
    qrv::dsp::OnePole outputLowPass;
    qrv::dsp::OnePole eqBassLowPass;    // 420 Hz
    qrv::dsp::OnePole eqTrebleLowPass;  // 2350 Hz
};
