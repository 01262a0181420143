/*
 * Scene geometry passes through here on its way to the emitter, and the screen-side records that
 * input later reads are made in the same pass. The camera must be set up first, because
 * projection, depth tests and face culling all read it. Drawing a key's box also fills that slot's
 * entry in keyHits: keySeenAt matches its faces against the drawn depth, and strikeVelocityAt
 * measures across its bounds. Those entries and the tags are only appended to here, from const
 * methods, so their counts must be back at zero before a new frame is drawn.
 */
#include "ui3d/views/keyclick/KeyClick3DView.h"

#include <algorithm>
#include <cmath>

// The key-contact view's emit kit: its camera stands on the low-x side of the target and zoom moves
// the eye; three lights; lines always take a perspective width; quads shade themselves from their
// normal; boxes pick their faces by where the eye is, and a key's turned box leaves the screen shapes of
// its drawn faces for the hit test.
namespace qrv::ui3d
{
// Uses the eased pose in camera.now; mouse input writes camera.goal instead, so a drag shows up
// here only as the glide catches up.
void KeyClick3DView::buildCameraBasis()
{
    emitter.camera.setup (emitter.getStyle(), camera.now.target, camera.now.yaw, camera.now.pitch, camera.now.zoom, viewportRect);
}

float KeyClick3DView::cameraDepth (const Vec3& p) const
{
    return emitter.camera.depthOf (p);
}

juce::Point<float> KeyClick3DView::project (const Vec3& p) const
{
    // The depth is dropped, so a caller has to compare cameraDepth with the near plane itself
    // before trusting the point.
    float depth = 0.0f;
    return emitter.camera.project (p, depth);
}

juce::Colour KeyClick3DView::shade (juce::Colour base, const Vec3& normal, float specular) const
{
    return emitter.shadeSurface (base, normal, specular);
}

void KeyClick3DView::pushLine3D (const Vec3& a, const Vec3& b, juce::Colour colour, float width, float depthBias) const
{
    emitter.pushLine3D (a, b, colour, width, true, depthBias);
}

void KeyClick3DView::pushPoly3D (const Vec3* points, int count, juce::Colour colour, float depthBias) const
{
    emitter.pushClippedConvexPoly3D (points, count, colour, juce::Colour(), 0.0f, depthBias);
}

void KeyClick3DView::pushQuad3D (const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& normal, juce::Colour fill,
                                 juce::Colour edge, float depthBias, float specular) const
{
    const Vec3 corners[] = { a, b, c, d };
    emitter.pushShadedQuad3D (corners, normal, fill, edge, 0.0f, specular, depthBias);
}

void KeyClick3DView::addBox (float x0, float x1, float y0, float y1, float z0, float z1, juce::Colour fill, juce::Colour edge,
                             float specular, float depthBias) const
{
    // The ends are sorted per axis, so callers may pass them in either order.
    emitter.pushFacedBox3D ({ std::min (x0, x1), std::min (y0, y1), std::min (z0, z1) }, { std::max (x0, x1), std::max (y0, y1), std::max (z0, z1) },
                            { fill, fill, fill }, edge, 0.0f, specular, true, true, true, true, depthBias);
}

// Turns the box about a line parallel to z through the pivot. cosAngle and sinAngle must belong to
// one angle, or the box is distorted and the normals lose unit length.
void KeyClick3DView::addRigidBoxZ (float x0, float x1, float y0, float y1, float z0, float z1, float pivotX, float pivotY,
                                   float cosAngle, float sinAngle, juce::Colour fill, juce::Colour edge, float specular, int keySlot,
                                   KeyHitRole role) const
{
    // Index 0 must be the low side: the face table pairs indices with outward normals, and swapped
    // ends would cull the wrong faces.
    const float u[2] = { std::min (x0, x1) - pivotX, std::max (x0, x1) - pivotX };
    const float v[2] = { std::min (y0, y1) - pivotY, std::max (y0, y1) - pivotY };
    const float z[2] = { std::min (z0, z1), std::max (z0, z1) };
    // Corner (u index, v index, z index) turned about the pivot line.
    const auto corner = [&] (int iu, int iv, int iz) {
        // With the pivot at the origin and a quarter turn (cosine 0, sine 1), the offset u = 2, v
        // = 1 lands at x = -1, y = 2.
        return Vec3 { pivotX + u[iu] * cosAngle - v[iv] * sinAngle, pivotY + u[iu] * sinAngle + v[iv] * cosAngle, z[iz] };
    };

    struct Face
    {
        // Neighbouring entries share a box edge, so the four corners run round the outline, which
        // pointInQuad2D relies on.
        int corners[4][3];
        Vec3 normal;
        float darken;
        float specularFactor;
    };
    const Face faces[6] = {
        { { { 0, 1, 1 }, { 1, 1, 1 }, { 1, 1, 0 }, { 0, 1, 0 } }, { -sinAngle, cosAngle, 0 }, 0.0f, 1.0f },     // top
        { { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 0, 1 }, { 0, 0, 1 } }, { sinAngle, -cosAngle, 0 }, 0.24f, 0.55f },   // bottom
        { { { 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 1 }, { 0, 1, 0 } }, { -cosAngle, -sinAngle, 0 }, 0.04f, 1.0f },  // front
        { { { 1, 0, 1 }, { 1, 0, 0 }, { 1, 1, 0 }, { 1, 1, 1 } }, { cosAngle, sinAngle, 0 }, 0.1f, 1.0f },     // back
        { { { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 } }, { 0, 0, 1 }, 0.05f, 1.0f },                  // z max
        { { { 1, 0, 0 }, { 0, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 } }, { 0, 0, -1 }, 0.15f, 1.0f },                 // z min
    };

    const Vec3& eye = emitter.camera.eye;
    const auto recording = keySlot >= 0 && keySlot < kNumWindowSlots;
    for (int f = 0; f < 6; ++f)
    {
        const auto& face = faces[f];
        Vec3 c[4];
        for (int n = 0; n < 4; ++n)
            c[n] = corner (face.corners[n][0], face.corners[n][1], face.corners[n][2]);
        const auto faceCentre = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
        // Tested from the eye to the face rather than along the view direction, which keeps it
        // right under perspective. An edge-on face gives zero and is skipped, and a skipped face
        // is not recorded for hits either.
        if (! (dot (eye - faceCentre, face.normal) > 0.0f))
            continue;
        pushQuad3D (c[0], c[1], c[2], c[3], face.normal, face.darken > 0.0f ? fill.darker (face.darken) : fill, edge, 0.0f,
                    face.specularFactor * specular);
        if (recording)
            recordKeyHitFace (keySlot, c, 4);
    }

    // Other parts still add clickable faces, but only the key's own box widens the bounds, so
    // strike velocity is measured along the key alone.
    if (! recording || role != KeyHitRole::key)
        return;
    auto& hit = keyHits[(size_t) keySlot];
    for (int iu = 0; iu < 2; ++iu)
        for (int iv = 0; iv < 2; ++iv)
            for (int iz = 0; iz < 2; ++iz)
            {
                const auto p = corner (iu, iv, iz);
                // A corner at or behind the near plane has no usable projection and would throw
                // the bounds far off.
                if (! (cameraDepth (p) > emitter.getStyle().nearPlane))
                    continue;
                mergeKeyHitPoint (hit, project (p));
            }
}

