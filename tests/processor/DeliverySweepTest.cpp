#include "ProcessorHarness.h"
#include "SimulatedHost.h"
#include "ui/controls/ControlAttachment.h"

#include <gtest/gtest.h>

#include <functional>

// Each sequence of the host's and the organ's writes, swept over its delay in 21 steps and played on one to three
// audio threads, with the transport stopped and playing, with the host's message thread the organ's or one of its own:
// the last edit of either side stands in the parameter, the engine, a save and the host. A row where the host edits a
// value that a delivery still on its way carries is the one case the organ cannot tell apart; it is counted, not
// judged.
namespace
{
using qrvtest::SimulatedHost;

constexpr int kVolume = 7, kPercussion = 80;  // the generic profile's controllers
constexpr int kPresetKeyBNote = 35, kPresetKey6Note = 30;  // upper 16' to 8, and to 0
const float kVolume30 = 30.0f / 127.0f, kVolume100 = 100.0f / 127.0f;

struct Variant
{
    int threads;
    bool playing;
    bool ownMessageThread;
};

std::vector<Variant> everyVariant()
{
    std::vector<Variant> all;
    for (int threads = 1; threads <= 3; ++threads)
        for (bool playing : { false, true })
            for (bool own : { false, true })
                all.push_back ({ threads, playing, own });
    return all;
}

juce::String nameOf (const Variant& v, double delay)
{
    return juce::String (v.threads) + " audio thread(s), " + (v.playing ? "playing" : "stopped")
           + (v.ownMessageThread ? ", the host's own message thread" : "") + ", " + juce::String (delay) + " ms";
}

std::vector<double> steps (double from, double to)
{
    std::vector<double> all;
    for (int i = 0; i <= 20; ++i)
        all.push_back (from + (to - from) * i / 20.0);
    return all;
}

struct Sweep
{
    Sweep (const char* parameterId, std::vector<double> sweptDelays = steps (0.0, 400.0), double copyDelay = -1.0, bool stopped = false)
        : id (parameterId), delays (std::move (sweptDelays)), automationCopyDelay (copyDelay), stoppedOnly (stopped) {}

    const char* id;
    std::vector<double> delays;
    double automationCopyDelay;  // below 0: at the host's tick; else the delay itself, swept
    bool stoppedOnly;            // rows the host's controller matters to, which it ignores while playing
    bool sharedMessageThreadOnly = false;  // a host whose controller runs on the organ's message thread
    // What must stand, where it is not the last edit of either side.
    std::function<std::optional<float> (SimulatedHost&)> stands;
};

struct Tally
{
    int rows = 0, ambiguous = 0;
    std::vector<juce::String> lost;
};

Tally run (const Sweep& sweep, const std::function<void (SimulatedHost&, double)>& play)
{
    Tally tally;
    for (const auto& v : everyVariant())
    {
        if ((sweep.stoppedOnly && v.playing) || (sweep.sharedMessageThreadOnly && v.ownMessageThread))
            continue;
        for (double d : sweep.delays)
        {
            qrvtest::ProcessorHarness harness;
            SimulatedHost::Traits traits;
            traits.audioThreads = v.threads;
            traits.transportPlaying = v.playing;
            traits.separateMessageThreads = v.ownMessageThread;
            traits.blockSize = 128 << (v.threads - 1);
            traits.automationCopyDelayMs = sweep.automationCopyDelay < 0.0 ? -1.0 : d;
            SimulatedHost host (harness.processor(), traits);
            host.run (40.0);
            play (host, d);
            host.run (200.0);
            ++tally.rows;
            if (host.madeAnEditAlikeAPendingDelivery (sweep.id))
            {
                ++tally.ambiguous;
                continue;
            }
            const auto last = sweep.stands ? sweep.stands (host) : host.lastEditOf (sweep.id);
            if (! last.has_value() || ! host.allAgreeOn (sweep.id, *last))
                tally.lost.push_back (nameOf (v, d) + ": last edit " + juce::String (last.value_or (-1.0f)) + "; " + host.describe (sweep.id));
        }
    }
    return tally;
}

void expectNoneLost (const char* name, const Tally& t)
{
    std::printf ("%s: %d rows, %d ambiguous, %d lost\n", name, t.rows, t.ambiguous, (int) t.lost.size());
    juce::String lost;
    for (size_t i = 0; i < t.lost.size() && i < 10; ++i)
        lost << t.lost[i] << "\n";
    EXPECT_TRUE (t.lost.empty()) << name << ": " << t.lost.size() << " of " << t.rows << " rows lost:\n" << lost;
}

// The host's edit in its generic editor, or its automation's point.
void hostEdit (SimulatedHost& host, bool editor, double ms, const char* id, float normalised)
{
    if (editor)
        host.editorEditAt (ms, id, normalised);
    else
        host.automationAt (ms, id, normalised);
}
} // namespace

