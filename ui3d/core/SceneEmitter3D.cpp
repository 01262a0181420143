/*
 * Turns solid shapes, polygons, lines, ribbons and glows given in model coordinates into lit,
 * depth-tested drawing on a z-buffer. A shape is split into flat faces, faces turned away from the
 * eye are dropped where the shape is opaque and closed, and each remaining face is shaded and
 * passed to a polygon, quad or line push. Those pushes apply the model's roll, go to camera space,
 * deal with the near plane and hand screen points with depths to the z-buffer at once. The style
 * chooses between lighting, culling and outline variants throughout, and an observer, when set, is
 * told of polygons and lines before they are turned or clipped. The camera must be in place before
 * setModelRoll, which derives the eye for the unrolled model from it.
 */
#include "ui3d/core/SceneEmitter3D.h"

#include "ui3d/core/NearPlaneClipper3D.h"

#include <algorithm>

namespace qrv::ui3d
{
namespace
{
// Decides whether back faces may be dropped: through a colour with any transparency the far side
// of a shape shows, so only alpha 255 allows culling.
bool hasFullAlpha (juce::Colour c) { return c.getAlpha() == 255; }

constexpr float kRollAxisY = 0.16f;           // height of the x-parallel axis a rolled model turns about
constexpr float kOnePixelLineMeanDepth = 0.18f;  // at or below this mean depth a perspective line is 1 pixel wide

// A colour channel from 0 to 1 as Colour::getFloatRed and its kin give it, the same division without their call.
float unitChannel (juce::uint8 value) noexcept { return value / 255.0f; }

// The cosine and sine of an angle where a disk's rim facets, face fans and edges meet, worked out once for all of them.
struct CircleAt
{
    float cos, sin;
};

CircleAt circleAt (float angle) noexcept { return { std::cos (angle), std::sin (angle) }; }

void growHitBox (ModuleHitBox& box, juce::Point<float> p) noexcept
{
    // The first point sets all four sides. Widening the box from its initial values instead could
    // stretch it to a place nothing was drawn at. A box of one point is valid and has no width or
    // height.
    if (! box.valid)
    {
        box = { p.x, p.x, p.y, p.y, true };
        return;
    }
    box.minX = std::min (box.minX, p.x);
    box.maxX = std::max (box.maxX, p.x);
    box.minY = std::min (box.minY, p.y);
    box.maxY = std::max (box.maxY, p.y);
}
} // namespace

// Keeps the roll as a cosine and sine, and turns the eye the opposite way about the same axis, so
// that faces can be tested against it before they are rolled. With a quarter turn and the eye at
// (0, 0.16, 2), unrolledEye becomes (0, 2.16, 0), and turnedByRoll takes that point back to the
// eye. Call it again after the eye moves, or unrolledEye stays at the old place. It leaves
// modelRolled as it is.
void SceneEmitter3D::setModelRoll (float angle) noexcept
{
    rollCos = std::cos (angle);
    rollSin = std::sin (angle);
    const Vec3& eye = camera.eye;
    const float axisY = kRollAxisY;
    unrolledEye = { eye.x, axisY + (eye.y - axisY) * rollCos + eye.z * rollSin, eye.z * rollCos - (eye.y - axisY) * rollSin };
}

// Rotates about the line y = 0.16, z = 0, leaving x alone. The axis height is taken off before the
// turn and put back after it: at a quarter turn (0, 1.16, 0) becomes (0, 0.16, 1).
Vec3 SceneEmitter3D::turnedByRoll (Vec3 p) const noexcept
{
    const float axisY = kRollAxisY;
    const float y = p.y - axisY;
    return { p.x, axisY + y * rollCos - p.z * rollSin, y * rollSin + p.z * rollCos };
}

// The same rotation as turnedByRoll without the axis height, since a direction has no position to
// be offset. Length is kept, so a unit normal needs no second normalising.
Vec3 SceneEmitter3D::rolledNormal (Vec3 n) const noexcept
{
    if (! modelRolled)
        return n;
    return { n.x, n.y * rollCos - n.z * rollSin, n.y * rollSin + n.z * rollCos };
}

// Inline: every world-lit surface asks for it, and it is mostly six comparisons.
inline Vec3 SceneEmitter3D::halfVector() const noexcept
{
    const Vec3& eye = camera.eye;
    const Vec3& target = camera.target;
    // The result is kept until the eye or the target changes by even one bit. The key light is not
    // compared, so another light under an unmoved camera takes effect only once halfKnown is
    // cleared.
    if (halfKnown && eye.x == halfEye.x && eye.y == halfEye.y && eye.z == halfEye.z && target.x == halfTarget.x && target.y == halfTarget.y
        && target.z == halfTarget.z)
        return half;
    const auto& key = style->keyLight;
    const Vec3 light { key.x, key.y, key.z };
    const Vec3 toEye = eye - target;
    // An eye that coincides with its target gives no view direction to normalise, so straight up
    // stands in for it.
    half = dot (toEye, toEye) > 1e-10f ? normalised (normalised (toEye) + light) : normalised (light + Vec3 { 0.0f, 1.0f, 0.0f });
    halfEye = eye;
    halfTarget = target;
    halfKnown = true;
    return half;
}

// Returns channels that are not limited: strong light can take them above 1 and the back light
// below 0, and shadeSurface holds them to the range only after any surface glows are added. The
// normal comes in model coordinates and is rolled here, so a caller must not roll it first. Alpha
// plays no part.
std::array<float, 3> SceneEmitter3D::lit (juce::Colour base, Vec3 normal, float specular) const
{
    const auto& s = *style;
    if (s.normalisesNormals)
    {
        const float lengthSquared = dot (normal, normal);
        // The negated comparison sends a NaN length to the fallback along with a tiny one. The
        // limit is on the squared length, so normals shorter than 0.00001 are replaced by the
        // style's own, which is used as given and still rolled below.
        if (! (lengthSquared > 1e-10f))
        {
            normal = { s.shortNormal[0], s.shortNormal[1], s.shortNormal[2] };
        }
        else if (s.dividesNormals)
        {
            // Dividing each component can differ in the last bit from multiplying by the
            // reciprocal, as the other branch does, so the two are not interchangeable where
            // pixels must match.
            const float length = std::sqrt (lengthSquared);
            normal = { normal.x / length, normal.y / length, normal.z / length };
        }
        else
        {
            normal = normal * (1.0f / std::sqrt (lengthSquared));
        }
    }
    normal = rolledNormal (normal);
    const auto& tint = s.specularTint;
    if (s.lightFrame == EmitterStyle3D::LightFrame::cameraRig)
    {
        // The rig's lights are fixed to the camera, so the normal is taken into camera space
        // first. The fill uses the absolute value and lights a face from either side, while the
        // key counts only when the face is turned toward it.
        const Vec3 n = camera.directionToCamera (normal);
        const auto along = [&n] (const EmitterStyle3D::Light& l) { return l.x * n.x + l.y * n.y + l.z * n.z; };
        const float k = s.ambient + s.rigFill.weight * std::abs (along (s.rigFill)) + s.rigKey.weight * std::max (along (s.rigKey), 0.0f);
        const float towardGlint = along (s.rigGlint);
        // A face turned away from the glint skips the power altogether: a negative base with a
        // fractional exponent would give NaN and spoil all three channels.
        const float glint = towardGlint > 0.0f ? specular * std::pow (towardGlint, s.specularPower) : 0.0f;
        return { unitChannel (base.getRed()) * k + tint[0] * glint, unitChannel (base.getGreen()) * k + tint[1] * glint,
                 unitChannel (base.getBlue()) * k + tint[2] * glint };
    }
    const bool facingCamera = s.lightFrame == EmitterStyle3D::LightFrame::camera;
    if (facingCamera)
        normal = camera.directionToCamera (normal);
    const Vec3 light { s.keyLight.x, s.keyLight.y, s.keyLight.z };
    const float nDotL = dot (normal, light);
    float k = s.ambient + s.keyLight.weight * std::max (nDotL, 0.0f);
    // Unlike the rig's fill, each of these lights adds nothing to a face turned away from it. The
    // additions run in array order, which fixes how the float sum rounds.
    for (int i = 0; i < s.fillLightCount; ++i)
    {
        const auto& fill = s.fillLights[(size_t) i];
        k = k + fill.weight * std::max (dot (normal, { fill.x, fill.y, fill.z }), 0.0f);
    }
    // Darkens faces turned away from the key light, in proportion to how far they are turned. At
    // most one of this term and the key term is above zero for a given normal.
    if (s.backLight != 0.0f)
        k = k - s.backLight * std::max (-nDotL, 0.0f);
    // In the camera frame the highlight direction comes from the style; in the world frame it is
    // the half vector between the key light and the view direction, which moves with the camera.
    const float toHighlight = dot (normal, facingCamera ? Vec3 { s.specularLight.x, s.specularLight.y, s.specularLight.z } : halfVector());
    float glint = 0.0f;
    if (s.specularPowerBy == EmitterStyle3D::SpecularPowerBy::cubedSquare)
    {
        // The square multiplied three times is a sixth power without a call to pow: 0.5 gives 0.25
        // and then 0.015625. The sign is lost in squaring, so the test on toHighlight is what
        // keeps a glint off faces turned away.
        const float squared = toHighlight * toHighlight;
        glint = toHighlight > 0.0f ? specular * squared * squared * squared : 0.0f;
    }
    else
    {
        glint = specular * std::pow (std::max (toHighlight, 0.0f), s.specularPower);
    }
    return { unitChannel (base.getRed()) * k + tint[0] * glint, unitChannel (base.getGreen()) * k + tint[1] * glint,
             unitChannel (base.getBlue()) * k + tint[2] * glint };
}

namespace
{
// The pixel width of a world width between two projected ends, by the style's rule.
float perspectivePixels (const EmitterStyle3D& s, float focal, float worldWidth, float depth0, float depth1)
{
    // Averages the two ends' scales rather than their depths. A width of 0.01 at focal 800 between
    // depths 1 and 2 gives 0.01 x (800 + 400) x 0.5 = 6 pixels; the rule below divides by the mean
    // depth 1.5 and gives 5.33. Under this rule a zero or negative width becomes the style's
    // minimum.
    if (s.lineWidthRule == EmitterStyle3D::LineWidthRule::meanOfFocalOverDepths)
        return worldWidth > 0.0f ? juce::jlimit (s.lineWidthMin, s.lineWidthMax, worldWidth * (focal / depth0 + focal / depth1) * 0.5f)
                                 : s.lineWidthMin;
    const float meanDepth = 0.5f * (depth0 + depth1);
    // The limits apply to the fixed 1 pixel as well, so a style whose minimum is above 1 still
    // widens such a near line.
    return juce::jlimit (s.lineWidthMin, s.lineWidthMax, meanDepth > kOnePixelLineMeanDepth ? worldWidth * focal / meanDepth : 1.0f);
}

// A line's projected ends drawn at its pixel width: as given, or a world width at the ends' depths.
void drawScreenLine (SoftwareZBuffer3D& zbuffer, const EmitterStyle3D& s, float focal, const SoftwareZBuffer3D::ScreenVert& s0,
                     const SoftwareZBuffer3D::ScreenVert& s1, float width, bool perspectiveWidth, juce::Colour colour, float depthBias)
{
    const float w = perspectiveWidth ? perspectivePixels (s, focal, width, s0.depth, s1.depth) : width;
    zbuffer.drawLine3D (s0.x, s0.y, s0.depth, s1.x, s1.y, s1.depth, w, colour, depthBias);
}

// The one place where the lit channels are brought into 0 to 1. Alpha passes through unlimited, as
// it comes from a colour's own channel and is already in range.
juce::Colour heldToColour (const std::array<float, 3>& rgb, float alpha)
{
    return juce::Colour::fromFloatRGBA (juce::jlimit (0.0f, 1.0f, rgb[0]), juce::jlimit (0.0f, 1.0f, rgb[1]), juce::jlimit (0.0f, 1.0f, rgb[2]),
                                        alpha);
}
} // namespace

juce::Colour SceneEmitter3D::shadeSurface (juce::Colour base, Vec3 normal, float specular) const
{
    return heldToColour (lit (base, normal, specular), unitChannel (base.getAlpha()));
}

// Adds the surface glows to the lit colour before it is limited, so they show on faces the lights
// leave dark. The fade is the square of 1 - d²/r²: full level at the centre, 0.5625 of it halfway
// out (0.75 squared), and zero at the reach with no visible step. The position must be in the same
// coordinates as the glow centres; the callers here give it before the roll.
juce::Colour SceneEmitter3D::shadeSurface (juce::Colour base, Vec3 normal, float specular, Vec3 position) const
{
    auto rgb = lit (base, normal, specular);
    for (int i = 0; i < surfaceGlowCount; ++i)
    {
        const auto& glow = surfaceGlows[(size_t) i];
        const Vec3 d = position - glow.centre;
        const float distanceSquared = dot (d, d);
        if (glow.level > 0.0f && distanceSquared < glow.reachSquared)
        {
            const float q = 1.0f - distanceSquared / glow.reachSquared;
            const float amount = glow.level * q * q;
            for (size_t c = 0; c < 3; ++c)
                rgb[c] += glow.tint[c] * amount;
        }
    }
    return heldToColour (rgb, unitChannel (base.getAlpha()));
}

juce::Colour SceneEmitter3D::shadeRamp (juce::Colour base, float k, float darkBy, float brightBy)
{
    if (k >= 0.5f)
        return base.interpolatedWith (base.brighter (brightBy), (k - 0.5f) * 2.0f);
    return base.darker (darkBy).interpolatedWith (base, 2.0f * k);
}

void SceneEmitter3D::pushLine3D (Vec3 a, Vec3 b, juce::Colour colour, float width, bool perspectiveWidth, float depthBias,
                                 int moduleIndex) const
{
    // The observer gets the line as the caller gave it, before the roll, and also when it turns
    // out to be transparent or out of view.
    if (observer != nullptr)
        observer->line (a, b, colour, width, perspectiveWidth, depthBias, moduleIndex);
    if (colour.getAlpha() == 0)
        return;
    const auto& s = *style;
    const Vec3 wa = rolled (a), wb = rolled (b);
    SoftwareZBuffer3D::ScreenVert s0, s1;
    // Most lines lie wholly in front of the near plane: their ends go to camera space once and are projected
    // as they are, the same points the clipper gives for them, without its branches.
    const Vec3 c0 = camera.toCamera (wa), c1 = camera.toCamera (wb);
    if (c0.z >= s.nearPlane && c1.z >= s.nearPlane)
    {
        // The nearer end decides for the whole line: it is dropped rather than shortened, also
        // when that end lies exactly at the drop depth.
        if (! (std::min (c0.z, c1.z) > s.lineDropDepth))
            return;
        const auto p0 = camera.projectCamera (c0), p1 = camera.projectCamera (c1);
        s0 = { p0.x, p0.y, c0.z };
        s1 = { p1.x, p1.y, c1.z };
    }
    else if (! NearPlaneClipper3D::clipLine (camera, s, wa, wb, s0, s1))
    {
        return;
    }
    // Grown from the projected ends, after clipping, so a part of the line behind the near plane
    // does not widen the box. The line's own width is not included.
    if (auto* box = hitBoxOf (moduleIndex))
    {
        growHitBox (*box, { s0.x, s0.y });
        growHitBox (*box, { s1.x, s1.y });
    }
    drawScreenLine (*zbuffer, s, camera.focal, s0, s1, width, perspectiveWidth, colour, depthBias);
}

// Takes a convex polygon in model coordinates through the roll, the near plane and the hit box to
// the z-buffer. Fewer than three points draw nothing. The outline follows the clipped shape, so a
// polygon cut by the near plane is outlined along the cut too; pushClippedFaceAndOutlines exists
// beside it for outlines that follow only the original edges.
void SceneEmitter3D::pushClippedConvexPoly3D (const Vec3* points, int count, juce::Colour fill, juce::Colour edge, float edgeWidth,
                                              float depthBias, int moduleIndex) const
{
    if (points == nullptr || count < 3)
        return;
    // A polygon over the style's limit is either left out or cut to its first points, which drops
    // the corners at the end of the list. The observer below sees the shortened count.
    if (count > style->maxPolygonPoints)
    {
        if (style->longPolygon == EmitterStyle3D::LongPolygon::dropped)
            return;
        count = style->maxPolygonPoints;
    }
    if (observer != nullptr)
        observer->polygon (points, count, fill, edge, edgeWidth, depthBias, moduleIndex);
    // Returns before the outline and the hit box, so under such a style a polygon with a clear
    // fill leaves no edge and cannot be hit, whatever its edge colour.
    if (style->skipsTransparentFill && fill.getAlpha() == 0)
        return;

    SoftwareZBuffer3D::ScreenVert verts[NearPlaneClipper3D::kMaxProjectedPoints];
    int n = 0;
    if (modelRolled)
    {
        // The loop fills this without a check of its own, so the style's maxPolygonPoints must
        // stay within kMaxInputPoints.
        Vec3 turned[NearPlaneClipper3D::kMaxInputPoints];
        for (int i = 0; i < count; ++i)
            turned[i] = rolled (points[i]);
        n = NearPlaneClipper3D::clipConvexPolygon (camera, *style, turned, count, verts);
    }
    else
    {
        n = NearPlaneClipper3D::clipConvexPolygon (camera, *style, points, count, verts);
    }
    if (n < 3)
        return;
    if (auto* box = hitBoxOf (moduleIndex))
    {
        // Only corners 0 and 2 and the mean of all corners widen the box. For an upright rectangle
        // on screen the two corners are opposite and give its full extent; for other shapes the
        // box can be smaller than the polygon. The n < 3 return above is what makes corner 2
        // valid.
        juce::Point<float> mean;
        for (int i = 0; i < n; ++i)
            mean += { verts[i].x, verts[i].y };
        growHitBox (*box, { verts[0].x, verts[0].y });
        growHitBox (*box, { verts[2].x, verts[2].y });
        growHitBox (*box, mean / (float) n);
    }
    pushScreenPolygon3D (verts, n, fill, edge, edgeWidth, depthBias);
}

// Draws the fill and then its closed outline from points already projected. The outline has its
// own bias on top of the face's, since both lie at the same depths and would otherwise compete for
// the same pixels. The negated width test also refuses NaN.
void SceneEmitter3D::pushScreenPolygon3D (const SoftwareZBuffer3D::ScreenVert* verts, int count, juce::Colour fill, juce::Colour edge,
                                          float edgeWidth, float depthBias) const
{
    zbuffer->drawConvexPoly (verts, count, fill, depthBias);
    if (edge.getAlpha() == 0 || (style->outlinesNeedWidth && ! (edgeWidth > 0.0f)))
        return;
    auto& target = *zbuffer;
    const float outlineBias = depthBias + style->outlineBias;
    for (int i = 0; i < count; ++i)
    {
        const auto& v0 = verts[i];
        const auto& v1 = verts[i + 1 < count ? i + 1 : 0];
        target.drawLine3D (v0.x, v0.y, v0.depth, v1.x, v1.y, v1.depth, edgeWidth, edge, outlineBias);
    }
}

// The general route for a quad. The face is pushed without an edge and the four sides as separate
// lines, each clipped alone, so no line is drawn along a near-plane cut. A clear edge colour ends
// it after the face, and an observer is then told of one polygon and no lines.
void SceneEmitter3D::pushClippedFaceAndOutlines (const Vec3 (&quad)[4], juce::Colour fill, juce::Colour edge, float edgeWidth,
                                                 bool perspectiveWidth, float depthBias) const
{
    pushClippedConvexPoly3D (quad, 4, fill, kNone, 0.0f, depthBias);
    if (edge.getAlpha() == 0)
        return;
    for (int i = 0; i < 4; ++i)
        pushLine3D (quad[i], quad[(i + 1) % 4], edge, edgeWidth, perspectiveWidth, depthBias + style->outlineBias);
}

// Inline: both quad pushes run it for every quad, and a call of its own costs more than its checks.
forcedinline void SceneEmitter3D::pushFaceAndOutlines (const Vec3 (&quad)[4], juce::Colour fill, juce::Colour edge, float edgeWidth,
                                                 bool perspectiveWidth, float depthBias) const
{
    // Projects each corner once and uses it for the fill and for the two edges that meet there.
    // That holds only while all four corners are at or beyond the near plane, the style lets four
    // points through, and no observer needs the separate calls; otherwise the clipped route starts
    // over from the untouched quad. A corner in front of the plane may leave a meaningless
    // projection in the array, but it is not used.
    const auto& s = *style;
    SoftwareZBuffer3D::ScreenVert corners[4];
    bool inFront = observer == nullptr && s.maxPolygonPoints >= 4;
    for (int i = 0; i < 4 && inFront; ++i)
    {
        const Vec3 c = camera.toCamera (rolled (quad[i]));
        const auto p = camera.projectCamera (c);
        corners[i] = { p.x, p.y, c.z };
        inFront = c.z >= s.nearPlane;
    }
    if (! inFront)
    {
        pushClippedFaceAndOutlines (quad, fill, edge, edgeWidth, perspectiveWidth, depthBias);
        return;
    }
    // Repeats the limits the clipped route is subject to: a style that allows three projected
    // points gets the triangle of the first three corners, and one that allows fewer gets no fill.
    // The edges below still use all four corners.
    const int drawnCorners = std::min (4, std::min (s.maxProjectedPoints, NearPlaneClipper3D::kMaxProjectedPoints));
    if (! (s.skipsTransparentFill && fill.getAlpha() == 0) && drawnCorners >= 3)
        zbuffer->drawConvexPoly (corners, drawnCorners, fill, depthBias);
    if (edge.getAlpha() == 0)
        return;
    for (int i = 0; i < 4; ++i)
    {
        const auto& s0 = corners[i];
        const auto& s1 = corners[(i + 1) % 4];
        // The same strict test as in pushLine3D, made for each edge, so one near edge can drop out
        // while the other three stay.
        if (std::min (s0.depth, s1.depth) > s.lineDropDepth)
            drawScreenLine (*zbuffer, s, camera.focal, s0, s1, edgeWidth, perspectiveWidth, edge, depthBias + s.outlineBias);
    }
}

// The width is in pixels here. One of zero or less clears the edge colour, which leaves the
// outline out.
void SceneEmitter3D::pushOutlinedQuad3D (const Vec3 (&quad)[4], juce::Colour fill, juce::Colour edge, float edgeWidth, float depthBias) const
{
    pushFaceAndOutlines (quad, fill, edgeWidth <= 0.0f ? kNone : edge, edgeWidth, false, depthBias);
}

// The edge width is a world width, turned into pixels at each edge's depths. Zero does not remove
// the outline, as it is raised to the style's minimum; a transparent edge colour does.
void SceneEmitter3D::pushShadedQuad3D (const Vec3 (&quad)[4], Vec3 normal, juce::Colour fill, juce::Colour edge, float edgeWidth,
                                       float specular, float depthBias) const
{
    // Only surface glows need the quad's centre.
    const auto& [q0, q1, q2, q3] = quad;
    const auto shaded = surfaceGlowCount == 0 ? shadeSurface (fill, normal, specular)
                                              : shadeSurface (fill, normal, specular,
                                                              { 0.25f * (q0.x + q1.x + q2.x + q3.x), 0.25f * (q0.y + q1.y + q2.y + q3.y),
                                                                0.25f * (q0.z + q1.z + q2.z + q3.z) });
    pushFaceAndOutlines (quad, shaded, edge, edgeWidth, true, depthBias);
}

// Takes a centre and half sizes. An open box is either built as a tray of closed boxes or drawn as
// a single box without its top, its high-z face or both. Culling is off for an open or translucent
// box, because the inner sides of its far faces can be seen.
void SceneEmitter3D::pushBox3D (Vec3 c, Vec3 h, juce::Colour fill, juce::Colour edge, float specular, bool openTop, bool openFront,
                                float depthBias, int moduleIndex) const
{
    const auto& s = *style;
    if (openTop && s.openTopBox == EmitterStyle3D::OpenTopBox::tray)
    {
        // A floor and four thin walls, each a closed box.
        const auto t = std::min (0.22f * std::min ({ h.x, h.y, h.z }), 0.014f);
        // Here t is the wall thickness and e half of it. For half sizes (0.1, 0.05, 0.08), t is
        // 0.011 and e 0.0055: the floor fills y from -0.05 to -0.039 about the centre, and walls
        // of half height 0.0445 stand on it and end at 0.05. The side walls' half depth of 0.069
        // fits them between the front and back walls without overlap. The 0.004 minimum keeps very
        // small boxes from getting negative sizes.
        const auto e = t * 0.5f;
        const auto wallHalfHeight = std::max (h.y - e, 0.004f);
        const auto sideHalfDepth = std::max (h.z - t, 0.004f);
        // Each part is pushed with openTop false, which takes it past this branch and ends the
        // recursion after one level.
        pushBox3D ({ c.x, c.y - h.y + e, c.z }, { h.x, e, h.z }, fill, edge, 0.85f * specular, false, openFront, depthBias, moduleIndex);
        pushBox3D ({ c.x, c.y + e, c.z - h.z + e }, { h.x, wallHalfHeight, e }, fill, edge, specular, false, openFront, depthBias, moduleIndex);
        pushBox3D ({ c.x, c.y + e, c.z + h.z - e }, { h.x, wallHalfHeight, e }, fill, edge, specular, false, openFront, depthBias, moduleIndex);
        pushBox3D ({ c.x - h.x + e, c.y + e, c.z }, { e, wallHalfHeight, sideHalfDepth }, fill, edge, specular, false, openFront, depthBias,
                   moduleIndex);
        pushBox3D ({ c.x + h.x - e, c.y + e, c.z }, { e, wallHalfHeight, sideHalfDepth }, fill, edge, specular, false, openFront, depthBias,
                   moduleIndex);
        return;
    }
    pushFacedBox3D (c - h, c + h, { fill, fill, fill }, edge, 1.0f, specular, hasFullAlpha (fill) && ! openTop && ! openFront, ! openTop, true,
                    ! openFront, depthBias, moduleIndex);
}

// Draws an axis-aligned box between two corners, in the face order of the style's table. The table
// also gives each face's corner order, colour index, darkening and share of the edge width and
// specular, so a change there alters every box. Corner lo must not exceed hi on any axis, or the
// normals and the visibility test point the wrong way.
void SceneEmitter3D::pushFacedBox3D (Vec3 lo, Vec3 hi, const std::array<juce::Colour, 3>& colours, juce::Colour edge, float edgeWidth,
                                     float specular, bool cull, bool top, bool lowZ, bool highZ, float depthBias, int moduleIndex) const
{
    const auto& s = *style;
    const Vec3 eye = cullingEye();
    const float eyeAt[3] { eye.x, eye.y, eye.z }, low[3] { lo.x, lo.y, lo.z }, high[3] { hi.x, hi.y, hi.z };
    for (const auto& f : s.boxFaces)
    {
        const int a = f.axis;
        // Only the top and the two z faces can be left out by request; the x faces and the bottom
        // are dropped by culling alone.
        if ((a == 2 && ! (f.high ? highZ : lowZ)) || (a == 1 && f.high && ! top))
            continue;
        const float plane = f.high ? high[a] : low[a], e = eyeAt[a];
        // An eye exactly in a face's plane sees it edge-on, and the style says whether that counts
        // as seen. A face at high x = 1 is kept for an eye at x = 1.5 and culled at 0.5.
        const bool seen = s.boxSeenFromItsPlane ? (f.high ? e >= plane : e <= plane) : (f.high ? e > plane : e < plane);
        if (cull && ! seen)
            continue;
        Vec3 quad[4];
        for (int k = 0; k < 4; ++k)
        {
            // Four corner codes are packed in 16 bits, the first in the highest four. Bit 0 picks
            // the high x, bit 1 the high y and bit 2 the high z. The value 0x0132, for example,
            // gives low x and low y, then high x, then high x and high y, then high y, all at low
            // z: a closed walk round that face.
            const unsigned c = (f.corners >> (12 - 4 * k)) & 0xfu;
            quad[k] = { (c & 1u) != 0 ? hi.x : lo.x, (c & 2u) != 0 ? hi.y : lo.y, (c & 4u) != 0 ? hi.z : lo.z };
        }
        const float sign = f.high ? 1.0f : -1.0f;
        const Vec3 normal { a == 0 ? sign : 0.0f, a == 1 ? sign : 0.0f, a == 2 ? sign : 0.0f };
        const auto colour = f.darken > 0.0f ? colours[(size_t) f.colour].darker (f.darken) : colours[(size_t) f.colour];
        const float width = f.edgeWidth * edgeWidth;
        // Only the polygon push takes the module index, so a box grows a hit box through those
        // branches and not through the quad pushes. The meaning of the width differs too: pixels
        // for styledFace, unlit and litAtCentre, a world width for shadedQuad.
        switch (s.boxShading)
        {
            case EmitterStyle3D::BoxShading::styledFace:
            {
                const auto shaded = shadeSurface (colour, normal, specular * f.specular);
                if (s.faceOutline == EmitterStyle3D::FaceOutline::worldEdgeLines)
                    pushOutlinedQuad3D (quad, shaded, edge, width, depthBias);
                else
                    pushClippedConvexPoly3D (quad, 4, shaded, edge, width, depthBias, moduleIndex);
                break;
            }
            case EmitterStyle3D::BoxShading::shadedQuad:
                pushShadedQuad3D (quad, normal, colour, edge, width, f.specular * specular, depthBias);
                break;
            case EmitterStyle3D::BoxShading::unlit:
                pushClippedConvexPoly3D (quad, 4, colour, edge, width, depthBias, moduleIndex);
                break;
            case EmitterStyle3D::BoxShading::litAtCentre:
            {
                const Vec3 mid { 0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y), 0.5f * (lo.z + hi.z) };
                // The box's middle moved onto the face's plane. Surface glows are measured from
                // this one point, so the whole face gets a single glow amount.
                const Vec3 centre { a == 0 ? plane : mid.x, a == 1 ? plane : mid.y, a == 2 ? plane : mid.z };
                pushClippedConvexPoly3D (quad, 4, shadeSurface (colour, normal, f.specular * specular, centre), edge, width, depthBias, moduleIndex);
                break;
            }
        }
    }
}

