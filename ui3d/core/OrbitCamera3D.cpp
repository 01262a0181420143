#include "ui3d/core/OrbitCamera3D.h"

#include <algorithm>

namespace qrv::ui3d
{
void OrbitCamera3D::setup (const EmitterStyle3D& style, Vec3 orbitTarget, float yaw, float pitch, float zoom,
                           juce::Rectangle<float> viewport, bool alternateLayout) noexcept
{
    const bool zoomMovesEye = style.zoomActsOn == EmitterStyle3D::ZoomActsOn::eyeDistance;
    const float distance = zoomMovesEye ? style.eyeDistance / std::max (zoom, style.minZoomForEye) : style.eyeDistance;
    const bool mirrored = style.orbit == EmitterStyle3D::Orbit::mirrored;
    const float sideways = mirrored ? -std::sin (yaw) : std::sin (yaw);
    target = orbitTarget;
    eye = target + Vec3 { sideways * std::cos (pitch), std::sin (pitch), std::cos (yaw) * std::cos (pitch) } * distance;
    forward = normalised (target - eye);
    if (mirrored)
    {
        right = normalised ({ forward.z, 0.0f, -forward.x });
        up = normalised (cross (forward, right));
    }
    else
    {
        right = normalised ({ -forward.z, 0.0f, forward.x });
        up = cross (right, forward);
    }
    if (zoomMovesEye)
        zoom = 1.0f;
    const float w = std::max (viewport.getWidth(), style.viewportMinSide);
    const float h = std::max (viewport.getHeight(), style.viewportMinSide);
    switch (style.focalRule)
    {
        case EmitterStyle3D::FocalRule::sideFactorsTimesZoom:
            focal = std::min (style.focalWidthFactor * w, style.focalHeightFactor * h) * zoom;
            break;
        case EmitterStyle3D::FocalRule::eyeDistanceOverSideDivisors:
            focal = style.eyeDistance * zoom * std::min (w / style.focalWidthFactor, h / style.focalHeightFactor);
            break;
    }
    const float shift = alternateLayout ? style.alternateCentreShiftDown : style.centreShiftDown;
    centre = { viewport.getX() + 0.5f * viewport.getWidth(), viewport.getY() + 0.5f * viewport.getHeight() + shift * h };
}
} // namespace qrv::ui3d
