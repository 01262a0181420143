/*
 * Turns lines, solids, glows and tags placed in world space into depth-tested drawing on the
 * software z-buffer. setupCameraBasis has to run first, because projection, shading and the choice
 * of visible faces read the eye, axes and focal length it stores. Boxes, cylinders and disks are
 * cut into quads for pushClippedConvexPoly3D, which clips, projects, fills and outlines them;
 * lines have a clipped path of their own. Both paths also widen the screen hit box of the module
 * they are given. While a recorder is set, the push methods hand it their world-space arguments
 * before any camera test.
 */
#include "ui3d/core/console/ConsoleSceneGeometry.h"

#include "ui3d/core/EmitterStyle3D.h"

namespace qrv::ui3d
{
using namespace ConsoleScene;

namespace
{
constexpr const EmitterStyle3D& kStyle = kConsoleEmitterStyle;
constexpr float kNearPlane = kStyle.nearPlane;
constexpr float kTagMinDepth = 0.18f;
constexpr float kGlowRadiusMin = 1.4f, kGlowRadiusMax = 120.0f;
constexpr const EmitterStyle3D::Light& kKeyLight = kStyle.keyLight;
const Vec3 kLight { kKeyLight.x, kKeyLight.y, kKeyLight.z };

Vec3 cross (Vec3 a, Vec3 b) { return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x }; }

// Unit vector; a vector too short to have a direction becomes straight up.
Vec3 normalised (Vec3 v)
{
    const float lengthSquared = dot (v, v);
    // The comparison is negated so that a NaN length also takes the fallback. The limit applies to
    // the squared length, so vectors up to 0.00001 long count as having no direction.
    if (! (lengthSquared > 1e-10f))
        return { 0.0f, 1.0f, 0.0f };
    return v * (1.0f / std::sqrt (lengthSquared));
}

// Only opaque colours let the shape builders skip faces turned away from the eye. Through a
// translucent one the far side shows and has to be drawn.
bool hasFullAlpha (juce::Colour c) { return c.getAlpha() == 255; }
} // namespace

// Places the eye on a sphere around the target. Yaw 0 and pitch 0 put it straight out along +z,
// looking towards -z, with right along +x and up along +y; positive pitch raises it. Each value is
// built from the ones before it, so the order matters.
void QvConsoleInterior3DView::setupCameraBasis()
{
    target = { cameraTarget.x, cameraTarget.y, 0.0f };
    eye = target
          + Vec3 { std::sin (cameraYaw) * std::cos (cameraPitch), std::sin (cameraPitch), std::cos (cameraYaw) * std::cos (cameraPitch) }
                * kStyle.eyeDistance;
    forward = normalised (target - eye);
    right = normalised ({ -forward.z, 0.0f, forward.x });
    // The order of the operands matters: swapped, up would point down and the picture would be
    // upside down.
    up = cross (right, forward);
    // Pixels per world unit at depth 1. The smaller candidate wins, so the tighter side of the
    // viewport limits the scale.
    focal = std::min (kStyle.focalWidthFactor * viewportRect.getWidth(), kStyle.focalHeightFactor * viewportRect.getHeight()) * cameraZoom;
    centre = { viewportRect.getX() + 0.5f * viewportRect.getWidth(),
               viewportRect.getY() + 0.5f * viewportRect.getHeight() + kStyle.centreShiftDown * viewportRect.getHeight() };
}

// Distance along the view direction, not in a straight line: points on a plane facing the eye
// share one depth, and points behind the eye come out negative.
float QvConsoleInterior3DView::cameraDepth (const Vec3& p) const noexcept
{
    return dot (p - eye, forward);
}

// At focal 500, a point 1 to the right and 5 deep lands 100 pixels right of the centre. The
// vertical term is subtracted because screen y grows downwards. The division is unguarded, so a
// caller either clips to the near plane first or throws the result away when the returned depth is
// too small.
juce::Point<float> QvConsoleInterior3DView::project (const Vec3& p, float& depth) const noexcept
{
    const Vec3 d = p - eye;
    depth = dot (d, forward);
    return { centre.x + focal * dot (d, right) / depth, centre.y - focal * dot (d, up) / depth };
}