// Draws the side as flat quads and a top; there is no bottom face. The segment count is held to 6
// to 16. Translucent sides and tops skip their visibility tests.
void SceneEmitter3D::pushVerticalCylinder3D (Vec3 base, float radius, float height, int segments, juce::Colour side, juce::Colour top,
                                             juce::Colour edge, float specular, float depthBias, int moduleIndex) const
{
    const int n = juce::jlimit (6, 16, segments);
    const float step = juce::MathConstants<float>::twoPi / (float) n;
    auto rim = [&] (float a, float y) { return Vec3 { base.x + radius * std::cos (a), y, base.z + radius * std::sin (a) }; };
    const float topY = base.y + height;
    const Vec3 eye = cullingEye();
    for (int i = 0; i < n; ++i)
    {
        const float a0 = (float) i * step, a1 = a0 + step, mid = 0.5f * (a0 + a1);
        const Vec3 normal { std::cos (mid), 0.0f, std::sin (mid) };
        // Tested at the middle of the arc, which lies outside the flat quad by radius x (1 -
        // cos(step / 2)), about 13% of the radius at 6 segments. The eye must be beyond that point
        // for the quad to be drawn.
        if (hasFullAlpha (side) && dot (eye - rim (mid, base.y + 0.5f * height), normal) <= 0.0f)
            continue;
        const Vec3 quad[] = { rim (a0, base.y), rim (a1, base.y), rim (a1, topY), rim (a0, topY) };
        pushClippedConvexPoly3D (quad, 4, shadeSurface (side, normal, specular), edge, 0.5f, depthBias, moduleIndex);
    }
    if (hasFullAlpha (top) && eye.y <= topY)
        return;
    const auto capFill = shadeSurface (top, { 0.0f, 1.0f, 0.0f }, specular * 1.15f);
    const Vec3 capCentre { base.x, topY, base.z };
    // Each quad is the centre and three rim points, covering two segments. The minimum of 6
    // segments keeps its angle at the centre to 120 degrees, so it stays convex. With an odd count
    // such as 7 the last quad runs from step 6 to step 8, past the full turn, which closes the
    // fan.
    for (int j = 0; j < n; j += 2)
    {
        const Vec3 quad[] = { capCentre, rim ((float) j * step, topY), rim ((float) (j + 1) * step, topY), rim ((float) (j + 2) * step, topY) };
        pushClippedConvexPoly3D (quad, 4, capFill, edge, 0.45f, depthBias - 0.003f, moduleIndex);
    }
}

