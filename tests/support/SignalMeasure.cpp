/*
 * Measures rendered signals: level, frequency and phase of partials, band energy, decay,
 * modulation and non-finite samples. Spectral measures use a Hann window and find a peak by a
 * coarse FFT scan followed by a fine search. Modulation measures first reduce the signal to an RMS
 * envelope or a phase track with one value per hop; the envelope is then measured by the same
 * spectral functions at the lower rate sampleRate / hop. The functions keep no state and leave
 * their input unchanged.
 */
#include "support/SignalMeasure.h"

#include <algorithm>
#include <complex>
#include <cmath>
#include <limits>

namespace qrvtest
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

// Dividing by n rather than n - 1 makes the window periodic: it is 0 at i = 0 and 1 at n / 2, and
// the matching zero at i = n is left out.
double hann (int i, int n) { return 0.5 - 0.5 * std::cos (2.0 * kPi * i / (double) n); }

// Magnitude of the Hann-windowed DFT at an arbitrary frequency, normalised so a full-scale sine reads 1.
double windowedMagnitude (const float* x, int n, double sampleRate, double hz)
{
    const double w = 2.0 * kPi * hz / sampleRate;
    // Rotate a phasor instead of calling sin/cos per sample; renormalise to stop drift.
    double re = 0.0, im = 0.0, c = 1.0, s = 0.0;
    // The negated sine turns the phasor clockwise, the sign convention of a forward DFT.
    const double cw = std::cos (w), sw = -std::sin (w);
    double windowSum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double win = hann (i, n);
        windowSum += win;
        re += x[i] * win * c;
        im += x[i] * win * s;
        // The new cosine waits in nc because the sine on the next line still needs the old one.
        const double nc = c * cw - s * sw;
        s = c * sw + s * cw;
        c = nc;
        if ((i & 1023) == 1023)
        {
            const double m = std::sqrt (c * c + s * s);
            c /= m;
            s /= m;
        }
    }
    // A real sine puts half its amplitude at the positive frequency, hence the 2; dividing by the
    // window sum removes the window's gain. Amplitude 0.5 with a window sum of 512 gives a
    // magnitude of 128, and 2 * 128 / 512 = 0.5.
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

// Golden-section search for the frequency of greatest magnitude, assuming a single peak between lo
// and hi. On 0..1 the probes sit at 0.382 and 0.618; when the part above 0.618 is dropped, the old
// lower probe already stands where the new upper one belongs, so a step costs one new DFT instead
// of two.
double goldenMax (const float* x, int n, double sr, double lo, double hi)
{
    const double g = 0.5 * (std::sqrt (5.0) - 1.0);
    double a = lo, b = hi;
    double c = b - g * (b - a), d = a + g * (b - a);
    double fc = windowedMagnitude (x, n, sr, c), fd = windowedMagnitude (x, n, sr, d);
    for (int it = 0; it < 60 && (b - a) > 1e-7; ++it)
    {
        if (fc > fd) { b = d; d = c; fd = fc; c = b - g * (b - a); fc = windowedMagnitude (x, n, sr, c); }
        else         { a = c; c = d; fc = fd; d = a + g * (b - a); fd = windowedMagnitude (x, n, sr, d); }
    }
    return 0.5 * (a + b);
}

