#include "ProcessorHarness.h"
#include "processor/OutputStage.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace
{
using qrvtest::noteOff;
using qrvtest::noteOn;
using qrvtest::ProcessorHarness;

constexpr double kRate = 48000.0;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The output stage with real effects around it, driven slice by slice as the processor drives it.
struct StageRig
{
    std::atomic<float> mode { (float) OutputStage::echo };
    std::atomic<float> stationaryAux { 0.0f };
    OutputStage stage;
    qrv::SpringReverb reverb;
    qrv::RotaryCabinet cabinet;

    explicit StageRig (double rate, float outputMode, bool reverbOn = false)
    {
        mode = outputMode;
        reverb.enabled = reverbOn;
        cabinet.enabled = true;
        cabinet.speedMode = 2;
        stage.bindParameters ({ &mode, &stationaryAux });
        reverb.prepare (rate);
        cabinet.prepare (rate);
        stage.prepare (rate, 0.0f);
    }

    void process (std::vector<float>& left, std::vector<float>& right, int sliceLength = 256, bool gateOpen = true)
    {
        for (int pos = 0; pos < (int) left.size(); pos += sliceLength)
        {
            const int n = std::min (sliceLength, (int) left.size() - pos);
            stage.processSlice (left.data() + pos, right.data() + pos, n, reverb, cabinet, 0.0f, gateOpen);
        }
    }
};

std::vector<float> sine (double hz, double rate, int n, float amplitude)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * qrv::dsp::kPi * hz * i / rate);
    return x;
}

// A high note on the 8' only, which the horn carries, through the cabinet at its fast speed, with the
// spring reverb, the room and the scanner out of the way so that the rotor's modulation stands alone.
void setUpHornProbe (ProcessorHarness& h, int outputMode)
{
    h.registerUpperEightFootOnly();
    h.setParameter ("consoleOutputMode", (float) outputMode);
    h.setParameter ("rotarySpeed", 2.0f);
    h.setParameter ("reverbEnabled", 0.0f);
    h.setParameter ("vibratoEnabled", 0.0f);
    h.setParameter ("rotaryRoomAmount", 0.0f);
    h.processor().prepareToPlay (h.sampleRate(), h.blockSize());
}

constexpr int kHornProbeNote = 84; // C6, 1047 Hz: well above the cabinet's crossover

// Depth of the horn's amplitude modulation in a render, at the horn's current speed.
double hornModulation (const NewProjectAudioProcessor& p, const std::vector<float>& x)
{
    return qrvtest::amplitudeModulationDepth (x, kRate, p.cabinet.hornSpeedHz, 0.3);
}
} // namespace

TEST (OutputStage, SoftClipIsHalfGainUpToTheKneeAndNeverPassesItsCeiling)
{
    struct Case { float in, out; };
    for (const auto& c : { Case { 0.0f, 0.0f }, Case { 0.5f, 0.25f }, Case { 1.0f, 0.5f }, Case { -1.0f, -0.5f },
                           Case { 1.8f, 0.9f }, Case { 2.0f, 0.9f + 0.09f * std::tanh (1.0f / 0.9f) },
                           Case { -2.0f, -(0.9f + 0.09f * std::tanh (1.0f / 0.9f)) } })
        EXPECT_NEAR (OutputStage::softClip (c.in), c.out, 1.0e-6f) << c.in;
    EXPECT_NEAR (OutputStage::softClip (2.0f), 0.972f, 0.0005f);

    for (float x : { 3.0f, 10.0f, 1.0e6f, std::numeric_limits<float>::infinity() })
    {
        EXPECT_LE (OutputStage::softClip (x), OutputStage::kSoftClipCeiling) << x;
        EXPECT_GE (OutputStage::softClip (-x), -OutputStage::kSoftClipCeiling) << x;
        EXPECT_GT (OutputStage::softClip (x), 0.98f) << x;
    }

    // The bend leaves the straight line without a kink: the slope just above the knee is still 0.5.
    const float h = 1.0e-3f;
    EXPECT_NEAR ((OutputStage::softClip (1.8f + h) - OutputStage::softClip (1.8f)) / h, 0.5f, 0.01f);
}

