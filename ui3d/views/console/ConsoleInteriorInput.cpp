#include "ui3d/views/console/QvConsoleInterior3DView.h"

#include "ui3d/views/console/ConsoleCamera.h"

namespace qrv::ui3d
{
namespace
{
constexpr float kHitBoxGrowth = 7.0f;      // pixels around each module's projected extent
constexpr float kHitAreaPenalty = 0.14f;   // per square pixel of box area: a small assembly in front wins
} // namespace

bool QvConsoleInterior3DView::grownBoxContains (int module, juce::Point<float> p) const noexcept
{
    const auto& box = moduleHitBoxes[(size_t) (module - 1)];
    return box.valid && p.x >= box.minX - kHitBoxGrowth && p.x < box.maxX + kHitBoxGrowth && p.y >= box.minY - kHitBoxGrowth
           && p.y < box.maxY + kHitBoxGrowth;
}

int QvConsoleInterior3DView::hitTestAssembly (juce::Point<float> p) const
{
    if (! viewportRect.contains (p))
        return noModule;
    // The switchboxes and the socket sit in front of the large assemblies: inside their boxes they win.
    for (const int module : { switchboxModule, cabinetSocketModule })
        if (grownBoxContains (module, p))
            return module;

    int best = noModule;
    float bestScore = 0.0f;
    for (const int module : { reverbModule, preampModule, vibratoModule, generatorModule })
    {
        if (! grownBoxContains (module, p))
            continue;
        const auto& box = moduleHitBoxes[(size_t) (module - 1)];
        const float w = box.maxX - box.minX + 2.0f * kHitBoxGrowth;
        const float h = box.maxY - box.minY + 2.0f * kHitBoxGrowth;
        const float dx = p.x - 0.5f * (box.minX + box.maxX);
        const float dy = p.y - 0.5f * (box.minY + box.maxY);
        const float score = dx * dx + dy * dy + kHitAreaPenalty * std::max (w * h, 400.0f);
        if (best == noModule || score < bestScore)
        {
            best = module;
            bestScore = score;
        }
    }
    return best;
}

void QvConsoleInterior3DView::mouseDown (const juce::MouseEvent& e)
{
    // A second finger turns the gesture into a pinch: no orbit or pan from this press.
    if (pressTakenByPinch (e))
        return;
    dragStartPos = e.position;
    if (! viewportRect.contains (e.position))
        return;
    dragging = true;
    dragPans = e.mods.isRightButtonDown() || e.mods.isMiddleButtonDown() || e.mods.isShiftDown();
    poseAtDragStart = camera.goal;
}

void QvConsoleInterior3DView::mouseDrag (const juce::MouseEvent& e)
{
    if (pinch.touchDrag (e, *this) || ! dragging)
        return;
    const auto delta = e.position - dragStartPos;
    using namespace ConsoleCamera;
    if (dragPans)
    {
        // Over the share of the width the zoomed model spans; the target moves against the drag across, with it up.
        const float perPixel = 1.0f / std::max (kPanSpeeds.widthShare * viewportRect.getWidth() * camera.now.zoom, kPanSpeeds.minWidth);
        camera.goal.target = OrbitInput3D::panned (kPanLimits, poseAtDragStart.target, { -delta.x * perPixel, delta.y * perPixel });
        camera.now.target = camera.goal.target;
    }
    else
    {
        // The speed scales the pixels before their share of the width: the per-pixel forms differ in the last bit.
        const float perPixel = OrbitInput3D::perPixelAtWidth (kOrbitSpeeds, viewportRect.getWidth());
        camera.now.yaw = camera.goal.yaw = OrbitInput3D::yawed (kLimits, poseAtDragStart.yaw + (float) kOrbitSpeeds.yawPerWidth * delta.x * perPixel);
        camera.now.pitch = camera.goal.pitch = OrbitInput3D::pitched (kLimits, poseAtDragStart.pitch + kOrbitSpeeds.pitchPerWidth * delta.y * perPixel);
    }
    repaint();
}

WorkbenchView3D::ZoomGesture3D QvConsoleInterior3DView::zoomGesture()
{
    static constexpr ZoomGestures3D rules { false, ZoomGestures3D::WheelRule::power, {}, {}, ConsoleCamera::kWheelZoomBase,
                                            ConsoleCamera::kWheelZoomExponent };
    return { camera.goal.zoom, &camera.now.zoom, ConsoleCamera::kLimits, rules };
}

void QvConsoleInterior3DView::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int module = hitTestAssembly (e.position);
    if (module != noModule && onInspectModule)
    {
        onInspectModule (module);
        return;
    }
    WorkbenchView3D::mouseDoubleClick (e);
}
} // namespace qrv::ui3d
