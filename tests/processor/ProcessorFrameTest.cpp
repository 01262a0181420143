/*
 * Drives the plug-in processor from outside, mostly through a harness that renders timed MIDI into
 * stereo vectors, and checks host-facing properties, start-up state, pitch, timing, real-time
 * behaviour and edge-case buffers. Several tests compare two renders sample by sample, which works
 * because a fresh processor gives the same output for the same events. Others call the block
 * callbacks directly and then read the engine's key state and the meter atomics. Processors are
 * built new within each test, so the one state that can leak between tests is JUCE's global
 * application factory, which a scope object sets and clears.
 */
#include "ProcessorHarness.h"
#include "support/AllocationGuard.h"
#include "support/RealtimeGuard.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using qrvtest::noteOff;
using qrvtest::noteOn;
using qrvtest::ProcessorHarness;

constexpr double kRate = 48000.0;

// First sample at which two renders differ; -1 when they are identical.
int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    // Only the common length is compared, so a difference in size alone also gives -1. Callers
    // pass renders of equal length or check the sizes first.
    const size_t n = std::min (a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return (int) i;
    return -1;
}

// The standalone wrapper registers an application factory; its presence makes the processor act standalone.
juce::JUCEApplicationBase* noApplication() { return nullptr; }

// Sets a process-wide JUCE pointer for the lifetime of the object. Declare it before the processor
// that should see it: locals are destroyed in reverse order, so the factory then outlives that
// processor. The destructor writes nullptr rather than the earlier value, so scopes must not be
// nested.
struct StandaloneScope
{
    StandaloneScope() { juce::JUCEApplicationBase::createInstance = &noApplication; }
    ~StandaloneScope() { juce::JUCEApplicationBase::createInstance = nullptr; }
};
} // namespace

TEST (ProcessorFrame, DescribesItselfToTheHost)
{
    NewProjectAudioProcessor p;
    EXPECT_EQ (p.getName(), "QUORVANE 91");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    // Fatal on mismatch, because the lines below dereference bus 0 and getBus returns null for an
    // index that does not exist.
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBusCount (true), 0);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());

    struct Case { juce::AudioChannelSet output; bool supported; };
    for (const auto& c : { Case { juce::AudioChannelSet::mono(), true }, Case { juce::AudioChannelSet::stereo(), true },
                           Case { juce::AudioChannelSet::create5point1(), false } })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.output);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.supported) << c.output.getDescription();
    }
    EXPECT_FALSE (p.checkBusesLayoutSupported (juce::AudioProcessor::BusesLayout {})) << "no output bus";
}

TEST (ProcessorFrame, TailLengthFollowsTheSpringDecay)
{
    ProcessorHarness h;
    auto& p = h.processor();
    // The tail grows linearly with decay, from 1.1 s at 0 to 6.0 s at 1. A fresh processor is
    // expected to sit at decay 0.3, giving 1.1 + 1.47 = 2.57 s.
    EXPECT_NEAR (p.getTailLengthSeconds(), 1.1 + 4.9 * 0.3, 1.0e-5);
    h.setParameter ("reverbDecay", 1.0f);
    EXPECT_NEAR (p.getTailLengthSeconds(), 6.0, 1.0e-5);
    // Decay is still at 1 here, so the drop from 6 s to 0.25 s shows that a disabled reverb no
    // longer contributes its decay time.
    h.setParameter ("reverbEnabled", 0.0f);
    EXPECT_NEAR (p.getTailLengthSeconds(), 0.25, 1.0e-9);
}

TEST (ProcessorFrame, HostedStartsRunningAndStandaloneStartsStopped)
{
    {
        // Has to be built before the standalone scope opens, while the application factory is
        // still null.
        NewProjectAudioProcessor hosted;
        EXPECT_FLOAT_EQ (hosted.motor.motorSpeed.load(), 1.0f);
        EXPECT_TRUE (hosted.motor.motorLocked.load());
        EXPECT_TRUE (hosted.motor.motorRunEnabled.load());
    }

    StandaloneScope standalone;
    ProcessorHarness h (kRate, 512);
    auto& p = h.processor();
    EXPECT_FLOAT_EQ (p.motor.motorSpeed.load(), 0.0f);
    EXPECT_FALSE (p.motor.motorLocked.load());
    EXPECT_FALSE (p.motor.motorRunEnabled.load());

    const auto out = h.render ((int) kRate / 2, { noteOn (0, 1, 69) });
    EXPECT_EQ (qrvtest::peakAbs (out.left.data(), (int) out.left.size()), 0.0) << "no sound until the motor runs";
    EXPECT_EQ (p.outputLevel.load(), 0.0f);
}

