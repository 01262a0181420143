/*
 * Sets the camera and light spill for a frame and gives the scene builders their shared shapes:
 * cylinders, boxes, a belt, a rotation arc, lines and glows. Cylinders and belts are cut into
 * convex polygons, each coloured once through shadeSurface and handed to the emitter, while boxes,
 * lines and glows go to it directly. Cylinder culling reads the eye from the emitter's camera, so
 * setupFrame has to run before parts are built. Callers give details that lie on another surface a
 * negative depthBias to keep them in front.
 */
#include "ui3d/views/rotary/RotaryCabinet3DView.h"
#include "ui3d/core/FiniteValues.h"

#include <cmath>

namespace qrv::ui3d
{
namespace
{
constexpr float kOutlineWidth = 0.95f;  // pixels, whatever the distance

// Faces turned away from the eye may be dropped just at alpha 255; at 254 they would already show
// through.
bool opaque (juce::Colour c) { return c.getAlpha() == 255; }
} // namespace

void RotaryCabinet3DView::setupFrame()
{
    emitter.camera.setup (emitter.getStyle(), {}, camera.yaw, camera.pitch, camera.zoom, viewportRect);
    // Zeroed ahead of the enabled test, so a switched-off cabinet keeps no glows from an earlier
    // frame.
    emitter.surfaceGlowCount = 0;
    if (! state.rotaryEnabled)
        return;
    // The amplifier's tubes spill violet and warm light on what stands near them.
    const auto level = clamp01 (0.25f + 0.65f * state.rotaryDrive + 1.1f * state.outputMeter);
    emitter.surfaceGlows[0] = { { 0.74f, -1.3f, 0.18f }, 1.25f, 0.19f, { 0.72f, 0.18f, 1.0f } };
    emitter.surfaceGlows[1] = { { 0.86f, -1.26f, -0.08f }, 1.45f, 0.21f * level, { 1.0f, 0.46f, 0.1f } };
    emitter.surfaceGlowCount = 2;
}

juce::Colour RotaryCabinet3DView::shadeSurface (juce::Colour base, Vec3 position, Vec3 normal, float specular) const
{
    // The emitter takes the normal before the position. Both are Vec3, so swapping them would
    // still compile.
    return emitter.shadeSurface (base, normal, specular, position);
}

void RotaryCabinet3DView::pushLine3D (Vec3 a, Vec3 b, juce::Colour colour, float width, float depthBias) const
{
    emitter.pushLine3D (a, b, colour, width, true, depthBias);
}

void RotaryCabinet3DView::pushClippedPoly3D (const Vec3* points, size_t count, juce::Colour fill, juce::Colour edge, float depthBias) const
{
    emitter.pushClippedConvexPoly3D (points, (int) count, fill, edge, kOutlineWidth, depthBias);
}

// The whole polygon gets one colour, worked out at the average of its corners with the caller's
// normal, so corner order does not affect the shading. An empty list returns first because the
// average divides by count.
void RotaryCabinet3DView::pushShadedPoly3D (const Vec3* points, size_t count, juce::Colour fill, Vec3 normal, float specular,
                                            juce::Colour edge, float depthBias) const
{
    if (points == nullptr || count == 0)
        return;
    Vec3 centre;
    for (size_t i = 0; i < count; ++i)
        centre = centre + points[i];
    pushClippedPoly3D (points, count, shadeSurface (fill, centre * (1.0f / (float) count), normal, specular), edge, depthBias);
}

void RotaryCabinet3DView::addBox3D (float x0, float x1, float y0, float y1, float z0, float z1, juce::Colour fill, juce::Colour edge,
                                    bool frontFace, bool backFace, float depthBias, float specular) const
{
    // The first flag is true just for an opaque box with both its front and back faces; an open or
    // see-through box lets its far sides be seen.
    emitter.pushFacedBox3D ({ x0, y0, z0 }, { x1, y1, z1 }, { fill, fill, fill }, edge, kOutlineWidth, specular,
                            frontFace && backFace && opaque (fill), true, backFace, frontFace, depthBias);
}

// Builds a cone or cylinder from flat facets, with angles running from +z towards +x. The side
// normal is not unit length: radii 0.155 to 0.19 over a height of 0.12 give 0.12 outward and
// -0.035 in y, so a wall that widens upwards leans its normal down.
void RotaryCabinet3DView::addVerticalCylinder3D (float cx, float cz, float y0, float y1, float rBottom, float rTop, int segments,
                                                 juce::Colour side, juce::Colour cap, juce::Colour edge, bool topCap, bool bottomCap,
                                                 float startAngle, float depthBias, float specular) const
{
    const int n = juce::jlimit (6, 24, segments);
    const auto step = juce::MathConstants<float>::twoPi / (float) n;
    const auto rim = [cx, cz] (float a, float r, float y) { return Vec3 { cx + r * std::sin (a), y, cz + r * std::cos (a) }; };
    // A cap with a radius of 0.002 or less would be a fan of slivers, so it is left out.
    const bool drawTop = topCap && rTop > 0.002f, drawBottom = bottomCap && rBottom > 0.002f;
    const bool facing = opaque (side);
    const auto& e = emitter.camera.eye;
    for (int i = 0; i < n; ++i)
    {
        const auto a0 = startAngle + (float) i * step, a1 = a0 + step, am = 0.5f * (a0 + a1);
        const Vec3 quad[4] = { rim (a0, rBottom, y0), rim (a1, rBottom, y0), rim (a1, rTop, y1), rim (a0, rTop, y1) };
        const Vec3 centre { 0.25f * (quad[0].x + quad[1].x + quad[2].x + quad[3].x), 0.5f * (y0 + y1), 0.25f * (quad[0].z + quad[1].z + quad[2].z + quad[3].z) };
        // Outward normal of a cone side: tilted by the change of radius over the height.
        const Vec3 normal { std::sin (am) * (y1 - y0), rBottom - rTop, std::cos (am) * (y1 - y0) };
        // Positive when the eye lies on the outward side of this facet, measured in the horizontal
        // plane.
        const bool front = (e.x - centre.x) * std::sin (am) + (e.z - centre.z) * std::cos (am) > 0.0f;
        if (! facing || front)
            pushClippedPoly3D (quad, 4, shadeSurface (side, centre, normal, specular), edge, depthBias);
        if (drawTop && (! facing || e.y > y1))
        {
            // Every triangle of a cap is shaded at the cap's centre and has no edge, so the fan
            // reads as one even disc without spokes.
            const Vec3 tri[3] = { { cx, y1, cz }, rim (a0, rTop, y1), rim (a1, rTop, y1) };
            pushClippedPoly3D (tri, 3, shadeSurface (cap, { cx, y1, cz }, { 0, 1, 0 }, 0.8f * specular), kNone, depthBias);
        }
        if (drawBottom && (! facing || e.y < y0))
        {
            // The rim points are swapped against the top cap because this face looks down.
            const Vec3 tri[3] = { { cx, y0, cz }, rim (a1, rBottom, y0), rim (a0, rBottom, y0) };
            pushClippedPoly3D (tri, 3, shadeSurface (cap.darker (0.3f), { cx, y0, cz }, { 0, -1, 0 }, 0.4f * specular), kNone, depthBias);
        }
    }
}

void RotaryCabinet3DView::addRotationDirectionArc3D (float cx, float cz, float y, float radius, float endAngle, float sweep, juce::Colour colour) const
{
    const auto q = [cx, cz, y] (float a, float r) { return Vec3 { cx + r * std::sin (a), y, cz + r * std::cos (a) }; };
    for (int k = 1; k <= 9; ++k)
    {
        // Nine pieces run from 0.92 of the sweep behind endAngle up to endAngle itself, growing
        // wider and more opaque, so the bright end leads.
        const auto a0 = endAngle - (1.0f - (float) (k - 1) / 9.0f) * 0.92f * sweep;
        const auto a1 = endAngle - (1.0f - (float) k / 9.0f) * 0.92f * sweep;
        pushLine3D (q (a0, radius), q (a1, radius), colour.withMultipliedAlpha (0.2f + 0.8f * (float) k / 9.0f), 0.008f + 0.012f * (float) k / 9.0f, -0.018f);
    }
    // The arrowhead's barbs trail the tip by a share of the signed sweep, so a negative sweep
    // turns the arrow round as well.
    const auto back = endAngle - 0.14f * sweep;
    pushLine3D (q (endAngle, radius), q (back, radius - 0.055f), colour, 0.018f, -0.02f);
    pushLine3D (q (endAngle, radius), q (back, radius + 0.055f), colour, 0.018f, -0.02f);
}

void RotaryCabinet3DView::addBeltLoop3D (float x1, float z1, float r1, float x2, float z2, float r2, float yCentre, float halfHeight,
                                         double travel, juce::Colour colour) const
{
    const auto dx = x2 - x1, dz = z2 - z1;
    const auto d = std::sqrt (dx * dx + dz * dz);
    // Wheels this close have no usable direction between them, and the division by d below would
    // blow up.
    if (d <= 0.02f)
        return;
    const auto mx = dz / d, mz = -dx / d;
    const auto frac = [] (double v) { return (float) (v - std::floor (v)); };
    // The markers run opposite ways, as on a closed loop: travel 0 gives 0.5 and 0, travel 1 gives
    // 0.15 and 0.35. Taking the fraction in double before the cast keeps the motion smooth when
    // travel grows large.
    const float markers[2] = { 1.0f - frac (0.35 * travel + 0.5), frac (0.35 * travel) };
    for (int run = 0; run < 2; ++run)
    {
        const auto sign = run == 0 ? 1.0f : -1.0f;
        const Vec3 start { x1 + sign * r1 * mx, 0.0f, z1 + sign * r1 * mz }, end { x2 + sign * r2 * mx, 0.0f, z2 + sign * r2 * mz };
        const Vec3 strip[4] = { { start.x, yCentre - halfHeight, start.z }, { end.x, yCentre - halfHeight, end.z },
                                { end.x, yCentre + halfHeight, end.z }, { start.x, yCentre + halfHeight, start.z } };
        const Vec3 normal = cross (strip[1] - strip[0], strip[3] - strip[0]);
        const Vec3 centre { 0.5f * (start.x + end.x), yCentre, 0.5f * (start.z + end.z) };
        pushClippedPoly3D (strip, 4, shadeSurface (colour, centre, normal, 0.12f), juce::Colour (0x55000000), 0.0f);
        const auto t = markers[run];
        const Vec3 at { start.x + (end.x - start.x) * t, 0.0f, start.z + (end.z - start.z) * t };
        pushLine3D ({ at.x, yCentre - halfHeight, at.z }, { at.x, yCentre + halfHeight, at.z }, juce::Colour (0xffd8a45c), 0.014f, -0.01f);
    }
}

void RotaryCabinet3DView::pushGlow3D (Vec3 centre, float worldRadius, juce::Colour core, float depthBias) const
{
    emitter.pushGlow3D (centre, worldRadius, 1.0f, core, kNone, depthBias);
}
} // namespace qrv::ui3d
