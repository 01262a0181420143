/*
 * Lays out the view and paints it, with the 3D scene on top and two rows of controls below.
 * resized stores the rectangles that both the painting and the mouse handlers use, so a control is
 * hit exactly where it is drawn. paint hands the scene, the tags and the control strip to
 * paintFrameWithBottomBar as callbacks. The controls are drawn from the current state and the spec
 * tables, matched by index.
 */
#include "ui3d/views/preamp/TubePreamp3DView.h"

#include <algorithm>
#include <cmath>

#include "ui/controls/ConsoleFonts.h"
#include "ui3d/core/FramePacer3D.h"
#include "ui3d/views/FrameWithBottomBar.h"
#include "ui3d/views/preamp/PreampTables.h"

namespace qrv::ui3d
{
namespace
{
constexpr float kRadius = 3.5f;
constexpr TagPillStyle kTagPills { 13.0f, 5.3f, 10.0f, 22.0f, 150.0f, 0xD0120E0B, 0x888C683A, 0.75f, true };

void drawPill (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, juce::Colour fill, juce::Colour outline,
               float thickness, juce::Colour textColour)
{
    drawFramedRoundedRect (g, r, kRadius, fill, outline, thickness);
    g.setColour (textColour);
    g.drawText (text, r.toNearestInt(), juce::Justification::centred, true);
}
} // namespace

void TubePreamp3DView::resized()
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    // Below 9 pixels a side the previous rectangles stay in place.
    if (W < 9.0f || H < 9.0f)
        return;

    // The tighter dimension sets the scale: 980 by 430 gives 1, while 490 by 430 gives 0.5, which
    // is raised to 0.8.
    const auto s = juce::jlimit (0.8f, 1.38f, std::min (W / 980.0f, H / 430.0f));
    uiScale = s;
    const auto r = H < 280.0f ? juce::jlimit (18.0f, 23.0f, 20.0f * s) : juce::jlimit (21.0f, 30.0f, 24.0f * s);
    const auto m = std::max (7.0f * s, 5.0f);
    const auto g = std::max (4.0f * s, 3.0f);
    // Two rows with a gap above, between and below them. At scale 1 in a view 430 high, r is 24
    // and g is 4, so the strip takes 60 pixels and leaves 370 for the scene.
    const auto h = 2.0f * r + 3.0f * g;
    hudRect = { 0.0f, H - h, W, h };
    viewportRect = { 0.0f, 0.0f, W, std::max (H - h, 16.0f) };

    // Six bars share what two margins and five gaps leave over: at 980 wide and scale 1, (980 - 14
    // - 20) / 6 is about 157.7.
    const auto b = (W - 2.0f * m - 5.0f * g) / 6.0f;
    for (int i = 0; i < kNumBars; ++i)
        barRects[(size_t) i] = { m + (float) i * (b + g), H - h + g, b, r };

    const auto y2 = H - h + 2.0f * g + r;
    // u is the width unit of the second row. The button takes 1.5 units, three age pills 1.02 each
    // and seven toggles 0.88 each, 10.72 in all; the gaps add up to 1.8 + 2 + 1.8 + 6 = 11.6.
    // Changing a count or a width factor means recomputing both sums, or the row no longer ends at
    // the right margin. The floor of 80 keeps u positive in narrow views.
    const auto u = std::max (W - 2.0f * m - 11.6f * g, 80.0f) / 10.72f;
    viewButtonRect = { m, y2, 1.5f * u, r };
    for (int k = 0; k < kNumAgeModes; ++k)
        agePillRects[(size_t) k] = { m + 1.5f * u + 1.8f * g + (float) k * (1.02f * u + g), y2, 1.02f * u, r };
    // Index 2 is the last age pill, so the toggles start at the right place only while there are
    // three age modes.
    const auto x0 = agePillRects[2].getX() + 1.02f * u + 1.8f * g;
    for (int j = 0; j < kNumToggles; ++j)
        toggleRects[(size_t) j] = { x0 + (float) j * (0.88f * u + g), y2, 0.88f * u, r };

    hudFont = ConsoleFonts::bold (juce::jlimit (8.0f, 12.0f, 0.42f * r));
    tagFont = ConsoleFonts::bold (8.4f * std::max (s, 0.82f));

    // The depth buffer follows the viewport's size, so it is prepared again after each layout.
    zbuffer.prepare ((int) std::lround (viewportRect.getWidth()), (int) std::lround (viewportRect.getHeight()), 2);
}

void TubePreamp3DView::paint (juce::Graphics& g)
{
    const FramePacer3D::ScopedFrame pacedFrame;  // a slow frame lowers the workbench's frame rate
    if (getWidth() < 20 || getHeight() < 20)
        return;
    const FrameWithBottomBar layout { juce::Colour (0xFF0C0A08), viewportRect, true, hudRect, hudControlsArea() };
    paintFrameWithBottomBar (
        g, zbuffer, layout,
        [this] {
            // The scene pass refills the tag list from the start. Without this reset it would fill
            // up over a few frames and pushTag would refuse new labels.
            tagCount = 0;
            // Has to come before buildScene3D, whose projections and shading use this camera.
            setupCameraBasis();
            zbuffer.beginFrame (viewportRect, juce::Colour (0xFF17120E), juce::Colour (0xFF0B0907));
            buildScene3D();
        },
        [this, &g] {
            if (tagsEnabled)
                drawTagPills (g, kTagPills, tagFont, uiScale, tags.data(), tagCount, tagLabels.data(), kMaxTags);
        },
        [this, &g] { drawBottomHud (g); }, [this, &g] { drawHudGround (g); });
    g.setColour (juce::Colour (0xFF4A3723));
    g.drawRect (getLocalBounds(), 1);
}

