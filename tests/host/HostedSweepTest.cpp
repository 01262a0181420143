#include "Vst3HostFixture.h"

#include <cstdio>
#include <functional>
#include <mutex>

// Sequences of the host's and the organ's writes, each swept over its delay in 21 steps through JUCE's own VST3 host
// and the organ's built bundle: after a settling time the host's parameter and the organ's value in the state the host
// saves hold the last edit of either side as it reached the organ. A row whose last edit is the host's, of a value a
// tell's delivery may still bring (isAlikeAPendingTell), is the one case the organ cannot tell apart: counted, not
// judged. A row whose last edit the host dropped itself (a tell replaced it before its next block, so it reached the
// organ by no path) is counted apart, and the host and the state must hold the same value.
namespace
{
using namespace std::chrono_literals;
using namespace qrvtest;
using Clock = std::chrono::steady_clock;

// After the host's tick that follows a tell: the told value's deliveries are done.
constexpr auto kAfterATell = 25ms;
// Long enough, on a loaded machine too, for the host's automation and a block of the host's to begin inside the
// organ's tell.
constexpr auto kHostsTimeInATell = 5ms;

std::vector<double> steps (double from, double to)
{
    std::vector<double> all;
    for (int i = 0; i <= 20; ++i)
        all.push_back (from + (to - from) * i / 20.0);
    return all;
}

std::chrono::microseconds milliseconds (double ms)
{
    return std::chrono::microseconds (std::llround (ms * 1000.0));
}

float asVolume (int controllerValue)
{
    return (float) controllerValue / 127.0f;
}

// A parameter a sweep watches: the host's name for it, the organ's ID, and the organ's units in its whole range.
struct Watched
{
    const juce::String& name;
    const char* id;
    float unitsInRange;
};
const Watched kVolume { kVolumeName, "masterGain", 1.0f };
const Watched kPercussion { kPercussionName, "percEnabled", 1.0f };
const Watched kUpper16 { kUpper16Name, "drawbar16", 8.0f };

// What a round did, for a row that is lost: its steps and the organ's tells of the watched parameter, each at its time
// from the round's start and the blocks begun since. Steps come from one thread at a time, the host's or the test's.
class Journal
{
public:
    explicit Journal (const HostedOrgan& o) : organ (o), began (o.now()) {}

    void note (const juce::String& what)
    {
        const std::lock_guard<std::mutex> guard (lock);
        entries.push_back ({ organ.now(), what });
    }

    const HostMoment& start() const noexcept { return began; }

    juce::String text (const std::vector<TellLog::Tell>& tells) const
    {
        const std::lock_guard<std::mutex> guard (lock);
        auto all = entries;
        for (const auto& tell : tells)
            all.push_back ({ tell.began, "the organ tells " + juce::String (tell.value, 4) + ", to " + sinceMoment (began, tell.ended) });
        std::stable_sort (all.begin(), all.end(), [] (const Entry& a, const Entry& b) { return a.moment.at < b.moment.at; });
        juce::StringArray lines;
        for (const auto& entry : all)
            lines.add (sinceMoment (began, entry.moment) + ": " + entry.what);
        return lines.joinIntoString ("; ");
    }

private:
    struct Entry
    {
        HostMoment moment;
        juce::String what;
    };

    const HostedOrgan& organ;
    const HostMoment began;
    mutable std::mutex lock;
    std::vector<Entry> entries;
};

// The host's side of a round: on its message thread, its loop turned while it waits, or on a thread of its own.
struct HostSide
{
    HostedOrgan& organ;
    bool messageThread;

    void waitUntil (Clock::time_point moment) const
    {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds> (moment - Clock::now());
        if (left.count() <= 0)
            return;
        if (messageThread)
            organ.runFor (left);
        else
            HostedOrgan::pauseFor (left);
    }

    void untilPlayed() const
    {
        if (messageThread)
            organ.waitUntilPlayed();
        else
            organ.spinUntilPlayed();
    }

