#include "engine/LadderSolver.h"
#include "engine/ScannerVibrato.h"
#include "support/AllocationGuard.h"
#include "support/LongRun.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

namespace qrv
{
// Looks inside the vibrato for states left in the subnormal range.
struct ScannerVibratoTestProbe
{
    static int subnormalStates (const ScannerVibrato& v)
    {
        int count = 0;
        const auto check = [&count] (auto x) { if (x != 0 && std::fpclassify (x) == FP_SUBNORMAL) ++count; };
        for (double x : v.inductorHistory) check (x);
        for (double x : v.capacitorHistory) check (x);
        for (double x : v.nodeVoltage) check (x);
        check (v.couplingHistory);
        check (v.previousInput);
        check (v.colour330.y);
        check (v.colour560.y);
        check (v.colour1550.y);
        check (v.colour3200.y);
        check (v.fadeGain);
        return count;
    }
};
} // namespace qrv

namespace
{
using qrv::ScannerVibrato;

constexpr double kTwoPi = 2.0 * 3.14159265358979323846;

std::vector<float> sine (double hz, double amplitude, double seconds, double sampleRate)
{
    std::vector<float> x ((size_t) std::lround (seconds * sampleRate));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) (amplitude * std::sin (kTwoPi * hz * (double) i / sampleRate));
    return x;
}

// Processes x in place in host-sized blocks, as the processor's slices do.
void render (ScannerVibrato& v, std::vector<float>& x, int block = 256)
{
    for (size_t pos = 0; pos < x.size(); pos += (size_t) block)
        v.processBlock (x.data() + pos, nullptr, (int) std::min ((size_t) block, x.size() - pos));
}

struct Sweep
{
    double rateHz;
    double delaySwingMs;
};

// Demodulates the phase of a 500 Hz sine through the vibrato: the modulation rate and the peak-to-peak delay swing.
Sweep measureSweep (int mode, int era, float motorSpeedRatio, double seconds)
{
    constexpr double sr = 48000.0, carrier = 500.0;
    constexpr int hop = 48;
    ScannerVibrato v;
    v.mode = mode;
    v.capacitorEra = era;
    v.prepare (sr);
    v.motorSpeedRatio = motorSpeedRatio;
    auto x = sine (carrier, 0.5, seconds, sr);
    render (v, x);

    const int settle = (int) (0.05 * sr); // the line and the colour filter settle within a few milliseconds
    auto phase = qrvtest::demodulatePhase (x.data() + settle, (int) x.size() - settle, sr, carrier, hop);
    const auto [lo, hi] = std::minmax_element (phase.begin(), phase.end());
    Sweep s;
    s.delaySwingMs = 1000.0 * (*hi - *lo) / (kTwoPi * carrier);
    double mean = 0.0;
    for (float p : phase) mean += p;
    mean /= (double) phase.size();
    for (float& p : phase) p -= (float) mean;
    s.rateHz = qrvtest::peakFrequency (phase, sr / hop, 1.0, 30.0);
    return s;
}

// Largest residual of the node equations, in units of the sources, for a random ladder of N nodes whose
// neighbours account for about couplingShare of each diagonal.
template <int N>
double ladderResidual (std::mt19937& rng, double couplingShare)
{
    std::uniform_real_distribution<double> unit (0.0, 1.0), source (-1.0, 1.0);
    const double e = 1.0e-4 * (0.5 + unit (rng));
    std::array<double, (size_t) N> diagonal {}, r {}, v {};
    for (int k = 0; k < N; ++k)
    {
        diagonal[(size_t) k] = 2.0 * e / couplingShare * (1.0 + 0.2 * unit (rng));
        r[(size_t) k] = e * source (rng);
    }
    qrv::LadderSolver<N> solver;
    solver.factorise (diagonal, e);
    solver.solve (r, v);
    double worst = 0.0;
    for (int k = 0; k < N; ++k)
    {
        const double below = k > 0 ? v[(size_t) k - 1] : 0.0;
        const double above = k + 1 < N ? v[(size_t) k + 1] : 0.0;
        worst = std::max (worst, std::abs (diagonal[(size_t) k] * v[(size_t) k] - e * (below + above) - r[(size_t) k]) / e);
    }
    return worst;
}
} // namespace

