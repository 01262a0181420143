/*
 * Paints pill buttons, parameter bars, callout badges and part tags with juce::Graphics, taking
 * sizes and alphas from a style record and the fixed colours from constants here. A callout passes
 * through three stages: the camera overload projects a world anchor, layoutCalloutBadge decides
 * whether and where the badge lands, and drawCalloutBadge paints that result. Layout needs no
 * graphics context, so it can be computed without drawing. Tags arrive already projected and are
 * sorted by depth before they are painted.
 */
#include "ui3d/views/CabinetOverlayWidgets.h"

#include "ui3d/core/FiniteValues.h"

#include <algorithm>
#include <cmath>

namespace qrv::ui3d
{
// The values are positional and must follow the field order of CabinetWidgetStyle; a field
// inserted there shifts the later ones in both records. With 5.1 pixels per character, badges
// reach the 172 pixel cap from 32 characters on.
const CabinetWidgetStyle kReverbWidgetStyle {
    3.5f, 0.25f, 0.13f, 0.85f, 1.15f,
    0xff191410, 3.5f, 3.0f, 0.45f, 0.78f, 0.9f,
    6.0f, 12.0f, juce::Justification::centredLeft,
    0.18f, 5.1f, 172.0f,
};

// The caption inset of 5 and width reduction of 10 leave 5 pixels free on either side, which keeps
// the centred caption in the middle of the bar. Badges reach the 158 pixel cap from 29 characters
// on.
const CabinetWidgetStyle kRotaryWidgetStyle {
    4.0f, 0.24f, 0.12f, 0.95f, 1.2f,
    0xff1d140e, 4.0f, 3.2f, 0.38f, 0.75f, 1.0f,
    5.0f, 10.0f, juce::Justification::centred,
    0.16f, 5.2f, 158.0f,
};

namespace
{
const juce::Colour kPillPlainFill { 0xff231810 };
const juce::Colour kPillPlainOutline { 0xff6e4c2b };
const juce::Colour kPillLitCaption { 0xfffff6e0 };
const juce::Colour kPillPlainCaption { 0xffbda992 };
constexpr float kPillTintedOutlineAlpha = 0.82f;

const juce::Colour kBarCaption { 0xfffff3dc };
constexpr float kBarMinWidth = 8.0f;
constexpr float kBarMinHeight = 6.0f;
constexpr float kBarMinFillWidth = 1.5f;

constexpr float kBadgeHeight = 14.5f;
constexpr float kBadgeCornerRadius = 3.2f;
const juce::Colour kBadgeFill { 0xd8140e0a };
constexpr float kBadgeOutlineAlpha = 0.85f;
constexpr float kBadgeOutlineThickness = 0.9f;
const juce::Colour kBadgeCaption { 0xfffff3dc };
constexpr float kLeaderAlpha = 0.65f;
constexpr float kLeaderWidth = 1.0f;
constexpr float kAnchorDotDiameter = 4.4f;
constexpr float kViewportMargin = 6.0f;
constexpr float kBadgeMargin = 4.0f;
constexpr float kBadgeCaptionInset = 4.0f;
} // namespace

void CabinetOverlayWidgets::drawPillButton (juce::Graphics& g, const juce::Font& font, juce::Rectangle<float> bounds,
                                            const juce::String& caption, bool active, juce::Colour accent, bool tinted) const
{
    // active outranks tinted in fill and outline colour, while both share the lit caption colour
    // and the lit outline thickness.
    const bool lit = active || tinted;

    if (active)
        g.setColour (accent.withAlpha (style.pillActiveFillAlpha));
    else if (tinted)
        g.setColour (accent.withAlpha (style.pillTintedFillAlpha));
    else
        g.setColour (kPillPlainFill);
    g.fillRoundedRectangle (bounds, style.pillCornerRadius);

    if (active)
        g.setColour (accent);
    else if (tinted)
        g.setColour (accent.withAlpha (kPillTintedOutlineAlpha));
    else
        g.setColour (kPillPlainOutline);
    g.drawRoundedRectangle (bounds, style.pillCornerRadius, lit ? style.pillLitOutlineThickness : style.pillPlainOutlineThickness);

    g.setFont (font);
    g.setColour (lit ? kPillLitCaption : kPillPlainCaption);
    // The final true lets JUCE shorten a caption that is too wide with an ellipsis.
    g.drawText (caption, bounds, juce::Justification::centred, true);
}

void CabinetOverlayWidgets::drawMiniParamBar (juce::Graphics& g, const juce::Font& font, juce::Rectangle<float> bounds,
                                              const juce::String& caption, float value, juce::Colour lowColour,
                                              juce::Colour highColour) const
{
    // The limits are inclusive: a bar exactly 8 pixels wide or 6 high draws nothing, caption
    // included.
    if (bounds.getWidth() <= kBarMinWidth || bounds.getHeight() <= kBarMinHeight)
        return;

    g.setColour (juce::Colour (style.barBackground));
    g.fillRoundedRectangle (bounds, style.barFrameCornerRadius);

    // jlimit alone would let a NaN through, since both of its comparisons are false for it, so
    // finiteOrZero comes first.
    const float v = juce::jlimit (0.0f, 1.0f, finiteOrZero (value));
    const float fillWidth = v * bounds.getWidth();
    if (fillWidth > kBarMinFillWidth)
    {
        // The fill lies one pixel inside the frame, so it is 2 pixels narrower than fillWidth. In
        // a bar 60 wide, 0.5 gives 30 and a fill of 28, while 0.02 gives 1.2 and no fill. A
        // fillWidth between 1.5 and 2 would go negative without the max.
        const juce::Rectangle<float> fill (bounds.getX() + 1.0f, bounds.getY() + 1.0f, std::max (0.0f, fillWidth - 2.0f),
                                           std::max (0.0f, bounds.getHeight() - 2.0f));
        // The value sets the colour as well as the length: the fill is near lowColour when almost
        // empty and reaches highColour at 1.
        g.setColour (lowColour.interpolatedWith (highColour, v).withAlpha (style.barFillAlpha));
        g.fillRoundedRectangle (fill, style.barFillCornerRadius);
    }

    g.setColour (lowColour.withAlpha (style.barOutlineAlpha));
    g.drawRoundedRectangle (bounds, style.barFrameCornerRadius, style.barOutlineThickness);

    g.setFont (font);
    g.setColour (kBarCaption);
    g.drawText (caption,
                juce::Rectangle<float> (bounds.getX() + style.barCaptionInset, bounds.getY(),
                                        std::max (0.0f, bounds.getWidth() - style.barCaptionWidthReduction), bounds.getHeight()),
                juce::Justification (style.barCaptionJustification), true);
}

// Culls first by depth, then by screen position, and only then places the badge, so a culled
// anchor returns the default layout with visible false. Offsets move the badge's top left corner
// away from the anchor, before it is held inside the viewport.
CalloutBadgeLayout CabinetOverlayWidgets::layoutCalloutBadge (juce::Rectangle<float> viewport, ProjectedAnchor anchor,
                                                             float offsetX, float offsetY, int captionLength) const
{
    CalloutBadgeLayout layout;
    // Written as a negated comparison so that a NaN depth is rejected too; depth <= limit would
    // let it through.
    if (! (anchor.depth > style.badgeDepthLimit))
        return layout;

    const auto s = anchor.screen;
    // The anchor itself must lie at least 6 pixels inside the viewport; the badge is shifted to
    // fit, but an anchor outside is dropped.
    if (! viewport.reduced (kViewportMargin).contains (s))
        return layout;

    // Ten characters at 5.1 pixels each give 12 + 51 = 63 pixels. The width comes from the
    // character count, not from the font, so a wide caption may still be shortened when drawn.
    const float width = std::min (style.badgeMaxWidth, 12.0f + style.badgeWidthPerCharacter * (float) captionLength);
    float x = s.x + finiteOrZero (offsetX);
    float y = s.y + finiteOrZero (offsetY);
    // The near edges win: in a viewport narrower than the badge it starts at the left margin.
    x = std::max (std::min (x, viewport.getRight() - kBadgeMargin - width), viewport.getX() + kBadgeMargin);
    // In a viewport from 0 to 400 in x, a badge 63 wide that asks for x = 380 is moved to 400 - 4
    // - 63 = 333. The same rule holds for y, where the top margin wins.
    y = std::max (std::min (y, viewport.getBottom() - kBadgeMargin - kBadgeHeight), viewport.getY() + kBadgeMargin);

    layout.visible = true;
    layout.badge = { x, y, width, kBadgeHeight };
    // The leader ends at the badge point nearest the anchor, each axis clamped by itself. For an
    // anchor at (100, 100) and a badge spanning x 120 to 183 and y 80 to 94.5, that is (120,
    // 94.5). An anchor inside the badge gives a leader of zero length.
    layout.leaderEnd = { s.x < x ? x : std::min (s.x, x + width), s.y < y ? y : std::min (s.y, y + kBadgeHeight) };
    return layout;
}

void CabinetOverlayWidgets::drawCalloutBadge (juce::Graphics& g, const juce::Font& font, juce::Rectangle<float> viewport,
                                              ProjectedAnchor anchor, float offsetX, float offsetY, const juce::String& caption,
                                              juce::Colour accent) const
{
    const auto layout = layoutCalloutBadge (viewport, anchor, offsetX, offsetY, caption.length());
    if (! layout.visible)
        return;

    const auto s = anchor.screen;
    g.setColour (accent.withAlpha (kLeaderAlpha));
    g.drawLine (s.x, s.y, layout.leaderEnd.x, layout.leaderEnd.y, kLeaderWidth);
    g.fillEllipse (s.x - 0.5f * kAnchorDotDiameter, s.y - 0.5f * kAnchorDotDiameter, kAnchorDotDiameter, kAnchorDotDiameter);

    // Painted after the leader and dot, so the badge covers the dot where the two overlap.
    drawFramedRoundedRect (g, layout.badge, kBadgeCornerRadius, kBadgeFill, accent.withAlpha (kBadgeOutlineAlpha), kBadgeOutlineThickness);

    g.setFont (font);
    g.setColour (kBadgeCaption);
    g.drawText (caption,
                juce::Rectangle<float> (layout.badge.getX() + kBadgeCaptionInset, layout.badge.getY(),
                                        std::max (0.0f, layout.badge.getWidth() - 2.0f * kBadgeCaptionInset), kBadgeHeight),
                juce::Justification::centred, true);
}

void CabinetOverlayWidgets::drawCalloutBadge (juce::Graphics& g, const juce::Font& font, juce::Rectangle<float> viewport,
                                              const OrbitCamera3D& camera, Vec3 anchor, float offsetX, float offsetY,
                                              const juce::String& caption, juce::Colour accent) const
{
    // Anchors at or nearer than the depth limit get no badge, so only the others are projected.
    const auto c = camera.toCamera (anchor);
    ProjectedAnchor projected;
    // Set for culled anchors too: layoutCalloutBadge repeats the depth test on it and so never
    // reads the screen point left at its default.
    projected.depth = c.z;
    if (c.z > style.badgeDepthLimit)
        projected.screen = camera.projectCamera (c);
    drawCalloutBadge (g, font, viewport, projected, offsetX, offsetY, caption, accent);
}

void drawTagPills (juce::Graphics& g, const TagPillStyle& style, const juce::Font& font, float scale, ScreenTag* tags, int count,
                   const juce::String* labels, int numLabels)
{
    if (count == 0)
        return;
    // Reorders the caller's array in place. Depths must not be NaN, which would break the ordering
    // std::sort relies on, and tags of equal depth may come out in either order.
    std::sort (tags, tags + count, [] (const ScreenTag& a, const ScreenTag& b) { return a.depth > b.depth; });
    g.setFont (font);
    const auto s = std::max (scale, 0.85f);
    const auto h = style.height * s;
    for (int i = 0; i < count; ++i)
    {
        const auto& tag = tags[i];
        // Needs at least one label once there is a tag. The default labelId of -1 shows the first
        // label, and an id of 9 among five labels shows the last.
        const auto& label = labels[juce::jlimit (0, numLabels - 1, (int) tag.labelId)];
        // Scale acts on the per-character part only; padding and limits stay in unscaled pixels.
        // At 6 per character, padding 10 and scale 0.5, which is raised to 0.85, four characters
        // give 20.4 + 10 = 30.4 before the limits apply.
        const auto w = juce::jlimit (style.minWidth, style.maxWidth, (float) label.length() * style.widthPerCharacter * s + style.widthPadding);
        const juce::Rectangle<float> pill (tag.x - 0.5f * w, tag.y - 0.5f * h, w, h);
        drawFramedRoundedRect (g, pill, 3.0f, juce::Colour (style.fill), juce::Colour (style.rim), style.rimThickness);
        g.setColour (juce::Colour (tag.colour));
        // Only the caption's box is rounded to whole pixels; the pill keeps its fractional
        // position.
        if (style.captionOnWholePixels)
            g.drawText (label, pill.toNearestInt(), juce::Justification::centred, false);
        else
            g.drawText (label, pill, juce::Justification::centred, false);
    }
}
} // namespace qrv::ui3d
