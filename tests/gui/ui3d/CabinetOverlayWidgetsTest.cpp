/*
 * Checks the pills, parameter bars and callout badges drawn over the cabinet views, in the reverb
 * and the rotary style. Each widget is painted alone on an opaque black canvas, and the test then
 * looks for a colour in a small region or counts the pixels that changed. Expected colours are
 * worked out by laying the translucent fill over what lies beneath it, with the alphas read from
 * the style. Badge geometry is tested separately through the layout result, without painting.
 */
#include "gui/GuiTestSupport.h"
#include "ui/controls/ConsoleFonts.h"
#include "ui3d/views/CabinetOverlayWidgets.h"

#include <gtest/gtest.h>

#include <cmath>

using qrv::ui3d::CabinetOverlayWidgets;
using qrv::ui3d::CabinetWidgetStyle;
using qrv::ui3d::ProjectedAnchor;

namespace
{
const juce::Colour kCanvas { 0xff000000 };

// The maximum badge width is written out here instead of being read from the style, so a changed
// limit in a style makes the width test fail.
struct StyleCase
{
    const char* name;
    const CabinetWidgetStyle* style;
    float maxBadgeWidth;
};

const StyleCase kStyles[] { { "reverb", &qrv::ui3d::kReverbWidgetStyle, 172.0f },
                            { "rotary", &qrv::ui3d::kRotaryWidgetStyle, 158.0f } };

// A widget drawn alone on a black canvas.
template <typename Draw>
juce::Image drawOnCanvas (int w, int h, Draw&& draw)
{
    // The canvas is filled opaque before drawing, so a translucent widget leaves its blend with
    // black in the pixels, which is what the expected colours are computed from.
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (kCanvas);
    draw (g);
    return image;
}

int nonCanvasPixels (const juce::Image& image)
{
    // The tolerance is 0, so even a faint antialiased trace counts as drawn.
    return image.getWidth() * image.getHeight() - qrvtest::countPixelsNear (image, image.getBounds(), kCanvas, 0);
}

// Gives the colour left when top is painted on bottom: a red of 255 at alpha 0.65 over black comes
// out near 166.
juce::Colour over (juce::Colour top, juce::Colour bottom) { return bottom.overlaidWith (top); }
} // namespace

TEST (CabinetOverlayWidgets, PillLooksFollowActiveAndTintedFlagsInBothStyles)
{
    const juce::Colour accent (0xff42f0c8);
    for (const auto& c : kStyles)
    {
        SCOPED_TRACE (c.name);
        const CabinetOverlayWidgets widgets (*c.style);
        const juce::Rectangle<float> bounds (10, 10, 80, 26);
        // A spot left of the caption, inside the fill, away from the rounded outline.
        const juce::Rectangle<int> probe (15, 20, 4, 6);

        // The caption is empty so that no glyph can fall into the probe area.
        auto pill = [&] (bool active, bool tinted, juce::Colour pillAccent) {
            return drawOnCanvas (100, 46, [&] (juce::Graphics& g) {
                widgets.drawPillButton (g, ConsoleFonts::bold (8.9f), bounds, "", active, pillAccent, tinted);
            });
        };

        // A plain pill is brown whatever its accent.
        for (auto anyAccent : { accent, juce::Colour (0xffff0000), juce::Colour (0xff0000ff) })
        {
            const auto plain = pill (false, false, anyAccent);
            // All 24 pixels of the 4 x 6 probe must match, so a tint from the accent in any part
            // of it fails. The active and tinted checks below ask for one matching pixel.
            EXPECT_EQ (qrvtest::countPixelsNear (plain, probe, juce::Colour (0xff231810), 2), probe.getWidth() * probe.getHeight());
            // The outline is thin and blends with its surroundings, hence the wide tolerance of 40
            // in the top 3 px strip.
            EXPECT_TRUE (qrvtest::hasColourIn (plain, { 10, 10, 80, 3 }, juce::Colour (0xff6e4c2b), 40));
        }

        const auto active = pill (true, false, accent);
        EXPECT_TRUE (qrvtest::hasColourIn (active, probe, over (accent.withAlpha (c.style->pillActiveFillAlpha), kCanvas), 3));
        const auto tinted = pill (false, true, accent);
        EXPECT_TRUE (qrvtest::hasColourIn (tinted, probe, over (accent.withAlpha (c.style->pillTintedFillAlpha), kCanvas), 3));
    }
}

TEST (CabinetOverlayWidgets, PillCaptionColourShowsWhetherItIsLit)
{
    const CabinetOverlayWidgets widgets (qrv::ui3d::kReverbWidgetStyle);
    auto pill = [&] (bool lit) {
        return drawOnCanvas (120, 40, [&] (juce::Graphics& g) {
            // The accent is dark, so the lit pill's own fill cannot be mistaken for the pale
            // caption. The broad strokes of a bold M leave pixels in the full text colour.
            widgets.drawPillButton (g, ConsoleFonts::bold (14.0f), { 5, 5, 110, 30 }, "MMMM", lit, juce::Colour (0xff202020), false);
        });
    };
    EXPECT_TRUE (qrvtest::hasColourIn (pill (true), { 30, 10, 60, 20 }, juce::Colour (0xfffff6e0), 12));
    EXPECT_TRUE (qrvtest::hasColourIn (pill (false), { 30, 10, 60, 20 }, juce::Colour (0xffbda992), 12));
}

TEST (CabinetOverlayWidgets, BarFillFollowsTheValueAndSkipsSlivers)
{
    const juce::Colour low (0xffff0000), high (0xff0000ff);
    struct Case
    {
        float value;
        bool filled;
    };
    // 0.01 of a bar 190 px wide is less than 2 px and is left out as a sliver. Values that are not
    // finite count as zero, so positive infinity gives an empty bar and not a full one.
    const Case cases[] { { 0.5f, true }, { 1.0f, true },        { 0.01f, false }, { 0.005f, false },
                         { -0.3f, false }, { NAN, false }, { INFINITY, false }, { -INFINITY, false } };

    for (const auto& c : kStyles)
    {
        const CabinetOverlayWidgets widgets (*c.style);
        for (const auto& k : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " value " + juce::String (k.value));
            const auto image = drawOnCanvas (200, 30, [&] (juce::Graphics& g) {
                widgets.drawMiniParamBar (g, ConsoleFonts::bold (8.4f), { 5, 5, 190, 20 }, "", k.value, low, high);
            });
            // The finite check comes first because limiting a NaN would not give a usable number.
            // The same v then chooses the expected colour between low and high.
            const float v = std::isfinite (k.value) ? juce::jlimit (0.0f, 1.0f, k.value) : 0.0f;
            const auto fillColour = over (low.interpolatedWith (high, v).withAlpha (c.style->barFillAlpha),
                                          juce::Colour (c.style->barBackground));
            EXPECT_EQ (qrvtest::hasColourIn (image, { 8, 10, 150, 10 }, fillColour, 3), k.filled);
            // The bar spans x = 5 to 195 with its middle at 100. Below one half the fill ends
            // before that, so the strip from 110 to 180 must show the bare background.
            if (v < 0.5f)
            {
                EXPECT_TRUE (qrvtest::hasColourIn (image, { 110, 10, 70, 10 }, juce::Colour (c.style->barBackground), 1));
            }
        }
    }
}

TEST (CabinetOverlayWidgets, BarTooSmallDrawsNothing)
{
    const CabinetOverlayWidgets widgets (qrv::ui3d::kReverbWidgetStyle);
    // Each rectangle is too small in one direction, 8 px wide or 6 px high. The caption and the
    // value of 0.7 would leave pixels if either limit were missed.
    for (auto bounds : { juce::Rectangle<float> (2, 2, 8, 20), juce::Rectangle<float> (2, 2, 60, 6) })
    {
        const auto image = drawOnCanvas (70, 30, [&] (juce::Graphics& g) {
            widgets.drawMiniParamBar (g, ConsoleFonts::bold (8.4f), bounds, "MIX", 0.7f, juce::Colours::red, juce::Colours::blue);
        });
        EXPECT_EQ (nonCanvasPixels (image), 0);
    }
}

