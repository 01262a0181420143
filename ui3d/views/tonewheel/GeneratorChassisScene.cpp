/*
 * Builds the chassis picture in world units, with x along the shafts, y up and z across the base
 * plate. A frame starts by emptying the pick counts; the emit step then sets the camera and pushes
 * the geometry, and the paint step lays the overlays over it. The scene is worked out afresh from
 * the deck state, the animation phases, the roof mode and the selected and hovered parts. The dots
 * and overlays receive the same first x and pitch as the geometry, which keeps them in line with
 * the compartments.
 */
#include "ui3d/views/tonewheel/TonewheelGenerator3DView.h"

#include <algorithm>
#include <cmath>

// CHASSIS mode: the whole generator on its base plate, run motor and coupling at the left, start motor
// at the right, the drive shaft with twelve gear pairs, 24 compartments with their wheels and pickups,
// the roof strips, harness, LC cans and capacitors. Refills the wheel and compartment pick lists.
namespace qrv::ui3d
{
namespace
{
using juce::Colour;

constexpr float kCompartmentPitch = 0.92f;
// Half of 24 pitches of 0.92 is 11.04, so the row of compartments is centred on x = 0.
constexpr float kFirstCompartmentX = -11.04f;
// The run motor, coupling, drive shaft and start motor all use this axis; moving one of them alone
// would break the line.
constexpr float kDriveY = -0.18f, kDriveZ = 0.82f;
constexpr float kShaftAY = 0.05f, kShaftAZ = -0.88f;
constexpr float kShaftBY = -0.26f, kShaftBZ = -0.02f;
constexpr std::array<float, 4> kSlotFracX { 0.19f, 0.34f, 0.66f, 0.81f };

float compartmentX (int c)
{
    return (float) c * kCompartmentPitch + kFirstCompartmentX;
}

Colour C (std::uint32_t argb)
{
    return Colour (argb);
}

} // namespace

void TonewheelGenerator3DView::setupChassisCamera()
{
    emitter.camera.setup (emitter.getStyle(), { 0.0f, 0.12f, 0.0f }, chassisCamera.yaw, chassisCamera.pitch, chassisCamera.zoom, viewportRect);
}

// Both scenes start alike: empty pick lists and a frame over the mode's 3D area, the mode's scene
// submitted by a band worker while the paint draws its panels.
void TonewheelGenerator3DView::startSceneFrame (juce::Graphics& g)
{
    // The scene appends to the pick lists, so without this reset the entries of earlier frames
    // would stay and the list would fill up.
    wheelPickCount = 0;
    compartmentPickCount = 0;
    zbuffer.startFrame (g, viewMode == 1 ? cutawaySceneRect : viewportRect, C (0xff191512), C (0xff08090c), sceneSubmission);
}

void TonewheelGenerator3DView::emitChassis24Frame()
{
    // The camera has to be set before the scene, because the pick rectangles and floor tints are
    // projected while it is being emitted.
    setupChassisCamera();
    emitChassisScene();
    layChassisDots (kFirstCompartmentX, kCompartmentPitch, 1.15f);
}

void TonewheelGenerator3DView::paintChassis24Mode (juce::Graphics& g)
{
    paintChassisOverlays (g, kFirstCompartmentX, kCompartmentPitch, 1.15f, 2.65f);
}

void TonewheelGenerator3DView::emitChassisScene()
{
    const float shaft = (float) state.shaftPhase;
    // A negative motor speed means that no speed is given; the running flag then stands in for it
    // as 1 or 0.
    const float speed = state.motorSpeed >= 0.0f ? state.motorSpeed : (state.motorRunning ? 1.0f : 0.0f);
    // The motor body trembles by up to 0.012 units while it is enabled but not locked and turns
    // below 15 % of full speed; otherwise the offset is exactly 0.
    const float shake = state.motorRunEnabled && ! state.motorLocked && speed < 0.15f ? (float) std::sin (animation.stallShake) * 0.012f : 0.0f;
    const float contact = std::clamp (state.motorStartContact, 0.0f, 1.0f);
    // Contact slides the pinion from x = 12.08 at rest to 11.65 when fully engaged, next to the
    // gear disk at 11.62.
    const float pinionX = 12.08f - 0.43f * contact;
    const float startAngle = (float) animation.startMotor;
    const bool xray = roofMode == 2;
    const float roofAlpha = xray ? 0.24f : 1.0f;
    // Roof parts take their colours through A, which replaces the alpha, so x-ray mode fades them
    // together to 0.24 while parts coloured with C stay solid.
    const auto A = [roofAlpha] (std::uint32_t argb) { return Colour (argb).withAlpha (roofAlpha); };
    const int look = capacitorLook (true);

    // Feet, base plate, walls.
    for (float fx : { -9.76f, -3.36f, 3.04f, 9.44f })
        for (float fz : { -2.41f, 2.09f })
            pushBox3D (fx, -2.22f, fz, fx + 0.32f, -1.55f, fz + 0.32f, C (0xff9da5b0), C (0xff676f7a), C (0xff4c535c), kNone, 0, 0);
    pushBox3D (-14.65f, -1.71f, -2.65f, 13.02f, -1.55f, 2.65f, C (0xff2b3036), C (0xff1d2126), C (0xff16191d), C (0xff454c56), 0.6f, 0);
    pushBox3D (-11.4f, -1.55f, -2.65f, 11.4f, 0.18f, -2.51f, C (0xff4c545f), C (0xff323840), C (0xff272c33), C (0xff616b78), 0.5f, 0);
    pushBox3D (-11.4f, -1.55f, 2.51f, 11.4f, 0.55f, 2.65f, C (0xff434a54), C (0xff2c3138), C (0xff22262c), C (0xff555e6a), 0.5f, 0);

    // Run motor and coupling.
    pushCylinderX3D (-14.65f, -13.65f, kDriveY, kDriveZ, 1.08f, 16, C (0xff7a8490), C (0xff4e5660), 0.4f, true, 0, 0);
    pushBox3D (-13.66f, -1.16f, -0.16f, -13.63f, 0.8f, 1.8f, C (0xff54240f), C (0xff361608), C (0xff240e04), kNone, 0, 0);
    pushCylinderX3D (-13.65f, -11.28f, kDriveY, kDriveZ, 0.095f, 8, C (0xffd8e0ec), kNone, 0, false, shaft, 0);
    pushBox3D (-13.6f, -1.55f, 0.17f, -12.52f, -0.74f, 1.47f, C (0xff76808c), C (0xff4c545e), C (0xff383e46), kNone, 0, 0);
    // The shake is added to the y values of the motor body and the parts fixed to it; the cradle
    // and shaft go without it, so the body moves against them.
    const float s = shake;
    pushBox3D (-13.56f, -0.76f + s, 0.24f, -12.56f, 0.44f + s, 1.4f, C (0xff363c44), C (0xff24282e), C (0xff1c1f24), C (0xff56606d), 0.65f, 0);
    for (float fx : { -13.325f, -13.075f, -12.825f })
        pushBox3D (fx, -0.77f + s, 0.23f, fx + 0.03f, 0.45f + s, 1.41f, C (0xff181b1f), C (0xff14161a), C (0xff101215), kNone, 0, 0);
    for (float fz : { 0.16f, 1.4f })
        pushBox3D (-13.52f, -0.62f + s, fz, -12.6f, 0.3f + s, fz + 0.08f, C (0xffb25a26), C (0xff823c14), C (0xff5e280b), kNone, 0, 0);
    pushBox3D (-13.28f, 0.44f + s, 0.58f, -12.84f, 0.74f + s, 1.06f, C (0xff98a2ad), C (0xff66707a), C (0xff485058), kNone, 0, 0);
    pushBox3D (-13.25f, 0.6f + s, 0.61f, -12.87f, 0.63f + s, 1.03f, C (0xffcda23e), C (0xffa67e26), C (0xff7a5914), kNone, 0, 0);
    pushCylinderX3D (-13.35f, -13.26f, 0.64f + s, 0.82f, 0.065f, 8, C (0xffd8b04a), C (0xff967528), 0.35f, true, 0, 0);
    // Only the upper end follows the shake, so this piece stretches slightly between the moving
    // body and the fixed coupling.
    pushBox3D (-13.1f, -0.06f, 0.78f, -13.02f, 0.6f + s, 0.86f, C (0xffeae6dc), C (0xffc4beaf), C (0xff9c9586), kNone, 0, 0);
    pushCylinderX3D (-12.48f, -11.8f, kDriveY, kDriveZ, 0.19f, 8, C (0xff9aa6b4), kNone, 0, true, 0, 0);
    for (float fx : { -12.38f, -11.9f })
        pushGearDiskX3D (fx, 0.065f, kDriveY, kDriveZ, 0.72f, 16, shaft, C (0xffbac4cf), C (0xff727d8a), 0);
    for (float fx : { -12.39f, -11.91f })
        for (int i = 0; i < 6; ++i)
        {
            // Six bolts 60 degrees apart, turned by the shaft angle so that they travel round with
            // the coupling disks.
            const float a = (float) i * juce::MathConstants<float>::pi / 3.0f + shaft;
            // The bolt centres circle the drive axis at radius 0.46; the small boxes themselves
            // stay upright and only their positions turn.
            const float by = kDriveY + 0.46f * std::sin (a), bz = kDriveZ + 0.46f * std::cos (a);
            pushBox3D (fx, by - 0.07f, bz - 0.07f, fx + 0.02f, by + 0.07f, bz + 0.07f, C (0xff242a32), C (0xff181c22), C (0xff12151a), kNone, 0, 0);
        }
    pushHelicalSpringX3D (-11.8f, -11.32f, kDriveY, kDriveZ, 0.19f, 0.042f, 5.0f, shaft, C (0xffc8d4e3));
    pushCylinderX3D (-11.32f, -11.22f, kDriveY, kDriveZ, 0.14f, 8, C (0xffa6b2be), C (0xff6e7884), 0.25f, true, 0, 0);
    pushBox3D (-14.25f, -1.55f, 1.7f, -12.35f, -0.87f, 2.45f, C (0xff7b8490), C (0xff545c66), C (0xff404750), kNone, 0, 0);
    pushCylinderX3D (-14.05f, -12.5f, -0.83f, 2.08f, 0.08f, 6, C (0xff25282c), C (0xff181a1d), 0.2f, true, 0, 0);

    // Start motor with its sliding pinion.
    pushGearDiskX3D (11.62f, 0.09f, kDriveY, kDriveZ, 0.56f, 16, shaft, C (0xffe2ab46), C (0xff986c20), 0);
    pushCylinderX3D (11.64f, 12.32f, kDriveY, kDriveZ, 0.075f, 8, C (0xffc2cddb), kNone, 0, true, startAngle, 0);
    // The spring's left end follows the pinion while its right end stays at the motor, so its
    // length grows from 0.14 at rest to 0.57 at full contact.
    pushHelicalSpringX3D (pinionX + 0.08f, 12.3f, kDriveY, kDriveZ, 0.14f, 0.032f, 4.5f, startAngle, C (0xffabb6c4));
    // The pinion brightens once contact passes one half, although its position follows the contact
    // continuously.
    pushGearDiskX3D (pinionX, 0.08f, kDriveY, kDriveZ, 0.36f, 12, startAngle, contact > 0.5f ? C (0xffffe38a) : C (0xffc89a42),
                     C (0xff8c601c), 0);
    const auto startBase = state.motorStartHeld ? C (0xff4a3a30) : C (0xff32373f);
    pushBox3D (12.32f, -1.02f, 0.15f, 12.98f, 0.62f, 1.35f, startBase, startBase.darker (0.3f), startBase.brighter (0.15f),
               state.motorStartHeld ? C (0xffff9d42) : C (0xff6b7582), state.motorStartHeld ? 0.9f : 0.5f, 0);
    pushCylinderX3D (12.36f, 12.92f, kDriveY, kDriveZ, 0.42f, 10, C (0xffa85d32), C (0xffcc7d4e), 0.35f, true, 0.2f * startAngle, 0);

    // Compartment walls.
    for (int i = 0; i <= generator::kCompartments; ++i)
    {
        // There is one wall more than there are compartments. Walls c and c + 1 enclose
        // compartment c, so selecting compartment 5 lights walls 5 and 6.
        const float xi = compartmentX (i);
        const bool selected = i == selectedCompartment || i == selectedCompartment + 1;
        const auto top = selected ? C (0xffd69e49) : C (0xff505864);
        pushBox3D (xi - 0.032f, -1.55f, -2.51f, xi + 0.032f, 0.99f, 2.51f, top, selected ? C (0xff8a5d22) : C (0xff2e343d), top.brighter (0.12f),
                   kNone, 0, 0);
    }

    // Floors and compartment picks.
    for (int c = 0; c < generator::kCompartments; ++c)
    {
        const float x0 = compartmentX (c);
        // The compartment takes the activity of its loudest wheel, not a sum, so several quiet
        // wheels do not add up to a bright floor.
        float a = 0.0f;
        for (int k = 0; k < generator::kSlotsPerCompartment; ++k)
        {
            // Compartment c owns the terminals from 4c to 4c + 3; a negative result marks a
            // terminal without a wheel.
            const int w = generator::wheelAtTerminal (generator::kSlotsPerCompartment * c + k);
            if (w >= 0)
                a = std::max (a, state.wheelActivity[(std::size_t) w]);
        }
        if (c == selectedCompartment || c == hoveredCompartment || a > 0.02f)
        {
            // The tint lies at y = -1.52, just above the base plate's top at -1.55, and is inset
            // from the walls by about their thickness.
            const ProjPt floor[4] { project ({ x0 + 0.04f, -1.52f, -2.49f }), project ({ x0 + 0.88f, -1.52f, -2.49f }),
                                    project ({ x0 + 0.88f, -1.52f, 2.49f }), project ({ x0 + 0.04f, -1.52f, 2.49f }) };
            // Selection wins over hover, and hover over activity, so a floor carries one tint at a
            // time. Activity 0.5 alone gives an alpha of 0.14.
            if (c == selectedCompartment)
                pushPolyPts (floor, 4, C (0x66ffb347), C (0xffffc66b), 1.1f, -0.006f);
            else if (c == hoveredCompartment)
                pushPolyPts (floor, 4, C (0x40ffd280), kNone, 0, -0.006f);
            else
                pushPolyPts (floor, 4, C (0xff38e4d8).withAlpha (0.28f * a), kNone, 0, -0.006f);
        }
        // The pick area is the compartment's outline at y = 0.35, wider in z than the floor tint,
        // and it is projected whether or not the floor is tinted.
        const ProjPt top[4] { project ({ x0, 0.35f, -2.65f }), project ({ x0 + 0.92f, 0.35f, -2.65f }),
                              project ({ x0 + 0.92f, 0.35f, 2.65f }), project ({ x0, 0.35f, 2.65f }) };
        // A compartment with any corner out of view gets no pick, since a rectangle around the
        // remaining corners would be wrong; a full list drops further entries.
        if (top[0].visible && top[1].visible && top[2].visible && top[3].visible && compartmentPickCount < compartmentPicks.size())
        {
            float minX = top[0].x, maxX = top[0].x, minY = top[0].y, maxY = top[0].y, depth = 0.0f;
            for (const auto& p : top)
            {
                minX = std::min (minX, p.x);
                maxX = std::max (maxX, p.x);
                minY = std::min (minY, p.y);
                maxY = std::max (maxY, p.y);
                // Four quarters make the mean corner depth.
                depth += 0.25f * p.depth;
            }
            auto& pick = compartmentPicks[compartmentPickCount++];
            // Minimum sizes keep a compartment seen nearly edge-on large enough to hit; the extra
            // width goes to the right and the extra height downwards.
            const float w = std::max (maxX - minX, 6.0f), h = std::max (maxY - minY, 10.0f);
            pick.bounds = { minX, minY, w, h };
            pick.depth = depth;
            // Entries can be skipped above, so the position in the list does not tell the
            // compartment; it has to be stored.
            pick.compartment = c;
        }
    }

    // Shaft segments and gear pairs.
    for (int c = 0; c < generator::kCompartments; ++c)
    {
        const float x0 = compartmentX (c), x1 = x0 + kCompartmentPitch;
        // The drive shaft receives the shaft angle; the two wheel shafts below are drawn at a
        // fixed angle, and their motion shows in the gears and wheels.
        pushCylinderX3D (x0, x1, kDriveY, kDriveZ, 0.095f, 8, C (0xffd5dde8), kNone, 0, false, shaft, 0);
        pushCylinderX3D (x0, x1, kShaftAY, kShaftAZ, 0.065f, 6, C (0xffb8c2cf), kNone, 0, false, 0, 0);
        pushCylinderX3D (x0, x1, kShaftBY, kShaftBZ, 0.065f, 6, C (0xffaeb8c6), kNone, 0, false, 0, 0);
    }
    for (int gp = 0; gp < generator::kGearPairs; ++gp)
    {
        // Pair gp serves compartments 2gp and 2gp + 1. Its two drive gears sit 0.14 either side of
        // the wall between them; pair 0 straddles the wall at x = -10.12.
        const float xw = compartmentX (2 * gp + 1);
        // The ratio is found by way of the pitch class at this physical position, because the
        // pairs' order along the shaft need not be the order of the ratio table.
        const float r = kGearRatios[kPhysicalGearPitchClass[(std::size_t) gp]];
        // The offset of 0.4 rad per pair keeps the gears along the shaft from showing their teeth
        // at identical angles.
        const float drivePhase = shaft + 0.4f * (float) gp;
        pushGearDiskX3D (xw - 0.14f, 0.065f, kDriveY, kDriveZ, 0.44f, 12, drivePhase, C (0xffe8ba54), C (0xffb88628), 0);
        pushGearDiskX3D (xw + 0.14f, 0.065f, kDriveY, kDriveZ, 0.44f, 12, drivePhase + 0.2f, C (0xffe8ba54), C (0xffb88628), 0);
        // Meshing gears turn in opposite directions, hence the minus sign; the ratio scales the
        // speed.
        const float driven = -r * shaft;
        // The driven gear of the even compartment sits on shaft B and that of the odd one on shaft
        // A, each in the middle of its compartment (0.46 is half the pitch).
        pushGearDiskX3D (compartmentX (2 * gp) + 0.46f, 0.048f, kShaftBY, kShaftBZ, 0.46f, 12, driven, C (0xff8a431f), C (0xff5e2b11), 0);
        pushGearDiskX3D (compartmentX (2 * gp + 1) + 0.46f, 0.048f, kShaftAY, kShaftAZ, 0.46f, 12, driven + 0.3f, C (0xff8a431f),
                         C (0xff5e2b11), 0);
    }

    if (! xray)
    {
        // In x-ray mode this bar and its two fittings are left out altogether instead of being
        // faded like the roof strips.
        pushBox3D (-11.2f, 0.72f, -0.16f, 11.2f, 0.86f, 0.16f, C (0xffaeb7c2), C (0xff6e7782), C (0xff555d66), kNone, 0, 0);
        for (float bx : { -5.5f, 5.5f })
            pushCylinderZ3D (bx, 1.08f, -0.16f, 0.16f, 0.18f, 8, C (0xffe8ba5a), C (0xffffdf96), C (0xff825d1a), 0.5f, 0);
    }

    // Wheels, pickups and leakage ribbons.
    for (int c = 0; c < generator::kCompartments; ++c)
    {
        const float x0 = compartmentX (c);
        for (int k = 0; k < generator::kSlotsPerCompartment; ++k)
        {
            // Slot 0 of compartment 0 lands at -11.04 + 0.92 * 0.19, about -10.87.
            const float x = x0 + kCompartmentPitch * kSlotFracX[(std::size_t) k];
            // Slots alternate between the shafts: 0 and 2 sit on B, 1 and 3 on A. Neighbouring
            // wheels can overlap in side view because their x positions differ.
            const bool onA = (k % 2) == 1;
            const float y = onA ? kShaftAY : kShaftBY, z = onA ? kShaftAZ : kShaftBZ;
            const int w = generator::wheelAtTerminal (generator::kSlotsPerCompartment * c + k);
            if (w < 0)
            {
                // A terminal without a wheel gets a plain disk and no pickup; leaving the loop
                // body here also keeps the negative index away from the wheel arrays below.
                pushCylinderX3D (x - 0.024f, x + 0.024f, y, z, 0.68f, 14, C (0xff8a96a6), kNone, 0, true, shaft, 0);
                continue;
            }
            const auto wi = (std::size_t) w;
            // The start angle varies with w % 12, so wheels with equal rotation phases do not look
            // aligned.
            pushChassisWheelDiskX3D (w, x, y, z, 0.68f, 0.028f, (float) (w % 12) * 0.48f + state.wheelRotationPhase[wi], w == selectedWheel,
                                     w == hoveredWheel);
            const float activity = state.wheelActivity[wi];
            // Trim becomes pickup distance: 0 at the maximum trim, 1 at 18 dB or more below it.
            const float u = std::clamp ((generator::kTrimMaxDb - state.wheelUserTrimDb[wi]) / 18.0f, 0.0f, 1.0f);
            // The rod tip stands 0.035 clear of the 0.68 wheel radius at full trim and 0.255 clear
            // at the lowest, so a quieter setting shows a wider gap.
            const float tip = z - 0.715f - 0.22f * u;
            const auto rod = activity > 0.05f || w == selectedWheel ? C (0xffdce6f2) : C (0xff8a95a5);
            // The outer end moves back by at most 0.14 while the tip moves by 0.22, so the rod
            // also gets a little shorter as it withdraws.
            pushCylinderZ3D (x, y, -2.99f - 0.14f * u, tip, 0.036f, 6, rod, rod.brighter (0.2f), kNone, 0, 0);
            // The coil is placed relative to the tip and so follows the trim; above activity 0.05
            // it blends towards yellow, reaching 65 % at activity 1.
            const auto coil = activity > 0.05f ? C (0xffd6763a).interpolatedWith (C (0xffffc466), 0.65f * activity) : C (0xffa85828);
            pushCylinderZ3D (x, y, tip - 0.34f, tip - 0.08f, 0.082f, 6, coil, coil.darker (0.2f), kNone, 0, 0);
        }
        // Each ribbon crosses the wall to the next compartment, so the last compartment has none.
        if (c < generator::kCompartments - 1 && state.leakageLevel > 0.04f)
        {
            const float leak = state.leakageLevel;
            const float xw = x0 + kCompartmentPitch;
            // The phase shift of 0.7 rad per compartment makes the wobble run along the row; the
            // two ends move in opposite directions.
            const float q = (float) std::sin (animation.ribbonShimmer + 0.7 * c) * 0.08f * leak;
            // The lower limit keeps faint ribbons visible: leak 0.05 would give an alpha of 0.026
            // but is raised to 0.06.
            const auto colour = C (0xff48e5d6).interpolatedWith (C (0xffffb84d), 0.38f).withAlpha (std::clamp (0.52f * leak, 0.06f, 0.52f));
            pushWireRibbon3D ({ xw - 0.22f, 0.05f + q, -1.5f }, { xw + 0.22f, -0.26f - q, -0.64f }, 0.015f + 0.014f * leak, colour, -0.03f);
        }
    }

    // Roof strips with their terminals.
    for (int s4 = 0; s4 < kNumBakeliteStrips; ++s4)
    {
        // A strip covers six compartments (5.52 units) and is 5.4 long, which leaves a gap of 0.12
        // to the next one.
        const float xs = compartmentX (6 * s4) + 0.06f, xe = xs + 5.4f;
        pushBox3D (xs - 0.02f, 1.07f, 1.66f, xe + 0.02f, 1.13f, 2.38f, A (0xffb2bac4), A (0xff767f8a), A (0xff545c66), kNone, 0, 0);
        for (int j = 0; j < 6; ++j)
        {
            const float cx = xs + 0.46f + 0.92f * (float) j;
            pushBox3D (cx - 0.045f, 1.085f, 2.35f, cx + 0.045f, 1.115f, 2.41f, A (0xffd6dde6), A (0xff9aa5b4), A (0xff6f7a87), kNone, 0, 0);
        }
        pushBox3D (xs, 1.13f, 1.7f, xe, 1.2f, 2.34f, A (0xff5c2612), A (0xff3b1609), A (0xff280e05), A (0xff743318), 0.55f, 0);
        pushBox3D (xs + 0.02f, 1.205f, 1.74f, xe - 0.02f, 1.27f, 2.3f, A (0xff763419), A (0xff4c1f0d), A (0xff341408), A (0xff904120), 0.6f, 0);
        for (int t = 0; t < kTerminalsPerStrip; ++t)
        {
            // A step of 0.225 puts 24 terminals on the 5.4 strip, four for each compartment it
            // covers.
            const float tx = xs + ((float) t + 0.5f) * 0.225f;
            // Terminal numbers count wheels from 1, while the state arrays count from 0. A number
            // outside the range gives -1, and the terminal is drawn neither lit nor selected.
            const int number = kTessiverTerminals[(std::size_t) (kTerminalsPerStrip * s4 + t)];
            const int w = number >= 1 && number <= kNumWheels ? number - 1 : -1;
            const bool lit = w >= 0 && state.wheelActivity[(std::size_t) w] > 0.05f;
            const bool selected = w >= 0 && w == selectedWheel;
            pushBox3D (tx - 0.038f, 1.272f, 2.0f, tx + 0.038f, 1.286f, 2.04f,
                       A (selected ? 0xffffdf94 : (lit ? 0xff68fced : 0xffd8dfe8)), A (0xff9aa6b6), A (0xff6c7886), kNone, 0, 0);
            // Even and odd lugs lie on opposite sides of z = 2.02, with the even ones slightly
            // higher, so that neighbours read as two staggered rows.
            const bool even = t % 2 == 0;
            const float yb = even ? 1.294f : 1.288f, za = even ? 1.88f : 2.02f, zb = even ? 2.02f : 2.16f;
            pushBox3D (tx - 0.034f, yb, za, tx + 0.034f, yb + 0.016f, zb, A (selected ? 0xffffcf66 : (lit ? 0xff48f0df : 0xffe2e8f0)),
                       A (0xffa6b2c0), A (0xff768290), kNone, 0, 0);
            const float zt = even ? 1.93f : 2.11f;
            // Being lit takes precedence here; otherwise the joints of terminals 1 to 12 are
            // copper-coloured. Selection does not change this part.
            pushBox3D (tx - 0.024f, yb + 0.016f, zt - 0.024f, tx + 0.024f, yb + 0.03f, zt + 0.024f,
                       A (lit ? 0xff7efff2 : (number >= 1 && number <= 12 ? 0xffe69854 : 0xffccd4e0)), A (0xffb29654), A (0xff7a6230), kNone, 0, 0);
            // The short wires run outwards to the nearer harness cable: even ones towards z =
            // 1.76, odd ones towards z = 2.3.
            if (even)
                pushBox3D (tx - 0.012f, 1.294f, 1.78f, tx + 0.012f, 1.308f, 1.88f, A (0xff201f1e), A (0xff141312), A (0xff0c0b0a), kNone, 0, 0);
            else
                pushBox3D (tx - 0.012f, 1.276f, 2.16f, tx + 0.012f, 1.29f, 2.26f, A (0xff201f1e), A (0xff141312), A (0xff0c0b0a), kNone, 0, 0);
        }
    }

    // Harness: two laced cables along the strips.
    pushCylinderX3D (-11.25f, 11.25f, 1.31f, 1.76f, 0.092f, 8, A (0xff1e1d1c), A (0xff121110), 0.25f, true, 0, 0);
    pushCylinderX3D (-11.25f, 11.25f, 1.258f, 2.3f, 0.092f, 8, A (0xff1c1b1a), A (0xff100f0e), 0.25f, true, 0, 0);
    for (int j = 0; j < 48; ++j)
    {
        const float x = -11.0f + 0.46f * (float) j;
        if (x > 11.0f)
            break;
        // The ties have a radius of 0.108 against the cable's 0.092, so they stand out as rings.
        pushCylinderX3D (x - 0.018f, x + 0.018f, 1.31f, 1.76f, 0.108f, 8, A (0xffd8b884), A (0xff9c7c4c), 0.2f, true, 0, 0);
        pushCylinderX3D (x - 0.018f, x + 0.018f, 1.258f, 2.3f, 0.108f, 8, A (0xffd8b884), A (0xff9c7c4c), 0.2f, true, 0, 0);
    }

    // The closed cover ends at z = 1.72 and leaves the terminal lugs, which start at 1.88, in
    // view.
    if (roofMode == 1)
        pushBox3D (-11.32f, 1.09f, -1.95f, 11.32f, 1.19f, 1.72f, C (0xff4a2b16), C (0xff331c0d), C (0xff261409), C (0xff7d4b28), 0.5f, 0);

    // LC cans and capacitors of wheels 44..91, placed from each wheel's terminal position.
    std::array<int, generator::kCompartments> capacitorsPlaced {};
    // Counted in a pass of its own, because the width of a compartment's first capacitor already
    // depends on how many will share its row.
    std::array<int, generator::kCompartments> capacitorWheels {};
    for (int w = 48; w < kNumWheels; ++w)
    {
        const int p = wheelPosition[(std::size_t) w];
        // Positions count from 1: position 10 gives b = 9, which is compartment 2, slot 1. Zero or
        // negative positions fall to the first terminal and too large ones to the last.
        const int b = p <= 0 ? 0 : std::min (p, generator::kTerminals) - 1;
        ++capacitorWheels[(std::size_t) (b / 4)];
    }
    for (int w = 43; w < kNumWheels; ++w)
    {
        const int p = wheelPosition[(std::size_t) w];
        const int b = p <= 0 ? 0 : std::min (p, generator::kTerminals) - 1;
        const int cc = b / 4, slot = b % 4;
        const float xc = compartmentX (cc);
        const bool highlighted = w == selectedWheel || cc == selectedCompartment;
        // Even wheel indices put the can in the right part of the compartment and odd ones in the
        // left; the slot's parity then staggers it in z.
        const float canX = xc + 0.92f * (w % 2 == 0 ? 0.72f : 0.28f);
        const float canZ = roofMode == 1 ? 0.95f + 0.42f * (float) (slot % 2) : 1.22f + 0.26f * (float) (slot % 2);
        pushLcTransformerCan3D (canX, 1.19f, canZ, 0.15f, w < 48 ? 0.34f : 0.42f, 0.16f, roofAlpha, highlighted);
        // Wheels with indices 43 to 47 have a can but no capacitor, which is why the counting pass
        // starts at 48.
        if (w < 48)
            continue;

        // k is the capacitor's order within its compartment, in rising wheel index, and decides
        // its row and place below.
        const int k = capacitorsPlaced[(std::size_t) cc]++;
        const float radius = w < 54 ? 0.115f : 0.092f;
        float x0, x1, cy, cz;
        if (roofMode == 1)
        {
            // With the cover on, the capacitors span the compartment in rows at z = -1.45, -0.53
            // and 0.39.
            const int r = k % 3;
            x0 = xc + 0.1f;
            x1 = xc + 0.82f;
            cy = r == 1 ? 1.35f : 1.32f;
            cz = -1.45f + 0.92f * (float) r;
        }
        else
        {
            // Without the cover there are two rows, the second higher and further out; even k
            // fills the first and odd k the second.
            const int r = k % 2;
            cy = 1.37f + 0.16f * (float) r;
            cz = 0.62f + 0.26f * (float) r;
            int n = capacitorWheels[(std::size_t) cc];
            if (n < 2)
                n = 1;
            // m / 2 rounded up is the number of places in row r. With three capacitors, row 0 gets
            // two places and row 1 gets one.
            const int m = n - r;
            const int q = std::max (1, (m + 1) / 2);
            const int j = k / 2;
            const float place = 0.68f / (float) q;
            // Two in a row leave 0.06 between them: with n = 3, k = 0 spans 0.12 to 0.43 and k = 2
            // spans 0.49 to 0.80, while k = 1 has its row to itself from 0.12 to 0.80.
            x0 = xc + 0.12f + (float) j * place + (k >= 2 ? 0.03f : 0.0f);
            x1 = xc + 0.12f + (float) (j + 1) * place - (k < 2 && m >= 3 ? 0.03f : 0.0f);
        }
        // The last two points tie the capacitor to its own can and to the centre of its slot, a
        // quarter of the pitch (0.23) wide.
        pushAxialEraCapacitor3D (x0, x1, cy, cz, radius, look, roofAlpha, highlighted, { canX, 1.442f, canZ },
                                 { xc + ((float) slot + 0.5f) * 0.23f, 1.29f, 1.92f }, ! xray);
    }
}
} // namespace qrv::ui3d
