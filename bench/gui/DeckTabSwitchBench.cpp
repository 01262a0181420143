#include <benchmark/benchmark.h>

#include "gui/GuiBenchSupport.h"
#include "processor/PluginProcessor.h"
#include "ui3d/core/FrameBufferLender3D.h"
#include "ui3d/core/FrameClock3D.h"
#include "ui3d/core/FramePacer3D.h"
#include "ui3d/deck/OpenLid3DDeckComponent.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__GLIBC__)
 #include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

// What the deck holds while its views are shown and what a tab switch or a step of a resize costs it, for
// a person comparing builds. The allocator may keep pages that it does not hand back even when asked, and
// the resident figures would not see them used again, so run these alone:
//   xvfb-run -a build/bench/gui_bench --benchmark_filter='BM_Deck(Memory|TabSwitch|Resize|FirstDragOutward)'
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

// Set in the environment of the process BM_DeckFirstDragOutward starts to measure in.
constexpr const char* kFreshProcessVariable = "QRV_BENCH_FRESH_PROCESS";
constexpr int kFreshProcesses = 3;

// What a first drag outward costs a deck, per step, and what the deck holds once it has settled.
struct DragFigures
{
    double outwardFaults = 0.0, outwardMs = 0.0;  // the first drag outward
    double toAndFroFaults = 0.0, toAndFroMs = 0.0;  // the same steps back and out again
    double settledMegabytes = 0.0;  // at the editor's default size over the hidden deck
};

// The deck at kResizeSizes[0] plus step / kResizeSteps of the way to kResizeSizes[1].
DeckSize dragStep (int step)
{
    const auto& from = kResizeSizes[0];
    const auto& to = kResizeSizes[1];
    return { "", from.width + (to.width - from.width) * step / kResizeSteps, from.height + (to.height - from.height) * step / kResizeSteps };
}

// The drag, in this process: the deck drawing at the smaller size, 40 even steps outward, each as a step
// of BM_DeckResize, then the same steps back in and out again; then the default size, once settled.
DragFigures dragInThisProcess()
{
    DeckUnderTest d (kResizeSizes[0]);
    auto& deck = *d.deck;
    d.image = juce::Image (juce::Image::ARGB, kResizeSizes[1].width, kResizeSizes[1].height, true, juce::SoftwareImageType());
   #if defined(__GLIBC__)
    malloc_trim (0);
   #endif
    const double hidden = residentMegabytes();
    deck.setVisible (true);
    for (int i = 0; i < 3; ++i)
        d.steadyFrame();

    const auto drag = [&] (int firstStep, int lastStep, double& faultsPerStep, double& msPerStep)
    {
        const int steps = std::abs (lastStep - firstStep) + 1, direction = lastStep >= firstStep ? 1 : -1;
        const auto faultsBefore = minorFaults();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        for (int step = firstStep; step != lastStep + direction; step += direction)
        {
            const auto size = dragStep (step);
            deck.setSize (size.width, size.height);
            d.steadyFrame();
        }
        faultsPerStep = (double) (minorFaults() - faultsBefore) / steps;
        msPerStep = (juce::Time::getMillisecondCounterHiRes() - start) / steps;
    };
    DragFigures figures;
    drag (1, kResizeSteps, figures.outwardFaults, figures.outwardMs);
    double inFaults = 0.0, inMs = 0.0, outFaults = 0.0, outMs = 0.0;
    drag (kResizeSteps - 1, 0, inFaults, inMs);
    drag (1, kResizeSteps, outFaults, outMs);
    figures.toAndFroFaults = 0.5 * (inFaults + outFaults);
    figures.toAndFroMs = 0.5 * (inMs + outMs);

    deck.setSize (kSizes[0].width, kSizes[0].height);
    d.steadyFrame();
    clockMs() += qrv::ui3d::FrameBufferLender3D::kSettleMs;
    for (int i = 0; i < 3; ++i)
        d.steadyFrame();
    figures.settledMegabytes = residentMegabytes() - hidden;
    return figures;
}

// Runs the benchmark named in a new process of this executable, with kFreshProcessVariable set, and reads
// back the figures it reported.
std::optional<DragFigures> dragInFreshProcess (const std::string& name)
{
    const auto out = juce::File::createTempFile (".json");
    const std::string filter = "--benchmark_filter=^" + name + "/", outArg = "--benchmark_out=" + out.getFullPathName().toStdString();
    std::string exe = "/proc/self/exe", format = "--benchmark_out_format=json";
    std::vector<char*> args { exe.data(), const_cast<char*> (filter.c_str()), const_cast<char*> (outArg.c_str()), format.data(), nullptr };
    std::string marker = std::string (kFreshProcessVariable) + "=1";
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.push_back (*e);
    env.push_back (marker.data());
    env.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn (&child, exe.c_str(), &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy (&actions);
    int status = 0;
    if (spawned != 0 || waitpid (child, &status, 0) != child || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return std::nullopt;

    const auto results = juce::JSON::parse (out);
    out.deleteFile();
    const auto* runs = results["benchmarks"].getArray();
    if (runs == nullptr || runs->isEmpty())
        return std::nullopt;
    const auto& run = runs->getReference (0);
    return DragFigures { run["faults_out"], run["ms_out"], run["faults_to_and_fro"], run["ms_to_and_fro"], run["settled_MB"] };
}

// A window edge dragged outward for the first time since start-up, with the lid open on CONSOLE: 40 even
// steps from the smaller of BM_DeckResize's sizes to the larger, in a fresh process, where every block
// comes from the system with pages not yet used, as in a window just opened. Each of three processes
// started anew measures one drag; the figures are their medians. The time is an outward step's wall
// time; the counters are a step's minor faults and wall time outward and over the same steps back and out
// again, and the resident memory (MB) over the hidden deck at the editor's default size, once settled.
void BM_DeckFirstDragOutward (benchmark::State& state)
{
    if (std::getenv (kFreshProcessVariable) != nullptr)
    {
        for (auto _ : state)
        {
            const auto figures = dragInThisProcess();
            state.SetIterationTime (figures.outwardMs / 1000.0);
            state.counters["faults_out"] = figures.outwardFaults;
            state.counters["ms_out"] = figures.outwardMs;
            state.counters["faults_to_and_fro"] = figures.toAndFroFaults;
            state.counters["ms_to_and_fro"] = figures.toAndFroMs;
            state.counters["settled_MB"] = figures.settledMegabytes;
        }
        return;
    }

    std::array<std::vector<double>, 5> figures;
    for (auto _ : state)
    {
        for (int process = 0; process < kFreshProcesses; ++process)
        {
            const auto drag = dragInFreshProcess ("BM_DeckFirstDragOutward");
            if (! drag)
            {
                state.SkipWithError ("the fresh process did not report");
                return;
            }
            figures[0].push_back (drag->outwardFaults);
            figures[1].push_back (drag->outwardMs);
            figures[2].push_back (drag->toAndFroFaults);
            figures[3].push_back (drag->toAndFroMs);
            figures[4].push_back (drag->settledMegabytes);
        }
        state.SetIterationTime (median (figures[1]) / 1000.0);
    }
    state.counters["faults_out"] = median (figures[0]);
    state.counters["ms_out"] = median (figures[1]);
    state.counters["faults_to_and_fro"] = median (figures[2]);
    state.counters["ms_to_and_fro"] = median (figures[3]);
    state.counters["settled_MB"] = median (figures[4]);
    state.SetLabel (std::string ("CONSOLE, ") + kResizeSizes[0].window + " -> " + kResizeSizes[1].window + ", fresh processes");
}
BENCHMARK (BM_DeckFirstDragOutward)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace
