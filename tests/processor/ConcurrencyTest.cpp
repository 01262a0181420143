/*
 * Runs one processor from two threads at once: a spawned thread renders a fixed number of blocks
 * with a simple note pattern, while the test thread loops over restores, calibration loads, saves
 * and setter calls until an atomic flag says the rendering is over. The calibration files and
 * saved states that feed the loop are made beforehand by short-lived processors of their own. The
 * tally of the audio side is plain data, written by the audio thread and read only after the join.
 */
#include "AudioThreadPlayer.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The audio thread renders while the message thread does everything a host and a player do to a running
// organ: restores and saves states, loads calibration files of both formats, switches the tribute console.
// Built with ThreadSanitizer (QRV_SANITIZE_THREAD) this test reports any field the two threads share unguarded.
namespace
{
using Processor = NewProjectAudioProcessor;

constexpr double kRate = 48000.0;
constexpr int kBlock = 64;
// 3000 blocks of 64 samples at 48 kHz make 4 seconds of audio.
constexpr int kBlocks = 3000;

// Two organs far apart: different registrations, cabinets, voicings and tribute settings.
juce::MemoryBlock savedOrgan (bool tribute, int voicingPreset, int micModel, float micDistance)
{
    Processor p;
    p.setKestroTributeMode (tribute, true);
    p.engine.applyLuthierVoicingPreset (voicingPreset);
    p.engine.setWheelUserTrimDb (40, tribute ? -6.0f : 3.0f);
    p.cabinet.micModel = micModel;
    p.cabinet.setMicDistance (micDistance);
    p.setRotaryDiffuser (! tribute);
    p.setRotaryPulley (tribute ? 2 : 0);
    p.setRotaryRoomType (tribute ? 3 : 0);
    p.setRotaryRoomAmount (tribute ? 0.8f : 0.05f);
    p.setPedalDryMod (tribute);
    p.setCapacitorEra (tribute ? 0 : 3);
    p.setChorusMixDepth (tribute ? 0.9f : 0.2f);
    p.setParamSteppedRT ("drawbar4", tribute ? 8.0f : 2.0f);
    p.engine.waterfallAssistEnabled = tribute;
    return qrvtest::saveState (p);
}

juce::File calibrationFile (const juce::File& dir, const char* name, int voicingPreset)
{
    Processor p;
    p.engine.applyLuthierVoicingPreset (voicingPreset);
    p.engine.setWheelUserHarmonicScales (12, 3.5f, 0.25f);
    const auto file = dir.getChildFile (name);
    // EXPECT and not ASSERT, because ASSERT macros return without a value and so compile only in
    // void functions. After a failed save the file is still returned.
    EXPECT_TRUE (p.saveWheelCalibrationToFile (file));
    return file;
}
} // namespace

TEST (Concurrency, AudioRendersCleanlyWhileTheMessageThreadRestoresLoadsSavesAndSwitches)
{
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getNonexistentChildFile ("qrv-concurrency", "", false);
    ASSERT_TRUE (dir.createDirectory());
    const juce::File calibrations[] { calibrationFile (dir, "a.qrvcal", 1), calibrationFile (dir, "b.csv", 4) };
    const juce::MemoryBlock states[] { savedOrgan (false, 2, 1, 0.9f), savedOrgan (true, 3, 2, 0.1f) };

    auto p = std::make_unique<Processor>();
    p->prepareToPlay (kRate, kBlock);

    std::atomic<bool> audioDone { false };
    qrvtest::AudioThreadTally audioTally;
    std::thread audio ([&] {
        // Each note lasts from the start of block 8n to the middle of block 8n + 6. Block 0 starts
        // note 36 and block 6 ends it at sample 32, block 8 starts note 37, and after note 83 the
        // run begins again at 36.
        const auto fill = [] (juce::MidiBuffer& midi, int block) {
            const int note = 36 + (block / 8) % 48;
            if (block % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            if (block % 8 == 6)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), kBlock / 2);
        };
        audioTally = qrvtest::playBlocks (*p, kBlock, fill, [] (int block) { return block < kBlocks; });
        // Set last, after the tally is stored, since the loop below ends as soon as it sees the
        // flag.
        audioDone = true;
    });

    int rounds = 0;
    juce::String message;
    while (! audioDone.load())
    {
        // The different divisors of rounds vary the combinations: round 0 has tribute off with
        // voicing 0, round 1 tribute on with voicing 1. The whole pattern repeats after 60 rounds.
        const auto& state = states[rounds % 2];
        qrvtest::loadState (*p, state);
        EXPECT_TRUE (p->loadWheelCalibrationFromFile (calibrations[rounds % 2], message)) << message;
        EXPECT_GT (qrvtest::saveState (*p).getSize(), 1000u);
        p->setKestroTributeMode (rounds % 3 != 0, true);
        p->setKestroRc3RotaryMode (rounds % 2 == 0);
        p->engine.applyLuthierVoicingPreset (rounds % 5);
        p->setRotaryRoomType (rounds % 4);
        // Called by hand, so the timer's work runs in each round without depending on a message
        // loop.
        p->timerCallback();
        ++rounds;
    }
    audio.join();

    EXPECT_GT (rounds, 10) << "the message thread hardly ran beside the audio";
    EXPECT_EQ (audioTally.blocksNotFinite, 0);
    EXPECT_EQ (audioTally.heapCalls, 0);
    EXPECT_EQ (audioTally.locks, 0);
    p.reset();
    dir.deleteRecursively();
}
