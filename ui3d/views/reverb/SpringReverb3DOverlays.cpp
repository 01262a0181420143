// The reverb view's 2D layer over the tank: footer controls, their captions and the callouts.
#include "ui3d/views/reverb/SpringReverb3DView.h"

#include <cmath>
#include <cstdio>

namespace qrv::ui3d
{
namespace
{
// Draws the flat layer from cached captions and fixed tables. updateCachedTelemetryStrings renews
// the bar texts when a shown number changes, drawFooterBar puts them on the controls, and
// drawTechnicalCallouts picks one table by shell and layout and draws its rows. A row names an
// anchor, which selects both a 3D point and a label, and adds a colour and two offsets. The
// emitter's camera and the anchors must be set for the frame before the callouts are drawn. The
// footer rectangles are the same ones the mouse input tests.
struct CalloutRow
{
    SpringReverb3DView::CalloutAnchor anchor;
    juce::uint32 accent;
    float dx, dy;
};

// Shared by all three tables, so each jack keeps its colour in every layout.
constexpr juce::uint32 kRedRcaAccent = 0xffff5c5c, kBlueRcaAccent = 0xff5cb8ff;

// With the shell closed only the two jacks are labelled, whatever the layout.
constexpr CalloutRow kClosedCallouts[] {
    { SpringReverb3DView::redRcaAnchor, kRedRcaAccent, -128.0f, -12.0f },
    { SpringReverb3DView::blueRcaAnchor, kBlueRcaAccent, -132.0f, 4.0f },
};

// The order matters: a compact view draws only the leading rows, so the corner springs and both
// jacks stand last. A row added before the springs needs kVertCompactCount raised too.
constexpr CalloutRow kVertCallouts[] {
    { SpringReverb3DView::driveAnchor, 0xffff8538, 38.0f, -16.0f },
    { SpringReverb3DView::damperAnchor, 0xffe8b04c, 42.0f, 6.0f },
    { SpringReverb3DView::nodeAnchor, 0xffffcf68, 44.0f, -6.0f },
    { SpringReverb3DView::pickupAnchor, 0xff4cc8ff, 38.0f, 4.0f },
    { SpringReverb3DView::springsAnchor, 0xff78e8d4, -196.0f, -4.0f },
    { SpringReverb3DView::cornerSpringsAnchor, 0xffb8cce0, -198.0f, -22.0f },
    { SpringReverb3DView::redRcaAnchor, kRedRcaAccent, -142.0f, 2.0f },
    { SpringReverb3DView::blueRcaAnchor, kBlueRcaAccent, -146.0f, -6.0f },
};
constexpr int kVertCompactCount = 5;  // ends after the springs

// Ordered for the compact view as well, which here drops the damper and both jacks.
constexpr CalloutRow kBenchCallouts[] {
    { SpringReverb3DView::driveAnchor, 0xffff8538, -168.0f, -34.0f },
    { SpringReverb3DView::pickupAnchor, 0xff4cc8ff, 18.0f, -34.0f },
    { SpringReverb3DView::nodeAnchor, 0xffffcf68, -84.0f, 26.0f },
    { SpringReverb3DView::damperAnchor, 0xffe8b04c, -82.0f, -40.0f },
    { SpringReverb3DView::redRcaAnchor, kRedRcaAccent, -138.0f, 24.0f },
    { SpringReverb3DView::blueRcaAnchor, kBlueRcaAccent, 24.0f, 24.0f },
};
constexpr int kBenchCompactCount = 3;  // ends after the node

// Indexed by shellMode, so the order has to follow the values the shell pill steps through, 0 to
// 2.
const juce::Colour kShellAccents[3] { juce::Colour (0xff4ad8ff), juce::Colour (0xffe0a64b), juce::Colour (0xff9eb0c2) };
} // namespace

void SpringReverb3DView::updateCachedTelemetryStrings (bool force)
{
    const int mixPercent = (int) std::lround (reverbMix * 100.0f);
    // The same formula sets the fade in the physics step; keep both alike, or the label shows a
    // time the springs do not follow. It runs from 1.1 s to 6 s, and a decay of 0.5 gives 3.55 s.
    const float decayTime = 1.1f + 4.9f * reverbDecay;
    const int decayCentis = (int) std::lround (decayTime * 100.0f);

    // Built with the C formatter so the decimal point is '.' whatever the locale.
    char text[32];
    if (force || mixPercent != cachedMixPercent)
    {
        cachedMixPercent = mixPercent;
        std::snprintf (text, sizeof (text), "MIX  %d%%", mixPercent);
        mixText = text;
    }
    if (force || decayCentis != cachedDecayCentis)
    {
        cachedDecayCentis = decayCentis;
        // Whole seconds and hundredths are printed as two integers: 355 gives 3.55. The zero
        // padding matters, since 305 would otherwise read 3.5 instead of 3.05.
        std::snprintf (text, sizeof (text), "DECAY  %d.%02ds", decayCentis / 100, decayCentis % 100);
        decayText = text;
    }
}

// Returns a reference to a stored string, so drawing the labels copies none here. The blue jack is
// the one label that depends on a setting, and its case leaves the switch for the shared return,
// which also gives any unlisted value a valid string.
const juce::String& SpringReverb3DView::calloutLabel (CalloutAnchor anchor) const
{
    switch (anchor)
    {
        case driveAnchor: return staticStrings.driveLabel;
        case pickupAnchor: return staticStrings.pickupLabel;
        case springsAnchor: return staticStrings.springsLabel;
        case nodeAnchor: return staticStrings.nodeLabel;
        case damperAnchor: return staticStrings.damperLabel;
        case cornerSpringsAnchor: return staticStrings.cornerSpringsLabel;
        case redRcaAnchor: return staticStrings.redRcaLabel;
        case blueRcaAnchor: break;
    }
    return reverbStationaryAux ? staticStrings.blueRcaStationaryLabel : staticStrings.blueRcaPreRotaryLabel;
}

void SpringReverb3DView::drawTechnicalCallouts (juce::Graphics& g, bool compact) const
{
    auto drawRows = [&] (const CalloutRow* rows, int count) {
        for (int i = 0; i < count; ++i)
            overlayWidgets.drawCalloutBadge (g, badgeFont, viewportRect, emitter.camera, calloutAnchors[(size_t) rows[i].anchor],
                                             rows[i].dx, rows[i].dy, calloutLabel (rows[i].anchor), juce::Colour (rows[i].accent));
    };

    // The shell is tested before the layout, so a closed tank on the bench also gets the short
    // table, and compact has no effect on it.
    if (shellMode == shellClosed)
        drawRows (kClosedCallouts, (int) std::size (kClosedCallouts));
    else if (benchLayout)
        drawRows (kBenchCallouts, compact ? kBenchCompactCount : (int) std::size (kBenchCallouts));
    else
        drawRows (kVertCallouts, compact ? kVertCompactCount : (int) std::size (kVertCallouts));
}

void SpringReverb3DView::drawFooterBar (juce::Graphics& g) const
{
    if (footerRect.getHeight() <= 0.0f)
        return;

    g.setColour (juce::Colour (0xff130f0c));
    g.fillRect (footerRect);
    g.setColour (juce::Colour (0xff493521));
    // A line one pixel high across the whole view. Rounding down puts it on a whole pixel row: a
    // top edge at 412.6 draws at 412.
    g.fillRect (0, (int) std::floor (footerRect.getY()), getWidth(), 1);

    const auto pill = [&] (const juce::Rectangle<float>& r, const juce::String& caption, bool active, juce::Colour accent, bool tinted) {
        // A control with an empty rectangle is left out here and rejected by the hit tests too, so
        // what is not drawn cannot be pressed.
        if (! r.isEmpty())
            overlayWidgets.drawPillButton (g, pillFont, r, caption, active, accent, tinted);
    };
    const auto bar = [&] (const juce::Rectangle<float>& r, const juce::String& caption, float value, juce::uint32 low, juce::uint32 high) {
        if (! r.isEmpty())
            overlayWidgets.drawMiniParamBar (g, barFont, r, caption, value, juce::Colour (low), juce::Colour (high));
    };
    pill (powerPillRect, reverbEnabled ? staticStrings.on : staticStrings.bypass, reverbEnabled,
          juce::Colour (reverbEnabled ? 0xff42f0c8 : 0xff9e7b56), true);
    const auto& auxCaption = reverbStationaryAux ? (compactLayout ? staticStrings.statAuxShort : staticStrings.statAux)
                                                 : (compactLayout ? staticStrings.preRotaryShort : staticStrings.preRotary);
    pill (auxPillRect, auxCaption, reverbStationaryAux, juce::Colour (reverbStationaryAux ? 0xff60c8ff : 0xffe8a64c), true);
    // The caption comes from the cache but the fill from the live value, so code that changes
    // reverbMix must also refresh the strings, as setState and the bar drag do.
    bar (mixBarRect, mixText, reverbMix, 0xffff7b29, 0xff3cc8ff);
    bar (decayBarRect, decayText, reverbDecay, 0xffe0a64b, 0xff42f0c8);
    // The picture key includes this same lit test, so the pill's change of state alone is enough
    // to ask for a repaint.
    pill (pluckPillRect, compactLayout ? staticStrings.pluckShort : staticStrings.pluckTank, pluckPillLit(), juce::Colour (0xffff8b2b),
          true);
    pill (layoutPillRect, benchLayout ? staticStrings.bench : staticStrings.vert, benchLayout, juce::Colour (0xff5ce1ff), false);
    const auto& shellCaption = shellMode == shellOpen ? staticStrings.open : shellMode == shellClosed ? staticStrings.closed : staticStrings.cutaway;
    // The limit keeps the table index in range for any mode, just as the caption falls back to the
    // cutaway text for a mode that is neither open nor closed.
    pill (shellPillRect, shellCaption, true, kShellAccents[juce::jlimit (0, 2, shellMode)], false);
}
} // namespace qrv::ui3d
