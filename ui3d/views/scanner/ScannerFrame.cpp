/*
 * Lays out the scanner view, composes its frame and draws the bar of controls at the bottom.
 * resized turns the component size into the viewport, the control rectangles, the fonts and the
 * depth buffer size, and paint then hands the scene builders and bar painters to
 * paintFrameWithBottomBar as callbacks. The rectangles are the shared state: an empty one means
 * the control is absent, which the drawing here and the hit tests of the mouse handlers both rely
 * on. The labels, readouts and animation values come from the state as it was last advanced.
 */
#include "ui3d/views/scanner/ScannerPreamp3DView.h"

#include <algorithm>
#include <cmath>

#include "ui/controls/ConsoleFonts.h"
#include "ui3d/core/FramePacer3D.h"
#include "ui3d/views/FrameWithBottomBar.h"
#include "ui3d/views/scanner/ScannerTables.h"

namespace qrv::ui3d
{
namespace
{
constexpr float kPillRadius = 3.5f;

struct PillLook
{
    juce::Colour fill, rim, text;
    float rimWidth;
};

// Absent pills may be passed in, since an empty rectangle draws nothing. The label uses whatever
// font the caller has set on the context, so set it before the first pill of a group.
void drawPill (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& label, const PillLook& look)
{
    if (r.isEmpty())
        return;
    drawFramedRoundedRect (g, r, kPillRadius, look.fill, look.rim, look.rimWidth);
    g.setColour (look.text);
    g.drawText (label, r, juce::Justification::centred, false);
}

const PillLook kToggleOn { juce::Colour (0xFF8C561E), juce::Colour (0xFFFFCB74), juce::Colour (0xFFFFF7E6), 1.15f };
const PillLook kToggleOff { juce::Colour (0xFF1F1915), juce::Colour (0xFF52402F), juce::Colour (0xFFBFA98C), 0.8f };
constexpr TagPillStyle kTagPills { 14.0f, 5.4f, 12.0f, 46.0f, 165.0f, 0xD8130F0C, 0x998C683A, 0.8f, false };
} // namespace

void ScannerPreamp3DView::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Under 9 px either way the previous layout, fonts and depth buffer stay as they are.
    if (w < 9.0f || h < 9.0f)
        return;

    // The tighter dimension decides the scale: 940 x 420 gives 1, and 1880 x 420 still gives 1. A
    // 470 x 420 view would give 0.5 and is held at 0.82.
    const auto s = juce::jlimit (0.82f, 1.4f, std::min (h / 420.0f, w / 940.0f));
    uiScale = s;
    // The bar disappears below a height of 175 px, leaving the whole view to the scene. At scale 1
    // it is 30 px high.
    const auto bh = h >= 175.0f ? juce::jlimit (26.0f, 34.0f, 30.0f * s) : 0.0f;
    bottomBarRect = { 0.0f, h - bh, w, bh };
    // The bar exists from 175 px up, so the 16 px floor matters just for views between 9 and 16 px
    // high.
    viewportRect = { 0.0f, 0.0f, w, std::max (h - bh, 16.0f) };

    // Clearing comes first because the branches below fill in only the controls that fit. Without
    // it, rectangles from a larger layout would go on being drawn and catching clicks.
    upperRect = lowerRect = mixSliderRect = rpmBoxRect = {};
    modePillRects.fill ({});
    eraPillRects.fill ({});
    // A narrow view folds the era pills into one that shows the current era. Drawing and mouseDown
    // read this flag too, so pill 0 then stands for the selected era and not for era 0.
    compactEra = w < 740.0f;