void SceneEmitter3D::pushCappedCylinderY3D (Vec3 base, float r, float height, int segments, juce::Colour side, juce::Colour cap,
                                            juce::Colour edge, float specular, bool caps, float depthBias) const
{
    const auto& s = *style;
    const int n = juce::jlimit (4, 24, segments);
    const auto step = juce::MathConstants<float>::twoPi / (float) n;
    // Without caps, or with a translucent part, the inside of the far wall can be seen, so every
    // side is then drawn.
    const bool culled = caps && hasFullAlpha (side) && hasFullAlpha (cap);
    const Vec3 top { base.x, base.y + height, base.z };
    const Vec3 eye = cullingEye();
    // Each cap is lit only when it is drawn.
    const bool topDrawn = caps && (! culled || eye.y > top.y), bottomDrawn = culled && eye.y < base.y;
    const auto topFill = topDrawn ? shadeSurface (cap, { 0, 1, 0 }, s.cylinderTopSpecular * specular) : kNone;
    const auto bottomFill = bottomDrawn ? shadeSurface (cap.darker (0.28f), { 0, -1, 0 }, 0.6f * specular) : kNone;
    for (int i = 0; i < n; ++i)
    {
        const auto a0 = (float) i * step, a1 = a0 + step, mid = a0 + 0.5f * step;
        const Vec3 b0 { base.x + r * std::cos (a0), base.y, base.z + r * std::sin (a0) };
        const Vec3 b1 { base.x + r * std::cos (a1), base.y, base.z + r * std::sin (a1) };
        const Vec3 t0 { b0.x, top.y, b0.z }, t1 { b1.x, top.y, b1.z };
        const Vec3 normal { std::cos (mid), 0.0f, std::sin (mid) };
        // Both points lie in the flat side, and the normal is perpendicular to it, so the two
        // choices can disagree only through rounding when the eye is almost in that plane.
        const Vec3 cullAt = s.cylinderCull == EmitterStyle3D::CylinderCull::sideCentre
                                ? Vec3 { 0.5f * (b0.x + b1.x), base.y + 0.5f * height, 0.5f * (b0.z + b1.z) }
                                : b0;
        if (! culled || dot (eye - cullAt, normal) > 0.0f)
        {
            const Vec3 quad[] = { b0, b1, t1, t0 };
            pushOutlinedQuad3D (quad, shadeSurface (side, normal, specular), edge, s.cylinderEdgeWidth, depthBias);
        }
        if (topDrawn)
        {
            const Vec3 tri[] = { top, t0, t1 };
            pushClippedConvexPoly3D (tri, 3, topFill, kNone, 0.0f, depthBias);
        }
        if (bottomDrawn)
        {
            // The rim points run the opposite way to the top's, so that both caps turn the same
            // way when seen from outside.
            const Vec3 tri[] = { base, b1, b0 };
            pushClippedConvexPoly3D (tri, 3, bottomFill, kNone, 0.0f, depthBias);
        }
    }
}

