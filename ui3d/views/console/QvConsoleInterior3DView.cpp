/*
 * Sets up the console view, fits it to its size and paints it. A paint opens a z-buffer frame,
 * sets the camera basis, lets the scene builders push geometry and collect tags, presents the
 * frame and then draws the tags over it as flat 2D text. The viewport and scale computed on resize
 * feed both the z-buffer and the tags. Hit boxes and tags are rebuilt by each drawn scene and stay
 * readable until the next one.
 */
#include "ui3d/views/console/QvConsoleInterior3DView.h"

#include "ui/controls/ConsoleFonts.h"
#include "ui3d/core/FramePacer3D.h"
#include "ui3d/views/console/ConsoleCamera.h"

namespace qrv::ui3d
{
namespace
{
// A text's position is its label id, as passed to addTag3D: 2 is the scanner, 5 the line box, 11
// the loom. Append new texts at the end, or existing tags change their wording.
const char* const kPartLabelTexts[] = {
    "UPPER & LOWER MANUAL SWITCHBOXES",
    "PRESET PANEL",
    "VERTICAL SCANNER (412.5 RPM)",
    "1200 RPM SYNCHRONOUS RUN MOTOR",
    "24-COMP TWG  |  48 LC CANS + 43 CAPS",
    "VIBRATO LINE BOX (18 LC)",
    "TP-91 8-TUBE PREAMP",
    "SWELL LINKAGE ROD",
    "TYPE-4 3-SPRING REVERB",
    "6-PIN -> ROTARY RC-1",
    "6-PIN -> ROTARY RC-3",
    "91-WIRE WAXED-TWINE LACED LOOM",
    "T1 / T2 MATCHING XFMRS",
};

const juce::Colour kBackground { 0xFF0B0806 };
const juce::Colour kOutline { 0xFF4D3720 };
const juce::Colour kSkyTop { 0xFF130E0A };
const juce::Colour kSkyBottom { 0xFF080605 };
const juce::Colour kTagFill { 0xD4110C08 };

// The organ as the view shows it before the deck's first record arrives: running, vibrato C3 on.
QvConsoleInterior3DView::State initialState()
{
    QvConsoleInterior3DView::State s;
    s.motorRunning = true;
    s.vibratoOn = true;
    // Index 5 lights all 18 line-box sections and gives the scanner its cyan glow.
    s.vibratoModeIndex = 5;
    s.preampDrive = 0.45f;
    s.swellPosition = 0.82f;
    s.reverbEnabled = true;
    s.reverbMix = 0.15f;
    s.rotaryEnabled = true;
    s.hornSpeedHz = 0.75f;
    s.motorRunEnabled = true;
    s.motorSpeed = 1.0f;
    s.motorLocked = true;
    return s;
}
} // namespace

QvConsoleInterior3DView::QvConsoleInterior3DView() : WorkbenchView3D (StyledView::console), state (initialState())
{
    setWantsKeyboardFocus (false);
    // The emitter keeps a pointer to this view's own array, so the array must outlive every push.
    emitter.moduleHitBoxes = &moduleHitBoxes;
    for (size_t i = 0; i < std::size (kPartLabelTexts); ++i)
        partLabels[i] = kPartLabelTexts[i];
    resetCameraGoals();
    // The font is set here as well because updateLayoutRects returns early while the view is still
    // too small.
    tagFont = ConsoleFonts::bold (8.0f * uiScale);
    updateLayoutRects();
}

void QvConsoleInterior3DView::resetCameraGoals()
{
    camera.goal = ConsoleCamera::kDefaultPose;
    // Before the first record there is no easing to glide with, so the camera jumps.
    if (lastTickMs <= 0.0)
        camera.jumpToGoal();
}

void QvConsoleInterior3DView::resetCameraToDefaults()
{
    resetCameraGoals();
    repaint();
}

void QvConsoleInterior3DView::updateLayoutRects()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Too small a view keeps its previous viewport, scale and font.
    if (w < 13.0f || h < 13.0f)
        return;
    // 960 x 400 gives scale 1 and the tighter side decides: 1440 x 420 gives min (1.05, 1.5) =
    // 1.05.
    uiScale = juce::jlimit (0.84f, 1.2f, std::min (h / 400.0f, w / 960.0f));
    viewportRect = { 0.0f, 0.0f, w, h };
    tagFont = ConsoleFonts::bold (8.0f * uiScale);
}

