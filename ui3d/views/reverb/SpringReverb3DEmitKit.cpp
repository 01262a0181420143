// The reverb view's emit kit: every vertex goes straight through the frame's camera (with the BENCH
// quarter turn), polygons and lines are clipped at the near plane, and the shading carries the
// warm drive and cool pickup glows so surfaces near a transducer brighten as waves arrive.
#include "ui3d/views/reverb/SpringReverb3DView.h"
#include "ui3d/core/EmitterStyle3D.h"

#include <algorithm>
#include <cmath>

namespace qrv::ui3d
{
namespace
{
constexpr const EmitterStyle3D& kStyle = emitterStyleOf (StyledView::springReverb);
constexpr float kAmbient = 0.44f;
constexpr float kFillWeight = 0.5f, kKeyWeight = 0.15f;
constexpr float kSpecularTintG = 0.94f, kSpecularTintB = 0.86f;
constexpr int kMaxPolyIn = 4;
constexpr int kMaxPolyOut = 6;

struct Light
{
    float x, y, z;
};

Light normalised (float x, float y, float z)
{
    const float l = std::sqrt (x * x + y * y + z * z);
    return { x / l, y / l, z / l };
}

// Camera-space light directions (x right, y up, z towards the viewer).
const Light kFillLight = normalised (-0.34f, 0.68f, 0.65f);
const Light kKeyLight = normalised (0.56f, -0.2f, 0.8f);
const Light kSpecularLight = normalised (-0.22f, 0.54f, 0.66f);

using CameraPoint = SpringReverb3DView::CameraPoint;

CameraPoint lerp (const CameraPoint& a, const CameraPoint& b, float t)
{
    return { a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.depth + (b.depth - a.depth) * t };
}

// Where the edge a-b meets the near plane, as a fraction from a.
float nearPlaneCrossing (const CameraPoint& a, const CameraPoint& b)
{
    const float span = b.depth - a.depth;
    if (std::abs (span) <= 1.0e-6f)
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, (kStyle.nearPlane - a.depth) / span);
}

float clampPixelWidth (float worldWidth, float focal, float d0, float d1)
{
    if (! (worldWidth > 0.0f))
        return kStyle.lineWidthMin;
    return juce::jlimit (kStyle.lineWidthMin, kStyle.lineWidthMax, worldWidth * 0.5f * (focal / d0 + focal / d1));
}

// Both ends of a segment in camera space, the nearer one moved onto the near plane; false when nothing is left.
bool clipSegment (CameraPoint& a, CameraPoint& b)
{
    const bool aNear = a.depth < kStyle.nearPlane, bNear = b.depth < kStyle.nearPlane;
    if (aNear && bNear)
        return false;
    if (aNear)
        a = lerp (a, b, nearPlaneCrossing (a, b));
    else if (bNear)
        b = lerp (b, a, nearPlaneCrossing (b, a));
    return true;
}
} // namespace

SpringReverb3DView::CameraPoint SpringReverb3DView::transformToCamera (const Vec3& p) const
{
    const Vec3 q = benchLayout ? Vec3 { -p.y, p.x, p.z } : p;
    const float w = q.z * cosYaw - q.x * sinYaw;
    return { q.x * cosYaw + q.z * sinYaw, q.y * cosPitch - w * sinPitch, kEyeDistance - (q.y * sinPitch + w * cosPitch) };
}

juce::Point<float> SpringReverb3DView::projectCameraPoint (const CameraPoint& c) const
{
    return { centre.x + c.x * focal / c.depth, centre.y - c.y * focal / c.depth };
}

