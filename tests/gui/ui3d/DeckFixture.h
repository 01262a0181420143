#pragma once

#include "gui/GuiTestSupport.h"
#include "processor/PluginProcessor.h"
#include "ui3d/core/FrameClock3D.h"
#include "ui3d/core/OpenLid3DDeckComponent.h"

#include <memory>

namespace qrvtest
{
// The 3D workbench's clock under a test's hand while it lives: time stands until the test moves it.
class ManualFrameClock
{
public:
    explicit ManualFrameClock (double startMs = 1000.0)
    {
        nowMs() = startMs;
        qrv::ui3d::FrameClock3D::setSource ([] { return nowMs(); });
    }
    ~ManualFrameClock() { qrv::ui3d::FrameClock3D::setSource (nullptr); }
    ManualFrameClock (const ManualFrameClock&) = delete;
    ManualFrameClock& operator= (const ManualFrameClock&) = delete;

    void advance (double ms) { nowMs() += ms; }

private:
    static double& nowMs()
    {
        static double now = 0.0;
        return now;
    }
};

// An organ processor and a deck on it, at the size the deck has over the console at 1200 x 540,
// with the clock standing still (the construction tick has run).
struct DeckFixture
{
    using Deck = qrv::ui3d::OpenLid3DDeckComponent;
    using ViewTab = qrv::ui3d::ViewTab;

    static constexpr int kWidth = 1184;
    static constexpr int kHeight = 416;

    DeckFixture()
    {
        deck = std::make_unique<Deck> (*processor);
        deck->setSize (kWidth, kHeight);
    }

    // The next tick after the given pause.
    void tickAfter (double ms)
    {
        clock.advance (ms);
        deck->tickAndPushTelemetry();
    }

    ManualFrameClock clock;
    std::unique_ptr<NewProjectAudioProcessor> processor = std::make_unique<NewProjectAudioProcessor>();
    std::unique_ptr<Deck> deck;
};
} // namespace qrvtest
