#pragma once

#include "ui3d/core/SoftwareZBuffer3D.h"

#include <juce_graphics/juce_graphics.h>

namespace qrv::ui3d
{
// Where a view's 3D frame and the bar below it lie, and the view's background around them.
struct FrameWithBottomBar
{
    juce::Colour background;
    juce::Rectangle<float> viewport;
    bool hasBar = true;
    juce::Rectangle<float> bar, barControls;  // the bar's ground, and what its controls cover
};

// Paints a frame above a bottom bar. The background is laid only around the frame's surely opaque pixels:
// where the bands gain from it, its outer ring before the frame and the rest beside them. While the workers
// rasterise the frame, the bar is painted around the frame's pixels: nothing else is drawn there after it,
// so those pixels come out as they would in turn. That holds while its controls lie wholly apart from the
// frame (a pill's rim may reach a pixel past its rectangle); the ground's top edge may still reach the
// frame's last rows, and is laid there over the presented frame and what is drawn over it. A bar whose
// controls reach the frame is painted after it.
template <typename Submit, typename OverFrame, typename DrawBar, typename DrawGround>
void paintFrameWithBottomBar (juce::Graphics& g, SoftwareZBuffer3D& zbuffer, const FrameWithBottomBar& layout, Submit&& submit,
                              OverFrame&& overFrame, DrawBar&& drawBar, DrawGround&& drawGround)
{
    const auto framePixels = layout.viewport.toNearestInt();
    const bool backgroundBeside = zbuffer.laysBackgroundsBeside (g);
    {
        juce::Graphics::ScopedSaveState saved (g);
        if (backgroundBeside)
            g.reduceClipRegion (framePixels);
        g.excludeClipRegion (SoftwareZBuffer3D::surelyOpaqueArea (layout.viewport, framePixels));
        g.fillAll (layout.background);
    }
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (framePixels);
        submit();
        zbuffer.startFrame (g);
    }

    const bool barBeside = layout.hasBar && ! layout.barControls.getSmallestIntegerContainer().expanded (1).intersects (framePixels);
    if (backgroundBeside || barBeside)
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.excludeClipRegion (framePixels);
        if (backgroundBeside)
            g.fillAll (layout.background);
        if (barBeside)
            drawBar();
    }
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (framePixels);
        zbuffer.finishAndPresent (g);
        overFrame();
        if (barBeside && layout.bar.getSmallestIntegerContainer().intersects (framePixels))
            drawGround();
    }
    if (layout.hasBar && ! barBeside)
        drawBar();
}
} // namespace qrv::ui3d
