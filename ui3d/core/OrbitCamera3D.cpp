/*
 * Turns an orbit's angles, zoom and viewport into the numbers the perspective projection reads.
 * The distance is settled first because the eye is built from it in each camera form; the focal
 * length and screen centre follow. Zoom acts at most once, on the distance or on the focal length.
 * The form turned about the target leaves forward, right and up unset, since the camera's
 * transforms work from the stored sines and cosines there.
 */
#include "ui3d/core/OrbitCamera3D.h"

#include <algorithm>

namespace qrv::ui3d
{
void OrbitCamera3D::setup (const EmitterStyle3D& style, Vec3 orbitTarget, float yaw, float pitch, float zoom,
                           juce::Rectangle<float> viewport, bool alternateLayout) noexcept
{
    const bool zoomMovesEye = style.zoomActsOn == EmitterStyle3D::ZoomActsOn::eyeDistance;
    const bool alternateEye = alternateLayout && style.alternateEyeDistance > 0.0f;
    float eyeDistance = alternateEye ? style.alternateEyeDistance : style.eyeDistance;
    // A wider view brings the eye nearer: with factor 1 and limits that allow 2, an 800 by 400
    // viewport halves the distance. The alternate distance is used as it stands.
    if (! alternateEye && style.eyeAspectFactor > 0.0f)
        eyeDistance = eyeDistance / std::clamp (style.eyeAspectFactor * viewport.getWidth() / std::max (viewport.getHeight(), 1.0f),
                                                style.eyeAspectMin, style.eyeAspectMax);
    distance = zoomMovesEye ? eyeDistance / std::max (zoom, style.minZoomForEye) : eyeDistance;
    target = orbitTarget;
    turnsAboutTarget = style.cameraSpace == EmitterStyle3D::CameraSpace::turnedAboutTarget;
    turnedFromTarget = style.cameraSpace == EmitterStyle3D::CameraSpace::turnedFromTarget;
    quarterTurned = false;
    sinYaw = std::sin (yaw);
    cosYaw = std::cos (yaw);
    sinPitch = std::sin (pitch);
    cosPitch = std::cos (pitch);
    if (turnsAboutTarget)
    {
        quarterTurned = alternateLayout && style.alternateLayoutQuarterTurn;
        // This is the offset that turned() maps to (0, 0, distance), which puts the eye at depth
        // 0. For a quarter turn the swap below undoes the one turned() makes first.
        const Vec3 seen { -distance * cosPitch * sinYaw, distance * sinPitch, distance * cosPitch * cosYaw };
        // A model on its side is seen from the eye turned back, so that faces are culled in its own frame.
        eye = target + (quarterTurned ? Vec3 { seen.y, -seen.x, seen.z } : seen);
    }
    else if (turnedFromTarget)
    {
        // The eye lies distance behind the target along forward, so the target's depth equals
        // distance. Right comes from yaw alone and keeps its length at any pitch.
        eye = { target.x + distance * sinYaw * cosPitch, target.y + distance * sinPitch, target.z - distance * cosYaw * cosPitch };
        forward = { -sinYaw * cosPitch, -sinPitch, cosYaw * cosPitch };
        right = { cosYaw, 0.0f, sinYaw };
        up = { -sinYaw * sinPitch, cosPitch, cosYaw * sinPitch };
    }
    else
    {
        const bool mirrored = style.orbit == EmitterStyle3D::Orbit::mirrored;
        eye = target + Vec3 { (mirrored ? -sinYaw : sinYaw) * cosPitch, sinPitch, cosYaw * cosPitch } * distance;
        forward = normalised (target - eye);
        // The mirrored right is the opposite of the other one, and the swapped cross product keeps
        // up pointing the same way. At zero yaw and pitch, right is -x here and +x below.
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
    // The distance has already used the zoom, so the focal rules must not apply it again.
    if (zoomMovesEye)
        zoom = 1.0f;
    const float w = std::max (viewport.getWidth(), style.viewportMinSide);
    const float h = std::max (viewport.getHeight(), style.viewportMinSide);
    const bool alternateFocal = alternateLayout && style.alternateFocalWidthFactor > 0.0f;
    const float widthFactor = alternateFocal ? style.alternateFocalWidthFactor : style.focalWidthFactor;
    const float heightFactor = alternateFocal ? style.alternateFocalHeightFactor : style.focalHeightFactor;
    switch (style.focalRule)
    {
        case EmitterStyle3D::FocalRule::sideFactorsTimesZoom:
            focal = std::min (widthFactor * w, heightFactor * h) * zoom;
            break;
        case EmitterStyle3D::FocalRule::eyeDistanceOverSideDivisors:
            // At depth style.eyeDistance this gives the smaller quotient in pixels per unit: 800 /
            // 4 = 200 against 600 / 2 = 300 gives 200 at zoom 1, so the divisors act as the units
            // that fit across and down.
            focal = style.eyeDistance * zoom * std::min (w / widthFactor, h / heightFactor);
            break;
        case EmitterStyle3D::FocalRule::heightFactorCappedByWidth:
            focal = std::min (h * style.focalHeightFactor, w) * (alternateLayout ? style.alternateFocalScale : style.focalScale);
            break;
    }
    const float shift = alternateLayout ? style.alternateCentreShiftDown : style.centreShiftDown;
    // Both forms agree, apart from rounding, once the height reaches the minimum side: top 10,
    // height 200 and shift 0.1 give 130 either way. Below it, only the first takes its half from
    // the raised height.
    const float centreY = style.centreShiftInOneFactor ? viewport.getY() + (0.5f + shift) * h
                                                       : viewport.getY() + 0.5f * viewport.getHeight() + shift * h;
    centre = { viewport.getX() + 0.5f * viewport.getWidth(), centreY };
}
} // namespace qrv::ui3d