// The axis runs along x, with angles measured from +y toward +z. The ends may come in either
// order. An opaque side with no caps, or with a sweep short of a full turn, is drawn as a tube
// with a wall; anything else is a plain side with the caps asked for, including a translucent arc,
// which gets no wall.
void SceneEmitter3D::pushCylinderX3D (float x0, float x1, float y, float z, float radius, int segments, juce::Colour side, juce::Colour cap,
                                      juce::Colour edge, float specular, bool capLow, bool capHigh, float startAngle, float sweep,
                                      float wallThickness, float depthBias) const
{
    const auto& s = *style;
    const Vec3 eye = cullingEye();
    const auto xl = std::min (x0, x1), xh = std::max (x0, x1);
    const int n = juce::jlimit (4, s.cylinderXMaxSegments, segments);
    const auto ring = [y, z] (float x, float r, float a) { return Vec3 { x, y + r * std::cos (a), z + r * std::sin (a) }; };
    // A full turn is about 6.283, so a sweep a little short of it still counts as closed and gets
    // no end faces.
    const bool partial = sweep < 6.2f;
    const auto quad = [this] (Vec3 a, Vec3 b, Vec3 c, Vec3 d, juce::Colour fill, juce::Colour outline, float width, float bias) {
        const Vec3 corners[] = { a, b, c, d };
        pushOutlinedQuad3D (corners, fill, outline, width, bias);
    };

    if (hasFullAlpha (side) && (! (capLow || capHigh) || partial))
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
                quad (o0, o1, o2, o3, shadeSurface (side, normal, specular), edge, 0.55f, depthBias);

            const auto i0 = ring (xl, ri, a0), i1 = ring (xh, ri, a0), i2 = ring (xh, ri, a1), i3 = ring (xl, ri, a1);
            // The outward normal serves both surfaces. The inner one is visible from its hollow
            // side, where the product is negative, and is shaded with the normal reversed.
            if (dot (eye - i0, normal) < 0.0f)
                quad (i0, i1, i2, i3, shadeSurface (innerSide, normal * -1.0f, 0.7f * specular), edge, 0.5f, depthBias);

            // The ring-shaped ends depend only on where the eye is along x; capLow and capHigh are
            // not asked here. An eye between the two ends sees neither.
            if (eye.x < xl)
                quad (o0, o3, i3, i0, shadeSurface (cap, { -1, 0, 0 }, specular), edge, 0.5f, depthBias);
            if (eye.x > xh)
                quad (o1, i1, i2, o2, shadeSurface (cap, { 1, 0, 0 }, specular), edge, 0.5f, depthBias);

            // The first segment closes the arc at its start and the last at its end. At least 4
            // segments are used, so these are two different segments. The end faces are drawn from
            // either side, which is why the tangent is turned for shading.
            if (partial && (i == 0 || i == n - 1))
            {
                const auto a = i == 0 ? a0 : a1;
                // The arc's tangent, turned toward the eye.
                Vec3 tangent { 0.0f, -std::sin (a), std::cos (a) };
                const auto r0 = ring (xl, ri, a), r1 = ring (xh, ri, a), r2 = ring (xh, radius, a), r3 = ring (xl, radius, a);
                if (dot (eye - r0, tangent) < 0.0f)
                    tangent = tangent * -1.0f;
                quad (r0, r1, r2, r3, shadeSurface (cap, tangent, specular), edge, 0.55f, depthBias);
            }
        }
        return;
    }

    const bool facing = capLow && capHigh && ! partial && hasFullAlpha (side) && hasFullAlpha (cap);
    const bool stepped = s.cylinderAngles == EmitterStyle3D::CylinderAngles::stepped;
    const auto step = sweep / (float) n;
    // Each cap is lit only when it is drawn.
    const bool lowDrawn = capLow && (! facing || eye.x < xl), highDrawn = capHigh && (! facing || eye.x > xh);
    const auto lowFill = lowDrawn ? shadeSurface (cap, { -1, 0, 0 }, specular) : kNone;
    const auto highFill = highDrawn ? shadeSurface (cap, { 1, 0, 0 }, specular) : kNone;
    for (int i = 0; i < n; ++i)
    {
        // In the second form a segment's end is the same expression as the next one's start, so
        // neighbours share their edge to the bit. Stepped angles add the step to the start and can
        // differ from the next start in the last bit.
        const auto a0 = stepped ? startAngle + (float) i * step : startAngle + sweep * (float) i / (float) n;
        const auto a1 = stepped ? a0 + step : startAngle + sweep * (float) (i + 1) / (float) n;
        const auto am = stepped ? a0 + 0.5f * step : 0.5f * (a0 + a1);
        const Vec3 normal { 0.0f, std::cos (am), std::sin (am) };
        const auto o0 = ring (xl, radius, a0), o1 = ring (xh, radius, a0), o2 = ring (xh, radius, a1), o3 = ring (xl, radius, a1);
        const Vec3 cullAt = s.cylinderCull == EmitterStyle3D::CylinderCull::sideCentre
                                ? Vec3 { 0.5f * (xl + xh), 0.5f * (o0.y + o3.y), 0.5f * (o0.z + o3.z) }
                                : o0;
        if (! facing || dot (eye - cullAt, normal) > 0.0f)
            quad (o0, o1, o2, o3, shadeSurface (side, normal, specular), edge, s.cylinderEdgeWidth, depthBias);
        if (lowDrawn)
        {
            const Vec3 tri[] = { { xl, y, z }, o3, o0 };
            pushClippedConvexPoly3D (tri, 3, lowFill, kNone, 0.0f, depthBias);
        }
        if (highDrawn)
        {
            // Wound outward, the high cap takes its rim points in the opposite angular order to
            // the low cap; otherwise both use the same order.
            const Vec3 tri[] = { { xh, y, z }, s.cylinderCapsWoundOutward ? o1 : o2, s.cylinderCapsWoundOutward ? o2 : o1 };
            pushClippedConvexPoly3D (tri, 3, highFill, kNone, 0.0f, depthBias);
        }
    }
}

