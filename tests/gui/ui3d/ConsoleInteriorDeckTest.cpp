/*
 * Tests the console view inside its deck: double clicks on its assemblies, the organ state handed
 * over on a tick, and the audio thread while the view paints. Each test builds its own deck, acts
 * on the deck or its processor, ticks, and then checks the result. Hit testing answers from the
 * painted frame, so a render has to come before any search for a module.
 */
#include "ConsoleInteriorTestAccess.h"
#include "DeckFixture.h"

#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

using namespace qrvtest;

namespace
{
using ViewTab = qrv::ui3d::ViewTab;
using ConsoleAccess = qrv::ui3d::QvConsoleInterior3DViewTestAccess;

// The first pixel, on a 4-pixel grid from the top left, where the painted frame answers module.
std::optional<juce::Point<float>> pixelOfModule (qrv::ui3d::QvConsoleInterior3DView& view, int module)
{
    const ConsoleAccess inside (view);
    // An empty result means that no sampled point answered: the grid can step over an area less
    // than 4 pixels wide or high.
    for (int y = 2; y < view.getHeight(); y += 4)
        for (int x = 2; x < view.getWidth(); x += 4)
            if (inside.hitTestAssembly ({ (float) x, (float) y }) == module)
                return juce::Point<float> ((float) x, (float) y);
    return std::nullopt;
}
} // namespace

TEST (ConsoleInteriorDeck, DoubleClickingEachAssemblyOpensItsTab)
{
    DeckFixture f;
    auto& deck = *f.deck;
    auto& view = deck.consoleView;
    ASSERT_EQ (view.getWidth(), 1180);
    ASSERT_EQ (view.getHeight(), 381);
    f.tickAfter (1000.0 / 60.0);
    render (deck);

    const std::pair<int, ViewTab> modules[] = {
        { 1, ViewTab::Tonewheels }, { 2, ViewTab::Scanner }, { 3, ViewTab::Preamp },
        { 4, ViewTab::Reverb },     { 5, ViewTab::Rotary },  { 6, ViewTab::KeyClick },
    };
    for (const auto& [module, tab] : modules)
    {
        const auto pixel = pixelOfModule (view, module);
        ASSERT_TRUE (pixel.has_value()) << "module " << module << " answers nowhere";
        MouseDriver mouse (view);
        mouse.doubleClick (*pixel);
        EXPECT_EQ (deck.activeTab, tab) << "module " << module << " at " << pixel->toString();
        deck.setViewTab (ViewTab::Console);
        // The next module is looked up in the painted frame, so the console has to be painted
        // again once it is back.
        render (deck);
    }
}

TEST (ConsoleInteriorDeck, TheDeckFeedsTheViewTheOrgansState)
{
    DeckFixture f;
    f.processor->motor.motorSpeed.store (1.0f);
    f.tickAfter (1000.0 / 60.0);
    const auto& shown = ConsoleAccess (f.deck->consoleView).currentState();
    EXPECT_TRUE (shown.motorRunning);
    EXPECT_EQ (shown.motorSpeed, 1.0f);
    EXPECT_EQ (shown.shaftPhase, f.deck->shaftPhase);
    f.tickAfter (50.0);
    EXPECT_NEAR (shown.shaftPhase, f.deck->shaftPhase, 1e-9) << "the drawn shaft is the deck's";
}

TEST (ConsoleInteriorDeck, TheAudioThreadStaysRealtimeWhileTheViewPaints)
{
    DeckFixture f;
    auto& processor = *f.processor;
    constexpr int blockSize = 512;
    processor.setRateAndBufferSizeDetails (48000.0, blockSize);
    processor.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    juce::Image image (juce::Image::ARGB, f.deck->getWidth(), f.deck->getHeight(), true);
    juce::Graphics g (image);
    // Forty blocks of 512 samples at 48 kHz are about 427 ms of audio. The note-on reaches the
    // first block alone, since midi is cleared after it.
    for (int block = 0; block < 40; ++block)
    {
        buffer.clear();
        {
            // The guard's scope ends before the tick and the paint, whose own heap calls must not
            // count against processBlock.
            RealtimeGuard guard;
            processor.processBlock (buffer, midi);
            EXPECT_EQ (guard.heapCalls(), 0) << "block " << block;
            EXPECT_EQ (guard.locks(), 0) << "block " << block;
        }
        midi.clear();
        f.tickAfter (1000.0 / 60.0);
        f.deck->paintEntireComponent (g, true);
    }
    processor.releaseResources();
}