    if (bh > 0.0f)
    {
        const auto pad = std::max (7.0f * s, 5.0f);
        const auto gap = std::max (4.0f * s, 3.0f);
        const auto groupGap = 1.65f * gap;
        // At scale 1 the 30 px bar holds 22 px pills with 4 px above and below.
        const auto y = h - bh + 4.0f * s;
        const auto ph = std::max (bh - 8.0f * s, 18.0f);

        const auto tw = juce::jlimit (42.0f, 62.0f, 0.056f * w);
        upperRect = { pad, y, tw, ph };
        lowerRect = { pad + tw + gap, y, tw, ph };

        const auto mw = juce::jlimit (22.0f, 34.0f, 0.03f * w);
        auto x = lowerRect.getRight() + groupGap;
        for (auto& pill : modePillRects)
        {
            pill = { x, y, mw, ph };
            x += mw + 0.65f * gap;
        }

        // Measured from the last pill's edge, because the running x already contains a trailing
        // gap.
        x = modePillRects.back().getRight() + groupGap;
        if (compactEra)
        {
            eraPillRects[0] = { x, y, juce::jlimit (78.0f, 108.0f, 0.15f * w), ph };
        }
        else
        {
            const auto eraW = juce::jlimit (64.0f, 92.0f, 0.086f * w);
            for (auto& pill : eraPillRects)
            {
                pill = { x, y, eraW, ph };
                x += eraW + 0.65f * gap;
            }
        }
        // In compact form the later era rectangles are empty, so the first one marks where the
        // group ends.
        const auto eraEnd = compactEra ? eraPillRects[0].getRight() : eraPillRects.back().getRight();

        // The rpm box is dropped below a width of 600 px and is otherwise anchored to the right
        // edge, independent of the row growing from the left.
        const auto rw = w >= 600.0f ? juce::jlimit (64.0f, 96.0f, 0.088f * w) : 0.0f;
        if (rw > 0.0f)
            rpmBoxRect = { w - pad - rw, y, rw, ph };

        const auto start = eraEnd + groupGap;
        // The slider takes what remains between the era pills and the rpm box, up to 195 px. With
        // less than 56 px left it stays empty, which also turns off its drawing and dragging.
        const auto space = (w - pad) - (rw > 0.0f ? groupGap + rw : 0.0f) - start;
        if (space >= 56.0f)
            mixSliderRect = { start, y, juce::jlimit (64.0f, 195.0f, space), ph };
    }

    tagFont = ConsoleFonts::bold (8.6f * uiScale);
    pillFont = ConsoleFonts::bold (8.8f * uiScale);
    eraFont = ConsoleFonts::bold (7.6f * uiScale);

    // The buffer size follows the viewport rectangle, so this has to come after that is set; paint
    // begins each frame on the same rectangle.
    zbuffer.prepare ((int) std::lround (viewportRect.getWidth()), (int) std::lround (viewportRect.getHeight()), 2);
}

void ScannerPreamp3DView::paint (juce::Graphics& g)
{
    const FramePacer3D::ScopedFrame pacedFrame;  // a slow frame lowers the workbench's frame rate
    if (getWidth() < 20 || getHeight() < 20)
        return;

    const FrameWithBottomBar layout { juce::Colour (0xFF0D0A08), viewportRect, bottomBarRect.getHeight() > 0.0f, bottomBarRect,
                                      bottomBarControlsArea() };
    paintFrameWithBottomBar (
        g, zbuffer, layout,
        [this] {
            // The builders add their tags anew in each scene pass, so the count must return to
            // zero first. The camera basis and the cleared frame also have to be in place before
            // any geometry is pushed.
            tagCount = 0;
            setupCameraBasis();
            zbuffer.beginFrame (viewportRect, juce::Colour (0xFF17120E), juce::Colour (0xFF0A0806));
            buildWalnutConsoleBay();
            buildGalvanizedOilReservoir();
            buildVerticalScannerDrum();
            buildSyncRunMotorAndShaft();
            buildVibratoLineBoxAndLacedTapLoom();
        },
        [this, &g] {
            if (tagsEnabled)
                drawTagPills (g, kTagPills, tagFont, uiScale, tags.data(), tagCount, tagLabels.data(), kMaxTags);
        },
        [this, &g] { drawBottomBar (g); }, [this, &g] { drawBottomBarGround (g); });

    // The outline comes last so that neither the scene nor the bar covers it.
    g.setColour (juce::Colour (0xFF4A3723));
    g.drawRect (getLocalBounds(), 1);
}

// getUnion ignores empty rectangles, so absent controls do not stretch the area toward the origin.
// With no bar the result is empty.
juce::Rectangle<float> ScannerPreamp3DView::bottomBarControlsArea() const noexcept
{
    auto area = upperRect.getUnion (lowerRect).getUnion (mixSliderRect).getUnion (rpmBoxRect);
    for (const auto& pill : modePillRects)
        area = area.getUnion (pill);
    for (const auto& pill : eraPillRects)
        area = area.getUnion (pill);
    return area;
}

// The ground fills the whole bar, so it has to precede the controls. paint hands over this full
// version and the ground alone as separate callbacks.
void ScannerPreamp3DView::drawBottomBar (juce::Graphics& g) const
{
    drawBottomBarGround (g);
    drawBottomBarControls (g);
}

void ScannerPreamp3DView::drawBottomBarGround (juce::Graphics& g) const
{
    g.setColour (juce::Colour (0xFF130F0C));
    g.fillRect (bottomBarRect);
    g.setColour (juce::Colour (0xFF493521));
    g.drawHorizontalLine ((int) bottomBarRect.getY(), bottomBarRect.getX(), bottomBarRect.getRight());
}

