#include "ProcessorHarness.h"
#include "support/AllocationGuard.h"
#include "support/RealtimeGuard.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace
{
using qrvtest::noteOn;
using qrvtest::ProcessorHarness;

constexpr double kRate = 48000.0;

// The standalone wrapper registers an application factory; its presence makes the processor act standalone.
juce::JUCEApplicationBase* noApplication() { return nullptr; }

struct StandaloneScope
{
    StandaloneScope() { juce::JUCEApplicationBase::createInstance = &noApplication; }
    ~StandaloneScope() { juce::JUCEApplicationBase::createInstance = nullptr; }
};

int seconds (double s) { return (int) (s * kRate); }

// The loudest the organ gets: every drawbar out on both manuals and the pedals, ten keys on each manual
// and two pedals at full velocity, volume and drive up.
std::vector<qrvtest::TimedMidi> fullOrgan (ProcessorHarness& h)
{
    for (auto ids : { &NewProjectAudioProcessor::kDrawbarParamIds, &NewProjectAudioProcessor::kLowerDrawbarParamIds })
        for (auto* id : *ids)
            h.setParameter (id, 8.0f);
    for (auto* id : { "pedal16", "pedal8" })
        h.setParameter (id, 8.0f);
    h.setParameter ("masterGain", 1.0f);
    h.setParameter ("drive", 1.0f);

    std::vector<qrvtest::TimedMidi> chord;
    for (int i = 0; i < 10; ++i)
    {
        chord.push_back (noteOn (0, 1, 60 + 3 * i, 127));
        chord.push_back (noteOn (0, 2, 36 + 3 * i, 127));
    }
    chord.push_back (noteOn (0, 3, 36, 127));
    chord.push_back (noteOn (0, 3, 43, 127));
    return chord;
}

// Output that a speaker can take: finite, clean of subnormals, within the soft clipper's ceiling.
void expectSafe (const qrvtest::StereoOutput& out)
{
    for (const auto* x : { &out.left, &out.right })
    {
        EXPECT_TRUE (qrvtest::checkFinite (*x).clean());
        EXPECT_LE (qrvtest::peakAbs (x->data(), (int) x->size()), OutputStage::kSoftClipCeiling);
    }
}
} // namespace

TEST (SignalChain, StartSequenceBringsTheSoundInAndRunOffLetsThePitchFallWithTheShaft)
{
    StandaloneScope standalone;
    ProcessorHarness h (kRate, 512);
    auto& p = h.processor();
    auto& motor = p.motor;
    h.registerUpperEightFootOnly();
    h.setParameter ("vibratoEnabled", 0.0f);

    // Motor off, START released: a held key makes no sound at all.
    auto out = h.render (seconds (0.5), { noteOn (0, 1, 69) });
    EXPECT_EQ (qrvtest::peakAbs (out.left.data(), (int) out.left.size()), 0.0);
    EXPECT_EQ (p.outputLevel.load(), 0.0f);

    // START held: the starter's hum and contact click pass, but the generator stays silent: the output
    // is what it would be without the key.
    ProcessorHarness keyless (kRate, 512);
    keyless.registerUpperEightFootOnly();
    keyless.setParameter ("vibratoEnabled", 0.0f);
    keyless.render (seconds (0.5));
    motor.motorStartHeld = true;
    keyless.processor().motor.motorStartHeld = true;
    out = h.render (seconds (2.5));
    EXPECT_GT (qrvtest::rms (out.left.data(), (int) out.left.size()), 1.0e-4);
    EXPECT_EQ (out.left, keyless.render (seconds (2.5)).left);
    EXPECT_GT (motor.motorSpeed.load(), 0.82f) << "spun up past pull-in speed";

    // RUN on while START is held: the run level rises and the organ sounds.
    motor.motorRunEnabled = true;
    out = h.render (seconds (0.5));
    EXPECT_GT (qrvtest::rmsDb (out.left.data() + seconds (0.3), seconds (0.2)), -40.0);

    // START released: the run motor pulls in and locks at synchronous speed, and A4 sounds at 440 Hz.
    motor.motorStartHeld = false;
    out = h.render (seconds (1.5));
    EXPECT_TRUE (motor.motorLocked.load());
    EXPECT_EQ (motor.motorSpeed.load(), 1.0f);
    const double locked = qrvtest::peakFrequency (out.left.data() + seconds (1.0), seconds (0.5), kRate, 300.0, 600.0);
    EXPECT_NEAR (qrvtest::centsBetween (locked, 440.0), 0.0, 2.0);

    // RUN off: the shaft coasts and the held note's pitch falls with it, slice for slice.
    motor.motorRunEnabled = false;
    double previousHz = locked;
    float speedBefore = motor.motorSpeed.load();
    for (int step = 0; step < 15; ++step)
    {
        out = h.render (seconds (0.1));
        const float speedAfter = motor.motorSpeed.load();
        const double hz = qrvtest::peakFrequency (out.left, kRate, 100.0, 600.0);
        SCOPED_TRACE ("coasting step " + std::to_string (step));
        // Twenty cents: the glide within one 0.1 s window is a few per cent, the measured pitch its middle.
        EXPECT_NEAR (qrvtest::centsBetween (hz, locked * 0.5 * (speedBefore + speedAfter)), 0.0, 20.0);
        EXPECT_LT (hz, previousHz);
        previousHz = hz;
        speedBefore = speedAfter;
    }
    EXPECT_LT (previousHz, 0.6 * 440.0);

    // Once the run level has decayed the output is silent, the spring's tail included.
    out = h.render (seconds (12.0));
    EXPECT_EQ (motor.motorRunLevel.load(), 0.0f);
    EXPECT_EQ (qrvtest::peakAbs (out.left.data() + seconds (11.0), seconds (1.0)), 0.0);
    EXPECT_EQ (qrvtest::peakAbs (out.right.data() + seconds (11.0), seconds (1.0)), 0.0);
}

