#pragma once

#include "HostedOrgan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <random>
#include <string>

namespace qrvtest
{
// Long enough for the organ's 60 Hz timer to tell the host, and for the host to hand that back to the organ, several
// times over.
constexpr auto kSettleTime = std::chrono::milliseconds (150);
// A machine too loaded to settle in that time gets this much longer, a little at a time, before a round counts as
// lost: a lost value never comes back by itself, a late one does.
constexpr auto kLateGrace = std::chrono::milliseconds (500);
constexpr auto kLateStep = std::chrono::milliseconds (50);
// Past the host's next 60 Hz tick after a tell: it has passed the told value to the organ's controller by then.
constexpr auto kHostsTickAfterATell = std::chrono::milliseconds (20);
// Two normalised values give one setting of the watched parameters within this: less than a controller step.
constexpr float kSameSetting = 0.4f / 127.0f;

constexpr int kUpperChannel = 1;
constexpr int kVolumeController = 7;
constexpr int kPercussionController = 80;  // the generic profile's percussion on/off switch
constexpr int kPresetKeyBNote = 35;        // upper 16' back to 8 from the B set
constexpr int kPresetKey6Note = 30;        // fixed key 6: upper 16' at 0
constexpr float kHostsDrawbarEdit = 0.5f;  // step 4 of the drawbar's 0..8
constexpr float kHostsDrawbarStep = 4.0f;

inline const juce::String kVolumeName ("Master Volume (Swell)");
inline const juce::String kUpper16Name ("Upper Drawbar 16'");
inline const juce::String kPercussionName ("Percussion On");

// The host's edit of a parameter: where and when it was made.
struct HostsEdit
{
    float value = -1.0f;  // normalised
    HostMoment made;
    bool onMessageThread = false;
};

// The one case the organ cannot tell apart: the host's edit of a value a tell's delivery may still bring. It was
// made before the second block after the tell began (the tell's hand-back may still come as a block's input change),
// or on the host's message thread before the host's next tick after the tell passed the told value to the organ's
// controller again.
inline bool isAlikeAPendingTell (const HostsEdit& edit, const std::vector<TellLog::Tell>& tells)
{
    return std::any_of (tells.begin(), tells.end(), [&] (const TellLog::Tell& tell) {
        return std::abs (tell.value - edit.value) < kSameSetting && tell.began.at <= edit.made.at
               && (edit.made.blocksBegun < tell.ended.blocksBegun + 2
                   || (edit.onMessageThread && edit.made.at < tell.ended.at + kHostsTickAfterATell));
    });
}

// A moment from another, for reading a lost round: milliseconds and blocks begun.
inline juce::String sinceMoment (const HostMoment& from, const HostMoment& moment)
{
    const auto ms = std::chrono::duration<double, std::milli> (moment.at - from.at).count();
    const int blocks = moment.blocksBegun - from.blocksBegun;
    return juce::String (ms >= 0.0 ? "+" : "") + juce::String (ms, 1) + " ms (block " + (blocks >= 0 ? "+" : "")
           + juce::String (blocks) + ")";
}

// The organ's tells, each from its start to its end, from a moment.
inline juce::String describeTells (const HostMoment& from, const std::vector<TellLog::Tell>& tells)
{
    juce::StringArray each;
    for (const auto& tell : tells)
        each.add (juce::String (tell.value, 4) + " " + sinceMoment (from, tell.began) + " to " + sinceMoment (from, tell.ended));
    return "the organ told " + (each.isEmpty() ? juce::String ("nothing") : each.joinIntoString (", "));
}

class Vst3Host : public ::testing::Test
{
protected:
    void SetUp() override { hostAnew ({}); }
    void TearDown() override { organ.reset(); }

    // A fresh instance, played as the options say.
    void hostAnew (const HostedOrgan::Options& options)
    {
        organ.reset();
        organ = std::make_unique<HostedOrgan> (options);
        ASSERT_TRUE (organ->loadError().isEmpty()) << organ->loadError();
    }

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
        for (auto waited = std::chrono::milliseconds (0);; waited += kLateStep)
        {
            const Reading reading { hosted.getValue(), HostedOrgan::savedValue (organ->save(), id).value_or (-1.0f) };
            if (holds (reading) || waited >= kLateGrace)
                return reading;
            organ->runFor (kLateStep);
        }
    }

    // The host's edit, made on the calling thread, as its editor (on its message thread) or its automation makes it;
    // watched for the host dropping it (HostedOrgan::theHostDroppedItsEdit).
    HostsEdit edit (juce::AudioProcessorParameter& edited, float value)
    {
        const HostsEdit made { value, organ->now(), juce::MessageManager::existsAndIsCurrentThread() };
        organ->editWatched (edited, value);
        return made;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<HostedOrgan> organ;
};

inline juce::MidiMessage volume (int value)
{
    return juce::MidiMessage::controllerEvent (kUpperChannel, kVolumeController, value);
}

inline std::vector<juce::MidiMessage> pressPresetKey (int note)
{
    return { juce::MidiMessage::noteOn (kUpperChannel, note, (juce::uint8) 100), juce::MidiMessage::noteOff (kUpperChannel, note) };
}

inline std::vector<juce::MidiMessage> percussion (bool on)
{
    return { juce::MidiMessage::controllerEvent (kUpperChannel, kPercussionController, on ? 127 : 0) };
}

inline int asController (float normalised)
{
    return (int) std::lround (normalised * 127.0f);
}

// Values for the volume controller, each different from the one before it.
inline int nextVolume (std::mt19937& values, std::initializer_list<int> notThese)
{
    std::uniform_int_distribution<int> any (0, 127);
    for (;;)
    {
        const int value = any (values);
        if (std::find (notThese.begin(), notThese.end(), value) == notThese.end())
            return value;
    }
}

inline std::string lostRounds (const std::vector<juce::String>& lost)
{
    return juce::StringArray (lost.data(), (int) lost.size()).joinIntoString ("\n").toStdString();
}
} // namespace qrvtest