void SpringReverb3DView::pushPoly3D (const Vec3* points, int count, juce::Colour colour, float depthBias) const
{
    if (points == nullptr || count < 3 || colour.getAlpha() == 0)
        return;
    count = std::min (count, kMaxPolyIn);

    CameraPoint in[kMaxPolyIn];
    for (int i = 0; i < count; ++i)
        in[i] = transformToCamera (points[i]);

    CameraPoint out[kMaxPolyOut];
    int outCount = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto& a = in[i];
        const auto& b = in[(i + 1) % count];
        const bool aKept = a.depth >= kStyle.nearPlane, bKept = b.depth >= kStyle.nearPlane;
        if (aKept)
            out[outCount++] = a;
        if (aKept != bKept)
            out[outCount++] = lerp (a, b, nearPlaneCrossing (a, b));
    }
    if (outCount < 3)
        return;

    SoftwareZBuffer3D::ScreenVert verts[kMaxPolyOut];
    for (int i = 0; i < outCount; ++i)
    {
        const auto s = projectCameraPoint (out[i]);
        verts[i] = { s.x, s.y, out[i].depth };
    }
    zbuffer.drawConvexPoly (verts, outCount, colour, depthBias);
}

void SpringReverb3DView::pushLine3D (const Vec3& a, const Vec3& b, juce::Colour colour, float width, float depthBias) const
{
    if (colour.getAlpha() == 0)
        return;
    auto ca = transformToCamera (a);
    auto cb = transformToCamera (b);
    if (! clipSegment (ca, cb))
        return;
    const auto sa = projectCameraPoint (ca), sb = projectCameraPoint (cb);
    zbuffer.drawLine3D (sa.x, sa.y, ca.depth, sb.x, sb.y, cb.depth, clampPixelWidth (width, focal, ca.depth, cb.depth), colour,
                        depthBias);
}

void SpringReverb3DView::pushRibbon3D (const Vec3& a, const Vec3& b, float worldWidth, juce::Colour colour, float depthBias) const
{
    auto ca = transformToCamera (a);
    auto cb = transformToCamera (b);
    if (! clipSegment (ca, cb))
        return;
    const auto sa = projectCameraPoint (ca), sb = projectCameraPoint (cb);
    const auto along = sb - sa;
    const float length = std::sqrt (along.x * along.x + along.y * along.y);
    if (! (length >= 0.05f))
        return;

    const float halfWidth = 0.5f * std::max (0.75f, clampPixelWidth (worldWidth, focal, ca.depth, cb.depth));
    const auto unit = along / length;
    const juce::Point<float> across (-unit.y * halfWidth, unit.x * halfWidth);
    const auto start = sa - unit * 0.25f, end = sb + unit * 0.25f;
    const SoftwareZBuffer3D::ScreenVert verts[4] { { start.x + across.x, start.y + across.y, ca.depth },
                                                   { end.x + across.x, end.y + across.y, cb.depth },
                                                   { end.x - across.x, end.y - across.y, cb.depth },
                                                   { start.x - across.x, start.y - across.y, ca.depth } };
    zbuffer.drawConvexPoly (verts, 4, colour, depthBias);
}