// In-place radix-2 FFT (size a power of two).
void fft (std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    // Puts the input in bit-reversed order, with j counting upwards from the top bit. For n = 8,
    // index 1 (001) trades places with 4 (100); i < j keeps a pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap (a[i], a[j]);
    }
    // Merges transforms of half the length into ones of length len. The two halves share their
    // twiddle factor with opposite sign, so one product v serves both outputs.
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double ang = -2.0 * kPi / (double) len;
        const std::complex<double> wl (std::cos (ang), std::sin (ang));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w (1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k)
            {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

// Coarse scan on a grid of a quarter DFT bin (a zero-padded FFT), then a refinement around the best point.
double strongestFrequency (const float* x, int n, double sr, double lo, double hi)
{
    // The size is the next power of two from 4n upwards: 1000 samples give 4096 points. The zeros
    // only interpolate the spectrum; they do not separate partials that the window blurs together.
    size_t size = 1;
    while (size < (size_t) n * 4) size <<= 1;
    std::vector<std::complex<double>> spectrum (size);
    for (int i = 0; i < n; ++i)
        spectrum[(size_t) i] = x[i] * hann (i, n);
    fft (spectrum);
    const double step = sr / (double) size;
    const size_t k0 = (size_t) std::max (0.0, std::floor (lo / step));
    const size_t k1 = std::min (size / 2, (size_t) std::ceil (hi / step));
    double best = lo, bestMag = -1.0;
    for (size_t k = k0; k <= k1; ++k)
    {
        const double f = (double) k * step;
        // Rounding k0 down and k1 up can admit a point just outside the range, which is dropped
        // here.
        if (f < lo || f > hi) continue;
        const double m = std::abs (spectrum[k]);
        if (m > bestMag) { bestMag = m; best = f; }
    }
    // The true peak lies within a grid step of the best point, so only that stretch is searched.
    // If no grid point fell inside the range, best is still lo and the search runs upwards from
    // there.
    const double a = std::max (lo, best - step), b = std::min (hi, best + step);
    return b > a ? goldenMax (x, n, sr, a, b) : best;
}
} // namespace

double peakFrequency (const float* x, int n, double sampleRate, double minHz, double maxHz)
{
    if (n <= 0) return 0.0;
    return strongestFrequency (x, n, sampleRate, minHz, maxHz);
}

double partialAmplitude (const float* x, int n, double sampleRate, double hz, double searchHz)
{
    if (n <= 0) return 0.0;
    // Without a search width the level is read at exactly hz. Otherwise the strongest point within
    // searchHz on either side is used, starting no lower than 1 Hz to stay off the constant
    // offset.
    if (searchHz <= 0.0) return windowedMagnitude (x, n, sampleRate, hz);
    const double f = strongestFrequency (x, n, sampleRate, std::max (1.0, hz - searchHz), hz + searchHz);
    return windowedMagnitude (x, n, sampleRate, f);
}

double partialLevelDb (const float* x, int n, double sampleRate, double hz, double searchHz)
{
    return toDb (partialAmplitude (x, n, sampleRate, hz, searchHz));
}

// Phase in radians relative to the first sample: a cosine starting at its peak reads about 0, a
// sine about -pi/2.
double partialPhase (const float* x, int n, double sampleRate, double hz)
{
    double re = 0.0, im = 0.0;
    const double w = 2.0 * kPi * hz / sampleRate;
    for (int i = 0; i < n; ++i)
    {
        const double v = x[i] * hann (i, n);
        re += v * std::cos (w * i);
        im -= v * std::sin (w * i);
    }
    return std::atan2 (im, re);
}

double rms (const float* x, int n)
{
    if (n <= 0) return 0.0;
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += (double) x[i] * x[i];
    return std::sqrt (s / n);
}

// A full-scale sine reads about -3 dB here but 0 dB in partialLevelDb, so the two scales must not
// be mixed.
double rmsDb (const float* x, int n) { return toDb (rms (x, n)); }

double peakAbs (const float* x, int n)
{
    double p = 0.0;
    // A NaN loses this comparison and leaves the peak as it was, so only checkFinite reveals it.
    for (int i = 0; i < n; ++i) p = std::max (p, (double) std::abs (x[i]));
    return p;
}

double dcOffset (const float* x, int n)
{
    if (n <= 0) return 0.0;
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += x[i];
    return s / n;
}

std::vector<float> rmsEnvelope (const float* x, int n, int window, int hop)
{
    std::vector<float> env;
    if (window <= 0 || hop <= 0) return env;
    // Only complete windows count: 10 samples with window 4 and hop 3 give starts 0, 3 and 6, and
    // a signal shorter than one window gives an empty envelope.
    for (int start = 0; start + window <= n; start += hop)
        env.push_back ((float) rms (x + start, window));
    return env;
}

// Reaching the threshold exactly counts as a hit. The result is an index into v, or -1 if there is
// none.
int firstIndexAbove (const std::vector<float>& v, float threshold, int from)
{
    for (int i = std::max (0, from); i < (int) v.size(); ++i)
        if (v[(size_t) i] >= threshold) return i;
    return -1;
}