void QvConsoleInterior3DView::resized()
{
    updateLayoutRects();
    // Reads the viewport just computed, so it has to follow updateLayoutRects.
    if (viewportRect.getWidth() > 10.0f && viewportRect.getHeight() > 10.0f)
        zbuffer.prepare ((int) viewportRect.getWidth(), (int) viewportRect.getHeight(), 2);
}

void QvConsoleInterior3DView::paint (juce::Graphics& g)
{
    const FramePacer3D::ScopedFrame pacedFrame;  // a slow frame lowers the workbench's frame rate
    if (getWidth() < 20 || getHeight() < 20)
        return;
    const auto drawsScene = viewportRect.getWidth() > 16.0f && viewportRect.getHeight() > 16.0f;
    {
        // The presented 3D frame replaces every pixel it covers with an opaque one: the background
        // is laid only around it.
        juce::Graphics::ScopedSaveState saved (g);
        if (drawsScene)
            g.excludeClipRegion (SoftwareZBuffer3D::surelyOpaqueArea (viewportRect, getLocalBounds()));
        g.fillAll (kBackground);
    }
    if (drawsScene)
    {
        // The order is fixed: emitting fills the frame and the tag list, presenting puts the frame
        // on screen, and the tags go on top.
        emitScene3D();
        zbuffer.endAndPresent (g);
        renderActiveTags (g);
    }
    // Drawn last, so the scene cannot cover the outline.
    g.setColour (kOutline);
    g.drawRect (getLocalBounds(), 1);
}

void QvConsoleInterior3DView::emitScene3D()
{
    zbuffer.beginFrame (viewportRect, kSkyTop, kSkyBottom);
    // Without this reset, tags would pile up to the limit of 24 and hit boxes would keep areas
    // from earlier camera poses.
    tagCount = 0;
    for (auto& box : moduleHitBoxes)
        box.valid = false;
    // Must come before the builders, since world points are projected with this frame's basis.
    setupCameraBasis();
    buildAmericanWalnutCabinetShell3D();
    buildUpperManualSwitchboxesAndPresetPanel3D();
    buildVibratoLineBox3D();
    buildVerticalVibratoScanner3D();
    buildLeft1200RpmRunMotorAndFlywheel3D();
    build24CompartmentTWGAndRoofFilters3D();
    buildRightStartMotorAndBendix3D();
    buildTubePreampAndSwellLinkage3D();
    buildVerticalSpringReverbTank3D();
    buildRotary6PinSocketAndCable3D();
    buildLacedClothWiringHarnesses3D();
}

void QvConsoleInterior3DView::renderActiveTags (juce::Graphics& g) const
{
    const float s = uiScale;
    g.setFont (tagFont);
    for (int i = 0; i < tagCount && i < kMaxTags; ++i)
    {
        const auto& tag = tags[(size_t) i];
        // labelId is unsigned, so the upper bound is the only check needed before indexing.
        if (tag.labelId >= kNumPartLabels)
            continue;
        const auto& text = partLabels[tag.labelId];
        const float height = 14.5f * s;
        // The width is estimated from the character count rather than measured: the 12 letters and
        // spaces of "PRESET PANEL" at scale 1 give 12 + 62.4 = 74.4 pixels.
        const float width = 12.0f * s + 5.2f * s * (float) text.length();
        const juce::Rectangle<float> pill (tag.x - 0.5f * width, tag.y - 0.5f * height, width, height);
        g.setColour (kTagFill);
        g.fillRoundedRectangle (pill, 3.0f);
        g.setColour (tag.colour.withAlpha (0.55f));
        g.drawRoundedRectangle (pill, 3.0f, 0.8f);
        g.setColour (tag.colour);
        g.drawText (text, pill.toNearestInt(), juce::Justification::centred, false);
    }
}
} // namespace qrv::ui3d