// A disk whose axis runs along x, turned by startAngle. The limit of 20 segments is also the size
// of the two arrays, so raising one means raising the other.
void SceneEmitter3D::pushDiskX3D (Vec3 centre, float radius, float halfThickness, int segments, float startAngle, juce::Colour rimColour,
                                  juce::Colour face, juce::Colour edge, bool rotationMarks, float depthBias, int moduleIndex) const
{
    constexpr int maxSegments = 20;
    const int n = juce::jlimit (6, maxSegments, segments);
    const float step = juce::MathConstants<float>::twoPi / (float) n;
    const float x0 = centre.x - halfThickness, x1 = centre.x + halfThickness;
    auto rimAt = [&] (float x, CircleAt p) { return Vec3 { x, centre.y + radius * p.cos, centre.z + radius * p.sin }; };
    const Vec3 eye = cullingEye();
    std::array<CircleAt, maxSegments> segmentStart, segmentEnd;

    for (int i = 0; i < n; ++i)
    {
        const float a0 = startAngle + (float) i * step, a1 = a0 + step, mid = 0.5f * (a0 + a1);
        // Stored before the test that may skip the rim quad, because the face fans below also need
        // the angles of segments whose rim faces away.
        const auto start = segmentStart[(size_t) i] = circleAt (a0), end = segmentEnd[(size_t) i] = circleAt (a1);
        const Vec3 normal { 0.0f, std::cos (mid), std::sin (mid) };
        const Vec3 rimMiddle = lerp (rimAt (centre.x, start), rimAt (centre.x, end), 0.5f);
        if (hasFullAlpha (rimColour) && dot (eye - rimMiddle, normal) <= 0.0f)
            continue;
        auto fill = shadeSurface (rimColour, normal, 0.38f);
        // Brightens every second rim facet, so that a turning disk is seen to turn from the side
        // as well.
        if (rotationMarks && i % 2 == 0)
            fill = fill.brighter (0.18f);
        const Vec3 quad[] = { rimAt (x0, start), rimAt (x1, start), rimAt (x1, end), rimAt (x0, end) };
        pushClippedConvexPoly3D (quad, 4, fill, edge, 0.55f, depthBias, moduleIndex);
    }

    auto faceFan = [&] (float x, juce::Colour fill) {
        const Vec3 faceCentre { x, centre.y, centre.z };
        for (int j = 0; j < n; j += 2)
        {
            // The fan's first two rim points are segment j's ends, the same angles to the bit.
            const float a = startAngle + (float) j * step;
            const Vec3 quad[] = { faceCentre, rimAt (x, segmentStart[(size_t) j]), rimAt (x, segmentEnd[(size_t) j]),
                                  rimAt (x, circleAt (a + 2.0f * step)) };
            pushClippedConvexPoly3D (quad, 4, fill, kNone, 0.0f, depthBias + 0.004f, moduleIndex);
        }
    };
    // An opaque disk shows at most one of its two faces, and neither when the eye is between their
    // planes. A translucent face is drawn on both sides, the low one first.
    if (! hasFullAlpha (face) || x0 > eye.x)
        faceFan (x0, shadeSurface (face, { -1.0f, 0.0f, 0.0f }, 0.3f));
    const bool positiveDrawn = ! hasFullAlpha (face) || eye.x > x1;
    if (positiveDrawn)
        faceFan (x1, shadeSurface (face, { 1.0f, 0.0f, 0.0f }, 0.3f));
    if (rotationMarks && positiveDrawn)
    {
        // A cross on the face that turns with the disk.
        const auto markColour = edge.brighter (0.35f);
        // Each angle gives one line through the centre reaching 0.88 of the radius both ways:
        // 0.044 for a radius of 0.05, short of the rim. It lies 0.004 beyond the face along x and
        // passes module index 0 instead of the disk's own.
        for (const float a : { startAngle, startAngle + juce::MathConstants<float>::halfPi })
        {
            const float dy = 0.88f * radius * std::cos (a), dz = 0.88f * radius * std::sin (a);
            pushLine3D ({ x1 + 0.004f, centre.y - dy, centre.z - dz }, { x1 + 0.004f, centre.y + dy, centre.z + dz }, markColour, 0.95f, false,
                        depthBias - 0.006f, 0);
        }
    }
}