// An index outside 1..kNumModules leaves every box alone. The first point makes a box of zero
// size, since growing from zeros would stretch it to the screen's origin; later points can only
// widen it.
void QvConsoleInterior3DView::growHitBox (int moduleIndex, juce::Point<float> p) const noexcept
{
    if (moduleIndex < 1 || moduleIndex > kNumModules)
        return;
    auto& box = moduleHitBoxes[(size_t) (moduleIndex - 1)];
    if (! box.valid)
    {
        box = { p.x, p.x, p.y, p.y, true };
        return;
    }
    box.minX = std::min (box.minX, p.x);
    box.maxX = std::max (box.maxX, p.x);
    box.minY = std::min (box.minY, p.y);
    box.maxY = std::max (box.maxY, p.y);
}

// One half vector serves the whole scene, taken from the target to the eye and not from each
// surface, so a flat face gets one even colour. A normal facing the light adds to the ambient
// level and one facing away takes from it: at a dot product of -0.5, half of backLight is
// subtracted. The specular part is tinted and added on top, and the base's alpha is kept. The
// normal has to be of unit length, or its length changes the brightness.
juce::Colour QvConsoleInterior3DView::shadeSurface (juce::Colour base, const Vec3& normal, float specular) const
{
    const Vec3 toEye = eye - target;
    const Vec3 half = dot (toEye, toEye) > 1e-10f ? normalised (normalised (toEye) + kLight) : normalised (kLight + Vec3 { 0.0f, 1.0f, 0.0f });
    const float nDotL = dot (normal, kLight);
    const float k = kStyle.ambient + kKeyLight.weight * std::max (nDotL, 0.0f) - kStyle.backLight * std::max (-nDotL, 0.0f);
    const float s = specular * std::pow (std::max (dot (normal, half), 0.0f), kStyle.specularPower);
    const auto& tint = kStyle.specularTint;
    return juce::Colour::fromFloatRGBA (juce::jlimit (0.0f, 1.0f, base.getFloatRed() * k + tint[0] * s),
                                        juce::jlimit (0.0f, 1.0f, base.getFloatGreen() * k + tint[1] * s),
                                        juce::jlimit (0.0f, 1.0f, base.getFloatBlue() * k + tint[2] * s), base.getFloatAlpha());
}

void QvConsoleInterior3DView::pushLine3D (const Vec3& a, const Vec3& b, juce::Colour colour, float width, bool perspectiveWidth,
                                          float depthBias, int moduleIndex) const
{
    // The temporary array lives until the call returns, which is long enough because recordPush
    // copies the points.
    if (pushRecorder != nullptr)
        recordPush (ConsoleScenePush::Kind::Line, std::array<Vec3, 2> { a, b }.data(), 2, colour, {}, {}, width, 0.0f, 0.0f, perspectiveWidth, depthBias, moduleIndex);
    if (colour.getAlpha() == 0)
        return;
    Vec3 p0 = a, p1 = b;
    float d0 = cameraDepth (p0), d1 = cameraDepth (p1);
    if (d0 < kNearPlane && d1 < kNearPlane)
        return;
    // Slides the end behind the near plane along the line until it lies on the plane. With the
    // plane at 0.1 and depths of -0.1 and 0.9, the fraction is 0.2 / 1.0 = 0.2 from the hidden
    // end. The divisor cannot be zero, as the other end is on or beyond the plane.
    if (d0 < kNearPlane)
        p0 = lerp (p0, p1, juce::jlimit (0.0f, 1.0f, (kNearPlane - d0) / (d1 - d0)));
    else if (d1 < kNearPlane)
        p1 = lerp (p1, p0, juce::jlimit (0.0f, 1.0f, (kNearPlane - d1) / (d0 - d1)));
    // project overwrites d0 and d1 with the depths of the clipped ends, which the width and the
    // z-buffer need from here on.
    const auto s0 = project (p0, d0);
    const auto s1 = project (p1, d1);
    if (d0 <= kStyle.lineDropDepth || d1 <= kStyle.lineDropDepth)
        return;
    growHitBox (moduleIndex, s0);
    growHitBox (moduleIndex, s1);
    float w = width;
    if (perspectiveWidth)
    {
        // A perspective width is in world units: 0.02 at focal 500 and mean depth 5 gives 2
        // pixels, which is then held to the style's range. Without the flag the width goes to the
        // z-buffer as given.
        const float meanDepth = 0.5f * (d0 + d1);
        w = juce::jlimit (kStyle.lineWidthMin, kStyle.lineWidthMax, meanDepth > kStyle.perspectiveWidthMinDepth ? width * focal / meanDepth : 1.0f);
    }
    zbuffer.drawLine3D (s0.x, s0.y, d0, s1.x, s1.y, d1, w, colour, depthBias);
}