TEST (ProcessorFrame, UpperA4OnTheEightFootSoundsAt440Hz)
{
    ProcessorHarness h (kRate, 512);
    h.registerUpperEightFootOnly();

    const auto out = h.render ((int) (1.5 * kRate), { noteOn (0, 1, 69) });
    // The first half second is skipped so the onset does not affect the measurement. Of the 72000
    // samples rendered, 24000 are dropped and 48000 remain, exactly one second.
    const int settle = (int) (0.5 * kRate);
    const int length = (int) out.left.size() - settle;
    // The 300 to 600 Hz search window leaves out the octaves of A4 at 220 and 880 Hz, so a strong
    // partial there cannot be taken for the fundamental.
    const double hz = qrvtest::peakFrequency (out.left.data() + settle, length, kRate, 300.0, 600.0);

    // Two cents is below what a trained ear separates on a held tone.
    EXPECT_NEAR (qrvtest::centsBetween (hz, 440.0), 0.0, 2.0);
    EXPECT_NEAR (qrvtest::centsBetween (qrvtest::peakFrequency (out.right.data() + settle, length, kRate, 300.0, 600.0), 440.0), 0.0, 2.0);
    EXPECT_TRUE (qrvtest::checkFinite (out.left).clean());
    EXPECT_GT (h.processor().outputLevel.load(), 0.0f);
    EXPECT_GT (h.processor().telemetryActiveKeys.load(), 0);
}

TEST (ProcessorFrame, NoteStartsAtItsEventsSampleWhateverTheBlockSize)
{
    constexpr int kOnset = 1000;
    constexpr int kLength = 4096;

    // First sample that differs from a render without the note (the engine is deterministic, so
    // everything before it is identical).
    const auto onsetOf = [] (int blockSize, int noteAt) {
        // Both processors are new on each call, so no phase or key state carries over from an
        // earlier block size. A note that never sounds yields -1, which the lower bound on the
        // reference rejects.
        ProcessorHarness silent (kRate, blockSize), played (kRate, blockSize);
        return firstDifference (silent.render (kLength).left, played.render (kLength, { noteOn (noteAt, 1, 69) }).left);
    };

    const int reference = onsetOf (512, kOnset);
    // The first busbar contact closes within a millisecond of the strike.
    EXPECT_GE (reference, kOnset);
    // One millisecond is 48 samples at this rate, so the onset must fall between samples 1000 and
    // 1048.
    EXPECT_LE (reference, kOnset + (int) (0.001 * kRate));

    // The sizes put the event at different places in a block. With 1000 it lands on the first
    // sample of the second block, with 333 at offset 1 of the fourth (3 * 333 = 999), and with
    // 4096 the whole render is a single block.
    for (int blockSize : { 64, 333, 512, 1000, 2048, 4096 })
    {
        SCOPED_TRACE ("block size " + std::to_string (blockSize));
        EXPECT_EQ (onsetOf (blockSize, kOnset), reference);
        EXPECT_EQ (onsetOf (blockSize, kOnset + 1), reference + 1) << "one sample later in, one sample later out";
    }
}

TEST (ProcessorFrame, BlocksLongerThanASliceRenderAsSlicesOf1024)
{
    // Each 4096-sample block should be cut into four slices of 1024, so two long blocks must match
    // eight short ones sample for sample.
    ProcessorHarness longBlocks (kRate, 4096), sliceBlocks (kRate, 1024);
    const std::vector<qrvtest::TimedMidi> chord { noteOn (0, 1, 60), noteOn (0, 1, 64), noteOn (0, 2, 48) };
    const auto a = longBlocks.render (8192, chord);
    const auto b = sliceBlocks.render (8192, chord);
    EXPECT_EQ (firstDifference (a.left, b.left), -1);
}

