/*
 * Shapes the summed input buses into a tube preamp's output: a pedal-controlled gain between
 * saturating stages, with supply sag, tone, output filtering and a two-band equaliser. prepare
 * sets the rate-dependent steps, clears the filters and ends with a first beginBlock. beginBlock
 * turns warmth, swell settings and tube age into levels that stand until its next call, while
 * updateSmootherTargets feeds the ramps for gain and drive. processSlice works in place on the
 * first channel, recomputes costly gains only when their inputs move, and carries filter, pedal
 * and envelope state into the next slice.
 */
#include "processor/Tp91Preamp.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTwoPi = (float) qrv::dsp::kTwoPi;

constexpr float kDefaultMasterGain = 0.82f;
constexpr float kDefaultDrive = 0.15f;
constexpr float kDefaultWarmth = 0.7f;
constexpr float kDefaultSwellMin = 0.026f;
constexpr float kDefaultSwellCurve = 0.5f;
constexpr float kDefaultTone = 0.85f;

constexpr double kSmootherRampSeconds = 0.015;

// Ageing tubes: more even-order bias, deeper supply sag, duller output, and in the worst case
// a supply whose filter capacitors let 120 Hz ripple through.
struct TubeAge
{
    float warmthOffset;
    float sagFactor;
    float biasFactor;
    float outputCutoffOffsetHz;
    bool supplyRipple;
};
constexpr TubeAge kTubeAges[] = {
    { 0.0f, 1.0f, 1.0f, 450.0f, false },
    { 0.08f, 1.35f, 1.25f, 0.0f, false },
    { 0.16f, 1.85f, 1.65f, -550.0f, true },
};
constexpr int kNumTubeAges = (int) (sizeof (kTubeAges) / sizeof (kTubeAges[0]));

// With no floor set the pedal's bottom sits at about -27.5 dB and fades to silence below 3 % travel.
constexpr float kNoFloorThreshold = 0.0005f;
constexpr float kNoFloorLevel = 0.04217f;
constexpr float kFadeTravel = 0.03f;
// The pedal's resistive ladder keeps more bass and some treble at low volume.
constexpr float kBassFloorRatio = 2.75f;
constexpr float kTrebleFloorRatio = 1.32f;
constexpr float kBassFullGain = 1.04f;
constexpr float kTrebleFullGain = 1.03f;

constexpr float kPedalDeadTravel = 0.025f;
constexpr float kPedalTravel = 0.92f;
constexpr float kPedalFastBlend = 6.5f;

constexpr float kSafetyKnee = 2.2f;
constexpr float kSafetySoftness = 1.2f;

constexpr float kEqActiveDb = 0.005f;
constexpr double kEqGlideSeconds = 0.01;

float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }

float readParam (const std::atomic<float>* p, float fallback) noexcept
{
    return p != nullptr ? finiteOr (p->load (std::memory_order_relaxed), fallback) : fallback;
}

float clamp01 (float v) noexcept { return std::clamp (v, 0.0f, 1.0f); }
} // namespace

void Tp91Preamp::prepare (double newSampleRate, float bassEqDb, float trebleEqDb) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    const double sr = sampleRate;

    swellSlowStep = qrv::dsp::onePoleCoefficient (0.068, sr);
    swellFastStep = qrv::dsp::onePoleCoefficient (0.026, sr);
    envelopeAttack = qrv::dsp::onePoleCoefficient (0.012, sr);
    envelopeRelease = qrv::dsp::onePoleCoefficient (0.085, sr);
    ripplePhaseStep = (float) (qrv::dsp::kTwoPi * 120.0 / sr);

    preEmphasisLow.setCutoff (260.0, sr);
    preEmphasisHigh.setCutoff (2450.0, sr);
    bandSplitLow.setCutoff (420.0, sr);
    bandSplitHigh.setCutoff (2350.0, sr);
    secondStageLow.setCutoff (120.0, sr);
    secondStageMid.setCutoff (420.0, sr);
    eqBassLowPass.setCutoff (420.0, sr);
    eqTrebleLowPass.setCutoff (2350.0, sr);
    firstDcBlocker.setCutoff (9.5, sr);
    secondDcBlocker.setCutoff (9.5, sr);

    clearFilterStates();
    bassEqDbSmoothed = finiteOr (bassEqDb, 0.0f);
    trebleEqDbSmoothed = finiteOr (trebleEqDb, 0.0f);

    // The cut-offs depend on the sample rate, so the remembered ones are dropped and the next
    // slice sets them anew, even if the parameters have not moved.
    outputCutoffInForce = toneCutoffInForce = kNotYet;
    glideLength = 0;
    bassEqDbInForce = trebleEqDbInForce = kNotYet;

    const int rampSamples = (int) std::floor (kSmootherRampSeconds * sr);
    masterGainSmoother.setRampLength (rampSamples);
    driveSmoother.setRampLength (rampSamples);
    if (params.masterGain != nullptr)
    {
        const float gain = clamp01 (readParam (params.masterGain, kDefaultMasterGain));
        masterGainSmoother.setCurrentAndTarget (gain);
        // Both lag stages start at the pedal's value; from elsewhere the level would sweep for a
        // moment after the start.
        swellStage1 = swellStage2 = gain;
    }
    if (params.drive != nullptr)
        driveSmoother.setCurrentAndTarget (readParam (params.drive, kDefaultDrive));

    // Fills the levels processSlice reads, so they are valid even before the first real block;
    // tube age 0 stands until then.
    beginBlock (0);
}

