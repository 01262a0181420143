#include "processor/OutputStage.h"

#include "engine/OrganConstants.h"

#include <algorithm>
#include <cmath>

namespace
{
// The half-moon switch crossfades its two paths with this time constant; a path below kPathSilent is not computed.
constexpr double kPathGainSeconds = 0.012;
constexpr float kPathSilent = 0.00001f;

struct ModeTargets
{
    float stationary, rotary;
};
// Path gains of MAIN, ENSEMBLE and ECHO; ENSEMBLE plays both speakers at about half level.
constexpr ModeTargets kModeTargets[] = { { 1.0f, 0.0f }, { 0.5f, 0.56f }, { 0.0f, 1.0f } };

// The DI path counts as off below this blend; its smoother ramps like the processor's other smoothers.
constexpr float kDiActiveBlend = 0.0005f;
constexpr double kDiRampSeconds = 0.015;
// DI into the cabinet path: the direct signal ducks the miked sound a little while it comes in.
constexpr float kDiDuck = 0.55f;
constexpr float kDiLevel = 0.42f;

// The stationary and DI signals reach the output as late as the cabinet's microphones: 0.8 ms at the
// grille up to 2.2 ms at full distance.
constexpr float kMicDelayBaseSeconds = 0.0008f;
constexpr float kMicDelaySpanSeconds = 0.0014f;

// Stationary speaker: the crossover's 680 Hz phase turn, a small 135 Hz body lift and a 4.9 kHz roll-off
// of cone and microphone with a trace of its resonance.
constexpr double kAllPassHz = 680.0;
constexpr double kAllPassDamping = 1.41421356237309515;
constexpr double kBodyHz = 135.0;
constexpr float kBodyLift = 0.12f;
constexpr double kPresenceHz = 4900.0;
constexpr double kPresenceDamping = 1.35;
constexpr float kPresenceBand = 0.18f;
constexpr float kStationaryLevel = 0.9f;

// Soft clip: the input is halved, then bent above 0.9 into a ceiling 0.09 higher.
constexpr float kClipInputGain = 0.5f;
constexpr float kClipKnee = 0.9f;
constexpr float kClipRange = OutputStage::kSoftClipCeiling - kClipKnee;
constexpr float kClipSlope = 11.1111107f; // 1 / kClipRange: the bend leaves the straight line with slope 1

float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }

// The corner stays below Nyquist at any sample rate, where tan(pi f / fs) would turn the filter unstable.
void setupSvf (qrv::dsp::Svf& filter, double hz, double damping, double sampleRate) noexcept
{
    filter.setup (qrv::dsp::svfSafeFrequency (hz, sampleRate), 1.0 / damping, sampleRate);
}

float allPassOutput (qrv::dsp::Svf& filter, float x) noexcept
{
    filter.process (x);
    return x - 2.0f * filter.k * filter.band;
}

// A line of power-of-two size read `delay` samples behind writeIndex, linearly between the samples
// floor(delay) and one older.
float readDelayed (const std::vector<float>& line, int writeIndex, float delay) noexcept
{
    const int mask = (int) line.size() - 1;
    const int whole = (int) delay;
    const float frac = delay - (float) whole;
    const float newer = line[(size_t) ((writeIndex - whole) & mask)];
    const float older = line[(size_t) ((writeIndex - whole - 1) & mask)];
    return newer + frac * (older - newer);
}

bool usable (const std::vector<float>& line) noexcept
{
    return (int) line.size() >= OutputStage::kMinDelayLineSamples;
}
} // namespace

void OutputStage::StationaryFilter::reset() noexcept
{
    allPass.reset();
    body.reset();
    presence.reset();
}

float OutputStage::StationaryFilter::process (float x) noexcept
{
    const float a = allPassOutput (allPass, x);
    const float z = a + kBodyLift * body.process (a);
    presence.process (z);
    return (kPresenceBand * presence.band + presence.low) * kStationaryLevel;
}

OutputStage::OutputMode OutputStage::modeOf (const std::atomic<float>* raw) noexcept
{
    if (raw == nullptr)
        return echo;
    const float value = raw->load (std::memory_order_relaxed);
    if (! std::isfinite (value))
        return echo;
    const long mode = std::lround (value);
    return mode <= 0 ? main : (mode == 1 ? ensemble : echo);
}