// Both halves of the sweep, every parity of their two-node steps, and couplings from weak (the line at 192 kHz,
// about 0.002) past the line at 11 kHz (about 0.6) to nearly singular.
TEST (LadderSolver, SolvesTheNodeEquationsForEveryLength)
{
    std::mt19937 rng (7);
    for (double couplingShare : { 0.002, 0.03, 0.6, 0.95 })
    {
        SCOPED_TRACE (couplingShare);
        for (int trial = 0; trial < 20; ++trial)
        {
            EXPECT_LT (ladderResidual<6> (rng, couplingShare), 1e-12);
            EXPECT_LT (ladderResidual<7> (rng, couplingShare), 1e-12);
            EXPECT_LT (ladderResidual<8> (rng, couplingShare), 1e-12);
            EXPECT_LT (ladderResidual<9> (rng, couplingShare), 1e-12);
            EXPECT_LT (ladderResidual<qrv::kLineNodes> (rng, couplingShare), 1e-12);
        }
    }
}

TEST (PhaseDemodulation, RecoversAKnownPhaseModulation)
{
    const double sr = 48000.0, depth = 0.8, rate = 5.0;
    std::vector<float> x (96000);
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / sr;
        x[i] = (float) (0.5 * std::cos (kTwoPi * 500.0 * t - depth * std::sin (kTwoPi * rate * t)));
    }
    auto phase = qrvtest::demodulatePhase (x.data(), (int) x.size(), sr, 500.0, 48);
    const auto [lo, hi] = std::minmax_element (phase.begin(), phase.end());
    EXPECT_NEAR (*hi - *lo, 2.0 * depth, 0.01);
    EXPECT_NEAR (qrvtest::peakFrequency (phase, sr / 48, 1.0, 30.0), rate, 0.02);
}

// The scanner turns at 6 5/6 revolutions per second times the shaft speed, and one revolution is one vibrato cycle.
TEST (ScannerVibrato, VibratoRateFollowsMotorSpeed)
{
    for (float ratio : { 1.0f, 0.5f, 1.3f })
    {
        SCOPED_TRACE (ratio);
        const auto sweep = measureSweep (2, 2, ratio, 3.0);
        EXPECT_NEAR (sweep.rateHz, qrv::kScannerTurnsPerSecond * ratio, 0.01 * qrv::kScannerTurnsPerSecond * ratio);
    }
    EXPECT_LT (measureSweep (2, 2, 0.0f, 0.5).delaySwingMs, 0.001) << "a standing motor holds the scanner still";
}

// The deeper the mode, the further along the line the scanner reaches. The 1965 line box (also the modern one)
// sweeps about 0.43, 0.62 and 0.83 ms; the wax and metal boxes have slower sections, so their full sweep is longer.
TEST (ScannerVibrato, DelaySwingGrowsWithDepthAndMatchesTheLineBox)
{
    const double kRedMylarMs[3] { 0.43, 0.62, 0.83 };
    double fullSweep[qrv::kCapacitorEras] {};
    for (int era = 0; era < qrv::kCapacitorEras; ++era)
    {
        double previous = 0.0;
        for (int mode = 0; mode < 3; ++mode)
        {
            SCOPED_TRACE (testing::Message() << "era " << era << " V" << mode + 1);
            const double swing = measureSweep (mode, era, 1.0f, 0.6).delaySwingMs;
            EXPECT_GT (swing, previous);
            previous = swing;
            if (era >= 2)
            {
                EXPECT_NEAR (swing, kRedMylarMs[mode], 0.15 * kRedMylarMs[mode]);
            }
        }
        fullSweep[era] = previous;
    }
    EXPECT_GT (fullSweep[0], fullSweep[2]);
    EXPECT_GT (fullSweep[1], fullSweep[2]);
}

