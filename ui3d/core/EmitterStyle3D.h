#pragma once

#include <array>

namespace qrv::ui3d
{
// The constants that tell the seven views' emit kits apart: near plane, line widths, outline bias,
// eye distance, focal and centre rules, lighting and specular. Each view's kit is its own private
// member functions; the console's kit takes its constants from its set here.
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

// Chassis camera: eye distance 27.2 / clamp (0.48 w / max (h, 1), 0.68, 1.32) / zoom, focal
// 1.28 min (w, 1.55 h); the cutaway camera uses eye distance 10.6 / zoom and focal 1.38 min (w, 1.55 h).
// Only its clipped-polygon push clips at the near plane; its other pushes drop facets nearer than it.
inline constexpr EmitterStyle3D kTonewheelsEmitterStyle {
    0.2f, 0.2f, 0.2f, EmitterStyle3D::LineWidthRule::OutlinesOnly, 0.0f, 0.0f, -0.002f,
    0.0f, false, 1.28f, 1.28f * 1.55f, 0.0f, false, 0.0f,
    EmitterStyle3D::Lighting::FixedRamps, {}, 0, 1.0f, 0.0f, false, 0.0f, { 1.0f, 1.0f, 1.0f }
};

// Three lights over an ambient of 0.36 on normalised normals; the specular half vector uses the first.
inline constexpr EmitterStyle3D kKeyClickEmitterStyle {
    0.22f, 0.18f, 0.18f, EmitterStyle3D::LineWidthRule::AlwaysPerspective, 0.85f, 12.0f, -0.0018f,
    4.65f, true, 0.92f, 1.66f, 0.0f, false, 0.0f,
    EmitterStyle3D::Lighting::Directional,
    { { { -0.420758f, 0.661191f, 0.621119f, 0.52f }, { 0.58207f, 0.180642f, 0.79282f, 0.18f }, { 0.100201f, 0.821645f, -0.561123f, 0.1f } } },
    3, 0.36f, 0.0f, true, 9.0f, { 1.0f, 0.96f, 0.88f }
};

inline constexpr EmitterStyle3D kScannerEmitterStyle {
    0.22f, 0.18f, 0.18f, EmitterStyle3D::LineWidthRule::PerspectiveOnRequest, 0.65f, 18.0f, -0.002f,
    4.92f, false, 1.0f / 4.22f, 1.0f / 2.12f, 40.0f, true, 0.015f,
    EmitterStyle3D::Lighting::Directional, { { { -0.34f, 0.78f, 0.52f, 0.5f } } }, 1, 0.5f, 0.15f, false, 6.0f, { 1.0f, 0.94f, 0.85f }
};

// The eye distance is a member of the view; the centre shift doubles to 0.06 under one of its layouts.
inline constexpr EmitterStyle3D kPreampEmitterStyle {
    0.22f, 0.18f, 0.18f, EmitterStyle3D::LineWidthRule::PerspectiveOnRequest, 0.75f, 16.0f, -0.002f,
    0.0f, false, 1.0f / 4.55f, 1.0f / 2.25f, 40.0f, true, 0.03f,
    EmitterStyle3D::Lighting::Directional, { { { -0.36f, 0.8f, 0.48f, 0.48f } } }, 1, 0.52f, 0.16f, false, 6.0f, { 1.0f, 0.95f, 0.86f }
};

// Bench layout: focal zoom x min (1.18 w, 2.45 h).
inline constexpr EmitterStyle3D kReverbEmitterStyle {
    0.24f, 0.18f, 0.18f, EmitterStyle3D::LineWidthRule::AlwaysPerspective, 0.85f, 11.0f, -0.002f,
    6.85f, false, 1.62f, 1.56f, 0.0f, false, 0.0f,
    EmitterStyle3D::Lighting::PositionDependent, {}, 0, 1.0f, 0.0f, false, 6.0f, { 1.0f, 1.0f, 1.0f }
};

inline constexpr EmitterStyle3D kRotaryEmitterStyle {
    0.22f, 0.16f, 0.18f, EmitterStyle3D::LineWidthRule::AlwaysPerspective, 0.85f, 12.0f, -0.002f,
    7.45f, false, 1.4f, 1.54f, 0.0f, false, 0.01f,
    EmitterStyle3D::Lighting::PositionDependent, {}, 0, 1.0f, 0.0f, false, 6.0f, { 1.0f, 1.0f, 1.0f }
};
} // namespace qrv::ui3d
