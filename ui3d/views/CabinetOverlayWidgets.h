#pragma once

#include <algorithm>

#include <juce_graphics/juce_graphics.h>

#include "ui3d/core/OrbitCamera3D.h"

// The 2D widgets that the views paint over their 3D image: the reverb and rotary-cabinet views' pill
// button of their bars, mini parameter bar and callout badge with its leader, the scanner and TP-91
// views' part tags, and the framed panels and value bars of several views' bars. One implementation; the views differ only in the style record they pass and
// in their own fonts. The widgets only draw: hit tests and state belong to the views. Message thread only.
namespace qrv::ui3d
{
struct CabinetWidgetStyle
{
    float pillCornerRadius;
    float pillActiveFillAlpha;
    float pillTintedFillAlpha;
    float pillPlainOutlineThickness;
    float pillLitOutlineThickness;  // active or tinted
    juce::uint32 barBackground;
    float barFrameCornerRadius;
    float barFillCornerRadius;
    float barFillAlpha;
    float barOutlineAlpha;  // of the low colour
    float barOutlineThickness;
    float barCaptionInset;
    float barCaptionWidthReduction;
    int barCaptionJustification;  // juce::Justification flags
    float badgeDepthLimit;  // anchors at or nearer than this camera depth get no badge
    float badgeWidthPerCharacter;
    float badgeMaxWidth;
};

// The two columns: the reverb view's and the rotary-cabinet view's.
extern const CabinetWidgetStyle kReverbWidgetStyle;
extern const CabinetWidgetStyle kRotaryWidgetStyle;

// A callout anchor after the host view's camera: its screen point and camera depth.
struct ProjectedAnchor
{
    juce::Point<float> screen;
    float depth = 0.0f;
};

// Where a badge lands: nothing to draw when visible is false.
struct CalloutBadgeLayout
{
    bool visible = false;
    juce::Rectangle<float> badge;
    juce::Point<float> leaderEnd;
};

class CabinetOverlayWidgets
{
public:
    explicit CabinetOverlayWidgets (const CabinetWidgetStyle& styleToUse) : style (styleToUse) {}

    void drawPillButton (juce::Graphics& g, const juce::Font& font, juce::Rectangle<float> bounds, const juce::String& caption,
                         bool active, juce::Colour accent, bool tinted) const;

    void drawMiniParamBar (juce::Graphics& g, const juce::Font& font, juce::Rectangle<float> bounds, const juce::String& caption,
                           float value, juce::Colour lowColour, juce::Colour highColour) const;

    CalloutBadgeLayout layoutCalloutBadge (juce::Rectangle<float> viewport, ProjectedAnchor anchor, float offsetX, float offsetY,
                                           int captionLength) const;

    void drawCalloutBadge (juce::Graphics& g, const juce::Font& font, juce::Rectangle<float> viewport, ProjectedAnchor anchor,
                           float offsetX, float offsetY, const juce::String& caption, juce::Colour accent) const;
    // The badge of a world anchor seen through the host view's camera.
    void drawCalloutBadge (juce::Graphics& g, const juce::Font& font, juce::Rectangle<float> viewport, const OrbitCamera3D& camera,
                           Vec3 anchor, float offsetX, float offsetY, const juce::String& caption, juce::Colour accent) const;

    CabinetWidgetStyle style;
};

// A part's tag where its anchor stands on the screen; labelId picks its label, depth orders the tags.
struct ScreenTag
{
    std::int16_t labelId = -1;
    float x = 0.0f, y = 0.0f;
    float depth = 0.0f;
    std::uint32_t colour = 0;  // ARGB of its caption
};

// How a view draws its tags as pills: height, and width per label character plus padding within limits, at
// scale 1; fill and rim; the caption on the pill's whole pixels or on the pill itself.
struct TagPillStyle
{
    float height, widthPerCharacter, widthPadding, minWidth, maxWidth;
    juce::uint32 fill, rim;
    float rimThickness;
    bool captionOnWholePixels;
};

// Sorts the first count tags far first, so nearer ones paint over farther ones, and draws each centred on its
// point, at the view's scale (never below 0.85) with the label it picks (held within the labels).
void drawTagPills (juce::Graphics& g, const TagPillStyle& style, const juce::Font& font, float scale, ScreenTag* tags, int count,
                   const juce::String* labels, int numLabels);

// A rounded panel: filled, then outlined along the same corners. (JUCE's overloads taking the four
// coordinates cost fewer instructions than those taking the rectangle, for the same path.)
inline void drawFramedRoundedRect (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour fill, juce::Colour outline,
                                   float thickness)
{
    g.setColour (fill);
    g.fillRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), corner);
    g.setColour (outline);
    g.drawRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), corner, thickness);
}

// A value bar of the bottom bars without its caption: the background, the fill from the left edge fillWidth wide
// (none below 1.5 pixels) inside a one-pixel margin, and the rim.
inline void drawValueBar (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour background, float fillWidth, juce::Colour fill,
                          juce::Colour rim)
{
    g.setColour (background);
    g.fillRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), 3.5f);
    if (fillWidth > 1.5f)
    {
        g.setColour (fill);
        g.fillRoundedRectangle (r.getX() + 1.0f, r.getY() + 1.0f, std::max (fillWidth - 2.0f, 0.0f), std::max (r.getHeight() - 2.0f, 0.0f), 3.0f);
    }
    g.setColour (rim);
    g.drawRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), 3.5f, 0.85f);
}
} // namespace qrv::ui3d