// Expects a convex outline of three to eight points in order round its edge. The local arrays are
// sized for that, and any other count draws and records nothing.
void QvConsoleInterior3DView::pushClippedConvexPoly3D (const Vec3* points, int count, juce::Colour fill, juce::Colour edge, float edgeWidth,
                                                       float depthBias, int moduleIndex) const
{
    if (points == nullptr || count < 3 || count > 8)
        return;
    if (pushRecorder != nullptr)
        recordPush (ConsoleScenePush::Kind::Polygon, points, count, fill, edge, {}, edgeWidth, 0.0f, 0.0f, false, depthBias, moduleIndex);
    float depths[8];
    for (int i = 0; i < count; ++i)
        depths[i] = cameraDepth (points[i]);

    // Sutherland-Hodgman against the near plane; a convex polygon gains at most one vertex.
    Vec3 clipped[9];
    // Walks the edges, keeping each vertex in front and adding a point where an edge crosses the
    // plane. A quad with one corner behind comes out with five vertices, one with two neighbouring
    // corners behind with four, and one wholly behind with none. The order round the outline is
    // kept, which the fill and the edges rely on.
    int n = 0;
    for (int j = 0; j < count; ++j)
    {
        const int next = (j + 1) % count;
        const bool inFront = depths[j] >= kNearPlane;
        const bool nextInFront = depths[next] >= kNearPlane;
        if (inFront)
            clipped[n++] = points[j];
        if (inFront != nextInFront)
            clipped[n++] = lerp (points[j], points[next],
                                 juce::jlimit (0.0f, 1.0f, (kNearPlane - depths[j]) / (depths[next] - depths[j])));
    }
    if (n < 3)
        return;

    constexpr int kMaxProjected = 6;
    const int projectedCount = std::min (n, kMaxProjected);
    SoftwareZBuffer3D::ScreenVert verts[kMaxProjected];
    juce::Point<float> mean;
    for (int i = 0; i < projectedCount; ++i)
    {
        float d = 0.0f;
        const auto s = project (clipped[i], d);
        verts[i] = { s.x, s.y, d };
        mean += s;
    }
    // Vertices 0 and 2, opposite corners of an unclipped quad, and the mean stand for the whole
    // outline. Vertex 2 exists because fewer than three have already returned.
    if (moduleIndex >= 1 && moduleIndex <= kNumModules)
    {
        growHitBox (moduleIndex, { verts[0].x, verts[0].y });
        growHitBox (moduleIndex, { verts[2].x, verts[2].y });
        growHitBox (moduleIndex, mean / (float) projectedCount);
    }
    zbuffer.drawConvexPoly (verts, projectedCount, fill, depthBias);
    if (edge.getAlpha() == 0)
        return;
    // The edges follow the clipped shape, so one also runs along the cut at the near plane.
    // outlineBias sets their depth apart from the fill's, which would otherwise be equal.
    for (int i = 0; i < projectedCount; ++i)
    {
        const auto& v0 = verts[i];
        const auto& v1 = verts[(i + 1) % projectedCount];
        zbuffer.drawLine3D (v0.x, v0.y, v0.depth, v1.x, v1.y, v1.depth, edgeWidth, edge, depthBias + kStyle.outlineBias);
    }
}

