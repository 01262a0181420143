#include "EditorFixture.h"

#include "processor/ProcessorHarness.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The audio thread plays notes on both manuals and the pedals while the message thread keeps the editor
// refreshing in every layout that reads what the audio thread writes (the console with its manuals, the
// luthier deck, the open deck on each of its views), and restores states and loads calibration files
// between the frames. Built with ThreadSanitizer (QRV_SANITIZE_THREAD) this test reports any value the
// editor reads from the audio thread without it being published.
namespace
{
using Processor = NewProjectAudioProcessor;
using ViewTab = qrv::ui3d::ViewTab;

constexpr double kRate = 48000.0;
constexpr int kBlock = 128;
constexpr int kPasses = 2;  // over every layout
constexpr int kLayouts = 2 + qrv::ui3d::kNumViewTabs;

juce::MemoryBlock savedOrgan (int voicingPreset, int upperPresetKey)
{
    Processor p;
    p.engine.applyLuthierVoicingPreset (voicingPreset);
    p.selectUpperPresetKey (upperPresetKey);
    p.engine.setWheelUserTrimDb (30, -3.0f);
    return qrvtest::saveState (p);
}

// Layout 0 the console with its manuals, 1 the luthier deck, 2 and on the open deck on view layout - 2.
void showLayout (NewProjectAudioProcessorEditor& e, int layout)
{
    const bool luthier = layout == 1;
    const bool deck = layout >= 2;
    e.expanderMode = luthier;
    e.expanderPage = luthier ? 2 : 0;
    e.openLidButton.setToggleState (deck, juce::dontSendNotification);
    e.updateDrawerVisibility();
    e.luthierButton.setToggleState (luthier, juce::dontSendNotification);
    e.updateDrawerVisibility();
    if (deck)
        e.openLidDeck->setViewTab ((ViewTab) (layout - 2));
}

// What the layout shows of the audio thread's values, painted the way the screen would.
void paintLayout (NewProjectAudioProcessorEditor& e, int layout)
{
    if (layout == 0)
    {
        qrvtest::render (*e.upperManualKeyboard);
        qrvtest::render (*e.lowerManualKeyboard);
    }
    else if (layout == 1)
    {
        qrvtest::render (*e.luthierDeck);
    }
}
} // namespace

TEST (Concurrency, TheEditorAndItsDecksRefreshWhileTheOrganPlaysAndRestores)
{
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getNonexistentChildFile ("qrv-editor-concurrency", "", false);
    ASSERT_TRUE (dir.createDirectory());
    const juce::MemoryBlock states[] { savedOrgan (1, 11), savedOrgan (4, 10) };
    const juce::File calibrations[] { dir.getChildFile ("a.qrvcal"), dir.getChildFile ("b.csv") };
    {
        Processor source;
        source.engine.applyLuthierVoicingPreset (2);
        for (const auto& file : calibrations)
            ASSERT_TRUE (source.saveWheelCalibrationToFile (file));
    }

    qrvtest::EditorFixture f (false);  // hosted: the motor runs and the keys sound
    auto& p = *f.processor;
    f.setSize (1200, 540);
    p.prepareToPlay (kRate, kBlock);

    std::atomic<bool> framesDone { false };
    int heapCalls = 0, locks = 0, blocks = 0;
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        const qrvtest::RealtimeGuard guard;
        while (! framesDone.load())
        {
            midi.clear();
            const int step = blocks % 16;
            const int note = 48 + (blocks / 16) % 24;
            if (step == 0)
            {
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
                midi.addEvent (juce::MidiMessage::noteOn (2, note - 7, (juce::uint8) 90), 5);
                midi.addEvent (juce::MidiMessage::noteOn (3, 36 + note % 12, (juce::uint8) 80), 9);
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 20);
            }
            if (step == 8)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
            if (step == 12)
            {
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0);
                midi.addEvent (juce::MidiMessage::noteOff (2, note - 7), 4);
                midi.addEvent (juce::MidiMessage::noteOff (3, 36 + note % 12), 8);
            }
            p.processBlock (buffer, midi);
            ++blocks;
        }
        heapCalls = guard.heapCalls();
        locks = guard.locks();
    });

    juce::String message;
    for (int frame = 0; frame < kPasses * kLayouts; ++frame)
    {
        const int layout = frame % kLayouts;
        showLayout (*f.editor, layout);
        for (int tick = 0; tick < 3; ++tick)
        {
            f.tick();
            paintLayout (*f.editor, layout);
        }
        qrvtest::loadState (p, states[frame % 2]);
        EXPECT_TRUE (p.loadWheelCalibrationFromFile (calibrations[frame % 2], message)) << message;
        f.tick();
        p.timerCallback();
    }
    framesDone = true;
    audio.join();

    EXPECT_GT (blocks, kPasses * kLayouts) << "the audio thread hardly ran beside the editor";
    EXPECT_EQ (heapCalls, 0);
    EXPECT_EQ (locks, 0);
    dir.deleteRecursively();
}