TEST (CabinetOverlayWidgets, BarCaptionSitsByTheStyleAlignment)
{
    // The reverb style starts the caption at the left inset; the rotary style centres it.
    auto captionLeft = [] (const CabinetWidgetStyle& style) {
        const CabinetOverlayWidgets widgets (style);
        const auto image = drawOnCanvas (200, 30, [&] (juce::Graphics& g) {
            // A value of 0 and two dark bar colours keep the fill away from the pale caption, so
            // the first pale column found belongs to the text.
            widgets.drawMiniParamBar (g, ConsoleFonts::bold (10.0f), { 0, 0, 200, 30 }, "MIX", 0.0f, juce::Colour (0xff101010),
                                      juce::Colour (0xff101010));
        });
        for (int x = 3; x < 197; ++x)
            if (qrvtest::hasColourIn (image, { x, 5, 1, 20 }, juce::Colour (0xfffff3dc), 40))
                return x;
        // No caption found: -1 fails the lower bound for both styles below.
        return -1;
    };
    const int reverbLeft = captionLeft (qrv::ui3d::kReverbWidgetStyle);
    const int rotaryLeft = captionLeft (qrv::ui3d::kRotaryWidgetStyle);
    EXPECT_GE (reverbLeft, 6);
    EXPECT_LE (reverbLeft, 9);
    // The bar is 200 px wide, so a centred caption starts a little to the left of x = 100.
    EXPECT_GT (rotaryLeft, 80);
    EXPECT_LT (rotaryLeft, 100);
}

TEST (CabinetOverlayWidgets, BadgeWidthGrowsWithTheCaptionUpToTheStyleMaximum)
{
    const juce::Rectangle<float> viewport (0, 0, 1200, 446);
    for (const auto& c : kStyles)
    {
        SCOPED_TRACE (c.name);
        const CabinetOverlayWidgets widgets (*c.style);
        const ProjectedAnchor anchor { { 300, 200 }, 4.0f };
        // 40 characters reach the cap and 10 stay on the linear rule, 12 px plus a fixed width per
        // character. The viewport is 1200 px wide so that its limits play no part.
        EXPECT_FLOAT_EQ (widgets.layoutCalloutBadge (viewport, anchor, 10, 10, 40).badge.getWidth(), c.maxBadgeWidth);
        EXPECT_FLOAT_EQ (widgets.layoutCalloutBadge (viewport, anchor, 10, 10, 10).badge.getWidth(),
                         12.0f + c.style->badgeWidthPerCharacter * 10.0f);
        EXPECT_FLOAT_EQ (widgets.layoutCalloutBadge (viewport, anchor, 10, 10, 10).badge.getHeight(), 14.5f);
    }
}

TEST (CabinetOverlayWidgets, BadgeIsLimitedToTheViewportWithTheNearEdgesWinning)
{
    const CabinetOverlayWidgets widgets (qrv::ui3d::kReverbWidgetStyle);
    const ProjectedAnchor anchor { { 380, 100 }, 3.0f };

    // Pushed past the right edge: slides back to 4 px inside.
    auto pushed = widgets.layoutCalloutBadge ({ 0, 0, 400, 300 }, anchor, 60, -8, 10);
    // The badge's top left corner starts at the anchor plus the offset, here (440, 92). The right
    // limit is 400 - 4 = 396, so x changes and y stays at 92.
    EXPECT_FLOAT_EQ (pushed.badge.getRight(), 396.0f);
    EXPECT_FLOAT_EQ (pushed.badge.getY(), 92.0f);
    // The leader ends on the badge edge nearest the anchor.
    EXPECT_FLOAT_EQ (pushed.leaderEnd.x, 380.0f);
    // After the slide the anchor lies within the badge, whose height runs from 92 to 106.5. The
    // nearest point is then the anchor itself and the leader has no length.
    EXPECT_FLOAT_EQ (pushed.leaderEnd.y, 100.0f);

    // Viewport narrower than the badge: the left limit wins.
    auto narrow = widgets.layoutCalloutBadge ({ 20, 0, 100, 300 }, { { 60, 100 }, 3.0f }, 30, 0, 40);
    // The 40 character badge is 172 px wide. Holding its right edge at 116 would put x at -56, and
    // the left limit of 20 + 4 = 24 overrides that.
    EXPECT_FLOAT_EQ (narrow.badge.getX(), 24.0f);

    // Above the top and below the bottom.
    EXPECT_FLOAT_EQ (widgets.layoutCalloutBadge ({ 0, 0, 400, 300 }, { { 200, 10 }, 3.0f }, 0, -40, 5).badge.getY(), 4.0f);
    // The wanted top is 290 + 20 = 310, which would put the bottom at 324.5; it is moved up to 300
    // - 4.
    EXPECT_FLOAT_EQ (widgets.layoutCalloutBadge ({ 0, 0, 400, 300 }, { { 200, 290 }, 3.0f }, 0, 20, 5).badge.getBottom(), 296.0f);

    // Left of the badge, the leader meets its left edge; below it, its bottom edge.
    auto right = widgets.layoutCalloutBadge ({ 0, 0, 400, 300 }, { { 100, 100 }, 3.0f }, 40, -40, 5);
    EXPECT_FLOAT_EQ (right.leaderEnd.x, 140.0f);
    // The badge starts at (140, 60) and is 14.5 px high, so its corner nearest to the anchor at
    // (100, 100) is (140, 74.5).
    EXPECT_FLOAT_EQ (right.leaderEnd.y, 74.5f);
}

