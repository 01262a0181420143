#include "ui3d/views/tonewheel/TonewheelGenerator3DView.h"
#include "ui3d/core/EmitterStyle3D.h"

#include <algorithm>
#include <cmath>

// The generator view's own emit kit: an orbit camera record per paint, one projection with its near
// plane at 0.2, and the box, cylinder, gear-disk and polygon pushes into the view's z-buffer. No
// lighting model: faces take fixed darker variants and facets a fixed directional ramp.
namespace qrv::ui3d
{
namespace
{
constexpr const EmitterStyle3D& kStyle = emitterStyleOf (StyledView::tonewheel);
constexpr float kTwoPi = 6.2831853f;

struct CamPt
{
    float x, y, depth;
};

CamPt toCamera (const TonewheelGenerator3DView::Camera3D& cam, TonewheelGenerator3DView::Vec3 p)
{
    const float dx = p.x - cam.target.x, dy = p.y - cam.target.y, dz = p.z - cam.target.z;
    const float camX = dx * cam.cosYaw + dz * cam.sinYaw;
    const float r = dz * cam.cosYaw - dx * cam.sinYaw;
    const float camY = dy * cam.cosPitch + r * cam.sinPitch;
    const float depth = r * cam.cosPitch - dy * cam.sinPitch + cam.distance;
    return { camX, camY, depth };
}

TonewheelGenerator3DView::ProjPt fromCamera (const TonewheelGenerator3DView::Camera3D& cam, CamPt c)
{
    TonewheelGenerator3DView::ProjPt p;
    p.depth = c.depth;
    p.visible = c.depth >= kStyle.nearPlane;
    if (p.visible)
    {
        p.pixelsPerUnit = cam.focal / c.depth;
        p.x = cam.centre.x + c.x * p.pixelsPerUnit;
        p.y = cam.centre.y - c.y * p.pixelsPerUnit;
    }
    return p;
}

// Facet shade ramp: k >= 0.5 brightens toward `bright`, below darkens toward `dark`.
juce::Colour ramp (juce::Colour base, float k, float darkBy, float brightBy)
{
    if (k >= 0.5f)
        return base.interpolatedWith (base.brighter (brightBy), (k - 0.5f) * 2.0f);
    return base.darker (darkBy).interpolatedWith (base, 2.0f * k);
}
} // namespace

TonewheelGenerator3DView::ProjPt TonewheelGenerator3DView::project (const Camera3D& cam, Vec3 p)
{
    return fromCamera (cam, toCamera (cam, p));
}

TonewheelGenerator3DView::Camera3D TonewheelGenerator3DView::makeCamera (juce::Rectangle<float> viewport, float yaw, float pitch, Vec3 target,
                                                                          float distance, float focalFactor) const
{
    Camera3D cam;
    cam.sinYaw = std::sin (yaw);
    cam.cosYaw = std::cos (yaw);
    cam.sinPitch = std::sin (pitch);
    cam.cosPitch = std::cos (pitch);
    cam.target = target;
    cam.distance = distance;
    cam.eye = { target.x + distance * cam.sinYaw * cam.cosPitch, target.y + distance * cam.sinPitch,
                target.z - distance * cam.cosYaw * cam.cosPitch };
    cam.focal = std::min (viewport.getHeight() * 1.55f, viewport.getWidth()) * focalFactor;
    cam.centre = viewport.getCentre();
    return cam;
}

void TonewheelGenerator3DView::pushPolyPts (const ProjPt* points, std::uint8_t count, juce::Colour fill, juce::Colour edge, float edgeWidth,
                                            float depthBias)
{
    if (points == nullptr || count < 3 || count > 8)
        return;
    SoftwareZBuffer3D::ScreenVert verts[8];
    for (int i = 0; i < count; ++i)
    {
        if (! points[i].visible)
            return;
        verts[i] = { points[i].x, points[i].y, points[i].depth };
    }
    zbuffer.drawConvexPoly (verts, count, fill, depthBias);
    if (edgeWidth > 0.0f && ! edge.isTransparent())
        for (int i = 0; i < count; ++i)
        {
            const auto& a = points[i];
            const auto& b = points[(i + 1) % count];
            zbuffer.drawLine3D (a.x, a.y, a.depth, b.x, b.y, b.depth, edgeWidth, edge, depthBias - 0.002f);
        }
}

void TonewheelGenerator3DView::pushClippedPoly3D (const Camera3D& cam, const Vec3* points, std::uint8_t count, juce::Colour fill,
                                                  juce::Colour edge, float edgeWidth, float depthBias)
{
    if (points == nullptr || count < 3 || count > 8)
        return;
    CamPt in[8];
    for (int i = 0; i < count; ++i)
        in[i] = toCamera (cam, points[i]);

    CamPt out[10];
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        const CamPt& prev = in[(i + count - 1) % count];
        const CamPt& cur = in[i];
        const bool prevIn = prev.depth >= kStyle.nearPlane, curIn = cur.depth >= kStyle.nearPlane;
        if (prevIn != curIn && n < 10)
        {
            const float t = (kStyle.nearPlane - prev.depth) / (cur.depth - prev.depth);
            out[n++] = { prev.x + t * (cur.x - prev.x), prev.y + t * (cur.y - prev.y), kStyle.nearPlane };
        }
        if (curIn && n < 10)
            out[n++] = cur;
    }
    if (n < 3 || n > 8)
        return;
    ProjPt projected[8];
    for (int i = 0; i < n; ++i)
    {
        projected[i] = fromCamera (cam, out[i]);
        projected[i].visible = true;
    }
    pushPolyPts (projected, (std::uint8_t) n, fill, edge, edgeWidth, depthBias);
}