void KeyClick3DView::mergeKeyHitPoint (KeyHitShape& hit, juce::Point<float> p)
{
    // The first point opens a box one pixel wide and high. For example, (10, 20) followed by (30,
    // 15) gives left 10, top 15, right 30, bottom 21.
    if (hit.boundsPointCount == 0)
        hit.bounds = { p.x, p.y, 1.0f, 1.0f };
    else
        hit.bounds = juce::Rectangle<float>::leftTopRightBottom (std::min (hit.bounds.getX(), p.x), std::min (hit.bounds.getY(), p.y),
                                                                 std::max (hit.bounds.getRight(), p.x), std::max (hit.bounds.getBottom(), p.y));
    ++hit.boundsPointCount;
}

void KeyClick3DView::recordKeyHitFace (int keySlot, const Vec3* corners, int count) const
{
    auto& hit = keyHits[(size_t) keySlot];
    // Once the slot is full, further faces are still drawn but cannot be hit.
    if (hit.faceCount >= KeyHitShape::kMaxFaces || count < 3 || count > 4)
        return;
    KeyHitFace face;
    std::array<float, 4> inverseDepth {};
    for (int n = 0; n < count; ++n)
    {
        const auto depth = cameraDepth (corners[n]);
        // One corner too near drops the whole face; faceCount rises only at the end, so leaving
        // early keeps the list intact.
        if (! (depth > emitter.getStyle().nearPlane))
            return;
        face.corners[(size_t) n] = project (corners[n]);
        inverseDepth[(size_t) n] = 1.0f / depth;
    }
    // A triangle repeats its last corner, and pointInQuad2D skips the zero-length side this makes.
    if (count == 3)
        face.corners[3] = face.corners[2];

    // The plane of 1 / depth over the screen through the first three corners (a face is flat).
    const auto p0 = face.corners[0], p1 = face.corners[1], p2 = face.corners[2];
    const auto area = (p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y);
    // This is twice the signed screen area; a sliver near zero would blow up the divisions below.
    if (! (std::abs (area) > 1e-3f))
        return;
    const auto w0 = inverseDepth[0], w1 = inverseDepth[1], w2 = inverseDepth[2];
    // Across a flat face 1 / depth is linear on screen, while depth itself is not. Corners (0, 0),
    // (10, 0), (0, 10) with values 0.5, 0.6, 0.4 give area 100, a = 0.01, b = -0.01, c = 0.5.
    face.a = ((p2.y - p0.y) * (w1 - w0) - (p1.y - p0.y) * (w2 - w0)) / area;
    face.b = ((p1.x - p0.x) * (w2 - w0) - (p2.x - p0.x) * (w1 - w0)) / area;
    face.c = w0 - face.a * p0.x - face.b * p0.y;
    hit.faces[(size_t) hit.faceCount++] = face;
}

void KeyClick3DView::addTag3D (int labelId, const Vec3& anchor, juce::Colour colour) const
{
    if (! tagsEnabled || tagCount >= kMaxTags)
        return;
    juce::Point<float> p;
    float depth = 0.0f;
    if (! emitter.projectAnchor (anchor, p, depth))
        return;
    const auto& v = viewportRect;
    // Keeps anchors 24 pixels clear of the sides and 14 of the top and bottom: a 300-wide viewport
    // accepts offsets from 24 up to, but not including, 276. One 48 or narrower accepts none.
    if (! (p.x >= v.getX() + 24.0f && p.y >= v.getY() + 14.0f && p.x < v.getX() + 24.0f + std::max (v.getWidth() - 48.0f, 0.0f)
           && p.y < v.getY() + 14.0f + std::max (v.getHeight() - 28.0f, 0.0f)))
        return;
    tags[(size_t) tagCount++] = { labelId, p.x, p.y, depth, colour };
}

void KeyClick3DView::pushSpark (const Vec3& p, float strength, float radiusA, float radiusB, float depthBias, juce::Colour core) const
{
    // Strength changes the radius and not the colour; radiusB is what remains at zero strength.
    emitter.pushGlow3D (p, radiusA * strength + radiusB, 1.0f, core, core.withMultipliedAlpha (0.24f), depthBias);
}
} // namespace qrv::ui3d