    juce::String where() const { return messageThread ? "on its message thread" : "on a thread of its own"; }
};

// The value that must stand (normalised), and the host's last edit where it went back to a value the organ told.
struct Round
{
    float stands = -1.0f;
    std::optional<HostsEdit> back;
};

struct Sweep
{
    juce::String name;
    const Watched& watched;
    std::vector<double> delays;
    std::function<void()> prepare;  // before each round: its start state, out of the journal
    std::function<Round (juce::AudioProcessorParameter& hosted, double delayMs, Journal& journal)> play;
};

class Vst3HostSweep : public Vst3Host
{
protected:
    void onTheHostsSide (bool messageThread, const std::function<void (const HostSide&)>& steps)
    {
        if (messageThread)
            steps ({ *organ, true });
        else
            organ->onAHostThread ([&] { steps ({ *organ, false }); });
    }

    HostsEdit editNoted (Journal& journal, juce::AudioProcessorParameter& edited, float value, const juce::String& what)
    {
        journal.note (what);
        return edit (edited, value);
    }

    // Plays each row, reads after the settling time, and reports rows, ambiguous rows and lost rows.
    void run (const Sweep& sweep)
    {
        auto* hosted = organ->parameter (sweep.watched.name);
        ASSERT_NE (hosted, nullptr) << sweep.watched.name;
        int rows = 0;
        juce::StringArray ambiguous, dropped, lost;
        for (double delay : sweep.delays)
        {
            if (sweep.prepare)
                sweep.prepare();
            Journal journal (*organ);
            const auto round = sweep.play (*hosted, delay, journal);
            const auto holds = [&] (const Reading& r) {
                return std::abs (r.host - round.stands) < kSameSetting
                       && std::abs (r.saved / sweep.watched.unitsInRange - round.stands) < kSameSetting;
            };
            const auto reading = settle (*hosted, sweep.watched.id, holds);
            const auto tells = organ->tellsSince (*hosted, journal.start());
            ++rows;
            const auto row = juce::String (delay, 1) + " ms";
            const auto sameInHostAndState = std::abs (reading.host - reading.saved / sweep.watched.unitsInRange) < kSameSetting;
            if (round.back.has_value() && isAlikeAPendingTell (*round.back, tells))
                ambiguous.add (row);
            else if (round.back.has_value() && organ->theHostDroppedItsEdit() && sameInHostAndState)
                dropped.add (row);
            else if (! holds (reading))
                lost.add (row + ": expected " + juce::String (round.stands, 4) + ", the host shows " + juce::String (reading.host, 4)
                          + ", the state holds " + juce::String (reading.saved, 4) + "; " + journal.text (tells));
        }
        const auto listed = [] (const juce::StringArray& r) { return r.isEmpty() ? juce::String() : " (" + r.joinIntoString (", ") + ")"; };
        std::printf ("%s: %d rows, %d ambiguous%s, %d dropped by the host%s, %d lost\n", sweep.name.toRawUTF8(), rows,
                     ambiguous.size(), listed (ambiguous).toRawUTF8(), dropped.size(), listed (dropped).toRawUTF8(), lost.size());
        std::fflush (stdout);
        EXPECT_TRUE (lost.isEmpty()) << sweep.name << ": " << lost.size() << " of " << rows - ambiguous.size() - dropped.size()
                                     << " rows lost:\n" << lost.joinIntoString ("\n");
    }

