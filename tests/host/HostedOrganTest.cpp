#include "Vst3HostFixture.h"

#include <cstdio>
#include <numeric>

namespace
{
using namespace std::chrono_literals;
using namespace qrvtest;

// Controller 7 drives the master volume as value / 127 through the organ's real-time path, which tells the host on
// its message thread. Streams of values, one a block, as a controller sends them; and pairs whose second value comes
// while the organ tells the host of the first (the host's gesture callback at the tell's start taking a swept few
// microseconds). After each round and a settling time, the host's parameter and the state the host saves hold the
// last value sent.
TEST_F (Vst3Host, TheLastOfAStreamOfVolumeChangesStandsInTheHostAndTheSavedState)
{
    auto* hosted = organ->parameter (kVolumeName);
    ASSERT_NE (hosted, nullptr);

    struct Case
    {
        const char* name;
        int rounds;
        int messages;   // distinct values, the last one the one that must stand
        bool intoTheTell;
    };
    std::mt19937 values (7);
    for (const auto& c : { Case { "a stream, one value a block", 30, 24, false },
                           Case { "two values, the second timed into the host's being told the first", 40, 2, true } })
    {
        SCOPED_TRACE (c.name);
        std::vector<juce::String> lost;
        for (int round = 0; round < c.rounds; ++round)
        {
            std::vector<int> sent (128);
            std::iota (sent.begin(), sent.end(), 0);
            std::shuffle (sent.begin(), sent.end(), values);
            sent.resize ((size_t) c.messages);

            if (c.intoTheTell)
                organ->playIntoTheTell (volume (sent[0]), volume (sent[1]), *hosted, std::chrono::microseconds (round % 20));
            else
            {
                std::vector<juce::MidiMessage> stream;
                for (int value : sent)
                    stream.push_back (volume (value));
                organ->play (stream);
            }
            organ->waitUntilPlayed();

            // The volume's own units are the normalised ones.
            const int last = sent.back();
            const auto holds = [&] (const Reading& r) { return asController (r.host) == last && asController (r.saved) == last; };
            const auto reading = settle (*hosted, "masterGain", holds);
            if (! holds (reading))
                lost.push_back ("round " + juce::String (round) + ": last sent " + juce::String (last) + ", the host holds "
                                + juce::String (asController (reading.host)) + ", the state " + juce::String (asController (reading.saved)));
        }
        EXPECT_TRUE (lost.empty()) << lost.size() << " of " << c.rounds << " rounds ended on another value than the last sent:\n"
                                   << juce::StringArray (lost.data(), (int) lost.size()).joinIntoString ("\n");
    }
}

// The organ moves the upper 16' itself, from a preset key played on the audio thread or from a state the host
// restores, and tells the host; then the host sets the drawbar to 4 through its parameter object, as its automation
// or its editor does. After a settling time the host's parameter and the state the host saves hold the host's edit,
// in every round.
TEST_F (Vst3Host, AHostsEditAfterTheOrgansOwnChangeStandsInTheHostAndTheSavedState)
{
    auto* hosted = organ->parameter (kUpper16Name);
    ASSERT_NE (hosted, nullptr);
    const auto holds = [] (const Reading& r) { return r.host == kHostsDrawbarEdit && r.saved == kHostsDrawbarStep; };

    // A state with the upper 16' at 0, for the restore.
    organ->play (pressPresetKey (kPresetKey6Note));
    organ->waitUntilPlayed();
    organ->runFor (kSettleTime);
    const auto upper16Off = organ->save();
    ASSERT_EQ (qrvtest::HostedOrgan::savedValue (upper16Off, "drawbar16"), 0.0f);

    // Each round the B key first brings the 16' back to 8, which the organ tells the host too. The preset key comes
    // once that is told, and the host's edit a swept time after it, across the organ's timer period and the host's
    // own hand-back of what it was told. The restore comes while the organ tells the host of the B key (the host's
    // gesture callback at the tell's start taking a swept few microseconds), and the edit right after it.
    struct Case
    {
        const char* name;
        int rounds;
        bool restore;
    };
    for (const auto& c : { Case { "a preset key", 40, false }, Case { "a restore", 20, true } })
    {
        SCOPED_TRACE (c.name);
        std::vector<juce::String> lost;
        for (int round = 0; round < c.rounds; ++round)
        {
            if (c.restore)
            {
                organ->armTheTellCue (*hosted, std::chrono::microseconds (round % 20));
                organ->play (pressPresetKey (kPresetKeyBNote));
                organ->waitForTheTell();
                organ->restore (upper16Off);
                organ->waitUntilPlayed();
                organ->disarmTheTellCue (*hosted);
            }
            else
            {
                organ->play (pressPresetKey (kPresetKeyBNote));
                organ->waitUntilPlayed();
                organ->runFor (kSettleTime / 2);
                organ->play (pressPresetKey (kPresetKey6Note));
                organ->waitUntilPlayed();
                organ->runFor (std::chrono::milliseconds (round % 20 * 2));
            }
            hosted->setValueNotifyingHost (kHostsDrawbarEdit);

            const auto reading = settle (*hosted, "drawbar16", holds);
            if (! holds (reading))
                lost.push_back ("round " + juce::String (round) + ": the host shows step " + juce::String (reading.host * 8.0f)
                                + ", the state holds step " + juce::String (reading.saved));
        }
        EXPECT_TRUE (lost.empty()) << lost.size() << " of " << c.rounds << " rounds lost the host's edit to step "
                                   << kHostsDrawbarStep << ":\n" << juce::StringArray (lost.data(), (int) lost.size()).joinIntoString ("\n");
    }
}

// The organ tells the host of its own change (percussion switched on by its controller; the upper 16' pulled to 0 by
// a preset key), and within 200 ms of the tell the host moves the parameter away and back to the told value: from a
// thread of its own, which JUCE's host hands the organ in its next block and at its next tick, or from its message
// thread, which it hands the organ's edit controller at once and again in its next block. The host's edit back is its
// own, not the tell coming back late: the host's parameter and the state it saves end on the told value, in every
// round but those where the host's edit back may be taken for a delivery of the tell still on its way (counted apart).
TEST_F (Vst3Host, AHostsEditBackToAValueTheOrganToldStands)
{
    struct Case
    {
        const char* name;
        const juce::String* parameter;
        const char* id;
        std::vector<juce::MidiMessage> before, tell;
        float away, told;   // normalised
        float toldInUnits;
        bool fromAHostThread;
    };
    const std::vector<Case> cases {
        { "percussion on by its controller, the host's edits from a thread of its own", &kPercussionName, "percEnabled",
          percussion (false), percussion (true), 0.0f, 1.0f, 1.0f, true },
        { "percussion on by its controller, the host's edits from its message thread", &kPercussionName, "percEnabled",
          percussion (false), percussion (true), 0.0f, 1.0f, 1.0f, false },
        { "upper 16' to 0 by a preset key, the host's automation to 4 and back from a thread of its own", &kUpper16Name,
          "drawbar16", pressPresetKey (kPresetKeyBNote), pressPresetKey (kPresetKey6Note), kHostsDrawbarEdit, 0.0f, 0.0f, true },
    };
    constexpr int kRounds = 20;
    // Gaps from the tell to the host's first edit and from it to the second: from inside one block gap, across the
    // host's tick and the organ's timer period, to a tenth of a second, spread evenly on a log scale.
    std::mt19937 gaps (16);
    std::uniform_real_distribution<double> logMilliseconds (std::log (0.05), std::log (100.0));
    const auto gap = [&] { return std::chrono::microseconds ((int) (1000.0 * std::exp (logMilliseconds (gaps)))); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* hosted = organ->parameter (*c.parameter);
        ASSERT_NE (hosted, nullptr);
        const auto holds = [&] (const Reading& r) { return std::abs (r.host - c.told) < 1.0e-4f && r.saved == c.toldInUnits; };

        std::vector<juce::String> lost;
        int ambiguous = 0;
        for (int round = 0; round < kRounds; ++round)
        {
            organ->play (c.before);
            organ->waitUntilPlayed();
            organ->runFor (kSettleTime / 2);

            const auto first = gap(), second = gap();
            const auto roundBegan = organ->now();
            HostsEdit back;
            organ->armTheTellCue (*hosted, 0us);
            organ->play (c.tell);
            if (c.fromAHostThread)
            {
                organ->onAHostThread ([&] {
                    organ->waitForTheTellToEnd();
                    HostedOrgan::pauseFor (first);
                    hosted->setValueNotifyingHost (c.away);
                    HostedOrgan::pauseFor (second);
                    back = edit (*hosted, c.told);
                });
            }
            else
            {
                organ->waitForTheTellToEnd();
                organ->runFor (first);
                hosted->setValueNotifyingHost (c.away);
                organ->runFor (second);
                back = edit (*hosted, c.told);
            }
            organ->waitUntilPlayed();
            organ->disarmTheTellCue (*hosted);

            const auto reading = settle (*hosted, c.id, holds);
            const auto tells = organ->tellsSince (*hosted, roundBegan);
            if (isAlikeAPendingTell (back, tells))
                ++ambiguous;
            else if (! holds (reading))
                lost.push_back ("round " + juce::String (round) + ": edits " + juce::String (first.count()) + " us and "
                                + juce::String (second.count() + first.count()) + " us after the tell; the host shows "
                                + juce::String (reading.host) + ", the state holds " + juce::String (reading.saved)
                                + "; from the edit back, " + describeTells (back.made, tells));
        }
        std::printf ("%s: %d rounds, %d ambiguous, %d lost\n", c.name, kRounds, ambiguous, (int) lost.size());
        EXPECT_TRUE (lost.empty()) << lost.size() << " of " << kRounds - ambiguous << " rounds lost the host's edit back to the "
                                   << "told value (" << ambiguous << " ambiguous not counted):\n" << lostRounds (lost);
    }
}

// The host edits the master volume from a thread of its own a swept 0 to 5 ms after the organ played a volume
// controller, across the organ's telling the host of the controller's value: the host's edit is the newer and stands
// in the host's parameter and the state it saves. A round where the tell reached the host before the host handed its
// edit on is not counted: the host dropped the edit itself, and shows the told value.
TEST_F (Vst3Host, AHostsEditRightAfterAControllerStands)
{
    auto* hosted = organ->parameter (kVolumeName);
    ASSERT_NE (hosted, nullptr);
    constexpr int kRounds = 30;
    std::mt19937 values (11);
    int previous = -1;

    std::vector<juce::String> lost;
    int dropped = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        const int sent = nextVolume (values, { previous });
        const int edit = nextVolume (values, { previous, sent });
        const auto after = std::chrono::microseconds (round * 5000 / (kRounds - 1));
        organ->play ({ volume (sent) });
        organ->onAHostThread ([&] {
            organ->spinUntilPlayed();
            qrvtest::HostedOrgan::pauseFor (after);
            organ->editWatched (*hosted, (float) edit / 127.0f);
        });

        const auto holds = [&] (const Reading& r) { return asController (r.host) == edit && asController (r.saved) == edit; };
        const auto reading = settle (*hosted, "masterGain", holds);
        previous = asController (reading.host);
        if (organ->theHostDroppedItsEdit())
            ++dropped;
        else if (! holds (reading))
            lost.push_back ("round " + juce::String (round) + ": controller " + juce::String (sent) + ", the host's edit "
                            + juce::String (edit) + " " + juce::String (after.count()) + " us after it; the host holds "
                            + juce::String (asController (reading.host)) + ", the state " + juce::String (asController (reading.saved)));
    }
    EXPECT_TRUE (lost.empty()) << lost.size() << " of " << kRounds - dropped << " rounds lost the host's edit (" << dropped
                               << " where the host dropped it not counted):\n" << lostRounds (lost);
}