namespace
{
// How a steady input divides in the line box once it has settled: inductors short, capacitors open, every node
// at the line input voltage. In chorus modes the mix resistor R (R0 at mix 0.5, 1.85 R0 at mix 0) carries the
// line's current and its voltage is the dry part; at mix 1 the dry factor is 0.
struct StaticCase
{
    bool chorus;
    float mix;
    double ohmsPerBaseOhm; // R / R0 while there is a dry part
    bool dry;
};
const StaticCase kStaticCases[] { { false, 0.5f, 0.0, false },
                                  { true, 0.0f, 1.85, true },
                                  { true, 0.5f, 1.0, true },
                                  { true, 1.0f, 0.0, false } };

struct StaticNetwork
{
    double input = 1.0; // line input per volt of source
    double dry = 0.0;
    double gain = 1.0;  // chorus output gain J
};

// Returns false where the coupled chorus network with a dry part has no static form to compare with.
bool staticNetwork (int era, const StaticCase& c, StaticNetwork& n)
{
    const auto& box = qrv::kLineBoxEras[(size_t) era];
    if (c.chorus && box.inputCoupling && c.dry) return false;

    double lineConductance = 1.0 / box.terminationOhms + qrv::kLineNodes * box.leakageSiemens + 1.0 / qrv::kInputShuntOhms;
    for (double ohms : qrv::kNodeLoadOhms)
        if (ohms > 0.0) lineConductance += 1.0 / ohms;
    const double coupling = 1.0 / qrv::kCouplingOhms;
    n.input = box.inputCoupling ? coupling / (coupling + lineConductance) : 1.0;
    n.dry = 0.0;
    n.gain = 1.0;
    if (c.chorus)
    {
        n.gain = box.inputCoupling ? 1.52 + 0.26 * c.mix : 1.27 + 0.27 * c.mix;
        if (c.dry)
        {
            const double g = 1.0 / (c.ohmsPerBaseOhm * box.chorusBaseOhms);
            n.dry = lineConductance / (g + lineConductance);
            n.input = 1.0 - n.dry;
        }
    }
    return true;
}

const double kTapGains[qrv::kLineTaps] { 68.0 / 95.0, 75.0 / 103.0, 50.0 / 63.0, 60.0 / 71.0, 10.0 / 11.0, 12.0 / 13.0, 15.0 / 16.0,
                                         1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 };
} // namespace

// Each tap settles to its gain times the chorus gain times the line input, plus the dry part.
TEST (ScannerVibrato, SteadyInputSettlesEveryTapToTheStaticNetwork)
{
    for (int era = 0; era < qrv::kCapacitorEras; ++era)
    {
        for (const StaticCase& c : kStaticCases)
        {
            StaticNetwork n;
            if (! staticNetwork (era, c, n)) continue;
            SCOPED_TRACE (testing::Message() << "era " << era << (c.chorus ? " chorus mix " : " vibrato ") << c.mix);
            ScannerVibrato v;
            v.capacitorEra = era;
            v.prepare (44100.0);
            std::array<float, qrv::kLineTaps> taps {};
            for (int i = 0; i < 20000; ++i)
                v.stepLadderSubSample (0.8, c.chorus, c.mix, taps);
            for (int t = 0; t < qrv::kLineTaps; ++t)
                EXPECT_NEAR (taps[(size_t) t], 0.8 * (kTapGains[t] * n.gain * n.input + n.dry), 1e-5) << "tap " << t;
        }
    }
}

// Through the whole chain with the scanner frozen at position 0 (tap position 0.35 * (1/6 + 1/6) between taps
// 0 and 1): the mode's gain applies, and the colour filter passes DC at 1 + E0.
TEST (ScannerVibrato, DcSettlesToTheModeGainOfTheStaticNetwork)
{
    const double tapPosition = 0.35 * (1.0 / 6.0 + 1.0 / 6.0);
    const double tapGain = kTapGains[0] + (kTapGains[1] - kTapGains[0]) * tapPosition;
    for (int era = 0; era < qrv::kCapacitorEras; ++era)
    {
        const auto& box = qrv::kLineBoxEras[(size_t) era];
        for (int mode = 0; mode < qrv::kVibratoModes; ++mode)
        {
            for (const StaticCase& c : kStaticCases)
            {
                StaticNetwork n;
                if (c.chorus != (mode >= 3) || ! staticNetwork (era, c, n)) continue;
                const double expected = (1.0 + box.eqGains[0]) * box.modeGains[(size_t) mode] * (tapGain * n.gain * n.input + n.dry);

                SCOPED_TRACE (testing::Message() << "era " << era << " mode " << mode << " mix " << c.mix);
                ScannerVibrato v;
                v.prepare (48000.0);
                // Set after prepare: the era must also take effect at the next block.
                v.capacitorEra = era;
                v.mode = mode;
                v.chorusMix = c.mix;
                v.motorSpeedRatio = 0.0f;
                std::vector<float> x (12000, 0.5f);
                render (v, x);
                EXPECT_NEAR (x.back() / 0.5, expected, expected * 0.001); // 0.01 dB
            }
        }
    }
}

