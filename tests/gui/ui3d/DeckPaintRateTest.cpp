#include "ConsoleInteriorTestAccess.h"
#include "DeckFixture.h"
#include "KeyClick3DViewTestAccess.h"
#include "RotaryCabinet3DViewTestAccess.h"
#include "ScannerTestAccess.h"
#include "SpringReverb3DViewTestAccess.h"
#include "TonewheelGenerator3DViewTestAccess.h"
#include "TubePreamp3DViewTestAccess.h"

#include "ui3d/core/FramePacer3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using qrv::ui3d::ViewTab;
using qrvtest::DeckFixture;
namespace FramePacer3D = qrv::ui3d::FramePacer3D;

constexpr double kTickMs = 1000.0 / 60.0;

// A deck at rest showing one tab (the motor stopped, the rotary cabinet off, no key held), ticked at
// 60 Hz with the views' own timers called as the message thread would call them, and the frames the
// visible view asks for counted.
struct PacedDeck : DeckFixture
{
    explicit PacedDeck (ViewTab tab)
    {
        FramePacer3D::reset();
        processor->motor.setInitialState (false);
        processor->setRotaryEnabled (false);
        deck->setViewTab (tab);
        view().setCachedComponentImage (new qrvtest::RepaintCounter (repaints));
    }
    ~PacedDeck() { view().setCachedComponentImage (nullptr); }

    juce::Component& view() { return *deck->getChildComponent ((int) deck->activeTab); }

    // The view's timer, while it runs; false when the view has none or it stopped.
    bool timerRunning()
    {
        switch (deck->activeTab)
        {
            case ViewTab::KeyClick: return deck->keyClickView.isTimerRunning();
            case ViewTab::Scanner: return qrv::ui3d::ScannerPreamp3DViewTestAccess (deck->scannerView).isCameraTimerRunning();
            case ViewTab::Preamp: return qrv::ui3d::TubePreamp3DViewTestAccess (deck->preampView).isAnimationTimerRunning();
            case ViewTab::Reverb: return qrv::ui3d::SpringReverb3DViewTestAccess (deck->reverbView).isTimerRunning();
            case ViewTab::Console:
            case ViewTab::Tonewheels:
            case ViewTab::Rotary: return false;
        }
        return false;
    }

    void callTimer()
    {
        if (! timerRunning())
            return;
        switch (deck->activeTab)
        {
            case ViewTab::KeyClick: qrv::ui3d::KeyClick3DViewTestAccess (deck->keyClickView).timerCallback(); break;
            case ViewTab::Scanner: qrv::ui3d::ScannerPreamp3DViewTestAccess (deck->scannerView).timerCallback(); break;
            case ViewTab::Preamp: qrv::ui3d::TubePreamp3DViewTestAccess (deck->preampView).timerCallback(); break;
            case ViewTab::Reverb: qrv::ui3d::SpringReverb3DViewTestAccess (deck->reverbView).timerCallback(); break;
            case ViewTab::Console:
            case ViewTab::Tonewheels:
            case ViewTab::Rotary: break;
        }
    }

    // Frames asked for over the ticks; each frame that is asked for is "painted" in frameMs.
    int framesOver (int ticks, double frameMs = 0.0)
    {
        const int before = repaints;
        for (int i = 0; i < ticks; ++i)
        {
            const int asked = repaints;
            if (beforeTick)
                beforeTick();
            clock.advance (kTickMs);
            deck->tickAndPushTelemetry();
            callTimer();
            if (repaints != asked)
                FramePacer3D::framePainted (clock.now(), clock.now() + frameMs);
        }
        return repaints - before;
    }

    int repaints = 0;
    std::function<void()> beforeTick;  // what the audio thread publishes between two ticks
};

const ViewTab kViewsThatRest[] = { ViewTab::Console, ViewTab::Tonewheels, ViewTab::KeyClick, ViewTab::Scanner, ViewTab::Preamp, ViewTab::Reverb, ViewTab::Rotary };