float OutputStage::softClip (float x) noexcept
{
    const float y = kClipInputGain * x;
    const float magnitude = std::abs (y);
    if (! (magnitude > kClipKnee))
        return y;
    return std::copysign (kClipKnee + kClipRange * qrv::dsp::fastTanh ((magnitude - kClipKnee) * kClipSlope), y);
}

void OutputStage::prepare (double newSampleRate, float directDiBlend)
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 44100.0;

    reverbSendBuffer.assign ((size_t) qrv::kMaxSliceSamples, 0.0f);
    diDelayLine.assign ((size_t) kDelayLineSamples, 0.0f);
    stationaryDelayLeft.assign ((size_t) kDelayLineSamples, 0.0f);
    stationaryDelayRight.assign ((size_t) kDelayLineSamples, 0.0f);
    diWriteIndex = 0;
    stationaryWriteIndex = 0;

    gainStep = qrv::dsp::onePoleCoefficient (kPathGainSeconds, sampleRate);
    setModeGainsAtOnce();
    cabinetResting = false;

    setupSvf (diAllPass, kAllPassHz, kAllPassDamping, sampleRate);
    for (auto* filter : { &stationaryLeft, &stationaryRight })
    {
        setupSvf (filter->allPass, kAllPassHz, kAllPassDamping, sampleRate);
        filter->body.setCutoff (kBodyHz, sampleRate);
        setupSvf (filter->presence, kPresenceHz, kPresenceDamping, sampleRate);
    }
    releaseResources();

    directDiSmoother.setRampLength ((int) std::floor (kDiRampSeconds * sampleRate));
    directDiSmoother.setCurrentAndTarget (std::clamp (finiteOr (directDiBlend, 0.0f), 0.0f, 1.0f));
}

void OutputStage::releaseResources() noexcept
{
    diAllPass.reset();
    stationaryLeft.reset();
    stationaryRight.reset();
}

void OutputStage::setModeGainsAtOnce() noexcept
{
    const ModeTargets& targets = kModeTargets[modeOf (params.consoleOutputMode)];
    stationaryGain = targets.stationary;
    rotaryGain = targets.rotary;
}

void OutputStage::updateSmootherTargets (float directDiBlend) noexcept
{
    directDiSmoother.setTarget (std::clamp (finiteOr (directDiBlend, 0.0f), 0.0f, 1.0f));
}

float OutputStage::micDelaySamples (const qrv::RotaryCabinet& cabinet) const noexcept
{
    const float distance = std::clamp (finiteOr (cabinet.micDistance, 0.0f), 0.0f, 1.0f);
    const float delay = (distance * kMicDelaySpanSeconds + kMicDelayBaseSeconds) * (float) sampleRate;
    return std::clamp (delay, 0.0f, (float) (kDelayLineSamples - 4));
}