// Full-scale noise through every mode and era at rates from 11.025 to 192 kHz: the trapezoidal line stays
// stable everywhere, and after silence no state lingers in the subnormal range.
TEST (ScannerVibrato, StableForEveryModeEraAndRate)
{
    const double kRates[] { 11025.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    const float kMixes[] { 0.0f, 0.6f, 1.0f }; // the three branches of the mix resistor
    std::mt19937 rng (91);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (size_t r = 0; r < std::size (kRates); ++r)
    {
        const double sr = kRates[r];
        std::vector<float> x ((size_t) (2.0 * sr)), silence ((size_t) (0.5 * sr));
        for (int era = 0; era < qrv::kCapacitorEras; ++era)
        {
            for (int mode = 0; mode < qrv::kVibratoModes; ++mode)
            {
                SCOPED_TRACE (testing::Message() << sr << " Hz era " << era << " mode " << mode);
                ScannerVibrato v;
                v.capacitorEra = era;
                v.mode = mode;
                v.chorusMix = kMixes[r % std::size (kMixes)];
                v.motorSpeedRatio = 1.3f;
                v.prepare (sr);
                for (float& s : x) s = noise (rng);
                render (v, x, 512);
                EXPECT_TRUE (qrvtest::checkFinite (x).clean());
                // The passive line passes at most about full scale; the colour EQ lifts the top by at most 3.9x.
                EXPECT_LT (qrvtest::peakAbs (x.data(), (int) x.size()), 10.0);

                std::fill (silence.begin(), silence.end(), 0.0f);
                render (v, silence, 512);
                EXPECT_TRUE (qrvtest::checkFinite (silence).clean());
                EXPECT_EQ (qrv::ScannerVibratoTestProbe::subnormalStates (v), 0);
                EXPECT_LT (std::abs (silence.back()), 1e-6f);
            }
        }
    }
}

// A minute of full-scale noise through one line box in every mode, at every rate: a slow build-up that a short
// burst cannot show would leave the output unbounded or not finite by the end, and silence must then flush every state.
class ScannerVibratoLongRun : public testing::TestWithParam<std::tuple<double, int>>
{
};

TEST_P (ScannerVibratoLongRun, AMinuteOfFullScaleNoiseStaysFiniteAndBounded)
{
    const auto [sr, era] = GetParam();
    const float kMixes[] { 0.0f, 0.6f, 1.0f }; // the three branches of the mix resistor, across the chorus modes
    std::vector<float> block (512);
    for (int mode = 0; mode < qrv::kVibratoModes; ++mode)
    {
        SCOPED_TRACE (testing::Message() << sr << " Hz era " << era << " mode " << mode);
        ScannerVibrato v;
        v.capacitorEra = era;
        v.mode = mode;
        v.chorusMix = kMixes[mode % 3];
        v.motorSpeedRatio = 1.3f;
        v.prepare (sr);
        qrvtest::NoiseStream noise ((std::uint32_t) (10 * era + mode + 1));
        qrvtest::OutputWatch loud;
        const long total = std::lround (qrvtest::kStabilityRunSeconds * sr);
        for (long done = 0; done < total; done += (long) block.size())
        {
            const int n = (int) std::min ((long) block.size(), total - done);
            noise.fill (block.data(), n);
            v.processBlock (block.data(), nullptr, n);
            loud.add (block.data(), n);
        }
        EXPECT_TRUE (loud.report.clean());
        EXPECT_LT (loud.peak, 10.0); // as in the short run: the passive line and the colour EQ's top lift

        qrvtest::OutputWatch quiet;
        for (long done = 0; done < std::lround (0.5 * sr); done += (long) block.size())
        {
            std::fill (block.begin(), block.end(), 0.0f);
            v.processBlock (block.data(), nullptr, (int) block.size());
            quiet.add (block.data(), (int) block.size());
        }
        EXPECT_TRUE (quiet.report.clean());
        EXPECT_EQ (qrv::ScannerVibratoTestProbe::subnormalStates (v), 0);
        EXPECT_LT (std::abs (block.back()), 1e-6f);
    }
}

INSTANTIATE_TEST_SUITE_P (EveryRateAndEra, ScannerVibratoLongRun,
                          testing::Combine (testing::ValuesIn (qrvtest::kStabilityRates), testing::Range (0, qrv::kCapacitorEras)));

TEST (ScannerVibrato, ProcessAllocatesNothing)
{
    ScannerVibrato v;
    v.prepare (48000.0);
    auto x = sine (440.0, 0.5, 0.1, 48000.0);
    std::vector<float> out (x.size());

    qrvtest::AllocationGuard guard;
    v.processBlock (x.data(), out.data(), 512);
    v.capacitorEra = 1;  // refactorises the line on the audio thread
    v.mode = 3;
    v.chorusMix = 0.9f;
    v.processBlock (x.data(), out.data(), 512);
    v.enabled = false;   // fade out, then bypass and clear the line
    v.processBlock (x.data(), out.data(), 2048);
    v.processBlock (x.data(), out.data(), 512);
    v.enabled = true;
    v.processBlock (x.data(), nullptr, 512);
    std::array<float, qrv::kLineTaps> taps {};
    v.stepLadderSubSample (0.1, true, 0.3, taps);
    EXPECT_EQ (guard.allocations(), 0);
}

TEST (ScannerVibrato, NullBufferOrEmptyCountLeavesEverythingUntouched)
{
    ScannerVibrato v;
    v.prepare (48000.0);
    std::vector<float> in (64, 0.25f), out (64, -1.0f);
    v.processBlock (in.data(), nullptr, 64); // move the scanner off 0
    const float phase = v.scannerPhase;
    std::fill (in.begin(), in.end(), 0.25f);

    v.processBlock (nullptr, out.data(), 64);
    v.processBlock (in.data(), out.data(), 0);
    v.processBlock (in.data(), out.data(), -5);
    EXPECT_EQ (v.scannerPhase, phase);
    EXPECT_TRUE (std::all_of (in.begin(), in.end(), [] (float s) { return s == 0.25f; }));
    EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float s) { return s == -1.0f; }));
}

