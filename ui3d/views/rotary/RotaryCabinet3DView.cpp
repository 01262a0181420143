#include "ui3d/views/rotary/RotaryCabinet3DView.h"

#include <cmath>
#include <utility>

#include "ui/controls/ConsoleFonts.h"
#include "ui3d/core/FiniteValues.h"
#include "ui3d/core/FramePacer3D.h"
#include "ui3d/core/FullyCoveredPixels.h"
#include "ui3d/views/rotary/RotarySceneMath.h"

namespace qrv::ui3d
{
namespace
{
constexpr float kMaxRotorSpeedHz = 100.0f;
constexpr float kPanelCorner = 7.0f;  // the cabinet panel's rounded corners
// A rotor step this small moves no drawn point (the beams' far ends reach 1.4 units out) by more than a
// tenth of a supersampled pixel, even full screen at the closest zoom.
constexpr double kAngleStep = 1.0e-4;
// A bend of the horn's beams this small moves their far ends (1.4 units out, bent by 0.45 of it at most)
// by less than a rotor's angle step moves them.
constexpr float kBeamBendStep = 1.0e-4f;

int nearest (double v)
{
    return (int) std::lround (v);
}

// "%.1f" of a non-negative speed, with a '.' whatever the locale.
juce::String oneDecimal (float v)
{
    const auto tenths = std::lround ((double) v * 10.0);
    return juce::String (tenths / 10) + "." + juce::String (tenths % 10);
}
} // namespace

RotaryCabinet3DView::RotaryCabinet3DView() : WorkbenchView3D (StyledView::rotaryCabinet)
{
    setOpaque (false);  // the rounded panel leaves its corners to the deck
    pillFont = ConsoleFonts::bold (9.2f);
    barFont = ConsoleFonts::bold (7.8f);
    badgeFont = ConsoleFonts::bold (7.4f);
    // Until the first frame the camera looks from the front, 400 pixels per unit at depth 1.
    emitter.camera.setup (emitter.getStyle(), {}, 0.0f, 0.0f, 1.0f, {});
    emitter.camera.focal = 400.0f;
    updateCachedTelemetryStrings (true);
    updateLayoutRects();
}

void RotaryCabinet3DView::setState (const State& s)
{
    State c = s;
    for (auto* choice : { &c.rotarySpeedIndex, &c.rotaryPulley, &c.rotaryPlacement, &c.micModel })
        *choice = juce::jlimit (0, 2, (int) *choice);
    c.rotaryRoomType = juce::jlimit (0, 3, (int) s.rotaryRoomType);
    for (auto* unit : { &c.rotaryRoomAmount, &c.rotaryDrive, &c.rotarySpread, &c.micDistance, &c.kestroDirectDiBlend })
        *unit = clampFinite (*unit, 0.0f, 1.0f, 0.0f);
    c.hornSpeedHz = clampFinite (s.hornSpeedHz, 0.0f, kMaxRotorSpeedHz, 0.0f);
    c.drumSpeedHz = clampFinite (s.drumSpeedHz, 0.0f, kMaxRotorSpeedHz, 0.0f);
    c.outputMeter = clampFinite (s.outputMeter, 0.0f, 2.0f, 0.0f);
    // An angle that is not finite keeps the last finite one, so the rotors never vanish.
    c.hornAngle = std::isfinite (s.hornAngle) ? s.hornAngle : state.hornAngle;
    c.drumAngle = std::isfinite (s.drumAngle) ? s.drumAngle : state.drumAngle;

    const bool layoutChanged = c.modelRc3 != state.modelRc3;
    state = c;
    updateCachedTelemetryStrings (false);
    if (layoutChanged)
        updateLayoutRects();
    followShownValues();
    if (pictureGate.moved (pictureKey()))
        repaint();
}

void RotaryCabinet3DView::followShownValues()
{
    shownMeter.follow (state.outputMeter);
    // The beams and the room fronts are drawn from the meter's root, which moves fastest near silence.
    shownMeterRoot.follow (std::sqrt (state.outputMeter));
    for (auto [shown, angle] : { std::pair (&shownHornAngle, state.hornAngle), std::pair (&shownDrumAngle, state.drumAngle) })
        if (std::abs (angle - *shown) >= kAngleStep)
            *shown = angle;
    const auto bend = rotarymath::hornBeamBend (state.hornSpeedHz);
    if (std::abs (bend - shownHornBend) >= kBeamBendStep)
        shownHornBend = bend;
}

std::uint64_t RotaryCabinet3DView::pictureKey() const
{
    // The controls and the camera exactly: their bars and the scene move with any change. The speeds
    // beyond their readout, and the meter, only as far as something drawn from them is drawn.
    const auto& s = state;
    PictureKey3D key;
    key.add (s.rotaryEnabled).add (s.rotarySpeedIndex).add (s.modelRc3).add (s.rotaryDiffuser).add (s.rotaryPulley).add (s.rotaryModelRc2);
    key.add (s.rotaryRoomType).add (s.rotaryPlacement).add (s.micModel).add (s.rotaryRoomAmount).add (s.rotaryDrive).add (s.rotarySpread);
    key.add (s.micDistance).add (s.kestroDirectDiBlend).add (speedText).add (shownHornAngle).add (shownDrumAngle);
    key.add (shellMode).add (viewFromRear).add (camera.yaw).add (camera.pitch).add (camera.zoom).add (tagsEnabled);
    // The alpha byte of the rotors' arcs while the cabinet is on and of the RC-3's coasting ring whenever
    // it coasts, 0 where one is not drawn: a rotor coming to rest under the readout's last step, or slowing
    // within one shade of its arc, changes no pixel.
    const auto shade = [] (bool drawn, float alpha) { return drawn ? juce::Colour().withAlpha (alpha).getAlpha() : (juce::uint8) 0; };
    key.add (shade (s.rotaryEnabled && s.hornSpeedHz > rotarymath::kRotorArcHz, rotarymath::hornArcAlpha (s.hornSpeedHz)));
    key.add (shade (s.rotaryEnabled && s.drumSpeedHz > rotarymath::kRotorArcHz, rotarymath::drumArcAlpha (s.drumSpeedHz)));
    key.add (shade (s.modelRc3 && s.rotarySpeedIndex == 0 && s.drumSpeedHz > rotarymath::kCoastRingHz,
                    rotarymath::coastRingAlpha (s.drumSpeedHz)));
    // Lit while the cabinet is on, and the DI box while the direct blend is raised.
    if (s.rotaryEnabled || s.kestroDirectDiBlend > 0.0f)
    {
        key.add (shownMeter).add (s.outputMeter > rotarymath::kHornBeamsMeter).add (s.outputMeter > rotarymath::kDrumBeamsMeter);
        key.add (s.outputMeter > rotarymath::kWooferGlowMeter);
        // The beams and the room fronts, and how far the horn's speed bends its beams while they are drawn.
        if (s.outputMeter > rotarymath::kHornBeamsMeter)
            key.add (shownMeterRoot).add (s.rotaryEnabled ? shownHornBend : 0.0f);
    }
    return key.value();
}

void RotaryCabinet3DView::updateCachedTelemetryStrings (bool force)
{
    const auto hornRpm = nearest (60.0 * state.hornSpeedHz), drumRpm = nearest (60.0 * state.drumSpeedHz);
    const auto hk = nearest (100.0 * state.hornSpeedHz), dk = nearest (100.0 * state.drumSpeedHz);
    const bool coasting = state.modelRc3 && state.rotarySpeedIndex == 0 && drumRpm >= 2;
    if (force || hk != hornKey || dk != drumKey || coasting != coastingKey)
    {
        hornKey = hk;
        drumKey = dk;
        coastingKey = coasting;
        if (coasting)
            speedText = "COAST " + oneDecimal (state.drumSpeedHz) + " Hz";
        else if (hornRpm > 0 || drumRpm > 0)
            speedText = oneDecimal (state.hornSpeedHz) + " / " + oneDecimal (state.drumSpeedHz) + " Hz";
        else
            speedText = "STOP";
    }
    const auto rebuild = [force] (int value, int& key, juce::String& text, const juce::String& prefix, const juce::String& suffix) {
        if (! force && value == key)
            return;
        key = value;
        text = prefix + juce::String (value) + suffix;
    };
    rebuild (nearest (100.0 * state.rotaryDrive), driveKey, driveText, "DRIVE ", "%");
    rebuild (nearest (180.0 * state.rotarySpread), spreadKey, spreadText, "SPREAD ", juce::String::fromUTF8 ("\xc2\xb0"));
    rebuild (nearest (12.0 + 83.0 * state.micDistance), distanceKey, distanceText, "DIST ", "cm");
    rebuild (nearest (100.0 * state.rotaryRoomAmount), roomKey, roomText, "ROOM ", "%");
    rebuild (nearest (100.0 * state.kestroDirectDiBlend), diKey, diText, "DI ", "%");
}

void RotaryCabinet3DView::resetCameraToDefaults()
{
    shellMode = cutaway;
    viewFromRear = false;
    camera = kDefaultCamera;
    repaint();
}

void RotaryCabinet3DView::resized()
{
    updateLayoutRects();
    zbuffer.prepare (getWidth(), getHeight(), 2);
}

void RotaryCabinet3DView::buildScene()
{
    buildStudioStageAndBoundaries3D();
    buildCabinetShellAndShelves3D();
    buildCrossover1138603D();
    buildCenterWooferC15L3D();
    buildUpperHornAndV213D();
    buildUpperMotorStack1400193D();
    buildLowerBassRotor1375883D();
    buildLowerMotorStack0375643D();
    buildPowerAmpRc1Chassis3D();
    buildVirtualStudioMics3D();
    buildFrontWalnutLouverWall3D();
}

void RotaryCabinet3DView::paint (juce::Graphics& g)
{
    const FramePacer3D::ScopedFrame pacedFrame;  // a slow frame lowers the workbench's frame rate
    if (getWidth() < 13 || getHeight() < 13)
        return;
    const auto bounds = getLocalBounds().toFloat();
    const auto drawsScene = viewportRect.getWidth() > 8.0f && viewportRect.getHeight() > 8.0f;
    {
        // The presented 3D frame replaces every pixel it covers with an opaque one, so the backgrounds
        // are laid only around it: the same pixels at a fraction of the fill.
        juce::Graphics::ScopedSaveState saved (g);
        if (drawsScene)
            g.excludeClipRegion (SoftwareZBuffer3D::surelyOpaqueArea (viewportRect, getLocalBounds()));
        const juce::Colour base (0xff100b08);
        const auto topShade = juce::Colour (0xff1b140f).withAlpha (0.72f);
        const auto bottomShade = juce::Colour (0xff0a0705).withAlpha (0.55f);
        const auto topArea = bounds.withHeight (0.42f * bounds.getHeight());
        const auto bottomArea = bounds.withTop (bounds.getBottom() - 0.42f * bounds.getHeight());
        // Where a shade covers the base fully, the two fills leave one colour: it is laid there at once.
        // Only in an unscaled paint, where those whole pixels stay whole.
        if (g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f)
        {
            for (const auto& [area, shade] : { std::pair (topArea, topShade), std::pair (bottomArea, bottomShade) })
            {
                const auto flat = fullyCoveredPixels (area, kPanelCorner);
                g.setColour (colourAfterFill (base, shade));
                g.fillRect (flat);
                g.excludeClipRegion (flat);
            }
        }
        g.setColour (base);
        g.fillRoundedRectangle (bounds, kPanelCorner);
        g.setColour (topShade);
        g.fillRoundedRectangle (topArea, kPanelCorner);
        g.setColour (bottomShade);
        g.fillRoundedRectangle (bottomArea, kPanelCorner);
    }
    g.setColour (juce::Colour (0xffc8963e).withAlpha (0.88f));
    g.drawRoundedRectangle (bounds.getX() + 0.75f, bounds.getY() + 0.75f, std::max (bounds.getWidth() - 1.5f, 0.0f),
                            std::max (bounds.getHeight() - 1.5f, 0.0f), kPanelCorner, 1.35f);

    if (! drawsScene)
    {
        drawHeaderBar (g);
        drawFooterBar (g);
        return;
    }

    // The frame goes in across the paint's clip as ever, for a resampled frame starts and ends its rows
    // at the clip's edges: only the rows above and below it are taken from it, and only where that keeps
    // those edges. A bar wholly apart from the frame's rows, and from its outline and callouts a pixel
    // around them, is painted while the workers rasterise the frame: nothing else is drawn on its pixels
    // after it, so they come out as they would in turn. A stroke may reach a pixel past its band.
    const auto framePixels = viewportRect.getSmallestIntegerContainer();
    const auto clip = g.getClipBounds();
    const auto frameRows = juce::Rectangle<int>::leftTopRightBottom (clip.getX(), framePixels.getY(), clip.getRight(), framePixels.getBottom());
    const bool rowsKeepClipEdges = [&] {
        juce::Graphics::ScopedSaveState probe (g);
        g.reduceClipRegion (frameRows);
        const auto cut = g.getClipBounds();
        return cut.getX() == clip.getX() && cut.getRight() == clip.getRight();
    }();
    const auto apart = [&] (juce::Rectangle<float> r) {
        return ! r.getSmallestIntegerContainer().expanded (1).intersects (frameRows.expanded (0, 1));
    };
    const bool headerBeside = rowsKeepClipEdges && apart (headerRect), footerBeside = headerBeside && apart (footerRect);
    const auto frameClip = headerBeside ? frameRows : clip;
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (frameClip);
        setupFrame();
        zbuffer.beginFrame (viewportRect, juce::Colour (0xff1b140f), juce::Colour (0xff0a0705));
        buildScene();
        zbuffer.startFrame (g);
    }
    // Each bar within the rows on its side of the frame: one rectangle, cheaper to draw through than
    // the clip less the frame's rows.
    if (headerBeside)
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (clip.withBottom (frameRows.getY()));
        drawHeaderBar (g);
    }
    if (footerBeside)
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (clip.withTop (frameRows.getBottom()));
        drawFooterBar (g);
    }
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (frameClip);
        zbuffer.finishAndPresent (g);
    }
    if (tagsEnabled && getWidth() >= 430 && getHeight() >= 205 && ! minimalLayout)
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (viewportRect.toNearestInt());
        drawTechnicalCallouts (g, compactLayout);
    }
    g.setColour (juce::Colour (0xff593f24).withAlpha (0.7f));
    g.drawRoundedRectangle (viewportRect, 5.0f, 1.0f);
    if (! headerBeside)
        drawHeaderBar (g);
    if (! footerBeside)
        drawFooterBar (g);
}
} // namespace qrv::ui3d