    void resetPercussion()
    {
        organ->play (percussion (false));
        organ->waitUntilPlayed();
        organ->runFor (kSettleTime / 2);
    }
};

// The organ tells X (controller 7), the host edits Y, a controller sets Z, and the host edits back to X a swept time
// after its Y, with Z half-way between. The host's X reaches the organ last (where the controller's block is still to
// come, the host waits for it): X stands.
TEST_F (Vst3HostSweep, TheHostsEditBackBetweenTheOrgansWritesStands)
{
    std::mt19937 values (21);
    for (bool messageThread : { true, false })
    {
        int previous = asController (organ->parameter (kVolumeName)->getValue());
        run ({ messageThread ? "X Y Z X, the host's edits on its message thread" : "X Y Z X, the host's edits on a thread of its own",
               kVolume, steps (0.0, 400.0), {}, [&] (juce::AudioProcessorParameter& hosted, double d, Journal& journal) {
                   const int x = nextVolume (values, { previous }), y = nextVolume (values, { previous, x }),
                             z = nextVolume (values, { previous, x, y });
                   previous = x;
                   organ->armTheTellCue (hosted, 0us);
                   journal.note ("controller " + juce::String (x));
                   organ->play ({ volume (x) });
                   organ->waitUntilPlayed();
                   organ->waitForTheTellToEnd();
                   organ->disarmTheTellCue (hosted);
                   organ->runFor (kAfterATell);

                   Round round { asVolume (x), {} };
                   onTheHostsSide (messageThread, [&] (const HostSide& host) {
                       const auto start = Clock::now();
                       editNoted (journal, hosted, asVolume (y), "the host edits " + juce::String (y) + " " + host.where());
                       host.waitUntil (start + milliseconds (d / 2.0));
                       journal.note ("controller " + juce::String (z));
                       organ->play ({ volume (z) });
                       host.waitUntil (start + milliseconds (d));
                       host.untilPlayed();
                       round.back = editNoted (journal, hosted, asVolume (x), "the host edits back to " + juce::String (x));
                   });
                   return round;
               } });
    }
}

// A click in the host's generic editor (on its message thread) back to percussion on, which CC 80 switched on and
// told, 50-400 ms after that controller and 30 ms after another switched it back off; and an automation lane (on a
// thread of the host's) writing the upper 16' at 8, which preset key B set and the organ told, 30-400 ms after key 6
// pulled it back to 0. With the transport stopped and playing: the host's click or lane value stands.
TEST_F (Vst3HostSweep, TheHostsEditBackToAValueTheOrganToldAfterItSetItBackStands)
{
    for (bool playing : { false, true })
    {
        hostAnew ({ 1, playing });
        const juce::String transport (playing ? ", the transport playing" : ", the transport stopped");

        run ({ "a click after two controllers" + transport, kPercussion, steps (50.0, 400.0), [this] { resetPercussion(); },
               [&] (juce::AudioProcessorParameter& hosted, double d, Journal& journal) {
                   const auto start = Clock::now();
                   const HostSide host { *organ, true };
                   journal.note ("controller on");
                   organ->play (percussion (true));
                   host.waitUntil (start + milliseconds (d - 30.0));
                   journal.note ("controller off");
                   organ->play (percussion (false));
                   host.waitUntil (start + milliseconds (d));
                   return Round { 1.0f, editNoted (journal, hosted, 1.0f, "the host's click on") };
               } });

        run ({ "a lane after two preset keys" + transport, kUpper16, steps (30.0, 400.0),
               [this] {
                   organ->play (pressPresetKey (kPresetKey6Note));
                   organ->waitUntilPlayed();
                   organ->runFor (kSettleTime / 2);
               },
               [&] (juce::AudioProcessorParameter& hosted, double d, Journal& journal) {
                   journal.note ("preset key B");
                   organ->play (pressPresetKey (kPresetKeyBNote));
                   organ->runFor (50ms);
                   const auto keySix = Clock::now();
                   journal.note ("preset key 6");
                   organ->play (pressPresetKey (kPresetKey6Note));
                   Round round { 1.0f, {} };
                   onTheHostsSide (false, [&] (const HostSide& host) {
                       host.waitUntil (keySix + milliseconds (d));
                       round.back = editNoted (journal, hosted, 1.0f, "the host's lane at 8");
                   });
                   return round;
               } });
    }
}

// JUCE's host with its message thread busy 100-300 ms from just before its automation's point (the host's edit of the
// master volume on a thread of its own), and controller 7 in the stall's last 20 ms (20, 15.5, 11, 6.5 or 2 ms before
// its end, in turn): the host's tick after the stall passes the organ's controller its automation once more, unless
// the organ told the host the controller's value first. The controller's value stands.
TEST_F (Vst3HostSweep, AControllerInAStallOfTheHostsMessageThreadStands)
{
    std::mt19937 values (22);
    int previous = asController (organ->parameter (kVolumeName)->getValue());
    int tickFirst = 0;
    run ({ "a controller at the end of a stall after the host's automation", kVolume, steps (100.0, 300.0), {},
           [&] (juce::AudioProcessorParameter& hosted, double d, Journal& journal) {
               const int automated = nextVolume (values, { previous }), sent = nextVolume (values, { previous, automated });
               previous = sent;
               const double beforeTheEnd = 20.0 - 4.5 * (double) (std::lround ((d - 100.0) / 10.0) % 5);
               journal.note ("the host's message thread busy for " + juce::String (d) + " ms");
               organ->keepTheMessageThreadBusy (milliseconds (d), [&] {
                   const auto start = Clock::now();
                   const HostSide host { *organ, false };
                   host.waitUntil (start + 1ms);
                   editNoted (journal, hosted, asVolume (automated), "the host's automation " + juce::String (automated));
                   host.waitUntil (start + milliseconds (d - beforeTheEnd));
                   journal.note ("controller " + juce::String (sent));
                   organ->play ({ volume (sent) });
               });
               const auto stallEnded = organ->now();
               journal.note ("the stall ends");
               organ->runFor (kAfterATell);
               const auto tells = organ->tellsSince (hosted, journal.start());
               tickFirst += std::none_of (tells.begin(), tells.end(), [&] (const TellLog::Tell& tell) {
                   return std::abs (tell.value - asVolume (sent)) < kSameSetting && tell.ended.at < stallEnded.at;
               }) ? 1 : 0;
               return Round { asVolume (sent), {} };
           } });
    std::printf ("  the organ told the controller's value after the stall in %d of 21 rows\n", tickFirst);
}

// Percussion switched on by CC 80 and told; right after the tell the host's automation switches it off, and a swept
// 0-400 ms later on again: with the blocks on one, two and three audio threads in turn, the host's on stands.
TEST_F (Vst3HostSweep, TheHostsEditBackToAToldValueStandsOnOneToThreeAudioThreads)
{
    for (int threads = 1; threads <= 3; ++threads)
    {
        hostAnew ({ threads, false });
        run ({ "off and on after a tell, " + juce::String (threads) + " audio thread(s)", kPercussion, steps (0.0, 400.0),
               [this] { resetPercussion(); },
               [&] (juce::AudioProcessorParameter& hosted, double d, Journal& journal) {
                   Round round { 1.0f, {} };
                   organ->armTheTellCue (hosted, 0us);
                   journal.note ("controller on");
                   organ->play (percussion (true));
                   onTheHostsSide (false, [&] (const HostSide& host) {
                       organ->waitForTheTellToEnd();
                       const auto off = Clock::now();
                       editNoted (journal, hosted, 0.0f, "the host's automation off");
                       host.waitUntil (off + milliseconds (d));
                       round.back = editNoted (journal, hosted, 1.0f, "the host's automation on");
                   });
                   organ->waitUntilPlayed();
                   organ->disarmTheTellCue (hosted);
                   return round;
               } });
    }
}

// The host's automation lands in a block that runs while the organ tells it of controller 7, and 3-12 of the organ's
// timer periods later the host sets the told value on purpose, on its message thread or a thread of its own: it stands.
TEST_F (Vst3HostSweep, TheHostsEditOfAToldValueItsAutomationCrossedStands)
{
    std::mt19937 values (23);
    for (bool messageThread : { true, false })
    {
        int previous = asController (organ->parameter (kVolumeName)->getValue());
        int insideTheTell = 0;
        run ({ messageThread ? "automation into a tell, then the told value on the host's message thread"
                             : "automation into a tell, then the told value on a thread of the host's",
               kVolume, steps (50.0, 200.0), {}, [&] (juce::AudioProcessorParameter& hosted, double d, Journal& journal) {
                   const int told = nextVolume (values, { previous }), automated = nextVolume (values, { previous, told });
                   previous = told;
                   journal.note ("controller " + juce::String (told) + ", the host's automation " + juce::String (automated)
                                 + " in a block inside its tell");
                   organ->automateIntoTheTell (volume (told), hosted, asVolume (automated), hosted, kHostsTimeInATell);
                   const bool inside = organ->theBlockIntoTheTellBeganInIt();
                   insideTheTell += inside ? 1 : 0;
                   journal.note (inside ? "the automation's block began inside the tell" : "the automation's block began after the tell");
                   const auto afterTheTell = Clock::now();
                   Round round { asVolume (told), {} };
                   onTheHostsSide (messageThread, [&] (const HostSide& host) {
                       host.waitUntil (afterTheTell + milliseconds (d));
                       round.back = editNoted (journal, hosted, asVolume (told), "the host sets " + juce::String (told) + " " + host.where());
                   });
                   return round;
               } });
        std::printf ("  the automation's block began inside the tell in %d of 21 rows\n", insideTheTell);
    }
}
} // namespace
