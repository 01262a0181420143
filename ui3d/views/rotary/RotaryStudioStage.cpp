/*
 * Draws the room around the rotary cabinet from the room type, placement and amount in state. The
 * floor comes first, then the back wall and its dressing, then the side wall of a corner, and last
 * the moving reflections. Early returns cut this sequence short, so a later step can count on the
 * surfaces it needs. The room amount scales the opacity of surfaces and reflections together, so
 * the room fades in as one.
 */
#include "ui3d/views/rotary/RotaryCabinet3DView.h"
#include "ui3d/core/AngleWrap3D.h"
#include "ui3d/views/rotary/RotarySceneMath.h"

#include <algorithm>
#include <cmath>

// The studio around the cabinet: floor, the walls its placement puts behind and beside it, dressed
// by the room type, and the reflections that travel from the walls toward the microphones.
namespace qrv::ui3d
{
namespace
{
using C = juce::Colour;

struct RoomPalette
{
    // The FF alpha in the table has no effect: withAlpha replaces it with the matching factor
    // below times the room amount.
    std::uint32_t floor, seams, wall, trim, accent;
    float floorAlpha, seamsAlpha, wallAlpha, trimAlpha, accentAlpha;
};
// BOOTH, STUDIO, CLUB, HALL; every alpha factor stays below the opaque threshold, so the stage is
// blended and never hides the cabinet standing in it.
constexpr RoomPalette kRooms[4] = {
    { 0xFF1A1D20, 0xFF0F1113, 0xFF22262A, 0xFF141618, 0xFF323840, 0.72f, 0.50f, 0.65f, 0.75f, 0.40f },
    { 0xFF3E2918, 0xFF20140A, 0xFF4A321E, 0xFF2D1D11, 0xFF664528, 0.78f, 0.55f, 0.68f, 0.80f, 0.48f },
    { 0xFF2B140E, 0xFF180A06, 0xFF542218, 0xFF240E08, 0xFF733022, 0.82f, 0.60f, 0.70f, 0.82f, 0.45f },
    { 0xFF36281E, 0xFF1C140D, 0xFF38322A, 0xFF221E18, 0xFF524A3E, 0.74f, 0.52f, 0.62f, 0.76f, 0.42f },
};
constexpr int kStudio = 1, kClub = 2, kHall = 3;
constexpr int kWall = 1, kCorner = 2;
constexpr float kFloorY = -1.89f, kFrontY = 1.48f;
} // namespace

void RotaryCabinet3DView::buildStudioStageAndBoundaries3D()
{
    // The negated comparison also sends a NaN amount out here.
    if (! (state.rotaryRoomAmount > 0.005f))
        return;
    const auto a = std::min (1.0f, state.rotaryRoomAmount);
    // The clamp keeps an out-of-range type from reading past the four rows. A studio floor at
    // amount 0.5 gets alpha 0.78 * 0.5 = 0.39.
    const auto& room = kRooms[juce::jlimit (0, 3, (int) state.rotaryRoomType)];
    const C floor = C (room.floor).withAlpha (room.floorAlpha * a), seams = C (room.seams).withAlpha (room.seamsAlpha * a),
            wall = C (room.wall).withAlpha (room.wallAlpha * a), trim = C (room.trim).withAlpha (room.trimAlpha * a),
            accent = C (room.accent).withAlpha (room.accentAlpha * a);
    const auto quad = [this] (Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, C fill, Vec3 normal, float spec, C outline, float bias) {
        const Vec3 q[4] = { p0, p1, p2, p3 };
        pushShadedPoly3D (q, 4, fill, normal, spec, outline, bias);
    };

    quad ({ -3.2f, kFloorY, 2.4f }, { 3.2f, kFloorY, 2.4f }, { 3.2f, kFloorY, -2.45f }, { -3.2f, kFloorY, -2.45f }, floor, { 0, 1, 0 }, 0.08f, kNone,
          0.005f);
    for (const float x : { -2.1f, -1.05f, 0.0f, 1.05f, 2.1f })
        pushLine3D ({ x, -1.888f, -2.45f }, { x, -1.888f, 2.4f }, seams, 0.006f, 0.004f);
    pushLine3D ({ -3.2f, -1.887f, 2.4f }, { 3.2f, -1.887f, 2.4f }, seams.brighter (0.15f), 0.008f, 0.003f);

    // A placement other than wall or corner ends with the floor: no walls, and so no reflections
    // either.
    const auto placement = juce::jlimit (0, 2, (int) state.rotaryPlacement);
    if (placement != kWall && placement != kCorner)
        return;
    quad ({ -3.2f, kFloorY, -2.4f }, { 3.2f, kFloorY, -2.4f }, { 3.2f, 2.85f, -2.4f }, { -3.2f, 2.85f, -2.4f }, wall, { 0, 0, 1 }, 0.05f, kNone, 0.008f);
    // The skirting stands 0.02 in front of the wall. Nearer layers take smaller biases: 0.008 for
    // the wall, 0.006 here, 0.005 for the line on its top edge.
    quad ({ -3.2f, kFloorY, -2.38f }, { 3.2f, kFloorY, -2.38f }, { 3.2f, -1.67f, -2.38f }, { -3.2f, -1.67f, -2.38f }, trim, { 0, 0, 1 }, 0.12f, kNone,
          0.006f);
    pushLine3D ({ -3.2f, -1.67f, -2.375f }, { 3.2f, -1.67f, -2.375f }, trim.brighter (0.25f), 0.008f, 0.005f);

    switch (juce::jlimit (0, 3, (int) state.rotaryRoomType))
    {
        case kStudio:
            // Nineteen slats run from x = -2.52 to -2.52 + 0.28 * 18 = 2.52, centred on the wall.
            for (int k = 0; k <= 18; ++k)
            {
                const auto x = -2.52f + 0.28f * (float) k;
                pushLine3D ({ x, -1.64f, -2.388f }, { x, 2.7f, -2.388f }, accent, 0.012f, 0.006f);
            }
            break;
        case kClub:
            for (int k = 0; k <= 6; ++k)
            {
                const auto y = -1.39f + 0.28f * (float) k;
                pushLine3D ({ -3.2f, y, -2.39f }, { 3.2f, y, -2.39f }, trim.withAlpha (0.55f * a), 0.006f, 0.006f);
            }
            break;
        case kHall:
            for (const float x : { -2.3f, 2.3f })
                addVerticalCylinder3D (x, -2.34f, -1.69f, 2.85f, 0.18f, 0.18f, 10, trim, kNone, kNone, false, false, 0.0f, 0.004f, 0.15f);
            break;
        default:
            // Panels are 1.4 wide with 0.4 between them: -2.5 to -1.1, -0.7 to 0.7, 1.1 to 2.5.
            for (const float x0 : { -2.5f, -0.7f, 1.1f })
                quad ({ x0, -1.49f, -2.385f }, { x0 + 1.4f, -1.49f, -2.385f }, { x0 + 1.4f, 0.31f, -2.385f }, { x0, 0.31f, -2.385f }, accent,
                      { 0, 0, 1 }, 0.05f, trim, 0.005f);
            break;
    }

    if (placement == kCorner)
    {
        quad ({ 2.15f, kFloorY, 2.4f }, { 2.15f, kFloorY, -2.4f }, { 2.15f, 2.85f, -2.4f }, { 2.15f, 2.85f, 2.4f }, wall.darker (0.08f), { -1, 0, 0 },
              0.05f, kNone, 0.008f);
        quad ({ 2.13f, kFloorY, 2.4f }, { 2.13f, kFloorY, -2.4f }, { 2.13f, -1.67f, -2.4f }, { 2.13f, -1.67f, 2.4f }, trim.darker (0.05f),
              { -1, 0, 0 }, 0.10f, kNone, 0.006f);
        pushLine3D ({ 2.15f, kFloorY, -2.4f }, { 2.15f, 2.85f, -2.4f }, trim.brighter (0.2f), 0.014f, 0.004f);
    }

    // Reflections need a larger room amount (0.06) than the stage (0.005), so a faint room stays
    // still.
    if (! state.rotaryEnabled || ! (state.rotaryRoomAmount > 0.06f) || ! (state.outputMeter > rotarymath::kHornBeamsMeter))
        return;
    // The square root lifts quiet signals: a meter of 0.25 gives 1.35 * 0.5 = 0.675, and full
    // level is reached near 0.55.
    const auto level = juce::jlimit (0.08f, 1.0f, 1.35f * std::sqrt (state.outputMeter));
    const auto strength = a * level * 0.42f;
    // A new front leaves the wall every 1/1.8 rad of horn rotation; taken in double so that hours
    // of turning keep the fronts where they belong.
    const auto ph = wrapPeriod (1.8 * state.hornAngle, 1.0);
    const C backColour (state.rotaryRoomType == kStudio ? 0xFFE6B254 : 0xFF5CE1FF);
    for (int i = 0; i < 3; ++i)
    {
        // Three fronts share one path, a third apart: ph = 0.3 gives u = 0.1, 0.433 and 0.767.
        // When ph wraps, the next index takes over each position, and the last front has already
        // faded out at u = 1, so no jump shows.
        const auto u = (float) ((ph + i) / 3.0);
        // A front moves from z = -2.36, just off the wall, to -1.81 while its half-length shrinks
        // from 0.45 to zero.
        const auto z = -2.36f + 0.55f * u, h = 0.45f * (1.0f - u);
        for (const float micX : { micAnchor1.x, micAnchor2.x })
            pushLine3D ({ micX - h, kFrontY, z }, { micX + h, kFrontY, z }, backColour.withAlpha (strength * (1.0f - u)), 0.014f * (1.0f - 0.4f * u),
                        0.002f);
    }
    if (placement != kCorner)
        return;
    for (int i = 0; i < 2; ++i)
    {
        // The same scheme with two fronts, half a path apart, leaving the side wall from x = 2.11
        // to 1.63.
        const auto v = (float) ((ph + i) / 2.0);
        const auto x = 2.11f - 0.48f * v, h = 0.35f * (1.0f - v);
        pushLine3D ({ x, kFrontY, micAnchor2.z - h }, { x, kFrontY, micAnchor2.z + h }, C (0xFFFFAA3B).withAlpha (0.85f * strength * (1.0f - v)),
                    0.012f * (1.0f - 0.4f * v), 0.002f);
    }
}
} // namespace qrv::ui3d