// c is the centre and h the half size along each axis. The faces share one module index, so
// together they grow that module's hit box.
void QvConsoleInterior3DView::pushBox3D (const Vec3& c, const Vec3& h, juce::Colour fill, juce::Colour edge, float specular, bool openTop,
                                         bool openFront, float depthBias, int moduleIndex) const
{
    if (pushRecorder != nullptr)
        recordPush (ConsoleScenePush::Kind::Box, std::array<Vec3, 2> { c, h }.data(), 2, fill, edge, {}, specular, 0.0f, 0.0f, false, depthBias, moduleIndex);
    const Vec3 lo = c - h, hi = c + h;
    // In an opaque, closed box a face shows only if the eye is beyond its plane, so at most three
    // are drawn. For a box from -1 to 1 and an eye at (0, 2, 5), these are the top and the +z
    // face. Through an opening or a translucent fill the inner sides are visible, so every face
    // not left open is pushed.
    const bool cull = hasFullAlpha (fill) && ! openTop && ! openFront;
    auto face = [&] (Vec3 n, float specularFactor, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3) {
        const Vec3 quad[] = { p0, p1, p2, p3 };
        pushClippedConvexPoly3D (quad, 4, shadeSurface (fill, n, specular * specularFactor), edge, 0.7f, depthBias, moduleIndex);
    };
    if (! cull || eye.y < lo.y)
        face ({ 0, -1, 0 }, 0.4f, { lo.x, lo.y, lo.z }, { hi.x, lo.y, lo.z }, { hi.x, lo.y, hi.z }, { lo.x, lo.y, hi.z });
    if (! cull || eye.z < lo.z)
        face ({ 0, 0, -1 }, 1.0f, { hi.x, lo.y, lo.z }, { lo.x, lo.y, lo.z }, { lo.x, hi.y, lo.z }, { hi.x, hi.y, lo.z });
    if (! openFront && (! cull || eye.z > hi.z))
        face ({ 0, 0, 1 }, 1.0f, { lo.x, lo.y, hi.z }, { hi.x, lo.y, hi.z }, { hi.x, hi.y, hi.z }, { lo.x, hi.y, hi.z });
    if (! cull || eye.x < lo.x)
        face ({ -1, 0, 0 }, 1.0f, { lo.x, lo.y, lo.z }, { lo.x, lo.y, hi.z }, { lo.x, hi.y, hi.z }, { lo.x, hi.y, lo.z });
    if (! cull || eye.x > hi.x)
        face ({ 1, 0, 0 }, 1.0f, { hi.x, lo.y, hi.z }, { hi.x, lo.y, lo.z }, { hi.x, hi.y, lo.z }, { hi.x, hi.y, hi.z });
    if (! openTop && (! cull || eye.y > hi.y))
        face ({ 0, 1, 0 }, 1.2f, { lo.x, hi.y, hi.z }, { hi.x, hi.y, hi.z }, { hi.x, hi.y, lo.z }, { lo.x, hi.y, lo.z });
}