void OutputStage::processSlice (float* ch0, float* ch1, int numSamples, qrv::SpringReverb& reverb,
                                qrv::RotaryCabinet& cabinet, float directDiBlend, bool gateOpen) noexcept
{
    if (ch0 == nullptr || numSamples <= 0)
        return;

    const float delay = micDelaySamples (cabinet);

    const float blend = finiteOr (directDiBlend, 0.0f);
    const bool diWritten = (blend > kDiActiveBlend || directDiSmoother.current > kDiActiveBlend) && usable (diDelayLine);
    if (diWritten)
        writeDiLine (ch0, numSamples);

    const int sendCount = std::min (numSamples, (int) reverbSendBuffer.size());
    std::copy (ch0, ch0 + sendCount, reverbSendBuffer.begin());

    const auto* auxRaw = params.reverbStationaryAux;
    const bool stationaryAux = auxRaw != nullptr && auxRaw->load (std::memory_order_relaxed) >= 0.5f;
    if (! stationaryAux)
        reverb.processBlock (ch0, ch1, numSamples);

    const OutputMode mode = modeOf (params.consoleOutputMode);
    const ModeTargets& targets = kModeTargets[mode];
    const bool stationaryComputed = mode != echo || stationaryGain > kPathSilent;
    const bool cabinetProcessed = mode != main || rotaryGain > kPathSilent;
    // A cabinet left unprocessed in MAIN still holds the sound of the moment it stopped: its microphones would
    // play that back and then step to the present. It starts again from silence instead.
    if (cabinetProcessed && cabinetResting)
        cabinet.reset();
    cabinetResting = ! cabinetProcessed;

    if (usable (stationaryDelayLeft) && usable (stationaryDelayRight))
    {
        const int mask = (int) stationaryDelayLeft.size() - 1;
        for (int i = 0; i < numSamples; ++i)
        {
            const size_t at = (size_t) ((stationaryWriteIndex + i) & mask);
            stationaryDelayLeft[at] = ch0[i];
            stationaryDelayRight[at] = ch1 != nullptr ? ch1[i] : ch0[i];
        }

        if (cabinetProcessed)
        {
            cabinet.processBlock (ch0, ch1, numSamples);
        }
        else
        {
            std::fill (ch0, ch0 + numSamples, 0.0f);
            if (ch1 != nullptr)
                std::fill (ch1, ch1 + numSamples, 0.0f);
        }

        if (stationaryComputed)
        {
            runStationaryPath (ch0, ch1, numSamples, delay, targets.stationary, targets.rotary);
        }
        else
        {
            const float move = (float) -std::expm1 (-(double) numSamples / (kPathGainSeconds * sampleRate));
            stationaryGain = qrv::dsp::flushTiny (stationaryGain + (targets.stationary - stationaryGain) * move);
            rotaryGain = qrv::dsp::flushTiny (rotaryGain + (targets.rotary - rotaryGain) * move);
        }

        stationaryWriteIndex = (stationaryWriteIndex + numSamples) & mask;
    }
    else if (cabinetProcessed)
    {
        cabinet.processBlock (ch0, ch1, numSamples);
    }

    if (stationaryAux && sendCount > 0)
        reverb.processSendReturn (reverbSendBuffer.data(), ch0, ch1, sendCount);

    if (diWritten)
        blendDi (ch0, ch1, numSamples, delay, finiteOr (cabinet.enableMix, 0.0f));

    for (int i = 0; i < numSamples; ++i)
        ch0[i] = softClip (ch0[i]);
    if (ch1 != nullptr)
        for (int i = 0; i < numSamples; ++i)
            ch1[i] = softClip (ch1[i]);

    // With the generator stopped and START released the organ is silent, the reverb's tail included.
    if (! gateOpen)
    {
        std::fill (ch0, ch0 + numSamples, 0.0f);
        if (ch1 != nullptr)
            std::fill (ch1, ch1 + numSamples, 0.0f);
    }
}

void OutputStage::writeDiLine (const float* ch0, int numSamples) noexcept
{
    const int mask = (int) diDelayLine.size() - 1;
    for (int i = 0; i < numSamples; ++i)
        diDelayLine[(size_t) ((diWriteIndex + i) & mask)] = allPassOutput (diAllPass, ch0[i]);
}

void OutputStage::runStationaryPath (float* ch0, float* ch1, int numSamples, float delay, float stationaryTarget,
                                     float rotaryTarget) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        stationaryGain = qrv::dsp::flushTiny (stationaryGain + (stationaryTarget - stationaryGain) * gainStep);
        rotaryGain = qrv::dsp::flushTiny (rotaryGain + (rotaryTarget - rotaryGain) * gainStep);

        const int at = stationaryWriteIndex + i;
        const float left = stationaryLeft.process (readDelayed (stationaryDelayLeft, at, delay));
        ch0[i] = ch0[i] * rotaryGain + left * stationaryGain;
        if (ch1 != nullptr)
        {
            const float right = stationaryRight.process (readDelayed (stationaryDelayRight, at, delay));
            ch1[i] = ch1[i] * rotaryGain + right * stationaryGain;
        }
    }
}

void OutputStage::blendDi (float* ch0, float* ch1, int numSamples, float delay, float cabinetMix) noexcept
{
    const float cabinetPath = std::clamp (rotaryGain, 0.0f, 1.0f) * cabinetMix;
    for (int i = 0; i < numSamples; ++i)
    {
        const float b = directDiSmoother.next() * cabinetPath;
        const float di = readDelayed (diDelayLine, diWriteIndex + i, delay);
        ch0[i] = ch0[i] * (1.0f - kDiDuck * b) + kDiLevel * b * di;
        if (ch1 != nullptr)
            ch1[i] = ch1[i] * (1.0f - kDiDuck * b) + kDiLevel * b * di;
    }
    diWriteIndex = (diWriteIndex + numSamples) & ((int) diDelayLine.size() - 1);
}
