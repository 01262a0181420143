#pragma once

#include <cmath>

namespace qrv::ui3d
{
// A point or direction of the 3D workbench: world space has y up, lengths in scene units.
struct Vec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

inline Vec3 operator+ (Vec3 a, Vec3 b) noexcept { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
inline Vec3 operator- (Vec3 a, Vec3 b) noexcept { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
inline Vec3 operator* (Vec3 a, float s) noexcept { return { a.x * s, a.y * s, a.z * s }; }
inline float dot (Vec3 a, Vec3 b) noexcept { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float length (Vec3 a) noexcept { return std::sqrt (dot (a, a)); }
inline Vec3 cross (Vec3 a, Vec3 b) noexcept { return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x }; }
inline Vec3 lerp (Vec3 a, Vec3 b, float t) noexcept { return a + (b - a) * t; }

// Unit vector; a vector too short to have a direction (or not finite) becomes straight up.
inline Vec3 normalised (Vec3 v) noexcept
{
    const float lengthSquared = dot (v, v);
    if (! (lengthSquared > 1e-10f))
        return { 0.0f, 1.0f, 0.0f };
    return v * (1.0f / std::sqrt (lengthSquared));
}
} // namespace qrv::ui3d
