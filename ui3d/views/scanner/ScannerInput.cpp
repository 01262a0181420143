/*
 * Turns presses and drags into control changes and camera moves, and supplies the zoom rules.
 * mouseDown tests the bar controls before the viewport and leaves in dragMode what the following
 * mouseDrag calls act on. Orbit and pan measure from the point and pose saved at the press, while
 * the slider follows the pointer's absolute x.
 */
#include "ui3d/views/scanner/ScannerPreamp3DView.h"

#include "ui3d/core/OrbitInput3D.h"
#include "ui3d/views/scanner/ScannerTables.h"

namespace qrv::ui3d
{
namespace
{
constexpr OrbitLimits3D kOrbitLimits { -0.28f, 1.18f, 0.62f, 2.65f };
constexpr OrbitSpanSpeeds3D kDragSpeeds { 120.0f, -2.85f, 1.85f, -2.4f, 1.6f, 1.09f, 0.917f };
constexpr PanLimits3D kPanLimits { -1.8f, 1.8f, -0.9f, 0.9f };
} // namespace

void ScannerPreamp3DView::applyMixAt (float x)
{
    // Also covers an absent slider, whose zero width would otherwise be the divisor below.
    if (mixSliderRect.getWidth() <= 4.0f)
        return;
    // On a 150 px slider a pointer 60 px from the left gives 0.4; dragging past either end holds 0
    // or 1.
    const auto mix = juce::jlimit (0.0f, 1.0f, (x - mixSliderRect.getX()) / mixSliderRect.getWidth());
    state.chorusMixDepth = mix;
    updateDynamicStringsIfNeeded (false);
    if (onChorusMixChanged)
        onChorusMixChanged (mix);
    repaint();
}

void ScannerPreamp3DView::mouseDown (const juce::MouseEvent& e)
{
    if (pressTakenByPinch (e))
        return;

    const auto p = e.position;

    // A pressed control takes its new value, redraws, then tells its slot.
    const auto set = [this] (auto& field, auto value, const auto& slot) {
        field = value;
        updateDynamicStringsIfNeeded (false);
        repaint();
        if (slot)
            slot (value);
    };

    if (upperRect.contains (p))
        return set (state.vibratoEnabled, ! state.vibratoEnabled, onUpperVibratoToggled);
    if (lowerRect.contains (p))
        return set (state.vibratoLowerEnabled, ! state.vibratoLowerEnabled, onLowerVibratoToggled);
    for (size_t pill = 0; pill < modePillRects.size(); ++pill)
        if (modePillRects[pill].contains (p))
            return set (state.vibratoModeIndex, juce::jlimit (0, kNumModes - 1, ScannerTables::kModePillEnumOrder[pill]),
                        onVibratoModeSelected);
    // In compact form the other rectangles are empty and cannot be hit, so a press on pill 0 steps
    // to the next era and wraps after the last.
    for (size_t pill = 0; pill < eraPillRects.size(); ++pill)
        if (eraPillRects[pill].contains (p))
            return set (state.capacitorEra, compactEra ? (state.capacitorEra + 1) % kNumEras : (int) pill, onCapacitorEraSelected);
    if (mixSliderRect.contains (p))
    {
        dragMode = DragMode::mixSlider;
        applyMixAt (p.x);
        return;
    }
    if (viewportRect.contains (p))
    {
        dragMode = e.mods.isShiftDown() || e.mods.isRightButtonDown() ? DragMode::pan : DragMode::orbit;
        dragStartPos = p;
        poseAtDragStart = camera.now;
    }
}

void ScannerPreamp3DView::mouseDrag (const juce::MouseEvent& e)
{
    if (pinch.touchDrag (e, *this))
        return;

    // The offset is the total since the press and is applied to the saved pose, so rounding does
    // not build up over a long drag.
    const auto d = e.position - dragStartPos;
    switch (dragMode)
    {
        case DragMode::orbit:
            camera.orbitOverSpan (poseAtDragStart, kOrbitLimits, kDragSpeeds, viewportRect, d);
            repaint();
            break;
        case DragMode::pan:
            camera.panOverSpan (poseAtDragStart, kPanLimits, kDragSpeeds, viewportRect, d);
            repaint();
            break;
        case DragMode::mixSlider:
            applyMixAt (e.position.x);
            break;
        case DragMode::none:
            break;
    }
}

WorkbenchView3D::ZoomGesture3D ScannerPreamp3DView::zoomGesture()
{
    static constexpr ZoomGestures3D rules { true, ZoomGestures3D::WheelRule::byNotch, {}, kDragSpeeds };
    // The gesture gets the address of the goal's zoom, and camera.now catches up through
    // stepCameraSmoothing.
    return { camera.now.zoom, &camera.goal.zoom, kOrbitLimits, rules };
}
} // namespace qrv::ui3d