int firstIndexBelow (const std::vector<float>& v, float threshold, int from)
{
    for (int i = std::max (0, from); i < (int) v.size(); ++i)
        if (v[(size_t) i] <= threshold) return i;
    return -1;
}

double bandEnergyDb (const float* x, int n, double sampleRate, double loHz, double hiHz)
{
    if (n <= 0) return toDb (0.0);
    // Direct DFT over the band's bins: fine for the short windows tests use.
    const double bin = sampleRate / n;
    // The band is rounded inwards to whole bins, without bin 0. At 48000 Hz and 4800 samples a bin
    // is 10 Hz, so 95..205 Hz covers bins 10..20. A band that holds no bin reads the floor of -240
    // dB.
    const int k0 = std::max (1, (int) std::ceil (loHz / bin));
    const int k1 = std::min (n / 2, (int) std::floor (hiHz / bin));
    double windowSumSq = 0.0;
    for (int i = 0; i < n; ++i) { const double w = hann (i, n); windowSumSq += w * w; }
    double energy = 0.0;
    for (int k = k0; k <= k1; ++k)
    {
        double re = 0.0, im = 0.0;
        const double w = 2.0 * kPi * k / n;
        for (int i = 0; i < n; ++i)
        {
            const double v = x[i] * hann (i, n);
            re += v * std::cos (w * i);
            im -= v * std::sin (w * i);
        }
        energy += re * re + im * im;
    }
    // Parseval: a full-scale sine puts n/4 * sum(w^2) into the positive-frequency bins, so it reads 0 dB.
    const double sineEnergy = 0.25 * n * windowSumSq;
    return 10.0 * std::log10 (std::max (energy / sineEnergy, 1e-24));
}

// Band-passes the signal, integrates its energy backwards and fits a line to the resulting decay
// curve. Returns the seconds a 60 dB fall would take, extrapolated from the rangeDb actually
// observed, or -1 when no falling line can be fitted.
double decayTime60 (const float* x, int n, double sampleRate, double centreHz, double bandwidthOctaves, double rangeDb)
{
    if (n <= 0 || centreHz <= 0.0 || centreHz >= 0.5 * sampleRate) return -1.0;
    // Constant-peak band-pass (unity gain at the centre), run twice for steeper skirts.
    const double w0 = 2.0 * kPi * centreHz / sampleRate;
    // The factor w0 / sin (w0) makes up for the bilinear transform squeezing the bandwidth at high
    // frequencies. The range check above keeps w0 between 0 and pi, so the sine is not zero.
    const double alpha = std::sin (w0) * std::sinh (0.5 * std::log (2.0) * bandwidthOctaves * w0 / std::sin (w0));
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos (w0) / a0, a2 = (1.0 - alpha) / a0;
    std::vector<double> y ((size_t) n);
    for (int i = 0; i < n; ++i) y[(size_t) i] = x[i];
    for (int pass = 0; pass < 2; ++pass)
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (auto& v : y)
        {
            const double out = b0 * v + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1; x1 = v; y2 = y1; y1 = out;
            v = out;
        }
    }
    // Energy remaining after each sample, in dB relative to the total.
    double remaining = 0.0;
    // Overwrites each sample with the energy from there to the end: 2, 1, 1 becomes 6, 2, 1. The
    // curve can never rise, which makes the threshold search below unambiguous.
    for (int i = n - 1; i >= 0; --i) { remaining += y[(size_t) i] * y[(size_t) i]; y[(size_t) i] = remaining; }
    if (remaining <= 0.0) return -1.0;
    const double total = remaining;
    auto edcDb = [&] (int i) { return 10.0 * std::log10 (std::max (y[(size_t) i] / total, 1e-300)); };

    int start = -1, end = -1;
    for (int i = 0; i < n; ++i)
    {
        const double db = edcDb (i);
        // The fit begins 5 dB down to skip the onset; a rangeDb of 20 covers -5 to -25 dB. If the
        // curve crosses both limits at one sample there is no line to fit, and the result is -1.
        if (start < 0 && db <= -5.0) start = i;
        if (db <= -5.0 - rangeDb) { end = i; break; }
    }
    if (start < 0 || end <= start) return -1.0;
    // Least-squares slope of the curve between the two points, in dB per second.
    const int count = end - start + 1;
    double meanT = 0.0, meanDb = 0.0;
    for (int i = start; i <= end; ++i) { meanT += (double) i / sampleRate; meanDb += edcDb (i); }
    meanT /= count;
    meanDb /= count;
    double covariance = 0.0, variance = 0.0;
    for (int i = start; i <= end; ++i)
    {
        const double dt = (double) i / sampleRate - meanT;
        covariance += dt * (edcDb (i) - meanDb);
        variance += dt * dt;
    }
    const double slope = covariance / variance;
    // A slope of -30 dB per second gives 2 seconds.
    return slope < 0.0 ? -60.0 / slope : -1.0;
}