void QvConsoleInterior3DView::pushVerticalCylinder3D (const Vec3& base, float radius, float height, int segments, juce::Colour side,
                                                      juce::Colour top, juce::Colour edge, float specular, float depthBias,
                                                      int moduleIndex) const
{
    if (pushRecorder != nullptr)
        recordPush (ConsoleScenePush::Kind::Cylinder, &base, 1, side, top, edge, radius, height, 0.0f, false, depthBias, moduleIndex);
    const int n = juce::jlimit (6, 16, segments);
    const float step = juce::MathConstants<float>::twoPi / (float) n;
    auto rim = [&] (float a, float y) { return Vec3 { base.x + radius * std::cos (a), y, base.z + radius * std::sin (a) }; };
    const float topY = base.y + height;
    for (int i = 0; i < n; ++i)
    {
        const float a0 = (float) i * step, a1 = a0 + step, mid = 0.5f * (a0 + a1);
        const Vec3 normal { std::cos (mid), 0.0f, std::sin (mid) };
        // Tests the direction from the eye to the middle of this slice, not the general view
        // direction, because perspective changes which slices face the eye.
        if (hasFullAlpha (side) && dot (eye - rim (mid, base.y + 0.5f * height), normal) <= 0.0f)
            continue;
        const Vec3 quad[] = { rim (a0, base.y), rim (a1, base.y), rim (a1, topY), rim (a0, topY) };
        pushClippedConvexPoly3D (quad, 4, shadeSurface (side, normal, specular), edge, 0.5f, depthBias, moduleIndex);
    }
    // From level with the top or below it, an opaque cap is edge-on or hidden. The base has no
    // face from any angle.
    if (hasFullAlpha (top) && eye.y <= topY)
        return;
    const auto capFill = shadeSurface (top, { 0.0f, 1.0f, 0.0f }, specular * 1.15f);
    const Vec3 capCentre { base.x, topY, base.z };
    // Each quad joins the centre to two neighbouring slices, which halves the polygons: 12 slices
    // give six quads of 60 degrees. At the minimum of 6 slices a quad spans 120 degrees and is
    // still convex, as the polygon call requires.
    for (int j = 0; j < n; j += 2)
    {
        const Vec3 quad[] = { capCentre, rim ((float) j * step, topY), rim ((float) (j + 1) * step, topY), rim ((float) (j + 2) * step, topY) };
        pushClippedConvexPoly3D (quad, 4, capFill, edge, 0.45f, depthBias - 0.003f, moduleIndex);
    }
}

