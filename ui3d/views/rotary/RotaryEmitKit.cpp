#include "ui3d/views/rotary/RotaryCabinet3DView.h"
#include "ui3d/core/EmitterStyle3D.h"

#include <cmath>

namespace qrv::ui3d
{
namespace
{
using Vec3 = RotaryCabinet3DView::Vec3;
constexpr const EmitterStyle3D& kStyle = emitterStyleOf (StyledView::rotaryCabinet);

bool transparent (juce::Colour c) { return c.getAlpha() == 0; }
bool opaque (juce::Colour c) { return c.getAlpha() == 255; }
} // namespace

Vec3 RotaryCabinet3DView::toCamera (Vec3 p) const noexcept
{
    const auto& c = cameraCache;
    const auto right = p.x * c.cosYaw + p.z * c.sinYaw;
    const auto zr = p.z * c.cosYaw - p.x * c.sinYaw;
    const auto up = p.y * c.cosPitch - zr * c.sinPitch;
    const auto depth = kStyle.eyeDistance - (p.y * c.sinPitch + zr * c.cosPitch);
    return { right, up, depth };
}

juce::Point<float> RotaryCabinet3DView::projectCamera (Vec3 c) const noexcept
{
    return { cameraCache.centre.x + c.x * cameraCache.focal / c.z, cameraCache.centre.y - c.y * cameraCache.focal / c.z };
}

juce::Colour RotaryCabinet3DView::shadeSurface (juce::Colour base, Vec3 position, Vec3 normal, float specular) const
{
    const auto l2 = normal.x * normal.x + normal.y * normal.y + normal.z * normal.z;
    const Vec3 n = l2 <= 1.0e-10f ? Vec3 { 0.0f, 1.0f, 0.0f } : Vec3 { normal.x / std::sqrt (l2), normal.y / std::sqrt (l2), normal.z / std::sqrt (l2) };
    const auto& c = cameraCache;
    const auto r = n.x * c.cosYaw + n.z * c.sinYaw;
    const auto zr = n.z * c.cosYaw - n.x * c.sinYaw;
    const auto u = n.y * c.cosPitch - zr * c.sinPitch;
    const auto f = n.y * c.sinPitch + zr * c.cosPitch;
    const auto fill = std::abs (-0.36f * r + 0.69f * u + 0.62f * f);
    const auto key = 0.58f * r - 0.18f * u + 0.79f * f;
    const auto glint = -0.25f * r + 0.55f * u + 0.65f * f;
    const auto light = 0.42f + 0.52f * fill + 0.14f * std::max (key, 0.0f);
    const auto s = glint > 0.0f ? specular * std::pow (glint, 6.0f) : 0.0f;
    auto red = base.getFloatRed() * light + s, green = base.getFloatGreen() * light + 0.92f * s, blue = base.getFloatBlue() * light + 0.78f * s;
    if (state.rotaryEnabled)
    {
        // The amplifier's tubes spill violet and warm light on what stands near them.
        const auto d1 = (position.x - 0.74f) * (position.x - 0.74f) + (position.y + 1.3f) * (position.y + 1.3f) + (position.z - 0.18f) * (position.z - 0.18f);
        if (d1 < 1.25f)
        {
            const auto k = 1.0f - d1 / 1.25f, g = 0.19f * k * k;
            red += 0.72f * g;
            green += 0.18f * g;
            blue += g;
        }
        const auto d2 = (position.x - 0.86f) * (position.x - 0.86f) + (position.y + 1.26f) * (position.y + 1.26f) + (position.z + 0.08f) * (position.z + 0.08f);
        if (d2 < 1.45f)
        {
            const auto k = 1.0f - d2 / 1.45f;
            const auto level = juce::jlimit (0.0f, 1.0f, 0.25f + 0.65f * state.rotaryDrive + 1.1f * state.outputMeter);
            const auto e = 0.21f * level * k * k;
            red += e;
            green += 0.46f * e;
            blue += 0.1f * e;
        }
    }
    return juce::Colour::fromFloatRGBA (juce::jlimit (0.0f, 1.0f, red), juce::jlimit (0.0f, 1.0f, green), juce::jlimit (0.0f, 1.0f, blue),
                                        base.getFloatAlpha());
}

void RotaryCabinet3DView::pushLine3D (Vec3 a, Vec3 b, juce::Colour colour, float width, float depthBias)
{
    if (transparent (colour))
        return;
    auto da = toCamera (a).z, db = toCamera (b).z;
    if (da < kStyle.nearPlane && db < kStyle.nearPlane)
        return;
    if (da < kStyle.nearPlane)
        a = lerp (a, b, juce::jlimit (0.0f, 1.0f, (kStyle.nearPlane - da) / (db - da)));
    else if (db < kStyle.nearPlane)
        b = lerp (b, a, juce::jlimit (0.0f, 1.0f, (kStyle.nearPlane - db) / (da - db)));
    const auto ca = toCamera (a), cb = toCamera (b);
    if (ca.z <= kStyle.lineDropDepth || cb.z <= kStyle.lineDropDepth)
        return;
    const auto pa = projectCamera (ca), pb = projectCamera (cb);
    const auto w = juce::jlimit (kStyle.lineWidthMin, kStyle.lineWidthMax, width * 0.5f * (cameraCache.focal / ca.z + cameraCache.focal / cb.z));
    zbuffer.drawLine3D (pa.x, pa.y, ca.z, pb.x, pb.y, cb.z, w, colour, depthBias);
}

bool RotaryCabinet3DView::clipConvexPolyNearPlane (const std::array<Vec3, 8>& in, size_t count, std::array<Vec3, 8>& out, size_t& outCount) const
{
    outCount = 0;
    if (count < 3)
        return false;
    std::array<float, 8> depth {};
    for (size_t i = 0; i < count; ++i)
        depth[i] = toCamera (in[i]).z;
    for (size_t i = 0; i < count; ++i)
    {
        const auto j = (i + 1) % count;
        if (depth[i] >= kStyle.nearPlane && outCount < out.size())
            out[outCount++] = in[i];
        if ((depth[i] >= kStyle.nearPlane) != (depth[j] >= kStyle.nearPlane) && outCount < out.size())
            out[outCount++] = lerp (in[i], in[j], juce::jlimit (0.0f, 1.0f, (kStyle.nearPlane - depth[i]) / (depth[j] - depth[i])));
    }
    return outCount > 2;
}

void RotaryCabinet3DView::pushClippedPoly3D (const Vec3* points, size_t count, juce::Colour fill, juce::Colour edge, float depthBias)
{
    if (points == nullptr || count < 3)
        return;
    count = std::min<size_t> (count, 8);
    std::array<Vec3, 8> in {}, clipped {};
    for (size_t i = 0; i < count; ++i)
        in[i] = points[i];
    size_t n = 0;
    if (! clipConvexPolyNearPlane (in, count, clipped, n))
        return;
    std::array<SoftwareZBuffer3D::ScreenVert, 8> screen;
    for (size_t i = 0; i < n; ++i)
    {
        const auto c = toCamera (clipped[i]);
        if (c.z <= kStyle.lineDropDepth)
            return;
        const auto p = projectCamera (c);
        screen[i] = { p.x, p.y, c.z };
    }
    zbuffer.drawConvexPoly (screen.data(), (int) n, fill, depthBias);
    if (transparent (edge))
        return;
    for (size_t i = 0; i < n; ++i)
    {
        const auto& a = screen[i];
        const auto& b = screen[(i + 1) % n];
        zbuffer.drawLine3D (a.x, a.y, a.depth, b.x, b.y, b.depth, 0.95f, edge, depthBias - 0.002f);
    }
}

void RotaryCabinet3DView::pushShadedPoly3D (const Vec3* points, size_t count, juce::Colour fill, Vec3 normal, float specular,
                                            juce::Colour edge, float depthBias)
{
    if (points == nullptr || count == 0)
        return;
    Vec3 centre;
    for (size_t i = 0; i < count; ++i)
        centre = { centre.x + points[i].x, centre.y + points[i].y, centre.z + points[i].z };
    const auto k = 1.0f / (float) count;
    pushClippedPoly3D (points, count, shadeSurface (fill, { centre.x * k, centre.y * k, centre.z * k }, normal, specular), edge, depthBias);
}

void RotaryCabinet3DView::addBox3D (float x0, float x1, float y0, float y1, float z0, float z1, juce::Colour fill, juce::Colour edge,
                                    bool frontFace, bool backFace, float depthBias, float specular)
{
    const bool cull = frontFace && backFace && opaque (fill);
    const auto& e = cameraCache.eye;
    const auto cx = 0.5f * (x0 + x1), cy = 0.5f * (y0 + y1), cz = 0.5f * (z0 + z1);
    const auto face = [&] (bool drawn, juce::Colour colour, float spec, Vec3 centre, Vec3 normal, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
        if (! drawn)
            return;
        const Vec3 quad[4] = { a, b, c, d };
        pushClippedPoly3D (quad, 4, shadeSurface (colour, centre, normal, spec), edge, depthBias);
    };
    face (! cull || e.y > y1, fill, specular, { cx, y1, cz }, { 0, 1, 0 }, { x0, y1, z0 }, { x1, y1, z0 }, { x1, y1, z1 }, { x0, y1, z1 });
    face (! cull || e.y < y0, fill.darker (0.25f), 0.5f * specular, { cx, y0, cz }, { 0, -1, 0 }, { x0, y0, z1 }, { x1, y0, z1 }, { x1, y0, z0 }, { x0, y0, z0 });
    face (! cull || e.x < x0, fill.darker (0.08f), specular, { x0, cy, cz }, { -1, 0, 0 }, { x0, y0, z0 }, { x0, y0, z1 }, { x0, y1, z1 }, { x0, y1, z0 });
    face (! cull || e.x > x1, fill.darker (0.08f), specular, { x1, cy, cz }, { 1, 0, 0 }, { x1, y0, z1 }, { x1, y0, z0 }, { x1, y1, z0 }, { x1, y1, z1 });
    face (backFace && (! cull || e.z < z0), fill.darker (0.15f), specular, { cx, cy, z0 }, { 0, 0, -1 }, { x1, y0, z0 }, { x0, y0, z0 }, { x0, y1, z0 }, { x1, y1, z0 });
    face (frontFace && (! cull || e.z > z1), fill, specular, { cx, cy, z1 }, { 0, 0, 1 }, { x0, y0, z1 }, { x1, y0, z1 }, { x1, y1, z1 }, { x0, y1, z1 });
}

void RotaryCabinet3DView::addVerticalCylinder3D (float cx, float cz, float y0, float y1, float rBottom, float rTop, int segments,
                                                 juce::Colour side, juce::Colour cap, juce::Colour edge, bool topCap, bool bottomCap,
                                                 float startAngle, float depthBias, float specular)
{
    const int n = juce::jlimit (6, 24, segments);
    const auto step = juce::MathConstants<float>::twoPi / (float) n;
    const auto rim = [cx, cz] (float a, float r, float y) { return Vec3 { cx + r * std::sin (a), y, cz + r * std::cos (a) }; };
    const bool drawTop = topCap && rTop > 0.002f, drawBottom = bottomCap && rBottom > 0.002f;
    const bool facing = opaque (side);
    const auto& e = cameraCache.eye;
    const juce::Colour none (0x00000000);
    for (int i = 0; i < n; ++i)
    {
        const auto a0 = startAngle + (float) i * step, a1 = a0 + step, am = 0.5f * (a0 + a1);
        const Vec3 quad[4] = { rim (a0, rBottom, y0), rim (a1, rBottom, y0), rim (a1, rTop, y1), rim (a0, rTop, y1) };
        const Vec3 centre { 0.25f * (quad[0].x + quad[1].x + quad[2].x + quad[3].x), 0.5f * (y0 + y1), 0.25f * (quad[0].z + quad[1].z + quad[2].z + quad[3].z) };
        // Outward normal of a cone side: tilted by the change of radius over the height.
        const Vec3 normal { std::sin (am) * (y1 - y0), rBottom - rTop, std::cos (am) * (y1 - y0) };
        const bool front = (e.x - centre.x) * std::sin (am) + (e.z - centre.z) * std::cos (am) > 0.0f;
        if (! facing || front)
            pushClippedPoly3D (quad, 4, shadeSurface (side, centre, normal, specular), edge, depthBias);
        if (drawTop && (! facing || e.y > y1))
        {
            const Vec3 tri[3] = { { cx, y1, cz }, rim (a0, rTop, y1), rim (a1, rTop, y1) };
            pushClippedPoly3D (tri, 3, shadeSurface (cap, { cx, y1, cz }, { 0, 1, 0 }, 0.8f * specular), none, depthBias);
        }
        if (drawBottom && (! facing || e.y < y0))
        {
            const Vec3 tri[3] = { { cx, y0, cz }, rim (a1, rBottom, y0), rim (a0, rBottom, y0) };
            pushClippedPoly3D (tri, 3, shadeSurface (cap.darker (0.3f), { cx, y0, cz }, { 0, -1, 0 }, 0.4f * specular), none, depthBias);
        }
    }
}

void RotaryCabinet3DView::addRotationDirectionArc3D (float cx, float cz, float y, float radius, float endAngle, float sweep, juce::Colour colour)
{
    const auto q = [cx, cz, y] (float a, float r) { return Vec3 { cx + r * std::sin (a), y, cz + r * std::cos (a) }; };
    for (int k = 1; k <= 9; ++k)
    {
        const auto a0 = endAngle - (1.0f - (float) (k - 1) / 9.0f) * 0.92f * sweep;
        const auto a1 = endAngle - (1.0f - (float) k / 9.0f) * 0.92f * sweep;
        pushLine3D (q (a0, radius), q (a1, radius), colour.withMultipliedAlpha (0.2f + 0.8f * (float) k / 9.0f), 0.008f + 0.012f * (float) k / 9.0f, -0.018f);
    }
    const auto back = endAngle - 0.14f * sweep;
    pushLine3D (q (endAngle, radius), q (back, radius - 0.055f), colour, 0.018f, -0.02f);
    pushLine3D (q (endAngle, radius), q (back, radius + 0.055f), colour, 0.018f, -0.02f);
}

void RotaryCabinet3DView::addBeltLoop3D (float x1, float z1, float r1, float x2, float z2, float r2, float yCentre, float halfHeight,
                                         double travel, juce::Colour colour)
{
    const auto dx = x2 - x1, dz = z2 - z1;
    const auto d = std::sqrt (dx * dx + dz * dz);
    if (d <= 0.02f)
        return;
    const auto mx = dz / d, mz = -dx / d;
    const auto frac = [] (double v) { return (float) (v - std::floor (v)); };
    const float markers[2] = { 1.0f - frac (0.35 * travel + 0.5), frac (0.35 * travel) };
    for (int run = 0; run < 2; ++run)
    {
        const auto sign = run == 0 ? 1.0f : -1.0f;
        const Vec3 start { x1 + sign * r1 * mx, 0.0f, z1 + sign * r1 * mz }, end { x2 + sign * r2 * mx, 0.0f, z2 + sign * r2 * mz };
        const Vec3 strip[4] = { { start.x, yCentre - halfHeight, start.z }, { end.x, yCentre - halfHeight, end.z },
                                { end.x, yCentre + halfHeight, end.z }, { start.x, yCentre + halfHeight, start.z } };
        const Vec3 e1 { strip[1].x - strip[0].x, strip[1].y - strip[0].y, strip[1].z - strip[0].z };
        const Vec3 e3 { strip[3].x - strip[0].x, strip[3].y - strip[0].y, strip[3].z - strip[0].z };
        const Vec3 normal { e1.y * e3.z - e1.z * e3.y, e1.z * e3.x - e1.x * e3.z, e1.x * e3.y - e1.y * e3.x };
        const Vec3 centre { 0.5f * (start.x + end.x), yCentre, 0.5f * (start.z + end.z) };
        pushClippedPoly3D (strip, 4, shadeSurface (colour, centre, normal, 0.12f), juce::Colour (0x55000000), 0.0f);
        const auto t = markers[run];
        const Vec3 at { start.x + (end.x - start.x) * t, 0.0f, start.z + (end.z - start.z) * t };
        pushLine3D ({ at.x, yCentre - halfHeight, at.z }, { at.x, yCentre + halfHeight, at.z }, juce::Colour (0xffd8a45c), 0.014f, -0.01f);
    }
}

void RotaryCabinet3DView::pushGlow3D (Vec3 centre, float worldRadius, juce::Colour core, float depthBias)
{
    if (transparent (core))
        return;
    const auto c = toCamera (centre);
    if (c.z <= kStyle.lineDropDepth)
        return;
    const auto p = projectCamera (c);
    const auto r = juce::jlimit (2.0f, 140.0f, worldRadius * cameraCache.focal / c.z);
    zbuffer.drawGlow3D (p.x, p.y, c.z, r, r, core, juce::Colour (0x00000000), depthBias);
}
} // namespace qrv::ui3d
