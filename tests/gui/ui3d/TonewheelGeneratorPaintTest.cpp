/*
 * Renders the whole view to an image in its different modes, roof settings and sizes. Each test
 * puts a state in, adjusts the look through the test access object, paints, and then inspects the
 * image or the pick lists that painting leaves behind. The picks are therefore meaningful only
 * after a paint.
 */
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
        EXPECT_GT (f.inside.wheelPickCount(), 80u);
        f.inside.setViewMode (1);
        f.paint();
        // The cutaway has one pick for each of four wheels. A count that stayed above 80 would
        // mean picks of the chassis frame had survived into this one.
        EXPECT_EQ (f.inside.wheelPickCount(), 4u);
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
            // The roof mode is written straight into the view, so the next paint has to take it up
            // without a new setState.
            f.inside.roofMode() = roof;
            const auto image = f.paint();
            EXPECT_GT (f.inside.compartmentPickCount(), 20u);
            EXPECT_TRUE (qrvtest::hasColourIn (image, f.inside.viewportRect().toNearestInt(), juce::Colour (0xffffcc66), 20));
        }
    }
}

// The backgrounds are laid only around the 3D frame, which replaces every pixel it covers: no look
// and no size may leave a pixel of what lay under the view showing.
TEST (TonewheelGeneratorPaint, NoPixelIsLeftUnpaintedInAnyLook)
{
    const struct
    {
        const char* name;
        int viewMode, roofMode;
        bool dockOpen;
    } looks[] = { { "chassis, dock open", 0, 0, true }, { "chassis, dock closed", 0, 0, false },
                  { "chassis, x-ray", 0, 2, true }, { "cutaway", 1, 0, true } };
    const juce::Colour underneath (0xffff00ff);

    for (auto size : { juce::Point<int> { 1180, 381 }, juce::Point<int> { 1200, 500 }, juce::Point<int> { 777, 433 } })
        for (const auto& look : looks)
        {
            SCOPED_TRACE (juce::String (look.name) + " at " + size.toString());
            GeneratorViewFixture f (size.x, size.y);
            auto s = f.defaultState();
            s.wheelActivity.fill (0.7f);
            f.view.setState (s);
            f.inside.roofMode() = look.roofMode;
            // These writes bypass the dock button and its relayout, so updateLayoutRects must run
            // before rendering or the old dock rectangles would be drawn.
            f.inside.dockUserOverride() = true;
            f.inside.dockUserOpen() = look.dockOpen;
            f.inside.setViewMode (look.viewMode);
            f.inside.updateLayoutRects();

            // Magenta lies under the view and is counted with zero tolerance, so one untouched
            // pixel fails the test.
            const auto image = qrvtest::render (f.view, underneath);
            EXPECT_EQ (qrvtest::countPixelsNear (image, image.getBounds(), underneath, 0), 0);
        }
}
