#pragma once

#include <array>
#include <cstddef>

namespace qrv::ui3d
{
// Camera depth at which most views cut their lines and polygons.
inline constexpr float kNearPlane = 0.22f;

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
    // eyeDistance x zoom x min (max (w, minSide) / widthFactor, max (h, minSide) / heightFactor), or
    // min (h x heightFactor, w) x focalScale (x alternateFocalScale under the alternative layout).
    enum class FocalRule { sideFactorsTimesZoom, eyeDistanceOverSideDivisors, heightFactorCappedByWidth };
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
    // The orbit's handedness: the eye at target + d (sin yaw cos pitch, ...) with right = forward x up, or
    // mirrored, the eye at target.x - d sin yaw cos pitch with right = up x forward and up normalised.
    enum class Orbit { standard, mirrored };
    // Zoom scales the focal length, or divides the eye distance (never by less than minZoomForEye).
    enum class ZoomActsOn { focal, eyeDistance };
    // A perspective line is width x focal / mean depth (1 pixel at mean depths up to 0.18),
    // or width x the mean of focal / depth at its two ends (the minimum width for a width of 0 or less).
    enum class LineWidthRule { focalOverMeanDepth, meanOfFocalOverDepths };
    // A line with an end behind the near plane keeps the part from the plane on: the cut point is found from
    // the end behind the plane, or from the end in front of it.
    enum class LineCutFrom { behindEnd, frontEnd };
    // A glow's radius in pixels: world radius x focal / depth, or focal / depth x world radius.
    enum class GlowRadius { worldTimesFocalOverDepth, focalOverDepthTimesWorld };
    // How a world point reaches camera space: its offset from the eye against the basis; or turned about
    // the orbit centre by yaw and then pitch, the eye distance less its nearness being its depth (the eye then
    // stands at the mirrored orbit's place, and the basis vectors are not used); or its offset from the
    // target turned by yaw and then pitch, with the eye distance added to the turned depth (the eye then at
    // target + d (sin yaw cos pitch, sin pitch, -cos yaw cos pitch), screen offsets times focal / depth).
    enum class CameraSpace { eyeBasis, turnedAboutTarget, turnedFromTarget };

    float nearPlane = kNearPlane;               // polygons and lines are clipped at this camera depth
    float lineDropDepth = 0.18f;             // a clipped line with an end at or nearer than this is dropped
    float lineWidthMin = 0.65f, lineWidthMax = 20.0f;  // pixels
    LineWidthRule lineWidthRule = LineWidthRule::focalOverMeanDepth;
    float outlineBias = -0.002f;             // face outlines are pulled this far in front of their face

    float eyeDistance = 6.25f;
    Orbit orbit = Orbit::standard;
    ZoomActsOn zoomActsOn = ZoomActsOn::focal;
    float minZoomForEye = 0.35f;
    FocalRule focalRule = FocalRule::sideFactorsTimesZoom;
    float focalWidthFactor = 0.68f, focalHeightFactor = 1.54f;
    float viewportMinSide = 0.0f;            // the focal and centre rules read the viewport's sides as at least this
    float centreShiftDown = 0.015f;          // fraction of h by which the view axis sits below the middle
    float alternateCentreShiftDown = 0.015f; // the same under the view's alternative layout

    // Lighting: ambient + weight x the key light + each fill light's weight x its light - back light,
    // specular on the key light's half vector.
    Light keyLight { -0.32f, 0.8f, 0.51f, 0.46f };
    std::array<Light, 2> fillLights {};
    int fillLightCount = 0;
    float ambient = 0.54f, backLight = 0.15f;
    bool normalisesNormals = false;          // a normal is made unit length before it is lit
    float specularPower = 6.0f;
    std::array<float, 3> specularTint { 1.0f, 0.93f, 0.82f };

    float anchorMinDepth = 0.18f;            // glows and tags at or nearer than this are not drawn
    float glowRadiusMin = 1.4f, glowRadiusMax = 120.0f;  // pixels
    GlowRadius glowRadius = GlowRadius::worldTimesFocalOverDepth;
    bool skipsInvisibleGlow = true;          // a glow whose core and halo are both transparent is not submitted