TEST (OutputStage, PrepareSetsThePathGainsOfTheModeAtOnce)
{
    struct Case { std::optional<float> raw; float stationary, rotary; };
    const Case cases[] = {
        { 0.0f, 1.0f, 0.0f }, { -1.0f, 1.0f, 0.0f }, { 0.4f, 1.0f, 0.0f },
        { 0.6f, 0.5f, 0.56f }, { 1.0f, 0.5f, 0.56f }, { 1.49f, 0.5f, 0.56f },
        { 1.5f, 0.0f, 1.0f }, { 2.0f, 0.0f, 1.0f }, { 7.0f, 0.0f, 1.0f },
        { kNaN, 0.0f, 1.0f }, { std::nullopt, 0.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        std::atomic<float> raw { c.raw.value_or (0.0f) };
        OutputStage stage;
        stage.bindParameters ({ c.raw ? &raw : nullptr, nullptr });
        stage.prepare (kRate, 0.0f);
        SCOPED_TRACE (c.raw ? std::to_string (*c.raw) : "missing");
        EXPECT_EQ (stage.stationaryGain, c.stationary);
        EXPECT_EQ (stage.rotaryGain, c.rotary);
    }
}

TEST (OutputStage, StationaryPathIsDelayedByTheMicrophoneDistance)
{
    // Distance 0 puts the stationary microphone 0.8 ms from the speaker and distance 1 at 2.2 ms:
    // 38.4 and 105.6 samples at 48 kHz, so the two differ by 67.2 samples whatever the speaker's filters add.
    const auto phaseAt = [] (float distance) {
        StageRig rig (kRate, (float) OutputStage::main);
        rig.cabinet.setMicDistance (distance);
        auto left = sine (200.0, kRate, 24000, 0.5f), right = left;
        rig.process (left, right);
        return qrvtest::partialPhase (left.data() + 12000, 12000, kRate, 200.0);
    };
    double lag = phaseAt (0.0f) - phaseAt (1.0f);
    lag = std::remainder (lag, 2.0 * qrv::dsp::kPi);
    EXPECT_NEAR (lag / (2.0 * qrv::dsp::kPi * 200.0) * kRate, 67.2, 0.2);
}

TEST (OutputStage, HalfMoonCrossfadesWithTwelveMillisecondsAndStopsTheSilentPath)
{
    StageRig rig (kRate, (float) OutputStage::echo);
    auto left = sine (1000.0, kRate, 4800, 0.5f), right = left;
    rig.process (left, right);
    ASSERT_EQ (rig.stage.rotaryGain, 1.0f);

    // ECHO to MAIN: the cabinet's gain falls with the 12 ms time constant.
    rig.mode = (float) OutputStage::main;
    left = sine (1000.0, kRate, 576, 0.5f);
    right = left;
    rig.process (left, right, 64);
    EXPECT_NEAR (rig.stage.rotaryGain, std::exp (-1.0f), 0.005f);
    EXPECT_NEAR (rig.stage.stationaryGain, 1.0f - std::exp (-1.0f), 0.005f);

    // Once faded, the cabinet is no longer processed: its rotors stop turning.
    left = sine (1000.0, kRate, 24000, 0.5f);
    right = left;
    rig.process (left, right);
    const float hornPhase = rig.cabinet.hornPhase;
    rig.process (left, right);
    EXPECT_LT (rig.stage.rotaryGain, 0.00001f);
    EXPECT_EQ (rig.cabinet.hornPhase, hornPhase);

    // And back: the stationary path fades out the same way and then is skipped.
    rig.mode = (float) OutputStage::echo;
    left = sine (1000.0, kRate, 576, 0.5f);
    right = left;
    rig.process (left, right, 64);
    EXPECT_NEAR (rig.stage.stationaryGain, std::exp (-1.0f), 0.005f);
    EXPECT_NE (rig.cabinet.hornPhase, hornPhase);
}

TEST (OutputStage, NoHalfMoonOrCabinetSwitchClicksUnderAHeldChord)
{
    // A step or a kink in the output shows as a second difference larger than the steady chord's own
    // curvature; a fade without a click stays near the larger of the two sounds it joins.
    const auto largestSecondDifference = [] (const qrvtest::StereoOutput& out, int from, int to) {
        double largest = 0.0;
        for (const auto* x : { &out.left, &out.right })
            for (int i = std::max (from, 1); i + 1 < std::min (to, (int) x->size()); ++i)
                largest = std::max (largest, std::abs ((double) (*x)[(size_t) i + 1] - 2.0 * (*x)[(size_t) i] + (*x)[(size_t) i - 1]));
        return largest;
    };

    // Every change of the half-moon in both directions and the cabinet off and on, each from where the one
    // before left off, in one render per rate and block size. MAIN to ECHO and MAIN to ENSEMBLE restart a
    // cabinet that stopped in MAIN with the chord in its lines.
    struct Switch
    {
        const char* name;
        const char* parameter;
        float value;
    };
    const Switch switches[] = {
        { "ECHO to MAIN", "consoleOutputMode", (float) OutputStage::main },
        { "MAIN to ECHO", "consoleOutputMode", (float) OutputStage::echo },
        { "ECHO to ENSEMBLE", "consoleOutputMode", (float) OutputStage::ensemble },
        { "ENSEMBLE to MAIN", "consoleOutputMode", (float) OutputStage::main },
        { "MAIN to ENSEMBLE", "consoleOutputMode", (float) OutputStage::ensemble },
        { "ENSEMBLE to ECHO", "consoleOutputMode", (float) OutputStage::echo },
        { "cabinet off", "rotaryEnabled", 0.0f },
        { "cabinet on", "rotaryEnabled", 1.0f },
    };

    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int block : { 32, 64, 512 })
        {
            const auto ms = [rate] (double milliseconds) { return (int) std::lround (milliseconds * rate / 1000.0); };
            ProcessorHarness h (rate, block);
            h.setParameter ("consoleOutputMode", (float) OutputStage::echo);
            h.render (ms (400), { noteOn (0, 1, 60), noteOn (0, 1, 64), noteOn (0, 1, 67), noteOn (0, 1, 72) });

            for (const auto& s : switches)
            {
                // 400 ms in the state before: the last switch's fades are over in the 200 ms measured.
                const auto before = h.render (ms (400));
                h.setParameter (s.parameter, s.value);
                const auto after = h.render (ms (40));

                SCOPED_TRACE (std::string (s.name) + " at " + std::to_string ((int) rate) + " Hz, blocks of " + std::to_string (block));
                ASSERT_GT (qrvtest::rms (before.left.data(), (int) before.left.size()), 0.05) << "the chord sounds";
                const double steady = largestSecondDifference (before, ms (200), ms (400));
                const double switched = largestSecondDifference (after, 0, ms (40));
                EXPECT_LE (qrvtest::toDb (switched / steady), 3.0);
            }
        }
}