void TonewheelGenerator3DView::pushBox3D (const Camera3D& cam, float minX, float minY, float minZ, float maxX, float maxY, float maxZ,
                                          juce::Colour top, juce::Colour front, juce::Colour side, juce::Colour edge, float edgeWidth,
                                          float depthBias)
{
    const auto& e = cam.eye;
    auto face = [&] (Vec3 a, Vec3 b, Vec3 c, Vec3 d, juce::Colour fill)
    {
        const Vec3 quad[4] { a, b, c, d };
        pushClippedPoly3D (cam, quad, 4, fill, edge, edgeWidth, depthBias);
    };
    if (e.y >= maxY)
        face ({ minX, maxY, minZ }, { maxX, maxY, minZ }, { maxX, maxY, maxZ }, { minX, maxY, maxZ }, top);
    if (e.y <= minY)
        face ({ minX, minY, minZ }, { maxX, minY, minZ }, { maxX, minY, maxZ }, { minX, minY, maxZ }, side.darker (0.35f));
    if (e.z <= minZ)
        face ({ minX, minY, minZ }, { maxX, minY, minZ }, { maxX, maxY, minZ }, { minX, maxY, minZ }, front);
    if (e.z >= maxZ)
        face ({ minX, minY, maxZ }, { maxX, minY, maxZ }, { maxX, maxY, maxZ }, { minX, maxY, maxZ }, front.darker (0.26f));
    if (e.x <= minX)
        face ({ minX, minY, minZ }, { minX, minY, maxZ }, { minX, maxY, maxZ }, { minX, maxY, minZ }, side.darker (0.12f));
    if (e.x >= maxX)
        face ({ maxX, minY, minZ }, { maxX, minY, maxZ }, { maxX, maxY, maxZ }, { maxX, maxY, minZ }, side);
}

void TonewheelGenerator3DView::pushCylinderX3D (const Camera3D& cam, float x0, float x1, float centreY, float centreZ, float radius,
                                                int segments, juce::Colour body, juce::Colour edge, float edgeWidth, bool caps,
                                                float angleOffset, float depthBias)
{
    const int n = std::clamp (segments, 6, 28);
    ProjPt ring0[29], ring1[29];
    for (int i = 0; i <= n; ++i)
    {
        const float a = (float) (i % n) / (float) n * kTwoPi + angleOffset;
        const float y = centreY + radius * std::cos (a), z = centreZ + radius * std::sin (a);
        ring0[i] = project (cam, { x0, y, z });
        ring1[i] = project (cam, { x1, y, z });
    }
    for (int j = 0; j < n; ++j)
    {
        const float m = ((float) j + 0.5f) / (float) n * kTwoPi + angleOffset;
        const float cm = std::cos (m), sm = std::sin (m);
        const float py = centreY + radius * cm, pz = centreZ + radius * sm;
        if ((cam.eye.y - py) * cm + (cam.eye.z - pz) * sm < -0.02f * radius)
            continue;
        const float k = std::clamp (0.52f + 0.36f * cm - 0.22f * sm, 0.0f, 1.0f);
        const ProjPt quad[4] { ring0[j], ring1[j], ring1[j + 1], ring0[j + 1] };
        pushPolyPts (quad, 4, ramp (body, k, 0.48f, 0.55f), edge, edgeWidth, depthBias);
    }
    if (! caps || (cam.eye.x >= x0 && cam.eye.x <= x1))
        return;
    const bool nearCap = cam.eye.x < x0;
    const ProjPt centre = project (cam, { nearCap ? x0 : x1, centreY, centreZ });
    if (centre.depth < kStyle.nearPlane)
        return;
    const ProjPt* ring = nearCap ? ring0 : ring1;
    const auto fill = nearCap ? body.darker (0.22f) : body.brighter (0.14f);
    for (int j = 0; j < n; ++j)
    {
        if (! ring[j].visible || ! ring[j + 1].visible)
            continue;
        const SoftwareZBuffer3D::ScreenVert tri[3] { { centre.x, centre.y, centre.depth }, { ring[j].x, ring[j].y, ring[j].depth },
                                                     { ring[j + 1].x, ring[j + 1].y, ring[j + 1].depth } };
        zbuffer.drawConvexPoly (tri, 3, fill, depthBias);
    }
}