    ClipSpace clipSpace = ClipSpace::world;
    ClipOrder clipOrder = ClipOrder::vertexThenCrossing;
    // In camera space, whether a cut point is put exactly on the plane or keeps its interpolated depth.
    bool linesCutOnPlane = true, polygonsCutOnPlane = true;
    LineCutFrom lineCutFrom = LineCutFrom::behindEnd;
    float minCrossingSpan = 0.0f;            // an edge whose ends differ in depth by no more is cut at its first end
    int maxProjectedPoints = 6;              // the clipped outline's first this many vertices are drawn
    int maxPolygonPoints = 8;
    LongPolygon longPolygon = LongPolygon::dropped;
    bool skipsTransparentFill = false;       // a fully transparent polygon is not submitted (its outline still is)

    FaceOutline faceOutline = FaceOutline::clippedPolygonEdges;
    OpenTopBox openTopBox = OpenTopBox::topLeftOut;

    // Lights that stand in the world, with the highlight on the key light's half vector; or lights that turn
    // with the camera: the normal goes to camera space (x right, y up, z towards the eye) and the highlight
    // comes from specularLight; or a rig that turns with the camera: ambient + the rig fill's weight x
    // |n.fill| + the rig key's weight x max (n.key, 0), the highlight on the rig's glint direction.
    enum class LightFrame { world, camera, cameraRig };
    // The highlight's power: the library's pow, or the sixth power as the cube of the square.
    enum class SpecularPowerBy { libraryPow, cubedSquare };

    bool alternateLayoutQuarterTurn = false;  // the alternative layout lays the model on its side: (x, y) is seen as (-y, x)
    // The focal rule's factors under the alternative layout; 0 keeps the usual ones.
    float alternateFocalWidthFactor = 0.0f, alternateFocalHeightFactor = 0.0f;
    bool centreShiftInOneFactor = false;     // the view axis at y + (0.5 + centreShiftDown) h, one product of h
    LightFrame lightFrame = LightFrame::world;
    Light specularLight {};                   // camera-frame lighting: unit direction of the highlight's light
    Light rigFill {}, rigKey {}, rigGlint {};  // the camera rig's lights, in the camera's axes
    SpecularPowerBy specularPowerBy = SpecularPowerBy::libraryPow;
    std::array<float, 3> shortNormal { 0.0f, 1.0f, 0.0f };  // how a normal too short to have a direction is lit
    bool dividesNormals = false;             // a normal made unit length is divided by its length, not multiplied by its inverse
    CameraSpace cameraSpace = CameraSpace::eyeBasis;
    float focalScale = 1.0f, alternateFocalScale = 1.0f;
    // While eyeAspectFactor is above 0 the eye distance is divided by clamp (eyeAspectFactor x w / max (h, 1),
    // eyeAspectMin, eyeAspectMax) before zoom acts: a wide viewport brings the eye nearer. Under the
    // alternative layout an alternateEyeDistance above 0 stands instead, without that division.
    float eyeAspectFactor = 0.0f, eyeAspectMin = 1.0f, eyeAspectMax = 1.0f;
    float alternateEyeDistance = 0.0f;
    bool dropsLongClippedOutline = false;    // a clipped outline longer than maxProjectedPoints is dropped, not cut
    bool outlinesNeedWidth = false;          // an outline of width 0 or less is not drawn
    bool polygonsDropNearVertex = false;     // a clipped polygon with a vertex at or nearer than lineDropDepth is not drawn

    // Capped cylinders (along y or x): facets at i x (sweep / n) from the start, or at the sweep's fraction i / n;
    // an opaque one culls a side facet by its first corner or by its centre; the caps' triangles wound the same
    // way round the axis, or each turned outward.
    enum class CylinderAngles { stepped, fractionOfSweep };
    enum class CylinderCull { firstCorner, sideCentre };
    CylinderAngles cylinderAngles = CylinderAngles::fractionOfSweep;
    CylinderCull cylinderCull = CylinderCull::firstCorner;
    bool cylinderCapsWoundOutward = false;
    int cylinderXMaxSegments = 28;
    float cylinderEdgeWidth = 0.55f;         // pixels, round the side facets
    float cylinderTopSpecular = 1.15f;       // the top cap's specular factor (the bottom's is 0.6)

