#include "AudioThreadPlayer.h"
#include "ProcessorHarness.h"
#include "ui/controls/ControlAttachment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace juce
{
// One step of the framework's message loop (its Linux messaging code); the loop that returns by itself is built
// only with modal loops, which this build leaves off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// The organ as a host drives it: the host saves on a thread of its own and restores on another, the audio thread
// plays preset keys and drawbar controllers, and the message loop runs the organ's timer, which tells the host of
// changes, and the player's console switches. Built with ThreadSanitizer (QRV_SANITIZE_THREAD) these tests report any field the threads share unguarded.
namespace
{
using Processor = NewProjectAudioProcessor;
using Clock = std::chrono::steady_clock;

constexpr double kRate = 48000.0;
constexpr int kBlock = 64;

using qrvtest::HostRecorder;

// Two organs far apart: registrations, voicings and cabinets.
juce::MemoryBlock savedOrgan (int voicingPreset, float drawbarStep, float gain)
{
    Processor p;
    p.engine.applyLuthierVoicingPreset (voicingPreset);
    p.engine.setWheelUserTrimDb (40, drawbarStep - 4.0f);
    p.engine.setWheelUserHarmonicScales (12, drawbarStep / 4.0f, 0.5f);
    for (const char* id : ParameterSet::kDrawbarParamIds)
        p.setParamSteppedRT (id, drawbarStep);
    p.setParamNormalizedRT ("masterGain", gain);
    p.setRotaryRoomType (voicingPreset % 4);
    return qrvtest::saveState (p);
}

// The message loop, with a player's step between its messages now and then.
template <typename Step>
void runMessageLoopUntil (const std::atomic<bool>& done, Step&& playerStep)
{
    for (int turn = 0; ! done.load(); ++turn)
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        if (turn % 50 == 0)
            playerStep (turn / 50);
    }
}
} // namespace

TEST (Concurrency, HostThreadsSaveAndRestoreWhileTheAudioThreadPlaysAndTheTimerTellsTheHost)
{
    const juce::MemoryBlock states[] { savedOrgan (1, 2.0f, 0.3f), savedOrgan (3, 7.0f, 0.8f) };
    auto p = std::make_unique<Processor>();
    p->prepareToPlay (kRate, kBlock);
    HostRecorder host (*p);

    // The audio plays until both host threads have done their rounds, at least kMinBlocks blocks.
    constexpr int kMinBlocks = 500, kRounds = 100;
    std::atomic<bool> audioDone { false }, hostsDone { false };
    qrvtest::AudioThreadTally audioTally;
    std::thread audio ([&] {
        // Preset keys (notes 24..35) pick drawbar sets; controllers 12..20 pull the upper drawbars.
        const auto fill = [] (juce::MidiBuffer& midi, int block) {
            if (block % 16 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 24 + (block / 16) % 12, (juce::uint8) 100), 0);
            if (block % 16 == 8)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 12 + (block / 16) % 9, (block * 7) % 128), 0);
            if (block % 32 == 4)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60 + (block / 32) % 12, (juce::uint8) 90), 0);
        };
        audioTally = qrvtest::playBlocks (*p, kBlock, fill, [&] (int block) { return block < kMinBlocks || ! hostsDone.load(); },
                                          &host);
        audioDone = true;
    });

    std::atomic<int> emptySaves { 0 };
    std::thread saving ([&] {
        for (int round = 0; round < kRounds; ++round)
        {
            juce::MemoryBlock blob;
            p->getStateInformation (blob);
            emptySaves += blob.getSize() < 1000 ? 1 : 0;
        }
    });
    std::thread restoring ([&] {
        for (int round = 0; round < kRounds; ++round)
        {
            const auto& state = states[round % 2];
            p->setStateInformation (state.getData(), (int) state.getSize());
            host.readBack();
        }
    });
    std::thread hostsWatch ([&] {
        saving.join();
        restoring.join();
        hostsDone = true;
    });
    // The player switches the tribute console and picks wheel voicings meanwhile.
    runMessageLoopUntil (audioDone, [&] (int step) {
        p->setKestroTributeMode (step % 3 != 0, true);
        p->engine.applyLuthierVoicingPreset (step % 5);
    });
    audio.join();
    hostsWatch.join();

    EXPECT_EQ (emptySaves.load(), 0);
    EXPECT_EQ (audioTally.blocksNotFinite, 0);
    EXPECT_EQ (audioTally.heapCalls, 0);
    EXPECT_EQ (audioTally.locks, 0);

    // Once the threads are still and the timer has passed what waited, the host, the parameters and the organ agree.
    p->timerCallback();
    for (const auto& entry : ParameterSet::kTable)
    {
        auto* parameter = p->apvts.getParameter (entry.id);
        EXPECT_FLOAT_EQ (p->apvts.getRawParameterValue (entry.id)->load(), parameter->convertFrom0to1 (parameter->getValue())) << entry.id;
        const float told = host.lastKnown (parameter->getParameterIndex());
        if (told >= 0.0f)
        {
            EXPECT_FLOAT_EQ (told, parameter->getValue()) << entry.id << ": the host was last told another value";
        }
    }
}

