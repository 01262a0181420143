#pragma once

#include "ui3d/core/OrbitCamera3D.h"
#include "ui3d/core/SoftwareZBuffer3D.h"

namespace qrv::ui3d
{
// Cuts lines and convex polygons at a view's near plane and projects what is left, the way its style says
// (in world or camera space, in which order around the outline).
namespace NearPlaneClipper3D
{
constexpr int kMaxInputPoints = 8;
constexpr int kMaxClippedPoints = 16;   // two for each edge of 8: room for any outline, convex or not
constexpr int kMaxProjectedPoints = 8;  // the most any style draws of a clipped outline

// The screen ends of the part of a line in front of the near plane; false when nothing is left or an end
// is at or nearer than the style's drop depth.
bool clipLine (const OrbitCamera3D& camera, const EmitterStyle3D& style, Vec3 a, Vec3 b, SoftwareZBuffer3D::ScreenVert& s0,
               SoftwareZBuffer3D::ScreenVert& s1) noexcept;

// The projected outline of the part of a convex polygon (at most kMaxInputPoints) in front of the near plane:
// its first vertices, as many as the style draws, or 0 when fewer than 3 are left.
int clipConvexPolygon (const OrbitCamera3D& camera, const EmitterStyle3D& style, const Vec3* points, int count,
                       SoftwareZBuffer3D::ScreenVert* projected) noexcept;
} // namespace NearPlaneClipper3D
} // namespace qrv::ui3d