TEST (OutputStage, GateSilencesTheWholeSliceReverbTailIncluded)
{
    StageRig rig (kRate, (float) OutputStage::main, true);
    auto left = sine (500.0, kRate, 9600, 0.8f), right = left;
    rig.process (left, right);

    std::vector<float> silenceLeft (4800, 0.0f), silenceRight (4800, 0.0f);
    rig.process (silenceLeft, silenceRight);
    ASSERT_GT (qrvtest::peakAbs (silenceLeft.data(), 4800), 1.0e-4) << "the spring rings on after the input stops";

    std::fill (silenceLeft.begin(), silenceLeft.end(), 0.0f);
    std::fill (silenceRight.begin(), silenceRight.end(), 0.0f);
    rig.process (silenceLeft, silenceRight, 256, false);
    EXPECT_EQ (qrvtest::peakAbs (silenceLeft.data(), 4800), 0.0);
    EXPECT_EQ (qrvtest::peakAbs (silenceRight.data(), 4800), 0.0);
}

TEST (OutputStage, EveryModeStaysFiniteAndBoundedAtAnySampleRate)
{
    // The 4.9 kHz speaker filter lies above Nyquist at 8 kHz; its corner must stay below it there.
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> loud (-3.4f, 3.4f);
    for (double rate : { 8000.0, 11025.0, 22050.0, 44100.0, 192000.0 })
        for (int mode : { 0, 1, 2 })
        {
            StageRig rig (rate, (float) mode, true);
            rig.stage.prepare (rate, 1.0f); // DI blend in as well
            std::vector<float> left ((size_t) rate / 2), right ((size_t) rate / 2);
            for (size_t i = 0; i < left.size(); ++i)
            {
                left[i] = loud (rng);
                right[i] = loud (rng);
            }
            rig.process (left, right, 1024);
            SCOPED_TRACE ("rate " + std::to_string (rate) + " mode " + std::to_string (mode));
            EXPECT_EQ (qrvtest::checkFinite (left).nans + qrvtest::checkFinite (left).infs, 0);
            EXPECT_EQ (qrvtest::checkFinite (right).nans + qrvtest::checkFinite (right).infs, 0);
            EXPECT_LE (qrvtest::peakAbs (left.data(), (int) left.size()), OutputStage::kSoftClipCeiling);
            EXPECT_LE (qrvtest::peakAbs (right.data(), (int) right.size()), OutputStage::kSoftClipCeiling);
        }
}

