#include "ui3d/views/scanner/ScannerPreamp3DView.h"

#include <algorithm>
#include <cmath>

namespace qrv::ui3d
{
namespace
{
constexpr float kGlowBias = -0.035f;
constexpr float kTagDepthOffset = 0.05f;

bool isFullyOpaque (juce::Colour c) { return c.getAlpha() == 255; }
} // namespace

void ScannerPreamp3DView::setupCameraBasis()
{
    emitter.camera.setup (emitter.getStyle(), target, yaw, pitch, zoom, viewportRect);
}

Vec3 ScannerPreamp3DView::toCamera (const Vec3& p) const noexcept
{
    return emitter.camera.toCamera (p);
}

juce::Point<float> ScannerPreamp3DView::projectCamera (const Vec3& c) const noexcept
{
    return emitter.camera.projectCamera (c);
}

juce::Colour ScannerPreamp3DView::shadeSurface (juce::Colour base, const Vec3& n, float specular) const
{
    return emitter.shadeSurface (base, n, specular);
}

void ScannerPreamp3DView::pushPoly3D (const Vec3* points, int count, juce::Colour fill, float depthBias)
{
    emitter.pushClippedConvexPoly3D (points, count, fill, juce::Colour (0x00000000), 0.0f, depthBias);
}

void ScannerPreamp3DView::pushLine3D (const Vec3& a, const Vec3& b, juce::Colour colour, float width, bool perspectiveWidth,
                                      float depthBias)
{
    emitter.pushLine3D (a, b, colour, width, perspectiveWidth, depthBias);
}

void ScannerPreamp3DView::pushQuad3D (const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, juce::Colour fill,
                                      juce::Colour edge, float edgeWidth, float depthBias)
{
    const Vec3 corners[] = { a, b, c, d };
    emitter.pushOutlinedQuad3D (corners, fill, edge, edgeWidth, depthBias);
}

void ScannerPreamp3DView::pushBox3D (const Vec3& c, const Vec3& half, juce::Colour fill, juce::Colour edge, float specular,
                                     bool openTop, float depthBias)
{
    emitter.pushBox3D (c, half, fill, edge, specular, openTop, false, depthBias);
}

void ScannerPreamp3DView::pushVerticalCylinder3D (const Vec3& base, float r, float height, int segments, juce::Colour side,
                                                  juce::Colour cap, juce::Colour edge, float specular, bool caps, float depthBias)
{
    const Vec3& eye = emitter.camera.eye;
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
    const Vec3& eye = emitter.camera.eye;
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
    const auto t = normalised (axis);
    const Vec3 s = std::abs (t.y) > 0.88f ? Vec3 { 1, 0, 0 } : Vec3 { 0, 1, 0 };
    const auto u = normalised (cross (s, t));
    const auto v = normalised (cross (t, u));
    const Vec3 loop[] = { c + u * radius, c + v * radius, c - u * radius, c - v * radius };
    const juce::Colour twine (0xFFE0D0AE);
    for (int i = 0; i < 4; ++i)
        pushLine3D (loop[i], loop[(i + 1) % 4], twine, 0.01f, true, 0.0f);
}

void ScannerPreamp3DView::pushGlow3D (const Vec3& c, float worldRadius, juce::Colour core, juce::Colour halo)
{
    emitter.pushGlow3D (c, worldRadius, 1.0f, core, halo, kGlowBias);
}

void ScannerPreamp3DView::addTag3D (std::int16_t labelId, const Vec3& anchor, juce::Colour textColour)
{
    if (! tagsEnabled || tagCount >= kMaxTags)
        return;
    juce::Point<float> p;
    float depth = 0.0f;
    if (emitter.projectAnchor (anchor, p, depth))
        tags[(size_t) tagCount++] = { labelId, p.x, p.y, depth - kTagDepthOffset, textColour.getARGB() };
}
} // namespace qrv::ui3d
