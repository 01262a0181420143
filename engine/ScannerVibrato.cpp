#include "engine/ScannerVibrato.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace qrv
{
namespace
{
constexpr double kDefaultSampleRate = 44100.0;
constexpr float kMaxMotorSpeedRatio = 1.3f;
constexpr float kFadeBypassLevel = 0.00001f;
constexpr double kFadeSeconds = 0.004;

// Readers of the published phase index with it, so it must stay below 1 even when the position rounds up.
constexpr float kLargestPhase = 1.0f - std::numeric_limits<float>::epsilon() / 2.0f;

// No state of the line can shrink from 1e-20 into the subnormal range (a further factor of 1e-288) within this
// many samples, so flushing the double-precision histories this often keeps every one of them normal.
constexpr int kFlushInterval = 64;

static_assert ((kScannerPositions & (kScannerPositions - 1)) == 0, "scanner positions wrap by masking");

constexpr int kLastNode = kLineNodes - 1;

inline double flushTinyLine (double v) noexcept { return std::abs (v) < 1.0e-20 ? 0.0 : v; }

// Clamps that also turn a NaN from a corrupted control into the lower bound.
inline double clampControl (double v, double lo, double hi) noexcept { return std::fmin (std::fmax (v, lo), hi); }
inline float clampControl (float v, float lo, float hi) noexcept { return std::fmin (std::fmax (v, lo), hi); }

const std::array<int, kStatorPoles>& statorTable (int mode) noexcept
{
    switch (mode % 3)
    {
        case 0: return kTable2_V1C1;
        case 1: return kTable2_V2C2;
        default: return kTable2_V3C3;
    }
}
} // namespace

ScannerVibrato::ScannerVibrato()
{
    // A block may be processed before prepare: the colour filter must already be valid at the default rate.
    setColourFilter (sampleRate);
    updateFilterCoefficients();
    clearLine();
    fadeGain = enabled ? 1.0f : 0.0f;
    lineStateCleared = ! enabled;
}

void ScannerVibrato::prepare (double newSampleRate)
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : kDefaultSampleRate;
    increment = kScannerTurnsPerSecond / sampleRate;
    fadeCoefficient = (float) (1.0 - std::exp (-1.0 / (kFadeSeconds * sampleRate)));
    setColourFilter (sampleRate);
    eraInForce = -1;
    updateFilterCoefficients();
    reset();
}

void ScannerVibrato::reset()
{
    clearLine();
    colour330.reset();
    colour560.reset();
    colour1550.reset();
    colour3200.reset();
    fadeGain = enabled ? 1.0f : 0.0f;
    lineStateCleared = ! enabled;
}

void ScannerVibrato::setColourFilter (double rate) noexcept
{
    const auto coefficient = [rate] (double hz) { return (float) (1.0 - std::exp (-dsp::kTwoPi * hz / rate)); };
    colour330.a = coefficient (330.0);
    colour560.a = coefficient (560.0);
    colour1550.a = coefficient (1550.0);
    colour3200.a = coefficient (3200.0);
}

void ScannerVibrato::clearLine() noexcept
{
    inductorHistory.fill (0.0);
    capacitorHistory.fill (0.0);
    couplingHistory = 0.0;
    previousInput = 0.0;
}

void ScannerVibrato::flushLine() noexcept
{
    for (auto& j : inductorHistory) j = flushTinyLine (j);
    for (auto& j : capacitorHistory) j = flushTinyLine (j);
    couplingHistory = flushTinyLine (couplingHistory);
    previousInput = flushTinyLine (previousInput);
}

void ScannerVibrato::updateFilterCoefficients()
{
    const int era = std::clamp (capacitorEra, 0, kCapacitorEras - 1);
    eraInForce = era;
    const LineBoxEra& e = kLineBoxEras[(size_t) era];
    modeGains = e.modeGains;
    eqGains = e.eqGains;
    chorusBaseOhms = e.chorusBaseOhms;
    inputCoupling = e.inputCoupling;

    // Two trapezoidal sub-steps per sample, prewarped so the line's delay is right near its cut-off.
    const double h = 1.0 / (2.0 * sampleRate);
    const double wp = dsp::kTwoPi * e.prewarpHz;
    const double hw = (wp * h < 2.8) ? (2.0 / wp) * std::tan (0.5 * wp * h) : h;

    const double gl = hw / e.inductanceScale;
    inductorConductance = gl;

    std::array<double, kLineNodes> diagonal {};
    for (int k = 0; k < kLineNodes; ++k)
    {
        const bool end = k == kLineNodes - 1;
        const double farads = (end ? e.endFarads : e.nodeFarads) * (1.0 + kNodeCapacitorDeviation[(size_t) k] * e.toleranceSpread);
        const double gc = 2.0 * farads / hw;
        const double loadOhms = end ? e.terminationOhms : kNodeLoadOhms[(size_t) k];
        const double g = (loadOhms > 0.0 ? 1.0 / loadOhms : 0.0) + e.leakageSiemens;
        twiceCapacitorConductance[(size_t) k] = 2.0 * gc;
        diagonal[(size_t) k] = (end ? gl : 2.0 * gl) + gc + g;
    }

    nodeSolver.factorise (diagonal, gl);

    // Node voltages for 1 V on the line's input with all histories at zero.
    std::array<double, kLineNodes> rhs {};
    rhs[0] = gl;
    nodeSolver.solve (rhs, unitResponse);

    inputAdmittance = gl * (1.0 - unitResponse[0]) + 1.0 / kInputShuntOhms;

    couplingCapConductance = 2.0 * kCouplingFarads / hw;
    couplingAdmittance = couplingCapConductance + 1.0 / kCouplingOhms;
    inverseCouplingSum = 1.0 / (couplingAdmittance + inputAdmittance);
    couplingSeriesAdmittance = couplingAdmittance * inputAdmittance * inverseCouplingSum;

    chorusMixInForce = std::numeric_limits<double>::quiet_NaN();
}