FiniteReport checkFinite (const float* x, int n)
{
    FiniteReport r;
    for (int i = 0; i < n; ++i)
    {
        // The tests exclude one another, so a sample raises at most one counter; zeros and normal
        // values raise none.
        const float v = x[i];
        if (std::isnan (v)) ++r.nans;
        else if (std::isinf (v)) ++r.infs;
        else if (v != 0.0f && std::fpclassify (v) == FP_SUBNORMAL) ++r.subnormals;
    }
    return r;
}

// Follows the phase of a tone against a fixed carrier. Mixing moves the carrier to 0 Hz, and two
// averages over one carrier period suppress the mirror image at twice the carrier. The result is
// in radians, one value per hop, and stays empty if the signal is shorter than two periods.
std::vector<float> demodulatePhase (const float* x, int n, double sampleRate, double carrierHz, int hop)
{
    std::vector<float> phase;
    const int period = std::max (1, (int) std::lround (sampleRate / carrierHz));
    if (n < 2 * period || hop <= 0) return phase;

    // Mixed-down components and their running sums, so each boxcar is a difference of two prefix sums.
    std::vector<double> sumRe ((size_t) n + 1, 0.0), sumIm ((size_t) n + 1, 0.0);
    const double w = 2.0 * kPi * carrierHz / sampleRate;
    for (int i = 0; i < n; ++i)
    {
        sumRe[(size_t) i + 1] = sumRe[(size_t) i] + x[i] * std::cos (w * i);
        sumIm[(size_t) i + 1] = sumIm[(size_t) i] - x[i] * std::sin (w * i);
    }
    const auto box = [&] (const std::vector<double>& sum, int from) { return sum[(size_t) (from + period)] - sum[(size_t) from]; };

    double previous = 0.0, unwrapped = 0.0;
    bool first = true;
    for (int start = 0; start + 2 * period <= n; start += hop)
    {
        // Second boxcar: average the first boxcar over one more period.
        double re = 0.0, im = 0.0;
        for (int k = 0; k < period; ++k) { re += box (sumRe, start + k); im += box (sumIm, start + k); }
        const double p = std::atan2 (im, re);
        // Takes the shortest way round the circle: from 3.1 to -3.1 is a step of +0.083, not -6.2.
        // This holds only while the phase moves less than half a turn per hop.
        if (first) { unwrapped = p; first = false; }
        else unwrapped += std::remainder (p - previous, 2.0 * kPi);
        previous = p;
        phase.push_back ((float) unwrapped);
    }
    return phase;
}

// Fits a straight line to the RMS level in dB over time; a decaying signal gives a negative slope.
double decaySlopeDbPerSecond (const float* x, int n, double sampleRate, double fromSeconds, double toSeconds, double windowSeconds)
{
    const int window = std::max (1, (int) std::lround (windowSeconds * sampleRate));
    const int hop = std::max (1, window / 4);
    double st = 0.0, sy = 0.0, stt = 0.0, sty = 0.0;
    int count = 0;
    for (int start = 0; start + window <= n; start += hop)
    {
        // A window is dated by its centre, and that time decides whether it belongs to the fit.
        const double t = (start + 0.5 * window) / sampleRate;
        if (t < fromSeconds || t > toSeconds) continue;
        // The floor turns digital silence into -600 dB instead of minus infinity, which would
        // spoil the sums.
        const double y = 20.0 * std::log10 (std::max (rms (x + start, window), 1e-30));
        st += t; sy += y; stt += t * t; sty += t * y;
        ++count;
    }
    const double denominator = count * stt - st * st;
    // Fewer than two usable windows give 0, the same value as a steady level.
    return count >= 2 && denominator > 0.0 ? (count * sty - st * sy) / denominator : 0.0;
}

