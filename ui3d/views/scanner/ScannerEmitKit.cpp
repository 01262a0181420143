#include "ui3d/views/scanner/ScannerPreamp3DView.h"

#include <algorithm>
#include <cmath>

namespace qrv::ui3d
{
namespace
{
using Vec3 = ScannerPreamp3DView::Vec3;

constexpr float kNearPlane = 0.22f;
constexpr float kEyeDistance = 4.92f;
constexpr float kPerspectiveWidthMinDepth = 0.18f;
constexpr float kLineWidthMin = 0.65f, kLineWidthMax = 18.0f;
constexpr float kOutlineBias = -0.002f;
constexpr float kGlowBias = -0.035f;
constexpr float kGlowMinRadius = 1.5f, kGlowMaxRadius = 140.0f;
constexpr float kTagDepthOffset = 0.05f;
const Vec3 kLight { -0.34f, 0.78f, 0.52f };  // not normalised: its length is part of the shading

Vec3 operator+ (Vec3 a, Vec3 b) { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
Vec3 operator- (Vec3 a, Vec3 b) { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
Vec3 operator* (Vec3 a, float k) { return { a.x * k, a.y * k, a.z * k }; }
float dot (Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross (Vec3 a, Vec3 b) { return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x }; }

Vec3 normalize (Vec3 v)
{
    const auto lengthSquared = dot (v, v);
    if (lengthSquared <= 1.0e-10f)
        return { 0.0f, 1.0f, 0.0f };
    return v * (1.0f / std::sqrt (lengthSquared));
}

bool isFullyTransparent (juce::Colour c) { return c.getAlpha() == 0; }
bool isFullyOpaque (juce::Colour c) { return c.getAlpha() == 255; }

Vec3 lerpPoint (Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
} // namespace

void ScannerPreamp3DView::setupCameraBasis()
{
    eye = target + Vec3 { std::sin (yaw) * std::cos (pitch), std::sin (pitch), std::cos (yaw) * std::cos (pitch) } * kEyeDistance;
    forward = normalize (target - eye);
    right = normalize ({ -forward.z, 0.0f, forward.x });
    up = cross (right, forward);
    const auto w = viewportRect.getWidth(), h = viewportRect.getHeight();
    focal = kEyeDistance * zoom * std::min (std::max (w, 40.0f) / 4.22f, std::max (h, 40.0f) / 2.12f);
    centre = { viewportRect.getX() + w * 0.5f, viewportRect.getY() + h * 0.5f + 0.015f * std::max (h, 40.0f) };
}

Vec3 ScannerPreamp3DView::toCamera (const Vec3& p) const noexcept
{
    const auto d = p - eye;
    return { dot (d, right), dot (d, up), dot (d, forward) };
}

juce::Point<float> ScannerPreamp3DView::projectCamera (const Vec3& c) const noexcept
{
    return { centre.x + c.x * focal / c.z, centre.y - c.y * focal / c.z };
}

juce::Colour ScannerPreamp3DView::shadeSurface (juce::Colour base, const Vec3& n, float specular) const
{
    const auto view = normalize (eye - target);
    const auto half = normalize (kLight + view);
    const auto ndl = dot (n, kLight);
    const auto diffuse = 0.5f + 0.5f * std::max (ndl, 0.0f) - 0.15f * std::max (-ndl, 0.0f);
    const auto s = specular * std::pow (std::max (dot (n, half), 0.0f), 6.0f);
    return juce::Colour::fromFloatRGBA (juce::jlimit (0.0f, 1.0f, base.getFloatRed() * diffuse + s),
                                        juce::jlimit (0.0f, 1.0f, base.getFloatGreen() * diffuse + 0.94f * s),
                                        juce::jlimit (0.0f, 1.0f, base.getFloatBlue() * diffuse + 0.85f * s),
                                        base.getFloatAlpha());
}

void ScannerPreamp3DView::pushPoly3D (const Vec3* points, int count, juce::Colour fill, float depthBias)
{
    if (points == nullptr || count < 3 || isFullyTransparent (fill))
        return;
    // The builders pass triangles and quads; a longer list is cut, never overrun.
    count = std::min (count, 4);

    std::array<Vec3, 4> cam;
    for (int i = 0; i < count; ++i)
        cam[(size_t) i] = toCamera (points[i]);

    std::array<Vec3, 6> clipped;
    int n = 0;
    for (int i = 0; i < count && n < 6; ++i)
    {
        const auto& prev = cam[(size_t) ((i + count - 1) % count)];
        const auto& cur = cam[(size_t) i];
        if ((prev.z < kNearPlane) != (cur.z < kNearPlane))
        {
            auto crossing = lerpPoint (prev, cur, (kNearPlane - prev.z) / (cur.z - prev.z));
            crossing.z = kNearPlane;
            clipped[(size_t) n++] = crossing;
        }
        if (cur.z >= kNearPlane && n < 6)
            clipped[(size_t) n++] = cur;
    }
    if (n < 3)
        return;

    std::array<SoftwareZBuffer3D::ScreenVert, 6> screen;
    for (int i = 0; i < n; ++i)
    {
        const auto p = projectCamera (clipped[(size_t) i]);
        screen[(size_t) i] = { p.x, p.y, clipped[(size_t) i].z };
    }
    zbuffer.drawConvexPoly (screen.data(), n, fill, depthBias);
}

void ScannerPreamp3DView::pushLine3D (const Vec3& a, const Vec3& b, juce::Colour colour, float width, bool perspectiveWidth,
                                      float depthBias)
{
    if (isFullyTransparent (colour))
        return;
    auto ca = toCamera (a);
    auto cb = toCamera (b);
    if (ca.z < kNearPlane && cb.z < kNearPlane)
        return;
    if (ca.z < kNearPlane)
    {
        ca = lerpPoint (ca, cb, (kNearPlane - ca.z) / (cb.z - ca.z));
        ca.z = kNearPlane;
    }
    else if (cb.z < kNearPlane)
    {
        cb = lerpPoint (cb, ca, (kNearPlane - cb.z) / (ca.z - cb.z));
        cb.z = kNearPlane;
    }
    const auto pa = projectCamera (ca);
    const auto pb = projectCamera (cb);

    auto w = width;
    if (perspectiveWidth)
    {
        const auto meanDepth = 0.5f * (ca.z + cb.z);
        w = meanDepth > kPerspectiveWidthMinDepth ? width * focal / meanDepth : 1.0f;
        w = juce::jlimit (kLineWidthMin, kLineWidthMax, w);
    }
    zbuffer.drawLine3D (pa.x, pa.y, ca.z, pb.x, pb.y, cb.z, w, colour, depthBias);
}

void ScannerPreamp3DView::pushQuad3D (const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, juce::Colour fill,
                                      juce::Colour edge, float edgeWidth, float depthBias)
{
    const Vec3 corners[] = { a, b, c, d };
    pushPoly3D (corners, 4, fill, depthBias);
    if (isFullyTransparent (edge) || edgeWidth <= 0.0f)
        return;
    for (int i = 0; i < 4; ++i)
        pushLine3D (corners[i], corners[(i + 1) % 4], edge, edgeWidth, false, depthBias + kOutlineBias);
}

void ScannerPreamp3DView::pushBox3D (const Vec3& c, const Vec3& half, juce::Colour fill, juce::Colour edge, float specular,
                                     bool openTop, float depthBias)
{
    if (openTop)
    {
        // An open tray: a floor and four thin walls, each a solid box.
        const auto t = std::min (0.22f * std::min ({ half.x, half.y, half.z }), 0.014f);
        const auto e = t * 0.5f;
        const auto hw = std::max (half.y - e, 0.004f);
        pushBox3D ({ c.x, c.y - half.y + e, c.z }, { half.x, e, half.z }, fill, edge, 0.85f * specular, false, depthBias);
        pushBox3D ({ c.x, c.y + e, c.z - half.z + e }, { half.x, hw, e }, fill, edge, specular, false, depthBias);
        pushBox3D ({ c.x, c.y + e, c.z + half.z - e }, { half.x, hw, e }, fill, edge, specular, false, depthBias);
        const auto sideDepth = std::max (half.z - t, 0.004f);
        pushBox3D ({ c.x - half.x + e, c.y + e, c.z }, { e, hw, sideDepth }, fill, edge, specular, false, depthBias);
        pushBox3D ({ c.x + half.x - e, c.y + e, c.z }, { e, hw, sideDepth }, fill, edge, specular, false, depthBias);
        return;
    }

    const auto lo = c - half;
    const auto hi = c + half;
    const bool cull = isFullyOpaque (fill);
    const auto face = [&] (bool visible, Vec3 normal, float k, float edgeWidth, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3) {
        if (cull && ! visible)
            return;
        pushQuad3D (p0, p1, p2, p3, shadeSurface (fill, normal, k * specular), edge, edgeWidth, depthBias);
    };
    face (lo.y > eye.y, { 0, -1, 0 }, 0.4f, 0.7f, { lo.x, lo.y, lo.z }, { hi.x, lo.y, lo.z }, { hi.x, lo.y, hi.z }, { lo.x, lo.y, hi.z });
    face (lo.z > eye.z, { 0, 0, -1 }, 1.0f, 0.75f, { hi.x, lo.y, lo.z }, { lo.x, lo.y, lo.z }, { lo.x, hi.y, lo.z }, { hi.x, hi.y, lo.z });
    face (eye.z > hi.z, { 0, 0, 1 }, 1.0f, 0.75f, { lo.x, lo.y, hi.z }, { hi.x, lo.y, hi.z }, { hi.x, hi.y, hi.z }, { lo.x, hi.y, hi.z });
    face (lo.x > eye.x, { -1, 0, 0 }, 1.0f, 0.75f, { lo.x, lo.y, lo.z }, { lo.x, lo.y, hi.z }, { lo.x, hi.y, hi.z }, { lo.x, hi.y, lo.z });
    face (eye.x > hi.x, { 1, 0, 0 }, 1.0f, 0.75f, { hi.x, lo.y, hi.z }, { hi.x, lo.y, lo.z }, { hi.x, hi.y, lo.z }, { hi.x, hi.y, hi.z });
    face (eye.y > hi.y, { 0, 1, 0 }, 1.25f, 0.8f, { lo.x, hi.y, hi.z }, { hi.x, hi.y, hi.z }, { hi.x, hi.y, lo.z }, { lo.x, hi.y, lo.z });
}

void ScannerPreamp3DView::pushVerticalCylinder3D (const Vec3& base, float r, float height, int segments, juce::Colour side,
                                                  juce::Colour cap, juce::Colour edge, float specular, bool caps, float depthBias)
{
    const int n = juce::jlimit (4, 24, segments);
    const auto step = juce::MathConstants<float>::twoPi / (float) n;
    const bool facing = caps && isFullyOpaque (side) && isFullyOpaque (cap);
    const Vec3 top { base.x, base.y + height, base.z };
    const auto topFill = shadeSurface (cap, { 0, 1, 0 }, 1.15f * specular);
    const auto bottomFill = shadeSurface (cap.darker (0.28f), { 0, -1, 0 }, 0.6f * specular);

    for (int i = 0; i < n; ++i)
    {
        const auto a0 = (float) i * step, a1 = a0 + step, am = a0 + 0.5f * step;
        const Vec3 p0 { base.x + r * std::cos (a0), base.y, base.z + r * std::sin (a0) };
        const Vec3 p1 { base.x + r * std::cos (a1), base.y, base.z + r * std::sin (a1) };
        const Vec3 p2 { p1.x, p1.y + height, p1.z };
        const Vec3 p3 { p0.x, p0.y + height, p0.z };
        const Vec3 normal { std::cos (am), 0.0f, std::sin (am) };
        if (! facing || dot (eye - p0, normal) > 0.0f)
            pushQuad3D (p0, p1, p2, p3, shadeSurface (side, normal, specular), edge, 0.55f, depthBias);
        if (! caps)
            continue;
        if (! facing || eye.y > top.y)
        {
            const Vec3 tri[] = { top, p3, p2 };
            pushPoly3D (tri, 3, topFill, depthBias);
        }
        if (facing && eye.y < base.y)
        {
            const Vec3 tri[] = { base, p1, p0 };
            pushPoly3D (tri, 3, bottomFill, depthBias);
        }
    }
}

void ScannerPreamp3DView::pushCylinderX3D (float x0, float x1, float y, float z, float radius, int segments, juce::Colour side,
                                           juce::Colour cap, juce::Colour edge, float specular, bool capLow, bool capHigh,
                                           float startAngle, float sweep, float wallThickness, float depthBias)
{
    const auto xl = std::min (x0, x1), xh = std::max (x0, x1);
    const int n = juce::jlimit (4, 28, segments);
    const auto ring = [y, z] (float x, float r, float a) { return Vec3 { x, y + r * std::cos (a), z + r * std::sin (a) }; };
    const bool partial = sweep < 6.2f;

    if (isFullyOpaque (side) && (! (capLow || capHigh) || partial))
    {
        // A tube or arc with a wall: outer and inner faces, annulus ends, closed arc ends.
        const auto ri = std::max (radius - wallThickness, 0.01f);
        const auto innerSide = side.darker (0.24f);
        for (int i = 0; i < n; ++i)
        {
            const auto a0 = startAngle + sweep * (float) i / (float) n;
            const auto a1 = startAngle + sweep * (float) (i + 1) / (float) n;
            const auto am = 0.5f * (a0 + a1);
            const Vec3 normal { 0.0f, std::cos (am), std::sin (am) };

            const auto o0 = ring (xl, radius, a0), o1 = ring (xh, radius, a0), o2 = ring (xh, radius, a1), o3 = ring (xl, radius, a1);
            if (dot (eye - o0, normal) > 0.0f)
                pushQuad3D (o0, o1, o2, o3, shadeSurface (side, normal, specular), edge, 0.55f, depthBias);

            const auto i0 = ring (xl, ri, a0), i1 = ring (xh, ri, a0), i2 = ring (xh, ri, a1), i3 = ring (xl, ri, a1);
            if (dot (eye - i0, normal) < 0.0f)
                pushQuad3D (i0, i1, i2, i3, shadeSurface (innerSide, normal * -1.0f, 0.7f * specular), edge, 0.5f, depthBias);

            if (eye.x < xl)
                pushQuad3D (o0, o3, i3, i0, shadeSurface (cap, { -1, 0, 0 }, specular), edge, 0.5f, depthBias);
            if (eye.x > xh)
                pushQuad3D (o1, i1, i2, o2, shadeSurface (cap, { 1, 0, 0 }, specular), edge, 0.5f, depthBias);

            if (partial && (i == 0 || i == n - 1))
            {
                const auto a = i == 0 ? a0 : a1;
                // The arc's tangent, turned toward the eye.
                Vec3 tangent { 0.0f, -std::sin (a), std::cos (a) };
                const auto r0 = ring (xl, ri, a), r1 = ring (xh, ri, a), r2 = ring (xh, radius, a), r3 = ring (xl, radius, a);
                if (dot (eye - r0, tangent) < 0.0f)
                    tangent = tangent * -1.0f;
                pushQuad3D (r0, r1, r2, r3, shadeSurface (cap, tangent, specular), edge, 0.55f, depthBias);
            }
        }
        return;
    }

    const bool facing = capLow && capHigh && ! partial && isFullyOpaque (side) && isFullyOpaque (cap);
    const auto lowFill = shadeSurface (cap, { -1, 0, 0 }, specular);
    const auto highFill = shadeSurface (cap, { 1, 0, 0 }, specular);
    for (int i = 0; i < n; ++i)
    {
        const auto a0 = startAngle + sweep * (float) i / (float) n;
        const auto a1 = startAngle + sweep * (float) (i + 1) / (float) n;
        const auto am = 0.5f * (a0 + a1);
        const Vec3 normal { 0.0f, std::cos (am), std::sin (am) };
        const auto o0 = ring (xl, radius, a0), o1 = ring (xh, radius, a0), o2 = ring (xh, radius, a1), o3 = ring (xl, radius, a1);
        if (! facing || dot (eye - o0, normal) > 0.0f)
            pushQuad3D (o0, o1, o2, o3, shadeSurface (side, normal, specular), edge, 0.55f, depthBias);
        if (capLow && (! facing || eye.x < xl))
        {
            const Vec3 tri[] = { { xl, y, z }, o3, o0 };
            pushPoly3D (tri, 3, lowFill, depthBias);
        }
        if (capHigh && (! facing || eye.x > xh))
        {
            const Vec3 tri[] = { { xh, y, z }, o2, o1 };
            pushPoly3D (tri, 3, highFill, depthBias);
        }
    }
}

void ScannerPreamp3DView::pushWaxedTwineTie3D (const Vec3& c, const Vec3& axis, float radius)
{
    const auto t = normalize (axis);
    const Vec3 s = std::abs (t.y) > 0.88f ? Vec3 { 1, 0, 0 } : Vec3 { 0, 1, 0 };
    const auto u = normalize (cross (s, t));
    const auto v = normalize (cross (t, u));
    const Vec3 loop[] = { c + u * radius, c + v * radius, c - u * radius, c - v * radius };
    const juce::Colour twine (0xFFE0D0AE);
    for (int i = 0; i < 4; ++i)
        pushLine3D (loop[i], loop[(i + 1) % 4], twine, 0.01f, true, 0.0f);
}

void ScannerPreamp3DView::pushGlow3D (const Vec3& c, float worldRadius, juce::Colour core, juce::Colour halo)
{
    const auto cam = toCamera (c);
    if (cam.z <= kPerspectiveWidthMinDepth)
        return;
    const auto p = projectCamera (cam);
    const auto r = juce::jlimit (kGlowMinRadius, kGlowMaxRadius, worldRadius * focal / cam.z);
    zbuffer.drawGlow3D (p.x, p.y, cam.z, r, r, core, halo, kGlowBias);
}

void ScannerPreamp3DView::addTag3D (std::int16_t labelId, const Vec3& anchor, juce::Colour textColour)
{
    if (! tagsEnabled || tagCount >= kMaxTags)
        return;
    const auto cam = toCamera (anchor);
    if (cam.z <= kPerspectiveWidthMinDepth)
        return;
    const auto p = projectCamera (cam);
    tags[(size_t) tagCount++] = { labelId, p.x, p.y, cam.z - kTagDepthOffset, textColour.getARGB() };
}
} // namespace qrv::ui3d
