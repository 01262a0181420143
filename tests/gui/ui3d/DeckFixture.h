#pragma once

#include "gui/GuiTestSupport.h"
#include "processor/PluginProcessor.h"
#include "gui/ui3d/ManualFrameClock.h"
#include "ui3d/core/OpenLid3DDeckComponent.h"

#include <memory>

namespace qrvtest
{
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