TEST (DeckPaintRate, ViewsAtRestAskForNoFrameAfterTheyHaveSettled)
{
    for (const auto tab : kViewsThatRest)
    {
        SCOPED_TRACE ((int) tab);
        PacedDeck f (tab);
        f.framesOver (120);  // the camera and the meters settle
        EXPECT_EQ (f.framesOver (120), 0) << "two seconds at rest";
        EXPECT_FALSE (f.timerRunning()) << "the view's own timer stopped and stays stopped";
    }
}

TEST (DeckPaintRate, AChangedKeyKnobOrMotorPaints)
{
    struct Case
    {
        ViewTab tab;
        const char* change;
        std::function<void (NewProjectAudioProcessor&)> apply;
    };
    const auto motorTurns = [] (NewProjectAudioProcessor& p) { p.motor.motorSpeed = 1.0f; };
    // The key-contact view shows of the motor only whether it runs, which needs its power on too.
    const auto motorRuns = [motorTurns] (NewProjectAudioProcessor& p)
    {
        motorTurns (p);
        p.motor.motorRunEnabled = true;
        p.motor.motorRunLevel = 1.0f;
    };
    const auto keyHeld = [] (NewProjectAudioProcessor& p)
    {
        p.engine.activeKeyMask = std::uint64_t { 1 } << 24;
        p.engine.anyKeyActive = true;
        p.telemetryActiveKeys = 1;
    };
    const Case cases[] = {
        { ViewTab::Console, "knob", [] (NewProjectAudioProcessor& p) { p.setPreampDrive (0.9f); } },
        { ViewTab::Console, "motor", motorTurns },
        { ViewTab::Console, "key", keyHeld },
        { ViewTab::Console, "level", [] (NewProjectAudioProcessor& p) { p.outputLevel = 0.2f; } },
        { ViewTab::Tonewheels, "knob", [] (NewProjectAudioProcessor& p) { p.setKeyClickLevel (0.9f); } },
        { ViewTab::Tonewheels, "motor", motorTurns },
        { ViewTab::Tonewheels, "key", keyHeld },
        { ViewTab::KeyClick, "knob", [] (NewProjectAudioProcessor& p) { p.setClickColor (0.9f); } },
        { ViewTab::KeyClick, "key", keyHeld },
        { ViewTab::KeyClick, "motor", motorRuns },
        { ViewTab::Scanner, "knob", [] (NewProjectAudioProcessor& p) { p.setVibratoModeIndex (1); } },
        { ViewTab::Scanner, "motor", motorTurns },
        { ViewTab::Preamp, "knob", [] (NewProjectAudioProcessor& p) { p.setPreampDrive (0.9f); } },
        { ViewTab::Preamp, "level", [] (NewProjectAudioProcessor& p) { p.outputLevel = 0.2f; } },
        { ViewTab::Reverb, "knob", [] (NewProjectAudioProcessor& p) { p.setReverbMix (0.9f); } },
        { ViewTab::Rotary, "knob", [] (NewProjectAudioProcessor& p) { p.setRotaryDrive (0.9f); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("tab ") + std::to_string ((int) c.tab) + ", " + c.change);
        PacedDeck f (c.tab);
        f.framesOver (30);
        ASSERT_EQ (f.framesOver (10), 0);
        c.apply (*f.processor);
        EXPECT_GE (f.framesOver (1), 1) << "the first tick after the change paints";
        if (std::string (c.change) == "motor" && c.tab != ViewTab::KeyClick)
        {
            EXPECT_EQ (f.framesOver (30), 30) << "a turning motor paints every tick";
        }
    }
}

TEST (DeckPaintRate, AnIdleOutputsNoiseFloorPaintsNoFrame)
{
    // The motor turning and nothing played: the output's noise floor moves the deck's meter on every
    // tick, by less than one step of what the views draw from it. The views whose pictures stand still
    // with the motor turning ask for no frame (the others turn with the motor whatever the meter does).
    for (const auto tab : { ViewTab::KeyClick, ViewTab::Preamp, ViewTab::Reverb, ViewTab::Rotary })
    {
        SCOPED_TRACE ((int) tab);
        PacedDeck f (tab);
        f.processor->motor.motorSpeed = 1.0f;
        bool high = false;
        f.beforeTick = [&]
        {
            high = ! high;
            f.processor->outputLevel = high ? 0.0013f : 0.0008f;
        };
        f.framesOver (120);  // the camera and the meters settle
        EXPECT_EQ (f.framesOver (120), 0) << "two seconds of noise floor";
    }
}

TEST (DeckPaintRate, SlowFramesLowerTheRateAndQuickFramesBringItBack)
{
    // With the motor turning the console view asks for a frame on every record, so its frames show
    // the deck's rate.
    PacedDeck f (ViewTab::Console);
    f.processor->motor.motorSpeed = 1.0f;
    EXPECT_EQ (f.framesOver (60, 4.0), 60) << "frames well inside the tick: every tick paints";

    // 40 ms frames: at most every 80 ms, so painting keeps at most half the message thread.
    f.framesOver (30, 40.0);
    const int slow = f.framesOver (60, 40.0);
    EXPECT_LE (slow * 40.0, 0.5 * 1000.0 + 40.0);
    EXPECT_GE (slow, 10);
    EXPECT_NEAR (FramePacer3D::frameIntervalMs(), 80.0, 8.0);

    // However slow, a frame still comes once a second.
    f.framesOver (30, 900.0);
    EXPECT_GE (f.framesOver (120, 900.0), 2);

    // Quick frames again: within three seconds the rate is back to every tick.
    f.framesOver (180, 4.0);
    EXPECT_EQ (f.framesOver (60, 4.0), 60);
}

TEST (DeckPaintRate, ATabSwitchSendsTheRecordWhilePaced)
{
    PacedDeck f (ViewTab::Console);
    f.processor->motor.motorSpeed = 1.0f;
    f.framesOver (30, 120.0);
    ASSERT_GT (FramePacer3D::frameIntervalMs(), 200.0);
    f.processor->setReverbMix (0.8f);
    f.deck->setViewTab (ViewTab::Reverb);
    EXPECT_NEAR (qrv::ui3d::SpringReverb3DViewTestAccess (f.deck->reverbView).reverbMix(), 0.8f, 1.0e-3f) << "the view just shown has its record at once";
}

// One moving part of a view, as a number that grows with the time the view has stepped: a phase
// (unwrapped here; a record moves it by less than half its period) or the logarithm of a level that
// decays at a fixed rate.
struct MovingPart
{
    ViewTab tab;
    const char* name;
    double period;  // the values wrap at this; 0: they do not
    std::function<void (PacedDeck&)> setUp;  // before the deck runs
    std::function<void (PacedDeck&)> start;  // as the measured second begins
    std::function<double (PacedDeck&)> read;
};

// How far the part moves in one second after a second of warming up, with the visible view's records
// (and its timer's steps) every `every` ticks, as the pacer spaces them for frames that take half that
// long; lastStep is what the last record moved it.
double secondOfMotion (const MovingPart& part, int every, double& lastStep)
{
    PacedDeck f (part.tab);
    if (part.setUp)
        part.setUp (f);
    const double frameMs = 0.5 * every * kTickMs;
    for (int i = 0; i < 60; ++i)
        FramePacer3D::framePainted (f.clock.now(), f.clock.now() + frameMs);

    double moved = 0.0, last = part.read (f);
    const auto runSecond = [&]
    {
        for (int tick = 1; tick <= 60; ++tick)
        {
            f.clock.advance (kTickMs);
            const bool due = tick % every == 0;
            EXPECT_EQ (FramePacer3D::mayRequestFrame(), due) << "tick " << tick;
            f.deck->tickAndPushTelemetry();
            f.callTimer();
            if (due)
                FramePacer3D::framePainted (f.clock.now(), f.clock.now() + frameMs);
            const double now = part.read (f);
            const double step = part.period > 0.0 ? std::remainder (now - last, part.period) : now - last;
            moved += step;
            last = now;
            if (due)
                lastStep = step;
        }
    };
    runSecond();  // meters, followers and timers settle
    if (part.start)
        part.start (f);
    moved = 0.0;
    last = part.read (f);
    runSecond();
    return moved;
}

TEST (DeckPaintRate, AnimationsKeepTheirSpeedWhenFramesArePaced)
{
    constexpr double kTwoPi = juce::MathConstants<double>::twoPi;
    const auto motorTurns = [] (PacedDeck& f) { f.processor->motor.motorSpeed = 1.0f; };
    const auto logOf = [] (float level) { return std::log (std::max ((double) level, 1.0e-30)); };
    const MovingPart parts[] = {
        { ViewTab::Console, "signal pulses", kTwoPi, motorTurns, {},
          [] (PacedDeck& f) { return (double) qrv::ui3d::QvConsoleInterior3DViewTestAccess (f.deck->consoleView).outputPulsePhase(); } },
        { ViewTab::Console, "spring swing dying away under a faint signal", 0.0,
          [] (PacedDeck& f)
          {
              f.processor->setReverbEnabled (true);
              f.processor->outputLevel = 0.0005f;
          },
          [] (PacedDeck& f) { qrv::ui3d::QvConsoleInterior3DViewTestAccess (f.deck->consoleView).springExcitation() = 1.0f; },
          [logOf] (PacedDeck& f) { return logOf (qrv::ui3d::QvConsoleInterior3DViewTestAccess (f.deck->consoleView).springExcitation()); } },
        { ViewTab::Tonewheels, "scope trace", qrv::ui3d::GeneratorAnimation::kScopePeriod, motorTurns, {},
          [] (PacedDeck& f) { return qrv::ui3d::TonewheelGenerator3DViewTestAccess (f.deck->tonewheelView).animation().scopeScroll; } },
        { ViewTab::KeyClick, "click peak hold", 0.0, {},
          [] (PacedDeck& f) { qrv::ui3d::KeyClick3DViewTestAccess (f.deck->keyClickView).peakHold() = 1.0f; },
          [logOf] (PacedDeck& f) { return logOf (qrv::ui3d::KeyClick3DViewTestAccess (f.deck->keyClickView).peakHold()); } },
        { ViewTab::Scanner, "tap loom", kTwoPi, motorTurns, {},
          [] (PacedDeck& f) { return (double) qrv::ui3d::ScannerPreamp3DViewTestAccess (f.deck->scannerView).loomPhase(); } },
        { ViewTab::Preamp, "tube pulse", kTwoPi, [] (PacedDeck& f) { f.processor->outputLevel = 0.2f; }, {},
          [] (PacedDeck& f) { return (double) qrv::ui3d::TubePreamp3DViewTestAccess (f.deck->preampView).pulsePhase(); } },
        // A packet runs there and back along its spring: its way out and home again is one period.
        { ViewTab::Reverb, "wave packet", 2.0, {},
          [] (PacedDeck& f) { qrv::ui3d::SpringReverb3DViewTestAccess (f.deck->reverbView).triggerBoingImpulse (1, 0.3f); },
          [] (PacedDeck& f)
          {
              const auto& packet = qrv::ui3d::SpringReverb3DViewTestAccess (f.deck->reverbView).wavePackets()[1][0];
              return (double) (packet.direction > 0.0f ? packet.position : 2.0f - packet.position);
          } },
        { ViewTab::Rotary, "horn", 0.0,
          [] (PacedDeck& f)
          {
              f.processor->setRotaryEnabled (true);
              f.processor->cabinet.hornSpeedHz = 6.7f;
          },
          {}, [] (PacedDeck& f) { return qrv::ui3d::RotaryCabinet3DViewTestAccess (f.deck->rotaryView).state().hornAngle; } },
    };
    // Down to a tenth: past the longest step any view took before it knew about pacing.
    for (const auto& part : parts)
    {
        SCOPED_TRACE (part.name);
        double tickStep = 0.0, pacedStep = 0.0;
        const double full = secondOfMotion (part, 1, tickStep);
        ASSERT_GT (std::abs (tickStep), 0.0) << "the part moves";
        for (int every : { 2, 4, 10 })
            EXPECT_NEAR (secondOfMotion (part, every, pacedStep), full, std::abs (tickStep)) << "records 1/" << every << " of the ticks";
    }
}
} // namespace