juce::Colour SpringReverb3DView::shadeSurface (juce::Colour base, const Vec3& position, const Vec3& normal, float specular) const
{
    Vec3 n = benchLayout ? Vec3 { -normal.y, normal.x, normal.z } : normal;
    const float lengthSquared = n.x * n.x + n.y * n.y + n.z * n.z;
    if (! (lengthSquared > 1.0e-10f))
        n = { 0.0f, 0.0f, 1.0f };
    else
    {
        const float inv = 1.0f / std::sqrt (lengthSquared);
        n = { n.x * inv, n.y * inv, n.z * inv };
    }

    const float nx = n.x * cosYaw + n.z * sinYaw;
    const float w = n.z * cosYaw - n.x * sinYaw;
    const float ny = n.y * cosPitch - w * sinPitch;
    const float nz = n.y * sinPitch + w * cosPitch;

    const float f = nx * kFillLight.x + ny * kFillLight.y + nz * kFillLight.z;
    const float k = nx * kKeyLight.x + ny * kKeyLight.y + nz * kKeyLight.z;
    const float s = nx * kSpecularLight.x + ny * kSpecularLight.y + nz * kSpecularLight.z;
    const float light = kAmbient + kFillWeight * std::max (0.0f, f) + kKeyWeight * std::max (0.0f, k);
    float highlight = 0.0f;
    if (s > 0.0f)
    {
        const float s2 = s * s;
        highlight = specular * s2 * s2 * s2;
    }

    float r = base.getFloatRed() * light + highlight;
    float g = base.getFloatGreen() * light + kSpecularTintG * highlight;
    float b = base.getFloatBlue() * light + kSpecularTintB * highlight;

    const float mixGain = 0.22f + 0.78f * reverbMix;

    auto distanceSquared = [&position] (float cx, float cy, float cz) {
        const float dx = position.x - cx, dy = position.y - cy, dz = position.z - cz;
        return dx * dx + dy * dy + dz * dz;
    };

    const float driveD2 = distanceSquared (0.0f, 1.38f, 0.08f);
    if (driveD2 < 0.75f && driveGlow > 0.02f)
    {
        const float q = 1.0f - driveD2 / 0.75f;
        const float d = driveGlow * 0.24f * mixGain * q * q;
        r += d;
        g += 0.42f * d;
        b += 0.12f * d;
    }

    const float pickupD2 = distanceSquared (0.0f, -1.38f, 0.08f);
    if (pickupD2 < 0.85f && (pickupGlow > 0.02f || tankActivity > 0.02f))
    {
        const float q = 1.0f - pickupD2 / 0.85f;
        const float p = std::min (1.2f, pickupGlow + 0.45f * tankActivity) * 0.22f * mixGain * q * q;
        r += 0.2f * p;
        g += 0.72f * p;
        b += p;
    }

    return juce::Colour::fromFloatRGBA (juce::jlimit (0.0f, 1.0f, r), juce::jlimit (0.0f, 1.0f, g), juce::jlimit (0.0f, 1.0f, b),
                                        base.getFloatAlpha());
}

void SpringReverb3DView::pushQuad3D (const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& normal, float depthBias,
                                     float specular, juce::Colour fill, juce::Colour edge) const
{
    const Vec3 mid { 0.25f * (a.x + b.x + c.x + d.x), 0.25f * (a.y + b.y + c.y + d.y), 0.25f * (a.z + b.z + c.z + d.z) };
    const Vec3 corners[4] { a, b, c, d };
    pushPoly3D (corners, 4, shadeSurface (fill, mid, normal, specular), depthBias);

    if (edge.getAlpha() == 0)
        return;
    for (int i = 0; i < 4; ++i)
        pushLine3D (corners[i], corners[(i + 1) % 4], edge, 0.0f, depthBias + kStyle.outlineBias);
}

void SpringReverb3DView::addBox3D (float x0, float x1, float y0, float y1, float z0, float z1, juce::Colour fill, juce::Colour edge,
                                   bool drawFront, bool drawBack, float depthBias, float specular) const
{
    const float xl = std::min (x0, x1), xh = std::max (x0, x1);
    const float yl = std::min (y0, y1), yh = std::max (y0, y1);
    const float zl = std::min (z0, z1), zh = std::max (z0, z1);
    const bool cull = drawFront && drawBack;

    if (! cull || eye.y > yh)
        pushQuad3D ({ xl, yh, zl }, { xh, yh, zl }, { xh, yh, zh }, { xl, yh, zh }, { 0, 1, 0 }, depthBias, specular, fill, edge);
    if (! cull || eye.y < yl)
        pushQuad3D ({ xl, yl, zh }, { xh, yl, zh }, { xh, yl, zl }, { xl, yl, zl }, { 0, -1, 0 }, depthBias, 0.6f * specular,
                    fill.darker (0.24f), edge);
    if (! cull || eye.x < xl)
        pushQuad3D ({ xl, yl, zl }, { xl, yh, zl }, { xl, yh, zh }, { xl, yl, zh }, { -1, 0, 0 }, depthBias, specular,
                    fill.darker (0.08f), edge);
    if (! cull || eye.x > xh)
        pushQuad3D ({ xh, yl, zh }, { xh, yh, zh }, { xh, yh, zl }, { xh, yl, zl }, { 1, 0, 0 }, depthBias, specular,
                    fill.darker (0.08f), edge);
    if (drawBack && (! cull || eye.z < zl))
        pushQuad3D ({ xh, yl, zl }, { xh, yh, zl }, { xl, yh, zl }, { xl, yl, zl }, { 0, 0, -1 }, depthBias, specular,
                    fill.darker (0.14f), edge);
    if (drawFront && (! cull || eye.z > zh))
        pushQuad3D ({ xl, yl, zh }, { xl, yh, zh }, { xh, yh, zh }, { xh, yl, zh }, { 0, 0, 1 }, depthBias, specular, fill, edge);
}

