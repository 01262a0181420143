/*
 * Paints the flat panels around the 3D image from the view's rectangles, texts, fonts and state.
 * The header, dock and footer painters don't depend on each other, but inside each one later
 * drawing covers earlier drawing. Buttons, labels and sliders with an empty rectangle are skipped.
 * The dock has the strictest order: it fills its background around the bar graph, then adds the
 * buttons, the graph, the status line and the sliders.
 */
#include "ui3d/views/tonewheel/TonewheelGenerator3DView.h"

#include "ui3d/core/FullyCoveredPixels.h"
#include "ui3d/views/CabinetOverlayWidgets.h"

#include <algorithm>
#include <cmath>

// The 2D panels around the generator image: header tabs and stepper, the luthier dock with its bar
// graph, presets and mini sliders, and the footer with the motor lamp. Painting only.
namespace qrv::ui3d
{
namespace
{
using juce::Colour;
using Rect = juce::Rectangle<float>;

// Mini slider fills: CLICK, SCRUB, LEAK, A=.
constexpr std::array<std::uint32_t, 4> kSldrFill { 0xffffae3d, 0xffe07a38, 0xff42ded0, 0xffb8d4ff };

// A run of bar graph columns with one background tint; a fill of 0 leaves the panel colour
// showing.
struct Band
{
    int first, last;  // columns, inclusive
    std::uint32_t fill;
};

// Bands for columns in wheel order. They must stay contiguous, because a separator is drawn just
// at a band's left edge. The widths 12, 31, 5, 6 and 37 add up to 91 columns.
constexpr std::array<Band, 5> kZoneBands { { { 0, 11, 0x14d97b38 }, { 12, 42, 0x12cd743a }, { 43, 47, 0x12788391 }, { 48, 53, 0x16c89b54 },
                                             { 54, 90, 0x1248cfc2 } } };
constexpr std::array<Band, 4> kStripBands { { { 0, 23, 0 }, { 24, 47, 0x148c5630 }, { 48, 71, 0 }, { 72, 90, 0x148c5630 } } };

bool hasArea (const Rect& r)
{
    return r.getWidth() > 0.0f && r.getHeight() > 0.0f;
}

// The active colours win over the secondary ones, so the secondary flag matters just for an unlit
// button.
void paintHeaderButton (juce::Graphics& g, Rect r, const juce::String& text, const juce::Font& font, bool active, bool secondary)
{
    if (! hasArea (r))
        return;
    drawFramedRoundedRect (g, r, 3.8f, Colour (active ? 0xff7c4815 : (secondary ? 0xff2b1e13 : 0xff1d1610)),
                           Colour (active ? 0xffffba52 : (secondary ? 0xffa87938 : 0xff5c4228)), active ? 1.3f : 0.9f);
    if (active && r.getWidth() > 74.0f)
    {
        g.setColour (Colour (0xffffcc66));
        g.fillEllipse (r.getX() + 5.0f, r.getCentreY() - 2.2f, 4.4f, 4.4f);
    }
    g.setColour (Colour (active ? 0xfffff5de : 0xffcdbba2));
    g.setFont (font);
    g.drawText (text, r, juce::Justification::centred, true);
}

void paintDockButton (juce::Graphics& g, Rect r, const juce::String& text, const juce::Font& font, bool active, Colour accent)
{
    if (! hasArea (r))
        return;
    drawFramedRoundedRect (g, r, 3.2f, Colour (active ? 0xff784514 : 0xff211811),
                           Colour (active ? 0xffffbe57 : 0xff634729), active ? 1.25f : 0.85f);
    auto textArea = r;
    // A transparent accent asks for no dot. With a dot, the text area loses 8 pixels on the left,
    // which moves the centred text 4 pixels right.
    if (! accent.isTransparent() && r.getWidth() > 54.0f)
    {
        g.setColour (accent);
        g.fillEllipse (r.getX() + 4.5f, r.getCentreY() - 2.3f, 4.6f, 4.6f);
        textArea = textArea.withTrimmedLeft (8.0f);
    }
    g.setColour (Colour (active ? 0xfffff5dd : 0xffd8c7af));
    g.setFont (font);
    g.drawText (text, textArea, juce::Justification::centred, true);
}
} // namespace

void TonewheelGenerator3DView::paintHeaderBar (juce::Graphics& g)
{
    paintHeaderButton (g, chassisButtonRect, "CHASSIS", headerButtonFont, viewMode == 0, false);
    paintHeaderButton (g, cutawayButtonRect, "CUTAWAY", headerButtonFont, viewMode == 1, false);
    paintHeaderButton (g, prevCompartmentButtonRect, "<", headerArrowFont, false, true);
    paintHeaderButton (g, nextCompartmentButtonRect, ">", headerArrowFont, false, true);

    if (hasArea (compartmentLabelRect))
    {
        g.setColour (Colour (0xff140f0a));
        g.fillRoundedRectangle (compartmentLabelRect.reduced (1.0f, 0.0f), 3.0f);
        g.setColour (Colour (0xffffcf75));
        g.setFont (headerSmallFont);
        g.drawText (compartmentCounterText, compartmentLabelRect, juce::Justification::centred, true);
    }
    if (hasArea (roofButtonRect))
    {
        const auto roof = (std::size_t) std::clamp ((int) roofMode, 0, 2);
        paintHeaderButton (g, roofButtonRect, compactLayout ? generator::kRoofShortNames[roof] : generator::kRoofNames[roof], headerButtonFont,
                           roofMode == 1, true);
        // This accent dot goes on after the button because it covers the spot of the button's own
        // lamp dot, lit at roofMode 1. The clamp maps a look above 3 to accent 3.
        if (! compactLayout && roofButtonRect.getWidth() > 82.0f)
        {
            g.setColour (Colour (generator::kPresetAccents[(std::size_t) std::clamp (capacitorLook (false), 0, 3)]));
            g.fillEllipse (roofButtonRect.getX() + 5.0f, roofButtonRect.getCentreY() - 2.3f, 4.6f, 4.6f);
        }
    }
    if (hasArea (luthierButtonRect))
        paintHeaderButton (g, luthierButtonRect, "LUTHIER", headerButtonFont, dockVisible, true);
}

void TonewheelGenerator3DView::paintLuthierCalibrationDock (juce::Graphics& g)
{
    // One flag decides both whether to cut a hole in the dock background and whether to paint the
    // graph that fills it. Two differing tests could leave the hole empty.
    const bool drawsBarGraph = barGraphRect.getWidth() > 24.0f && barGraphRect.getHeight() > 14.0f;
    {
        // The bar graph's opaque panel replaces what lies inside it.
        juce::Graphics::ScopedSaveState saved (g);
        // The corner radius must match the one that fills the graph panel below. Pixels covered
        // only in part need the dock colour underneath, since the antialiased edge blends with it.
        // The saved state ends with this block, which lifts the exclusion before the graph is
        // drawn.
        if (drawsBarGraph)
            g.excludeClipRegion (fullyCoveredPixels (barGraphRect, generator::kBarGraphCorner));
        g.setColour (Colour (0xff110d09));
        g.fillRoundedRectangle (dockRect, generator::kDockCorner);
    }
    g.setColour (Colour (0xff6e4f2b));
    g.drawRoundedRectangle (dockRect, generator::kDockCorner, 1.0f);

    const bool shortLabels = presetButtonRects[0].getWidth() < 86.0f || compactLayout;
    const Colour noAccent { 0x00000000 };
    paintDockButton (g, barOrderButtonRect,
                     barsInCompartmentOrder ? (shortLabels ? "COMP" : "COMPARTMENT") : (shortLabels ? "CHROM" : "CHROMATIC"), dockButtonFont,
                     barsInCompartmentOrder, noAccent);
    // k is the preset number as well as the index of the button, name and accent, so those tables
    // must share one order. An unknown preset number lights no button.
    for (std::size_t k = 0; k < presetButtonRects.size(); ++k)
        paintDockButton (g, presetButtonRects[k], shortLabels ? generator::kPresetShortNames[k] : generator::kPresetNames[k], dockButtonFont,
                         state.luthierVoicingPreset == (int) k, Colour (generator::kPresetAccents[k]));
    paintDockButton (g, loadButtonRect, "LOAD", dockButtonFont, false, noAccent);
    paintDockButton (g, saveButtonRect, "SAVE", dockButtonFont, false, noAccent);

    if (drawsBarGraph)
    {
        const float X = barGraphRect.getX(), T = barGraphRect.getY(), W = barGraphRect.getWidth(), H = barGraphRect.getHeight();
        const float c = W / (float) kNumWheels;
        g.setColour (Colour (0xff0a0c0f));
        g.fillRoundedRectangle (barGraphRect, generator::kBarGraphCorner);

        g.setFont (dockSmallFont);
        auto paintBands = [&] (const auto& bands, const auto& titles, std::uint32_t separator, std::uint32_t titleColour, float inset, float minWidth)
        {
            for (std::size_t b = 0; b < bands.size(); ++b)
            {
                // last is inclusive, hence the + 1: with columns 4 pixels wide, 12 to 42 start 48
                // pixels in and span 124.
                const float left = X + (float) bands[b].first * c, width = (float) (bands[b].last - bands[b].first + 1) * c;
                if (bands[b].fill != 0)
                {
                    g.setColour (Colour (bands[b].fill));
                    g.fillRect (left, T, width, H);
                }
                if (b > 0)
                {
                    g.setColour (Colour (separator));
                    g.drawLine (left, T + 1.0f, left, T + H - 1.0f, 1.0f);
                }
                // Titles need a tall graph and a wide band. With 4 pixel columns the zone 43 to 47
                // is 20 pixels wide, under the 62 required, and stays untitled.
                if (H >= 54.0f && width >= minWidth && ! compactLayout)
                {
                    g.setColour (Colour (titleColour));
                    g.drawText (titles[b], Rect (left + inset, T + 1.0f, width - 2.0f * inset, 11.0f), juce::Justification::centredLeft, true);
                }
            }
        };
        // The band table has to follow the column order: strips describe positions in compartment
        // order, zones describe wheel indices.
        if (barsInCompartmentOrder)
            paintBands (kStripBands, generator::kStripTitles, 0x44a8572f, 0x9ce0a96d, 4.0f, 80.0f);
        else
            paintBands (kZoneBands, generator::kZoneTitles, 0x389aa6b5, 0x90d6c4aa, 3.0f, 62.0f);

        // The bars below map 18 dB onto the height H, so these lines lie 3, 12 and 6 dB under the
        // top of the scale. The stronger one at H / 3 is the baseline the bars grow from.
        g.setColour (Colour (0x22d8dde6));
        g.fillRect (X + 1.0f, T + H / 6.0f, W - 2.0f, 0.75f);
        g.fillRect (X + 1.0f, T + 2.0f * H / 3.0f, W - 2.0f, 0.75f);
        g.setColour (Colour (0x68f4e4c8));
        g.fillRect (X + 1.0f, T + H / 3.0f, W - 2.0f, 1.0f);
        // The path is stroked without a transform, so it must already be in view coordinates that
        // match barGraphRect. Drawn before the bars, it lies under them.
        if (! factoryCurvePath.isEmpty())
        {
            g.setColour (Colour (0x62e8b858));
            g.strokePath (factoryCurvePath, juce::PathStrokeType (1.15f));
        }

        // At c = 4 the gap is 0.56 and the bar 2.88 wide. The 1.2 pixel minimum keeps bars visible
        // in very narrow columns, where they may reach slightly into the next.
        const float gap = std::clamp (0.14f * c, 0.35f, 1.4f);
        const float b = std::max (c - 2.0f * gap, 1.2f);
        const float zeroY = T + H / 3.0f;
        for (int i = 0; i < kNumWheels; ++i)
        {
            // i is the column on screen and w the wheel shown there; the state lookups below must
            // use w.
            const int w = barsInCompartmentOrder ? compartmentWheelOrder[(std::size_t) i] : i;
            const auto wi = (std::size_t) w;
            const float x = X + (float) i * c;
            const float a = state.wheelActivity[wi];
            const bool armed = w == selectedWheel;
            Colour back { 0x00000000 };
            // The first match wins: selected, hovered, sounding, then same compartment. The tint
            // of a sounding wheel grows with its activity, reaching alpha 0.28 at 1.
            if (armed)
                back = Colour (0x3dffb84d);
            else if (w == hoveredWheel)
                back = Colour (0x28ffd88a);
            else if (a > 0.02f)
                back = Colour (0xff3ef2e4).withAlpha (0.28f * a);
            else if (wheelCompartment[wi] == selectedCompartment)
                back = Colour (0x14ffb84d);
            if (! back.isTransparent())
            {
                g.setColour (back);
                g.fillRect (x, T + 1.0f, c, H - 2.0f);
            }

            const float t = std::clamp (state.wheelUserTrimDb[wi], generator::kTrimMinDb, generator::kTrimMaxDb);
            // A trim 3 dB below kTrimMaxDb lies 3 / 18 of the height down, 15 pixels for H = 90.
            // The divisor must equal the clamp range, and zeroY matches 0 dB only if kTrimMaxDb is
            // 6.
            const float yt = T + (generator::kTrimMaxDb - t) / 18.0f * H;
            const auto barColour = armed ? Colour (0xffffdf85) : (t >= 0.0f ? Colour (0xffe89d38) : Colour (0xff3cc7ba));
            // Close to zero the bar is left out, but the cap drawn next still marks the value.
            if (std::abs (yt - zeroY) >= 1.2f)
            {
                g.setColour (barColour.withAlpha (armed ? 0.96f : 0.84f));
                g.fillRect (x + gap, std::min (yt, zeroY), b, std::abs (yt - zeroY));
            }
            g.setColour (armed ? Colour (0xfffffaea) : (a > 0.05f ? Colour (0xff78fff3) : barColour.brighter (0.28f)));
            g.fillRect (x + gap, yt - 0.9f, b, 1.8f);

            auto marker = [&] (float scale, float left, std::uint32_t colour)
            {
                if (! armed && std::abs (scale - 1.0f) <= 0.025f)
                    return;
                // The 2 pixel mark keeps a 1 pixel margin: scale 0 puts it at T + H - 3, and
                // kBarScaleTop or more at T + 1.
                const float y = T + 1.0f + (H - 4.0f) * (1.0f - std::min (1.0f, std::max (scale, 0.0f) / generator::kBarScaleTop));
                g.setColour (Colour (colour));
                g.fillRect (left, y, 0.52f * b, 2.0f);
            };
            marker (state.wheelUserH2Scale[wi], x + gap, 0xffff7338);
            // The two markers split the bar's width, 0.52 each with 0.04 of overlap, so both can
            // be seen at equal height.
            marker (state.wheelUserH3Scale[wi], x + gap + 0.48f * b, 0xff5ceeff);
        }
        g.setColour (Colour (0xff594126));
        g.drawRoundedRectangle (barGraphRect, generator::kBarGraphCorner, 0.9f);
    }

    if (hasArea (dockStatusRect))
    {
        drawFramedRoundedRect (g, dockStatusRect, 3.0f, Colour (0xff17110c), Colour (0xff4d3720), 0.8f);
        g.setColour (Colour (0xffffdfa0));
        g.setFont (dockFont);
        g.drawText (dockStatusText, dockStatusRect.withTrimmedLeft (5.0f).withWidth (std::max (dockStatusRect.getWidth() - 10.0f, 0.0f)),
                    juce::Justification::centredLeft, true);
    }

    // The order must match miniSliderRects, miniSliderTexts, kSldrFill and activeMiniSlider. The
    // first three values are used as fractions directly; the tuning is scaled so that its range
    // covers 0 to 1.
    const float values[4] { state.keyClickLevel, state.clickScrub, state.leakageLevel,
                            (state.masterTuneHz - generator::kTuneMinHz) / (generator::kTuneMaxHz - generator::kTuneMinHz) };
    for (int j = 0; j < 4; ++j)
    {
        const auto& r = miniSliderRects[(std::size_t) j];
        if (! hasArea (r))
            continue;
        const float v = std::clamp (values[j], 0.0f, 1.0f);
        const bool dragging = dragMode == 4 && activeMiniSlider == j;
        drawFramedRoundedRect (g, r, 3.0f, Colour (0xff1a130d), Colour (dragging ? 0xffffc45c : 0xff5c4228), dragging ? 1.2f : 0.85f);
        // The label takes the left 42 percent. A slider 100 pixels wide gets a track from 42 to
        // 95; below about 33 pixels the 14 pixel minimum takes over.
        const float L = r.getX() + 0.42f * r.getWidth();
        const float Wt = std::max (r.getRight() - 5.0f - L, 14.0f);
        const float ht = std::clamp (0.32f * r.getHeight(), 4.0f, 7.0f);
        const Rect track { L, r.getCentreY() - 0.5f * ht, Wt, ht };
        g.setColour (Colour (0xff0c0907));
        g.fillRoundedRectangle (track, 2.0f);
        g.setColour (Colour (0xfff2e3c9));
        g.setFont (dockButtonFont);
        g.drawText (miniSliderTexts[(std::size_t) j], Rect (r.getX() + 4.0f, r.getY(), std::max (L - 1.0f - (r.getX() + 4.0f), 0.0f), r.getHeight()),
                    juce::Justification::centredLeft, true);
        const float F = L + v * Wt;
        g.setColour (Colour (kSldrFill[(std::size_t) j]));
        // Three sliders fill from the left, with at least 2 pixels so that zero still shows. The
        // tuning fills from the middle: with Wt = 53 and v = 0.25 the bar covers 13.25 to 26.5.
        if (j < 3)
        {
            g.fillRoundedRectangle (L, track.getY(), std::max (v * Wt, 2.0f), ht, 2.0f);
        }
        else
        {
            const float mid = L + 0.5f * Wt;
            g.fillRect (std::min (mid, F), track.getY(), std::max (std::abs (F - mid), 1.5f), ht);
            g.setColour (Colour (0x88ffffff));
            g.drawLine (mid, track.getY() - 1.5f, mid, track.getBottom() + 1.5f, 1.0f);
        }
        g.setColour (Colour (0xfffff5de));
        g.fillRoundedRectangle (F - 2.2f, track.getY() - 2.0f, 4.4f, ht + 4.0f, 1.6f);
    }
}

void TonewheelGenerator3DView::paintFooterBar (juce::Graphics& g)
{
    if (! hasArea (footerRect))
        return;
    drawFramedRoundedRect (g, footerRect, generator::kFooterCorner, Colour (0xff120d09), Colour (0xff4d3720), 0.8f);
    Rect text { footerRect.getX() + 6.0f, footerRect.getY() + 1.0f, std::max (footerRect.getWidth() - 12.0f, 0.0f),
                std::max (footerRect.getHeight() - 2.0f, 0.0f) };

    if (! compactLayout)
    {
        // The lamp and speed text take up to 162 pixels at the right, and the status text gets the
        // rest less a 6 pixel gap. A text area of 388 leaves 220; one of 162 or less leaves
        // nothing.
        const float blockWidth = std::min (162.0f, text.getWidth());
        const Rect block { text.getRight() - blockWidth, text.getY(), blockWidth, text.getHeight() };
        const bool running = state.motorRunning;
        g.setColour (Colour (running ? 0xff3bd6c6 : 0xffd9534f));
        g.fillEllipse (block.getX() + 2.0f, block.getCentreY() - 3.0f, 6.0f, 6.0f);
        g.setColour (Colour (running ? 0xffb8fff6 : 0xffffb8b5));
        g.setFont (footerFont);
        g.drawText (rpmText, block.withTrimmedLeft (11.0f), juce::Justification::centredLeft, true);
        text.setWidth (std::max (text.getWidth() - blockWidth - std::min (6.0f, text.getWidth() - blockWidth), 0.0f));
    }
    g.setColour (Colour (0xfff4e4c8));
    g.setFont (footerSmallFont);
    g.drawText (compactLayout ? footerStatusCompactText : footerStatusText, text, juce::Justification::centredLeft, true);
}
} // namespace qrv::ui3d