// The organ tells X, the host edits Y, the organ writes Z, the host edits back to X a swept time after its Y.
TEST (DeliverySweep, TheHostsEditBackBetweenTheOrgansWrites)
{
    for (bool editor : { true, false })
        expectNoneLost (editor ? "editor" : "automation", run ({ "masterGain" }, [editor] (SimulatedHost& host, double d) {
                            host.controllerAt (0.0, kVolume, 30, "masterGain");
                            hostEdit (host, editor, 40.0, "masterGain", 0.6f);
                            host.controllerAt (40.0 + d / 2.0, kVolume, 100, "masterGain");
                            hostEdit (host, editor, 40.0 + d, "masterGain", kVolume30);
                        }));
}

// A click in the host's generic editor back to a value a controller told, a swept time after that controller, with
// another controller having set it back in between; and an automation lane writing a value a controller or a preset
// key told, a swept time after another set it back.
TEST (DeliverySweep, TheHostsEditBackToAValueTheOrganToldAfterItSetItBack)
{
    expectNoneLost ("click after a controller", run ({ "percEnabled", steps (50.0, 400.0) }, [] (SimulatedHost& host, double d) {
                        host.controllerAt (0.0, kPercussion, 127, "percEnabled");
                        host.controllerAt (d - 30.0, kPercussion, 0, "percEnabled");
                        host.editorEditAt (d, "percEnabled", 1.0f);
                    }));
    expectNoneLost ("automation after a controller", run ({ "percEnabled", steps (30.0, 400.0) }, [] (SimulatedHost& host, double d) {
                        host.controllerAt (0.0, kPercussion, 127, "percEnabled");
                        host.controllerAt (50.0, kPercussion, 0, "percEnabled");
                        host.automationAt (50.0 + d, "percEnabled", 1.0f);
                    }));
    expectNoneLost ("automation after a preset key", run ({ "drawbar16", steps (30.0, 400.0) }, [] (SimulatedHost& host, double d) {
                        host.notesAt (0.0, { juce::MidiMessage::noteOn (1, kPresetKeyBNote, (juce::uint8) 100) }, "drawbar16");
                        host.notesAt (50.0, { juce::MidiMessage::noteOn (1, kPresetKey6Note, (juce::uint8) 100) }, "drawbar16");
                        host.automationAt (50.0 + d, "drawbar16", 1.0f);
                    }));
}

// The host's automation, then a controller, then the automation's copy through the edit controller: JUCE's host with
// its message thread busy 100-300 ms from just before the automation's point and the controller in the stall's last
// 20 ms; a host that passes its automation on 100-400 ms after the block.
TEST (DeliverySweep, AControllerBetweenTheTwoDeliveriesOfTheHostsAutomationStands)
{
    expectNoneLost ("busy message thread", run ({ "masterGain", steps (100.0, 300.0), -1.0, true }, [] (SimulatedHost& host, double d) {
                        host.messageThreadBusy (99.0, 99.0 + d);
                        host.automationAt (100.0, "masterGain", 0.6f);
                        host.controllerAt (99.0 + d - 20.0 + std::fmod (d, 20.0), kVolume, 30, "masterGain");
                    }));
    Sweep late { "masterGain", steps (100.0, 400.0), 1.0, true };
    late.sharedMessageThreadOnly = true;
    expectNoneLost ("late controller copy", run (late, [] (SimulatedHost& host, double d) {
                        host.automationAt (100.0, "masterGain", 0.6f);
                        host.controllerAt (100.0 + d - 10.0, kVolume, 30, "masterGain");
                    }));
}

// The organ tells a value; the host moves away from it and back to it, a swept time later.
TEST (DeliverySweep, TheHostsEditBackToATellStands)
{
    for (bool editor : { true, false })
        expectNoneLost (editor ? "editor" : "automation", run ({ "percEnabled" }, [editor] (SimulatedHost& host, double d) {
                            host.controllerAt (0.0, kPercussion, 127, "percEnabled");
                            hostEdit (host, editor, 10.0 + d / 2.0, "percEnabled", 0.0f);
                            hostEdit (host, editor, 10.0 + d, "percEnabled", 1.0f);
                        }));
}

