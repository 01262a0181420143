#include <gtest/gtest.h>

#include "gui/ui3d/TonewheelGeneratorViewSupport.h"

using qrvtest::GeneratorViewFixture;

TEST (TonewheelGeneratorPaint, RendersBothModesAtDeckAndFullSize)
{
    for (auto size : { juce::Point<int> { 1200, 500 }, juce::Point<int> { 1180, 381 } })
    {
        GeneratorViewFixture f (size.x, size.y);
        auto s = f.defaultState();
        s.wheelActivity[45] = 0.8f;
        s.wheelActivity[20] = 0.3f;
        s.wheelUserTrimDb[10] = 6.0f;
        s.wheelUserTrimDb[11] = -12.0f;
        f.view.setState (s);
        f.paint();
        EXPECT_GT (f.view.wheelPickCount, 80u);
        f.view.setViewMode (1);
        f.paint();
        EXPECT_EQ (f.view.wheelPickCount, 4u);
    }
}

TEST (TonewheelGeneratorPaint, RoofModesTagsAndCompactSize)
{
    for (auto size : { juce::Point<int> { 1200, 500 }, juce::Point<int> { 500, 300 } })
    {
        GeneratorViewFixture f (size.x, size.y);
        f.view.setTagsEnabled (true);
        auto s = f.defaultState();
        s.leakageLevel = 0.7f;
        s.wheelActivity[50] = 1.0f;
        f.view.setState (s);
        for (int roof : { 1, 2 })
        {
            f.view.roofMode = roof;
            const auto image = f.paint();
            EXPECT_GT (f.view.compartmentPickCount, 20u);
            EXPECT_TRUE (qrvtest::hasColourIn (image, f.view.viewportRect.toNearestInt(), juce::Colour (0xffffcc66), 20));
        }
    }
}
