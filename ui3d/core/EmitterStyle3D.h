#pragma once

#include <array>
#include <cstddef>

namespace qrv::ui3d
{
// The constants and the few behaviours that tell the views' emit kits apart: near plane, line widths,
// outline bias, eye distance, focal and centre rules, lighting and specular, and how a view clips,
// outlines and culls. Every view's kit is the one SceneEmitter3D configured by its row of kEmitterStyles.
struct EmitterStyle3D
{
    struct Light
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;  // direction towards the light, as given (not normalised)
        float weight = 0.0f;
    };

    // focal = min (widthFactor x w, heightFactor x h) x zoom, or
    // eyeDistance x zoom x min (max (w, minSide) / widthFactor, max (h, minSide) / heightFactor).
    enum class FocalRule { sideFactorsTimesZoom, eyeDistanceOverSideDivisors };
    // Where a point cut at the near plane is interpolated: between the world points (its depth is then
    // recomputed) or between the camera-space points (its depth is then the plane's).
    enum class ClipSpace { world, camera };
    // The order of the near-plane clipper's output around the outline: each kept vertex before the crossing
    // that follows it, or each crossing before the vertex it leads to.
    enum class ClipOrder { vertexThenCrossing, crossingThenVertex };
    // A polygon longer than maxPolygonPoints is dropped, or cut to its first maxPolygonPoints.
    enum class LongPolygon { dropped, cut };
    // A box face's outline: the clipped polygon's screen edges, or each world edge as its own 3D line.
    enum class FaceOutline { clippedPolygonEdges, worldEdgeLines };
    // An open-topped box leaves its top face out (and is not culled), or is built as a tray of five thin boxes.
    enum class OpenTopBox { topLeftOut, tray };

    float nearPlane = 0.22f;                 // polygons and lines are clipped at this camera depth
    float lineDropDepth = 0.18f;             // a clipped line with an end at or nearer than this is dropped
    float perspectiveWidthMinDepth = 0.18f;  // mean depths at or below this give a 1-pixel perspective line
    float lineWidthMin = 0.65f, lineWidthMax = 20.0f;  // pixels
    float outlineBias = -0.002f;             // face outlines are pulled this far in front of their face

    float eyeDistance = 6.25f;
    FocalRule focalRule = FocalRule::sideFactorsTimesZoom;
    float focalWidthFactor = 0.68f, focalHeightFactor = 1.54f;
    float viewportMinSide = 0.0f;            // the focal and centre rules read the viewport's sides as at least this
    float centreShiftDown = 0.015f;          // fraction of h by which the view axis sits below the middle

    // Lighting: ambient + weight x the key light - back light, specular on the key light's half vector.
    Light keyLight { -0.32f, 0.8f, 0.51f, 0.46f };
    float ambient = 0.54f, backLight = 0.15f;
    float specularPower = 6.0f;
    std::array<float, 3> specularTint { 1.0f, 0.93f, 0.82f };

    float anchorMinDepth = 0.18f;            // glows and tags at or nearer than this are not drawn
    float glowRadiusMin = 1.4f, glowRadiusMax = 120.0f;  // pixels
    bool skipsInvisibleGlow = true;          // a glow whose core and halo are both transparent is not submitted

    ClipSpace clipSpace = ClipSpace::world;
    ClipOrder clipOrder = ClipOrder::vertexThenCrossing;
    int maxPolygonPoints = 8;
    LongPolygon longPolygon = LongPolygon::dropped;
    bool skipsTransparentFill = false;       // a fully transparent polygon is not submitted (its outline still is)

    FaceOutline faceOutline = FaceOutline::clippedPolygonEdges;
    OpenTopBox openTopBox = OpenTopBox::topLeftOut;
    float boxBottomEdgeWidth = 0.7f, boxSideEdgeWidth = 0.7f, boxTopEdgeWidth = 0.7f;  // pixels
    float boxTopSpecular = 1.2f;             // the top face's specular factor (the bottom's is 0.4)
};

// The rows of the style table, one per view that draws through SceneEmitter3D.
namespace EmitterStyles
{
// The console interior: the reference the others follow.
constexpr EmitterStyle3D console() { return {}; }

// The scanner bay: a shorter eye distance and a focal rule on padded sides; it clips and outlines in
// camera space and builds its open boxes as trays.
constexpr EmitterStyle3D scanner()
{
    EmitterStyle3D s;
    s.lineWidthMax = 18.0f;
    s.eyeDistance = 4.92f;
    s.focalRule = EmitterStyle3D::FocalRule::eyeDistanceOverSideDivisors;
    s.focalWidthFactor = 4.22f;
    s.focalHeightFactor = 2.12f;
    s.viewportMinSide = 40.0f;
    s.keyLight = { -0.34f, 0.78f, 0.52f, 0.5f };
    s.ambient = 0.5f;
    s.specularTint = { 1.0f, 0.94f, 0.85f };
    s.glowRadiusMin = 1.5f;
    s.glowRadiusMax = 140.0f;
    s.skipsInvisibleGlow = false;
    s.clipSpace = EmitterStyle3D::ClipSpace::camera;
    s.clipOrder = EmitterStyle3D::ClipOrder::crossingThenVertex;
    s.maxPolygonPoints = 4;
    s.longPolygon = EmitterStyle3D::LongPolygon::cut;
    s.skipsTransparentFill = true;
    s.faceOutline = EmitterStyle3D::FaceOutline::worldEdgeLines;
    s.openTopBox = EmitterStyle3D::OpenTopBox::tray;
    s.boxSideEdgeWidth = 0.75f;
    s.boxTopEdgeWidth = 0.8f;
    s.boxTopSpecular = 1.25f;
    return s;
}

// The views whose kits are still their own code read their constants here: the generator (its other pushes
// drop any facet with a vertex nearer than the plane), the spring reverb and the rotary cabinet (a line
// with an end at or nearer than 0.16 after clipping is dropped).
constexpr EmitterStyle3D tonewheel()
{
    EmitterStyle3D s;
    s.nearPlane = 0.2f;
    return s;
}

constexpr EmitterStyle3D springReverb()
{
    EmitterStyle3D s;
    s.nearPlane = 0.24f;
    s.lineWidthMin = 0.85f;
    s.lineWidthMax = 11.0f;
    s.eyeDistance = 6.85f;
    return s;
}

constexpr EmitterStyle3D rotaryCabinet()
{
    EmitterStyle3D s;
    s.lineDropDepth = 0.16f;
    s.lineWidthMin = 0.85f;
    s.lineWidthMax = 12.0f;
    s.eyeDistance = 7.45f;
    return s;
}
} // namespace EmitterStyles

enum class StyledView { console, scanner, tonewheel, springReverb, rotaryCabinet, count };

inline constexpr std::array<EmitterStyle3D, (std::size_t) StyledView::count> kEmitterStyles {
    EmitterStyles::console(), EmitterStyles::scanner(), EmitterStyles::tonewheel(), EmitterStyles::springReverb(), EmitterStyles::rotaryCabinet()
};

constexpr const EmitterStyle3D& emitterStyleOf (StyledView view) { return kEmitterStyles[(std::size_t) view]; }
} // namespace qrv::ui3d