// A disk whose axis runs along z. Only the rim and the high-z face are drawn, so it has no back.
// Its angles start at zero and cannot be turned by the caller.
void SceneEmitter3D::pushDiskZ3D (Vec3 centre, float radius, float halfThickness, int segments, juce::Colour rimColour, juce::Colour face,
                                  juce::Colour edge, float depthBias, int moduleIndex) const
{
    constexpr int maxSegments = 16;
    const int n = juce::jlimit (6, maxSegments, segments);
    const float step = juce::MathConstants<float>::twoPi / (float) n;
    const float z0 = centre.z - halfThickness, z1 = centre.z + halfThickness;
    auto rimAt = [&] (CircleAt p, float z) { return Vec3 { centre.x + radius * p.cos, centre.y + radius * p.sin, z }; };
    const Vec3 eye = cullingEye();
    std::array<CircleAt, maxSegments> segmentStart, segmentEnd;

    for (int i = 0; i < n; ++i)
    {
        const float a0 = (float) i * step, a1 = a0 + step, mid = 0.5f * (a0 + a1);
        // Saved for culled segments too, as the face fan and the outline read the whole array.
        const auto start = segmentStart[(size_t) i] = circleAt (a0), end = segmentEnd[(size_t) i] = circleAt (a1);
        const Vec3 normal { std::cos (mid), std::sin (mid), 0.0f };
        const Vec3 rimMiddle = lerp (rimAt (start, centre.z), rimAt (end, centre.z), 0.5f);
        if (hasFullAlpha (rimColour) && dot (eye - rimMiddle, normal) <= 0.0f)
            continue;
        const Vec3 quad[] = { rimAt (start, z0), rimAt (end, z0), rimAt (end, z1), rimAt (start, z1) };
        pushClippedConvexPoly3D (quad, 4, shadeSurface (rimColour, normal, 0.35f), edge, 0.45f, depthBias, moduleIndex);
    }
    // For an opaque face seen from behind or edge-on this also skips the outline, which belongs to
    // that face.
    if (hasFullAlpha (face) && eye.z <= z1)
        return;
    const auto faceFill = shadeSurface (face, { 0.0f, 0.0f, 1.0f }, 0.28f);
    const Vec3 faceCentre { centre.x, centre.y, z1 };
    for (int j = 0; j < n; j += 2)
    {
        // The fan's first two rim points are segment j's ends, the same angles to the bit.
        const float a = (float) j * step;
        const Vec3 quad[] = { faceCentre, rimAt (segmentStart[(size_t) j], z1), rimAt (segmentEnd[(size_t) j], z1),
                              rimAt (circleAt (a + 2.0f * step), z1) };
        pushClippedConvexPoly3D (quad, 4, faceFill, kNone, 0.0f, depthBias - 0.003f, moduleIndex);
    }
    // Very small disks go without the outline even when an edge colour is given.
    if (edge.getAlpha() == 0 || radius <= 0.02f)
        return;
    // Edge i runs from segment i's start to segment i + 1's (i x step and (i + 1) x step, as the segments' starts are).
    for (int i = 0; i < n; ++i)
        pushLine3D (rimAt (segmentStart[(size_t) i], z1), rimAt (i + 1 < n ? segmentStart[(size_t) (i + 1)] : circleAt ((float) n * step), z1), edge,
                    0.0045f, false, depthBias - 0.004f, moduleIndex);
}