double amplitudeModulationDepth (const float* x, int n, double sampleRate, double modHz, double searchHz)
{
    // Ten milliseconds hold ten periods of a tone above 1 kHz, so the envelope barely ripples, and pass a
    // modulation of a few hertz almost unchanged.
    const int window = std::max (1, (int) std::lround (0.01 * sampleRate));
    const int hop = std::max (1, (int) std::lround (0.002 * sampleRate));
    std::vector<float> env = rmsEnvelope (x, n, window, hop);
    if (env.size() < 2) return 0.0;
    const double mean = dcOffset (env.data(), (int) env.size());
    if (mean <= 0.0) return 0.0;
    // Without removing the mean, its wide spectral lobe would swamp a modulation of a few hertz.
    for (auto& v : env) v = (float) (v - mean);
    const double envelopeRate = sampleRate / hop;
    // Depth is relative to the mean: an envelope around 0.5 that swings by 0.1 either way reads
    // 0.2.
    return partialAmplitude (env.data(), (int) env.size(), envelopeRate, modHz, searchHz) / mean;
}

namespace
{
// A window of about four carrier periods keeps the carrier's own ripple out of the envelope. The
// hop of about 1 ms goes back through the reference because callers need it for the envelope's
// rate: 48 samples at 48000 Hz make 1000 Hz.
std::vector<float> toneEnvelope (const float* x, int n, double sampleRate, double carrierHz, int& hop)
{
    const int period = std::max (1, (int) std::lround (sampleRate / carrierHz));
    hop = std::max (1, (int) std::lround (0.001 * sampleRate));
    return rmsEnvelope (x, n, 4 * period, hop);
}
} // namespace

double envelopeModulationRate (const float* x, int n, double sampleRate, double carrierHz, double lowHz, double highHz)
{
    int hop = 1;
    auto env = toneEnvelope (x, n, sampleRate, carrierHz, hop);
    if (env.size() < 2) return 0.0;
    const double mean = dcOffset (env.data(), (int) env.size());
    for (auto& v : env) v = (float) (v - mean);
    return peakFrequency (env.data(), (int) env.size(), sampleRate / hop, lowHz, highHz);
}

// The phase refers to the first envelope window, whose centre lies two carrier periods into the
// signal, so compare only results taken with the same carrier and sample rate.
double envelopeModulationPhase (const float* x, int n, double sampleRate, double carrierHz, double modHz)
{
    int hop = 1;
    const auto env = toneEnvelope (x, n, sampleRate, carrierHz, hop);
    return partialPhase (env.data(), (int) env.size(), sampleRate / hop, modHz);
}

double relativeFrequencySwing (const float* x, int n, double sampleRate, double carrierHz)
{
    constexpr int hop = 8;
    const auto phase = demodulatePhase (x, n, sampleRate, carrierHz, hop);
    if (phase.size() < 3) return 0.0;
    std::vector<double> deviation;
    // Phase step per hop becomes hertz, then a fraction of the carrier: at 48000 Hz a step of
    // 0.01047 radians is 10 Hz, or 0.01 of a 1000 Hz carrier.
    for (size_t k = 1; k < phase.size(); ++k)
        deviation.push_back ((phase[k] - phase[k - 1]) / (2.0 * kPi * hop / sampleRate) / carrierHz);
    std::sort (deviation.begin(), deviation.end());
    // Half the spread between the 1st and 99th percentiles is used instead of the extremes, so a
    // few stray values do not set the result. With 200 values these are entries 198 and 2.
    return 0.5 * (deviation[deviation.size() * 99 / 100] - deviation[deviation.size() / 100]);
}

// The floor makes silence read -240 dB rather than minus infinity.
double toDb (double amplitude) { return 20.0 * std::log10 (std::max (amplitude, 1e-12)); }

// Positive when hz is the higher of the two: 880 against 440 gives 1200. Both must be above zero.
double centsBetween (double hz, double referenceHz) { return 1200.0 * std::log2 (hz / referenceHz); }
} // namespace qrvtest
