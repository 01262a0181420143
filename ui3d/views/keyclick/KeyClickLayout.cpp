/*
 * Turns the view's width and height into the rectangles, fonts and depth buffer size that drawing
 * reads later. One pass fixes the scale, then the two bars, then the scene between them, then
 * splits an inset off the scene and packs the buttons into what width is left. Each step uses the
 * results of the one before, so the order matters, and the scale is also kept in uiScale for the
 * callout tags.
 */
#include "ui3d/views/keyclick/KeyClick3DView.h"

#include <algorithm>
#include <cmath>

#include "ui/controls/ConsoleFonts.h"

// Where the bars, the inset, the buttons and the 3D viewport stand for the view's size; every size
// scales with one layout factor.
namespace qrv::ui3d
{
namespace
{
constexpr float kMinLaidOutSide = 9.0f;
constexpr float kTopBarMinHeight = 210.0f;
constexpr float kFullBottomBarMinHeight = 170.0f;
constexpr float kInsetMinWidth = 540.0f;
constexpr float kInsetMinSceneHeight = 80.0f;
constexpr float kCharacterPresetsMinWidth = 640.0f;
constexpr int kSupersample = 2;

// Buttons laid left to right while they fit; the last of a group moves the cursor by its width alone.
template <size_t N>
void layButtonRow (std::array<juce::Rectangle<float>, N>& rects, float width, float y, float height, float gap, float limit,
                   float& cursor)
{
    // A button that doesn't fit leaves the cursor alone, so the later ones of equal width fail
    // too. Their rectangles aren't written, so the caller must clear them first.
    for (size_t k = 0; k < N; ++k)
    {
        if (cursor + width > limit)
            continue;
        rects[k] = { cursor, y, width, height };
        cursor += width + (k + 1 < N ? gap : 0.0f);
    }
}
} // namespace

void KeyClick3DView::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    if (W < kMinLaidOutSide || H < kMinLaidOutSide)
        return;

    // A view of 1000 by 430 gives a scale of 1, a top bar of 27, a bottom bar of 29 and 374 for
    // the scene.
    const auto s = uiScale = std::clamp (std::min (W / 1000.0f, H / 430.0f), 0.8f, 1.32f);
    const auto tb = H >= kTopBarMinHeight ? std::clamp (27.0f * s, 25.0f, 32.0f) : 0.0f;
    const auto bb = H >= kFullBottomBarMinHeight ? std::clamp (29.0f * s, 26.0f, 34.0f) : 22.0f;
    const auto pad = std::max (11.0f * s, 10.0f);
    const auto gap = std::max (5.0f * s, 4.0f);

    topBarRect = { 0.0f, 0.0f, W, tb };
    bottomBarRect = { 0.0f, H - bb, W, bb };
    sceneRect = { 0.0f, tb, W, std::max (H - tb - bb, 16.0f) };

    insetRect = {};
    viewportRect = sceneRect;
    // The inset needs both width and height; without it the viewport keeps the full scene. At
    // width 1000 the viewport ends at 755 and the inset starts at 759.
    if (W >= kInsetMinWidth && sceneRect.getHeight() >= kInsetMinSceneHeight)
    {
        const auto iw = std::clamp (0.235f * W, 184.0f, 246.0f);
        insetRect = { W - iw - 6.0f, tb + 5.0f, iw, std::max (sceneRect.getHeight() - 10.0f, 40.0f) };
        viewportRect = { 0.0f, tb, std::max (W - iw - 10.0f, 40.0f), sceneRect.getHeight() };
    }

    cameraPresetRects.fill ({});
    characterPresetRects.fill ({});
    testButtonRect = statusPillRect = {};
    if (tb > 0.0f)
    {
        const auto y = 3.5f * s;
        const auto bh = std::max (tb - 7.0f * s, 16.0f);
        const auto limit = W - pad;
        auto nextX = pad;
        layButtonRow (cameraPresetRects, std::clamp (0.094f * W, 64.0f, 108.0f), y, bh, gap, limit, nextX);
        nextX += 1.6f * gap;
        if (W >= kCharacterPresetsMinWidth)
        {
            layButtonRow (characterPresetRects, std::clamp (0.066f * W, 50.0f, 78.0f), y, bh, gap, limit, nextX);
            nextX += 1.6f * gap;
        }
        const auto rem = limit - nextX;
        if (rem >= 120.0f)
        {
            // With 320 or more left, the button takes 46 percent up to 178, which leaves the pill
            // its minimum of 145. With less, the button comes first and the pill stays empty.
            const auto tw = rem >= 320.0f ? std::min (0.46f * rem, 178.0f) : std::min (rem, 178.0f);
            testButtonRect = { limit - tw, y, tw, bh };
            const auto pillRight = limit - tw - 1.3f * gap;
            if (pillRight - nextX >= 145.0f)
            {
                const auto pw = std::min (pillRight - nextX, 236.0f);
                statusPillRect = { pillRight - pw, y, pw, bh };
            }
        }
    }

    const auto bw = (std::max (W - 2.0f * pad, 80.0f) - 4.0f * gap) / 5.0f;
    for (int k = 0; k < 5; ++k)
        barRects[(size_t) k] = { pad + (float) k * (bw + gap), H - bb + 4.0f * s, bw, std::max (bb - 8.0f * s, 16.0f) };

    barFont = ConsoleFonts::bold (std::clamp (8.6f * s, 7.8f, 10.8f));
    buttonFont = ConsoleFonts::bold (std::clamp (7.6f * s, 7.0f, 9.4f));
    insetFont = ConsoleFonts::bold (std::clamp (6.8f * s, 6.3f, 8.2f));
    tagFont = ConsoleFonts::bold (std::clamp (8.0f * s, 7.2f, 9.8f));

    // Comes last because the buffer follows the viewport after the inset has been taken off.
    zbuffer.prepare ((int) std::lround (viewportRect.getWidth()), (int) std::lround (viewportRect.getHeight()), kSupersample);
}
} // namespace qrv::ui3d