void Tp91Preamp::releaseResources() noexcept
{
    clearFilterStates();
}

// Also called from processSlice after an overflow, so it leaves the ramps, the pedal's lag stages
// and the equaliser levels alone: sound returns at the same settings.
void Tp91Preamp::clearFilterStates() noexcept
{
    preampEnvelope = 0.0f;
    ripplePhase = 0.0f;
    for (auto* f : { &preEmphasisLow, &preEmphasisHigh, &bandSplitLow, &bandSplitHigh, &toneLowPass, &secondStageLow,
                     &secondStageMid, &outputLowPass, &eqBassLowPass, &eqTrebleLowPass })
        f->reset();
    firstDcBlocker.reset();
    secondDcBlocker.reset();
}

void Tp91Preamp::updateSmootherTargets() noexcept
{
    if (params.masterGain != nullptr)
        masterGainSmoother.setTarget (readParam (params.masterGain, kDefaultMasterGain));
    if (params.drive != nullptr)
        driveSmoother.setTarget (readParam (params.drive, kDefaultDrive));
}

void Tp91Preamp::beginBlock (int tubeAgeMode) noexcept
{
    const TubeAge& age = kTubeAges[std::clamp (tubeAgeMode, 0, kNumTubeAges - 1)];
    warmthEff = clamp01 (readParam (params.warmth, kDefaultWarmth) + age.warmthOffset);
    // The bias shifts the last saturator off centre, which makes its two half-waves unequal.
    // Warmth 0.7 gives 0.0084 in the first tube row and about 0.017 (1.65 * 0.012 * 0.86) in the
    // last.
    bias = age.biasFactor * 0.012f * warmthEff;
    biasTanh = qrv::dsp::fastTanh (bias);
    sagFactor = age.sagFactor;
    outputCutoffOffsetHz = age.outputCutoffOffsetHz;
    supplyRipple = age.supplyRipple;

    const float swellMin = std::clamp (readParam (params.swellMin, kDefaultSwellMin), 0.0f, 0.3f);
    noSwellFloor = swellMin <= kNoFloorThreshold;
    // A floor setting of 0 takes 0.04217 as its base, more than a small set floor such as 0.01,
    // but the fade in processSlice then brings it down to silence. Both branches stay above zero,
    // which the logarithms below need.
    floorMid = noSwellFloor ? kNoFloorLevel : std::max (swellMin, 0.001f);
    floorLow = std::clamp (kBassFloorRatio * floorMid, 0.002f, 0.35f);
    floorHigh = std::clamp (kTrebleFloorRatio * floorMid, 0.001f, 0.3f);
    // Band gain floor * (full / floor)^P, evaluated as floor * exp(P * log(full / floor)).
    logLowSpan = std::log (kBassFullGain / floorLow);
    logMidSpan = std::log (1.0f / floorMid);
    logHighSpan = std::log (kTrebleFullGain / floorHigh);

    const float curve = clamp01 (readParam (params.swellCurve, kDefaultSwellCurve));
    // Larger exponents open the pedal earlier: at curve 0.5 this one is 2.35, so at half travel
    // the power P is 1 - 0.5^2.35, about 0.80, and the mid gain with the default floor about 0.49.
    curveExpMidHigh = 1.95f + 0.8f * curve;
    curveExpLow = 2.05f + 0.8f * curve;

    // Bias, warmth, sag, floors and curve may have changed, which the caches' own keys (drive, key
    // energy, position) do not show, so both are marked stale.
    driveGains.drive = kNotYet;
    swellGains.position = kNotYet;
}