TEST (CabinetOverlayWidgets, BadgeNeedsAnAnchorInsideTheMarginAndBeyondTheDepthLimit)
{
    const juce::Rectangle<float> viewport (0, 0, 300, 200);
    for (const auto& c : kStyles)
    {
        SCOPED_TRACE (c.name);
        const CabinetOverlayWidgets widgets (*c.style);
        struct Case
        {
            ProjectedAnchor anchor;
            bool drawn;
        };
        // The limit is read from the style so that the two cases around it stay on the boundary in
        // both styles.
        const float limit = c.style->badgeDepthLimit;
        // The margin is 6 px and half open: 6 is accepted on the left and top, while 300 - 6 = 294
        // and 200 - 6 = 194 are already outside. A NaN position or depth must be refused too.
        const Case cases[] {
            { { { 150, 100 }, 2.0f }, true },
            { { { 6, 6 }, 2.0f }, true },           // left and top margins are inclusive
            { { { 5.9f, 100 }, 2.0f }, false },
            { { { 294, 100 }, 2.0f }, false },
            { { { 150, 194 }, 2.0f }, false },
            { { { 150, 100 }, limit }, false },     // at the depth limit
            { { { 150, 100 }, limit + 0.01f }, true },
            { { { NAN, 100 }, 2.0f }, false },
            { { { 150, 100 }, NAN }, false },
        };
        for (const auto& k : cases)
        {
            SCOPED_TRACE (juce::String (k.anchor.screen.x) + "," + juce::String (k.anchor.screen.y) + " depth "
                          + juce::String (k.anchor.depth));
            const auto image = drawOnCanvas (300, 200, [&] (juce::Graphics& g) {
                widgets.drawCalloutBadge (g, ConsoleFonts::bold (7.4f), viewport, k.anchor, 20, -10, "NODE", juce::Colour (0xffffcf68));
            });
            // A refused anchor leaves the canvas untouched, so dot, leader and box must all be
            // missing together.
            EXPECT_EQ (nonCanvasPixels (image) > 0, k.drawn);
        }
    }
}

TEST (CabinetOverlayWidgets, BadgeDrawsDotLeaderAndFilledBox)
{
    const CabinetOverlayWidgets widgets (qrv::ui3d::kReverbWidgetStyle);
    const juce::Colour accent (0xffff8538);
    const auto image = drawOnCanvas (300, 200, [&] (juce::Graphics& g) {
        widgets.drawCalloutBadge (g, ConsoleFonts::bold (7.4f), { 0, 0, 300, 200 }, { { 100, 100 }, 3.0f }, 60, -30, "DRIVE",
                                  accent);
    });
    EXPECT_TRUE (qrvtest::hasColourIn (image, { 99, 99, 3, 3 }, over (accent.withAlpha (0.65f), kCanvas), 10));
    // The box starts at (160, 70). Rows 71 and 72 lie just inside its top edge, where the fill is
    // sampled.
    EXPECT_TRUE (qrvtest::hasColourIn (image, { 170, 71, 20, 2 }, over (juce::Colour (0xd8140e0a), kCanvas), 2));
    // The leader runs from (100, 100) to the box corner (160, 84.5) and passes x = 125 near y =
    // 93.5, so this region holds it without touching the dot or the box. A thin slanted line is
    // blended, hence the tolerance of 40.
    EXPECT_TRUE (qrvtest::hasColourIn (image, { 125, 75, 10, 25 }, over (accent.withAlpha (0.65f), kCanvas), 40));
}
