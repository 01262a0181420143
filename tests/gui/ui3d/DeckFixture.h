#pragma once

#include "gui/GuiTestSupport.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorHarness.h"
#include "gui/ui3d/ManualFrameClock.h"
#include "support/RealtimeGuard.h"
#include "ui3d/deck/OpenLid3DDeckComponent.h"

#include <gtest/gtest.h>

#include <functional>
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

// A deck showing one tab on a processor prepared for playback, for edits that must reach the audio
// thread: setUp runs on the processor first, then a few blocks carry it there before the deck is built.
struct PreparedDeckRun
{
    explicit PreparedDeckRun (DeckFixture::ViewTab tab, const std::function<void (NewProjectAudioProcessor&)>& setUp = {})
    {
        if (setUp)
            setUp (harness.processor());
        harness.render (2048);
        deck = std::make_unique<DeckFixture::Deck> (harness.processor());
        deck->setSize (DeckFixture::kWidth, DeckFixture::kHeight);
        deck->setViewTab (tab);
    }

    NewProjectAudioProcessor& processor() { return harness.processor(); }

    void tick()
    {
        clock.advance (1000.0 / 60.0);
        deck->tickAndPushTelemetry();
    }

    // One block on this thread, checked for heap calls and locks.
    void renderGuardedBlock()
    {
        juce::AudioBuffer<float> buffer (2, harness.blockSize());
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        buffer.clear();
        RealtimeGuard guard;
        processor().processBlock (buffer, midi);
        EXPECT_EQ (guard.heapCalls(), 0);
        EXPECT_EQ (guard.locks(), 0);
    }

    ManualFrameClock clock;
    ProcessorHarness harness;
    std::unique_ptr<DeckFixture::Deck> deck;
};
} // namespace qrvtest