TEST (SignalChain, EveryParameterAcrossItsRangeKeepsTheOutputFiniteAndUnderTheCeiling)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE ("rate " + std::to_string (rate));
        ProcessorHarness h (rate, 512);
        h.render (2048, fullOrgan (h));

        for (const auto& entry : ParameterSet::kTable)
        {
            SCOPED_TRACE (entry.id);
            for (float t : { 0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f })
            {
                h.setParameter (entry.id, entry.minValue + t * (entry.maxValue - entry.minValue));
                expectSafe (h.render (512));
            }
            h.setParameter (entry.id, entry.defaultValue);
        }
    }
}

TEST (SignalChain, NonFiniteValuesNeverReachTheOutput)
{
    ProcessorHarness h (kRate, 512);
    auto& p = h.processor();
    h.render (2048, fullOrgan (h));

    // A host or a damaged saved state writing NaN or infinity into a parameter.
    for (const auto& entry : ParameterSet::kTable)
    {
        SCOPED_TRACE (entry.id);
        auto* raw = p.apvts.getRawParameterValue (entry.id);
        for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity() })
        {
            raw->store (bad);
            expectSafe (h.render (512));
        }
        raw->store (entry.defaultValue);
    }

    // Console settings and calibration values written directly from the user interface.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    p.kestroDirectDiBlend = nan;
    p.kestroBassEqDb = std::numeric_limits<float>::infinity();
    p.kestroTrebleEqDb = nan;
    p.chorusMixDepth = nan;
    p.cabinet.micDistance = nan;
    p.engine.setWheelUserTrimDb (45, nan);
    p.engine.setWheelUserHarmonicScales (50, nan, std::numeric_limits<float>::infinity());
    expectSafe (h.render (seconds (0.5)));

    p.engine.wheelUserTrimGain[45] = nan;
    expectSafe (h.render (seconds (0.5)));
}

TEST (SignalChain, ProcessBlockNeverAllocatesNorLocksWhateverTheParametersAndMidi)
{
    ProcessorHarness h (kRate, 512);
    auto& p = h.processor();
    h.render (2048, fullOrgan (h));

    // Random MIDI of every kind on every channel, built here where allocation is allowed.
    constexpr int kBlocks = 80;
    std::mt19937 rng (91);
    const auto pick = [&rng] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); };
    std::vector<juce::uint8> sysEx (100, 0x11);
    std::vector<juce::MidiBuffer> blocks ((size_t) kBlocks);
    for (auto& midi : blocks)
    {
        for (int e = 0; e < 40; ++e)
        {
            const int t = pick (0, 511), channel = pick (1, 16);
            switch (pick (0, 7))
            {
                case 0: midi.addEvent (juce::MidiMessage::noteOn (channel, pick (0, 127), (juce::uint8) pick (1, 127)), t); break;
                case 1: midi.addEvent (juce::MidiMessage::noteOff (channel, pick (0, 127)), t); break;
                case 2: midi.addEvent (juce::MidiMessage::controllerEvent (channel, pick (0, 127), pick (0, 127)), t); break;
                case 3: midi.addEvent (juce::MidiMessage::programChange (channel, pick (0, 127)), t); break;
                case 4: midi.addEvent (juce::MidiMessage::pitchWheel (channel, pick (0, 16383)), t); break;
                case 5: midi.addEvent (juce::MidiMessage::channelPressureChange (channel, pick (0, 127)), t); break;
                case 6: midi.addEvent (juce::MidiMessage::createSysExMessage (sysEx.data(), (int) sysEx.size()), t); break;
                default: midi.addEvent (juce::MidiMessage::noteOn (channel, pick (24, 108), (juce::uint8) 100), t); break;
            }
        }
        midi.ensureSize (8192);
    }
    std::vector<float> values;
    for (int i = 0; i < kBlocks * 8; ++i)
        values.push_back (std::uniform_real_distribution<float> (-0.2f, 1.2f) (rng));

    // The blocks run on a thread of their own, as a device callback does, away from the message thread.
    struct Counts { int allocations = 0, heapCalls = 0, locks = 0; };
    std::vector<Counts> counts ((size_t) kBlocks);
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        size_t v = 0;
        for (int b = 0; b < kBlocks; ++b)
        {
            // Settings change between blocks: eight parameters at random, anywhere in and beyond their range.
            for (int k = 0; k < 8; ++k, ++v)
            {
                const auto& entry = ParameterSet::kTable[(size_t) ((b * 8 + k) * 37 % ParameterSet::kNumParameters)];
                p.rawParam ((int) (&entry - ParameterSet::kTable.data()))
                    ->store (entry.minValue + values[v] * (entry.maxValue - entry.minValue));
            }
            p.motor.motorStartHeld = b % 7 == 3;
            p.motor.motorRunEnabled = b % 11 != 5;
            p.kestroDirectDiBlend = (float) (b % 3) * 0.5f;
            p.monoOutputMode = b % 2 == 0;

            qrvtest::AllocationGuard allocations;
            qrvtest::RealtimeGuard realtime;
            p.processBlock (buffer, blocks[(size_t) b]);
            counts[(size_t) b] = { allocations.allocations(), realtime.heapCalls(), realtime.locks() };
        }
    });
    audio.join();

    for (int b = 0; b < kBlocks; ++b)
    {
        SCOPED_TRACE ("block " + std::to_string (b));
        EXPECT_EQ (counts[(size_t) b].allocations, 0);
        EXPECT_EQ (counts[(size_t) b].heapCalls, 0);
        EXPECT_EQ (counts[(size_t) b].locks, 0);
    }
}
