/*
 * Slices the view's bounds into rectangles and derives the font sizes from them. Each piece is cut
 * from what the earlier cuts left, so the order of the cuts decides which control loses space
 * first. The dock's visibility is settled before the bands, because the viewport gets what
 * remains; dock rows, CUTAWAY areas, fonts and z-buffer follow. The results depend on the size,
 * the view mode and the dock choice, so a change in any of them needs another run.
 */
#include "ui3d/views/tonewheel/TonewheelGenerator3DView.h"

#include "ui/controls/ConsoleFonts.h"

#include <algorithm>

// The one place where the generator view's sizes are decided: bands, header controls, dock rows,
// CUTAWAY areas, fonts and the z-buffer size. Painters and hit tests only read the results.
namespace qrv::ui3d
{
namespace
{
using Rect = juce::Rectangle<float>;

// Sizes shrink to nothing instead of turning negative.
Rect shrunk (Rect r, float dx, float dy)
{
    const float w = std::max (r.getWidth() - 2.0f * dx, 0.0f);
    const float h = std::max (r.getHeight() - 2.0f * dy, 0.0f);
    // The origin moves by the full margin even when the size is used up: 6 wide with a margin of 5
    // becomes 0 wide, 5 further right.
    return { r.getX() + dx, r.getY() + dy, w, h };
}

// Equal rectangles cut from the left of the area, a gap between each two.
template <std::size_t N>
void layRow (Rect& area, std::array<Rect, N>& rects, float width, float gap)
{
    for (std::size_t k = 0; k < N; ++k)
    {
        if (k > 0)
            area.removeFromLeft (gap);
        // removeFromLeft clips to the space that is left, so when the widths do not fit, the last
        // rectangles come out narrow or empty instead of running over the edge.
        rects[k] = area.removeFromLeft (width);
    }
}

juce::Font plainFont (float height)
{
    return ConsoleFonts::bold (height).withStyle (juce::Font::plain);
}
} // namespace

void TonewheelGenerator3DView::updateLayoutRects()
{
    auto bounds = getLocalBounds().toFloat();
    float W = bounds.getWidth(), H = bounds.getHeight();
    juce::Point<float> origin { bounds.getX() + 4.0f, bounds.getY() + 3.0f };
    if (! (W >= 16.0f && H >= 16.0f))
    {
        // Before the view has a size it lays out as a typical deck would show it.
        W = 880.0f;
        H = 340.0f;
        origin = { 4.0f, 3.0f };
    }

    const float iw = std::max (W - 8.0f, 0.0f), ih = std::max (H - 6.0f, 0.0f);
    compactLayout = iw < 540.0f || ih < 165.0f;
    // Too small a view hides the dock whatever the user chose, but the choice is kept and counts
    // again once there is room. Without a choice, the dock opens from a height of 310.
    if (H < 190.0f || W < 340.0f)
        dockVisible = false;
    else
        dockVisible = dockUserOverride ? dockUserOpen : H >= 310.0f;

    Rect area { origin.x, origin.y, iw, ih };
    headerRect = area.removeFromTop (compactLayout ? 24.0f : 26.0f);
    area.removeFromTop (2.0f);
    footerRect = area.removeFromBottom (compactLayout ? 18.0f : 20.0f);
    area.removeFromBottom (2.0f);
    dockRect = {};
    if (dockVisible)
    {
        // At 880 by 340, 284 pixels remain between header and footer. The dock takes 0.415 of
        // them, about 118, and after the 2.5 gap the viewport keeps about 164.
        dockRect = area.removeFromBottom (std::clamp (0.415f * area.getHeight(), 88.0f, 184.0f));
        area.removeFromBottom (2.5f);
    }
    viewportRect = area;

    // Header controls, cut from the right, then the two mode tabs.
    auto header = shrunk (headerRect, 2.0f, 1.5f);
    luthierButtonRect = roofButtonRect = {};
    if (H >= 190.0f && W >= 340.0f && header.getWidth() > 160.0f)
    {
        luthierButtonRect = header.removeFromRight (compactLayout ? 62.0f : 88.0f);
        header.removeFromRight (3.0f);
    }
    // CUTAWAY asks for more room before it shows this button, so in a narrow header it gives way
    // to the tabs and compartment arrows.
    if (header.getWidth() > 140.0f && (viewMode != 1 || header.getWidth() > 220.0f))
    {
        roofButtonRect = header.removeFromRight (compactLayout ? 58.0f : 92.0f);
        header.removeFromRight (3.0f);
    }
    nextCompartmentButtonRect = header.removeFromRight (22.0f);
    compartmentLabelRect = header.removeFromRight (compactLayout ? 42.0f : 50.0f);
    prevCompartmentButtonRect = header.removeFromRight (22.0f);
    header.removeFromRight (4.0f);
    // Half of the rest after the 3 pixel gap: 584 gives two tabs of 290.5. In a tight header the
    // first tab claims its 38 pixels and the second gets what is left.
    chassisButtonRect = header.removeFromLeft (std::max (0.5f * (header.getWidth() - 3.0f), 38.0f));
    header.removeFromLeft (3.0f);
    cutawayButtonRect = header;

    // Luthier dock.
    dockTopRowRect = barGraphRect = barOrderButtonRect = loadButtonRect = saveButtonRect = dockStatusRect = {};
    presetButtonRects.fill ({});
    miniSliderRects.fill ({});
    if (dockVisible)
    {
        auto dock = shrunk (dockRect, 5.0f, 3.0f);
        const float dockWidth = dock.getWidth();
        const float row = dock.getHeight() >= 118.0f ? 20.0f : 16.5f;
        dockTopRowRect = dock.removeFromTop (row);
        dock.removeFromTop (2.0f);
        auto bottomRow = dock.removeFromBottom (row);
        dock.removeFromBottom (2.0f);
        // The graph gets all the height between the two rows, which are therefore cut first.
        barGraphRect = dock;

        auto top = dockTopRowRect;
        barOrderButtonRect = top.removeFromLeft (compactLayout ? 88.0f : std::clamp (0.155f * dockWidth, 116.0f, 168.0f));
        top.removeFromLeft (4.0f);
        const float fileWidth = compactLayout ? 46.0f : std::clamp (0.068f * dockWidth, 54.0f, 76.0f);
        saveButtonRect = top.removeFromRight (fileWidth);
        top.removeFromRight (3.5f);
        loadButtonRect = top.removeFromRight (fileWidth);
        top.removeFromRight (4.0f);
        // Four buttons share the width left after three gaps of 3.5, which make up the 10.5.
        const float presetWidth = std::max (0.25f * (top.getWidth() - 10.5f), 28.0f);
        layRow (top, presetButtonRects, presetWidth, 3.5f);

        const float sliderArea = std::min (compactLayout ? 0.64f * dockWidth : std::clamp (0.5f * dockWidth, 320.0f, 560.0f), dockWidth);
        // The gap of 5 shrinks with the free space, so the status width stops at zero when the
        // sliders fill the row.
        dockStatusRect = { bottomRow.getX(), bottomRow.getY(), dockWidth - sliderArea - std::min (dockWidth - sliderArea, 5.0f), row };
        Rect sliders { bottomRow.getRight() - sliderArea, bottomRow.getY(), sliderArea, row };
        const float sliderWidth = std::max (0.25f * (sliderArea - 10.5f), 32.0f);
        layRow (sliders, miniSliderRects, sliderWidth, 3.5f);
    }
    rebuildOrlemFactoryCurve();
    if (! dockVisible)
        factoryCurvePath.clear();

    // CUTAWAY areas, kept current in both modes.
    {
        const float vx = viewportRect.getX(), vy = viewportRect.getY(), vw = viewportRect.getWidth(), vh = viewportRect.getHeight();
        const float strip = std::min (vh < 150.0f ? 18.0f : (compactLayout ? 20.0f : 23.0f), vh);
        // The panel is never wider than the viewport is high. In the 880 by 340 case 23 % of the
        // width would be about 201, but the height holds it to about 164.
        const float panel = std::min ({ compactLayout ? std::clamp (0.25f * vw, 100.0f, 140.0f) : std::clamp (0.23f * vw, 168.0f, 252.0f), vw, vh });
        auto rest = viewportRect;
        auto stripRect = rest.removeFromBottom (strip);
        // The strip has already been cut off, so the panel ends above it and the slots run the
        // full width.
        auto panelRect = rest.removeFromRight (panel);
        cutawaySceneRect = { vx, vy, vw - panel, vh - strip };
        scopeInsetRect = shrunk (panelRect, 4.0f, 4.0f);

        auto inset = shrunk (scopeInsetRect, 6.0f, 4.0f);
        scopeTitleRect = inset.removeFromTop (compactLayout ? 13.0f : 15.0f);
        inset.removeFromTop (2.0f);
        scopePlotRect = inset.removeFromTop ((compactLayout ? 0.52f : 0.58f) * inset.getHeight());
        inset.removeFromTop (3.0f);
        scopeReadoutRect = inset;

        auto slots = shrunk (stripRect, 4.0f, 1.5f);
        const float slotWidth = 0.25f * (slots.getWidth() - 12.0f);
        layRow (slots, slotButtonRects, slotWidth, 4.0f);

        const float sceneW = cutawaySceneRect.getWidth(), sceneH = cutawaySceneRect.getHeight();
        pickupLegendRect = ! compactLayout && sceneH >= 110.0f ? Rect { vx + 8.0f, vy + 5.0f, std::min (sceneW - 16.0f, 198.0f), 18.0f } : Rect {};
        const float cardW = compactLayout ? std::min (sceneW - 10.0f, 184.0f) : std::min (sceneW - 16.0f, 298.0f);
        const float cardH = sceneH < 135.0f || compactLayout ? 23.0f : 31.0f;
        // Anchored to the lower right corner of the scene. In a very narrow scene cardW can fall
        // below zero, so the width is held at zero.
        trimCardRect = { cutawaySceneRect.getRight() - 6.0f - cardW, cutawaySceneRect.getBottom() - 4.0f - cardH, std::max (cardW, 0.0f), cardH };
        auto content = shrunk (trimCardRect, 7.0f, 2.5f);
        trimCardTitleRect = ! compactLayout && trimCardRect.getHeight() >= 28.0f ? content.removeFromTop (12.5f) : Rect {};
        trimSliderRect = shrunk (content, 4.0f, compactLayout ? 4.0f : 2.5f);
        // The slider may be under 9 pixels high, so its hit area reaches 8 further above and below
        // and 6 past each end. Presses past an end give the trim limit.
        trimSliderHitRect = trimSliderRect.expanded (6.0f, 8.0f);
    }

    // Fonts are made here only, never during paint.
    headerButtonFont = ConsoleFonts::bold (std::clamp (0.4f * chassisButtonRect.getHeight(), 8.5f, 11.5f));
    headerArrowFont = ConsoleFonts::bold (std::clamp (0.46f * prevCompartmentButtonRect.getHeight(), 9.5f, 14.0f));
    headerSmallFont = ConsoleFonts::bold (compactLayout ? 9.0f : 9.8f);
    footerFont = ConsoleFonts::bold (9.1f);
    footerSmallFont = ConsoleFonts::bold (compactLayout ? 8.6f : 9.4f);
    tagFont = ConsoleFonts::bold (8.2f);
    stripFont = ConsoleFonts::bold (8.5f);
    selectedTagFont = ConsoleFonts::bold (9.0f);
    hudFont = ConsoleFonts::bold (9.0f);
    hudSmallFont = ConsoleFonts::bold (8.6f);
    scopeTitleFont = ConsoleFonts::bold (compactLayout ? 7.8f : 8.8f);
    scopeSmallFont = plainFont (compactLayout ? 6.8f : 7.6f);
    scopeReadoutFont = ConsoleFonts::bold (compactLayout ? 7.0f : 7.8f);
    slotFont = ConsoleFonts::bold (compactLayout ? 8.2f : 9.0f);
    dockButtonFont = ConsoleFonts::bold (std::clamp (0.46f * dockTopRowRect.getHeight(), 7.8f, 9.8f));
    dockSmallFont = ConsoleFonts::bold (7.6f);
    dockFont = ConsoleFonts::bold (compactLayout ? 8.0f : 8.9f);

    // The buffer matches the area the current mode draws into, which is smaller in CUTAWAY. With a
    // target of 16 pixels or less on a side, the buffer keeps its former size.
    const auto target = viewMode == 1 ? cutawaySceneRect : viewportRect;
    if (target.getWidth() > 16.0f && target.getHeight() > 16.0f)
        zbuffer.prepare ((int) target.getWidth(), (int) target.getHeight(), 2);
}
} // namespace qrv::ui3d