// A host that holds its own lock around a save or a restore, while its callback, called on the message thread, waits for
// that lock: the organ's timer telling it of a change, the player's drag of a control through its attachment (a step
// or the gesture's end), or a factory reset, each on a parameter the organ owes the host (a controller moved it on
// the audio thread). A save tells no host and takes no parameter's lock, and a restore waits for nothing the message
// thread holds, so both return; the timer tells the host of what is owed once its callback is let go.
TEST (Concurrency, ASaveOrRestoreReturnsWhileTheHostsCallbackWaitsForTheHostsOwnLock)
{
    enum class Held { timerPass, dragStep, dragEnd, factoryReset };
    struct Case { const char* name; Held held; bool restore; };
    const Case cases[] = {
        { "timer's pass, restore", Held::timerPass, true }, { "timer's pass, save", Held::timerPass, false },
        { "drag step, restore", Held::dragStep, true }, { "drag step, save", Held::dragStep, false },
        { "drag's gesture end, restore", Held::dragEnd, true }, { "drag's gesture end, save", Held::dragEnd, false },
        { "factory reset, restore", Held::factoryReset, true }, { "factory reset, save", Held::factoryReset, false },
    };

    Processor source;
    source.setParamSteppedRT ("drawbar16", 2.0f);
    source.setParamNormalizedRT ("masterGain", 0.25f);
    const auto saved = qrvtest::saveState (source);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Processor p;
        p.stopTimer();
        p.timerCallback();  // the timer's thread is this one, the message thread

        struct BlockingHost final : juce::AudioProcessorListener
        {
            explicit BlockingHost (bool onGestureEnd) : blockOnGestureEnd (onGestureEnd) {}
            void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
            {
                if (! blockOnGestureEnd)
                    waitForTheHostsLock();
            }
            void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
            void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override {}
            void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override
            {
                if (blockOnGestureEnd)
                    waitForTheHostsLock();
            }
            void waitForTheHostsLock()
            {
                inCallback = true;
                const std::lock_guard<std::mutex> wait (hostLock);
            }

            const bool blockOnGestureEnd;
            std::mutex hostLock;
            std::atomic<bool> inCallback { false };
        } host (c.held == Held::dragEnd);

        // The player's drag of the master volume, begun before the host's callback waits.
        auto* gain = p.apvts.getParameter ("masterGain");
        ControlAttachment drag (*gain, ControlEdits::ofOrgan (p, "masterGain"), [] (float) {});
        if (c.held == Held::dragStep || c.held == Held::dragEnd)
            drag.beginGesture();
        if (c.held == Held::dragEnd)
            drag.setValueAsPartOfGesture (gain->convertFrom0to1 (0.9f));

        // A controller on the audio thread leaves the master volume, and the first parameter a reset meets, owed.
        std::thread ([&] {
            p.setParamNormalizedRT ("masterGain", 0.3f);
            p.setParamNormalizedRT (ParameterSet::kTable[0].id, 0.5f);
        }).join();

        std::atomic<bool> returnedWhileHeld { false };
        std::atomic<long long> callMs { -1 };
        std::promise<void> hostHoldsItsLock;
        std::thread hostThread ([&] {
            std::unique_lock<std::mutex> held (host.hostLock);
            hostHoldsItsLock.set_value();
            while (! host.inCallback.load())
                std::this_thread::yield();
            std::this_thread::sleep_for (std::chrono::milliseconds (20));  // the callback is waiting now

            // The call runs on a thread of its own: if it hung, the host lets go after a while and the test ends with a
            // failure instead of a hang.
            auto call = std::async (std::launch::async, [&] {
                p.setParamSteppedRT ("drawbar8", 1.0f);  // a change made while the callback waits
                const auto start = Clock::now();
                if (c.restore)
                {
                    p.setStateInformation (saved.getData(), (int) saved.getSize());
                }
                else
                {
                    juce::MemoryBlock blob;
                    p.getStateInformation (blob);
                }
                callMs = std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start).count();
            });
            returnedWhileHeld = call.wait_for (std::chrono::seconds (3)) == std::future_status::ready;
            held.unlock();
            call.wait();
        });
        hostHoldsItsLock.get_future().wait();
        // What the host last heard of each parameter, heard after its waiting callback.
        HostRecorder view (p, HostRecorder::Echo::none);
        p.addListener (&host);
        switch (c.held)
        {
            case Held::timerPass: p.timerCallback(); break;
            case Held::dragStep: drag.setValueAsPartOfGesture (gain->convertFrom0to1 (0.9f)); break;
            case Held::dragEnd: drag.endGesture(); break;
            case Held::factoryReset: p.resetToFactoryDefaults(); break;
        }
        hostThread.join();
        p.removeListener (&host);
        if (c.held == Held::dragStep)
            drag.endGesture();

        EXPECT_TRUE (returnedWhileHeld.load()) << "the call waited for the host's callback, which waited for the call";
        RecordProperty (std::string (c.name) + " ms", (int) callMs.load());
        // A save waits 150 ms at most for the message thread and a hung call 3 s: a sanitizer build on a loaded
        // machine lands between the two, far from both.
        EXPECT_LT (callMs.load(), 1500);

        // The timer tells the host what it is owed, on the message thread, and the organ plays what the parameters hold.
        HostRecorder told (p, HostRecorder::Echo::none);
        p.timerCallback();
        for (const auto& entry : ParameterSet::kTable)
        {
            auto* parameter = p.apvts.getParameter (entry.id);
            EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue (entry.id)->load(), parameter->convertFrom0to1 (parameter->getValue())) << entry.id;
            const float lastTold = told.lastKnown (parameter->getParameterIndex());
            if (lastTold >= 0.0f)
            {
                EXPECT_FLOAT_EQ (lastTold, parameter->getValue()) << entry.id;
            }
        }
        if (c.restore && c.held != Held::factoryReset)
        {
            EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("drawbar16")->load(), 2.0f);
            EXPECT_FLOAT_EQ (gain->getValue(), 0.25f);
        }
        // A restore landing while the host is told of a value (the timer's pass, the drag's step, the reset) would
        // leave the host showing that older value: the timer then tells it the newer one. (A drag's value told
        // before its gesture's end is the host's to read back after the restore, as after any.)
        if (c.held != Held::dragEnd)
            for (const auto& entry : ParameterSet::kTable)
            {
                auto* parameter = p.apvts.getParameter (entry.id);
                const float shown = view.lastKnown (parameter->getParameterIndex());
                if (shown >= 0.0f)
                {
                    EXPECT_FLOAT_EQ (shown, parameter->getValue()) << entry.id << ": the host still shows an older value";
                }
            }
    }
}