juce::Rectangle<float> TubePreamp3DView::hudControlsArea() const noexcept
{
    // The union of all control rectangles, which paint gives to the layout next to the full strip.
    auto area = viewButtonRect;
    for (const auto& bar : barRects)
        area = area.getUnion (bar);
    for (const auto& pill : agePillRects)
        area = area.getUnion (pill);
    for (const auto& toggle : toggleRects)
        area = area.getUnion (toggle);
    return area;
}

void TubePreamp3DView::drawBottomHud (juce::Graphics& g) const
{
    drawHudGround (g);
    drawHudControls (g);
}

// Kept apart from the controls because paint passes it on as a callback of its own as well as
// through drawBottomHud.
void TubePreamp3DView::drawHudGround (juce::Graphics& g) const
{
    g.setColour (juce::Colour (0xFF130F0C));
    g.fillRect (hudRect);
    g.setColour (juce::Colour (0xFF1A1410));
    g.fillRect (hudRect.withHeight (0.45f * hudRect.getHeight()));
    g.setColour (juce::Colour (0xFF493521));
    g.drawHorizontalLine ((int) hudRect.getY(), hudRect.getX(), hudRect.getRight());
}

void TubePreamp3DView::drawHudControls (juce::Graphics& g) const
{
    g.setFont (hudFont);
    for (int i = 0; i < kNumBars; ++i)
    {
        const auto& bar = barRects[(size_t) i];
        // The text is inset by 5 pixels on each side, so a bar this narrow has no room for it.
        if (bar.getWidth() <= 10.0f)
            continue;
        const auto& spec = PreampTables::kBars[(size_t) i];
        // Bars 4 and 5 are the percussion volume and cutoff. They fade while percussion is off but
        // can still be dragged.
        const bool dim = i >= 4 && ! state.percussionOn;
        const auto f = juce::jlimit (0.0f, 1.0f, (barValue (i) - spec.min) / (spec.max - spec.min));
        drawValueBar (g, bar, juce::Colour (0xFF181310), f * bar.getWidth(), juce::Colour (spec.fill).withAlpha (dim ? 0.3f : 0.72f),
                      juce::Colour (spec.rim).withAlpha (dim ? 0.3f : 0.65f));
        g.setColour (juce::Colour (dim ? 0xFF9A8C7A : 0xFFFFF5E4));
        g.drawText (readouts[(size_t) i],
                    juce::Rectangle<float> (bar.getX() + 5.0f, bar.getY(), std::max (bar.getWidth() - 10.0f, 0.0f), bar.getHeight()).toNearestInt(),
                    juce::Justification::centredLeft, true);
    }

    if (viewButtonRect.getWidth() > 20.0f)
    {
        if (showUnderside)
            drawPill (g, viewButtonRect, viewButtonLabels[1], juce::Colour (0xFF6E441C), juce::Colour (0xFFFFCF78), 1.15f, juce::Colour (0xFFFFF7E6));
        else
            drawPill (g, viewButtonRect, viewButtonLabels[0], juce::Colour (0xFF231B15), juce::Colour (0xFF785E42), 0.8f, juce::Colour (0xFFE8D2B0));
    }

    for (int k = 0; k < kNumAgeModes; ++k)
    {
        if (k == state.preampTubeAgeMode)
            drawPill (g, agePillRects[(size_t) k], agePillLabels[(size_t) k], juce::Colour (PreampTables::kAgePillFill[(size_t) k]),
                      juce::Colour (PreampTables::kAgePillRim[(size_t) k]), 1.2f, juce::Colour (0xFFFFFAEE));
        else
            drawPill (g, agePillRects[(size_t) k], agePillLabels[(size_t) k], juce::Colour (0xFF1F1915), juce::Colour (0xFF4F3E2E), 0.75f,
                      juce::Colour (0xFFBFA98C));
    }

    // The order has to match kToggles and the toggle rectangles, as one index selects the value,
    // the label and the click target.
    const bool values[kNumToggles] = { state.percussionOn, state.percussionSoft, state.percussionFast, state.percussionThird,
                                       state.percNoDropMod, state.percKeep9thMod, state.pedalDryMod };
    for (int j = 0; j < kNumToggles; ++j)
    {
        const auto& spec = PreampTables::kToggles[(size_t) j];
        // Toggles 1 to 5, SOFT to 9TH, depend on percussion; PERC and PED DRY never dim. Dimming
        // changes only the look of a toggle that is on.
        const bool dim = j >= 1 && j <= 5 && ! state.percussionOn;
        if (values[j])
            drawPill (g, toggleRects[(size_t) j], toggleLabels[(size_t) j],
                      dim ? juce::Colour (spec.accentFill).darker (0.6f) : juce::Colour (spec.accentFill),
                      dim ? juce::Colour (0xFF4A6A8A) : juce::Colour (spec.accentRim), 1.15f, juce::Colour (dim ? 0xFF9AB0C4 : 0xFFF2FAFF));
        else
            drawPill (g, toggleRects[(size_t) j], toggleLabels[(size_t) j], juce::Colour (0xFF1F1915), juce::Colour (0xFF4F3E2E), 0.75f,
                      juce::Colour (0xFFA8957C));
    }
}
} // namespace qrv::ui3d