// The axis runs along x, with angle 0 at +y and growing towards +z. startAngle goes into the rim,
// the faces and the cross alike, so the disk turns as one piece.
void QvConsoleInterior3DView::pushDiskX3D (float cx, float cy, float cz, float radius, float halfThickness, int segments, float startAngle,
                                           juce::Colour rimColour, juce::Colour face, juce::Colour edge, bool rotationMarks, float depthBias,
                                           int moduleIndex) const
{
    if (pushRecorder != nullptr)
        recordPush (ConsoleScenePush::Kind::DiskX, std::array<Vec3, 1> { Vec3 { cx, cy, cz } }.data(), 1, rimColour, face, edge, radius, halfThickness, startAngle, rotationMarks, depthBias,
                    moduleIndex);
    const int n = juce::jlimit (6, 20, segments);
    const float step = juce::MathConstants<float>::twoPi / (float) n;
    const float x0 = cx - halfThickness, x1 = cx + halfThickness;
    auto rim = [&] (float x, float a) { return Vec3 { x, cy + radius * std::cos (a), cz + radius * std::sin (a) }; };
    const auto negativeFace = shadeSurface (face, { -1.0f, 0.0f, 0.0f }, 0.3f);
    const auto positiveFace = shadeSurface (face, { 1.0f, 0.0f, 0.0f }, 0.3f);

    for (int i = 0; i < n; ++i)
    {
        const float a0 = startAngle + (float) i * step, a1 = a0 + step, mid = 0.5f * (a0 + a1);
        const Vec3 normal { 0.0f, std::cos (mid), std::sin (mid) };
        const Vec3 rimMiddle = lerp (rim (cx, a0), rim (cx, a1), 0.5f);
        if (hasFullAlpha (rimColour) && dot (eye - rimMiddle, normal) <= 0.0f)
            continue;
        auto fill = shadeSurface (rimColour, normal, 0.38f);
        // Brightening every other slice makes the turning visible on a rim that would otherwise
        // look alike at many angles.
        if (rotationMarks && i % 2 == 0)
            fill = fill.brighter (0.18f);
        const Vec3 quad[] = { rim (x0, a0), rim (x1, a0), rim (x1, a1), rim (x0, a1) };
        pushClippedConvexPoly3D (quad, 4, fill, edge, 0.55f, depthBias, moduleIndex);
    }

    // The faces go without an outline, or the sides of the fan's quads would show as spokes.
    const juce::Colour noEdge { 0x00000000 };
    auto faceFan = [&] (float x, juce::Colour fill) {
        const Vec3 faceCentre { x, cy, cz };
        for (int j = 0; j < n; j += 2)
        {
            const float a = startAngle + (float) j * step;
            const Vec3 quad[] = { faceCentre, rim (x, a), rim (x, a + step), rim (x, a + 2.0f * step) };
            pushClippedConvexPoly3D (quad, 4, fill, noEdge, 0.0f, depthBias + 0.004f, moduleIndex);
        }
    };
    if (! hasFullAlpha (face) || x0 > eye.x)
        faceFan (x0, negativeFace);
    // Kept for the cross below, which lies on this face and must not appear when the face itself
    // is skipped.
    const bool positiveDrawn = ! hasFullAlpha (face) || eye.x > x1;
    if (positiveDrawn)
        faceFan (x1, positiveFace);
    if (rotationMarks && positiveDrawn)
    {
        // A cross on the face that turns with the disk.
        const auto markColour = edge.brighter (0.35f);
        for (const float a : { startAngle, startAngle + juce::MathConstants<float>::halfPi })
        {
            const float dy = 0.88f * radius * std::cos (a), dz = 0.88f * radius * std::sin (a);
            pushLine3D ({ x1 + 0.004f, cy - dy, cz - dz }, { x1 + 0.004f, cy + dy, cz + dz }, markColour, 0.95f, false, depthBias - 0.006f,
                        noModule);
        }
    }
}

// Built like the disk across x, but with the axis along z and angle 0 at +x. Only the face on the
// +z side is drawn, so from behind there is a rim and no face.
void QvConsoleInterior3DView::pushDiskZ3D (float cx, float cy, float cz, float radius, float halfThickness, int segments,
                                           juce::Colour rimColour, juce::Colour face, juce::Colour edge, float depthBias,
                                           int moduleIndex) const
{
    const int n = juce::jlimit (6, 16, segments);
    const float step = juce::MathConstants<float>::twoPi / (float) n;
    if (pushRecorder != nullptr)
        recordPush (ConsoleScenePush::Kind::DiskZ, std::array<Vec3, 1> { Vec3 { cx, cy, cz } }.data(), 1, rimColour, face, edge, radius, halfThickness, 0.0f, false, depthBias, moduleIndex);
    const float z0 = cz - halfThickness, z1 = cz + halfThickness;
    auto rim = [&] (float a, float z) { return Vec3 { cx + radius * std::cos (a), cy + radius * std::sin (a), z }; };

    for (int i = 0; i < n; ++i)
    {
        const float a0 = (float) i * step, a1 = a0 + step, mid = 0.5f * (a0 + a1);
        const Vec3 normal { std::cos (mid), std::sin (mid), 0.0f };
        // The middle of the chord is the centre of the flat quad drawn below, so the visibility
        // test fits that quad exactly.
        const Vec3 rimMiddle = lerp (rim (a0, cz), rim (a1, cz), 0.5f);
        if (hasFullAlpha (rimColour) && dot (eye - rimMiddle, normal) <= 0.0f)
            continue;
        const Vec3 quad[] = { rim (a0, z0), rim (a1, z0), rim (a1, z1), rim (a0, z1) };
        pushClippedConvexPoly3D (quad, 4, shadeSurface (rimColour, normal, 0.35f), edge, 0.45f, depthBias, moduleIndex);
    }
    if (hasFullAlpha (face) && eye.z <= z1)
        return;
    const auto faceFill = shadeSurface (face, { 0.0f, 0.0f, 1.0f }, 0.28f);
    const juce::Colour noEdge { 0x00000000 };
    const Vec3 faceCentre { cx, cy, z1 };
    for (int j = 0; j < n; j += 2)
    {
        const float a = (float) j * step;
        const Vec3 quad[] = { faceCentre, rim (a, z1), rim (a + step, z1), rim (a + 2.0f * step, z1) };
        pushClippedConvexPoly3D (quad, 4, faceFill, noEdge, 0.0f, depthBias - 0.003f, moduleIndex);
    }
    if (edge.getAlpha() == 0 || radius <= 0.02f)
        return;
    for (int i = 0; i < n; ++i)
        pushLine3D (rim ((float) i * step, z1), rim ((float) (i + 1) * step, z1), edge, 0.0045f, false, depthBias - 0.004f, moduleIndex);
}

