/*
 * Builds the wooden shell from boxes and hand-placed polygons, working from the top and plinth to
 * the posts, side panels, rear rails and shelves. The shell mode is read once, giving a wood alpha
 * and an outline colour that nearly all the parts share; it also decides which opaque details and
 * which panel faces are drawn. The side panels depend on the camera's eye as well, so the shell
 * has to be built again when the view moves. Nothing is stored in the view beyond the geometry it
 * emits.
 */
#include "ui3d/views/rotary/RotaryCabinet3DView.h"
#include "ui3d/views/rotary/RotaryWalnut.h"

#include <algorithm>

// The walnut cabinet around the mechanism: top, plinth, pilasters, rear posts and rails, the two
// vented side panels and the inner shelves. X-RAY fades the wood and outlines it in amber.
namespace qrv::ui3d
{
namespace
{
using C = juce::Colour;
} // namespace

void RotaryCabinet3DView::buildCabinetShellAndShelves3D()
{
    const bool xray = shellMode == xRay;
    const auto a = walnut::shellAlpha (shellMode);
    // withAlpha replaces the alpha written in the constant, so wood passed through here fades with
    // the shell mode. Colours built with C directly stay as written, and the solid ones among them
    // are drawn only outside X-RAY.
    const auto wood = [a] (std::uint32_t argb) { return C (argb).withAlpha (a); };
    const C edge = xray ? C (walnut::kXRayOutline).withAlpha (0.22f) : C (walnut::kShellOutline);
    const auto& e = emitter.camera.eye;
    // The normal is given by the caller and not worked out from the corners, so moving a corner
    // means updating it too. Some callers pass normals that are not of unit length, such as { s,
    // 0, 1 }.
    const auto quad = [this] (Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, C fill, Vec3 normal, float spec, C outline, float bias) {
        const Vec3 q[4] = { p0, p1, p2, p3 };
        pushShadedPoly3D (q, 4, fill, normal, spec, outline, bias);
    };
    const auto tri = [this] (Vec3 p0, Vec3 p1, Vec3 p2, C fill, Vec3 normal, float spec, C outline, float bias) {
        const Vec3 t[3] = { p0, p1, p2 };
        pushShadedPoly3D (t, 3, fill, normal, spec, outline, bias);
    };

    addBox3D (-1.45f, 1.45f, 1.89f, 1.935f, -1.02f, 1.045f, wood (walnut::kDark), edge, true, true, 0.0f, 0.28f);
    addBox3D (-1.49f, 1.49f, 1.935f, 2.005f, -1.04f, 1.075f, wood (walnut::kTop), edge, true, true, 0.0f, 0.42f);
    if (! xray)
    {
        // The highlight stands 0.003 in front of the top's front face at z = 1.075.
        pushLine3D ({ -1.49f, 1.938f, 1.078f }, { 1.49f, 1.938f, 1.078f }, C (0x88E89B5A), 0.01f, -0.01f);
        pushLine3D ({ 1.49f, 1.938f, 1.078f }, { 1.49f, 1.938f, -1.04f }, C (0x77D68848), 0.01f, -0.01f);
    }
    addBox3D (-1.47f, 1.47f, -2.01f, -1.88f, -1.02f, 1.055f, wood (walnut::kSide).darker (0.1f), edge, true, true, 0.0f, 0.30f);

    // Plinth bevels: from the plinth's top edge up and in to the body.
    const auto bevel = wood (walnut::kBevel);
    // A bevel rises 0.03 while it runs in 0.04, so its normal is (0.04, 0.03) scaled to unit
    // length: 0.8 up and 0.6 outward. Another slope needs another normal. The front and the two
    // sides have bevels; the back has none.
    quad ({ -1.47f, -1.88f, 1.055f }, { 1.47f, -1.88f, 1.055f }, { 1.43f, -1.85f, 1.015f }, { -1.43f, -1.85f, 1.015f }, bevel.darker (0.12f),
          { 0, 0.8f, 0.6f }, 0.44f, edge, 0.0f);
    quad ({ 1.47f, -1.88f, 1.055f }, { 1.47f, -1.88f, -1.02f }, { 1.43f, -1.85f, -1.0f }, { 1.43f, -1.85f, 1.015f }, bevel.darker (0.16f),
          { 0.6f, 0.8f, 0 }, 0.42f, edge, 0.0f);
    quad ({ -1.47f, -1.88f, -1.02f }, { -1.47f, -1.88f, 1.055f }, { -1.43f, -1.85f, 1.015f }, { -1.43f, -1.85f, -1.0f }, bevel.darker (0.16f),
          { -0.6f, 0.8f, 0 }, 0.42f, edge, 0.0f);

    // Front pilasters, the right one mirrored about x = 0.
    for (const float s : { -1.0f, 1.0f })
    {
        const bool right = s > 0.0f;
        const auto x = [s] (float leftX) { return s * leftX; };
        // Multiplying by s = -1 reverses the order of the two values, and the box takes its lower
        // bound first. There -1.43 and -1.34 become 1.43 and 1.34, and min and max give 1.34 to
        // 1.43.
        const auto lo = std::min (x (-1.43f), x (-1.34f)), hi = std::max (x (-1.43f), x (-1.34f));
        addBox3D (lo, hi, 1.75f, 1.89f, 0.92f, 1.015f, wood (walnut::kTop), edge, true, false, 0.0f, 0.36f);
        addBox3D (lo, hi, -1.85f, -1.71f, 0.92f, 1.015f, wood (walnut::kTop), edge, true, false, 0.0f, 0.36f);
        // The shaft's box stops at z = 0.965, 0.05 short of the blocks above and below it. The
        // quads that follow bring its front out to 1.015 and leave a chamfer along one edge.
        addBox3D (lo, hi, -1.71f, 1.75f, 0.92f, 0.965f, wood (walnut::kSide), kNone, false, false, 0.0f, 0.25f);
        const auto side = wood (walnut::kSide);
        quad ({ x (-1.375f), -1.71f, 1.015f }, { x (-1.34f), -1.71f, 1.015f }, { x (-1.34f), 1.75f, 1.015f }, { x (-1.375f), 1.75f, 1.015f },
              side, { 0, 0, 1 }, 0.32f, kNone, 0.0f);
        quad ({ x (-1.43f), -1.71f, 0.92f }, { x (-1.43f), -1.71f, 0.965f }, { x (-1.43f), 1.75f, 0.965f }, { x (-1.43f), 1.75f, 0.92f },
              side, { s, 0, 0 }, 0.32f, kNone, 0.0f);
        quad ({ x (-1.43f), -1.71f, 0.965f }, { x (-1.375f), -1.71f, 1.015f }, { x (-1.375f), 1.75f, 1.015f }, { x (-1.43f), 1.75f, 0.965f },
              right ? bevel : bevel.darker (0.12f), { s, 0, 1 }, right ? 0.56f : 0.48f, kNone, -0.004f);
        // What follows is small opaque trim in fixed colours, which would stay solid in front of
        // the faded wood.
        if (xray)
            continue;
        const auto stopSpec = right ? 0.65f : 0.55f;
        tri ({ x (-1.43f), 1.75f, 0.965f }, { x (-1.375f), 1.75f, 1.015f }, { x (-1.43f), 1.79f, 1.015f }, C (right ? 0xFFF2BF80 : 0xFFDFA364),
             { s, -1, 1 }, stopSpec, kNone, -0.008f);
        tri ({ x (-1.43f), -1.71f, 0.965f }, { x (-1.43f), -1.75f, 1.015f }, { x (-1.375f), -1.71f, 1.015f }, C (right ? 0xFFEBAF6C : 0xFFD6985A),
             { s, 1, 1 }, stopSpec, kNone, -0.008f);
        if (right)
            pushLine3D ({ 1.402f, -1.68f, 0.994f }, { 1.402f, 1.72f, 0.994f }, C (0x88FFD298), 0.011f, -0.009f);
    }

    addBox3D (-1.43f, -1.34f, -1.85f, 1.89f, -1.0f, -0.92f, wood (walnut::kDark), edge, true, true, 0.0f, 0.15f);
    addBox3D (1.34f, 1.43f, -1.85f, 1.89f, -1.0f, -0.92f, wood (walnut::kDark), edge, true, true, 0.0f, 0.15f);

    // Side panels: solid bands between eight vent rows, faces chosen by where the eye stands.
    struct Row { float y0, y1, w; };
    // The rows share their edges from -1.85 up to 1.89, so a changed y1 must be matched by the
    // next row's y0, or a gap or overlap opens in the panel. w is half the vent's length in z, and
    // 0 marks a solid band.
    static constexpr Row kRows[] = { { -1.85f, -1.715f, 0 }, { -1.715f, -1.625f, 0.76f }, { -1.625f, -1.545f, 0 }, { -1.545f, -1.455f, 0.76f },
                                     { -1.455f, -1.375f, 0 }, { -1.375f, -1.285f, 0.76f }, { -1.285f, -1.205f, 0 }, { -1.205f, -1.115f, 0.76f },
                                     { -1.115f, 0.745f, 0 },  { 0.745f, 0.835f, 0.25f },   { 0.835f, 0.915f, 0 },   { 0.915f, 1.005f, 0.25f },
                                     { 1.005f, 1.485f, 0 },   { 1.485f, 1.575f, 0.76f },   { 1.575f, 1.665f, 0 },   { 1.665f, 1.755f, 0.76f },
                                     { 1.755f, 1.89f, 0 } };
    const auto slot = C (walnut::kSlot).withAlpha (walnut::slotAlpha (shellMode));
    const auto lip = wood (walnut::kLip);
    for (const float s : { -1.0f, 1.0f })
    {
        // xO is the panel's outer plane and xI its inner one, 0.07 nearer the middle, both signed
        // by the side.
        const auto xO = 1.43f * s, xI = 1.36f * s;
        // True when the eye is farther out than the given plane on this panel's side, so one test
        // serves left and right.
        const auto beyond = [s, &e] (float plane) { return s > 0.0f ? e.x > plane : e.x < plane; };
        const Vec3 out { s, 0, 0 }, in { -s, 0, 0 };
        for (const auto& r : kRows)
        {
            if (r.w <= 0.0f)
            {
                // The two tests overlap on purpose of coverage: with the eye at x = 1.40, between
                // the right panel's planes, both its outer and inner faces are drawn. In X-RAY the
                // outer face is always drawn and the inner one never.
                if (xray || beyond (xI))
                    quad ({ xO, r.y0, -0.92f }, { xO, r.y0, 0.92f }, { xO, r.y1, 0.92f }, { xO, r.y1, -0.92f }, wood (walnut::kSide), out, 0.3f,
                          xray ? edge : kNone, 0.0f);
                if (! xray && ! beyond (xO))
                    quad ({ xI, r.y0, -0.92f }, { xI, r.y0, 0.92f }, { xI, r.y1, 0.92f }, { xI, r.y1, -0.92f }, C (walnut::kInnerWood), in, 0.12f,
                          kNone, 0.0f);
                // The rear end of the panel is a face of its own, needed only when the eye is
                // behind z = -0.92.
                if (e.z < -0.92f)
                    quad ({ xO, r.y0, -0.92f }, { xI, r.y0, -0.92f }, { xI, r.y1, -0.92f }, { xO, r.y1, -0.92f }, wood (walnut::kTop).darker (0.15f),
                          { 0, 0, -1 }, 0.2f, kNone, 0.0f);
                continue;
            }
            // The length of the lip's tapered ends. Both vent sizes in the table give 0.11; the
            // second limit takes over below a w of about 0.23 and keeps the two tapers from
            // meeting.
            const auto c = std::min (0.11f, 0.48f * r.w);
            // The lips fold in to 72% of the panel's thickness: xm is 1.3796 on the right, at half
            // the row's height.
            const auto xm = xO + 0.72f * (xI - xO), ym = 0.5f * (r.y0 + r.y1);
            quad ({ xO, r.y0, -0.92f }, { xO, r.y0, -r.w }, { xO, r.y1, -r.w }, { xO, r.y1, -0.92f }, wood (walnut::kSide), out, 0.32f, kNone, 0.0f);
            quad ({ xO, r.y0, r.w }, { xO, r.y0, 0.92f }, { xO, r.y1, 0.92f }, { xO, r.y1, r.w }, wood (walnut::kSide), out, 0.32f, kNone, 0.0f);
            quad ({ xO, r.y0, -r.w }, { xO, r.y0, -r.w + c }, { xm, ym, -r.w + c }, { xO, r.y1, -r.w }, lip, { s, 0, 1 }, 0.48f, kNone, 0.0f);
            quad ({ xO, r.y0, r.w - c }, { xO, r.y0, r.w }, { xO, r.y1, r.w }, { xm, ym, r.w - c }, lip, { s, 0, -1 }, 0.48f, kNone, 0.0f);
            // The normal is the lip's slope turned by a right angle: its rise goes to x and its
            // depth to y, the conditional being an absolute value. A row 0.09 high rises 0.05 over
            // a depth of 0.0504, so its lip faces out and up at about 45 degrees.
            quad ({ xO, r.y0, -r.w + c }, { xO, r.y0, r.w - c }, { xm, ym + 0.005f, r.w - c }, { xm, ym + 0.005f, -r.w + c }, lip,
                  { s * (ym + 0.005f - r.y0), xO - xm > 0 ? xO - xm : xm - xO, 0 }, 0.45f, kNone, 0.0f);
            // The dark slot covers the upper half of the opening, above the lower lip. It is left
            // out when the eye is neither outside the panel's inner plane nor in front of the
            // vent.
            if (beyond (xI) || e.z > r.w)
                quad ({ xm, ym + 0.005f, -(r.w - 0.5f * c) }, { xm, ym + 0.005f, r.w - 0.5f * c }, { xO, r.y1, r.w - 0.5f * c },
                      { xO, r.y1, -(r.w - 0.5f * c) }, slot, out, 0.05f, kNone, 0.0f);
        }
    }

    addBox3D (-1.34f, 1.34f, 1.84f, 1.89f, -1.0f, -0.94f, wood (walnut::kDark), edge, true, true, 0.0f, 0.15f);
    addBox3D (-1.34f, 1.34f, 1.18f, 1.25f, -1.0f, -0.91f, wood (walnut::kSide), edge, true, true, 0.0f, 0.15f);
    addBox3D (-1.34f, 1.34f, -1.85f, -1.79f, -1.0f, -0.94f, wood (walnut::kDark), edge, true, true, 0.0f, 0.15f);
    if (! xray)
        quad ({ 0.14f, 1.2f, -1.005f }, { -0.06f, 1.2f, -1.005f }, { -0.06f, 1.24f, -1.005f }, { 0.14f, 1.24f, -1.005f }, C (0xFF232528),
              { 0, 0, -1 }, 0.3f, C (0xFF6E737A), -0.01f);
    // This panel closes the back between the middle shelf and the rail whose underside is at y =
    // 1.18. It is the one part tied to the closed mode alone.
    if (shellMode == closed)
        addBox3D (-1.34f, 1.34f, -0.56f, 1.18f, -1.005f, -0.985f, C (0xFF341C0F).darker (0.08f), edge, true, true, 0.0f, 0.15f);

    addBox3D (-1.36f, 1.36f, 1.25f, 1.285f, -0.94f, 0.95f, wood (0xFF8C623D), edge, true, true, 0.0f, 0.15f);
    addBox3D (-1.36f, 1.36f, 1.285f, 1.305f, -0.94f, 0.95f, wood (0xFF484C52), edge, true, false, 0.0f, 0.16f);

    // Middle shelf, its back-left corner cut on the diagonal.
    const auto shelf = wood (0xFF946944);
    // The shelf is two boxes that meet at x = -0.94, the left one starting at z = -0.54 instead of
    // -0.95. The two triangles and the quad below fill the corner this leaves and close its cut
    // edge, so the three must follow any change to the boxes.
    addBox3D (-0.94f, 1.36f, -0.58f, -0.51f, -0.95f, 0.95f, shelf, edge, true, true, 0.0f, 0.16f);
    addBox3D (-1.36f, -0.94f, -0.58f, -0.51f, -0.54f, 0.95f, shelf, edge, true, true, 0.0f, 0.16f);
    tri ({ -0.94f, -0.51f, -0.95f }, { -1.36f, -0.51f, -0.54f }, { -0.94f, -0.51f, -0.54f }, wood (0xFF7C593B), { 0, 1, 0 }, 0.18f, edge, 0.0f);
    tri ({ -0.94f, -0.58f, -0.95f }, { -0.94f, -0.58f, -0.54f }, { -1.36f, -0.58f, -0.54f }, shelf.darker (0.2f), { 0, -1, 0 }, 0.18f, kNone, 0.0f);
    // The cut runs -0.42 in x for 0.41 in z, so (-0.41, -0.42) is perpendicular to it and points
    // out of the corner.
    quad ({ -0.94f, -0.58f, -0.95f }, { -1.36f, -0.58f, -0.54f }, { -1.36f, -0.51f, -0.54f }, { -0.94f, -0.51f, -0.95f }, shelf, { -0.41f, 0, -0.42f },
          0.15f, edge, 0.0f);
    addBox3D (-0.94f, 1.36f, -0.51f, -0.465f, -0.95f, -0.89f, wood (0xFF9E7149), edge, true, true, 0.0f, 0.15f);
    addBox3D (-1.36f, 1.36f, -1.85f, -1.8f, -0.95f, 0.95f, wood (0xFF4E3B2C), edge, true, true, 0.0f, 0.12f);
}
} // namespace qrv::ui3d