// The host's automation lands while the organ tells it of a controller, and 3-12 of the organ's passes later the host
// sets the told value on purpose.
TEST (DeliverySweep, TheHostsEditOfATellItsAutomationCrossedStands)
{
    for (bool editor : { true, false })
        expectNoneLost (editor ? "editor" : "automation", run ({ "masterGain", steps (50.0, 200.0) }, [editor] (SimulatedHost& host, double d) {
                            host.controllerAt (0.0, kVolume, 30, "masterGain");
                            host.duringNextTellOf ("masterGain", [&host] {
                                host.automationAt (0.0, "masterGain", 0.6f);
                                host.playBlockNow();
                            });
                            hostEdit (host, editor, 10.0 + d, "masterGain", kVolume30);
                        }));
}

// A control's gesture left open when the control goes, then the host's own edits and its automation back to an
// earlier one: the gesture ends with the control, and the host's last edit stands.
TEST (DeliverySweep, AfterAControlLeftItsGestureOpenTheHostsEditsStand)
{
    expectNoneLost ("gesture left open", run ({ "masterGain" }, [] (SimulatedHost& host, double d) {
                        host.at (0.0, [&host] {
                            auto& organ = host.organUnderTest();
                            auto control = std::make_unique<ControlAttachment> (*organ.apvts.getParameter ("masterGain"),
                                                                                 ControlEdits::ofOrgan (organ, "masterGain"), [] (float) {});
                            control->beginGesture();
                            control->setValueAsPartOfGesture (0.4f);
                            control.reset();
                            EXPECT_EQ (host.openGestures ("masterGain"), 0) << "the control's gesture outlived it";
                        });
                        host.editorEditAt (20.0, "masterGain", 0.3f);
                        host.editorEditAt (40.0, "masterGain", 0.5f);
                        host.automationAt (40.0 + d, "masterGain", 0.3f);
                    }));
}

// Controller streams, one value a block, from a swept time on; and a second controller played while the organ tells
// the host of the first.
TEST (DeliverySweep, TheLastOfTheOrgansControllersStands)
{
    expectNoneLost ("a stream", run ({ "masterGain" }, [] (SimulatedHost& host, double d) {
                        for (int i = 0; i < 12; ++i)
                            host.controllerAt (d, kVolume, (i * 37 + (int) d) % 128, "masterGain");
                    }));
    expectNoneLost ("into the tell", run ({ "masterGain" }, [] (SimulatedHost& host, double d) {
                        host.controllerAt (d, kVolume, 30, "masterGain");
                        host.duringNextTellOf ("masterGain", [&host] {
                            host.controllerAt (0.0, kVolume, 100, "masterGain");
                            host.playBlockNow();
                        });
                    }));
}

// The host restores a state while a delivery of its earlier edit is still on its way: that delivery, arriving after
// the restore, never stands over the restored value.
TEST (DeliverySweep, ADeliveryPendingFromBeforeARestoreNeverStandsOverIt)
{
    Sweep sweep { "masterGain" };
    float restored = -1.0f;
    sweep.stands = [&restored] (SimulatedHost&) { return std::optional<float> (restored); };
    expectNoneLost ("restore", run (sweep, [&restored] (SimulatedHost& host, double d) {
                        auto& organ = host.organUnderTest();
                        restored = organ.apvts.getParameter ("masterGain")->getValue();
                        juce::MemoryBlock state;
                        organ.getStateInformation (state);
                        host.automationAt (d, "masterGain", 0.6f);
                        host.restoreAfterTheNextBlockAt (d, state);
                    }));
}

// The one ambiguity left: the host sends on purpose the value the organ has just told, before the tell's hand-back
// reaches the organ, after the organ's newer write; the organ's write stands.
TEST (DeliverySweep, TheHostSendingAToldValueBeforeItsHandBackIsTakenForIt)
{
    qrvtest::ProcessorHarness harness;
    SimulatedHost host (harness.processor(), {});
    host.run (40.0);
    host.controllerAt (0.0, kVolume, 30, "masterGain");
    host.run (17.5);  // told half a millisecond ago, its hand-back kept for the host's next block
    host.controllerAt (0.0, kVolume, 100, "masterGain");
    host.automationAt (0.0, "masterGain", kVolume30);
    host.run (200.0);
    EXPECT_TRUE (host.madeAnEditAlikeAPendingDelivery ("masterGain"));
    EXPECT_TRUE (host.allAgreeOn ("masterGain", kVolume100)) << host.describe ("masterGain");
}
