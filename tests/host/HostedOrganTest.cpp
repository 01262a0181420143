#include "HostedOrgan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace
{
using namespace std::chrono_literals;

// Long enough for the organ's 60 Hz timer to tell the host, and for the host to hand that back to the organ, several
// times over.
constexpr auto kSettleTime = 150ms;
// A machine too loaded to settle in that time gets this much longer, a little at a time, before a round counts as
// lost: a lost value never comes back by itself, a late one does.
constexpr auto kLateGrace = 500ms;
constexpr auto kLateStep = 50ms;

constexpr int kUpperChannel = 1;
constexpr int kVolumeController = 7;
constexpr int kPresetKeyBNote = 35;     // upper 16' back to 8 from the B set
constexpr int kPresetKey6Note = 30;     // fixed key 6: upper 16' at 0
constexpr float kHostsDrawbarEdit = 0.5f;   // step 4 of the drawbar's 0..8
constexpr float kHostsDrawbarStep = 4.0f;

const juce::String kVolumeName ("Master Volume (Swell)");
const juce::String kUpper16Name ("Upper Drawbar 16'");

class Vst3Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        organ = std::make_unique<qrvtest::HostedOrgan>();
        ASSERT_TRUE (organ->loadError().isEmpty()) << organ->loadError();
    }
    void TearDown() override { organ.reset(); }

    // What the host shows (its parameter's normalised value) and what the organ plays (the value in the state the host
    // saves, in the parameter's own units).
    struct Reading
    {
        float host = -1.0f;
        float saved = -1.0f;
    };

    // Turns the loop for the settling time, then reads. A reading that does not hold yet is read again a little later
    // until the grace for a loaded machine runs out; the last reading is returned.
    template <typename Holds>
    Reading settle (const juce::AudioProcessorParameter& hosted, const char* id, Holds&& holds)
    {
        organ->runFor (kSettleTime);
        for (auto waited = 0ms;; waited += kLateStep)
        {
            const Reading reading { hosted.getValue(), qrvtest::HostedOrgan::savedValue (organ->save(), id).value_or (-1.0f) };
            if (holds (reading) || waited >= kLateGrace)
                return reading;
            organ->runFor (kLateStep);
        }
    }

    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<qrvtest::HostedOrgan> organ;
};

juce::MidiMessage volume (int value)
{
    return juce::MidiMessage::controllerEvent (kUpperChannel, kVolumeController, value);
}

std::vector<juce::MidiMessage> pressPresetKey (int note)
{
    return { juce::MidiMessage::noteOn (kUpperChannel, note, (juce::uint8) 100), juce::MidiMessage::noteOff (kUpperChannel, note) };
}

// Controller 7 drives the master volume as value / 127 through the organ's real-time path, which tells the host on
// its message thread. Streams of values, one a block, as a controller sends them; and pairs whose second value comes
// while the organ tells the host of the first (the host's gesture callback at the tell's start taking a swept few
// microseconds). After each round and a settling time, the host's parameter and the state the host saves hold the
// last value sent.
TEST_F (Vst3Host, TheLastOfAStreamOfVolumeChangesStandsInTheHostAndTheSavedState)
{
    auto* hosted = organ->parameter (kVolumeName);
    ASSERT_NE (hosted, nullptr);
    const auto asController = [] (float normalised) { return (int) std::lround (normalised * 127.0f); };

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
} // namespace