    // A box's faces in the order drawn: the axis (0 x, 1 y, 2 z) and end each stands at, its corners as four hex
    // digits from the first (bit 0 x high, bit 1 y high, bit 2 z high), how much darker than its colour it is, its
    // share of the specular, which of the box's three colours it takes, and its share of the outline's width.
    struct BoxFace
    {
        int axis = 0;
        bool high = false;
        unsigned corners = 0;
        float darken = 0.0f, specular = 1.0f;
        int colour = 0;
        float edgeWidth = 1.0f;
    };
    // A box face is lit and drawn as the style draws faces, lit at its centre and clipped with its outline,
    // shaded from its normal as a quad with world edge lines, or clipped in its colour as given.
    enum class BoxShading { styledFace, litAtCentre, shadedQuad, unlit };
    std::array<BoxFace, 6> boxFaces { { { 1, false, 0x0154, 0.0f, 0.4f, 0, 0.7f }, { 2, false, 0x1023, 0.0f, 1.0f, 0, 0.7f },
                                        { 2, true, 0x4576, 0.0f, 1.0f, 0, 0.7f }, { 0, false, 0x0462, 0.0f, 1.0f, 0, 0.7f },
                                        { 0, true, 0x5137, 0.0f, 1.0f, 0, 0.7f }, { 1, true, 0x6732, 0.0f, 1.2f, 0, 0.7f } } };
    BoxShading boxShading = BoxShading::styledFace;
    bool boxSeenFromItsPlane = false;        // a culled face still shows to an eye standing in its plane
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
    s.boxFaces[1].edgeWidth = s.boxFaces[2].edgeWidth = s.boxFaces[3].edgeWidth = s.boxFaces[4].edgeWidth = 0.75f;
    s.boxFaces[5].edgeWidth = 0.8f;
    s.boxFaces[5].specular = 1.25f;
    return s;
}

// The tonewheel generator: an orbit record turned from the target, whose zoom and the viewport's aspect move
// the eye; its alternative layout is the compartment cutaway, nearer and narrower. Only its polygons are
// clipped (in camera space, cut points on the plane); its ring shapes drop facets nearer than the plane.
constexpr EmitterStyle3D tonewheel()
{
    EmitterStyle3D s;
    s.nearPlane = 0.2f;
    s.cameraSpace = EmitterStyle3D::CameraSpace::turnedFromTarget;
    s.eyeDistance = 27.2f;
    s.eyeAspectFactor = 0.48f;
    s.eyeAspectMin = 0.68f;
    s.eyeAspectMax = 1.32f;
    s.alternateEyeDistance = 10.6f;
    s.zoomActsOn = EmitterStyle3D::ZoomActsOn::eyeDistance;
    s.minZoomForEye = 0.0f;
    s.focalRule = EmitterStyle3D::FocalRule::heightFactorCappedByWidth;
    s.focalHeightFactor = 1.55f;
    s.focalScale = 1.28f;
    s.alternateFocalScale = 1.38f;
    s.centreShiftDown = s.alternateCentreShiftDown = 0.0f;
    s.clipSpace = EmitterStyle3D::ClipSpace::camera;
    s.clipOrder = EmitterStyle3D::ClipOrder::crossingThenVertex;
    s.maxProjectedPoints = 8;
    s.dropsLongClippedOutline = true;
    s.outlinesNeedWidth = true;
    s.boxFaces = { { { 1, true, 0x2376 }, { 1, false, 0x0154, 0.35f, 1.0f, 2 }, { 2, false, 0x0132, 0.0f, 1.0f, 1 },
                     { 2, true, 0x4576, 0.26f, 1.0f, 1 }, { 0, false, 0x0462, 0.12f, 1.0f, 2 }, { 0, true, 0x1573, 0.0f, 1.0f, 2 } } };
    s.boxShading = EmitterStyle3D::BoxShading::unlit;
    s.boxSeenFromItsPlane = true;
    return s;
}

// What the key contacts and the spring reverb share: lines always as wide as their perspective, clipped in
// camera space without snapping cut points to the plane; box faces shaded as quads, normals made unit
// length; transparent polygons left out, transparent glows still submitted; the view axis in the middle.
constexpr EmitterStyle3D unsnappedCameraClip()
{
    EmitterStyle3D s;
    s.lineWidthMin = 0.85f;
    s.lineWidthRule = EmitterStyle3D::LineWidthRule::meanOfFocalOverDepths;
    s.centreShiftDown = s.alternateCentreShiftDown = 0.0f;
    s.backLight = 0.0f;
    s.normalisesNormals = true;
    s.glowRadiusMin = 2.0f;
    s.skipsInvisibleGlow = false;
    s.clipSpace = EmitterStyle3D::ClipSpace::camera;
    s.linesCutOnPlane = s.polygonsCutOnPlane = false;
    s.minCrossingSpan = 1e-6f;
    s.skipsTransparentFill = true;
    s.boxShading = EmitterStyle3D::BoxShading::shadedQuad;
    return s;
}

