#include "DeckFixture.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

// A tab switch draws the new view into the buffers the last one drew into: the pages stay mapped, so a
// switch costs about what a frame costs.
namespace
{
using qrv::ui3d::ViewTab;
using qrv::ui3d::kNumViewTabs;
using qrvtest::DeckFixture;

long minorFaults()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double residentMegabytes()
{
    long pages = 0, resident = 0;
    std::ifstream ("/proc/self/statm") >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// The deck painted as its window paints it, into one image kept from frame to frame: the frames' own
// target faults in no pages of its own.
struct DeckFrames
{
    explicit DeckFrames (juce::Component& c)
        : deck (c), image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType())
    {
    }

    void draw()
    {
        juce::Graphics g (image);
        deck.paintEntireComponent (g, true);
    }

    juce::Component& deck;
    juce::Image image;
};

// The minor faults of a switch to tab and the new view's first frame.
long faultsOfSwitch (DeckFixture::Deck& deck, DeckFrames& frames, int tab)
{
    const auto before = minorFaults();
    deck.setViewTab ((ViewTab) tab);
    frames.draw();
    return minorFaults() - before;
}

// At the deck's size over the console in a window of 1200 x 540 (the frame box-averaged into the view)
// and of 1920 x 1080 (the surface capped, the frame resampled).
TEST (DeckTabSwitch, ASwitchFaultsInFewPages)
{
    if (! qrvtest::RealtimeGuard::countsHeapCalls())
        GTEST_SKIP() << "the sanitizer faults in shadow pages of its own for the memory a frame touches";
    const juce::Rectangle<int> sizes[] = { { DeckFixture::kWidth, DeckFixture::kHeight }, { 1896, 922 } };
    for (const auto size : sizes)
    {
        DeckFixture f;
        auto& deck = *f.deck;
        deck.setSize (size.getWidth(), size.getHeight());
        deck.setVisible (true);
        DeckFrames frames (deck);
        for (int tab = 0; tab < kNumViewTabs; ++tab)  // each view's first frame ever, with what it makes once
            faultsOfSwitch (deck, frames, tab);

        for (int tab = 1; tab <= kNumViewTabs; ++tab)
        {
            const auto faults = faultsOfSwitch (deck, frames, tab % kNumViewTabs);
            EXPECT_LT (faults, 300) << "the switch to tab " << tab % kNumViewTabs << " at " << size.getWidth() << " x " << size.getHeight();
        }
    }
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Prints what a tab switch costs and what the deck holds, for a person comparing builds; measures only
// with QRV_MEASURE_DECK set. Per tab: the minor faults and message-thread time of the switch to it and its
// first frame, its steady frame (a tick and a frame) and, of the switch, the click's handling alone; medians
// over the cycles after the first. Then the resident memory with the deck hidden, with each view shown and
// with the deck hidden again.
TEST (DeckTabSwitch, MeasureSwitchesAndMemory)
{
    if (std::getenv ("QRV_MEASURE_DECK") == nullptr)
        GTEST_SKIP() << "set QRV_MEASURE_DECK to measure";

    struct Size
    {
        const char* window;
        int width, height;  // of the deck over the console in that window
    };
    const Size sizes[] = { { "1200 x 540", 1184, 416 }, { "1920 x 1080", 1896, 922 } };
    constexpr int kCycles = 4, kSteadyFrames = 5;
    for (const auto& size : sizes)
    {
        DeckFixture f;
        auto& deck = *f.deck;
        deck.setSize (size.width, size.height);
        const double closed = residentMegabytes();
        deck.setVisible (true);
        DeckFrames frames (deck);

        std::vector<double> shown (kNumViewTabs);
        std::vector<std::vector<double>> faults (kNumViewTabs), switchMs (kNumViewTabs), steadyMs (kNumViewTabs), clickMs (kNumViewTabs);
        for (int cycle = 0; cycle < kCycles; ++cycle)
        {
            for (int step = 1; step <= kNumViewTabs; ++step)
            {
                const int tab = step % kNumViewTabs;
                const auto faultsBefore = minorFaults();
                const auto start = juce::Time::getMillisecondCounterHiRes();
                deck.setViewTab ((ViewTab) tab);
                const auto switched = juce::Time::getMillisecondCounterHiRes();
                frames.draw();
                const auto end = juce::Time::getMillisecondCounterHiRes();
                const auto faulted = minorFaults() - faultsBefore;
                std::vector<double> steady;
                for (int i = 0; i < kSteadyFrames; ++i)
                {
                    const auto frameStart = juce::Time::getMillisecondCounterHiRes();
                    f.tickAfter (1000.0 / 60.0);
                    frames.draw();
                    steady.push_back (juce::Time::getMillisecondCounterHiRes() - frameStart);
                }
                if (cycle == 0)
                {
                    shown[(size_t) tab] = residentMegabytes();
                    continue;
                }
                faults[(size_t) tab].push_back ((double) faulted);
                switchMs[(size_t) tab].push_back (end - start);
                clickMs[(size_t) tab].push_back (switched - start);
                steadyMs[(size_t) tab].push_back (median (steady));
            }
        }
        deck.setVisible (false);
        const double reclosed = residentMegabytes();

        std::printf ("deck %d x %d (window %s), views %d x %d\n", size.width, size.height, size.window,
                     deck.consoleView.getWidth(), deck.consoleView.getHeight());
        std::printf ("%-12s %8s %10s %10s %7s %8s\n", "tab", "faults", "switch ms", "steady ms", "ratio", "click ms");
        for (int tab = 0; tab < kNumViewTabs; ++tab)
        {
            const auto t = (size_t) tab;
            const double s = median (switchMs[t]), st = median (steadyMs[t]);
            std::printf ("%-12s %8.0f %10.1f %10.1f %7.2f %8.2f\n", qrv::ui3d::DeckLayout::kTabLabels[t], median (faults[t]), s, st,
                         st > 0.0 ? s / st : 0.0, median (clickMs[t]));
        }
        std::printf ("resident MB: hidden %.1f", closed);
        for (int tab = 0; tab < kNumViewTabs; ++tab)
            std::printf (", %s %+.1f", qrv::ui3d::DeckLayout::kTabLabels[(size_t) tab], shown[(size_t) tab] - closed);
        std::printf (", hidden again %+.1f\n", reclosed - closed);
    }
}
} // namespace