TEST (ProcessorFrame, TwoFreshProcessorsGiveBitIdenticalOutput)
{
    std::vector<juce::uint8> sysExBytes (64, 0x22);
    const std::vector<qrvtest::TimedMidi> events {
        noteOn (0, 1, 60), noteOn (17, 2, 48, 70), noteOn (40, 3, 36), qrvtest::controller (100, 1, 1, 90),
        { 130, juce::MidiMessage::pitchWheel (1, 12000) }, { 131, juce::MidiMessage::createSysExMessage (sysExBytes.data(), 64) },
        noteOn (600, 1, 67, 127), noteOff (900, 1, 60), qrvtest::controller (1200, 1, 64, 127), noteOff (1500, 2, 48),
        noteOff (20000, 1, 67), qrvtest::controller (20000, 1, 123, 0),
    };

    ProcessorHarness first (kRate, 512), second (kRate, 512);
    const auto a = first.render (32768, events);
    const auto b = second.render (32768, events);
    ASSERT_EQ (a.left.size(), b.left.size());
    // Compares raw bytes, which is stricter than float equality: 0.0 and -0.0 would count as
    // different.
    EXPECT_EQ (std::memcmp (a.left.data(), b.left.data(), a.left.size() * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (a.right.data(), b.right.data(), a.right.size() * sizeof (float)), 0);
    // Two silent renders would also be identical, so this rules out a pass without sound.
    EXPECT_GT (qrvtest::rms (a.left.data() + 1000, 8000), 1.0e-3) << "the events did sound";
}

TEST (ProcessorFrame, ProcessBlockNeitherAllocatesNorLocksWithBusyMidiAndScreenNotes)
{
    ProcessorHarness h (kRate, 512);
    auto& p = h.processor();
    // Gets keys sounding before anything is measured, so the guarded blocks start with held notes.
    h.render (4096, { noteOn (0, 1, 60), noteOn (0, 2, 48), noteOn (0, 3, 36) });

    std::vector<juce::uint8> sysExBytes (200, 0x33);
    juce::MidiBuffer midi;
    // Places 64 steps of one note event and one controller across the block. Notes run from 62 to
    // 73 and controllers cycle through 7, 8 and 9, with values rising from 0 to 126.
    for (int t = 0; t < 512; t += 8)
    {
        const int note = 62 + (t / 8) % 12;
        midi.addEvent ((t / 8) % 2 == 0 ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 90) : juce::MidiMessage::noteOff (1, note), t);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7 + (t % 3), t / 4), t);
    }
    midi.addEvent (juce::MidiMessage::createSysExMessage (sysExBytes.data(), (int) sysExBytes.size()), 77);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 3000), 78);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 300);
    juce::AudioBuffer<float> buffer (2, 512);

    for (int round = 0; round < 3; ++round)
    {
        // The screen keyboard calls come before the guards are created, because
        // juce::MidiKeyboardState takes a lock of its own in noteOn and noteOff.
        p.keyboardState.noteOn (15, 72 + round, 0.8f);
        p.keyboardState.noteOn (16, 50 + round, 0.6f);
        p.keyboardState.noteOff (15, 71 + round, 0.0f);

        qrvtest::AllocationGuard allocations;
        qrvtest::RealtimeGuard realtime;
        p.processBlock (buffer, midi);
        EXPECT_EQ (allocations.allocations(), 0);
        EXPECT_EQ (realtime.heapCalls(), 0);
        EXPECT_EQ (realtime.locks(), 0);
    }
    // The last round presses 72 + 2 = 74 and 50 + 2 = 52. The MIDI buffer stops at note 73 and has
    // no 52, so these keys can only be down through the screen keyboard. Key arrays are indexed
    // from the engine's lowest note, hence the subtraction.
    EXPECT_TRUE (p.engine.upperKeys[(size_t) (74 - qrv::kLowestEngineNote)].keyDown) << "on-screen upper notes sound";
    EXPECT_TRUE (p.engine.lowerKeys[(size_t) (52 - qrv::kLowestEngineNote)].keyDown) << "on-screen lower notes sound";

    // The bypass path gets the same crowded MIDI buffer and must meet the same limits.
    qrvtest::AllocationGuard allocations;
    qrvtest::RealtimeGuard realtime;
    p.processBlockBypassed (buffer, midi);
    EXPECT_EQ (allocations.allocations(), 0);
    EXPECT_EQ (realtime.heapCalls(), 0);
    EXPECT_EQ (realtime.locks(), 0);
}