// Disabled, the vibrato is a plain copy, but the scanner keeps turning with the motor.
TEST (ScannerVibrato, DisabledCopiesInputAndKeepsTheScannerTurning)
{
    const double sr = 48000.0;
    ScannerVibrato v;
    v.enabled = false;
    v.prepare (sr);
    auto x = sine (300.0, 0.7, 0.05, sr);
    const auto original = x;
    std::vector<float> out (x.size(), 0.0f);
    v.processBlock (x.data(), out.data(), (int) x.size());
    EXPECT_EQ (x, original);
    EXPECT_EQ (out, original);
    const double turns = (double) x.size() * qrv::kScannerTurnsPerSecond / sr;
    EXPECT_NEAR (v.scannerPhase, turns - std::floor (turns), 1e-6);
}

// Switching off fades to the dry signal with a 4 ms time constant and then bypasses; switching on fades back in.
TEST (ScannerVibrato, EnableFadesWithFourMillisecondTimeConstant)
{
    const double sr = 48000.0;
    ScannerVibrato v;
    v.mode = 0;
    v.prepare (sr);
    v.motorSpeedRatio = 0.0f;
    std::vector<float> x (4800, 0.5f);
    render (v, x);
    const float wet = x.back();
    ASSERT_GT (std::abs (wet - 0.5f), 0.05f) << "the processed level must differ from the dry one to show the fade";

    v.enabled = false;
    const int fourMs = (int) std::lround (0.004 * sr);
    std::vector<float> y (4800, 0.5f), out (y.size());
    v.processBlock (y.data(), out.data(), (int) y.size());
    EXPECT_EQ (y, out);
    EXPECT_NEAR ((y[(size_t) fourMs - 1] - 0.5f) / (wet - 0.5f), std::exp (-1.0f), 0.02f);

    std::vector<float> bypassed (256, 0.5f);
    render (v, bypassed);
    EXPECT_TRUE (std::all_of (bypassed.begin(), bypassed.end(), [] (float s) { return s == 0.5f; }));

    v.enabled = true;
    std::vector<float> z (4800, 0.5f);
    render (v, z);
    EXPECT_NEAR ((z[(size_t) fourMs - 1] - 0.5f) / (wet - 0.5f), 1.0f - std::exp (-1.0f), 0.05f);
    EXPECT_NEAR (z.back(), wet, 1e-4f);
}

