/*
 * Splits the amplifier signal at 680 Hz into a horn and a drum band, shapes and saturates each,
 * and writes them with duller copies into the rotor delay lines. prepare sizes the lines and sets
 * the fixed filters, and setControls, which needs the sample rate from prepare, sets what depends
 * on drive, microphone and placement. render leaves the write index alone, so advance must follow
 * each chunk or the next one overwrites it.
 */
#include "engine/CabinetDrivers.h"

#include <algorithm>

namespace qrv
{
// The microphones and the room read a chunk only after it has been written: the longest path plus a chunk
// must still fit in the line, or its oldest samples would already be overwritten.
static_assert (worstLineMargin (kRotorLineLength, kLongestRotorPath) > kCabinetChunk + 4);

namespace
{
// As damping this gives Q = 1 / 1.414 = 0.707, a Butterworth section, 3 dB down at its corner.
constexpr double kSqrt2 = 1.4142135623730951;

// The cabinet's filters are specified by their damping k rather than by Q.
void setupSvf (dsp::Svf& svf, double hz, double k, double sampleRate) noexcept
{
    svf.setup (dsp::svfSafeFrequency (hz, sampleRate), 1.0 / k, sampleRate);
}
} // namespace

void CabinetDrivers::prepare (double sampleRate)
{
    fs = sampleRate;
    // Leaves the write index as it was, so reset should follow before rendering: index() wraps by
    // one line length only.
    lineLength = std::max ((int) std::ceil (kRotorLineLength.seconds * fs), kRotorLineLength.minimum);
    for (auto& l : lines)
        l.allocate (lineLength);

    setupSvf (crossoverA, 680.0, kSqrt2, fs);
    setupSvf (crossoverB, 680.0, kSqrt2, fs);
    setupSvf (crossoverC, 680.0, kSqrt2, fs);
    setupSvf (hornResonance, 1850.0, 0.85, fs);
    setupSvf (drumResonance, 125.0, 0.95, fs);
    hornBright.a = dsp::onePoleLowpassCoefficient (3200.0, fs);
    hornDull.a = dsp::onePoleLowpassCoefficient (2200.0, fs);
    drumDull.a = dsp::onePoleLowpassCoefficient (2200.0, fs);
    placementRate = dsp::onePoleCoefficient (0.0045, fs);
    // No model matches -1, so the next setControls computes the horn corner for the new sample
    // rate even if the microphone is the same.
    cornerModel = -1;
}

void CabinetDrivers::reset (int placement) noexcept
{
    for (auto& l : lines)
        l.clear();
    writeIndex = 0;
    for (auto* svf : { &crossoverA, &crossoverB, &crossoverC, &hornResonance, &hornCorner, &drumResonance })
        svf->reset();
    for (auto* lp : { &hornBright, &hornDull, &drumDull, &boundary })
        lp->reset();
    // Starts at the placement's gain instead of gliding to it. The target is set only by
    // setControls, which must run before the next render or the gain drifts towards the old one.
    placementGain = kPlacementSpecs[(size_t) std::clamp (placement, 0, kNumPlacements - 1)].boundaryBassGain;
}

void CabinetDrivers::setControls (float driveCurve, int micModel, int placement) noexcept
{
    // The 0.12 keeps tanh above zero at no drive, so the norm stays finite. The norm holds an
    // input of 1 at about 1: a driveCurve of 1 gives drive 1.07 and norm 1.27, so quiet signals
    // rise by about 1.36.
    hornDrive = 0.95f * driveCurve + 0.12f;
    hornNorm = 1.0f / std::tanh (hornDrive);
    drumDrive = 0.85f * driveCurve + 0.12f;
    drumNorm = 1.0f / std::tanh (drumDrive);

    // Neither index is clamped here, unlike in reset, so the caller must pass valid ones.
    const MicModelSpec& mic = kMicModelSpecs[(size_t) micModel];
    resonanceBoost = mic.hornResonanceBoost;
    if (micModel != cornerModel)
    {
        setupSvf (hornCorner, mic.hornCornerHz, 1.22, fs);
        cornerModel = micModel;
    }

    const PlacementSpec& place = kPlacementSpecs[(size_t) placement];
    // Only the target changes here; render moves the gain towards it sample by sample, so a new
    // placement does not click.
    placementTarget = place.boundaryBassGain;
    boundary.a = dsp::onePoleLowpassCoefficient (place.boundaryLowpassHz, fs);
}

// Passes over the chunk (crossover, horn, drum), each on local copies of its filters so their states stay in
// registers instead of being reloaded after every store into the lines.
void CabinetDrivers::render (const float* y, int n) noexcept
{
    {
        dsp::Svf a = crossoverA, b = crossoverB, c = crossoverC;
        for (int i = 0; i < n; ++i)
        {
            a.process (y[i]);
            // The second section at the same frequency makes each band fall at 24 dB per octave, 6
            // dB down at 680 Hz.
            b.process (a.low);
            c.process (a.high);
            drumBand[(size_t) i] = b.low;
            hornBand[(size_t) i] = c.high;
        }
        crossoverA = a;
        crossoverB = b;
        crossoverC = c;
    }
    // The drivers' own saturation holds no state: a loop of its own vectorises.
    const float hornGain = hornDrive, hornScale = hornNorm;
    for (int i = 0; i < n; ++i)
        hornBand[(size_t) i] = dsp::fastTanh (hornGain * hornBand[(size_t) i]) * hornScale;
    {
        dsp::Svf resonance = hornResonance, corner = hornCorner;
        dsp::OnePole bright = hornBright, dull = hornDull;
        const float boost = resonanceBoost;
        CabinetLine& direct = lines[hornLine];
        CabinetLine& side = lines[hornBrightLine];
        CabinetLine& walls = lines[hornDullLine];
        for (int i = 0; i < n; ++i)
        {
            const float xh = hornBand[(size_t) i];
            resonance.process (xh);
            corner.process (xh + boost * resonance.band);
            // The band output falls more slowly than the low output above the corner, so adding
            // some of it leaves the horn more treble.
            const float out = corner.low + 0.4148f * corner.band;
            const float b = bright.process (out);
            // One index serves all the lines, which keeps the direct and duller copies aligned in
            // time.
            const int w = index (i);
            direct.write (w, out);
            side.write (w, b);
            walls.write (w, dull.process (b));
        }
        hornResonance = resonance;
        hornCorner = corner;
        hornBright = bright;
        hornDull = dull;
    }
    {
        dsp::Svf resonance = drumResonance;
        for (int i = 0; i < n; ++i)
        {
            const float band = drumBand[(size_t) i];
            resonance.process (band);
            // Unlike the horn, the drum gets its resonance before the saturation, so the lift
            // around 125 Hz drives the tanh harder.
            drumBand[(size_t) i] = band + 0.24f * resonance.band;
        }
        drumResonance = resonance;
    }
    const float drumGain = drumDrive, drumScale = drumNorm;
    for (int i = 0; i < n; ++i)
        drumBand[(size_t) i] = dsp::fastTanh (drumGain * drumBand[(size_t) i]) * drumScale;
    {
        dsp::OnePole bass = boundary, dull = drumDull;
        const float target = placementTarget, rate = placementRate;
        float gain = placementGain;
        CabinetLine& direct = lines[drumLine];
        CabinetLine& walls = lines[drumDullLine];
        for (int i = 0; i < n; ++i)
        {
            const float xd = drumBand[(size_t) i];
            gain = dsp::flushTiny (gain + (target - gain) * rate);
            const int w = index (i);
            // The boundary bass goes into the direct line only; the wall copy is taken from the
            // drum signal without it.
            direct.write (w, xd + gain * bass.process (xd));
            walls.write (w, dull.process (xd));
        }
        boundary = bass;
        drumDull = dull;
        placementGain = gain;
    }
}
} // namespace qrv