void ScannerVibrato::setChorusNetwork (double mix) noexcept
{
    chorusMixInForce = mix;
    const double b = clampControl (mix, 0.0, 1.0);
    const double r0 = chorusBaseOhms;
    double ohms;
    double dryFactor = 1.0;
    if (b <= 0.5)
        ohms = 1.85 * r0 + (r0 - 1.85 * r0) * 2.0 * b;
    else if (b <= 0.7)
        ohms = r0 + (0.7 * r0 - r0) * (b - 0.5) / 0.2;
    else
    {
        const double n = (b - 0.7) / 0.3;
        ohms = (1.0 - 0.85 * n) * 0.7 * r0;
        dryFactor = 1.0 - n;
    }
    const double g = 1.0 / std::max (ohms, 500.0);

    if (inputCoupling)
    {
        chorusScale = dryFactor / (g + couplingSeriesAdmittance);
        chorusOutputGain = 1.52 + 0.26 * b;
    }
    else
    {
        chorusScale = dryFactor / (g + inputAdmittance);
        chorusOutputGain = 1.27 + 0.27 * b;
    }
}

void ScannerVibrato::solveLine (double a, bool chorus) noexcept
{
    const double gl = inductorConductance;
    auto& jl = inductorHistory;
    auto& jc = capacitorHistory;
    auto& v = nodeVoltage;

    // Node voltages with the input node held at 0 V, driven by the histories alone.
    std::array<double, kLineNodes> rhs;
    for (int k = 0; k < kLastNode; ++k)
        rhs[(size_t) k] = jl[(size_t) k] - jl[(size_t) k + 1] + jc[(size_t) k];
    rhs[kLastNode] = jl[kLastNode] + jc[kLastNode];
    nodeSolver.solve (rhs, v);

    // The line draws inputAdmittance * I + c from its input node at voltage I, where c = jl[0] - gl * v[0].
    // The node matrix is symmetric, so gl * v[0] is also the unit response weighted by the right-hand side:
    // that sum does not wait for the solve, and the input network runs alongside it.
    double even = 0.0, odd = 0.0;
    for (int k = 0; k < kLineNodes; k += 2)
    {
        even += unitResponse[(size_t) k] * rhs[(size_t) k];
        odd += unitResponse[(size_t) k + 1] * rhs[(size_t) k + 1];
    }
    const double c = jl[0] - (even + odd);
    const double ya = inputAdmittance;
    double input;
    double dry = 0.0;
    double gain = 1.0;

    if (! chorus)
    {
        if (! inputCoupling)
            input = a;
        else
        {
            input = (couplingAdmittance * a - couplingHistory - c) * inverseCouplingSum;
            couplingHistory = 2.0 * couplingCapConductance * (a - input) - couplingHistory;
        }
    }
    else if (! inputCoupling)
    {
        dry = chorusScale * (ya * a + c);
        input = a - dry;
        gain = chorusOutputGain;
    }
    else
    {
        // The coupling history enters the dry part with a plus sign: the voiced behaviour of this box. The exact
        // circuit would subtract it; the two differ by at most about 0.15 dB.
        dry = chorusScale * (couplingSeriesAdmittance * a + (couplingAdmittance * c + ya * couplingHistory) * inverseCouplingSum);
        const double x = a - dry;
        input = (couplingAdmittance * x - couplingHistory - c) * inverseCouplingSum;
        couplingHistory = 2.0 * couplingCapConductance * (x - input) - couplingHistory;
        gain = chorusOutputGain;
    }

    for (int k = 0; k < kLineNodes; ++k)
        v[(size_t) k] += input * unitResponse[(size_t) k];

    const double twoGl = 2.0 * gl;
    jl[0] += twoGl * (input - v[0]);
    for (int k = 1; k < kLineNodes; ++k)
        jl[(size_t) k] += twoGl * (v[(size_t) k - 1] - v[(size_t) k]);
    for (int k = 0; k < kLineNodes; ++k)
        jc[(size_t) k] = twiceCapacitorConductance[(size_t) k] * v[(size_t) k] - jc[(size_t) k];

    lineInput = input;
    dryPart = dry;
    outputGain = gain;
}

