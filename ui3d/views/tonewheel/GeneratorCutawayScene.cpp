/*
 * Turns one compartment of the generator into 3D primitives and then paints flat panels over the
 * result. emitCutawayFrame sets the camera before emitting, because the wheel code reads the eye
 * point to drop hidden facets and to choose which face to draw. Selection, trim, activity and
 * shaft phase come from the shared state, and one trim-to-gap mapping places both the pole piece
 * in the scene and the dimension line in the HUD. Emitting also leaves screen-space results behind
 * for pointer handling: the pickup rectangle, the trim drag axis and the wheel pick circles. The
 * paint functions use layout rectangles and text held as members and skip panels whose rectangles
 * are empty or too small.
 */
#include "ui3d/views/tonewheel/TonewheelGenerator3DView.h"

#include <algorithm>
#include <cmath>

#include "ui3d/views/CabinetOverlayWidgets.h"

// CUTAWAY mode: one compartment opened up, its four wheels with their pickups, the terminal strip with
// cans and capacitors, the drive parts, and over the frame the pickup HUD, the EMF scope and the
// four slot buttons. The gap between wheel and pole piece follows the wheel's trim.
namespace qrv::ui3d
{
namespace
{
using juce::Colour;
constexpr float kTwoPi = 6.2831853f;
constexpr float kPi = 3.14159265f;

// Slot order runs from low to high x. The wide gap between slots 1 and 2 leaves room for the gears
// at x = 0, and the shaft springs in the scene are written to end 0.12 short of these positions,
// so moving a wheel means moving its spring too.
constexpr std::array<float, 4> kSlotWheelX { -1.48f, -0.82f, 0.82f, 1.48f };
constexpr float kWheelRadius = 1.42f;
constexpr float kShaftAY = -0.30f, kShaftAZ = 0.58f;
constexpr float kShaftBY = 0.18f, kShaftBZ = -0.56f;

// Even slots ride on shaft A and odd slots on shaft B, so neighbouring wheels are on different
// shafts. slotShaftZ has to use the same parity rule, or a wheel would float off its shaft.
float slotShaftY (int slot)
{
    return slot % 2 == 0 ? kShaftAY : kShaftBY;
}

float slotShaftZ (int slot)
{
    return slot % 2 == 0 ? kShaftAZ : kShaftBZ;
}

float terminalX (int slot)
{
    return -1.65f + 1.1f * (float) slot;
}

// Maps trim to the z of the pole tip, which lies on the low-z side of the rim. At kTrimMaxDb g is
// 0 and the gap is 0.085; 18 dB lower g is 1 and the gap is 0.765. Trims outside that span are
// clamped, so the tip cannot touch the rim.
float poleTipZ (float rimZ, float trimDb)
{
    const float g = std::clamp ((generator::kTrimMaxDb - trimDb) / 18.0f, 0.0f, 1.0f);
    return rimZ - (0.085f + 0.68f * g);
}
} // namespace

// Returns 0 both when slot 0 holds the selected wheel and when no slot of the compartment does. A
// caller that must tell these apart has to compare the terminal's wheel with selectedWheel itself,
// as paintCompartmentCutawayMode does.
int TonewheelGenerator3DView::selectedCutawaySlot() const
{
    const int first = generator::kSlotsPerCompartment * std::clamp ((int) selectedCompartment, 0, generator::kCompartments - 1);
    for (int k = 3; k >= 1; --k)
        if (generator::wheelAtTerminal (first + k) == selectedWheel)
            return k;
    return 0;
}

// The cutaway is the style's alternative layout: its own eye distance and focal scale.
void TonewheelGenerator3DView::setupCutawayCamera()
{
    const int slot = selectedCutawaySlot();
    // The target follows 28 % of the selected wheel's x offset, so the view leans towards the
    // wheel without centring it: slot 0 gives -0.41, slot 3 gives +0.41.
    emitter.camera.setup (emitter.getStyle(), { 0.28f * kSlotWheelX[(std::size_t) slot], -0.05f, -0.32f }, cutawayCamera.yaw,
                          cutawayCamera.pitch, cutawayCamera.zoom, cutawaySceneRect, true);
}

void TonewheelGenerator3DView::emitCutawayFrame()
{
    setupCutawayCamera();
    emitCutawayScene();
}

// Paints the overlay only; the 3D scene comes from emitCutawayFrame. The HUD projects world points
// again, so the camera must still be the one the scene was emitted with for the dimension line to
// meet the pole piece.
void TonewheelGenerator3DView::paintCompartmentCutawayMode (juce::Graphics& g)
{
    g.setOpacity (1.0f);

    const int c = std::clamp ((int) selectedCompartment, 0, generator::kCompartments - 1);
    const int slot = selectedCutawaySlot();
    // Resolves the ambiguous slot 0. If the selected wheel is elsewhere, the HUD is anchored to
    // slot 0 with a fixed gap of 0.25 instead of one derived from the trim.
    const bool inCompartment = generator::wheelAtTerminal (generator::kSlotsPerCompartment * c + slot) == selectedWheel;
    const float x = kSlotWheelX[(std::size_t) (inCompartment ? slot : 0)];
    const float y = slotShaftY (inCompartment ? slot : 0);
    const float rimZ = slotShaftZ (inCompartment ? slot : 0) - kWheelRadius;
    const float tipZ = inCompartment ? poleTipZ (rimZ, state.wheelUserTrimDb[(std::size_t) selectedWheel]) : rimZ - 0.25f;
    paintCutawayPickupHud (g, selectedWheel, x, y, tipZ, rimZ);
    paintPickupEmfScopeInset (g, scopeInsetRect);
    paintCompartmentSlotSelector (g);
}

void TonewheelGenerator3DView::emitCutawayScene()
{
    const Colour housingEdge { 0xff738091 };
    pushBox3D (-2.47f, -2.34f, -3.63f, 2.47f, -2.18f, 2.58f, Colour (0xff2b313a), Colour (0xff1c2026), Colour (0xff15181d), Colour (0xff495260), 0.7f, 0);
    pushBox3D (-2.42f, -2.18f, -1.65f, -2.32f, 2.02f, 2.58f, Colour (0xff586270), Colour (0xff363d48), Colour (0xff2c323b), housingEdge, 0.6f, 0);
    pushBox3D (2.32f, -2.18f, -1.65f, 2.42f, 2.02f, 2.58f, Colour (0xff586270), Colour (0xff363d48), Colour (0xff2c323b), housingEdge, 0.6f, 0);
    pushBox3D (-2.42f, -2.18f, -3.62f, 2.42f, 0.72f, -3.48f, Colour (0xff525c6a), Colour (0xff343b45), Colour (0xff282e36), Colour (0xff6e7b8c), 0.65f, 0);
    pushBox3D (-2.32f, 1.76f, -0.75f, 2.32f, 1.94f, 0.75f, Colour (0xffb2bcc8), Colour (0xff757f8c), Colour (0xff5c6470), Colour (0xffd0dae6), 0.5f, 0);
    // These hangers reach from the plate's underside at y = 1.76 down to 0.14 above the axis of
    // shaft A; the next pair does the same for shaft B. That end lies inside the bearing collar of
    // radius 0.19, so no gap shows. Their z ranges are centred on the shaft z values and must move
    // with them.
    for (float px : { -2.25f, 2.15f })
        pushBox3D (px, -0.16f, 0.53f, px + 0.1f, 1.76f, 0.63f, Colour (0xffe8d5a7), Colour (0xffcbb279), Colour (0xffab9259), kNone, 0, 0);
    for (float px : { -2.25f, 2.15f })
        pushBox3D (px, 0.32f, -0.61f, px + 0.1f, 1.76f, -0.51f, Colour (0xffe8d5a7), Colour (0xffcbb279), Colour (0xffab9259), kNone, 0, 0);
    pushBox3D (-2.28f, 1.94f, 1.5f, 2.28f, 1.98f, 2.45f, Colour (0xffb2bac4), Colour (0xff767f8a), Colour (0xff545c66), kNone, 0, 0);
    pushBox3D (-0.06f, 1.95f, 2.41f, 0.06f, 1.99f, 2.47f, Colour (0xffd6dde6), Colour (0xff9aa5b4), Colour (0xff6f7a87), kNone, 0, 0);
    pushBox3D (-2.26f, 1.98f, 1.54f, 2.26f, 2.08f, 2.42f, Colour (0xff5c2612), Colour (0xff3b1609), Colour (0xff280e05), Colour (0xff743318), 0.55f, 0);
    pushBox3D (-2.24f, 2.085f, 1.58f, 2.24f, 2.18f, 2.38f, Colour (0xff763419), Colour (0xff4c1f0d), Colour (0xff341408), Colour (0xff904120), 0.6f, 0);
    pushCylinderX3D (-2.57f, 2.57f, 2.22f, 1.74f, 0.095f, 8, Colour (0xff1e1d1c), Colour (0xff121110), 0.25f, true, 0, 0);
    pushCylinderX3D (-2.57f, 2.57f, 2.16f, 2.32f, 0.095f, 8, Colour (0xff1c1b1a), Colour (0xff100f0e), 0.25f, true, 0, 0);
    // The y value doubles as the key that picks the rod's z, so changing a rod above means
    // changing this list and the 2.2 threshold as well. The rings have radius 0.112 against the
    // rod's 0.095, and each is centred 0.2 outward of a terminal, for example at 1.85 for the
    // terminal at 1.65.
    for (float cy : { 2.22f, 2.16f })
    {
        const float cz = cy > 2.2f ? 1.74f : 2.32f;
        for (float a : { 1.815f, 0.715f, -0.785f, -1.885f })
            pushCylinderX3D (a, a + 0.07f, cy, cz, 0.112f, 8, Colour (0xffd8b884), Colour (0xff9c7c4c), 0.2f, true, 0, 0);
    }

    // Terminal strip with cans and capacitors.
    const int c = std::clamp ((int) selectedCompartment, 0, generator::kCompartments - 1);
    const int look = capacitorLook (false);
    // Looked up once and shared by the terminal loop and the wheel loop further down. A negative
    // entry marks an empty terminal and must be tested before it is used as an index.
    std::array<int, 4> slotWheels {};
    for (int i = 0; i < 4; ++i)
        slotWheels[(std::size_t) i] = generator::wheelAtTerminal (generator::kSlotsPerCompartment * c + i);
    for (int i = 0; i < 4; ++i)
    {
        const int w = slotWheels[(std::size_t) i];
        const float t = terminalX (i);
        const bool valid = w >= 0;
        // The valid test comes first so that an empty terminal never indexes the activity array.
        const bool lit = valid && state.wheelActivity[(std::size_t) w] > 0.05f;
        const bool selected = valid && w == selectedWheel;
        const int number = w + 1;
        // Odd terminals have their tab and lead on the high-z side, towards the rod at z = 2.32;
        // even ones face the rod at z = 1.74. The two tab ranges meet at z = 2.02, and the solder
        // blob and the short lead follow the same choice.
        const bool odd = i % 2 == 1;
        pushBox3D (t - 0.1f, 2.185f, 1.98f, t + 0.1f, 2.22f, 2.06f, Colour (selected ? 0xffffdf94 : (lit ? 0xff68fced : 0xffd8dfe8)),
                   Colour (0xff9aa6b6), Colour (0xff6c7886), kNone, 0, 0);
        const float tabY0 = odd ? 2.215f : 2.225f, tabY1 = tabY0 + 0.024f;
        pushBox3D (t - 0.09f, tabY0, odd ? 2.02f : 1.86f, t + 0.09f, tabY1, odd ? 2.18f : 2.02f,
                   Colour (selected ? 0xffffcf66 : (lit ? 0xff48f0df : 0xffe2e8f0)), Colour (0xffa6b2c0), Colour (0xff768290), kNone, 0, 0);
        const float blobZ = odd ? 2.12f : 1.92f;
        pushBox3D (t - 0.06f, tabY1, blobZ - 0.06f, t + 0.06f, tabY1 + 0.025f, blobZ + 0.06f,
                   Colour (lit ? 0xff7efff2 : (valid && number <= 12 ? 0xffe69854 : 0xffccd4e0)), Colour (0xffb29654), Colour (0xff7a6230), kNone, 0, 0);
        if (odd)
            pushBox3D (t - 0.035f, 2.18f, 2.18f, t + 0.035f, 2.21f, 2.3f, Colour (0xff201f1e), Colour (0xff141312), Colour (0xff0c0b0a), kNone, 0, 0);
        else
            pushBox3D (t - 0.035f, 2.22f, 1.74f, t + 0.035f, 2.25f, 1.86f, Colour (0xff201f1e), Colour (0xff141312), Colour (0xff0c0b0a), kNone, 0, 0);
        // Parts depend on the one-based number. Number 46 gets a can with the smaller size value
        // and no capacitor; number 50 gets the larger can and also the capacitor; from 55 on the
        // capacitor's size value drops from 0.2 to 0.16.
        if (valid && number >= 44)
            pushLcTransformerCan3D (t, 2.02f, 1.15f, 0.28f, number <= 48 ? 0.52f : 0.66f, 0.28f, 1.0f, selected);
        if (valid && number >= 49)
            pushAxialEraCapacitor3D (t - 0.44f, t + 0.44f, 2.34f, 0.48f, number <= 54 ? 0.2f : 0.16f, look, 1.0f, selected, { t, 2.38f, 1.15f },
                                     { t, 2.24f, 1.98f }, true);
    }

    // Drive parts.
    const float psi = (float) state.shaftPhase;
    // Two neighbouring compartments share a gear ratio: c / 2 sends compartments 4 and 5 both to
    // entry 2. The minus sign below makes the wheel shafts turn against the main shaft, as meshing
    // gears do.
    const float ratio = kGearRatios[kPhysicalGearPitchClass[(std::size_t) (c / 2)]];
    const float theta = -ratio * psi;
    pushCylinderX3D (-2.67f, 2.67f, -0.34f, 1.92f, 0.16f, 12, Colour (0xffdce4ee), kNone, 0, true, psi, 0);
    pushGearDiskX3D (0.0f, 0.15f, -0.34f, 1.92f, 0.88f, 20, psi, Colour (0xfff0c35e), Colour (0xffb58529), 0);
    // In the empty compartment the main shaft also carries a spring, on the positive x side.
    if (c == generator::kEmptyCompartment)
        pushHelicalSpringX3D (0.55f, 2.57f, -0.34f, 1.92f, 0.28f, 0.055f, 5.5f, psi, Colour (0xffd0dce9));
    for (int s = 0; s < 2; ++s)
    {
        const float sy = s == 0 ? kShaftAY : kShaftBY, sz = s == 0 ? kShaftAZ : kShaftBZ;
        pushCylinderX3D (-2.5f, 2.5f, sy, sz, 0.11f, 10, Colour (0xffd2dae6), kNone, 0, true, theta, 0);
        pushCylinderX3D (-2.34f, -2.1f, sy, sz, 0.19f, 10, Colour (0xffd6a449), Colour (0xff8c631c), 0.45f, true, 0, 0);
        pushCylinderX3D (2.1f, 2.34f, sy, sz, 0.19f, 10, Colour (0xffd6a449), Colour (0xff8c631c), 0.45f, true, 0, 0);
        pushGearDiskX3D (0.0f, 0.11f, sy, sz, 0.86f, 20, s == 0 ? theta : theta + 0.25f, Colour (0xff8e4620), Colour (0xff5c2a10), 0);
    }
    const Colour springColour { 0xffd6e2f0 };
    // Each spring links a gear at x = 0 to one wheel, so the shaft is chosen by the wheel's slot:
    // slots 0 and 2 on shaft A, 1 and 3 on shaft B. The added phases keep the four springs from
    // showing the same coil position at once.
    pushHelicalSpringX3D (-1.36f, -0.14f, kShaftAY, kShaftAZ, 0.2f, 0.042f, 6.5f, theta, springColour);
    pushHelicalSpringX3D (-0.7f, -0.14f, kShaftBY, kShaftBZ, 0.2f, 0.042f, 3.5f, theta + 0.6f, springColour);
    pushHelicalSpringX3D (0.14f, 0.7f, kShaftAY, kShaftAZ, 0.2f, 0.042f, 3.5f, theta + 1.2f, springColour);
    pushHelicalSpringX3D (0.14f, 1.36f, kShaftBY, kShaftBZ, 0.2f, 0.042f, 6.5f, theta + 1.8f, springColour);

    // Slots: wheels, pickups, field lines and leakage traces.
    pickupHoverRect = {};
    const int selSlot = selectedCutawaySlot();
    const float selX = kSlotWheelX[(std::size_t) selSlot], selY = slotShaftY (selSlot);
    const int selW = std::clamp ((int) selectedWheel, 0, kNumWheels - 1);
    // The selected pole tip is needed before the loop, because slots drawn earlier than the
    // selected one already aim their leakage traces at it.
    const float selTip = poleTipZ (slotShaftZ (selSlot) - kWheelRadius, state.wheelUserTrimDb[(std::size_t) selW]);
    const float leak = state.leakageLevel;
    for (int i = 0; i < 4; ++i)
    {
        const float x = kSlotWheelX[(std::size_t) i], y = slotShaftY (i), z = slotShaftZ (i);
        const int w = slotWheels[(std::size_t) i];
        if (w < 0)
        {
            // An empty slot shows a plain disc. The continue also protects the code below, which
            // indexes per-wheel arrays with w.
            pushCylinderX3D (x - 0.052f, x + 0.052f, y, z, kWheelRadius, 22, Colour (0xff9aa6b6), kNone, 0, true, 0, 0);
            continue;
        }
        const auto wi = (std::size_t) w;
        const bool selected = w == selectedWheel;
        pushVolumetricTonewheelX3D (w, x, y, z, kWheelRadius, selected ? 0.068f : 0.052f, selected);

        const float a = state.wheelActivity[wi];
        // Same formula as in poleTipZ, needed here as a number: the field lines below grow
        // stronger as g falls, that is, as the gap closes.
        const float g = std::clamp ((generator::kTrimMaxDb - state.wheelUserTrimDb[wi]) / 18.0f, 0.0f, 1.0f);
        const float rimZ = z - kWheelRadius;
        const float tipZ = poleTipZ (rimZ, state.wheelUserTrimDb[wi]);
        pushBox3D (x - 0.22f, y - 0.22f, -3.72f, x + 0.22f, y + 0.22f, -3.3f, Colour (0xffeac062), Colour (0xffad822b), Colour (0xff87621b),
                   selected ? Colour (0xffffe6a3) : kNone, selected ? 0.75f : 0.0f, 0);
        const bool grabbed = selected && (pickupHovered || dragMode == 2);
        // The rod has a fixed length of 1.95 and slides as a whole with the tip. The coil is
        // placed relative to the tip too, so a trim change moves the pickup assembly while the
        // mounting block stays put.
        pushCylinderZ3D (x, y, tipZ - 1.95f, tipZ, selected ? 0.105f : 0.085f, selected ? 12 : 8,
                         Colour (grabbed ? 0xfff0f6ff : (selected ? 0xffcad6e6 : 0xff939fb0)), Colour (0xffe8f0fb), grabbed ? Colour (0xffffcf6e) : kNone,
                         grabbed ? 0.7f : 0.0f, 0);
        const float coilRadius = selected ? 0.28f : 0.22f;
        const auto coil = Colour (selected ? 0xffd8783b : 0xffa65728).interpolatedWith (Colour (0xffffc66b), 0.65f * a);
        pushCylinderZ3D (x, y, tipZ - 0.72f, tipZ - 0.16f, coilRadius, selected ? 14 : 10, coil, Colour (0xff6b3314),
                         selected ? Colour (0xffffb878) : kNone, selected ? 0.55f : 0.0f, 0);
        const float t = terminalX (i);
        const auto leadColour = selected ? Colour (0xffe08a48) : Colour (0xff8c5630);
        const float leadWidth = selected ? 0.024f : 0.016f;
        // Both lead segments share this point, so the wire stays joined while its coil end moves
        // with the trim. That end sits at the middle of the coil, 0.44 behind the tip, halfway
        // between 0.16 and 0.72.
        const Vec3 bend { 0.5f * (x + t), 1.55f, 0.35f };
        pushWireRibbon3D ({ x, y + coilRadius, tipZ - 0.44f }, bend, leadWidth, leadColour, 0);
        pushWireRibbon3D (bend, { t, 2.18f, 1.92f }, leadWidth, leadColour, 0);

        if (selected)
        {
            // Brightness and sway of the field lines. An idle wheel gives 0.28 at the smallest gap
            // and falls to the floor of 0.22 at the widest, so the lines stay visible; full
            // activity at the smallest gap would reach 1.13 and is cut to 1.
            const float k = std::clamp (0.28f * (1.0f - g) + 0.85f * a, 0.22f, 1.0f);
            const auto flux = a > 0.05f ? Colour (0xff4cf7e8).withAlpha (k) : Colour (0xffffb84d).withAlpha (0.72f * k);
            const float zMid = 0.5f * (rimZ + tipZ);
            const double f = animation.fieldLines;
            // Each row holds y at the tip, y at mid-gap, y at the rim, and the ribbon width. Only
            // the mid-gap value is animated, so the ends stay attached to pole and wheel while the
            // outer lines bulge away from the centre one.
            const float arcs[3][4] { { y - 0.0605f, y - 0.11f + 0.045f * k * (float) std::sin (f - 1.0), y - 0.0935f, 0.018f },
                                     { y, y + 0.045f * k * (float) std::sin (f), y, 0.028f },
                                     { y + 0.0605f, y + 0.11f + 0.045f * k * (float) std::sin (f + 1.0), y + 0.0935f, 0.018f } };
            for (const auto& arc : arcs)
            {
                pushWireRibbon3D ({ x, arc[0], tipZ }, { x, arc[1], zMid }, arc[3], flux, -0.04f);
                pushWireRibbon3D ({ x, arc[1], zMid }, { x, arc[2], rimZ }, arc[3], flux, -0.04f);
            }

            const auto P = project ({ x, y, tipZ }), Q = project ({ x, y, tipZ - 1.95f }), S = project ({ x, y, rimZ });
            if (P.visible && S.visible)
            {
                const juce::Point<float> d { S.x - P.x, S.y - P.y };
                const float len = d.getDistanceFromOrigin();
                // The axis is a unit vector on screen from the tip towards the rim, the direction
                // that closes the gap. When the two points nearly coincide, as when looking along
                // the pole, the direction would be noise, so the previous axis is kept.
                if (len > 1.5f)
                    trimDragAxis = d / len;
            }
            if (P.visible && Q.visible)
            {
                auto box = juce::Rectangle<float>::leftTopRightBottom (std::min (P.x, Q.x), std::min (P.y, Q.y), std::max (P.x, Q.x), std::max (P.y, Q.y))
                               .expanded (14.0f, 24.0f);
                // Guarantees a usable target when the rod is seen end-on. With no extent the
                // expansion alone gives 28 by 48 pixels, and this widens it to 44 by 48 around the
                // same centre.
                pickupHoverRect = box.withSizeKeepingCentre (std::max (box.getWidth(), 44.0f), std::max (box.getHeight(), 48.0f));
            }
        }
        else if (leak > 0.04f)
        {
            const Vec3 rim { x, y, rimZ };
            // The traces run from this wheel's rim to the near end of the selected coil through a
            // shared midpoint. The 1.3 * i offset makes the slots wobble out of step, and the
            // alpha floor of 0.06 keeps a weak trace from vanishing just above the threshold.
            const Vec3 mid { 0.5f * (x + selX), 0.5f * (y + selY) + 0.22f + 0.12f * (float) std::sin (animation.leakageWobble + 1.3 * i),
                             0.5f * (rimZ + selTip) - 0.18f };
            const Vec3 end { selX, selY, selTip - 0.16f };
            const auto colour = Colour (0xff42e8d8).interpolatedWith (Colour (0xffffb84d), 0.32f)
                                    .withAlpha (std::clamp ((0.38f + 0.35f * a) * leak, 0.06f, 0.58f));
            pushWireRibbon3D (rim, mid, 0.014f * (1.0f + leak), colour, -0.03f);
            pushWireRibbon3D (mid, end, 0.014f * (1.0f + leak), colour, -0.03f);
        }
    }
}

// Builds the wheel from a sampled tooth outline projected at x - h and x + h, so h is half the
// thickness. Quads between the two outlines form the rim, and sectors from hub to outline form
// whichever face the eye can see. The hub and a pick circle are added last.
void TonewheelGenerator3DView::pushVolumetricTonewheelX3D (int wheel, float x, float y, float z, float R, float h, bool selected)
{
    const Vec3& eye = emitter.camera.eye;
    const auto w = (std::size_t) std::clamp (wheel, 0, kNumWheels - 1);
    const int n = std::clamp ((int) state.wheelTeeth[w], 2, 256);
    const float phi = state.wheelRotationPhase[w] + (float) (w % 12) * 0.48f;
    // The fewer the teeth, the deeper they are cut, as a fraction of the radius: two teeth give
    // about 0.206 at R = 1.42, while more than 96 give about 0.051.
    const float d = R * (n <= 2 ? 0.145f : n <= 8 ? 0.102f : n <= 32 ? 0.072f : n <= 96 ? 0.048f : 0.036f);
    // Speed tint from the wheel's frequency, zero with the motor off. It starts at 450 Hz, where
    // the scaled value is 0.3, and is full at 5700 Hz, where it is 3.8.
    const float blur = state.motorRunning ? std::clamp ((state.wheelFrequencyHz[w] * 0.04f / 60.0f - 0.3f) / 3.5f, 0.0f, 1.0f) : 0.0f;
    // A face has m sectors with four outline samples each, 288 samples for the selected wheel.
    // Raising m needs larger outline arrays below, which have room for 289 points.
    const int m = selected ? 72 : 48;
    const int samples = 4 * m;
    const float a = state.wheelActivity[w];

    auto body = Colour (selected ? 0xff9ba8b8 : 0xff747f8e);
    auto light = Colour (selected ? 0xffeaf2fc : 0xffbcc8d8);
    auto dark = Colour (selected ? 0xff454e5b : 0xff323943);
    if (a > 0.01f)
    {
        body = body.interpolatedWith (Colour (0xffdf9f4c), 0.44f * a);
        light = light.interpolatedWith (Colour (0xffffe7b0), 0.6f * a);
        dark = dark.interpolatedWith (Colour (0xff8c5419), 0.45f * a);
    }
    if (wheel == hoveredWheel && ! selected)
    {
        body = body.brighter (0.22f);
        light = light.brighter (0.26f);
    }
    const auto glint = a > 0.05f ? Colour (0xffffd175).interpolatedWith (Colour (0xff5ef7ea), 0.65f * a)
                                 : Colour (selected ? 0xffeaf2fc : 0xffaeb9c7);

    // Outline rings, on the stack: 4 x 72 + 1 samples at most per side.
    ProjPt left[289], right[289];
    float angles[289];
    for (int j = 0; j <= samples; ++j)
    {
        // The modulo gives the last sample exactly the angle of the first, so the outline closes
        // without a seam. It also means angles[samples] is 0 and not a full turn, so code that
        // needs a segment's end angle must compute it, as a1 does below.
        const float aj = (float) (j % samples) / (float) samples * kTwoPi;
        const float u = (aj - phi) * (float) n;
        // Tooth shape by count: wheels with few teeth get extra harmonics and broader, less
        // regular lobes, finer ones a plain cosine. The radius runs from about R - d to R; with
        // two teeth p peaks at 1.06, so the tip stands 0.03 d beyond R.
        float p;
        if (n <= 2)
            p = 0.76f * std::cos (u) + 0.22f * std::cos (3.0f * u) + 0.08f * std::cos (5.0f * u);
        else if (n <= 16)
            p = 0.88f * std::cos (u) + 0.12f * std::cos (2.0f * u);
        else
            p = std::cos (u);
        const float r = R - d + d * (0.5f + 0.5f * p);
        angles[j] = aj;
        left[j] = project ({ x - h, y + r * std::cos (aj), z + r * std::sin (aj) });
        right[j] = project ({ x + h, y + r * std::cos (aj), z + r * std::sin (aj) });
    }

    const auto glintOutline = glint.withAlpha (0.45f);
    for (int j = 0; j < samples; ++j)
    {
        const float mu = angles[j] + kPi / (float) samples;
        const float cm = std::cos (mu), sm = std::sin (mu);
        // Skips rim facets turned away from the eye. The outward normal has no x part, so y and z
        // suffice. The tolerance of -0.1 R keeps facets just past the silhouette, since tooth
        // flanks tilt away from the radial direction used here.
        if ((eye.y - (y + R * cm)) * cm + (eye.z - (z + R * sm)) * sm < -0.1f * R)
            continue;
        // The first terms are fixed in space and lighten facets facing up and towards low z; the
        // sine term turns with phi and shades opposite flanks of a tooth differently, which makes
        // the rotation visible.
        auto fill = dark.interpolatedWith (light, std::clamp (0.52f + 0.34f * cm - 0.24f * sm + 0.22f * std::sin ((mu - phi) * (float) n), 0.0f, 1.0f));
        if (j % 2 == 0 && blur > 0.1f)
            fill = fill.interpolatedWith (glint, 0.22f * blur);
        const ProjPt quad[4] { left[j], right[j], right[j + 1], left[j + 1] };
        const bool outlined = selected && j % 4 == 0;
        pushPolyPts (quad, 4, fill, outlined ? glintOutline : kNone, outlined ? 0.45f : 0.0f, 0.0f);
    }

    // With the eye between the two face planes neither face can be seen, and only rim and hub are
    // drawn. Otherwise the face on the eye's side is built, and ring must be the outline of that
    // same side.
    const bool faceOutside = eye.x < x - h || eye.x > x + h;
    const float faceX = eye.x > x + h ? x + h : x - h;
    const ProjPt* ring = eye.x > x + h ? right : left;
    const bool copper = wheel >= 12 && wheel <= 42;
    if (faceOutside)
    {
        auto atRadius = [&] (float radius, float angle) { return project ({ faceX, y + radius * std::cos (angle), z + radius * std::sin (angle) }); };
        const auto sectorOutline = glint.withAlpha (0.35f);
        const float windows[3] { phi, phi + kTwoPi / 3.0f, phi + 2.0f * kTwoPi / 3.0f };
        for (int k = 0; k < m; ++k)
        {
            // Taken from k and not from angles[4 * k + 4], which is 0 in the last sector and would
            // put that sector's mid on the opposite side of the wheel.
            const float a0 = angles[4 * k], a1 = (float) (k + 1) / (float) m * kTwoPi;
            const float mid = 0.5f * (a0 + a1);
            // A sheen with two opposite bright lobes. It leaves out phi on purpose of effect: the
            // highlight stands still while the windows and teeth turn under it.
            const float s = 0.5f + 0.5f * std::cos (2.0f * (mid - 0.62f));
            const auto fill = s < 0.5f ? dark.interpolatedWith (body, 2.0f * s) : body.interpolatedWith (light, (s - 0.5f) * 1.45f);
            bool window = false;
            // The remainder folds the difference into plus or minus half a turn, so windows
            // crossing angle 0 are found and phi may grow past a full turn. For mid 6.2 and wa
            // 0.05 the raw difference is 6.15, but folded it is -0.13, inside the window.
            for (float wa : windows)
                window = window || std::abs (std::remainder (mid - wa, kTwoPi)) < 0.26f;
            // A window is painted, not cut out: the sector is split at 0.36 R and 0.56 R, and the
            // middle piece is filled with a darker colour. The outer polygon then starts at 0.56 R
            // instead of at the hub.
            const float hubR = window ? 0.56f * R : 0.22f * R;
            if (window)
            {
                const ProjPt inner[4] { atRadius (0.22f * R, a0), atRadius (0.36f * R, a0), atRadius (0.36f * R, a1), atRadius (0.22f * R, a1) };
                const ProjPt hole[4] { atRadius (0.36f * R, a0), atRadius (0.56f * R, a0), atRadius (0.56f * R, a1), atRadius (0.36f * R, a1) };
                pushPolyPts (inner, 4, fill, kNone, 0, 0);
                pushPolyPts (hole, 4, dark.darker (0.35f), kNone, 0, 0);
            }
            // Two inner corners followed by five outline samples. Neighbouring sectors share their
            // border sample, and the rim quads use the same projected points, so face and rim meet
            // exactly. The highest index, 4 * k + 4, equals samples in the last sector.
            const ProjPt poly[7] { atRadius (hubR, a1), atRadius (hubR, a0), ring[4 * k], ring[4 * k + 1], ring[4 * k + 2], ring[4 * k + 3], ring[4 * k + 4] };
            pushPolyPts (poly, 7, fill, selected ? sectorOutline : kNone, selected ? 0.45f : 0.0f, 0);

            if (copper)
            {
                // Lifted 0.018 off the face towards the eye so that the band does not lie in the
                // same plane as the sectors under it.
                const float bandX = eye.x > x + h ? faceX + 0.018f : faceX - 0.018f;
                auto band = [&] (float radius, float angle) { return project ({ bandX, y + radius * std::cos (angle), z + radius * std::sin (angle) }); };
                const ProjPt quad[4] { band (0.66f * R, a0), band (0.77f * R, a0), band (0.77f * R, a1), band (0.66f * R, a1) };
                pushPolyPts (quad, 4, Colour (0xffc96b33).interpolatedWith (Colour (0xffffba82), 0.65f * s), Colour (0xff7a3614), 0.35f, 0);
            }
        }
        if (copper)
        {
            const float outward = eye.x > x + h ? 1.0f : -1.0f;
            for (int r = 0; r < 4; ++r)
            {
                // Four studs a quarter turn apart that rotate with the wheel, centred on the band:
                // 0.715 R is midway between 0.66 R and 0.77 R. The min and max below keep the
                // lower x first whichever face is shown.
                const float angle = phi + (float) r * 0.5f * kPi;
                const float ry = y + 0.715f * R * std::cos (angle), rz = z + 0.715f * R * std::sin (angle);
                const float xa = faceX, xb = faceX + outward * 0.032f;
                pushCylinderX3D (std::min (xa, xb), std::max (xa, xb), ry, rz, 0.032f * R, 6, Colour (0xffffdf8e), Colour (0xff8a611c), 0.35f, true, 0, 0);
            }
        }
    }

    // Slightly wider than the 0.22 R where the sectors begin, so the hub covers their inner edge.
    pushCylinderX3D (x - h - 0.065f, x + h + 0.065f, y, z, 0.23f * R, 14, Colour (0xffd4a246), Colour (0xffffe298), selected ? 0.55f : 0.0f,
                     true, phi, 0);

    const auto centre = project ({ x, y, z });
    const auto top = project ({ x, y + R, z }), bottom = project ({ x, y - R, z });
    // Appends a pick circle after the entries already counted, and drops it once the list is full
    // or if the wheel's centre, top or bottom is not visible. The radius is half the projected
    // height, at least 10 pixels so that small wheels can still be hit; the depth is stored with
    // it.
    if (centre.visible && top.visible && bottom.visible && wheelPickCount <= 90 && wheelPickCount < wheelPicks.size())
        wheelPicks[wheelPickCount++] = { centre.x, centre.y,
                                         std::max (10.0f, 0.5f * juce::Point<float> (top.x, top.y).getDistanceFrom ({ bottom.x, bottom.y })),
                                         centre.depth, (std::int32_t) w };
}

void TonewheelGenerator3DView::paintCutawayPickupHud (juce::Graphics& g, int wheel, float x, float y, float tipZ, float rimZ)
{
    // Dimension line for the air gap: both ends are taken at the same height above the pole and
    // then raised 8 pixels on screen, with end ticks of 5 pixels either way.
    const auto A = project ({ x, y + 0.26f, rimZ }), B = project ({ x, y + 0.26f, tipZ });
    if (A.visible && B.visible && ! compactLayout)
    {
        g.setColour (Colour (0xffffd175));
        g.drawLine (A.x, A.y - 8.0f, B.x, B.y - 8.0f, 1.25f);
        g.drawLine (A.x, A.y - 13.0f, A.x, A.y - 3.0f, 1.15f);
        g.drawLine (B.x, B.y - 13.0f, B.x, B.y - 3.0f, 1.15f);
    }
    if (! pickupLegendRect.isEmpty())
    {
        drawFramedRoundedRect (g, pickupLegendRect, 3.5f, Colour (0xcc120e0a), Colour (0xffb58338), 0.9f);
        g.setColour (Colour (0xffffdfa0));
        g.setFont (hudFont);
        g.drawText (pickupLegendText, pickupLegendRect, juce::Justification::centred, true);
    }
    if (trimCardRect.getWidth() <= 0.0f || trimCardRect.getHeight() <= 0.0f)
        return;
    drawFramedRoundedRect (g, trimCardRect, 4.0f, Colour (0xd8140f0a),
                           pickupHovered || dragMode == 2 ? Colour (0xffffc45c) : Colour (0xff8a6332), 1.0f);
    if (! trimCardTitleRect.isEmpty())
    {
        g.setColour (Colour (0xffffdf9e));
        g.setFont (hudSmallFont);
        g.drawText (trimCardTitleText, trimCardTitleRect, juce::Justification::centred, true);
    }
    const auto& r = trimSliderRect;
    if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
        return;
    const float trim = state.wheelUserTrimDb[(std::size_t) std::clamp (wheel, 0, kNumWheels - 1)];
    g.setColour (Colour (0xff2b2016));
    g.fillRoundedRectangle (r, 2.5f);
    // Marks 0 dB. A third of the width matches the mapping below only while kTrimMaxDb is 6, since
    // (6 - 0) / 18 = 1/3; a change of that constant must be carried over here.
    const float zeroX = r.getX() + r.getWidth() / 3.0f;
    g.setColour (Colour (0x88f5e6c8));
    g.drawLine (zeroX, r.getY() - 2.0f, zeroX, r.getBottom() + 2.0f, 1.0f);
    // The scale runs backwards: the highest trim is at the left edge and 18 dB less at the right,
    // so moving right widens the gap, in line with poleTipZ.
    const float X = r.getX() + std::clamp ((generator::kTrimMaxDb - trim) / 18.0f, 0.0f, 1.0f) * r.getWidth();
    // The bar spans from the zero mark to the current value on either side. The minimum width
    // keeps a sliver visible at exactly 0 dB.
    const float barLeft = std::min (zeroX, X), barWidth = std::max (std::abs (X - zeroX), 1.5f);
    g.setColour (trim >= 0.0f ? Colour (0xffffaa3b) : Colour (0xff48cfc2));
    g.fillRect (barLeft, r.getY(), barWidth, r.getHeight());
    g.setColour (Colour (0xfffff4dc));
    g.fillRoundedRectangle (X - 4.5f, r.getY() - 2.5f, 9.0f, r.getHeight() + 5.0f, 2.8f);
}

void TonewheelGenerator3DView::paintPickupEmfScopeInset (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    if (bounds.getWidth() < 40.0f || bounds.getHeight() < 40.0f)
        return;
    drawFramedRoundedRect (g, bounds, 4.5f, Colour (0xe6100c08), Colour (0xff9c7034), 1.0f);
    if (! scopeTitleRect.isEmpty())
    {
        g.setColour (Colour (0xffffc266));
        g.setFont (scopeTitleFont);
        g.drawText (compactLayout ? juce::String ("EMF SCOPE") : scopeTitleText, scopeTitleRect, juce::Justification::centred, true);
    }

    const auto& plot = scopePlotRect;
    if (plot.getWidth() >= 20.0f && plot.getHeight() >= 16.0f)
    {
        const float L = plot.getX(), T = plot.getY(), W = plot.getWidth(), H = plot.getHeight();
        const float M = T + 0.5f * H;
        drawFramedRoundedRect (g, plot, 3.5f, Colour (0xee080f0c), Colour (0xff1a3b2b), 0.8f);
        g.setColour (Colour (0x263af59e));
        for (float gy : { M, M - 0.25f * H, M + 0.25f * H })
            g.drawLine (L + 3.0f, gy, L + W - 3.0f, gy, 1.0f);
        for (float f : { 0.25f, 0.5f, 0.75f })
            g.drawLine (L + f * W, T + 3.0f, L + f * W, T + H - 3.0f, 1.0f);
        g.setColour (Colour (0x553af59e));
        g.drawLine (L + 1.0f, M, L + 5.0f, M, 1.0f);
        g.drawLine (L + W - 5.0f, M, L + W - 1.0f, M, 1.0f);

        // A negative motorSpeed means that no speed is given, and the running flag then decides
        // between 0 and 1.
        const float v = state.motorSpeed >= 0.0f ? state.motorSpeed : (state.motorRunning ? 1.0f : 0.0f);
        // About one point per pixel, within 32 to 160. The lower limit also keeps the N - 1
        // divisor in both loops well away from zero.
        const int N = (int) std::clamp (W, 32.0f, 160.0f);
        scopePath.clear();
        const auto c = runFrameCount;
        if (v < 0.01f)
        {
            scopePath.startNewSubPath (L + 2.0f, M);
            for (int i = 1; i < N; ++i)
            {
                const float xi = L + 2.0f + (float) i / (float) (N - 1) * (W - 4.0f);
                // Repeatable noise for a stopped motor: the integer mix yields 0 to 15, scaled to
                // at most 0.4 pixels either side of the centre line. It depends only on the point
                // and the frame counter, so it flickers exactly when that counter advances.
                const float jitter = ((float) ((13u * (std::uint32_t) i + 7u * c) % 16u) / 15.0f - 0.5f) * 0.8f;
                scopePath.lineTo (xi, M + jitter);
            }
        }
        else
        {
            const int w = std::clamp ((int) selectedWheel, 0, kNumWheels - 1);
            const auto wi = (std::size_t) w;
            // Converts decibels to an amplitude factor, then limits it so the trace stays
            // readable: -6 dB gives 0.50, while +6 dB gives 2.0 and is held at 1.45.
            const float gain = std::pow (10.0f, state.wheelUserTrimDb[wi] / 20.0f);
            const float amp = 0.38f * H * std::clamp (gain, 0.25f, 1.45f);
            const float h2 = state.wheelUserH2Scale[wi], h3 = state.wheelUserH3Scale[wi], lk = state.leakageLevel;
            const bool twoTeeth = state.wheelTeeth[wi] <= 2;
            for (int i = 0; i < N; ++i)
            {
                const float xi = L + 2.0f + (float) i / (float) (N - 1) * (W - 4.0f);
                // Two full cycles across the plot whatever the wheel's real frequency; movement
                // comes from the scroll offset alone. The leading double also keeps i / (N - 1)
                // from becoming an integer division.
                const float th = (float) (2.0 * kTwoPi * i / (N - 1) + animation.scopeScroll);
                float e;
                // From wheel index 12 up, harmonic scales of 1 leave a pure sine and only
                // deviations add overtones. Below 12 the overtones are part of the waveform and
                // the scales multiply them. The leakage term uses 1.75 times the angle, so it does
                // not repeat from one cycle to the next.
                if (w >= 12)
                {
                    e = std::sin (th) + 0.24f * (h2 - 1.0f) * std::sin (2.0f * th) + 0.16f * (h3 - 1.0f) * std::sin (3.0f * th);
                    if (lk > 0.01f)
                        e += 0.09f * lk * std::sin (1.75f * th + 1.1f);
                }
                else if (! twoTeeth)
                {
                    e = 0.88f * std::sin (th) + 0.12f * h2 * std::sin (2.0f * th) + 0.06f * h3 * std::sin (3.0f * th);
                }
                else
                {
                    // The weights 0.76, 0.22 and 0.08 are those of the two-tooth outline in
                    // pushVolumetricTonewheelX3D. The second-harmonic scale has no effect on this
                    // shape.
                    e = 0.76f * std::sin (th) + 0.22f * h3 * std::sin (3.0f * th) + 0.08f * std::sin (5.0f * th);
                }
                const float yi = std::clamp (M - e * amp, T + 2.0f, T + H - 2.0f);
                if (i == 0)
                    scopePath.startNewSubPath (xi, yi);
                else
                    scopePath.lineTo (xi, yi);
            }
        }
        // The path is stroked twice, wide and faint first, then narrow and bright, to give the
        // trace a glow.
        g.setColour (Colour (0x333af59e));
        g.strokePath (scopePath, juce::PathStrokeType (3.0f));
        g.setColour (Colour (0xff57f8b0));
        g.strokePath (scopePath, juce::PathStrokeType (1.4f));
    }

    const auto& r = scopeReadoutRect;
    // The readout is left out unless its four equal lines get at least 8 pixels each, so it needs
    // a height of 32.
    if (r.isEmpty() || r.getHeight() / 4.0f < 8.0f)
        return;
    const float lineH = r.getHeight() / 4.0f;
    // Texts and colours are matched by index with the row, and rows 0 and 3 take the larger role
    // in the font choice below; reorder them together.
    const juce::String* texts[4] { &scopeWheelText, &scopeZoneText, &scopeOutputText, &scopeGapText };
    const std::uint32_t colours[4] { 0xffffd78a, 0xffb8d0e8, 0xffe8dcbe, 0xfff0b060 };
    for (int i = 0; i < 4; ++i)
    {
        g.setColour (Colour (colours[i]));
        g.setFont (i == 0 || i == 3 ? scopeReadoutFont : scopeSmallFont);
        g.drawText (*texts[i], juce::Rectangle<float> (r.getX(), r.getY() + (float) i * lineH, r.getWidth(), lineH), juce::Justification::centredLeft, true);
    }
}

void TonewheelGenerator3DView::paintCompartmentSlotSelector (juce::Graphics& g)
{
    const int c = std::clamp ((int) selectedCompartment, 0, generator::kCompartments - 1);
    g.setFont (slotFont);
    for (int i = 0; i < 4; ++i)
    {
        const auto& r = slotButtonRects[(std::size_t) i];
        if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
            continue;
        const int w = generator::wheelAtTerminal (generator::kSlotsPerCompartment * c + i);
        Colour fill, border, text;
        float borderWidth = 0.8f;
        // Testing w >= 0 first keeps an empty terminal from being highlighted when selectedWheel
        // is negative too. Empty slots still get a dimmed button with their label, so the row
        // keeps its four positions.
        if (w >= 0 && w == selectedWheel)
        {
            fill = Colour (0xff7a4614);
            border = Colour (0xffffbf59);
            borderWidth = 1.25f;
            text = Colour (0xfffff5dd);
        }
        else if (w >= 0)
        {
            const float a = state.wheelActivity[(std::size_t) w];
            fill = Colour (w == hoveredWheel ? 0xff382718 : 0xff1b140e);
            if (a > 0.05f)
                fill = fill.interpolatedWith (Colour (0xff1d4f4c), 0.55f * a);
            border = Colour (0xff6b4d2b);
            text = Colour (0xffdacab2);
        }
        else
        {
            fill = Colour (0xff1b140e);
            border = Colour (0xff3a322b);
            text = Colour (0xff7c7267);
        }
        drawFramedRoundedRect (g, r, 3.2f, fill, border, borderWidth);
        g.setColour (text);
        g.drawText (slotLabels[(std::size_t) i], r, juce::Justification::centred, true);
    }
}
} // namespace qrv::ui3d
