#pragma once

#include <array>

namespace qrv::ui3d
{
// The constants that tell the views' emit kits apart: near plane, line widths, outline bias, eye
// distance, focal and centre rules, lighting and specular. Each view's kit is its own private member
// functions; the console's kit, the reference the others follow, takes its constants from its set here.
struct EmitterStyle3D
{
    struct Light
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;  // direction towards the light, as given (not normalised)
        float weight = 0.0f;
    };

    float nearPlane = 0.22f;                 // polygons and lines are clipped at this camera depth
    float lineDropDepth = 0.18f;             // a clipped line with an end at or nearer than this is dropped
    float perspectiveWidthMinDepth = 0.18f;  // mean depths at or below this give a 1-pixel perspective line
    float lineWidthMin = 0.65f, lineWidthMax = 20.0f;  // pixels
    float outlineBias = -0.002f;             // face outlines are pulled this far in front of their face

    float eyeDistance = 6.25f;
    // focal = min (widthFactor x w, heightFactor x h) x zoom
    float focalWidthFactor = 0.68f, focalHeightFactor = 1.54f;
    float centreShiftDown = 0.015f;          // fraction of h by which the view axis sits below the middle

    // Lighting: ambient + weight x the key light - back light, specular on the key light's half vector.
    Light keyLight {};
    float ambient = 0.54f, backLight = 0.15f;
    float specularPower = 6.0f;
    std::array<float, 3> specularTint { 1.0f, 0.93f, 0.82f };
};

inline constexpr EmitterStyle3D kConsoleEmitterStyle {
    0.22f, 0.18f, 0.18f, 0.65f, 20.0f, -0.002f,
    6.25f, 0.68f, 1.54f, 0.015f,
    { -0.32f, 0.8f, 0.51f, 0.46f }, 0.54f, 0.15f, 6.0f, { 1.0f, 0.93f, 0.82f }
};
} // namespace qrv::ui3d