void TonewheelGenerator3DView::pushCylinderZ3D (const Camera3D& cam, float centreX, float centreY, float z0, float z1, float radius,
                                                int segments, juce::Colour side, juce::Colour cap, juce::Colour edge, float edgeWidth,
                                                float depthBias)
{
    const int n = std::clamp (segments, 6, 24);
    ProjPt ring0[25], ring1[25];
    for (int i = 0; i <= n; ++i)
    {
        const float a = (float) (i % n) / (float) n * kTwoPi;
        const float x = centreX + radius * std::sin (a), y = centreY + radius * std::cos (a);
        ring0[i] = project (cam, { x, y, z0 });
        ring1[i] = project (cam, { x, y, z1 });
    }
    for (int j = 0; j < n; ++j)
    {
        const float m = ((float) j + 0.5f) / (float) n * kTwoPi;
        const float sm = std::sin (m), cm = std::cos (m);
        const float px = centreX + radius * sm, py = centreY + radius * cm;
        if ((cam.eye.x - px) * sm + (cam.eye.y - py) * cm < -0.02f * radius)
            continue;
        const float k = std::clamp (0.5f + 0.38f * cm + 0.18f * sm, 0.0f, 1.0f);
        const ProjPt quad[4] { ring0[j], ring1[j], ring1[j + 1], ring0[j + 1] };
        pushPolyPts (quad, 4, ramp (side, k, 0.46f, 0.52f), edge, edgeWidth, depthBias);
    }
    if (cam.eye.z >= z0 && cam.eye.z <= z1)
        return;
    const bool nearCap = cam.eye.z < z0;
    const ProjPt centre = project (cam, { centreX, centreY, nearCap ? z0 : z1 });
    if (centre.depth < kStyle.nearPlane)
        return;
    const ProjPt* ring = nearCap ? ring0 : ring1;
    const auto fill = nearCap ? cap.darker (0.12f) : cap;
    for (int j = 0; j < n; ++j)
    {
        const ProjPt tri[3] { centre, ring[j], ring[j + 1] };
        pushPolyPts (tri, 3, fill, edge, 0.5f * edgeWidth, depthBias);
    }
}

void TonewheelGenerator3DView::pushGearDiskX3D (const Camera3D& cam, float centreX, float halfWidth, float centreY, float centreZ, float radius,
                                                int outlineCount, float phase, juce::Colour body, juce::Colour rim, float depthBias)
{
    const int n = std::clamp (outlineCount, 10, 28);
    const float x0 = centreX - halfWidth, x1 = centreX + halfWidth;
    ProjPt ring0[29], ring1[29];
    for (int i = 0; i <= n; ++i)
    {
        const float a = (float) (i % n) / (float) n * kTwoPi + phase;
        const float f = (i % n) % 2 == 0 ? 1.0f : 0.91f;
        const float y = centreY + f * radius * std::cos (a), z = centreZ + f * radius * std::sin (a);
        ring0[i] = project (cam, { x0, y, z });
        ring1[i] = project (cam, { x1, y, z });
    }
    const auto rimBright = rim.brighter (0.22f), rimDark = rim.darker (0.28f);
    for (int j = 0; j < n; ++j)
    {
        const float m = ((float) j + 0.5f) / (float) n * kTwoPi + phase;
        if ((cam.eye.y - centreY) * std::cos (m) + (cam.eye.z - centreZ) * std::sin (m) < -0.1f * radius)
            continue;
        const ProjPt* q[4] { &ring0[j], &ring1[j], &ring1[j + 1], &ring0[j + 1] };
        if (! (q[0]->visible && q[1]->visible && q[2]->visible && q[3]->visible))
            continue;
        SoftwareZBuffer3D::ScreenVert verts[4];
        for (int v = 0; v < 4; ++v)
            verts[v] = { q[v]->x, q[v]->y, q[v]->depth };
        zbuffer.drawConvexPoly (verts, 4, j % 2 == 0 ? rimBright : rimDark, depthBias);
    }
    if (cam.eye.x >= x0 && cam.eye.x <= x1)
        return;
    const bool rightFace = cam.eye.x > x1;
    const ProjPt centre = project (cam, { rightFace ? x1 : x0, centreY, centreZ });
    if (centre.depth < kStyle.nearPlane)
        return;
    const ProjPt* ring = rightFace ? ring1 : ring0;
    const auto outline = rim.darker (0.2f);
    const auto bright = body.brighter (0.38f);
    const int half = n / 2;
    for (int j = 0; j < n; ++j)
    {
        const float m = ((float) j + 0.5f) / (float) n * kTwoPi + phase;
        auto fill = body.interpolatedWith (bright, 0.55f * (0.5f + 0.5f * std::cos (m - 0.55f)));
        if (j % half == 0)
            fill = fill.darker (0.26f);
        const ProjPt tri[3] { centre, ring[j], ring[j + 1] };
        pushPolyPts (tri, 3, fill, outline, 0.45f, depthBias);
    }
}
} // namespace qrv::ui3d
