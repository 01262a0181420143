/*
 * Lays out the spring reverb view and paints it as a software-rendered 3D scene with a flat footer
 * of controls. A resize recomputes the rectangles, fonts and depth buffer size, and painting
 * relies on those stored results. Each paint submits the scene, starts its rasterising, uses the
 * wait for the background and footer where their pixels are separate, then presents the frame and
 * draws the callouts and title plate over it. The scene builders also write the callout anchors,
 * so the callouts must come after submission.
 */
#include "ui3d/views/reverb/SpringReverb3DView.h"

#include "ui/controls/ConsoleFonts.h"
#include "ui3d/core/FrameClock3D.h"
#include "ui3d/core/FramePacer3D.h"

#include <cmath>

namespace qrv::ui3d
{
namespace
{
// Layout and painting share this limit: below it on either side, layout leaves the rectangles
// empty and painting draws nothing.
constexpr float kMinPaintSide = 13.0f;

constexpr OrbitAngles3D kVertCamera { -0.34f, 0.10f, 1.0f }, kBenchCamera { -0.24f, 0.22f, 1.0f };

// Fonts until the first usable layout, then after it.
constexpr float kInitialFontHeights[4] { 11.0f, 9.2f, 7.8f, 7.4f };
constexpr float kLayoutFontHeights[4] { 10.6f, 8.9f, 8.4f, 7.4f };

const juce::Colour kComponentFill { 0xff0d0a08 };
const juce::Colour kSkyTop { 0xff17120e };
const juce::Colour kSkyBottom { 0xff0b0907 };
const juce::Colour kFrame { 0xff4a3723 };
} // namespace

// Builds the texts once so that painting can reuse them. The subtitle goes through fromUTF8
// because its middle dot is a two-byte sequence, which a plain char string constructor would not
// decode.
SpringReverb3DView::StaticStrings::StaticStrings()
    : on ("ON"), bypass ("BYPASS"), preRotary ("PRE-ROTARY"), statAux ("STAT AUX"), preRotaryShort ("PRE-LES"),
      statAuxShort ("STAT AUX"), pluckTank ("PLUCK TANK"), pluckShort ("PLUCK"), vert ("VERT"), bench ("BENCH"), open ("OPEN"),
      cutaway ("CUTAWAY"), closed ("CLOSED"), title ("ADD-ON SPRING REVERB KIT"),
      subtitle (juce::String::fromUTF8 ("TYPE-4 3-SPRING TANK  \xc2\xb7  NOT FACTORY Q-91")),
      driveLabel ("DRIVE TRANSDUCER (FERRITE/CU)"), pickupLabel ("PICKUP TRANSDUCER + ALNICO BEADS"),
      springsLabel ("3 HELICAL SPRINGS (31/37/43 ms)"), nodeLabel ("CW/CCW COUNTER-WOUND NODE"),
      damperLabel ("BRASS SLEEVE DAMPER DISCS"), cornerSpringsLabel ("4 CORNER SUSPENSION SPRINGS"),
      redRcaLabel ("RED RCA INPUT (TP-91 G-G)"), blueRcaPreRotaryLabel ("BLUE RCA -> PRE-ROTARY"),
      blueRcaStationaryLabel ("BLUE RCA -> STATIONARY AUX")
{
}

SpringReverb3DView::SpringReverb3DView()
    : WorkbenchView3D (StyledView::springReverb),
      titleFont (ConsoleFonts::bold (kInitialFontHeights[0])),
      pillFont (ConsoleFonts::bold (kInitialFontHeights[1])),
      barFont (ConsoleFonts::bold (kInitialFontHeights[2])),
      badgeFont (ConsoleFonts::bold (kInitialFontHeights[3]))
{
    // Positions for a tank at rest, valid before any scene is built. The transducer and RCA
    // builders later overwrite the drive, pickup, damper and jack entries.
    calloutAnchors[driveAnchor] = { 0.0f, 1.44f, 0.11f };
    calloutAnchors[pickupAnchor] = { 0.0f, -1.44f, 0.11f };
    calloutAnchors[springsAnchor] = { -0.23f, 0.42f, 0.04f };
    calloutAnchors[nodeAnchor] = { 0.0f, 0.0f, 0.05f };
    calloutAnchors[damperAnchor] = { 0.23f, 1.25f, 0.03f };
    calloutAnchors[cornerSpringsAnchor] = { -0.41f, 1.72f, 0.02f };
    calloutAnchors[redRcaAnchor] = { -0.74f, 1.48f, 0.03f };
    calloutAnchors[blueRcaAnchor] = { -0.74f, -1.48f, 0.03f };

    lastFrameMs = FrameClock3D::nowMs();
    updateCachedTelemetryStrings (true);
    // While the component has no usable size this only empties the rectangles, and the initial
    // fonts stay in place.
    updateLayoutRects();
}

void SpringReverb3DView::resetCameraToLayoutPreset()
{
    camera = benchLayout ? kBenchCamera : kVertCamera;
}

void SpringReverb3DView::resetCameraToDefaults()
{
    // The layout flag must be set before the preset call, which reads it to choose the camera.
    benchLayout = false;
    shellMode = shellCutaway;
    resetCameraToLayoutPreset();
    repaint();
}

void SpringReverb3DView::resized()
{
    updateLayoutRects();
}

// Derives every rectangle from the current size. All are cleared first, so an early return or a
// control without room leaves an empty rectangle, not one from the previous size.
void SpringReverb3DView::updateLayoutRects()
{
    viewportRect = footerRect = {};
    powerPillRect = auxPillRect = pluckPillRect = layoutPillRect = shellPillRect = {};
    mixBarRect = decayBarRect = {};

    const float w = (float) getWidth();
    const float h = (float) getHeight();
    if (w < kMinPaintSide || h < kMinPaintSide)
        return;

    compactLayout = w < 680.0f;
    minimalLayout = w < 360.0f || h < 160.0f;
    // The footer takes 9.5% of the height within its limits: 300 gives 28.5, while 400 would give
    // 38 and is held at 34. A minimal layout has no footer, and the viewport takes the full
    // height.
    const float footerHeight = minimalLayout ? 0.0f : juce::jlimit (26.0f, 34.0f, 0.095f * h);

    titleFont = ConsoleFonts::bold (kLayoutFontHeights[0]);
    pillFont = ConsoleFonts::bold (kLayoutFontHeights[1]);
    barFont = ConsoleFonts::bold (kLayoutFontHeights[2]);
    badgeFont = ConsoleFonts::bold (kLayoutFontHeights[3]);

    const float viewportHeight = std::max (12.0f, h - footerHeight);
    footerRect = { 0.0f, h - footerHeight, w, footerHeight };
    viewportRect = { 0.0f, 0.0f, w, viewportHeight };
    // The height is rounded up so that a fractional last row still has buffer pixels: 271.5
    // becomes 272.
    zbuffer.prepare (getWidth(), (int) std::ceil (viewportHeight), 2);

    if (footerHeight <= 0.0f)
        return;

    const float y = h - footerHeight + 4.0f;
    // Leaves 4 pixels above and below. The smallest footer, 26, gives exactly the minimum of 18.
    const float controlHeight = footerHeight - 8.0f > 18.0f ? footerHeight - 8.0f : 18.0f;
    constexpr float narrowGap = 5.5f, wideGap = 7.15f;
    const bool rightPills = w >= 620.0f;

    float x = 8.0f;
    powerPillRect = { x, y, compactLayout ? 48.0f : 62.0f, controlHeight };
    x = powerPillRect.getRight() + narrowGap;
    auxPillRect = { x, y, compactLayout ? 64.0f : 86.0f, controlHeight };
    x = auxPillRect.getRight() + wideGap;

    const float pluckWidth = compactLayout ? 58.0f : 86.0f;
    const float mixBarX = x;
    // The 129 reserves the two right-hand pills with their gaps: 66 + 5.5 + 52 + 5.5. At a width
    // of 640 the bars start at 132.65 and 305.2 remains, so each bar is 149.85 wide and the pluck
    // pill ends at 503, 5.5 before the layout pill. Changing a pill's width means changing this
    // number too.
    const float available = (w - 8.0f) - (rightPills ? 129.0f : 0.0f) - pluckWidth - wideGap - mixBarX;
    const float barWidth = juce::jlimit (58.0f, 190.0f, (std::max (74.0f, available) - narrowGap) / 2.0f);

    mixBarRect = { mixBarX, y, barWidth, controlHeight };
    decayBarRect = { mixBarRect.getRight() + narrowGap, y, barWidth, controlHeight };
    pluckPillRect = { decayBarRect.getRight() + wideGap, y, pluckWidth, controlHeight };

    // Placed from the right edge inwards. Below 620 both keep their empty rectangles.
    if (rightPills)
    {
        shellPillRect = { w - 8.0f - 66.0f, y, 66.0f, controlHeight };
        layoutPillRect = { w - 8.0f - 66.0f - narrowGap - 52.0f, y, 52.0f, controlHeight };
    }
}

// The camera comes first because builders compare the eye height with their surfaces, and
// beginFrame must precede any geometry. The paired parts are built once per end, with mirrored
// arguments.
void SpringReverb3DView::submitScene3D() const
{
    computeFrameCamera();
    zbuffer.beginFrame (viewportRect, kSkyTop, kSkyBottom);
    buildWalnutBracketAndGrommets3D();
    buildOuterHammertoneChannel3D();
    buildInnerFloatingPanAndCornerSprings3D();
    buildDriveAndPickupTransducers3D (1.54f, -1.0f);
    buildDriveAndPickupTransducers3D (-1.54f, 1.0f);
    buildThreeHelicalTransmissionSprings3D();
    buildBraidedRcaJacksAndLeads3D (1.48f);
    buildBraidedRcaJacksAndLeads3D (-1.48f);
}

void SpringReverb3DView::paint (juce::Graphics& g)
{
    const FramePacer3D::ScopedFrame pacedFrame;  // a slow frame lowers the workbench's frame rate
    if (getWidth() < kMinPaintSide || getHeight() < kMinPaintSide)
        return;

    const bool drawsScene = viewportRect.getWidth() > 8.0f && viewportRect.getHeight() > 8.0f;
    // The frame, its callouts and its plate stay within these pixels. A footer wholly outside them is
    // painted while the workers rasterise the frame: nothing else is drawn on its pixels before the
    // border, so they come out as they would after the frame. Its controls lie inside its rectangle.
    const auto framePixels = viewportRect.getSmallestIntegerContainer();
    // Both rectangles are rounded outwards, so a fractional boundary makes them share a row. At a
    // height of 300 the split is at 271.5 and both claim row 271, so the footer has to wait until
    // the frame is presented; at 400 the split is at 366 and it can go early.
    const bool footerBeside = drawsScene && ! footerRect.getSmallestIntegerContainer().intersects (framePixels);
    // The presented frame replaces every pixel it covers with an opaque one, so the fill is laid only around
    // it: where the bands gain from it, its outer ring before the frame and the rest beside them.
    const bool fillBeside = drawsScene && zbuffer.laysBackgroundsBeside (g);
    {
        juce::Graphics::ScopedSaveState saved (g);
        if (fillBeside)
            g.reduceClipRegion (framePixels);
        // Without a scene neither clip applies and the fill covers the whole component.
        if (drawsScene)
            g.excludeClipRegion (SoftwareZBuffer3D::surelyOpaqueArea (viewportRect, framePixels));
        g.fillAll (kComponentFill);
    }
    if (drawsScene)
    {
        {
            // The clip ends with this block, since the next one needs the opposite region.
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (framePixels);
            submitScene3D();
            zbuffer.startFrame (g);
        }
        if (fillBeside || footerBeside)
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.excludeClipRegion (framePixels);
            if (fillBeside)
                g.fillAll (kComponentFill);
            if (footerBeside)
                drawFooterBar (g);
        }

        // This clip lasts to the end of the scene branch, so callouts and plate cannot spill onto
        // a footer that is already painted.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (framePixels);
        // Completes the work begun by startFrame, so the overlays must follow it or the frame
        // would cover them.
        zbuffer.finishAndPresent (g);

        if (tagsEnabled && getWidth() >= 430 && getHeight() >= 180 && ! minimalLayout)
            drawTechnicalCallouts (g, compactLayout);

        // The plate ends 254 pixels from the viewport's left edge, so a width of 260 is the least
        // that holds it with a small margin.
        if (! minimalLayout && viewportRect.getWidth() >= 260.0f)
        {
            const float vx = viewportRect.getX(), vy = viewportRect.getY();
            const juce::Rectangle<float> plate (vx + 10.0f, vy + 10.0f, 244.0f, 34.0f);
            g.setColour (juce::Colour (0xcc120d09));
            g.fillRoundedRectangle (plate, 4.0f);
            g.setColour (juce::Colour (0xff6b4c2a));
            g.drawRoundedRectangle (plate, 4.0f, 0.8f);
            g.setFont (titleFont);
            g.setColour (juce::Colour (0xffffcf75));
            g.drawText (staticStrings.title, juce::Rectangle<float> (vx + 18.0f, vy + 12.0f, 228.0f, 19.0f),
                        juce::Justification::centredLeft, true);
            g.setFont (barFont);
            g.setColour (juce::Colour (0xffc9b59b));
            g.drawText (staticStrings.subtitle, juce::Rectangle<float> (vx + 18.0f, vy + 28.0f, 228.0f, 16.0f),
                        juce::Justification::centredLeft, true);
        }
    }

    // Reached when the footer shares pixels with the frame or there is no scene; drawn now, it
    // lies over the shared row.
    if (! footerBeside)
        drawFooterBar (g);

    // Comes last so that the one-pixel border stays on top of both the frame and the footer.
    g.setColour (kFrame);
    g.drawRect (getLocalBounds(), 1);
}
} // namespace qrv::ui3d
