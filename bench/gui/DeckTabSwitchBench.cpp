#include <benchmark/benchmark.h>

#include "gui/GuiBenchSupport.h"
#include "processor/PluginProcessor.h"
#include "ui3d/core/FrameBufferLender3D.h"
#include "ui3d/core/FrameClock3D.h"
#include "ui3d/core/FramePacer3D.h"
#include "ui3d/deck/OpenLid3DDeckComponent.h"

#include <sys/resource.h>
#include <unistd.h>
#if defined(__GLIBC__)
 #include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// What the deck holds while its views are shown and what a tab switch or a step of a resize costs it, for
// a person comparing builds. The allocator may keep pages that it does not hand back even when asked, and
// the resident figures would not see them used again, so run these alone:
//   xvfb-run -a build/bench/gui_bench --benchmark_filter='BM_Deck(Memory|TabSwitch|Resize)'
namespace
{
using qrv::ui3d::kNumViewTabs;
using qrv::ui3d::ViewTab;
using qrv::ui3d::DeckLayout::kTabLabels;

long minorFaults()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Processor time of every thread of the process (a frame's bands included), in ms.
double processMs()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto ms = [] (const timeval& t) { return 1000.0 * (double) t.tv_sec + (double) t.tv_usec / 1000.0; };
    return ms (usage.ru_utime) + ms (usage.ru_stime);
}

double residentMegabytes()
{
    long pages = 0, resident = 0;
    std::ifstream ("/proc/self/statm") >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The deck's size over the console in a window of that size.
struct DeckSize
{
    const char* window;
    int width, height;
};
constexpr std::array<DeckSize, 2> kSizes { { { "1200 x 540", 1184, 416 }, { "1920 x 1080", 1896, 922 } } };

// The workbench's clock stands still until a frame moves it 1/60 s on, so that ticks are paced alike
// however long a frame takes here.
double& clockMs()
{
    static double now = 1000.0;
    return now;
}

// An organ and a deck over it at a size, hidden as under a closed lid, painted as its window paints it
// into one image kept from frame to frame: the frames' own target faults in no pages of its own.
struct DeckUnderTest
{
    explicit DeckUnderTest (const DeckSize& size)
    {
        ensureJuceForBenchmarks();
        qrv::ui3d::FrameClock3D::setSource ([] { return clockMs(); });
        qrv::ui3d::FramePacer3D::reset();
        processor = std::make_unique<NewProjectAudioProcessor>();
        deck = std::make_unique<qrv::ui3d::OpenLid3DDeckComponent> (*processor);
        resize (size);
    }

    ~DeckUnderTest()
    {
        deck.reset();
        processor.reset();
        qrv::ui3d::FrameClock3D::setSource (nullptr);
        qrv::ui3d::FramePacer3D::reset();
    }

    void resize (const DeckSize& size)
    {
        deck->setSize (size.width, size.height);
        image = juce::Image (juce::Image::ARGB, size.width, size.height, true, juce::SoftwareImageType());
    }

    void draw()
    {
        juce::Graphics g (image);
        deck->paintEntireComponent (g, true);
    }

    // A tick 1/60 s on and its frame.
    void steadyFrame()
    {
        clockMs() += 1000.0 / 60.0;
        deck->tickAndPushTelemetry();
        draw();
    }

    std::unique_ptr<NewProjectAudioProcessor> processor;
    std::unique_ptr<qrv::ui3d::OpenLid3DDeckComponent> deck;
    juce::Image image;
};

// Argument: the size (index into kSizes), or 2 for the first size after every view was shown at the
// second (a visit to a larger window and back). The resident memory over the hidden deck's with each
// view shown and drawing (in MB of 2^20 bytes, a counter for each tab) and with the deck hidden again.
void BM_DeckMemory (benchmark::State& state)
{
    const bool visited = state.range (0) == 2;
    const auto& size = kSizes[visited ? 0 : (size_t) state.range (0)];
    for (auto _ : state)
    {
        DeckUnderTest d (size);
        auto& deck = *d.deck;
        // Pages that the benchmarks before freed would be used again unseen: handed back, they are counted.
       #if defined(__GLIBC__)
        malloc_trim (0);
       #endif
        const double hidden = residentMegabytes();
        deck.setVisible (true);
        if (visited)
        {
            d.resize (kSizes[1]);
            for (int tab = 0; tab < kNumViewTabs; ++tab)
            {
                deck.setViewTab ((ViewTab) tab);
                d.steadyFrame();
            }
            d.resize (size);
            // The deck keeps the larger set until its size has settled.
            clockMs() += qrv::ui3d::FrameBufferLender3D::kSettleMs;
            d.steadyFrame();
        }
        for (int step = 1; step <= kNumViewTabs; ++step)
        {
            const int tab = step % kNumViewTabs;
            deck.setViewTab ((ViewTab) tab);
            for (int i = 0; i < 3; ++i)
                d.steadyFrame();
            state.counters[kTabLabels[(size_t) tab]] = residentMegabytes() - hidden;
        }
        deck.setVisible (false);
        state.counters["hidden_again"] = residentMegabytes() - hidden;
        state.counters["hidden_MB"] = hidden;
    }
    state.SetLabel (visited ? std::string (size.window) + " after " + kSizes[1].window : std::string (size.window));
}
BENCHMARK (BM_DeckMemory)->DenseRange (0, 2)->Iterations (1)->Unit (benchmark::kMillisecond);

// Arguments: the size (index into kSizes) and the tab switched to, from the tab before it. The time is
// the switch's and the new view's first frame; the counters are the minor faults of that, the click's
// handling alone (the switch without the frame), the tab's steady frame (a tick and a frame, median of a
// few) and the ratio of switch to steady frame. Every view has drawn once before, with what it makes once.
void BM_DeckTabSwitch (benchmark::State& state)
{
    const auto& size = kSizes[(size_t) state.range (0)];
    const int tab = (int) state.range (1), before = (tab + kNumViewTabs - 1) % kNumViewTabs;
    DeckUnderTest d (size);
    auto& deck = *d.deck;
    deck.setVisible (true);
    for (int t = 0; t < kNumViewTabs; ++t)
    {
        deck.setViewTab ((ViewTab) t);
        d.draw();
    }

    double faults = 0.0, clickMs = 0.0, switchMs = 0.0;
    for (auto _ : state)
    {
        deck.setViewTab ((ViewTab) before);
        d.draw();
        const auto faultsBefore = minorFaults();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        deck.setViewTab ((ViewTab) tab);
        const auto switched = juce::Time::getMillisecondCounterHiRes();
        d.draw();
        const auto end = juce::Time::getMillisecondCounterHiRes();
        faults += (double) (minorFaults() - faultsBefore);
        clickMs += switched - start;
        switchMs += end - start;
        state.SetIterationTime ((end - start) / 1000.0);
    }

    constexpr int kSteadyFrames = 5;
    std::vector<double> steady;
    for (int i = 0; i < kSteadyFrames; ++i)
    {
        const auto frameStart = juce::Time::getMillisecondCounterHiRes();
        d.steadyFrame();
        steady.push_back (juce::Time::getMillisecondCounterHiRes() - frameStart);
    }
    const double steadyMs = median (steady), iterations = (double) state.iterations();
    state.counters["faults"] = benchmark::Counter (faults, benchmark::Counter::kAvgIterations);
    state.counters["click_ms"] = benchmark::Counter (clickMs, benchmark::Counter::kAvgIterations);
    state.counters["steady_ms"] = steadyMs;
    state.counters["switch_per_steady"] = steadyMs > 0.0 && iterations > 0.0 ? switchMs / iterations / steadyMs : 0.0;
    state.SetLabel (std::string (kTabLabels[(size_t) tab]) + " at " + size.window);
}
BENCHMARK (BM_DeckTabSwitch)->ArgsProduct ({ { 0, 1 }, benchmark::CreateDenseRange (0, kNumViewTabs - 1, 1) })->UseManualTime()->Unit (benchmark::kMillisecond);

// The deck over the console in the two windows a dragged edge goes to and fro between, the smaller first.
constexpr std::array<DeckSize, 2> kResizeSizes { { { "1250 x 560", 1234, 436 }, { "1900 x 940", 1884, 816 } } };
constexpr int kResizeSteps = 40;

// A window edge dragged to and fro with the lid open on CONSOLE: from the deck drawing at the smaller size,
// 40 steps that take it to the larger and the smaller in turn, each the deck resized, a tick and the frame
// at the new size, a frame's time (1/60 s) after the step before. The time is a step's wall time; the
// counters are a step's minor faults, processor time (every thread's) and wall time, and the same for the
// first tick and frame once the size has been still for the deck's settle time.
void BM_DeckResize (benchmark::State& state)
{
    double faults = 0.0, cpuMs = 0.0, wallMs = 0.0, settledFaults = 0.0, settledMs = 0.0;
    for (auto _ : state)
    {
        DeckUnderTest d (kResizeSizes[0]);
        auto& deck = *d.deck;
        // The window's pixels, at the larger size: the frames of either size are painted into them.
        d.image = juce::Image (juce::Image::ARGB, kResizeSizes[1].width, kResizeSizes[1].height, true, juce::SoftwareImageType());
        deck.setVisible (true);
        for (int i = 0; i < 3; ++i)
            d.steadyFrame();

        const auto faultsBefore = minorFaults();
        const auto cpuBefore = processMs();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        for (int step = 0; step < kResizeSteps; ++step)
        {
            const auto& size = kResizeSizes[(size_t) (1 - step % 2)];
            deck.setSize (size.width, size.height);
            d.steadyFrame();
        }
        const auto end = juce::Time::getMillisecondCounterHiRes();
        faults += (double) (minorFaults() - faultsBefore);
        cpuMs += processMs() - cpuBefore;
        wallMs += end - start;
        state.SetIterationTime ((end - start) / 1000.0 / kResizeSteps);

        clockMs() += qrv::ui3d::FrameBufferLender3D::kSettleMs;
        const auto settledFaultsBefore = minorFaults();
        const auto settledStart = juce::Time::getMillisecondCounterHiRes();
        d.steadyFrame();
        settledMs += juce::Time::getMillisecondCounterHiRes() - settledStart;
        settledFaults += (double) (minorFaults() - settledFaultsBefore);
    }
    const double steps = (double) state.iterations() * kResizeSteps, iterations = (double) state.iterations();
    state.counters["faults"] = steps > 0.0 ? faults / steps : 0.0;
    state.counters["cpu_ms"] = steps > 0.0 ? cpuMs / steps : 0.0;
    state.counters["wall_ms"] = steps > 0.0 ? wallMs / steps : 0.0;
    state.counters["settled_faults"] = iterations > 0.0 ? settledFaults / iterations : 0.0;
    state.counters["settled_ms"] = iterations > 0.0 ? settledMs / iterations : 0.0;
    state.SetLabel (std::string ("CONSOLE, ") + kResizeSizes[0].window + " <-> " + kResizeSizes[1].window);
}
BENCHMARK (BM_DeckResize)->Iterations (3)->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace
