/*
 * Builds the drive train for one frame along a common axis and derives its motion from three
 * values set at the top: the gear angle, the shaft angle with its tremor, and the height of the
 * motor body. Parts that turn with the shaft use phi, parts fixed to the motor body are placed
 * relative to m, and the gear has an angle of its own. The hum enters through phi, m and the glow,
 * so with humLevel at zero the motor is steady. advanceSimulation supplies the phases beforehand.
 */
#include "ui3d/views/scanner/ScannerPreamp3DView.h"

#include <algorithm>
#include <cmath>

#include "ui3d/views/scanner/ScannerSceneMath.h"

// The synchronous run motor on its pedestal, the main shaft with its disc coupling, worm and
// collar, the Bakelite scanner gear with its coupling springs, and the starter hum glow. The gear
// turns with the scanner rotor; everything keyed to the motor shaft turns with the shaft angle.
namespace qrv::ui3d
{
namespace
{
using C = juce::Colour;
using namespace ScannerSceneMath;
} // namespace

void ScannerPreamp3DView::buildSyncRunMotorAndShaft()
{
    // Fixes the sweep at a complete turn, so the calls below give just the span, centre, radius
    // and look of each cylinder.
    const auto full = [this] (float x0, float x1, float y, float z, float r, int segs, C side, C cap, C edge, float spec, bool low, bool high) {
        pushCylinderX3D (x0, x1, y, z, r, segs, side, cap, edge, spec, low, high, 0.0f, kTwoPi, 0.018f, 0.0f);
    };

    // rotorPhase counts turns and needs the factor, whereas shaftAngle is already in radians.
    const auto gearAngle = kTwoPi * rotorPhase;
    // At full hum the shaft trembles by up to 0.11 radians, about 6 degrees, either way.
    const auto phi = shaftAngle + 0.11f * humLevel * std::sin (humPhase);
    // The body shakes at twice the hum frequency, between -0.105 and -0.085 at full level.
    const auto m = -0.095f + 0.01f * humLevel * std::sin (2.0f * humPhase);

    full (-1.205f, 1.86f, kAxisY, kAxisZ, 0.036f, 10, C (0xFFCFD7E0), C (0xFFEDF2F7), C (0xFF525A64), 0.72f, false, true);
    full (0.436f, 0.506f, kAxisY, kAxisZ, 0.088f, 10, C (0xFFCAA048), C (0xFFE4BE68), C (0xFF523C16), 0.62f, true, true);
    full (0.448f, 0.494f, kAxisY, kAxisZ, 0.232f, 20, C (0xFF6E3418), C (0xFF884422), C (0xFF321508), 0.36f, true, true);
    // Twenty teeth, 18 degrees apart, lie at radius 0.236, just outside the wheel's 0.232. They
    // make the rotation visible on an otherwise even disc.
    for (int i = 0; i < 20; ++i)
    {
        const auto a = gearAngle + (float) i * kPi / 10.0f;
        pushLine3D (axisPoint (0.452f, 0.236f, a), axisPoint (0.49f, 0.236f, a), C (0xFF9E542E), 0.013f, true, 0.0f);
    }
    for (int j = 0; j < 4; ++j)
    {
        // The offset of 0.26 is half the 0.52 opening, so each slot is centred on its quarter
        // turn.
        const auto a = gearAngle + (float) j * kPi / 2.0f - 0.26f;
        pushLine3D (axisPoint (0.499f, 0.155f, a), axisPoint (0.499f, 0.155f, a + 0.52f), C (0xFF261006), 0.022f, true, 0.0f);
    }
    for (int j = 0; j < 4; ++j)
    {
        const auto a = gearAngle + (float) j * kPi / 2.0f - 0.26f;
        // The radii alternate between 0.147 and 0.163, so four strokes form a zigzag coil. Their
        // angles run from 0.05 to 0.45 and so stay inside the 0.52 slot, and x is a little further
        // out than the slot so that the spring lies in front of it.
        const float r0[] = { 0.147f, 0.163f, 0.147f, 0.163f };
        const float r1[] = { 0.163f, 0.147f, 0.163f, 0.147f };
        const float a0[] = { 0.05f, 0.155f, 0.26f, 0.365f };
        const float a1[] = { 0.135f, 0.24f, 0.345f, 0.45f };
        for (int s = 0; s < 4; ++s)
            pushLine3D (axisPoint (0.503f, r0[s], a + a0[s]), axisPoint (0.503f, r1[s], a + a1[s]), C (0xFFE8B85C), 0.009f, true, 0.0f);
    }
    addTag3D (6, { 0.472f, 0.205f, 0.04f }, C (0xFFF0C888));

    // At radius 0.042 this stands just off the 0.036 shaft and shows its rotation, which a smooth
    // cylinder would hide.
    pushLine3D (axisPoint (0.515f, 0.042f, phi), axisPoint (0.605f, 0.042f, phi), C (0xFF323840), 0.009f, true, -0.002f);

    const C housing (0xFF858E98), endPlate (0xFF76808A), edge (0xFF424A52);
    pushBox3D ({ -0.775f, m, -0.02f }, { 0.018f, 0.255f, 0.235f }, endPlate, edge, 0.38f, false, 0.0f);
    // The foot stays at -0.537 while the top follows the motor, so the pedestal stretches with the
    // shaking and no gap opens. At rest, m = -0.095 puts the top at -0.3, the centre at -0.4185
    // and the half height at 0.1185.
    pushBox3D ({ -0.42f, (m - 0.205f - 0.537f) * 0.5f, -0.02f }, { 0.27f, std::max ((m - 0.205f + 0.537f) * 0.5f, 0.02f), 0.175f },
               C (0xFF52606D), C (0xFF343E47), 0.32f, false, 0.0f);
    // From here on the motor's parts are placed relative to m, so they shake as one body. A new
    // part with a fixed height would come apart from the rest during a stall.
    pushBox3D ({ -0.42f, m + 0.055f, -0.045f }, { 0.335f, 0.155f, 0.17f }, housing, edge, 0.44f, false, 0.0f);
    pushBox3D ({ -0.42f, m - 0.145f, -0.075f }, { 0.335f, 0.045f, 0.14f }, housing.darker (0.08f), edge, 0.38f, false, 0.0f);
    pushBox3D ({ -0.42f, m + 0.13f, 0.152f }, { 0.335f, 0.08f, 0.026f }, housing.brighter (0.05f), edge, 0.46f, false, 0.0f);
    pushBox3D ({ -0.19f, m - 0.02f, 0.164f }, { 0.105f, 0.15f, 0.032f }, housing, edge, 0.48f, false, 0.0f);
    pushBox3D ({ -0.18f, m + 0.01f, 0.204f }, { 0.024f, 0.024f, 0.008f }, C (0xFFD2DBE4), C (0xFF525A64), 0.62f, false, 0.0f);
    pushBox3D ({ -0.055f, m + 0.01f, -0.02f }, { 0.03f, 0.225f, 0.175f }, endPlate.brighter (0.06f), edge, 0.46f, false, 0.0f);
    full (-0.024f, 0.012f, m, -0.02f, 0.082f, 10, C (0xFF9AA4AE), C (0xFFBAC4CE), edge, 0.56f, false, true);
    full (-0.024f, -0.014f, m + 0.155f, 0.095f, 0.02f, 8, C (0xFFCDD6E0), C (0xFFE8EFF6), edge, 0.6f, false, true);
    for (auto x : { -0.63f, -0.505f, -0.38f })
    {
        pushBox3D ({ x, m + 0.015f, 0.11f }, { 0.044f, 0.032f, 0.028f }, C (0xFFBE652B), C (0xFF5E2D10), 0.48f, false, 0.0f);
        pushBox3D ({ x, m - 0.115f, 0.11f }, { 0.044f, 0.03f, 0.028f }, C (0xFFA85622), C (0xFF52260C), 0.44f, false, 0.0f);
    }
    // Six spokes, 60 degrees apart, turn with phi; passing m as well centres them on the shaking
    // motor body.
    for (int k = 0; k < 6; ++k)
    {
        const auto a = phi + (float) k * kPi / 3.0f;
        pushLine3D (axisPoint (-0.5f, 0.044f, a, m), axisPoint (-0.5f, 0.128f, a, m), C (0xFFB8C2CE), 0.02f, true, 0.0f);
    }
    for (auto x : { -0.505f, -0.375f })
        pushVerticalCylinder3D ({ x, m + 0.21f, -0.005f }, 0.022f, 0.036f, 8, C (0xFFB4BEC8), C (0xFFCDD6E0), kNone, 0.55f, true, 0.0f);
    pushBox3D ({ -0.44f, m + 0.295f, -0.005f }, { 0.145f, 0.052f, 0.095f }, C (0xFFB2BCC6), C (0xFF525B65), 0.54f, true, 0.0f);
    pushBox3D ({ -0.44f, m + 0.279f, -0.005f }, { 0.129f, 0.022f, 0.079f }, C (0xFF6E581E), C (0xFF987A2C), 0.58f, false, 0.0f);
    full (-0.623f, -0.589f, m + 0.29f, 0.02f, 0.013f, 6, C (0xFFC2783E), C (0xFFDCA06A), kNone, 0.58f, true, false);
    full (-0.291f, -0.253f, m + 0.29f, 0.03f, 0.013f, 6, C (0xFFC2783E), C (0xFFDCA06A), kNone, 0.58f, false, true);
    // Both ends of each lead include m, which keeps it attached while the motor shakes.
    pushLine3D ({ -0.619f, m + 0.29f, 0.02f }, { -0.795f, m + 0.075f, 0.015f }, C (0xFFEDE7D8), 0.011f, true, 0.0f);
    pushLine3D ({ -0.257f, m + 0.29f, 0.03f }, { -0.015f, m + 0.075f, 0.01f }, C (0xFFEDE7D8), 0.011f, true, 0.0f);

    // The glow's opacity is proportional to the hum: at the 0.03 threshold it is just 0.015, so it
    // comes and goes without a visible jump.
    if (humLevel > 0.03f)
        pushGlow3D ({ -0.42f, m - 0.04f, 0.2f }, 0.26f, C (0xFFFFA438).withAlpha (0.5f * humLevel), C (0xFFFF5C14).withAlpha (0.16f * humLevel));

    const C couplingEdge (0xFF384048);
    full (0.055f, 0.395f, kAxisY, kAxisZ, 0.076f, 12, C (0xFF9AA4AE), C (0xFFBCC6D0), couplingEdge, 0.6f, true, true);
    full (0.095f, 0.137f, kAxisY, kAxisZ, 0.268f, 20, C (0xFF8C96A0), C (0xFFADB7C2), couplingEdge, 0.56f, true, true);
    full (0.305f, 0.347f, kAxisY, kAxisZ, 0.268f, 20, C (0xFF8C96A0), C (0xFFADB7C2), couplingEdge, 0.58f, true, true);
    const C bolt (0xFF262B31);
    for (int j = 0; j < 8; ++j)
    {
        // Only y and z of this point are used, so the x of zero has no effect. The four calls
        // below put a head on each face of both discs, 0.001 clear of the surface: the first ends
        // at 0.094, where the disc begins at 0.095.
        const auto boltCentre = axisPoint (0.0f, 0.196f, phi + (float) j * kPi / 4.0f);
        full (0.088f, 0.094f, boltCentre.y, boltCentre.z, 0.017f, 6, bolt, bolt, kNone, 0.12f, true, false);
        full (0.138f, 0.144f, boltCentre.y, boltCentre.z, 0.017f, 6, bolt, bolt, kNone, 0.12f, false, true);
        full (0.298f, 0.304f, boltCentre.y, boltCentre.z, 0.017f, 6, bolt, bolt, kNone, 0.12f, true, false);
        full (0.348f, 0.354f, boltCentre.y, boltCentre.z, 0.017f, 6, bolt, bolt, kNone, 0.12f, false, true);
    }
    // Two pins, half a turn apart, bridge the space between the discs, which runs from 0.137 to
    // 0.305.
    for (auto a : { phi, phi + kPi })
        pushLine3D (axisPoint (0.141f, 0.138f, a), axisPoint (0.301f, 0.138f, a), C (0xFFC2CCD6), 0.013f, true, 0.0f);

    // The worm: 6.5 turns of thread that catch the light on one side as the shaft turns.
    auto previous = axisPoint (0.62f, 0.068f, phi);
    // The thread is 44 straight chords of about 53 degrees each. previous already holds the
    // starting point, so counting begins at 1, and it must move on after each chord or the lines
    // would fan out from the start.
    for (int k = 1; k <= 44; ++k)
    {
        const auto t = (float) k / 44.0f;
        const auto theta = phi + kTwoPi * 6.5f * t;
        const auto point = axisPoint (0.62f + 0.72f * t, 0.068f, theta);
        // The highlight depends on the absolute angle and peaks at 0.5 radians, so it stays in
        // place while the thread turns through it. The share of the light colour runs from 0 to
        // 0.78.
        const auto colour = C (0xFF788391).interpolatedWith (C (0xFFE4ECF5), 0.78f * (0.5f + 0.5f * std::cos (theta - 0.5f)));
        pushLine3D (previous, point, colour, 0.016f, true, -0.001f);
        previous = point;
    }

    full (1.34f, 1.66f, kAxisY, kAxisZ, 0.078f, 12, C (0xFF727D8A), C (0xFF96A2B0), C (0xFF2C3138), 0.56f, true, true);
    // A peg from the collar's surface at 0.078 out to 0.108 makes the smooth collar visibly turn.
    pushLine3D (axisPoint (1.5f, 0.078f, phi), axisPoint (1.5f, 0.108f, phi), C (0xFFDCE4EE), 0.019f, true, 0.0f);
    full (1.66f, 1.99f, kAxisY, kAxisZ, 0.04f, 10, C (0xFFB8C2CE), C (0xFFDCE4EE), C (0xFF4A525C), 0.62f, true, true);
    // The end support begins at x = 2.02, exactly where the bushing below ends, so the two have to
    // move together.
    pushBox3D ({ 2.05f, -0.095f, -0.02f }, { 0.03f, 0.47f, 0.42f }, C (0xFF414954), C (0xFF768394), 0.3f, false, 0.0f);
    full (1.96f, 2.02f, kAxisY, kAxisZ, 0.085f, 12, C (0xFFB08A3C), C (0xFFD9B25C), C (0xFF5C4418), 0.5f, true, true);

    // This tag moves with the motor through m, unlike the gear's tag, which has a fixed place.
    addTag3D (2, { -0.44f, m + 0.455f, -0.005f }, C (0xFFDFEAF5));
}
} // namespace qrv::ui3d
