#pragma once

#include <vector>

// Measurements that every sound test uses on offline renders.
namespace qrvtest
{
// Frequency of the strongest spectral peak between minHz and maxHz: Hann-windowed DFT,
// refined by a golden-section search on the continuous DFT magnitude (sub-millihertz on a second of audio).
double peakFrequency (const float* x, int n, double sampleRate, double minHz, double maxHz);
inline double peakFrequency (const std::vector<float>& x, double sr, double lo, double hi) { return peakFrequency (x.data(), (int) x.size(), sr, lo, hi); }

// Amplitude of the sinusoid at hz (searched within +-searchHz), Hann-window corrected; a full-scale sine reads 1.
double partialAmplitude (const float* x, int n, double sampleRate, double hz, double searchHz = 0.0);
double partialLevelDb (const float* x, int n, double sampleRate, double hz, double searchHz = 0.0);
inline double partialLevelDb (const std::vector<float>& x, double sr, double hz, double searchHz = 0.0) { return partialLevelDb (x.data(), (int) x.size(), sr, hz, searchHz); }

// Phase in radians (-pi..pi) of the sinusoid at hz, as in cos(2 pi hz t + phase) with t = 0 at the first sample;
// from the Hann-windowed DFT, so compare phases of signals measured over the same span.
double partialPhase (const float* x, int n, double sampleRate, double hz);
inline double partialPhase (const std::vector<float>& x, double sr, double hz) { return partialPhase (x.data(), (int) x.size(), sr, hz); }

double rms (const float* x, int n);
double rmsDb (const float* x, int n);
inline double rmsDb (const std::vector<float>& x) { return rmsDb (x.data(), (int) x.size()); }
double peakAbs (const float* x, int n);
double dcOffset (const float* x, int n);

// Short-window RMS envelope: one value per hop, each over `window` samples starting at the hop.
std::vector<float> rmsEnvelope (const float* x, int n, int window, int hop);

// First index at or after `from` whose value is at or above (or, if falling, at or below) the threshold; -1 if none.
int firstIndexAbove (const std::vector<float>& v, float threshold, int from = 0);
int firstIndexBelow (const std::vector<float>& v, float threshold, int from = 0);

// Energy between loHz and hiHz relative to a full-scale sine, in dB (sum of Hann-windowed DFT bins).
double bandEnergyDb (const float* x, int n, double sampleRate, double loHz, double hiHz);

// Least-squares slope in dB per second of the short-window RMS envelope between fromSeconds and toSeconds
// (window centres): the decay rate of an exponentially fading sound.
double decaySlopeDbPerSecond (const float* x, int n, double sampleRate, double fromSeconds, double toSeconds, double windowSeconds = 0.02);
inline double decaySlopeDbPerSecond (const std::vector<float>& x, double sr, double from, double to) { return decaySlopeDbPerSecond (x.data(), (int) x.size(), sr, from, to); }

// Reverberation time in a band: x is band-passed around centreHz (two cascaded second-order band-passes
// bandwidthOctaves wide), its energy decay curve is taken by backward (Schroeder) integration, and the slope
// fitted between -5 dB and -(5 + rangeDb) dB is extrapolated to 60 dB. Returns -1 when the curve never falls that far.
double decayTime60 (const float* x, int n, double sampleRate, double centreHz, double bandwidthOctaves = 1.0, double rangeDb = 30.0);
inline double decayTime60 (const std::vector<float>& x, double sr, double centreHz) { return decayTime60 (x.data(), (int) x.size(), sr, centreHz); }

struct FiniteReport
{
    int nans = 0, infs = 0, subnormals = 0;
    bool clean() const { return nans == 0 && infs == 0 && subnormals == 0; }
};
FiniteReport checkFinite (const float* x, int n);
inline FiniteReport checkFinite (const std::vector<float>& x) { return checkFinite (x.data(), (int) x.size()); }

// Phase of the sinusoid near carrierHz relative to a steady carrier, in radians, unwrapped; one value per `hop`
// input samples. Quadrature mixing, then two boxcars one carrier period long that null the image at twice the carrier.
// Value k describes the input around sample k * hop + one carrier period. A phase lag of p radians is a delay of p / (2 pi carrierHz).
std::vector<float> demodulatePhase (const float* x, int n, double sampleRate, double carrierHz, int hop);

// Depth of the amplitude modulation at modHz (a rotor's turning rate), searched within +-searchHz: the component
// of the 10 ms RMS envelope at that rate over the envelope's mean. A steady tone reads near 0; a tone whose level
// swings sinusoidally between (1 - d) and (1 + d) times its mean reads d.
double amplitudeModulationDepth (const float* x, int n, double sampleRate, double modHz, double searchHz = 0.0);
inline double amplitudeModulationDepth (const std::vector<float>& x, double sr, double modHz, double searchHz = 0.0) { return amplitudeModulationDepth (x.data(), (int) x.size(), sr, modHz, searchHz); }

// Rate of the strongest amplitude modulation of a steady tone at carrierHz, between lowHz and highHz: the peak
// of its RMS envelope (windows of four carrier periods, 1 ms apart) with the mean removed.
double envelopeModulationRate (const float* x, int n, double sampleRate, double carrierHz, double lowHz, double highHz);
inline double envelopeModulationRate (const std::vector<float>& x, double sr, double carrierHz, double lowHz, double highHz) { return envelopeModulationRate (x.data(), (int) x.size(), sr, carrierHz, lowHz, highHz); }

// Phase in radians of the component at modHz of that same envelope (see partialPhase): two channels measured
// over the same span show which one's level peaks first.
double envelopeModulationPhase (const float* x, int n, double sampleRate, double carrierHz, double modHz);
inline double envelopeModulationPhase (const std::vector<float>& x, double sr, double carrierHz, double modHz) { return envelopeModulationPhase (x.data(), (int) x.size(), sr, carrierHz, modHz); }

// Half the spread of the instantaneous frequency of a tone at carrierHz, relative to the carrier (0.015 for a
// Doppler swing of +-1.5 %): from demodulatePhase every 8 samples, between its 1st and 99th percentiles so
// that a stray glitch does not count.
double relativeFrequencySwing (const float* x, int n, double sampleRate, double carrierHz);
inline double relativeFrequencySwing (const std::vector<float>& x, double sr, double carrierHz) { return relativeFrequencySwing (x.data(), (int) x.size(), sr, carrierHz); }

double toDb (double amplitude);
double centsBetween (double hz, double referenceHz);
} // namespace qrvtest
