#include "ui3d/core/FullyCoveredPixels.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using qrv::ui3d::colourAfterFill;
using qrv::ui3d::fullyCoveredPixels;

struct FillCase
{
    const char* what;
    juce::Rectangle<float> area;
    float cornerSize;
};

// The area's fill over an opaque background, with the framework's own rounded rectangle.
juce::Image filledOver (juce::Image::PixelFormat format, juce::Colour background, const FillCase& c, juce::Colour fill)
{
    juce::Image image (format, 64, 48, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);
    g.setColour (fill);
    if (c.cornerSize > 0.0f)
        g.fillRoundedRectangle (c.area, c.cornerSize);
    else
        g.fillRect (c.area);
    return image;
}
} // namespace

// Every pixel said to be fully covered ends as colourAfterFill says, over any background, in pixels with
// and without alpha: an opaque fill's own colour, so a layer below may leave it out, and a translucent
// fill's one blend, so it may be laid at once.
TEST (FullyCoveredPixels, EveryPixelGivenEndsAsTheFillLeavesItOverAnyBackground)
{
    const FillCase cases[] = {
        { "whole-pixel square", { 4.0f, 5.0f, 30.0f, 20.0f }, 0.0f },
        { "fractional square", { 3.3f, 4.7f, 30.4f, 19.45f }, 0.0f },
        { "rounded, fractional", { 2.6f, 3.2f, 40.1f, 30.9f }, 4.0f },
        { "large corner", { 5.5f, 6.25f, 50.0f, 36.0f }, 12.5f },
        { "thin strip", { 1.2f, 40.1f, 60.0f, 4.2f }, 1.0f },
    };
    const juce::Colour fills[] = { juce::Colour (0xff3a2b1c), juce::Colour (0xff1b140f).withAlpha (0.72f), juce::Colour (0x30ffb84d) };
    const juce::Colour backgrounds[] = { juce::Colour (0xff000000), juce::Colour (0xffffffff), juce::Colour (0xff100b08) };
    EXPECT_EQ (colourAfterFill (backgrounds[2], fills[0]), fills[0]);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto covered = fullyCoveredPixels (c.area, c.cornerSize);
        ASSERT_FALSE (covered.isEmpty());
        ASSERT_TRUE (c.area.getSmallestIntegerContainer().contains (covered));
        for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
            for (const auto fill : fills)
                for (const auto background : backgrounds)
                {
                    const auto image = filledOver (format, background, c, fill);
                    const auto expected = colourAfterFill (background, fill);
                    for (int y = covered.getY(); y < covered.getBottom(); ++y)
                        for (int x = covered.getX(); x < covered.getRight(); ++x)
                            ASSERT_EQ (image.getPixelAt (x, y), expected) << x << ", " << y << " fill " << fill.toString();
                }
    }
}

TEST (FullyCoveredPixels, NoPixelsForAnAreaWithoutAWholeOneInsideOrNotFinite)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (fullyCoveredPixels ({ 3.2f, 4.0f, 1.5f, 10.0f }, 0.0f).isEmpty());
    EXPECT_TRUE (fullyCoveredPixels ({ 0.0f, 0.0f, 10.0f, 10.0f }, 5.0f).isEmpty());
    EXPECT_TRUE (fullyCoveredPixels ({ nan, 0.0f, 10.0f, 10.0f }, 0.0f).isEmpty());
    EXPECT_TRUE (fullyCoveredPixels ({ 0.0f, 0.0f, 10.0f, 10.0f }, nan).isEmpty());
    EXPECT_EQ (fullyCoveredPixels ({ 0.5f, 0.5f, 10.0f, 10.0f }, 0.0f), juce::Rectangle<int> (1, 1, 9, 9));
}
