/*
 * Turns simple solids given in world units into screen polygons for the emitter. Cylinders and
 * toothed disks project their two end rings, then send side facets and cap triangles to
 * pushPolyPts. Boxes and loose polygons go to the emitter in world coordinates instead. The ring
 * solids skip facets that face away from the eye and draw at most one end. The emitter's camera
 * must be set for the frame before any of these run.
 */
#include "ui3d/views/tonewheel/TonewheelGenerator3DView.h"

#include "ui3d/core/NearPlaneClipper3D.h"

#include <algorithm>
#include <cmath>

// The generator view's pushes: boxes, cylinders along X and Z, toothed disks and polygons, built on the
// emit kit's camera, clipper and polygons. No lighting model: faces take fixed darker variants and facets
// the kit's directional ramp.
namespace qrv::ui3d
{
namespace
{
constexpr float kTwoPi = 6.2831853f;
} // namespace

// For a point nearer than the near plane just the depth is filled in, since the division by c.z is
// skipped; callers must test visible before using x and y. pixelsPerUnit is the local scale: 200
// for a focal length of 800 at depth 4.
TonewheelGenerator3DView::ProjPt TonewheelGenerator3DView::project (Vec3 p) const
{
    const auto& camera = emitter.camera;
    const Vec3 c = camera.toCamera (p);
    ProjPt q;
    q.depth = c.z;
    q.visible = c.z >= emitter.getStyle().nearPlane;
    if (q.visible)
    {
        q.pixelsPerUnit = camera.focal / c.z;
        const auto screen = camera.projectCamera (c);
        q.x = screen.x;
        q.y = screen.y;
    }
    return q;
}

void TonewheelGenerator3DView::pushPolyPts (const ProjPt* points, std::uint8_t count, juce::Colour fill, juce::Colour edge, float edgeWidth,
                                            float depthBias)
{
    // The upper limit protects the fixed vertex array; fewer than three points enclose no area.
    if (points == nullptr || count < 3 || count > NearPlaneClipper3D::kMaxProjectedPoints)
        return;
    SoftwareZBuffer3D::ScreenVert verts[NearPlaneClipper3D::kMaxProjectedPoints];
    for (int i = 0; i < count; ++i)
    {
        // One hidden point drops the whole polygon. Shapes that may cross the near plane belong in
        // pushClippedPoly3D.
        if (! points[i].visible)
            return;
        verts[i] = { points[i].x, points[i].y, points[i].depth };
    }
    emitter.pushScreenPolygon3D (verts, count, fill, edge, edgeWidth, depthBias);
}

void TonewheelGenerator3DView::pushClippedPoly3D (const Vec3* points, std::uint8_t count, juce::Colour fill, juce::Colour edge, float edgeWidth,
                                                  float depthBias)
{
    emitter.pushClippedConvexPoly3D (points, count, fill, edge, edgeWidth, depthBias);
}

void TonewheelGenerator3DView::pushBox3D (float minX, float minY, float minZ, float maxX, float maxY, float maxZ,
                                          juce::Colour top, juce::Colour front, juce::Colour side, juce::Colour edge, float edgeWidth,
                                          float depthBias)
{
    emitter.pushFacedBox3D ({ minX, minY, minZ }, { maxX, maxY, maxZ }, { top, front, side }, edge, edgeWidth, 0.0f, true, true, true, true,
                            depthBias);
}

void TonewheelGenerator3DView::pushCylinderX3D (float x0, float x1, float centreY, float centreZ, float radius,
                                                int segments, juce::Colour body, juce::Colour edge, float edgeWidth, bool caps,
                                                float angleOffset, float depthBias)
{
    const Vec3& eye = emitter.camera.eye;
    // The rings hold n + 1 points, so 28 segments is the most that arrays of 29 can take.
    const int n = std::clamp (segments, 6, 28);
    ProjPt ring0[29], ring1[29];
    for (int i = 0; i <= n; ++i)
    {
        // i % n makes the last point exactly equal to the first, which closes the seam.
        const float a = (float) (i % n) / (float) n * kTwoPi + angleOffset;
        const float y = centreY + radius * std::cos (a), z = centreZ + radius * std::sin (a);
        ring0[i] = project ({ x0, y, z });
        ring1[i] = project ({ x1, y, z });
    }
    for (int j = 0; j < n; ++j)
    {
        const float m = ((float) j + 0.5f) / (float) n * kTwoPi + angleOffset;
        const float cm = std::cos (m), sm = std::sin (m);
        const float py = centreY + radius * cm, pz = centreZ + radius * sm;
        // Dot product of the facet's outward normal with the direction to the eye. The small
        // negative margin keeps facets just past edge-on, so the outline has no gaps. With radius
        // 1 at the origin and the eye at y = 5, facets stay down to cos (m) = 0.196.
        if ((eye.y - py) * cm + (eye.z - pz) * sm < -0.02f * radius)
            continue;
        const float k = std::clamp (0.52f + 0.36f * cm - 0.22f * sm, 0.0f, 1.0f);
        const ProjPt quad[4] { ring0[j], ring1[j], ring1[j + 1], ring0[j + 1] };
        pushPolyPts (quad, 4, SceneEmitter3D::shadeRamp (body, k, 0.48f, 0.55f), edge, edgeWidth, depthBias);
    }
    // An eye between the two end planes sees neither cap, and from outside just one can face it.
    // This relies on x0 <= x1.
    if (! caps || (eye.x >= x0 && eye.x <= x1))
        return;
    const bool nearCap = eye.x < x0;
    const ProjPt centre = project ({ nearCap ? x0 : x1, centreY, centreZ });
    if (! centre.visible)
        return;
    const ProjPt* ring = nearCap ? ring0 : ring1;
    const auto fill = nearCap ? body.darker (0.22f) : body.brighter (0.14f);
    for (int j = 0; j < n; ++j)
    {
        const ProjPt tri[3] { centre, ring[j], ring[j + 1] };
        pushPolyPts (tri, 3, fill, kNone, 0.0f, depthBias);
    }
}

// Same method as pushCylinderX3D, turned to the Z axis: angle 0 points to +y and grows towards +x.
// There is no cap switch, and cap triangles get edges at half width. The limit of 24 segments
// matches the arrays of 25.
void TonewheelGenerator3DView::pushCylinderZ3D (float centreX, float centreY, float z0, float z1, float radius,
                                                int segments, juce::Colour side, juce::Colour cap, juce::Colour edge, float edgeWidth,
                                                float depthBias)
{
    const Vec3& eye = emitter.camera.eye;
    const int n = std::clamp (segments, 6, 24);
    ProjPt ring0[25], ring1[25];
    for (int i = 0; i <= n; ++i)
    {
        const float a = (float) (i % n) / (float) n * kTwoPi;
        const float x = centreX + radius * std::sin (a), y = centreY + radius * std::cos (a);
        ring0[i] = project ({ x, y, z0 });
        ring1[i] = project ({ x, y, z1 });
    }
    for (int j = 0; j < n; ++j)
    {
        const float m = ((float) j + 0.5f) / (float) n * kTwoPi;
        const float sm = std::sin (m), cm = std::cos (m);
        const float px = centreX + radius * sm, py = centreY + radius * cm;
        if ((eye.x - px) * sm + (eye.y - py) * cm < -0.02f * radius)
            continue;
        const float k = std::clamp (0.5f + 0.38f * cm + 0.18f * sm, 0.0f, 1.0f);
        const ProjPt quad[4] { ring0[j], ring1[j], ring1[j + 1], ring0[j + 1] };
        pushPolyPts (quad, 4, SceneEmitter3D::shadeRamp (side, k, 0.46f, 0.52f), edge, edgeWidth, depthBias);
    }
    if (eye.z >= z0 && eye.z <= z1)
        return;
    const bool nearCap = eye.z < z0;
    const ProjPt centre = project ({ centreX, centreY, nearCap ? z0 : z1 });
    if (! centre.visible)
        return;
    const ProjPt* ring = nearCap ? ring0 : ring1;
    const auto fill = nearCap ? cap.darker (0.12f) : cap;
    for (int j = 0; j < n; ++j)
    {
        const ProjPt tri[3] { centre, ring[j], ring[j + 1] };
        pushPolyPts (tri, 3, fill, edge, 0.5f * edgeWidth, depthBias);
    }
}

// The outline alternates between full radius and 0.91 of it, so 20 points give 10 tips. A regular
// ring needs an even outlineCount: with an odd one the last and first points are both at full
// radius.
void TonewheelGenerator3DView::pushGearDiskX3D (float centreX, float halfWidth, float centreY, float centreZ, float radius,
                                                int outlineCount, float phase, juce::Colour body, juce::Colour rim, float depthBias)
{
    const Vec3& eye = emitter.camera.eye;
    const int n = std::clamp (outlineCount, 10, 28);
    const float x0 = centreX - halfWidth, x1 = centreX + halfWidth;
    ProjPt ring0[29], ring1[29];
    for (int i = 0; i <= n; ++i)
    {
        const float a = (float) (i % n) / (float) n * kTwoPi + phase;
        const float f = (i % n) % 2 == 0 ? 1.0f : 0.91f;
        const float y = centreY + f * radius * std::cos (a), z = centreZ + f * radius * std::sin (a);
        ring0[i] = project ({ x0, y, z });
        ring1[i] = project ({ x1, y, z });
    }
    const auto rimBright = rim.brighter (0.22f), rimDark = rim.darker (0.28f);
    for (int j = 0; j < n; ++j)
    {
        const float m = ((float) j + 0.5f) / (float) n * kTwoPi + phase;
        // This measures from the disk's centre rather than from the facet, and the tooth flanks
        // lean away from the direction m, so the margin is wider than on the cylinders.
        if ((eye.y - centreY) * std::cos (m) + (eye.z - centreZ) * std::sin (m) < -0.1f * radius)
            continue;
        const ProjPt quad[4] { ring0[j], ring1[j], ring1[j + 1], ring0[j + 1] };
        pushPolyPts (quad, 4, j % 2 == 0 ? rimBright : rimDark, kNone, 0.0f, depthBias);
    }
    if (eye.x >= x0 && eye.x <= x1)
        return;
    const bool rightFace = eye.x > x1;
    const ProjPt centre = project ({ rightFace ? x1 : x0, centreY, centreZ });
    if (! centre.visible)
        return;
    const ProjPt* ring = rightFace ? ring1 : ring0;
    const auto outline = rim.darker (0.2f);
    const auto bright = body.brighter (0.38f);
    // For n = 20, wedges 0 and 10 are darkened. They are picked by index and turn with phase,
    // while the highlight depends on the absolute angle m and stays in place. The minimum n of 10
    // keeps half above zero.
    const int half = n / 2;
    for (int j = 0; j < n; ++j)
    {
        const float m = ((float) j + 0.5f) / (float) n * kTwoPi + phase;
        auto fill = body.interpolatedWith (bright, 0.55f * (0.5f + 0.5f * std::cos (m - 0.55f)));
        if (j % half == 0)
            fill = fill.darker (0.26f);
        const ProjPt tri[3] { centre, ring[j], ring[j + 1] };
        pushPolyPts (tri, 3, fill, outline, 0.45f, depthBias);
    }
}
} // namespace qrv::ui3d