TEST (OutputStage, EachModeRoutesToItsSpeakers)
{
    // The rotating horn modulates what passes the cabinet; the stationary speaker adds a steady copy.
    double depth[3] = {};
    for (int mode : { 0, 1, 2 })
    {
        ProcessorHarness h (kRate, 512);
        setUpHornProbe (h, mode);
        h.render ((int) (2 * kRate), { noteOn (0, 1, kHornProbeNote) });
        const auto out = h.render ((int) (2 * kRate));
        depth[mode] = std::max (hornModulation (h.processor(), out.left), hornModulation (h.processor(), out.right));
        EXPECT_GT (qrvtest::rms (out.left.data(), (int) out.left.size()), 0.01) << mode;
    }
    // MAIN: stationary only, no rotor in the sound. ECHO: the horn's swing, a third of the level and more.
    EXPECT_LT (depth[OutputStage::main], 0.005);
    EXPECT_GT (depth[OutputStage::echo], 0.2);
    // ENSEMBLE: both, so the swing is there but diluted by the stationary speaker.
    EXPECT_GT (depth[OutputStage::ensemble], 0.05);
    EXPECT_LT (depth[OutputStage::ensemble], 0.7 * depth[OutputStage::echo]);
}

TEST (OutputStage, DirectBlendOnlyEntersTheCabinetPath)
{
    const auto render = [] (int mode, float blend, double& depth) {
        ProcessorHarness h (kRate, 512);
        setUpHornProbe (h, mode);
        h.processor().kestroDirectDiBlend = blend;
        h.render ((int) (2 * kRate), { noteOn (0, 1, kHornProbeNote) });
        auto out = h.render ((int) kRate);
        depth = hornModulation (h.processor(), out.left);
        return out.left;
    };

    // The unmodulated DI signal thins out the horn's swing in ECHO...
    double dry = 0.0, blended = 0.0;
    render (OutputStage::echo, 0.0f, dry);
    render (OutputStage::echo, 1.0f, blended);
    EXPECT_LT (blended, 0.85 * dry);

    // ...and does nothing in MAIN, where the cabinet path is silent.
    double unused = 0.0;
    EXPECT_EQ (render (OutputStage::main, 0.0f, unused), render (OutputStage::main, 1.0f, unused));
}

TEST (OutputStage, StationaryAuxReverbBypassesTheCabinet)
{
    // The spring's tail after a short note: through the cabinet it swings with the horn; returned
    // after the cabinet it does not.
    const auto tailModulation = [] (bool aux) {
        ProcessorHarness h (kRate, 512);
        setUpHornProbe (h, OutputStage::echo);
        h.setParameter ("reverbEnabled", 1.0f);
        h.setParameter ("reverbMix", 1.0f);
        h.setParameter ("reverbDecay", 1.0f);
        h.setParameter ("reverbStationaryAux", aux ? 1.0f : 0.0f);
        h.render ((int) (1.5 * kRate), { noteOn (0, 1, kHornProbeNote), noteOff ((int) (1.0 * kRate), 1, kHornProbeNote) });
        const auto tail = h.render ((int) (1.5 * kRate));
        EXPECT_GT (qrvtest::rms (tail.left.data(), (int) tail.left.size()), 1.0e-3) << "the spring rings on";
        return hornModulation (h.processor(), tail.left);
    };
    const double inline_ = tailModulation (false);
    const double aux = tailModulation (true);
    EXPECT_GT (inline_, 0.1);
    EXPECT_LT (aux, 0.3 * inline_);
}
