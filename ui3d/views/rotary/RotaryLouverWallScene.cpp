/*
 * Works out the wall as flat quads between an outer and an inner z plane, choosing what to emit
 * from shellMode and the eye position. Local helpers add wood colour, edge and bias, so the layout
 * below them is mostly coordinates. The inner faces come first, then the rails shared by the
 * modes, then either the whole front or the strips round the window with its cut faces.
 * Neighbouring pieces meet at the same literal heights, so moving one means moving those beside
 * it.
 */
#include "ui3d/views/rotary/RotaryCabinet3DView.h"
#include "ui3d/views/rotary/RotaryWalnut.h"

#include <algorithm>

// The cabinet's front wall with its louvres: whole in X-RAY and CLOSED, with a window cut in
// CUTAWAY, and only its inner faces when the camera stands behind it.
namespace qrv::ui3d
{
namespace
{
using C = juce::Colour;
// The louvre recess at 0.973 stays between the inner plane at 0.96 and the face at 1.015, so a
// slot never breaks through the back.
constexpr float kFace = 1.015f, kInner = 0.96f, kRecess = 0.973f;
// Bottom edges of the lower rows, 0.17 apart: 0.09 of louvre and 0.08 of rail. The top row ends at
// -1.115, where the panel above begins, and the last starts at -1.715, where the bottom rail ends.
constexpr float kLowerRows[4] = { -1.205f, -1.375f, -1.545f, -1.715f };
} // namespace

void RotaryCabinet3DView::buildFrontWalnutLouverWall3D()
{
    const bool xray = shellMode == xRay;
    const auto a = walnut::louverWallAlpha (shellMode);
    // Replaces the colour's alpha with the shell mode's, so the pieces coloured through it fade
    // together.
    const auto wood = [a] (std::uint32_t argb) { return C (argb).withAlpha (a); };
    const C edge = xray ? C (walnut::kXRayOutline).withAlpha (0.24f) : kNone;
    const float bias = xray ? -0.05f : 0.0f;
    const auto slot = C (walnut::kSlot).withAlpha (walnut::slotAlpha (shellMode));
    const auto& e = emitter.camera.eye;

    const auto quad = [this] (Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, C fill, Vec3 normal, float spec, C outline, float b) {
        const Vec3 q[4] = { p0, p1, p2, p3 };
        pushShadedPoly3D (q, 4, fill, normal, spec, outline, b);
    };
    const auto flat = [&] (float x0, float x1, float y0, float y1, std::uint32_t colour) {
        quad ({ x0, y0, kFace }, { x1, y0, kFace }, { x1, y1, kFace }, { x0, y1, kFace }, wood (colour), { 0, 0, 1 }, 0.34f, edge, bias);
    };
    const auto louvre = [&] (float x0, float x1, float y0, float y1) {
        // The slanted ends take 22 percent of the width up to 0.12. A 1.125 wide louvre gets the
        // full 0.12, while the 0.47 wide one beside the window gets about 0.103.
        const auto c = std::min (0.12f, 0.22f * (x1 - x0));
        const auto ym = 0.5f * (y0 + y1);
        const auto lw = wood (walnut::kLouvre);
        quad ({ x0, y0, kFace }, { x0 + c, y0, kFace }, { x0 + c, ym, kRecess }, { x0, y1, kFace }, lw, { 1, 0, 1 }, 0.48f, edge, bias);
        quad ({ x1 - c, y0, kFace }, { x1, y0, kFace }, { x1, y1, kFace }, { x1 - c, ym, kRecess }, lw, { -1, 0, 1 }, 0.48f, edge, bias);
        // The lower slope leans back as it rises. For a 0.09 row it climbs 0.05 while receding
        // 0.042, and the normal (0, 0.042, 0.05) is square to that.
        quad ({ x0 + c, y0, kFace }, { x1 - c, y0, kFace }, { x1 - c, ym + 0.005f, kRecess }, { x0 + c, ym + 0.005f, kRecess }, lw,
              { 0, kFace - kRecess, ym + 0.005f - y0 }, 0.46f, edge, bias);
        // From behind the recess plane the highlight and the dark slot are left out; this matters
        // in X-RAY, which draws the front from any side.
        if (e.z <= kRecess)
            return;
        if (! xray)
            pushLine3D ({ x0 + 0.6f * c, y0 + 0.004f, 1.018f }, { x1 - 0.6f * c, y0 + 0.004f, 1.018f }, C (0x55D8824C), 0.008f, -0.004f);
        // The upper slope comes back out to the face and looks downward, so it takes the dark slot
        // colour. It starts at 0.45 of the end width and so overlaps the slanted ends.
        quad ({ x0 + 0.45f * c, ym + 0.005f, kRecess }, { x1 - 0.45f * c, ym + 0.005f, kRecess }, { x1 - 0.45f * c, y1, kFace },
              { x0 + 0.45f * c, y1, kFace }, slot, { 0, -(kFace - kRecess), y1 - ym }, 0.05f, kNone, bias);
    };
    // Grain lies 0.002 in front of the face and has a small bias, which keeps it from fighting
    // with the wood.
    const auto grain = [this] (float x0, float x1, float y, std::uint32_t colour) {
        pushLine3D ({ x0, y, 1.017f }, { x1, y, 1.017f }, C (colour), 0.009f, -0.002f);
    };

    // With the eye between the two planes both this block and the front below run; behind the
    // inner plane just this one does.
    if (! xray && e.z < kFace)
    {
        const C inner (0xFF784928), innerEdge (0x44201006);
        const auto innerQuad = [&] (float x0, float x1, float y0, float y1, C colour, float spec, C outline) {
            // Corners run from x1 to x0 because this side is looked at from behind, where left and
            // right change places.
            quad ({ x1, y0, kInner }, { x0, y0, kInner }, { x0, y1, kInner }, { x1, y1, kInner }, colour, { 0, 0, -1 }, spec, outline, 0.0f);
        };
        const auto batten = [this] (float x0, float x1, float y) {
            pushLine3D ({ x0, y, 0.956f }, { x1, y, 0.956f }, C (0x443A1D0B), 0.01f, -0.002f);
        };
        if (shellMode == cutaway)
        {
            innerQuad (-1.36f, 1.36f, 1.455f, 1.89f, inner, 0.1f, innerEdge);
            innerQuad (-1.36f, -0.7f, -1.115f, 1.455f, inner, 0.1f, innerEdge);
            innerQuad (1.25f, 1.36f, -1.715f, 1.455f, inner, 0.1f, innerEdge);
            innerQuad (-1.36f, 1.36f, -1.85f, -1.715f, inner, 0.1f, innerEdge);
            for (int k = 0; k < 5; ++k)
                batten (-1.34f, -0.72f, -0.82f + 0.48f * (float) k);
        }
        else
        {
            innerQuad (-1.36f, 1.36f, -1.11f, 0.92f, inner, 0.1f, innerEdge);
            innerQuad (-1.36f, 1.36f, 0.92f, 1.25f, C (0xFF916039), 0.12f, kNone);
            // The last batten lands at -0.88 + 5 * 0.34 = 0.82, below the lighter band that starts
            // at 0.92.
            for (int k = 0; k < 6; ++k)
                batten (-1.34f, 1.34f, -0.88f + 0.34f * (float) k);
        }
    }

    // Solid wood hides its front from here. X-RAY goes on, since its front shows through from
    // behind.
    if (! xray && e.z <= kInner)
        return;

    flat (-1.34f, 1.34f, -1.85f, -1.715f, walnut::kSide);
    flat (-1.34f, 1.34f, 1.755f, 1.89f, walnut::kSide);
    if (shellMode != cutaway)
    {
        // Each upper row is split by a centre post into two louvres. The rows end at 1.755 and
        // 1.575, where the rails above them start.
        for (const float y0 : { 1.665f, 1.485f })
        {
            const auto y1 = y0 + 0.09f;
            flat (-1.34f, -1.17f, y0, y1, walnut::kSide);
            flat (1.17f, 1.34f, y0, y1, walnut::kSide);
            flat (-0.045f, 0.045f, y0, y1, walnut::kRail);
            louvre (-1.17f, -0.045f, y0, y1);
            louvre (0.045f, 1.17f, y0, y1);
        }
        flat (-1.34f, 1.34f, 1.575f, 1.665f, walnut::kRail);
        flat (-1.34f, 1.34f, 1.455f, 1.485f, walnut::kSide);
        // Drawn through quad because flat takes a packed colour and could not apply the darkening.
        quad ({ -1.34f, 0.18f, kFace }, { 1.34f, 0.18f, kFace }, { 1.34f, 1.455f, kFace }, { -1.34f, 1.455f, kFace },
              wood (walnut::kRail).darker (0.04f), { 0, 0, 1 }, 0.34f, edge, bias);
        flat (-1.34f, 1.34f, -1.115f, 0.18f, walnut::kSide);
        for (int i = 0; i < 4; ++i)
        {
            const auto y0 = kLowerRows[i], y1 = y0 + 0.09f;
            flat (-1.34f, -1.17f, y0, y1, walnut::kSide);
            flat (1.17f, 1.34f, y0, y1, walnut::kSide);
            louvre (-1.17f, 1.17f, y0, y1);
            // No rail follows the last row, since the bottom rail already starts at its lower
            // edge.
            if (i < 3)
                flat (-1.34f, 1.34f, y0 - 0.08f, y0, walnut::kRail);
        }
        if (! xray)
            for (int k = 0; k < 6; ++k)
                grain (-1.3f, 1.3f, -0.86f + 0.42f * (float) k, 0x24B86438);
        // The solid front is finished; going on would lay the window's strips and cut faces over
        // it.
        return;
    }

    // CUTAWAY: the window x -0.7..1.25, y -1.715..1.755 goes through the wall's whole thickness.
    for (const float y0 : { 1.665f, 1.485f })
    {
        flat (-1.34f, -1.17f, y0, y0 + 0.09f, walnut::kSide);
        louvre (-1.17f, -0.7f, y0, y0 + 0.09f);
    }
    flat (-1.34f, -0.7f, 1.575f, 1.665f, walnut::kRail);
    flat (-1.34f, -0.7f, 1.455f, 1.485f, walnut::kSide);
    flat (-1.34f, -0.7f, -1.115f, 1.455f, walnut::kSide);
    // The strip right of the window has no louvres, as just 0.09 of wall is left there.
    flat (1.25f, 1.34f, -1.715f, 1.755f, walnut::kRail);
    for (int i = 0; i < 4; ++i)
    {
        const auto y0 = kLowerRows[i], y1 = y0 + 0.09f;
        flat (-1.34f, -1.17f, y0, y1, walnut::kSide);
        louvre (-1.17f, -0.7f, y0, y1);
        if (i < 3)
            flat (-1.34f, -0.7f, y0 - 0.08f, y0, walnut::kRail);
    }
    for (int k = 0; k < 5; ++k)
        grain (-1.32f, -0.72f, -0.82f + 0.48f * (float) k, 0x28B86438);

    // The cut faces, each shaded with its normal pointing into the wood around the opening.
    const C cut (0xFF9E5228);
    // Each cut face is drawn only when the eye is on the side it can be seen from: this left one
    // needs an eye to the right of x = -0.7. All four span the 0.055 between the inner and outer
    // planes.
    if (e.x > -0.7f)
        quad ({ -0.7f, -1.715f, kInner }, { -0.7f, -1.715f, kFace }, { -0.7f, 1.755f, kFace }, { -0.7f, 1.755f, kInner }, cut, { -1, 0, 0 }, 0.38f,
              kNone, -0.005f);
    if (e.x < 1.25f)
        quad ({ 1.25f, -1.715f, kFace }, { 1.25f, -1.715f, kInner }, { 1.25f, 1.755f, kInner }, { 1.25f, 1.755f, kFace }, cut, { 1, 0, 0 }, 0.38f,
              kNone, -0.005f);
    if (e.y < 1.755f)
        quad ({ -0.7f, 1.755f, kInner }, { 1.25f, 1.755f, kInner }, { 1.25f, 1.755f, kFace }, { -0.7f, 1.755f, kFace }, cut.darker (0.12f),
              { 0, 1, 0 }, 0.3f, kNone, -0.005f);
    if (e.y > -1.715f)
        quad ({ -0.7f, -1.715f, kFace }, { 1.25f, -1.715f, kFace }, { 1.25f, -1.715f, kInner }, { -0.7f, -1.715f, kInner }, cut.brighter (0.1f),
              { 0, -1, 0 }, 0.44f, kNone, -0.005f);
    const C cutLine (0xBBEFA860);
    // The outline floats 0.005 in front of the face, and the modulo below joins the last corner
    // back to the first.
    const Vec3 corners[4] = { { -0.7f, -1.715f, 1.02f }, { 1.25f, -1.715f, 1.02f }, { 1.25f, 1.755f, 1.02f }, { -0.7f, 1.755f, 1.02f } };
    for (int i = 0; i < 4; ++i)
        pushLine3D (corners[i], corners[(i + 1) % 4], cutLine, 0.01f, -0.015f);
}
} // namespace qrv::ui3d
