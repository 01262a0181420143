#include "ui3d/core/SceneEmitter3D.h"

#include <algorithm>
#include <cmath>

namespace qrv::ui3d
{
namespace
{
using Vec3 = SceneEmitter3D::Vec3;

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kDegenerateSquaredLength = 1e-10f;
constexpr int kMaxPolyPoints = 8;
constexpr int kMaxClippedPoints = kMaxPolyPoints + 1;  // one plane adds at most one corner
constexpr float kMinZoomedEyeZoom = 0.35f;

Vec3 operator+ (Vec3 a, Vec3 b) noexcept { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
Vec3 operator- (Vec3 a, Vec3 b) noexcept { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
Vec3 operator* (Vec3 a, float s) noexcept { return { a.x * s, a.y * s, a.z * s }; }
float dot (Vec3 a, Vec3 b) noexcept { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross (Vec3 a, Vec3 b) noexcept { return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x }; }
Vec3 lerp (Vec3 a, Vec3 b, float t) noexcept { return a + (b - a) * t; }

// Unit length, or straight up for a vector too short to have a direction.
Vec3 normalisedOrUp (Vec3 v) noexcept
{
    const float lengthSquared = dot (v, v);
    if (! (lengthSquared > kDegenerateSquaredLength))
        return { 0.0f, 1.0f, 0.0f };
    return v * (1.0f / std::sqrt (lengthSquared));
}

bool isOpaque (juce::Colour c) noexcept { return c.getAlpha() == 255; }
bool isInvisible (juce::Colour c) noexcept { return c.getAlpha() == 0; }
} // namespace

void SceneEmitter3D::setupCameraBasis (float yaw, float pitch, float zoom, const Vec3& orbitTarget,
                                       juce::Rectangle<float> viewport, float eyeDistanceOverride) noexcept
{
    float distance = eyeDistanceOverride > 0.0f ? eyeDistanceOverride : style.eyeDistance;
    float focalZoom = zoom;
    if (style.zoomMovesEye)
    {
        distance /= std::max (zoom, kMinZoomedEyeZoom);
        focalZoom = 1.0f;
    }

    target = orbitTarget;
    eye = target + Vec3 { std::sin (yaw) * std::cos (pitch), std::sin (pitch), std::cos (yaw) * std::cos (pitch) } * distance;
    forward = normalisedOrUp (target - eye);
    right = normalisedOrUp ({ -forward.z, 0.0f, forward.x });
    up = cross (right, forward);

    const float w = std::max (viewport.getWidth(), style.focalMinSide);
    const float h = std::max (viewport.getHeight(), style.focalMinSide);
    focal = (style.focalScalesWithEye ? distance : 1.0f)
            * std::min (style.focalWidthFactor * w, style.focalHeightFactor * h) * focalZoom;
    centre = { viewport.getX() + 0.5f * viewport.getWidth(),
               viewport.getY() + 0.5f * viewport.getHeight() + style.centreShiftDown * h };
}

float SceneEmitter3D::cameraDepth (const Vec3& p) const noexcept
{
    return dot (p - eye, forward);
}

SceneEmitter3D::ScreenPoint SceneEmitter3D::project (const Vec3& p) const noexcept
{
    const Vec3 d = p - eye;
    const float depth = dot (d, forward);
    return { centre.x + focal * dot (d, right) / depth, centre.y - focal * dot (d, up) / depth, depth };
}

juce::Colour SceneEmitter3D::shadeSurface (juce::Colour base, const Vec3& normal, float specular) const noexcept
{
    if (style.lighting != EmitterStyle3D::Lighting::Directional || style.lightCount <= 0)
        return base;

    const Vec3 n = style.normaliseNormals ? normalisedOrUp (normal) : normal;
    const auto& key = style.lights[0];
    const Vec3 keyDirection { key.x, key.y, key.z };

    float k = style.ambient;
    for (int i = 0; i < style.lightCount; ++i)
    {
        const auto& light = style.lights[(size_t) i];
        k += light.weight * std::max (dot (n, { light.x, light.y, light.z }), 0.0f);
    }
    k -= style.backLight * std::max (-dot (n, keyDirection), 0.0f);

    const Vec3 toEye = eye - target;
    const Vec3 halfVector = dot (toEye, toEye) > kDegenerateSquaredLength
                                ? normalisedOrUp (normalisedOrUp (toEye) + keyDirection)
                                : normalisedOrUp (keyDirection + Vec3 { 0.0f, 1.0f, 0.0f });
    const float s = specular * std::pow (std::max (dot (n, halfVector), 0.0f), style.specularPower);

    return juce::Colour::fromFloatRGBA (std::clamp (base.getFloatRed() * k + s * style.specularTint[0], 0.0f, 1.0f),
                                        std::clamp (base.getFloatGreen() * k + s * style.specularTint[1], 0.0f, 1.0f),
                                        std::clamp (base.getFloatBlue() * k + s * style.specularTint[2], 0.0f, 1.0f),
                                        base.getFloatAlpha());
}

float SceneEmitter3D::lineWidthFor (float width, bool perspectiveWidth, float depthA, float depthB) const noexcept
{
    switch (style.lineWidthRule)
    {
        case EmitterStyle3D::LineWidthRule::AlwaysPerspective:
            if (! (width > 0.0f))
                return style.lineWidthMin;
            return std::clamp (width * 0.5f * (focal / depthA + focal / depthB), style.lineWidthMin, style.lineWidthMax);

        case EmitterStyle3D::LineWidthRule::PerspectiveOnRequest:
        {
            if (! perspectiveWidth)
                return width;
            const float meanDepth = 0.5f * (depthA + depthB);
            const float w = meanDepth > style.perspectiveWidthMinDepth ? width * focal / meanDepth : 1.0f;
            return std::clamp (w, style.lineWidthMin, style.lineWidthMax);
        }

        case EmitterStyle3D::LineWidthRule::OutlinesOnly:
            break;
    }
    return width;
}

void SceneEmitter3D::pushLine3D (const Vec3& a, const Vec3& b, juce::Colour colour, float width, bool perspectiveWidth,
                                 float depthBias, int moduleIndex) const noexcept
{
    const Vec3 ends[2] = { a, b };
    record (EmitPush3D::Kind::Line, ends, 2, colour, {}, {}, moduleIndex);

    if (isInvisible (colour))
        return;

    const float nearPlane = style.nearPlane;
    Vec3 p0 = a, p1 = b;
    const float d0 = cameraDepth (p0), d1 = cameraDepth (p1);
    if (! (d0 >= nearPlane) && ! (d1 >= nearPlane))
        return;
    if (d0 < nearPlane)
        p0 = lerp (p1, p0, std::clamp ((nearPlane - d1) / (d0 - d1), 0.0f, 1.0f));
    else if (d1 < nearPlane)
        p1 = lerp (p0, p1, std::clamp ((nearPlane - d0) / (d1 - d0), 0.0f, 1.0f));

    const auto s0 = project (p0), s1 = project (p1);
    if (! (s0.depth > style.lineDropDepth) || ! (s1.depth > style.lineDropDepth))
        return;

    growModuleBox (moduleIndex, s0.x, s0.y);
    growModuleBox (moduleIndex, s1.x, s1.y);
    zbuffer.drawLine3D (s0.x, s0.y, s0.depth, s1.x, s1.y, s1.depth, lineWidthFor (width, perspectiveWidth, s0.depth, s1.depth),
                        colour, depthBias);
}

void SceneEmitter3D::pushClippedConvexPoly3D (const Vec3* points, int count, juce::Colour fill, juce::Colour edge,
                                              float edgeWidth, float depthBias, int moduleIndex) const noexcept
{
    if (points == nullptr || count < 3 || count > kMaxPolyPoints)
        return;
    record (EmitPush3D::Kind::Poly, points, count, fill, edge, {}, moduleIndex);

    // Sutherland-Hodgman against the near plane; a convex polygon of 8 corners can come out with 9.
    const float nearPlane = style.nearPlane;
    float depths[kMaxPolyPoints];
    for (int i = 0; i < count; ++i)
        depths[i] = cameraDepth (points[i]);

    Vec3 clipped[kMaxClippedPoints];
    int clippedCount = 0;
    for (int j = 0; j < count; ++j)
    {
        const int k = (j + 1) % count;
        const bool jInFront = depths[j] >= nearPlane, kInFront = depths[k] >= nearPlane;
        if (jInFront)
            clipped[clippedCount++] = points[j];
        if (jInFront != kInFront)
            clipped[clippedCount++] = lerp (points[j], points[k],
                                            std::clamp ((nearPlane - depths[j]) / (depths[k] - depths[j]), 0.0f, 1.0f));
    }
    if (clippedCount < 3)
        return;

    // The z-buffer takes 8 corners; a ninth only arises from an octagon cut across one corner.
    const int projectedCount = std::min (clippedCount, kMaxPolyPoints);
    SoftwareZBuffer3D::ScreenVert screen[kMaxPolyPoints];
    float meanX = 0.0f, meanY = 0.0f;
    for (int i = 0; i < projectedCount; ++i)
    {
        const auto s = project (clipped[i]);
        screen[i] = { s.x, s.y, s.depth };
        meanX += s.x;
        meanY += s.y;
    }

    if (moduleIndex >= 1 && moduleIndex <= kModuleCount)
    {
        growModuleBox (moduleIndex, screen[0].x, screen[0].y);
        growModuleBox (moduleIndex, screen[2].x, screen[2].y);
        growModuleBox (moduleIndex, meanX / (float) projectedCount, meanY / (float) projectedCount);
    }

    zbuffer.drawConvexPoly (screen, projectedCount, fill, depthBias);

    if (isInvisible (edge))
        return;
    for (int i = 0; i < projectedCount; ++i)
    {
        const auto& p = screen[i];
        const auto& q = screen[(i + 1) % projectedCount];
        zbuffer.drawLine3D (p.x, p.y, p.depth, q.x, q.y, q.depth, edgeWidth, edge, depthBias + style.outlineBias);
    }
}

void SceneEmitter3D::pushBox3D (const Vec3& centre3, const Vec3& halfSize, juce::Colour fill, juce::Colour edge, float specular,
                                bool openTop, bool openFront, float depthBias, int moduleIndex) const noexcept
{
    const Vec3 shape[2] = { centre3, halfSize };
    record (EmitPush3D::Kind::Box, shape, 2, fill, edge, {}, moduleIndex);

    const Vec3 lo = centre3 - halfSize, hi = centre3 + halfSize;
    const bool cull = isOpaque (fill) && ! openTop && ! openFront;
    constexpr float edgeWidth = 0.7f;

    struct Face
    {
        Vec3 normal;
        float specularFactor;
        Vec3 corners[4];
        bool visible;
    };
    const Face faces[6] = {
        { { 0, -1, 0 }, 0.4f, { { lo.x, lo.y, lo.z }, { hi.x, lo.y, lo.z }, { hi.x, lo.y, hi.z }, { lo.x, lo.y, hi.z } },
          ! cull || eye.y < lo.y },
        { { 0, 0, -1 }, 1.0f, { { hi.x, lo.y, lo.z }, { lo.x, lo.y, lo.z }, { lo.x, hi.y, lo.z }, { hi.x, hi.y, lo.z } },
          ! cull || eye.z < lo.z },
        { { 0, 0, 1 }, 1.0f, { { lo.x, lo.y, hi.z }, { hi.x, lo.y, hi.z }, { hi.x, hi.y, hi.z }, { lo.x, hi.y, hi.z } },
          ! openFront && (! cull || eye.z > hi.z) },
        { { -1, 0, 0 }, 1.0f, { { lo.x, lo.y, lo.z }, { lo.x, lo.y, hi.z }, { lo.x, hi.y, hi.z }, { lo.x, hi.y, lo.z } },
          ! cull || eye.x < lo.x },
        { { 1, 0, 0 }, 1.0f, { { hi.x, lo.y, hi.z }, { hi.x, lo.y, lo.z }, { hi.x, hi.y, lo.z }, { hi.x, hi.y, hi.z } },
          ! cull || eye.x > hi.x },
        { { 0, 1, 0 }, 1.2f, { { lo.x, hi.y, hi.z }, { hi.x, hi.y, hi.z }, { hi.x, hi.y, lo.z }, { lo.x, hi.y, lo.z } },
          ! openTop && (! cull || eye.y > hi.y) },
    };

    for (const auto& face : faces)
        if (face.visible)
            pushClippedConvexPoly3D (face.corners, 4, shadeSurface (fill, face.normal, specular * face.specularFactor), edge,
                                     edgeWidth, depthBias, moduleIndex);
}

void SceneEmitter3D::pushVerticalCylinder3D (const Vec3& baseCentre, float radius, float height, int segments, juce::Colour side,
                                             juce::Colour top, juce::Colour edge, float specular, float depthBias,
                                             int moduleIndex) const noexcept
{
    const Vec3 shape[2] = { baseCentre, { radius, height, (float) segments } };
    record (EmitPush3D::Kind::Cylinder, shape, 2, side, top, edge, moduleIndex);

    const int n = std::clamp (segments, 6, 16);
    const float step = kTwoPi / (float) n;
    const float topY = baseCentre.y + height;
    const auto rim = [&] (float angle, float y) {
        return Vec3 { baseCentre.x + radius * std::cos (angle), y, baseCentre.z + radius * std::sin (angle) };
    };

    for (int i = 0; i < n; ++i)
    {
        const float a0 = (float) i * step, a1 = a0 + step, mid = 0.5f * (a0 + a1);
        const Vec3 normal { std::cos (mid), 0.0f, std::sin (mid) };
        if (isOpaque (side) && ! (dot (eye - rim (mid, baseCentre.y + 0.5f * height), normal) > 0.0f))
            continue;
        const Vec3 quad[4] = { rim (a0, baseCentre.y), rim (a1, baseCentre.y), rim (a1, topY), rim (a0, topY) };
        pushClippedConvexPoly3D (quad, 4, shadeSurface (side, normal, specular), edge, 0.5f, depthBias, moduleIndex);
    }

    if (isOpaque (top) && ! (eye.y > topY))
        return;
    const auto capFill = shadeSurface (top, { 0.0f, 1.0f, 0.0f }, specular * 1.15f);
    const Vec3 capCentre { baseCentre.x, topY, baseCentre.z };
    for (int j = 0; j < n; j += 2)
    {
        const Vec3 quad[4] = { capCentre, rim ((float) j * step, topY), rim ((float) (j + 1) * step, topY),
                               rim ((float) (j + 2) * step, topY) };
        pushClippedConvexPoly3D (quad, 4, capFill, edge, 0.45f, depthBias - 0.003f, moduleIndex);
    }
}

void SceneEmitter3D::pushDiskX3D (float cx, float cy, float cz, float radius, float halfThickness, int segments, float startAngle,
                                  juce::Colour rim, juce::Colour face, juce::Colour edge, bool rotationMarks, float depthBias,
                                  int moduleIndex) const noexcept
{
    const Vec3 shape[2] = { { cx, cy, cz }, { radius, halfThickness, (float) segments } };
    record (EmitPush3D::Kind::DiskX, shape, 2, rim, face, edge, moduleIndex);

    const int n = std::clamp (segments, 6, 20);
    const float step = kTwoPi / (float) n;
    const float x0 = cx - halfThickness, x1 = cx + halfThickness;
    const auto rimPoint = [&] (float x, float angle) { return Vec3 { x, cy + radius * std::cos (angle), cz + radius * std::sin (angle) }; };
    const auto negativeFace = shadeSurface (face, { -1.0f, 0.0f, 0.0f }, 0.3f);
    const auto positiveFace = shadeSurface (face, { 1.0f, 0.0f, 0.0f }, 0.3f);

    for (int i = 0; i < n; ++i)
    {
        const float a0 = startAngle + (float) i * step, a1 = a0 + step, mid = 0.5f * (a0 + a1);
        const Vec3 normal { 0.0f, std::cos (mid), std::sin (mid) };
        const Vec3 rimMiddle = lerp (rimPoint (cx, a0), rimPoint (cx, a1), 0.5f);
        if (isOpaque (rim) && ! (dot (eye - rimMiddle, normal) > 0.0f))
            continue;
        auto fill = shadeSurface (rim, normal, 0.38f);
        if (rotationMarks && i % 2 == 0)
            fill = fill.brighter (0.18f);
        const Vec3 quad[4] = { rimPoint (x0, a0), rimPoint (x1, a0), rimPoint (x1, a1), rimPoint (x0, a1) };
        pushClippedConvexPoly3D (quad, 4, fill, edge, 0.55f, depthBias, moduleIndex);
    }

    const auto pushFace = [&] (float x, juce::Colour fill) {
        for (int j = 0; j < n; j += 2)
        {
            const Vec3 quad[4] = { { x, cy, cz }, rimPoint (x, startAngle + (float) j * step),
                                   rimPoint (x, startAngle + (float) (j + 1) * step), rimPoint (x, startAngle + (float) (j + 2) * step) };
            pushClippedConvexPoly3D (quad, 4, fill, juce::Colours::transparentBlack, 0.0f, depthBias + 0.004f, moduleIndex);
        }
    };
    if (! isOpaque (face) || x0 > eye.x)
        pushFace (x0, negativeFace);
    const bool positiveFaceDrawn = ! isOpaque (face) || eye.x > x1;
    if (positiveFaceDrawn)
        pushFace (x1, positiveFace);

    if (rotationMarks && positiveFaceDrawn)
    {
        const float markX = x1 + 0.004f, halfLength = 0.88f * radius;
        for (const float angle : { startAngle, startAngle + 0.5f * juce::MathConstants<float>::pi })
        {
            const Vec3 offset { 0.0f, halfLength * std::cos (angle), halfLength * std::sin (angle) };
            const Vec3 middle { markX, cy, cz };
            pushLine3D (middle - offset, middle + offset, edge.brighter (0.35f), 0.95f, false, depthBias - 0.006f, 0);
        }
    }
}

void SceneEmitter3D::pushDiskZ3D (float cx, float cy, float cz, float radius, float halfThickness, int segments, juce::Colour rim,
                                  juce::Colour face, juce::Colour edge, float depthBias, int moduleIndex) const noexcept
{
    const Vec3 shape[2] = { { cx, cy, cz }, { radius, halfThickness, (float) segments } };
    record (EmitPush3D::Kind::DiskZ, shape, 2, rim, face, edge, moduleIndex);

    const int n = std::clamp (segments, 6, 16);
    const float step = kTwoPi / (float) n;
    const float z0 = cz - halfThickness, z1 = cz + halfThickness;
    const auto rimPoint = [&] (float angle, float z) { return Vec3 { cx + radius * std::cos (angle), cy + radius * std::sin (angle), z }; };

    for (int i = 0; i < n; ++i)
    {
        const float a0 = (float) i * step, a1 = a0 + step, mid = 0.5f * (a0 + a1);
        const Vec3 normal { std::cos (mid), std::sin (mid), 0.0f };
        const Vec3 rimMiddle = lerp (rimPoint (a0, cz), rimPoint (a1, cz), 0.5f);
        if (isOpaque (rim) && ! (dot (eye - rimMiddle, normal) > 0.0f))
            continue;
        const Vec3 quad[4] = { rimPoint (a0, z0), rimPoint (a1, z0), rimPoint (a1, z1), rimPoint (a0, z1) };
        pushClippedConvexPoly3D (quad, 4, shadeSurface (rim, normal, 0.35f), edge, 0.45f, depthBias, moduleIndex);
    }

    if (isOpaque (face) && ! (eye.z > z1))
        return;
    const auto faceFill = shadeSurface (face, { 0.0f, 0.0f, 1.0f }, 0.28f);
    for (int j = 0; j < n; j += 2)
    {
        const Vec3 quad[4] = { { cx, cy, z1 }, rimPoint ((float) j * step, z1), rimPoint ((float) (j + 1) * step, z1),
                               rimPoint ((float) (j + 2) * step, z1) };
        pushClippedConvexPoly3D (quad, 4, faceFill, juce::Colours::transparentBlack, 0.0f, depthBias - 0.003f, moduleIndex);
    }

    if (isInvisible (edge) || ! (radius > 0.02f))
        return;
    for (int i = 0; i < n; ++i)
        pushLine3D (rimPoint ((float) i * step, z1), rimPoint ((float) (i + 1) * step, z1), edge, 0.0045f, false,
                    depthBias - 0.004f, moduleIndex);
}

void SceneEmitter3D::pushGlow3D (const Vec3& glowCentre, float worldRadius, float aspect, float minRadius, float maxRadius,
                                 juce::Colour core, juce::Colour halo, float depthBias) const noexcept
{
    record (EmitPush3D::Kind::Glow, &glowCentre, 1, core, halo, {}, 0);

    if (isInvisible (core) && isInvisible (halo))
        return;
    const auto s = project (glowCentre);
    if (! (s.depth > style.lineDropDepth))
        return;
    const float radiusX = std::clamp (worldRadius * focal / s.depth, minRadius, maxRadius);
    zbuffer.drawGlow3D (s.x, s.y, s.depth, radiusX, radiusX * aspect, core, halo, depthBias);
}

void SceneEmitter3D::clearModuleHitBoxes() const noexcept
{
    for (auto& box : moduleHitBoxes)
        box.valid = false;
}

SceneEmitter3D::ModuleHitBox SceneEmitter3D::moduleHitBox (int moduleIndex) const noexcept
{
    if (moduleIndex < 1 || moduleIndex > kModuleCount)
        return {};
    return moduleHitBoxes[(size_t) (moduleIndex - 1)];
}

void SceneEmitter3D::growModuleBox (int moduleIndex, float x, float y) const noexcept
{
    if (moduleIndex < 1 || moduleIndex > kModuleCount || ! std::isfinite (x) || ! std::isfinite (y))
        return;
    auto& box = moduleHitBoxes[(size_t) (moduleIndex - 1)];
    if (! box.valid)
    {
        box = { x, x, y, y, true };
        return;
    }
    box.minX = std::min (box.minX, x);
    box.maxX = std::max (box.maxX, x);
    box.minY = std::min (box.minY, y);
    box.maxY = std::max (box.maxY, y);
}

void SceneEmitter3D::record (EmitPush3D::Kind kind, const Vec3* points, int count, juce::Colour c0, juce::Colour c1,
                             juce::Colour c2, int moduleIndex) const
{
    if (recorder == nullptr)
        return;
    EmitPush3D push;
    push.kind = kind;
    push.count = std::min (count, (int) push.points.size());
    for (int i = 0; i < push.count; ++i)
        push.points[(size_t) i] = { points[i].x, points[i].y, points[i].z };
    push.colours = { c0, c1, c2 };
    push.moduleIndex = moduleIndex;
    recorder->record (push);
}
} // namespace qrv::ui3d
