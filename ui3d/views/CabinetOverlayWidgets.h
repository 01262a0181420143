#pragma once

#include <juce_graphics/juce_graphics.h>

#include "ui3d/core/OrbitCamera3D.h"

// The 2D widgets that the reverb and rotary-cabinet views paint over their 3D image: the pill button
// of their bars, the mini parameter bar and the callout badge with its leader. One implementation;
// the two views differ only in the style record they pass and in their own fonts. The widgets only
// draw: hit tests and state belong to the views. Message thread only.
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
} // namespace qrv::ui3d
