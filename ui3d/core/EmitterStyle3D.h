#pragma once

#include <array>

namespace qrv::ui3d
{
// The constants that tell the views' emit kits apart: near plane, line widths, outline bias, eye
// distance, focal and centre rules, lighting and specular. Each view's kit is its own private member
// functions; the console's kit, the reference the others follow, takes its constants from its set here.
struct EmitterStyle3D
{
    enum class LineWidthRule
    {
        PerspectiveOnRequest,  // a push asks: width times focal over the mean end depth
        AlwaysPerspective,     // width times the mean of focal over each end depth; width 0 or less gives the minimum
        OutlinesOnly           // no line push: polygon outlines at the caller's fixed width
    };

    enum class Lighting
    {
        Directional,       // ambient + weighted lights - back light, specular on the first light
        FixedRamps,        // no lighting model: the view darkens its colours by fixed steps
        PositionDependent  // the view adds light that depends on where the surface is
    };

    struct Light
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;  // direction towards the light, as given (not normalised)
        float weight = 0.0f;
    };

    float nearPlane = 0.22f;                 // polygons and lines are clipped at this camera depth
    float lineDropDepth = 0.18f;             // a clipped line with an end at or nearer than this is dropped
    float perspectiveWidthMinDepth = 0.18f;  // mean depths at or below this give a 1-pixel perspective line
    LineWidthRule lineWidthRule = LineWidthRule::PerspectiveOnRequest;
    float lineWidthMin = 0.65f, lineWidthMax = 20.0f;  // pixels
    float outlineBias = -0.002f;             // face outlines are pulled this far in front of their face

    float eyeDistance = 6.25f;               // 0: the view supplies its own each frame
    bool zoomMovesEye = false;               // zoom divides the eye distance (by at least 0.35) instead of scaling the focal length
    // focal = (eyeDistance when focalScalesWithEye) x min (widthFactor x max (w, minSide), heightFactor x max (h, minSide)) x zoom
    float focalWidthFactor = 0.68f, focalHeightFactor = 1.54f, focalMinSide = 0.0f;
    bool focalScalesWithEye = false;
    float centreShiftDown = 0.015f;          // fraction of max (h, minSide) by which the view axis sits below the middle

    Lighting lighting = Lighting::Directional;
    std::array<Light, 3> lights {};
    int lightCount = 1;
    float ambient = 0.54f, backLight = 0.15f;
    bool normaliseNormals = false;
    float specularPower = 6.0f;
    std::array<float, 3> specularTint { 1.0f, 0.93f, 0.82f };
};

inline constexpr EmitterStyle3D kConsoleEmitterStyle {
    0.22f, 0.18f, 0.18f, EmitterStyle3D::LineWidthRule::PerspectiveOnRequest, 0.65f, 20.0f, -0.002f,
    6.25f, false, 0.68f, 1.54f, 0.0f, false, 0.015f,
    EmitterStyle3D::Lighting::Directional, { { { -0.32f, 0.8f, 0.51f, 0.46f } } }, 1, 0.54f, 0.15f, false, 6.0f, { 1.0f, 0.93f, 0.82f }
};

} // namespace qrv::ui3d
