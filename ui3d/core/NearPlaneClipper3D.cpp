#include "ui3d/core/NearPlaneClipper3D.h"

#include <algorithm>

namespace qrv::ui3d::NearPlaneClipper3D
{
namespace
{
float crossingAt (float nearPlane, float from, float to) noexcept
{
    return juce::jlimit (0.0f, 1.0f, (nearPlane - from) / (to - from));
}

// Sutherland-Hodgman against depth nearPlane; a cut point in camera space is put exactly on the plane.
int clipPoints (const Vec3* points, const float* depths, int count, float nearPlane, EmitterStyle3D::ClipOrder order, bool pinDepth,
                Vec3* out) noexcept
{
    const auto crossing = [&] (int from, int to) {
        auto p = lerp (points[from], points[to], crossingAt (nearPlane, depths[from], depths[to]));
        if (pinDepth)
            p.z = nearPlane;
        return p;
    };
    int n = 0;
    for (int j = 0; j < count; ++j)
    {
        if (order == EmitterStyle3D::ClipOrder::vertexThenCrossing)
        {
            const int next = (j + 1) % count;
            const bool inFront = depths[j] >= nearPlane;
            if (inFront)
                out[n++] = points[j];
            if (inFront != (depths[next] >= nearPlane))
                out[n++] = crossing (j, next);
        }
        else
        {
            const int previous = (j + count - 1) % count;
            const bool inFront = depths[j] >= nearPlane;
            if (inFront != (depths[previous] >= nearPlane))
                out[n++] = crossing (previous, j);
            if (inFront)
                out[n++] = points[j];
        }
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
    if (d0 < nearPlane && d1 < nearPlane)
        return false;
    if (d0 < nearPlane)
    {
        a = lerp (a, b, crossingAt (nearPlane, d0, d1));
        if (inCamera)
            a.z = nearPlane;
    }
    else if (d1 < nearPlane)
    {
        b = lerp (b, a, crossingAt (nearPlane, d1, d0));
        if (inCamera)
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
    Vec3 source[8];
    float depths[8];
    for (int i = 0; i < count; ++i)
    {
        source[i] = inCamera ? camera.toCamera (points[i]) : points[i];
        depths[i] = inCamera ? source[i].z : camera.depthOf (points[i]);
    }
    Vec3 clipped[kMaxClippedPoints];
    const int n = clipPoints (source, depths, count, style.nearPlane, style.clipOrder, inCamera, clipped);
    if (n < 3)
        return 0;
    const int projectedCount = std::min (n, kMaxProjectedPoints);
    for (int i = 0; i < projectedCount; ++i)
    {
        const Vec3 c = inCamera ? clipped[i] : camera.toCamera (clipped[i]);
        const auto screen = camera.projectCamera (c);
        projected[i] = { screen.x, screen.y, c.z };
    }
    return projectedCount;
}
} // namespace qrv::ui3d::NearPlaneClipper3D
