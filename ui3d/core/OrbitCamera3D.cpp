#include "ui3d/core/OrbitCamera3D.h"

#include <algorithm>

namespace qrv::ui3d
{
void OrbitCamera3D::setup (const EmitterStyle3D& style, Vec3 orbitTarget, float yaw, float pitch, float zoom,
                           juce::Rectangle<float> viewport) noexcept
{
    target = orbitTarget;
    eye = target + Vec3 { std::sin (yaw) * std::cos (pitch), std::sin (pitch), std::cos (yaw) * std::cos (pitch) } * style.eyeDistance;
    forward = normalised (target - eye);
    right = normalised ({ -forward.z, 0.0f, forward.x });
    up = cross (right, forward);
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
    centre = { viewport.getX() + 0.5f * viewport.getWidth(), viewport.getY() + 0.5f * viewport.getHeight() + style.centreShiftDown * h };
}
} // namespace qrv::ui3d