// Draws a line as a filled quad in screen space, so that it is blended as a polygon rather than by
// the line drawing. The observer is told of a line with a world width. No hit box is grown.
void SceneEmitter3D::pushRibbon3D (Vec3 a, Vec3 b, float worldWidth, juce::Colour colour, float depthBias) const
{
    if (observer != nullptr)
        observer->line (a, b, colour, worldWidth, true, depthBias, 0);
    SoftwareZBuffer3D::ScreenVert s0, s1;
    if (! NearPlaneClipper3D::clipLine (camera, *style, rolled (a), rolled (b), s0, s1))
        return;
    const juce::Point<float> start0 { s0.x, s0.y }, end0 { s1.x, s1.y };
    const auto along = end0 - start0;
    const float length = std::sqrt (along.x * along.x + along.y * along.y);
    // A ribbon seen almost end-on has no usable direction, and dividing by its length would give
    // huge or NaN values. The negated test drops NaN as well.
    if (! (length >= 0.05f))
        return;

    // The total width is at least 0.75 pixel, even where the style's minimum is smaller.
    const float halfWidth = 0.5f * std::max (0.75f, perspectivePixels (*style, camera.focal, worldWidth, s0.depth, s1.depth));
    const auto unit = along / length;
    const juce::Point<float> across (-unit.y * halfWidth, unit.x * halfWidth);
    // Each end is lengthened by a quarter pixel, so ribbons that continue one another overlap
    // slightly. From (10, 20) to (14, 20) at a width of 2 the corners are (9.75, 21), (14.25, 21),
    // (14.25, 19) and (9.75, 19). The depths stay those of the original ends.
    const auto start = start0 - unit * 0.25f, end = end0 + unit * 0.25f;
    const SoftwareZBuffer3D::ScreenVert verts[4] { { start.x + across.x, start.y + across.y, s0.depth },
                                                   { end.x + across.x, end.y + across.y, s1.depth },
                                                   { end.x - across.x, end.y - across.y, s1.depth },
                                                   { start.x - across.x, start.y - across.y, s0.depth } };
    zbuffer->drawConvexPoly (verts, 4, colour, depthBias);
}