// The key contacts: a mirrored orbit whose zoom moves the eye, three lights.
constexpr EmitterStyle3D keyContacts()
{
    EmitterStyle3D s = unsnappedCameraClip();
    s.lineWidthMax = 12.0f;
    s.outlineBias = -0.0018f;
    s.eyeDistance = 4.65f;
    s.orbit = EmitterStyle3D::Orbit::mirrored;
    s.zoomActsOn = EmitterStyle3D::ZoomActsOn::eyeDistance;
    s.focalWidthFactor = 0.92f;
    s.focalHeightFactor = 1.66f;
    s.keyLight = { -0.420758f, 0.661191f, 0.621119f, 0.52f };
    s.fillLights = { { { 0.58207f, 0.180642f, 0.79282f, 0.18f }, { 0.100201f, 0.821645f, -0.561123f, 0.1f } } };
    s.fillLightCount = 2;
    s.ambient = 0.36f;
    s.specularPower = 9.0f;
    s.specularTint = { 1.0f, 0.96f, 0.88f };
    s.anchorMinDepth = 0.22f;
    s.glowRadiusMax = 110.0f;
    s.glowRadius = EmitterStyle3D::GlowRadius::focalOverDepthTimesWorld;
    s.lineCutFrom = EmitterStyle3D::LineCutFrom::frontEnd;
    s.maxPolygonPoints = 6;
    s.maxProjectedPoints = 8;
    s.boxFaces = { { { 1, true, 0x6732 }, { 1, false, 0x0154, 0.22f, 0.6f }, { 0, false, 0x0462, 0.06f }, { 0, true, 0x5137, 0.08f },
                     { 2, true, 0x4576 }, { 2, false, 0x1023, 0.14f } } };
    return s;
}

// The TP-91 preamp: lines and polygons clipped in camera space (only polygon cuts snap to the plane),
// boxes outlined by their world edges; the view axis sits lower while the chassis shows its underside.
constexpr EmitterStyle3D tubePreamp()
{
    EmitterStyle3D s;
    s.lineWidthMin = 0.75f;
    s.lineWidthMax = 16.0f;
    s.eyeDistance = 6.15f;
    s.focalRule = EmitterStyle3D::FocalRule::eyeDistanceOverSideDivisors;
    s.focalWidthFactor = 4.55f;
    s.focalHeightFactor = 2.25f;
    s.viewportMinSide = 40.0f;
    s.centreShiftDown = 0.03f;
    s.alternateCentreShiftDown = 0.06f;
    s.keyLight = { -0.36f, 0.8f, 0.48f, 0.48f };
    s.ambient = 0.52f;
    s.backLight = 0.16f;
    s.specularTint = { 1.0f, 0.95f, 0.86f };
    s.glowRadiusMin = 1.5f;
    s.glowRadiusMax = 160.0f;
    s.clipSpace = EmitterStyle3D::ClipSpace::camera;
    s.linesCutOnPlane = false;
    s.skipsTransparentFill = true;
    s.faceOutline = EmitterStyle3D::FaceOutline::worldEdgeLines;
    s.boxFaces[5].specular = 1.25f;
    s.cylinderAngles = EmitterStyle3D::CylinderAngles::stepped;
    s.cylinderCull = EmitterStyle3D::CylinderCull::sideCentre;
    s.cylinderCapsWoundOutward = true;
    s.cylinderXMaxSegments = 16;
    s.cylinderEdgeWidth = 0.5f;
    s.cylinderTopSpecular = 1.2f;
    return s;
}

