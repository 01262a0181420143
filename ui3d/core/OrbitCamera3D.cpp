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
    turnsOffset = style.cameraTransform == EmitterStyle3D::CameraTransform::turnedOffset;
    cosYaw = std::cos (yaw);
    sinYaw = std::sin (yaw);
    cosPitch = std::cos (pitch);
    sinPitch = std::sin (pitch);
    eyeDistance = distance;
    if (turnsOffset)
    {
        eye = target + Vec3 { -distance * cosPitch * sinYaw, distance * sinPitch, distance * cosPitch * cosYaw };
        right = { cosYaw, 0.0f, sinYaw };
        up = { sinYaw * sinPitch, cosPitch, -cosYaw * sinPitch };
        forward = { sinYaw * cosPitch, -sinPitch, -cosYaw * cosPitch };
    }
    else
    {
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
    const float centreY = style.centreShiftInOneFactor ? viewport.getY() + (0.5f + shift) * h
                                                       : viewport.getY() + 0.5f * viewport.getHeight() + shift * h;
    centre = { viewport.getX() + 0.5f * viewport.getWidth(), centreY };
}
} // namespace qrv::ui3d