void SpringReverb3DView::addCylinderY3D (float cx, float cz, float y0, float y1, float radius, int segments, juce::Colour side,
                                         juce::Colour cap, float specular) const
{
    if (segments <= 0)
        return;
    const float yl = std::min (y0, y1), yh = std::max (y0, y1);
    const bool cull = side.isOpaque() && cap.isOpaque();
    const juce::Colour bottomCap = cap.darker (0.22f);
    const float twoPi = juce::MathConstants<float>::twoPi;

    for (int k = 0; k < segments; ++k)
    {
        const float t0 = twoPi * (float) k / (float) segments;
        const float t1 = twoPi * (float) (k + 1) / (float) segments;
        const float tm = 0.5f * (t0 + t1);
        const float c0 = std::cos (t0), s0 = std::sin (t0), c1 = std::cos (t1), s1 = std::sin (t1);
        const float cm = std::cos (tm), sm = std::sin (tm);
        const float rx0 = cx + radius * c0, rz0 = cz + radius * s0;
        const float rx1 = cx + radius * c1, rz1 = cz + radius * s1;

        bool sideVisible = true;
        if (cull)
        {
            const float midX = cx + radius * cm, midZ = cz + radius * sm;
            sideVisible = (eye.x - midX) * cm + (eye.z - midZ) * sm > 0.0f;
        }
        if (sideVisible)
            pushQuad3D ({ rx0, yl, rz0 }, { rx1, yl, rz1 }, { rx1, yh, rz1 }, { rx0, yh, rz0 }, { cm, 0.0f, sm }, 0.0f, specular, side,
                        juce::Colours::transparentBlack);

        if (! cull || eye.y > yh)
        {
            const Vec3 tri[3] { { cx, yh, cz }, { rx1, yh, rz1 }, { rx0, yh, rz0 } };
            const Vec3 centroid { (cx + rx0 + rx1) / 3.0f, yh, (cz + rz0 + rz1) / 3.0f };
            pushPoly3D (tri, 3, shadeSurface (cap, centroid, { 0, 1, 0 }, 0.8f * specular), 0.0f);
        }
        if (! cull || eye.y < yl)
        {
            const Vec3 tri[3] { { cx, yl, cz }, { rx0, yl, rz0 }, { rx1, yl, rz1 } };
            const Vec3 centroid { (cx + rx0 + rx1) / 3.0f, yl, (cz + rz0 + rz1) / 3.0f };
            pushPoly3D (tri, 3, shadeSurface (bottomCap, centroid, { 0, -1, 0 }, 0.6f * specular), 0.0f);
        }
    }
}

void SpringReverb3DView::pushGlow3D (const Vec3& p, float worldRadius, juce::Colour core, float depthBias) const
{
    const auto c = transformToCamera (p);
    if (! (c.depth > kAnchorDepthLimit))
        return;
    const auto s = projectCameraPoint (c);
    const float radius = juce::jlimit (2.0f, 130.0f, worldRadius * focal / c.depth);
    zbuffer.drawGlow3D (s.x, s.y, c.depth, radius, radius, core, core.withMultipliedAlpha (0.28f), depthBias);
}
} // namespace qrv::ui3d