// Only the centre is rolled and projected; the glow itself is a shape laid flat on the screen,
// which does not tilt with the model. A centre at or nearer than the style's minimum depth draws
// nothing, which also discards the division by a zero depth.
void SceneEmitter3D::pushGlow3D (Vec3 worldCentre, float worldRadius, float aspect, juce::Colour core, juce::Colour halo,
                                 float depthBias) const
{
    if (style->skipsInvisibleGlow && core.getAlpha() == 0 && halo.getAlpha() == 0)
        return;
    float depth = 0.0f;
    const auto s = camera.project (rolled (worldCentre), depth);
    if (depth <= style->anchorMinDepth)
        return;
    // The two formulas are equal on paper and differ only in the order of rounding.
    const float pixels = style->glowRadius == EmitterStyle3D::GlowRadius::worldTimesFocalOverDepth ? worldRadius * camera.focal / depth
                                                                                                    : camera.focal / depth * worldRadius;
    // The limits hold the horizontal radius alone. The vertical one follows from the aspect and
    // may fall outside them.
    const float radiusX = juce::jlimit (style->glowRadiusMin, style->glowRadiusMax, pixels);
    zbuffer->drawGlow3D (s.x, s.y, depth, radiusX, radiusX * aspect, core, halo, depthBias);
}

// Writes screen and depth even when it returns false, so a caller must check the result before
// using them. The anchor is given before the roll, like the points of the shapes.
bool SceneEmitter3D::projectAnchor (Vec3 anchor, juce::Point<float>& screen, float& depth) const noexcept
{
    screen = camera.project (rolled (anchor), depth);
    return depth > style->anchorMinDepth;
}
} // namespace qrv::ui3d