// The spring reverb: an orbit about the tank centre that turns its points, zoom on the focal length, a bench
// layout that lays the tank on its side; three lights fixed to the camera; quadrilaterals at most.
constexpr EmitterStyle3D springReverb()
{
    EmitterStyle3D s = unsnappedCameraClip();
    s.nearPlane = 0.24f;
    s.lineWidthMax = 11.0f;
    s.eyeDistance = 6.85f;
    s.cameraSpace = EmitterStyle3D::CameraSpace::turnedAboutTarget;
    s.focalWidthFactor = 1.62f;
    s.focalHeightFactor = 1.56f;
    s.alternateFocalWidthFactor = 1.18f;
    s.alternateFocalHeightFactor = 2.45f;
    s.alternateLayoutQuarterTurn = true;
    // Unit directions of (-0.34, 0.68, 0.65), (0.56, -0.2, 0.8) and (-0.22, 0.54, 0.66), to the last bit.
    s.lightFrame = EmitterStyle3D::LightFrame::camera;
    s.keyLight = { -0.339915037f, 0.679830074f, 0.649837554f, 0.5f };
    s.fillLights = { { { 0.561800659f, -0.200643092f, 0.80257237f, 0.15f }, {} } };
    s.fillLightCount = 1;
    s.specularLight = { -0.249806523f, 0.613161504f, 0.74941957f, 1.0f };
    s.ambient = 0.44f;
    s.shortNormal = { 0.0f, 0.0f, 1.0f };
    s.specularPowerBy = EmitterStyle3D::SpecularPowerBy::cubedSquare;
    s.specularTint = { 1.0f, 0.94f, 0.86f };
    s.glowRadiusMax = 130.0f;
    s.maxPolygonPoints = 4;
    s.longPolygon = EmitterStyle3D::LongPolygon::cut;
    s.boxFaces = { { { 1, true, 0x2376 }, { 1, false, 0x4510, 0.24f, 0.6f }, { 0, false, 0x0264, 0.08f }, { 0, true, 0x5731, 0.08f },
                     { 2, false, 0x1320, 0.14f }, { 2, true, 0x4675 } } };
    return s;
}

// The rotary cabinet: a camera that turns its points about the orbit centre at a fixed distance (zoom acts on
// the focal length), a light rig that turns with it, lines always as wide as their perspective, and
// anything with a point at or nearer than 0.16 after clipping left out.
constexpr EmitterStyle3D rotaryCabinet()
{
    EmitterStyle3D s;
    s.lineDropDepth = 0.16f;
    s.lineWidthMin = 0.85f;
    s.lineWidthMax = 12.0f;
    s.lineWidthRule = EmitterStyle3D::LineWidthRule::meanOfFocalOverDepths;
    s.eyeDistance = 7.45f;
    s.focalWidthFactor = 1.4f;
    s.focalHeightFactor = 1.54f;
    s.centreShiftDown = s.alternateCentreShiftDown = 0.01f;
    s.centreShiftInOneFactor = true;
    s.cameraSpace = EmitterStyle3D::CameraSpace::turnedAboutTarget;
    s.lightFrame = EmitterStyle3D::LightFrame::cameraRig;
    s.ambient = 0.42f;
    s.rigFill = { -0.36f, 0.69f, 0.62f, 0.52f };
    s.rigKey = { 0.58f, -0.18f, 0.79f, 0.14f };
    s.rigGlint = { -0.25f, 0.55f, 0.65f };
    s.normalisesNormals = true;
    s.dividesNormals = true;
    s.specularTint = { 1.0f, 0.92f, 0.78f };
    s.anchorMinDepth = 0.16f;
    s.glowRadiusMin = 2.0f;
    s.glowRadiusMax = 140.0f;
    s.maxProjectedPoints = 8;
    s.longPolygon = EmitterStyle3D::LongPolygon::cut;
    s.polygonsDropNearVertex = true;
    s.boxFaces = { { { 1, true, 0x2376 }, { 1, false, 0x4510, 0.25f, 0.5f }, { 0, false, 0x0462, 0.08f }, { 0, true, 0x5137, 0.08f },
                     { 2, false, 0x1023, 0.15f }, { 2, true, 0x4576 } } };
    s.boxShading = EmitterStyle3D::BoxShading::litAtCentre;
    return s;
}
} // namespace EmitterStyles

enum class StyledView { console, scanner, tonewheel, springReverb, rotaryCabinet, keyContacts, tubePreamp, count };

inline constexpr std::array<EmitterStyle3D, (std::size_t) StyledView::count> kEmitterStyles {
    EmitterStyles::console(),       EmitterStyles::scanner(),     EmitterStyles::tonewheel(), EmitterStyles::springReverb(),
    EmitterStyles::rotaryCabinet(), EmitterStyles::keyContacts(), EmitterStyles::tubePreamp()
};

constexpr const EmitterStyle3D& emitterStyleOf (StyledView view) { return kEmitterStyles[(std::size_t) view]; }
} // namespace qrv::ui3d