float ScannerVibrato::tapOutput (int tap) const noexcept
{
    const double voltage = tap == 0 ? lineInput : nodeVoltage[(size_t) tap - 1];
    return (float) ((double) tapGains[(size_t) tap] * outputGain * voltage + dryPart);
}

void ScannerVibrato::stepLadderSubSample (double input, bool chorus, double mix, std::array<float, kLineTaps>& taps)
{
    if (chorus && ! (mix == chorusMixInForce))
        setChorusNetwork (mix);
    solveLine (input, chorus);
    for (int t = 0; t < kLineTaps; ++t)
        taps[(size_t) t] = tapOutput (t);
}

void ScannerVibrato::processBlock (float* io, float* out, int numSamples)
{
    if (io == nullptr || numSamples < 1)
        return;

    const bool on = enabled;
    // Outside its range the ratio would run the scanner backwards or skip whole turns.
    const double ratio = clampControl (motorSpeedRatio, 0.0f, kMaxMotorSpeedRatio);
    const double step = ratio * increment;

    if (! on && fadeGain <= kFadeBypassLevel)
    {
        fadeGain = 0.0f;
        if (! lineStateCleared)
        {
            clearLine();
            lineStateCleared = true;
        }
        if (out != nullptr && out != io)
            std::copy (io, io + numSamples, out);
        position += (double) numSamples * step;
        position -= std::floor (position);
        scannerPhase.store (std::min ((float) position, kLargestPhase), std::memory_order_relaxed);
        return;
    }

    lineStateCleared = false;
    if (std::clamp (capacitorEra, 0, kCapacitorEras - 1) != eraInForce)
        updateFilterCoefficients();

    const int m = std::clamp (mode, 0, kVibratoModes - 1);
    const bool chorus = m >= 3;
    const float g = modeGains[(size_t) m];
    const double mix = clampControl ((double) chorusMix, 0.0, 1.0);
    if (chorus && ! (mix == chorusMixInForce))
        setChorusNetwork (mix);
    const float target = on ? 1.0f : 0.0f;

    const auto& table = statorTable (m);
    if (&table != positionTapTable)
    {
        for (int p = 0; p < kScannerPositions; ++p)
            positionTap[(size_t) p] = (float) table[(size_t) kStatorTapMap[(size_t) p]];
        positionTapTable = &table;
    }

    const float e0 = eqGains[0], e1 = eqGains[1], e2 = eqGains[2], e3 = eqGains[3];

    for (int start = 0; start < numSamples; start += kFlushInterval)
    {
        const int end = std::min (numSamples, start + kFlushInterval);
        for (int i = start; i < end; ++i)
        {
            const float x = io[i];
            solveLine (0.5 * (previousInput + (double) x), chorus);
            solveLine ((double) x, chorus);
            previousInput = x;

            // Scanner: 0.35 x cubic B-spline (rounds the turning points) + 0.65 x Catmull-Rom weights over four
            // positions, each pair expanded into one cubic in u.
            const double s = (double) kScannerPositions * position;
            const int si = (int) std::floor (s);
            const float u = (float) (s - (double) si);
            const float wm1 = ((-0.38333333f * u + 0.825f) * u - 0.5f) * u + 0.058333333f;
            const float w0 = (1.15f * u - 1.975f) * u * u + 0.88333333f;
            const float w1 = ((-1.15f * u + 1.475f) * u + 0.5f) * u + 0.058333333f;
            const float w2 = (0.38333333f * u - 0.325f) * u * u;
            const float tapPosition = wm1 * positionTap[(size_t) ((si - 1) & (kScannerPositions - 1))]
                                    + w0 * positionTap[(size_t) (si & (kScannerPositions - 1))]
                                    + w1 * positionTap[(size_t) ((si + 1) & (kScannerPositions - 1))]
                                    + w2 * positionTap[(size_t) ((si + 2) & (kScannerPositions - 1))];

            const float w = std::clamp (tapPosition, 0.0f, (float) (kLineTaps - 1));
            const int j = std::min ((int) w, kLineTaps - 2);
            const float tapLow = tapOutput (j);
            const float tapHigh = tapOutput (j + 1);
            // Taps of a decaying line can cancel to a subnormal float even while the double states are normal.
            const float y = dsp::flushTiny ((tapLow + (tapHigh - tapLow) * (w - (float) j)) * g);

            const float s330 = colour330.process (y);
            const float s560 = colour560.process (y);
            const float s1550 = colour1550.process (y);
            const float t = y - s1550;
            const float s3200 = colour3200.process (t);
            const float z = y + e0 * s330 + e1 * (y - s560) + e2 * t + e3 * (t - s3200);

            fadeGain = dsp::flushTiny (fadeGain + (target - fadeGain) * fadeCoefficient);
            const float result = x + (z - x) * fadeGain;
            io[i] = result;
            if (out != nullptr)
                out[i] = result;

            position += step;
            if (position >= 1.0)
                position -= std::floor (position);
        }
        flushLine();
    }

    scannerPhase.store (std::min ((float) position, kLargestPhase), std::memory_order_relaxed);
}
} // namespace qrv