// A host edits the master volume and the upper 16' back to back on its thread, as a wrapper does (the value, then its
// listeners), while another thread restores states. Whichever write lands last, once the timer has passed the
// parameter, the engine's value and a save agree.
TEST (Concurrency, AHostsEditsRacingARestoreLeaveTheEngineAndTheSaveWithTheParameter)
{
    const juce::MemoryBlock states[] { savedOrgan (1, 2.0f, 0.41f), savedOrgan (3, 7.0f, 0.6f) };
    Processor p;
    p.stopTimer();
    p.timerCallback();  // the timer's thread is this one, the message thread
    HostRecorder host (p);
    const char* const ids[] { "masterGain", "drawbar16" };

    // Bounded by rounds and by time: a sanitizer build on a loaded machine runs fewer rounds, each as strict.
    constexpr int kRounds = 2000;
    const auto deadline = Clock::now() + std::chrono::seconds (10);
    int rounds = 0, parted = 0;
    for (; rounds < kRounds && Clock::now() < deadline; ++rounds)
    {
        // The host edits from before the restore begins until after it ends.
        std::atomic<bool> restored { false };
        std::atomic<int> edits { 0 };
        std::thread editing ([&] {
            for (int k = 0; k < 8 || ! restored.load(); ++k, ++edits)
                for (const char* id : ids)
                {
                    auto* parameter = p.apvts.getParameter (id);
                    host.edit (parameter->getParameterIndex(), (float) ((rounds * 7 + k) % 97) / 96.0f);
                }
        });
        while (edits.load() < 4)
            std::this_thread::yield();
        std::thread restoring ([&] {
            qrvtest::loadState (p, states[rounds % 2]);
            restored = true;
        });
        editing.join();
        restoring.join();
        p.timerCallback();

        const auto saved = qrvtest::saveState (p);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        bool apart = false;
        for (const char* id : ids)
        {
            auto* parameter = p.apvts.getParameter (id);
            const float value = parameter->convertFrom0to1 (parameter->getValue());
            const float engine = p.apvts.getRawParameterValue (id)->load();
            const float savedValue = (float) xml->getChildByAttribute ("id", id)->getDoubleAttribute ("value");
            apart |= std::abs (engine - value) > 1.0e-5f || std::abs (savedValue - value) > 1.0e-5f;
        }
        parted += apart ? 1 : 0;
    }
    RecordProperty ("rounds", rounds);
    // A sanitizer build on a loaded two-core machine runs a few dozen rounds in the time, each as strict.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    EXPECT_GE (rounds, 1);
#else
    EXPECT_GE (rounds, 100);
#endif
    EXPECT_EQ (parted, 0) << "of " << rounds << " rounds, the engine or the save was left apart from the parameter";
}
