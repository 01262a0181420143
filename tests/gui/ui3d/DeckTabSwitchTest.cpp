#include "DeckFixture.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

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
} // namespace
