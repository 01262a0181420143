/*
 * Adapts the scanner view's drawing calls to the shared emitter, filling in the arguments that the
 * scanner scenes do not vary. The camera held by the emitter is the common state: setupCameraBasis
 * loads it, and the projection and shading calls then go through the emitter. The twine tie is
 * composed here from plain lines, and tags are projected at once and stored in a fixed array
 * instead of being emitted as geometry.
 */
#include "ui3d/views/scanner/ScannerPreamp3DView.h"

#include <cmath>

namespace qrv::ui3d
{
namespace
{
// Glows get a negative bias, unlike the scanner scenes' solid parts, which pass zero.
constexpr float kGlowBias = -0.035f;
constexpr float kTagDepthOffset = 0.05f;
} // namespace

void ScannerPreamp3DView::setupCameraBasis()
{
    // Call this again after camera.now or viewportRect changes and before building a scene, since
    // projection and the sheets' facing tests read the emitter's copy.
    emitter.camera.setup (emitter.getStyle(), camera.now.target, camera.now.yaw, camera.now.pitch, camera.now.zoom, viewportRect);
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
    // Passes no edge colour and zero edge width, so the polygon is filled without an outline.
    emitter.pushClippedConvexPoly3D (points, count, fill, kNone, 0.0f, depthBias);
}

void ScannerPreamp3DView::pushLine3D (const Vec3& a, const Vec3& b, juce::Colour colour, float width, bool perspectiveWidth,
                                      float depthBias)
{
    emitter.pushLine3D (a, b, colour, width, perspectiveWidth, depthBias);
}

void ScannerPreamp3DView::pushQuad3D (const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, juce::Colour fill,
                                      juce::Colour edge, float edgeWidth, float depthBias)
{
    // Corners go around the outline in order; swapping two neighbours would make the quad cross
    // itself.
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
    emitter.pushCappedCylinderY3D (base, r, height, segments, side, cap, edge, specular, caps, depthBias);
}

void ScannerPreamp3DView::pushCylinderX3D (float x0, float x1, float y, float z, float radius, int segments, juce::Colour side,
                                           juce::Colour cap, juce::Colour edge, float specular, bool capLow, bool capHigh,
                                           float startAngle, float sweep, float wallThickness, float depthBias)
{
    emitter.pushCylinderX3D (x0, x1, y, z, radius, segments, side, cap, edge, specular, capLow, capHigh, startAngle, sweep, wallThickness,
                             depthBias);
}

void ScannerPreamp3DView::pushWaxedTwineTie3D (const Vec3& c, const Vec3& axis, float radius)
{
    const auto t = normalised (axis);
    // The helper must not be nearly parallel to t, or the cross product shrinks toward zero and
    // loses its direction. For an axis along y, t = (0, 1, 0) selects x, giving u = (0, 0, 1) and
    // v = (1, 0, 0).
    const Vec3 s = std::abs (t.y) > 0.88f ? Vec3 { 1, 0, 0 } : Vec3 { 0, 1, 0 };
    const auto u = normalised (cross (s, t));
    const auto v = normalised (cross (t, u));
    // Alternating u and v puts neighbours a quarter turn apart, so the lines form a square around
    // the axis with its corners at radius.
    const Vec3 loop[] = { c + u * radius, c + v * radius, c - u * radius, c - v * radius };
    const juce::Colour twine (0xFFE0D0AE);
    // The modulo joins the last corner back to the first.
    for (int i = 0; i < 4; ++i)
        pushLine3D (loop[i], loop[(i + 1) % 4], twine, 0.01f, true, 0.0f);
}

void ScannerPreamp3DView::pushGlow3D (const Vec3& c, float worldRadius, juce::Colour core, juce::Colour halo)
{
    emitter.pushGlow3D (c, worldRadius, 1.0f, core, halo, kGlowBias);
}

void ScannerPreamp3DView::addTag3D (std::int16_t labelId, const Vec3& anchor, juce::Colour textColour)
{
    // Tags beyond kMaxTags are dropped silently. This method only raises tagCount, so it has to be
    // back at zero before a scene is rebuilt, or old tags use up the slots.
    if (! tagsEnabled || tagCount >= kMaxTags)
        return;
    juce::Point<float> p;
    float depth = 0.0f;
    // An anchor that fails to project takes no slot, so the stored tags stay contiguous from index
    // 0. The depth is reduced by 0.05 relative to the anchor's own.
    if (emitter.projectAnchor (anchor, p, depth))
        tags[(size_t) tagCount++] = { labelId, p.x, p.y, depth - kTagDepthOffset, textColour.getARGB() };
}
} // namespace qrv::ui3d