// A glow is a single point with a size, so one too close to the eye or behind it is dropped whole
// instead of clipped.
void QvConsoleInterior3DView::pushGlow3D (const Vec3& worldCentre, float worldRadius, float aspect, juce::Colour core, juce::Colour halo,
                                          float bias) const
{
    if (pushRecorder != nullptr)
        recordPush (ConsoleScenePush::Kind::Glow, &worldCentre, 1, core, halo, {}, worldRadius, aspect, 0.0f, false, bias, noModule);
    if (core.getAlpha() == 0 && halo.getAlpha() == 0)
        return;
    float depth = 0.0f;
    const auto s = project (worldCentre, depth);
    if (depth <= kStyle.lineDropDepth)
        return;
    // A world radius of 0.1 at focal 600 and depth 3 gives 20 pixels, and an aspect of 0.5 then
    // makes the vertical radius 10. The limits hold for the horizontal radius only, as aspect is
    // applied after them.
    const float radiusX = juce::jlimit (kGlowRadiusMin, kGlowRadiusMax, worldRadius * focal / depth);
    zbuffer.drawGlow3D (s.x, s.y, depth, radiusX, radiusX * aspect, core, halo, bias);
}

// What the plain numbers mean depends on kind: size is a width for a line or polygon, the specular
// strength for a box, and a radius for the round shapes and the glow. flag is perspectiveWidth for
// a line and rotationMarks for a disk across x.
void QvConsoleInterior3DView::recordPush (ConsoleScenePush::Kind kind, const Vec3* points, int count, juce::Colour colour,
                                          juce::Colour second, juce::Colour third, float size, float extent, float angle, bool flag,
                                          float depthBias, int moduleIndex) const
{
    ConsoleScenePush push;
    push.kind = kind;
    // Points beyond the record's capacity are dropped, which keeps the loop inside the array.
    push.count = std::min (count, (int) push.points.size());
    for (int i = 0; i < push.count; ++i)
        push.points[(size_t) i] = { points[i].x, points[i].y, points[i].z };
    push.colour = colour;
    push.second = second;
    push.third = third;
    push.size = size;
    push.extent = extent;
    push.angle = angle;
    push.flag = flag;
    push.depthBias = depthBias;
    push.module = moduleIndex;
    pushRecorder->record (push);
}

// Keeps the projected position, not the anchor, so a tag is valid only for the camera it was added
// under. Once the list is full, later tags are dropped, so the order of calls decides which
// survive. labelId has to fit 16 bits.
void QvConsoleInterior3DView::addTag3D (int labelId, const Vec3& anchor, juce::Colour colour) const
{
    if (! tagsEnabled || tagCount >= kMaxTags)
        return;
    float depth = 0.0f;
    const auto s = project (anchor, depth);
    if (depth <= kTagMinDepth)
        return;
    tags[(size_t) tagCount++] = { s.x, s.y, (std::uint16_t) labelId, colour };
}
} // namespace qrv::ui3d