// The host edits the master volume from a thread of its own while its message thread is busy: its next block hands
// the edit to the organ, and the organ then plays a volume controller (zero to two blocks later) before the message
// thread turns again (a swept 0 to 4 ms later) and the host's tick hands the same edit to the organ's edit
// controller. The controller's value is the newer: it stands in the host's parameter and the state it saves. Where the
// organ tells the host of the controller before the tick, the host passes the told value at the tick instead.
TEST_F (Vst3Host, AControllerBetweenTheTwoDeliveriesOfAHostsEditStands)
{
    auto* hosted = organ->parameter (kVolumeName);
    ASSERT_NE (hosted, nullptr);
    constexpr int kRounds = 24;
    constexpr int kBlocksBetween = 3;
    std::mt19937 values (13);
    int previous = -1;

    std::vector<juce::String> lost;
    int tickFirst = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        const int edit = nextVolume (values, { previous });
        const int sent = nextVolume (values, { previous, edit });
        const int blocksBetween = round % kBlocksBetween;
        const auto busyAfter = std::chrono::microseconds (round / kBlocksBetween * 4000 / (kRounds / kBlocksBetween - 1));
        bool toldBeforeTheTick = false;
        organ->armTheTellCue (*hosted, 0us);
        organ->onAHostThread (
            [&] {
                hosted->setValueNotifyingHost ((float) edit / 127.0f);
                organ->spinForBlocks (2 + blocksBetween);
                organ->play ({ volume (sent) });
                organ->spinUntilPlayed();
                qrvtest::HostedOrgan::pauseFor (busyAfter);
                toldBeforeTheTick = organ->theTellHasBegun();
            },
            true);
        organ->disarmTheTellCue (*hosted);
        tickFirst += toldBeforeTheTick ? 0 : 1;
        previous = sent;

        const auto holds = [&] (const Reading& r) { return asController (r.host) == sent && asController (r.saved) == sent; };
        const auto reading = settle (*hosted, "masterGain", holds);
        if (! holds (reading))
            lost.push_back ("round " + juce::String (round) + ": the host's edit " + juce::String (edit) + ", controller "
                            + juce::String (sent) + " " + juce::String (blocksBetween) + " blocks after it, the tick "
                            + juce::String (busyAfter.count()) + " us later, "
                            + (toldBeforeTheTick ? "after" : "before") + " the organ told it; the host holds "
                            + juce::String (asController (reading.host)) + ", the state " + juce::String (asController (reading.saved)));
    }
    EXPECT_TRUE (lost.empty()) << lost.size() << " of " << kRounds << " rounds lost the controller's value (in " << tickFirst
                               << " the host's tick came before the organ told it):\n" << lostRounds (lost);
}
} // namespace