// Readers index with the published phase, so it must stay below 1 even when the position rounds up to 1 in float.
TEST (ScannerVibrato, PublishedPhaseStaysBelowOne)
{
    // At this rate one sample moves the scanner to 1 - 2^-26 turns, which rounds to 1.0f.
    const double sr = qrv::kScannerTurnsPerSecond / (1.0 - std::ldexp (1.0, -26));
    for (bool enabled : { true, false })
    {
        SCOPED_TRACE (enabled);
        ScannerVibrato v;
        v.enabled = enabled;
        v.prepare (sr);
        float sample = 0.1f;
        v.processBlock (&sample, nullptr, 1);
        EXPECT_LT (v.scannerPhase, 1.0f);
        EXPECT_GT (v.scannerPhase, 0.9999999f);
    }
}

// A block may arrive before prepare: the vibrato then sounds as it does when prepared at 44.1 kHz.
TEST (ScannerVibrato, UnpreparedSoundsLikePreparedAt44100)
{
    ScannerVibrato unprepared, prepared;
    prepared.prepare (44100.0);
    unprepared.motorSpeedRatio = prepared.motorSpeedRatio = 0.0f; // the scanner only turns once prepared
    auto a = sine (2500.0, 0.5, 0.05, 44100.0);
    auto b = a;
    render (unprepared, a);
    render (prepared, b);
    EXPECT_EQ (a, b);
}

TEST (ScannerVibrato, InvalidSampleRateBehavesAs44100)
{
    ScannerVibrato reference;
    reference.prepare (44100.0);
    auto expected = sine (700.0, 0.5, 0.1, 44100.0);
    const auto source = expected;
    render (reference, expected);

    for (double rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN() })
    {
        SCOPED_TRACE (rate);
        ScannerVibrato v;
        v.prepare (rate);
        auto x = source;
        render (v, x);
        EXPECT_EQ (x, expected);
        EXPECT_EQ (v.scannerPhase, reference.scannerPhase);
    }
}

// Controls written from other threads or restored from a damaged state act as their nearest valid value; a NaN
// acts as the bottom of its range. Nothing may index outside the tables or run the scanner off its turn.
TEST (ScannerVibrato, OutOfRangeControlsActAsTheirClampedValues)
{
    struct Case
    {
        const char* name;
        void (*wild) (ScannerVibrato&);
        void (*clamped) (ScannerVibrato&);
    };
    const Case kCases[] {
        { "ratio NaN", [] (ScannerVibrato& v) { v.motorSpeedRatio = std::numeric_limits<float>::quiet_NaN(); },
          [] (ScannerVibrato& v) { v.motorSpeedRatio = 0.0f; } },
        { "ratio -3", [] (ScannerVibrato& v) { v.motorSpeedRatio = -3.0f; }, [] (ScannerVibrato& v) { v.motorSpeedRatio = 0.0f; } },
        { "ratio 1e6", [] (ScannerVibrato& v) { v.motorSpeedRatio = 1.0e6f; }, [] (ScannerVibrato& v) { v.motorSpeedRatio = 1.3f; } },
        { "mix NaN", [] (ScannerVibrato& v) { v.chorusMix = std::numeric_limits<float>::quiet_NaN(); },
          [] (ScannerVibrato& v) { v.chorusMix = 0.0f; } },
        { "mix 7", [] (ScannerVibrato& v) { v.chorusMix = 7.0f; }, [] (ScannerVibrato& v) { v.chorusMix = 1.0f; } },
        { "mode 9", [] (ScannerVibrato& v) { v.mode = 9; }, [] (ScannerVibrato& v) { v.mode = 5; } },
        { "mode -4", [] (ScannerVibrato& v) { v.mode = -4; }, [] (ScannerVibrato& v) { v.mode = 0; } },
        { "era -2", [] (ScannerVibrato& v) { v.capacitorEra = -2; }, [] (ScannerVibrato& v) { v.capacitorEra = 0; } },
        { "era 17", [] (ScannerVibrato& v) { v.capacitorEra = 17; }, [] (ScannerVibrato& v) { v.capacitorEra = 3; } },
    };
    const auto source = sine (900.0, 0.5, 0.2, 48000.0);
    for (const Case& c : kCases)
    {
        SCOPED_TRACE (c.name);
        ScannerVibrato wild, clamped;
        wild.prepare (48000.0);
        clamped.prepare (48000.0);
        c.wild (wild);
        c.clamped (clamped);
        auto a = source, b = source;
        render (wild, a);
        render (clamped, b);
        EXPECT_EQ (a, b);
        EXPECT_EQ (wild.scannerPhase, clamped.scannerPhase);
        EXPECT_GE (wild.scannerPhase, 0.0f);
        EXPECT_LT (wild.scannerPhase, 1.0f);
    }
}