TEST (ProcessorFrame, BypassReleasesHeldKeysStartsNothingAndZeroesTheMeters)
{
    ProcessorHarness h (kRate, 512);
    auto& p = h.processor();
    h.render (4096, { noteOn (0, 1, 60), noteOn (0, 2, 48) });
    ASSERT_GT (p.engine.activeKeyCount, 0);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100), 10);
    p.processBlockBypassed (buffer, midi);

    // The buffer is not cleared beforehand, so the bypass call itself has to write the silence.
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
    EXPECT_FALSE (p.engine.upperKeys[(size_t) (60 - qrv::kLowestEngineNote)].keyDown);
    EXPECT_FALSE (p.engine.upperKeys[(size_t) (72 - qrv::kLowestEngineNote)].keyDown) << "note-ons are dropped while bypassed";
    EXPECT_EQ (p.telemetryActiveKeys.load(), 0);
    EXPECT_EQ (p.outputLevel.load(), 0.0f);
    EXPECT_EQ (p.percussionBusLevel.load(), 0.0f);
    EXPECT_EQ (p.keyClickFlashLevel.load(), 0.0f);
}

TEST (ProcessorFrame, NoteResetRequestSilencesHeldKeysAtTheNextBlock)
{
    ProcessorHarness h (kRate, 512);
    auto& p = h.processor();
    h.setParameter ("reverbEnabled", 0.0f);  // the spring tank's tail is not a held key
    const auto before = h.render (8192, { noteOn (0, 1, 60), noteOn (0, 1, 67) });
    ASSERT_GT (p.telemetryActiveKeys.load(), 0);

    // Raised between blocks; the next block must act on the request and clear the flag, as checked
    // below.
    p.resetNotesPending = true;
    const auto after = h.render (8192);
    EXPECT_FALSE (p.resetNotesPending.load());
    EXPECT_EQ (p.telemetryActiveKeys.load(), 0);
    // Compares the second halves only, leaving the first 4096 samples, about 85 ms, for the
    // released notes to fade. A 30 dB drop is roughly a factor of 32 in level.
    EXPECT_LT (qrvtest::rmsDb (after.left.data() + 4096, 4096), qrvtest::rmsDb (before.left.data() + 4096, 4096) - 30.0);
}

TEST (ProcessorFrame, OddBuffersAreHandledWithoutOutputOrCrash)
{
    NewProjectAudioProcessor unprepared;
    juce::AudioBuffer<float> stereo (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    unprepared.processBlock (stereo, midi);  // before prepareToPlay: no dry or percussion bus yet
    EXPECT_TRUE (qrvtest::checkFinite (stereo.getReadPointer (0), 256).clean());

    ProcessorHarness h (kRate, 512);
    auto& p = h.processor();
    juce::AudioBuffer<float> noChannels (0, 512);
    const int eventsBefore = p.midiEventCounter.load();
    p.processBlock (noChannels, midi);
    // The buffer holds a single note-on, so the counter rises by exactly one although there is no
    // channel to render into.
    EXPECT_EQ (p.midiEventCounter.load(), eventsBefore + 1) << "MIDI is still handled";
    EXPECT_TRUE (p.engine.upperKeys[(size_t) (60 - qrv::kLowestEngineNote)].keyDown);

    juce::AudioBuffer<float> mono (1, 512), empty (2, 0);
    juce::MidiBuffer none;
    // No new MIDI is sent: the sound comes from key 60, still held from the block without
    // channels.
    p.processBlock (mono, none);
    EXPECT_TRUE (qrvtest::checkFinite (mono.getReadPointer (0), 512).clean());
    EXPECT_GT (mono.getRMSLevel (0, 0, 512), 0.0f);
    p.processBlock (empty, none);
}

TEST (ProcessorFrame, LowSampleRatesStayFiniteAndBounded)
{
    // At 8000 Hz the Nyquist limit is 4000 Hz, and note 96 is about 2093 Hz, so even its second
    // harmonic at 4186 Hz lies above it.
    for (double rate : { 8000.0, 11025.0, 12000.0 })
    {
        SCOPED_TRACE ("rate " + std::to_string (rate));
        ProcessorHarness h (rate, 256);
        for (auto* id : NewProjectAudioProcessor::kDrawbarParamIds)
            h.setParameter (id, 8.0f);
        const auto out = h.render ((int) rate, { noteOn (0, 1, 96), noteOn (0, 1, 91), noteOn (0, 2, 84), noteOn (0, 3, 40) });
        EXPECT_TRUE (qrvtest::checkFinite (out.left).clean());
        // A limit of 4.0, about 12 dB over full scale, catches runaway output and is not a
        // loudness target.
        EXPECT_LT (qrvtest::peakAbs (out.left.data(), (int) out.left.size()), 4.0);
    }
}
