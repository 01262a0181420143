#pragma once

#include "ui3d/core/OrbitCamera3D.h"
#include "ui3d/core/SoftwareZBuffer3D.h"

#include <algorithm>
#include <cmath>

namespace qrv::ui3d
{
// Cuts lines and convex polygons at a view's near plane and projects what is left, the way its style says
// (in world or camera space, in which order around the outline). Inline: every push of every frame runs it.
namespace NearPlaneClipper3D
{
constexpr int kMaxInputPoints = 8;
constexpr int kMaxClippedPoints = 16;   // two for each edge of 8: room for any outline, convex or not
constexpr int kMaxProjectedPoints = 8;  // the most any style draws of a clipped outline

namespace detail
{
// A point without default member values, so that the fixed arrays below cost nothing to set up.
struct Point
{
    float x, y, z;
};

inline Point lerp (const Point& a, const Point& b, float t) noexcept
{
    return { a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t };
}

inline Vec3 toVec3 (const Point& p) noexcept { return { p.x, p.y, p.z }; }

// Where the plane crosses from one depth to the other, as a fraction of the way.
inline float crossingAt (const EmitterStyle3D& style, float from, float to) noexcept
{
    const float span = to - from;
    if (style.minCrossingSpan > 0.0f && ! (std::abs (span) > style.minCrossingSpan))
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, (style.nearPlane - from) / span);
}

inline SoftwareZBuffer3D::ScreenVert screenOf (const OrbitCamera3D& camera, const Point& c) noexcept
{
    const auto screen = camera.projectCamera ({ c.x, c.y, c.z });
    return { screen.x, screen.y, c.z };
}
} // namespace detail

// The screen ends of the part of a line in front of the near plane; false when nothing is left or an end
// is at or nearer than the style's drop depth.
inline bool clipLine (const OrbitCamera3D& camera, const EmitterStyle3D& style, Vec3 a, Vec3 b, SoftwareZBuffer3D::ScreenVert& s0,
                      SoftwareZBuffer3D::ScreenVert& s1) noexcept
{
    const float nearPlane = style.nearPlane;
    const bool inCamera = style.clipSpace == EmitterStyle3D::ClipSpace::camera;
    // A world point's camera depth is the depth of its camera coordinates, so both ends go to camera space
    // once; in world space only an end that is cut is taken there again.
    Vec3 c0 = camera.toCamera (a);
    Vec3 c1 = camera.toCamera (b);
    const float d0 = c0.z;
    const float d1 = c1.z;
    if (d0 < nearPlane && d1 < nearPlane)
        return false;
    if (inCamera)
    {
        a = c0;
        b = c1;
    }
    const bool fromFront = style.lineCutFrom == EmitterStyle3D::LineCutFrom::frontEnd;
    const bool pin = inCamera && style.linesCutOnPlane;
    if (d0 < nearPlane)
    {
        a = fromFront ? lerp (b, a, detail::crossingAt (style, d1, d0)) : lerp (a, b, detail::crossingAt (style, d0, d1));
        if (pin)
            a.z = nearPlane;
        c0 = inCamera ? a : camera.toCamera (a);
    }
    else if (d1 < nearPlane)
    {
        b = fromFront ? lerp (a, b, detail::crossingAt (style, d0, d1)) : lerp (b, a, detail::crossingAt (style, d1, d0));
        if (pin)
            b.z = nearPlane;
        c1 = inCamera ? b : camera.toCamera (b);
    }
    const auto p0 = camera.projectCamera (c0), p1 = camera.projectCamera (c1);
    s0 = { p0.x, p0.y, c0.z };
    s1 = { p1.x, p1.y, c1.z };
    return s0.depth > style.lineDropDepth && s1.depth > style.lineDropDepth;
}

// The projected outline of the part of a convex polygon (at most kMaxInputPoints) in front of the near plane:
// its first vertices, as many as the style draws, or 0 when fewer than 3 are left (or more, where the
// style drops long outlines).
inline int clipConvexPolygon (const OrbitCamera3D& camera, const EmitterStyle3D& style, const Vec3* points, int count,
                              SoftwareZBuffer3D::ScreenVert* projected) noexcept
{
    using detail::Point;
    const float nearPlane = style.nearPlane;
    const bool inCamera = style.clipSpace == EmitterStyle3D::ClipSpace::camera;
    const int maxProjected = std::min (style.maxProjectedPoints, kMaxProjectedPoints);

    // Camera coordinates of every vertex; a vertex's camera depth is its depth in either space.
    Point cameraPoints[kMaxInputPoints];
    float depths[kMaxInputPoints];
    bool allInFront = true;
    for (int i = 0; i < count; ++i)
    {
        const Vec3 c = camera.toCamera (points[i]);
        cameraPoints[i] = { c.x, c.y, c.z };
        depths[i] = c.z;
        allInFront = allInFront && c.z >= nearPlane;
    }
    // Nothing to cut: the outline as given, in either clip order.
    if (allInFront)
    {
        // Projected through a copy the outline's stores cannot reach: its fields are read once, not checked
        // against the outline's place in memory on every call.
        const OrbitCamera3D unaliased = camera;
        const int n = std::min (count, maxProjected);
        for (int i = 0; i < n; ++i)
            projected[i] = detail::screenOf (unaliased, cameraPoints[i]);
        return n;
    }

    Point source[kMaxInputPoints];
    for (int i = 0; i < count; ++i)
        source[i] = inCamera ? cameraPoints[i] : Point { points[i].x, points[i].y, points[i].z };
    const bool pin = inCamera && style.polygonsCutOnPlane;
    const auto crossing = [&] (int from, int to) {
        auto p = detail::lerp (source[from], source[to], detail::crossingAt (style, depths[from], depths[to]));
        if (pin)
            p.z = nearPlane;
        return p;
    };

    // Sutherland-Hodgman against the near plane.
    Point clipped[kMaxClippedPoints];
    int n = 0;
    for (int j = 0; j < count; ++j)
    {
        const int next = j + 1 < count ? j + 1 : 0;
        const bool inFront = depths[j] >= nearPlane;
        if (inFront)
            clipped[n++] = source[j];
        if (inFront != (depths[next] >= nearPlane))
            clipped[n++] = crossing (j, next);
    }
    // Each crossing before the vertex it leads to: the same outline begun at the closing edge's crossing.
    if (style.clipOrder == EmitterStyle3D::ClipOrder::crossingThenVertex && (depths[count - 1] >= nearPlane) != (depths[0] >= nearPlane))
        std::rotate (clipped, clipped + n - 1, clipped + n);
    if (n < 3 || (style.dropsLongClippedOutline && n > maxProjected))
        return 0;
    const int projectedCount = std::min (n, maxProjected);
    for (int i = 0; i < projectedCount; ++i)
    {
        if (inCamera)
        {
            projected[i] = detail::screenOf (camera, clipped[i]);
        }
        else
        {
            const Vec3 c = camera.toCamera (detail::toVec3 (clipped[i]));
            projected[i] = detail::screenOf (camera, { c.x, c.y, c.z });
        }
        if (style.polygonsDropNearVertex && projected[i].depth <= style.lineDropDepth)
            return 0;
    }
    return projectedCount;
}
} // namespace NearPlaneClipper3D
} // namespace qrv::ui3d