void ScannerPreamp3DView::drawBottomBarControls (juce::Graphics& g) const
{
    g.setFont (pillFont);
    // A toggle looks lit only while vibratoOn is set as well; its own flag is kept when that
    // master switch is off.
    drawPill (g, upperRect, "UPPER", state.vibratoOn && state.vibratoEnabled ? kToggleOn : kToggleOff);
    drawPill (g, lowerRect, "LOWER", state.vibratoOn && state.vibratoLowerEnabled ? kToggleOn : kToggleOff);

    for (size_t p = 0; p < modePillRects.size(); ++p)
    {
        // Pills stand in display order, and the table translates a position into the mode index
        // held in the state. mouseDown uses the same table, so the highlighted pill is the one
        // that was pressed. Modes from 3 up are the chorus modes and get the green accent.
        const auto mode = ScannerTables::kModePillEnumOrder[p];
        const bool chorus = mode >= 3;
        const juce::Colour accentFill (chorus ? 0xFF1F6858 : 0xFF235A7C);
        const juce::Colour accent (chorus ? 0xFF7AF2C8 : 0xFF7AE2FF);
        const bool selected = state.vibratoModeIndex == mode;
        drawPill (g, modePillRects[p], ScannerTables::kModePillLabels[p],
                  selected ? PillLook { accentFill, accent, juce::Colour (0xFFF4FCFF), 1.15f }
                           : PillLook { juce::Colour (0xFF1F1915), juce::Colour (0xFF4F3E2E), juce::Colour (0xFFBFA98C), 0.8f });
    }

    g.setFont (eraFont);
    // The era indexes several tables, hence the clamp before the cast to an unsigned index.
    const auto era = (size_t) juce::jlimit (0, kNumEras - 1, (int) state.capacitorEra);
    const PillLook eraSelected { juce::Colour (ScannerTables::kEraFillHex[era]), juce::Colour (ScannerTables::kEraRimHex[era]),
                                 juce::Colour (0xFFFFFAEE), compactEra ? 1.1f : 1.15f };
    if (compactEra)
    {
        drawPill (g, eraPillRects[0], ScannerTables::kEraPillLabels[era], eraSelected);
    }
    else
    {
        for (size_t e = 0; e < eraPillRects.size(); ++e)
            drawPill (g, eraPillRects[e], ScannerTables::kEraPillLabels[e],
                      e == era ? eraSelected
                               : PillLook { juce::Colour (0xFF1A1511), juce::Colour (0xFF493829), juce::Colour (0xFFB29D82), 0.8f });
    }

    g.setFont (pillFont);
    if (! mixSliderRect.isEmpty())
    {
        // The bar is bright just when the mix takes part: vibrato on, at least one of the two
        // manuals enabled and a chorus mode selected. Otherwise it dims but still shows the stored
        // mix and can be dragged.
        const bool chorusActive = state.vibratoOn && (state.vibratoEnabled || state.vibratoLowerEnabled) && state.vibratoModeIndex >= 3;
        const auto r = mixSliderRect;
        // The filled length is the mix share of the width: a mix of 0.4 on a 150 px bar fills 60
        // px.
        drawValueBar (g, r, juce::Colour (0xFF191410), r.getWidth() * state.chorusMixDepth,
                      juce::Colour (0xFF2B8C74).withAlpha (chorusActive ? 0.72f : 0.34f),
                      juce::Colour (0xFF78E8C0).withAlpha (chorusActive ? 0.75f : 0.38f));
        g.setColour (juce::Colour (chorusActive ? 0xFFFFF7E8 : 0xFFA89882));
        g.drawText (mixReadout, juce::Rectangle<float> (r.getX() + 6.0f, r.getY(), std::max (r.getWidth() - 12.0f, 0.0f), r.getHeight()),
                    juce::Justification::centredLeft, true);
    }

    if (! rpmBoxRect.isEmpty())
    {
        // This is the same test that updateDynamicStringsIfNeeded uses to write the stall text, so
        // change both together or colour and wording will disagree.
        const bool stall = state.motorRunEnabled && ! state.motorLocked && state.motorSpeed < 0.15f;
        // Stall is tested first because a motor at 0.1 counts as both stalled and turning. After
        // that come turning and locked, turning but not locked, and standing still.
        const auto colour = stall ? 0xFFFFA84C : state.motorSpeed > 0.001f ? (state.motorLocked ? 0xFF8EE8C8 : 0xFFE8C878) : 0xFF8E8070;
        g.setColour (juce::Colour ((juce::uint32) colour));
        g.drawText (rpmReadout, rpmBoxRect, juce::Justification::centredRight, false);
    }
}
} // namespace qrv::ui3d
