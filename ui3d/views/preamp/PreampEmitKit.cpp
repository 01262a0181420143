#include "ui3d/views/preamp/TubePreamp3DView.h"

#include <algorithm>
#include <cmath>

namespace qrv::ui3d
{
namespace
{
using V3 = TubePreamp3DView::V3;

constexpr float kNearPlane = 0.22f;
constexpr float kCutDepth = 0.18f;  // glows, tags and perspective widths
constexpr float kLineWidthMin = 0.75f, kLineWidthMax = 16.0f;
constexpr float kOutlineBias = -0.002f;
constexpr float kEyeDistance = 6.15f;
constexpr float kRollAxisY = 0.16f;
const V3 kLight { -0.36f, 0.8f, 0.48f };

V3 operator+ (V3 a, V3 b) { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
V3 operator- (V3 a, V3 b) { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
V3 operator* (V3 a, float k) { return { a.x * k, a.y * k, a.z * k }; }
float dot (V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross (V3 a, V3 b) { return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x }; }

V3 normalise (V3 v, V3 fallback)
{
    const auto l2 = dot (v, v);
    return l2 <= 1.0e-10f ? fallback : v * (1.0f / std::sqrt (l2));
}

bool fullyTransparent (juce::Colour c) { return c.getAlpha() == 0; }
bool fullyOpaque (juce::Colour c) { return c.getAlpha() == 255; }
} // namespace

void TubePreamp3DView::setupCameraBasis()
{
    eye = cameraTarget + V3 { std::sin (yaw) * std::cos (pitch), std::sin (pitch), std::cos (yaw) * std::cos (pitch) } * kEyeDistance;
    forward = normalise (cameraTarget - eye, { 0.0f, 0.0f, -1.0f });
    right = normalise (cross (forward, { 0.0f, 1.0f, 0.0f }), { 1.0f, 0.0f, 0.0f });
    up = cross (right, forward);
    toEye = normalise (eye - cameraTarget, { 0.0f, 0.0f, 1.0f });
    rollCos = std::cos (flipRoll);
    rollSin = std::sin (flipRoll);
    localEye = { eye.x, kRollAxisY + (eye.y - kRollAxisY) * rollCos + eye.z * rollSin, eye.z * rollCos - (eye.y - kRollAxisY) * rollSin };
    const auto w = viewportRect.getWidth(), h = viewportRect.getHeight();
    focal = kEyeDistance * zoom * std::min (std::max (w, 40.0f) / 4.55f, std::max (h, 40.0f) / 2.25f);
    centre = { viewportRect.getX() + 0.5f * w, viewportRect.getY() + 0.5f * h + (showUnderside ? 0.06f : 0.03f) * std::max (h, 40.0f) };
}

V3 TubePreamp3DView::roll (V3 p) const noexcept
{
    if (! flipSpace)
        return p;
    const auto y = p.y - kRollAxisY;
    return { p.x, kRollAxisY + y * rollCos - p.z * rollSin, y * rollSin + p.z * rollCos };
}

V3 TubePreamp3DView::rollNormal (V3 n) const noexcept
{
    if (! flipSpace)
        return n;
    return { n.x, n.y * rollCos - n.z * rollSin, n.y * rollSin + n.z * rollCos };
}

V3 TubePreamp3DView::toCamera (V3 p) const noexcept
{
    const auto d = p - eye;
    return { dot (d, right), dot (d, up), dot (d, forward) };
}

juce::Point<float> TubePreamp3DView::projectCamera (V3 c) const noexcept
{
    return { centre.x + c.x * focal / c.z, centre.y - c.y * focal / c.z };
}

V3 TubePreamp3DView::projectWorld (V3 p) const noexcept
{
    const auto c = toCamera (roll (p));
    if (c.z <= kCutDepth)
        return { 0.0f, 0.0f, c.z };
    const auto s = projectCamera (c);
    return { s.x, s.y, c.z };
}

juce::Colour TubePreamp3DView::shade (juce::Colour base, V3 n, float specular) const
{
    n = rollNormal (n);
    const auto h = normalise (toEye + kLight, { 0.0f, 1.0f, 0.0f });
    const auto s = specular * std::pow (std::max (dot (n, h), 0.0f), 6.0f);
    const auto d = dot (n, kLight);
    const auto lambert = 0.52f + 0.48f * std::max (d, 0.0f) - 0.16f * std::max (-d, 0.0f);
    return juce::Colour::fromFloatRGBA (juce::jlimit (0.0f, 1.0f, base.getFloatRed() * lambert + s),
                                        juce::jlimit (0.0f, 1.0f, base.getFloatGreen() * lambert + 0.95f * s),
                                        juce::jlimit (0.0f, 1.0f, base.getFloatBlue() * lambert + 0.86f * s), base.getFloatAlpha());
}

void TubePreamp3DView::pushLine (V3 a, V3 b, juce::Colour colour, float width, bool perspectiveWidth, float depthBias)
{
    if (fullyTransparent (colour))
        return;
    auto ca = toCamera (roll (a)), cb = toCamera (roll (b));
    if (ca.z < kNearPlane && cb.z < kNearPlane)
        return;
    if (ca.z < kNearPlane)
        ca = ca + (cb - ca) * ((kNearPlane - ca.z) / (cb.z - ca.z));
    else if (cb.z < kNearPlane)
        cb = cb + (ca - cb) * ((kNearPlane - cb.z) / (ca.z - cb.z));
    auto w = width;
    if (perspectiveWidth)
        w = juce::jlimit (kLineWidthMin, kLineWidthMax, width * focal / (0.5f * (ca.z + cb.z)));
    const auto pa = projectCamera (ca), pb = projectCamera (cb);
    zbuffer.drawLine3D (pa.x, pa.y, ca.z, pb.x, pb.y, cb.z, w, colour, depthBias);
}

void TubePreamp3DView::drawClippedFill (const V3* points, int count, juce::Colour fill, float depthBias)
{
    // Each corner that lies in front of the near plane stays; each edge that crosses it adds its crossing.
    std::array<V3, 4> corners;
    for (int i = 0; i < count; ++i)
        corners[(size_t) i] = toCamera (roll (points[i]));
    std::array<SoftwareZBuffer3D::ScreenVert, 8> out;
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto& cur = corners[(size_t) i];
        const auto& next = corners[(size_t) ((i + 1) % count)];
        if (cur.z >= kNearPlane)
        {
            const auto p = projectCamera (cur);
            out[(size_t) n++] = { p.x, p.y, cur.z };
        }
        if ((cur.z >= kNearPlane) != (next.z >= kNearPlane))
        {
            const auto x = cur + (next - cur) * ((kNearPlane - cur.z) / (next.z - cur.z));
            const auto p = projectCamera ({ x.x, x.y, kNearPlane });
            out[(size_t) n++] = { p.x, p.y, kNearPlane };
        }
    }
    if (n >= 3)
        zbuffer.drawConvexPoly (out.data(), n, fill, depthBias);
}

void TubePreamp3DView::pushQuad (V3 a, V3 b, V3 c, V3 d, juce::Colour fill, juce::Colour edge, float edgeWidth, float depthBias)
{
    if (! fullyTransparent (fill))
    {
        const V3 corners[4] = { a, b, c, d };
        drawClippedFill (corners, 4, fill, depthBias);
    }
    if (! fullyTransparent (edge) && edgeWidth > 0.0f)
    {
        pushLine (a, b, edge, edgeWidth, false, depthBias + kOutlineBias);
        pushLine (b, c, edge, edgeWidth, false, depthBias + kOutlineBias);
        pushLine (c, d, edge, edgeWidth, false, depthBias + kOutlineBias);
        pushLine (d, a, edge, edgeWidth, false, depthBias + kOutlineBias);
    }
}

void TubePreamp3DView::pushTri (V3 a, V3 b, V3 c, juce::Colour colour, float depthBias)
{
    if (fullyTransparent (colour))
        return;
    const V3 corners[3] = { a, b, c };
    drawClippedFill (corners, 3, colour, depthBias);
}

void TubePreamp3DView::pushBox (V3 c, V3 h, juce::Colour fill, juce::Colour edge, float specular, float depthBias)
{
    const auto lo = c - h, hi = c + h;
    const auto e = flipSpace ? localEye : eye;
    const bool cull = fullyOpaque (fill);
    const auto face = [&] (bool visible, V3 normal, float factor, V3 p0, V3 p1, V3 p2, V3 p3) {
        if (! cull || visible)
            pushQuad (p0, p1, p2, p3, shade (fill, normal, specular * factor), edge, 0.7f, depthBias);
    };
    face (e.y < lo.y, { 0, -1, 0 }, 0.4f, { lo.x, lo.y, lo.z }, { hi.x, lo.y, lo.z }, { hi.x, lo.y, hi.z }, { lo.x, lo.y, hi.z });
    face (e.z < lo.z, { 0, 0, -1 }, 1.0f, { hi.x, lo.y, lo.z }, { lo.x, lo.y, lo.z }, { lo.x, hi.y, lo.z }, { hi.x, hi.y, lo.z });
    face (e.z > hi.z, { 0, 0, 1 }, 1.0f, { lo.x, lo.y, hi.z }, { hi.x, lo.y, hi.z }, { hi.x, hi.y, hi.z }, { lo.x, hi.y, hi.z });
    face (e.x < lo.x, { -1, 0, 0 }, 1.0f, { lo.x, lo.y, lo.z }, { lo.x, lo.y, hi.z }, { lo.x, hi.y, hi.z }, { lo.x, hi.y, lo.z });
    face (e.x > hi.x, { 1, 0, 0 }, 1.0f, { hi.x, lo.y, hi.z }, { hi.x, lo.y, lo.z }, { hi.x, hi.y, lo.z }, { hi.x, hi.y, hi.z });
    face (e.y > hi.y, { 0, 1, 0 }, 1.25f, { lo.x, hi.y, hi.z }, { hi.x, hi.y, hi.z }, { hi.x, hi.y, lo.z }, { lo.x, hi.y, lo.z });
}

void TubePreamp3DView::pushVCyl (V3 base, float r, float height, int segments, juce::Colour side, juce::Colour cap, juce::Colour edge,
                                 float specular, bool caps, float depthBias)
{
    const int n = juce::jlimit (4, 24, segments);
    const auto step = juce::MathConstants<float>::twoPi / (float) n;
    const V3 top { base.x, base.y + height, base.z };
    const bool culled = caps && fullyOpaque (side) && fullyOpaque (cap);
    const auto e = flipSpace ? localEye : eye;
    const auto topColour = shade (cap, { 0, 1, 0 }, 1.2f * specular);
    const auto bottomColour = shade (cap.darker (0.28f), { 0, -1, 0 }, 0.6f * specular);
    for (int i = 0; i < n; ++i)
    {
        const auto a0 = (float) i * step, a1 = a0 + step, mid = a0 + 0.5f * step;
        const V3 b0 { base.x + r * std::cos (a0), base.y, base.z + r * std::sin (a0) };
        const V3 b1 { base.x + r * std::cos (a1), base.y, base.z + r * std::sin (a1) };
        const V3 t0 { b0.x, top.y, b0.z }, t1 { b1.x, top.y, b1.z };
        const V3 normal { std::cos (mid), 0.0f, std::sin (mid) };
        const V3 quadCentre { 0.5f * (b0.x + b1.x), base.y + 0.5f * height, 0.5f * (b0.z + b1.z) };
        if (! culled || dot (normal, e - quadCentre) > 0.0f)
            pushQuad (b0, b1, t1, t0, shade (side, normal, specular), edge, 0.5f, depthBias);
        if (caps && (! culled || e.y > top.y))
            pushTri (top, t0, t1, topColour, depthBias);
        if (culled && e.y < base.y)
            pushTri (base, b1, b0, bottomColour, depthBias);
    }
}

void TubePreamp3DView::pushHCylX (float x0, float x1, float y, float z, float r, int segments, juce::Colour side, juce::Colour cap,
                                  float specular, float depthBias)
{
    const auto xa = std::min (x0, x1), xb = std::max (x0, x1);
    const int n = juce::jlimit (4, 16, segments);
    const auto step = juce::MathConstants<float>::twoPi / (float) n;
    const bool culled = fullyOpaque (side) && fullyOpaque (cap);
    const auto e = flipSpace ? localEye : eye;
    const auto left = shade (cap, { -1, 0, 0 }, specular), rightCap = shade (cap, { 1, 0, 0 }, specular);
    const juce::Colour none (0x00000000);
    for (int i = 0; i < n; ++i)
    {
        const auto a0 = (float) i * step, a1 = a0 + step, mid = a0 + 0.5f * step;
        const V3 pa0 { xa, y + r * std::cos (a0), z + r * std::sin (a0) }, pa1 { xa, y + r * std::cos (a1), z + r * std::sin (a1) };
        const V3 pb0 { xb, pa0.y, pa0.z }, pb1 { xb, pa1.y, pa1.z };
        const V3 normal { 0.0f, std::cos (mid), std::sin (mid) };
        const V3 quadCentre { 0.5f * (xa + xb), 0.5f * (pa0.y + pa1.y), 0.5f * (pa0.z + pa1.z) };
        if (! culled || dot (normal, e - quadCentre) > 0.0f)
            pushQuad (pa0, pb0, pb1, pa1, shade (side, normal, specular), none, 0.0f, depthBias);
        if (! culled || e.x < xa)
            pushTri ({ xa, y, z }, pa1, pa0, left, depthBias);
        if (! culled || e.x > xb)
            pushTri ({ xb, y, z }, pb0, pb1, rightCap, depthBias);
    }
}

void TubePreamp3DView::pushGlow (V3 position, float radius, juce::Colour core, juce::Colour halo, float squashY, float depthBias)
{
    if (fullyTransparent (core) && fullyTransparent (halo))
        return;
    const auto p = projectWorld (position);
    if (p.z <= kCutDepth)
        return;
    const auto rx = juce::jlimit (1.5f, 160.0f, radius * focal / p.z);
    zbuffer.drawGlow3D (p.x, p.y, p.z, rx, squashY * rx, core, halo, depthBias);
}

void TubePreamp3DView::pushTag (V3 anchor, std::int16_t labelId, juce::Colour colour, float depthBias)
{
    if (! tagsShown || tagCount >= kMaxTags || labelId < 0 || labelId >= kMaxTags)
        return;
    const auto p = projectWorld (anchor);
    if (p.z <= kCutDepth)
        return;
    tags[(size_t) tagCount++] = { labelId, p.x, p.y, p.z + depthBias, colour.getARGB() };
}

void TubePreamp3DView::buildScene3D()
{
    tagsShown = tagsEnabled && viewportRect.getHeight() >= 120.0f && viewportRect.getWidth() >= 300.0f;
    tagDetail = tagsShown && viewportRect.getHeight() >= 200.0f;

    flipSpace = false;
    buildFloorAndBench();

    flipSpace = true;
    buildChassis();
    buildPowerAndOutputIron();
    for (size_t i = 0; i < (size_t) kNumTubes; ++i)
        buildTube (i);
    buildPercCutoffPot();
    buildToneControlPotR40();
    buildTerminalStrip();
    pushLine ({ -0.02f, 0.018f, 0.1f }, { 0.15f, 0.065f, 0.12f }, juce::Colour (0xFF8C929A), 0.014f, true, 0.0f);
    pushLine ({ -0.02f, 0.018f, 0.1f }, { 0.15f, 0.065f, 0.12f },
              juce::Colour (0xFFFFB04A).withAlpha (juce::jlimit (0.0f, 0.9f, 0.18f + 0.78f * levelFollower)), 0.005f, true, -0.003f);
    buildSwellDoghouse();
    buildUndersideCavity();

    flipSpace = false;
    buildPushRodAndPedal();
}
} // namespace qrv::ui3d
