/*
 * Cuts a line or convex polygon at the near plane and projects what is left to screen points that
 * carry their camera depth. Each entry point picks the space to cut in, takes a depth for each
 * point, cuts, and only then projects, because the projection divides by depth. The style settles
 * what changes the picture: the cutting space, the end a line's cut is measured from, the vertex
 * order and whether cut points sit exactly on the plane. No state is kept between calls.
 */
#include "ui3d/core/NearPlaneClipper3D.h"

#include <algorithm>
#include <cmath>

namespace qrv::ui3d::NearPlaneClipper3D
{
namespace
{
// Where the plane crosses from one depth to the other, as a fraction of the way.
float crossingAt (const EmitterStyle3D& style, float from, float to) noexcept
{
    const float span = to - from;
    // An edge nearly level with the plane counts as cut at its start, which avoids dividing by a
    // tiny span; the negated test catches NaN too. With a minimum of 0 the test is off, and the
    // span is nonzero because callers pass depths on opposite sides. From depth 0.5 to 3 with the
    // plane at 1, the result is 0.5 / 2.5 = 0.2.
    if (style.minCrossingSpan > 0.0f && ! (std::abs (span) > style.minCrossingSpan))
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, (style.nearPlane - from) / span);
}

// Sutherland-Hodgman against the near plane; a cut point in camera space may be put exactly on the plane.
int clipPoints (const EmitterStyle3D& style, const Vec3* points, const float* depths, int count, bool pinDepth, Vec3* out) noexcept
{
    const float nearPlane = style.nearPlane;
    const auto crossing = [&] (int from, int to) {
        auto p = lerp (points[from], points[to], crossingAt (style, depths[from], depths[to]));
        if (pinDepth)
            p.z = nearPlane;
        return p;
    };
    int n = 0;
    // Both orders give the same outline begun at a different point, which matters when the caller
    // keeps only the first few. With A and B in front and C behind, this one gives A, B, BC, CA;
    // the other gives CA, A, B, BC.
    if (style.clipOrder == EmitterStyle3D::ClipOrder::vertexThenCrossing)
    {
        for (int j = 0; j < count; ++j)
        {
            const int next = j + 1 < count ? j + 1 : 0;
            const bool inFront = depths[j] >= nearPlane;
            if (inFront)
                out[n++] = points[j];
            if (inFront != (depths[next] >= nearPlane))
                out[n++] = crossing (j, next);
        }
        return n;
    }
    for (int j = 0; j < count; ++j)
    {
        const int previous = j > 0 ? j - 1 : count - 1;
        const bool inFront = depths[j] >= nearPlane;
        if (inFront != (depths[previous] >= nearPlane))
            out[n++] = crossing (previous, j);
        if (inFront)
            out[n++] = points[j];
    }
    return n;
}
} // namespace

bool clipLine (const OrbitCamera3D& camera, const EmitterStyle3D& style, Vec3 a, Vec3 b, SoftwareZBuffer3D::ScreenVert& s0,
               SoftwareZBuffer3D::ScreenVert& s1) noexcept
{
    const float nearPlane = style.nearPlane;
    const bool inCamera = style.clipSpace == EmitterStyle3D::ClipSpace::camera;
    if (inCamera)
    {
        a = camera.toCamera (a);
        b = camera.toCamera (b);
    }
    const float d0 = inCamera ? a.z : camera.depthOf (a);
    const float d1 = inCamera ? b.z : camera.depthOf (b);
    // A depth equal to the plane's counts as in front. Past this test at most one end is behind,
    // so one cut is enough.
    if (d0 < nearPlane && d1 < nearPlane)
        return false;
    const bool fromFront = style.lineCutFrom == EmitterStyle3D::LineCutFrom::frontEnd;
    const bool pin = inCamera && style.linesCutOnPlane;
    if (d0 < nearPlane)
    {
        // Either direction names the same crossing, apart from rounding. They part when crossingAt
        // returns 0 for a short span: from the front the line shrinks to its front end, otherwise
        // the end behind stays where it was.
        a = fromFront ? lerp (b, a, crossingAt (style, d1, d0)) : lerp (a, b, crossingAt (style, d0, d1));
        if (pin)
            a.z = nearPlane;
    }
    else if (d1 < nearPlane)
    {
        b = fromFront ? lerp (a, b, crossingAt (style, d0, d1)) : lerp (b, a, crossingAt (style, d1, d0));
        if (pin)
            b.z = nearPlane;
    }
    const auto project = [&] (Vec3 p, SoftwareZBuffer3D::ScreenVert& s) {
        const Vec3 c = inCamera ? p : camera.toCamera (p);
        const auto screen = camera.projectCamera (c);
        s = { screen.x, screen.y, c.z };
    };
    project (a, s0);
    project (b, s1);
    return s0.depth > style.lineDropDepth && s1.depth > style.lineDropDepth;
}

int clipConvexPolygon (const OrbitCamera3D& camera, const EmitterStyle3D& style, const Vec3* points, int count,
                       SoftwareZBuffer3D::ScreenVert* projected) noexcept
{
    const bool inCamera = style.clipSpace == EmitterStyle3D::ClipSpace::camera;
    Vec3 source[kMaxInputPoints];
    float depths[kMaxInputPoints];
    for (int i = 0; i < count; ++i)
    {
        source[i] = inCamera ? camera.toCamera (points[i]) : points[i];
        depths[i] = inCamera ? source[i].z : camera.depthOf (points[i]);
    }
    Vec3 clipped[kMaxClippedPoints];
    const int n = clipPoints (style, source, depths, count, inCamera && style.polygonsCutOnPlane, clipped);
    if (n < 3)
        return 0;
    // Points past the limit are cut off the end of the outline. A quad that loses one corner has 5
    // points, so a limit of 4 leaves out the fifth.
    const int projectedCount = std::min ({ n, style.maxProjectedPoints, kMaxProjectedPoints });
    for (int i = 0; i < projectedCount; ++i)
    {
        const Vec3 c = inCamera ? clipped[i] : camera.toCamera (clipped[i]);
        const auto screen = camera.projectCamera (c);
        projected[i] = { screen.x, screen.y, c.z };
    }
    return projectedCount;
}
} // namespace qrv::ui3d::NearPlaneClipper3D