// Solves a = 1 - exp(-2 pi f / rate) for f: a coefficient of 0.058 at 44100 Hz gives about 419 Hz.
float Tp91Preamp::cutoffOf (const qrv::dsp::OnePole& f) const noexcept
{
    return (float) (-std::log (1.0 - (double) f.a) * sampleRate / qrv::dsp::kTwoPi);
}

float Tp91Preamp::currentSwellPosition() const noexcept
{
    return clamp01 ((swellStage2 - kPedalDeadTravel) / kPedalTravel);
}

void Tp91Preamp::processSlice (float* ch0, float* ch1, const float* dryBus, const float* percussionBus, int numSamples,
                               const MotorSliceOutput& motor, float keyStrikeEnergy, float bassEqDb, float trebleEqDb) noexcept
{
    if (ch0 == nullptr || numSamples <= 0)
        return;

    const float wE = warmthEff;

    // The drive is 0..1 by its range; the clamp keeps a stray value from moving the cut-off.
    const float dS = clamp01 (finiteOr (driveSmoother.current, 0.0f));
    // Both cut-offs can exceed Nyquist at low sample rates (up to 8.85 kHz and 12 kHz); setCutoff caps them below it.
    const float outputCutoff = 5800.0f + 2600.0f * (1.0f - wE) - 450.0f * (0.65f * dS + 0.35f) * dS + outputCutoffOffsetHz;
    if (! (outputCutoff == outputCutoffInForce))
    {
        outputLowPass.setCutoff (outputCutoff, sampleRate);
        outputCutoffInForce = outputCutoff;
    }

    const float tone = clamp01 (readParam (params.preampTone, kDefaultTone));
    const float toneCutoff = 2800.0f + 9200.0f * tone * tone;
    if (! (toneCutoff == toneCutoffInForce))
    {
        toneLowPass.setCutoff (toneCutoff, sampleRate);
        toneCutoffInForce = toneCutoff;
    }

    if (numSamples != glideLength)
    {
        // The step for a whole slice at once: 64 samples at 48 kHz cover about 12.5 % of the
        // distance to the target. The exponential makes two slices of 32 land where one of 64
        // does.
        glide = (float) (1.0 - std::exp (-(double) numSamples / (kEqGlideSeconds * sampleRate)));
        glideLength = numSamples;
    }
    bassEqDbSmoothed = qrv::dsp::flushTiny (bassEqDbSmoothed + (finiteOr (bassEqDb, 0.0f) - bassEqDbSmoothed) * glide);
    trebleEqDbSmoothed = qrv::dsp::flushTiny (trebleEqDbSmoothed + (finiteOr (trebleEqDb, 0.0f) - trebleEqDbSmoothed) * glide);
    const bool eqActive = std::abs (bassEqDbSmoothed) > kEqActiveDb || std::abs (trebleEqDbSmoothed) > kEqActiveDb;
    // Once the glide has settled the levels repeat slice after slice.
    if (eqActive && ! (bassEqDbSmoothed == bassEqDbInForce))
    {
        // The filtered part is added to the full signal, so the factor is the gain minus 1: +6 dB
        // gives about 0.995, -6 dB about -0.5.
        bassEqFactor = std::pow (10.0f, bassEqDbSmoothed / 20.0f) - 1.0f;
        bassEqDbInForce = bassEqDbSmoothed;
    }
    if (eqActive && ! (trebleEqDbSmoothed == trebleEqDbInForce))
    {
        trebleEqFactor = std::pow (10.0f, trebleEqDbSmoothed / 20.0f) - 1.0f;
        trebleEqDbInForce = trebleEqDbSmoothed;
    }
    const float kBass = eqActive ? bassEqFactor : 0.0f;
    const float kTreble = eqActive ? trebleEqFactor : 0.0f;

    const float runLevel = finiteOr (motor.runLevel, 0.0f);
    // Added after the scaling by runLevel, so the starter is audible while that level is still 0.
    const float motorOffset = finiteOr (motor.starterHum, 0.0f) + finiteOr (motor.motorClick, 0.0f);
    const bool gateOpen = runLevel > 0.0f || motor.startHeld;
    const float keyEnergy = finiteOr (keyStrikeEnergy, 0.0f);

    // The drive gains depend on the key energy, which the engine moves from slice to slice.
    if (! (keyEnergy == driveGains.keyEnergy))
    {
        driveGains.drive = kNotYet;
        driveGains.keyEnergy = keyEnergy;
    }
    DriveGains dg = driveGains;
    SwellGains sg = swellGains;

    for (int i = 0; i < numSamples; ++i)
    {
        // Swell pedal: two lag stages, quicker the further the pedal is from where the linkage sits.
        const float g = clamp01 (masterGainSmoother.next());
        // From a distance of about 0.154 (1 / 6.5) the fast step applies in full; near rest the
        // slow one takes over and softens the arrival.
        const float k = swellSlowStep + clamp01 (kPedalFastBlend * std::abs (g - swellStage2)) * (swellFastStep - swellSlowStep);
        swellStage1 = qrv::dsp::flushTiny (swellStage1 + (g - swellStage1) * k);
        swellStage2 = qrv::dsp::flushTiny (swellStage2 + (swellStage1 - swellStage2) * k);
        const float pos = clamp01 ((swellStage2 - kPedalDeadTravel) / kPedalTravel);

        // Drive, with extra drive while keys are being struck; recomputed only while the drive ramps.
        const float d = clamp01 (driveSmoother.next());
        if (! (d == dg.drive))
        {
            dg.drive = d;
            const float dp = (0.65f * d + 0.35f) * d;
            const float strike = (0.85f * dp + 0.15f * wE) * keyEnergy;
            dg.dp = dp;
            dg.strike = strike;
            dg.stageGain = 0.92f * dp + 0.04f + 0.06f * wE + 0.18f * strike;
            // Scales the last saturator so that v = 1 comes out as 1, before the drive's slight
            // cut in outputLevel; without it more drive would also raise the level.
            const float norm = 1.0f / (qrv::dsp::fastTanh (bias + dg.stageGain) - biasTanh);
            dg.preGain = (1.0f + 0.4f * dp + 0.15f * strike) * (1.0f + 0.06f * wE);
            dg.sagDepth = sagFactor * (0.075f * dp + 0.01f + 0.03f * wE);
            dg.rippleDepth = 0.0045f * dp + 0.0035f;
            dg.lowCut = 0.12f * dp;
            dg.highLift = 0.28f * dp + 0.18f * strike;
            dg.highCut = 0.04f * dp;
            // The 4.5 undoes the division ahead of the first saturator: quiet signals keep about
            // their level, and peaks flatten near 4.5.
            dg.firstLevel = 4.5f * (1.0f - 0.05f * wE);
            dg.bodyGrit = 0.22f * (0.18f * wE + 0.25f * dp);
            dg.bodyDrive = 1.25f * dp + 0.85f + 1.15f * wE;
            dg.lowBlend = 0.12f * strike + 0.12f * dp + 0.06f * wE;
            dg.toneLevel = 1.0f - 0.1f * dp;
            dg.secondDrive = 1.25f * (0.85f * dp + 0.45f + 0.75f * wE + 0.25f * strike);
            dg.secondGrit = (0.1f * strike + 0.2f * dp + 0.03f + 0.16f * wE) / 1.25f;
            dg.outputLevel = (1.0f - 0.05f * dp) * norm;
        }
        const float stageGain = dg.stageGain, preGain = dg.preGain, sagDepth = dg.sagDepth, rippleDepth = dg.rippleDepth;
        const float lowCut = dg.lowCut, highLift = dg.highLift, highCut = dg.highCut, firstLevel = dg.firstLevel;
        const float bodyGrit = dg.bodyGrit, bodyDrive = dg.bodyDrive, lowBlend = dg.lowBlend, toneLevel = dg.toneLevel;
        const float secondDrive = dg.secondDrive, secondGrit = dg.secondGrit, outputLevel = dg.outputLevel;

        float x = ((dryBus != nullptr ? dryBus[i] : 0.0f) + ch0[i] + (percussionBus != nullptr ? percussionBus[i] : 0.0f)) * runLevel
                  + motorOffset;
        if (! std::isfinite (x))
            x = 0.0f; // a broken upstream sample must not poison the filters

        const float ax = std::abs (x);
        preampEnvelope = qrv::dsp::flushTiny (preampEnvelope + (ax - preampEnvelope) * (ax > preampEnvelope ? envelopeAttack : envelopeRelease));
        const float env = preampEnvelope;

        float ripple = 1.0f;
        if (supplyRipple)
        {
            ripplePhase += ripplePhaseStep;
            if (ripplePhase >= kTwoPi)
                ripplePhase -= kTwoPi;
            ripple = 1.0f - std::clamp (2.0f * env, 0.0f, 1.0f) * rippleDepth * std::cos (ripplePhase);
        }
        // Louder playing lowers the gain: with the oldest tubes at full drive and warmth, an
        // envelope of 1 gives 1 / 1.213, about 0.82, before any ripple.
        const float sag = ripple / (1.0f + env * sagDepth);

        const float l260 = preEmphasisLow.process (x);
        const float l2450 = preEmphasisHigh.process (x);
        // The two low-passes cut the input into three bands that add up to x. At full drive
        // without key energy their gains are 0.88, 1.28 and 0.96, so the middle is driven hardest.
        const float xs = x - lowCut * l260 + highLift * (l2450 - l260) - highCut * (x - l2450);

        const float v1 = preGain * xs * sag;
        // The two saturators share one division.
        const qrv::dsp::TanhParts t1 = qrv::dsp::fastTanhParts (v1 * (1.0f / 4.5f));
        const qrv::dsp::TanhParts t2 = qrv::dsp::fastTanhParts (bodyDrive * l2450);
        const float p = (firstLevel * t1.numerator * t2.denominator + bodyGrit * t2.numerator * t1.denominator)
                            / (t1.denominator * t2.denominator)
                        + lowBlend * l260;

        // Offset is removed ahead of the pedal gains; otherwise it would move with the pedal and
        // be heard as a thump.
        const float h = firstDcBlocker.process (p);
        const float lowBand = bandSplitLow.process (h);
        const float belowHigh = bandSplitHigh.process (h);
        // Taking differences makes the three bands add up to h again, so equal gains would leave
        // the sound unchanged.
        const float midBand = belowHigh - lowBand;
        const float highBand = h - belowHigh;

        // Band gains follow the pedal; once its lag has settled they are reused.
        if (! (pos == sg.position))
        {
            sg.position = pos;
            sg.fade = 1.0f;
            if (noSwellFloor && pos < kFadeTravel)
            {
                const float u = pos / kFadeTravel;
                sg.fade = u * u * (3.0f - 2.0f * u);
            }
            const float s = 1.0f - pos;
            const float p1 = 1.0f - std::pow (s, curveExpMidHigh);
            const float p2 = 1.0f - std::pow (s, curveExpLow);
            sg.low = floorLow * std::exp (p2 * logLowSpan);
            sg.mid = floorMid * std::exp (p1 * logMidSpan);
            sg.high = floorHigh * std::exp (p1 * logHighSpan);
        }
        const float fade = sg.fade;
        const float w = fade * (sg.low * lowBand + sg.mid * midBand + sg.high * highBand);

        const float treble = toneLowPass.process (w);
        // The two weights add up to 1, so low notes keep their level while the tone moves: tone 1
        // takes w alone, tone 0 takes 0.35 of it and 0.65 of the low-passed signal.
        const float toned = (w * (0.35f + 0.65f * tone) + treble * 0.65f * (1.0f - tone)) * toneLevel;

        const float f120 = secondStageLow.process (toned);
        const float e420 = secondStageMid.process (toned - f120);
        const float u = secondDrive * e420;
        // u - tanh(u) is close to zero for small u, so only louder low mids, roughly 120 to 420
        // Hz, are bent.
        const float v = toned - secondGrit * (u - qrv::dsp::fastTanh (u));
        float y = outputLevel * (qrv::dsp::fastTanh (bias + stageGain * v) - biasTanh);

        const float ay = std::abs (y);
        // The bend starts with slope 1 at 2.2, so there is no corner, and levels off towards 3.4:
        // an input of 3.4 gives about 3.1.
        if (ay > kSafetyKnee)
            y = std::copysign (kSafetyKnee + kSafetySoftness * qrv::dsp::fastTanh ((ay - kSafetyKnee) / kSafetySoftness), y);

        // The biased saturator adds an offset that follows the signal, hence the second DC
        // blocker. The fade already applied to w acts again here, so 0.5 ends near 0.25 for quiet
        // signals.
        float o = fade * outputLowPass.process (secondDcBlocker.process (y));

        if (! gateOpen)
            o = 0.0f;

        if (eqActive)
        {
            const float bassPart = eqBassLowPass.process (o);
            const float belowTreble = eqTrebleLowPass.process (o);
            o += kBass * bassPart + kTreble * (o - belowTreble);
        }

        // Last line of defence: overflow inside the stage (an absurd input level) restarts it silent. The fast
        // tanh maps NaN to a finite value, so the saturators' inputs are checked as well.
        if (! std::isfinite (o) || ! std::isfinite (preampEnvelope) || ! std::isfinite (v1 + l2450 + v))
        {
            clearFilterStates();
            o = 0.0f;
        }

        ch0[i] = o;
        if (ch1 != nullptr)
            ch1[i] = o;
    }

    // With drive, key energy and pedal at rest the next slice reuses these and evaluates no pow or
    // exp for them, until beginBlock marks them stale.
    driveGains = dg;
    swellGains = sg;
}
