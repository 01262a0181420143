/*
 * Builds the scanner drum from fixed housing parts, a ring of stator plates and a rotor turned by
 * rotorPhase. The same phase feeds the plate weights and the rotor angle, so the glow follows the
 * rotor. State decides whether the weights are used at all, and levelFollower only changes how
 * strong the halos are. Flat sheets pick their normal from the camera's position, so the camera
 * has to be set up before this runs.
 */
#include "ui3d/views/scanner/ScannerPreamp3DView.h"

#include <cmath>

#include "ui3d/views/scanner/ScannerSceneMath.h"

// The capacitive scanner: sixteen stator plates around the drum axis, the rotor that interleaves
// with them, the brass counter-sector, bearing, brush holder and floor lead. The plates under the
// rotor glow cyan while the vibrato is live and the motor turns.
namespace qrv::ui3d
{
namespace
{
using C = juce::Colour;
using namespace ScannerSceneMath;
const C kHousing (0xFF89877F), kHousingCap (0xFF9C9A91), kHousingEdge (0xFF3E3D38);
} // namespace

void ScannerPreamp3DView::buildVerticalScannerDrum()
{
    pushBox3D ({ -0.99f, -0.523f, -0.02f }, { 0.24f, 0.014f, 0.24f }, C (0xFF485460), C (0xFF2C343C), 0.34f, false, 0.0f);
    pushBox3D ({ -1.28f, -0.316f, -0.02f }, { 0.026f, 0.221f, 0.095f }, C (0xFF52606D), C (0xFF323B44), 0.36f, false, 0.0f);
    pushCylinderX3D (-0.841f, -0.815f, kAxisY, kAxisZ, 0.43848f, 20, kHousing, kHousingCap, kHousingEdge, 0.44f, true, true, 0.0f, kTwoPi, 0.018f, 0.0f);
    // The shell covers 3.72 of 6.28 radians, which leaves an opening to the plates and rotor
    // inside. The rim ring that follows starts at this shell's low end, x = -1.205, and is
    // slightly larger in radius.
    pushCylinderX3D (-1.205f, -0.841f, kAxisY, kAxisZ, 0.435f, 18, kHousing, kHousingCap, kHousingEdge, 0.48f, false, false, 2.38f, 3.72f, 0.02f, 0.0f);
    pushCylinderX3D (-1.223f, -1.205f, kAxisY, kAxisZ, 0.44022f, 14, kHousingCap, kHousingCap.brighter (0.08f), kHousingEdge, 0.52f,
                     false, false, 2.55f, 3.38f, 0.026f, 0.0f);

    // The last point repeats the second, so the four segments draw a short tail followed by a
    // closed triangle.
    const Vec3 clip[] = { { -0.96f, -0.455138f, 0.237972f }, { -0.99f, -0.469959f, 0.215913f }, { -0.96f, -0.48343f, 0.193004f },
                          { -0.93f, -0.476866f, 0.20456f }, { -0.99f, -0.469959f, 0.215913f } };
    for (int i = 0; i < 4; ++i)
        pushLine3D (clip[i], clip[i + 1], C (0xFF2B2926), 0.009f, true, 0.0f);

    const bool vibratoActive = state.vibratoOn && (state.vibratoEnabled || state.vibratoLowerEnabled);
    // The glow also needs a turning motor, while the rotor's brighter colour further down needs
    // only vibratoActive. A stopped rotor can therefore stay bright over dark plates.
    const bool glowing = vibratoActive && state.motorSpeed > 0.001f;
    const auto weights = ScannerSceneMath::plateGlowWeights (rotorPhase);

    for (int k = 0; k < ScannerSceneMath::kNumStatorPlates; ++k)
    {
        const auto g = glowing ? weights[(size_t) k] : 0.0f;
        // The divisor must match kNumStatorPlates, or the plates no longer spread evenly over the
        // full turn.
        const auto theta = kTwoPi * (float) k / 16.0f;
        // The limit keeps at least a fifth of the brass colour: g = 0.5 mixes in 0.46 of the cyan,
        // and from about 0.87 upward the mix stays at 0.8.
        const auto plate = C (0xFFC49C4E).interpolatedWith (C (0xFF6CF4FF), juce::jlimit (0.0f, 0.8f, 0.92f * g));
        const auto plateEdge = g > 0.06f ? C (0xFFB8FCFF).withAlpha (0.85f) : C (0xFF564220);

        // Runs just outside the plates' outer radius of 0.402 and past both ends of the stack,
        // tying the six sheets together.
        pushLine3D (axisPoint (-1.13f, 0.408f, theta), axisPoint (-0.89f, 0.408f, theta), plate.darker (0.18f), 0.014f, true, 0.0f);
        pushLine3D (axisPoint (-1.177f, 0.414f, theta), axisPoint (-0.843f, 0.414f, theta), C (0xFF5C3018), 0.012f, true, 0.0f);

        // The terminal lug: four coaxial pieces on an axis at radius 0.35, capped at the high end.
        const auto lug = axisPoint (0.0f, 0.35f, theta);
        // Each piece starts where the one before it ends and is narrower, so the high caps show as
        // steps and low caps are not needed.
        pushCylinderX3D (-0.81f, -0.798f, lug.y, lug.z, 0.035f, 8, C (0xFF683118), C (0xFF824022), C (0xFF2E1307), 0.3f, false, true, 0.0f, kTwoPi, 0.018f, 0.0f);
        pushCylinderX3D (-0.798f, -0.785f, lug.y, lug.z, 0.023f, 8, C (0xFF7C3B1E), C (0xFF964B29), C (0xFF321509), 0.34f, false, true, 0.0f, kTwoPi, 0.018f, 0.0f);
        pushCylinderX3D (-0.785f, -0.777f, lug.y, lug.z, 0.019f, 6, C (0xFFCBA04A), C (0xFFE8C672), C (0xFF4E3A15), 0.58f, false, true, 0.0f, kTwoPi, 0.018f, 0.0f);
        const C tip (g > 0.08f ? 0xFF9CFAFF : 0xFFE2BA62);
        pushCylinderX3D (-0.777f, -0.758f, lug.y, lug.z, 0.012f, 6, tip, tip.brighter (0.2f), C (0x00000000), 0.66f, false, true, 0.0f, kTwoPi, 0.018f, 0.0f);

        for (int s = 0; s < 6; ++s)
        {
            const auto x = -1.125f + 0.046f * (float) s;
            // A sheet has no thickness, so its normal is turned toward the side the eye is on. The
            // test is made per sheet because the eye can lie between two of them.
            const Vec3 normal { emitter.camera.eye.x >= x ? 1.0f : -1.0f, 0.0f, 0.0f };
            // A plate spans 0.228 radians of a pitch of 0.393, which leaves a gap of about 0.165
            // to its neighbour.
            pushQuad3D (axisPoint (x, 0.222f, theta - 0.114f), axisPoint (x, 0.402f, theta - 0.114f), axisPoint (x, 0.402f, theta + 0.114f),
                        axisPoint (x, 0.222f, theta + 0.114f), shadeSurface (plate, normal, 0.52f), plateEdge, 0.75f, 0.0f);
        }

        if (g > 0.05f)
        {
            // The halo keeps 0.55 of its strength in silence. With g = 0.6 and levelFollower =
            // 0.5, h = 0.775 * 0.6 = 0.465; the lower limit of 0.12 keeps weak halos visible.
            const auto h = juce::jlimit (0.12f, 0.9f, (0.55f + 0.45f * levelFollower) * g);
            pushGlow3D (axisPoint (-1.01f, 0.26f, theta), 0.06f * g + 0.075f, C (0xFF9EFAFF).withAlpha (0.52f * h), C (0xFF00B4FF).withAlpha (0.16f * h));
        }
    }

    pushCylinderX3D (-1.25f, -1.2f, kAxisY, kAxisZ, 0.078f, 10, C (0xFFB88C42), C (0xFFD4AA5C), C (0xFF4E3A18), 0.55f, true, true, 0.0f, kTwoPi, 0.018f, 0.0f);
    // The hub's radius of 0.094 stays inside the rotor sheets, which begin at 0.1, and its length
    // covers all five of them.
    pushCylinderX3D (-1.138f, -0.882f, kAxisY, kAxisZ, 0.094f, 10, C (0xFF5E3018), C (0xFF7A4020), C (0xFF2B1408), 0.28f, true, true, 0.0f, kTwoPi, 0.018f, 0.0f);
    pushCylinderX3D (-1.37f, -1.243f, kAxisY, kAxisZ, 0.112f, 14, C (0xFF2B1C14), C (0xFF3C281D), C (0xFF140C08), 0.32f, false, false, 2.35f, 3.85f, 0.018f, 0.0f);
    // The high end needs no cap because it lies inside the wider brass bearing, which runs from
    // -1.25 to -1.2.
    pushCylinderX3D (-1.323f, -1.215f, kAxisY, kAxisZ, 0.024f, 8, C (0xFFE0C070), C (0xFFF6E2A2), C (0xFF5C461C), 0.72f, true, false, 0.0f, kTwoPi, 0.018f, 0.0f);

    for (auto alpha : { 0.52f, 0.52f + kPi })
    {
        pushLine3D (axisPoint (-1.293f, 0.028f, alpha), axisPoint (-1.293f, 0.066f, alpha), C (0xFF34383E), 0.024f, true, 0.0f);
        // The coil is a zigzag: x swings 0.01 to either side of -1.293 while the radius climbs
        // from 0.066, the end of the bar above, to 0.102.
        const float coilRadius[] = { 0.066f, 0.075f, 0.084f, 0.093f, 0.102f };
        const float coilX[] = { -1.283f, -1.303f, -1.283f, -1.303f, -1.283f };
        for (int i = 0; i < 4; ++i)
            pushLine3D (axisPoint (coilX[i], coilRadius[i], alpha), axisPoint (coilX[i + 1], coilRadius[i + 1], alpha), C (0xFFD89E48), 0.008f, true, 0.0f);
        pushLine3D (axisPoint (-1.293f, 0.104f, alpha), axisPoint (-1.378f, 0.096f, alpha), C (0xFFE2BE6A), 0.012f, true, 0.0f);
    }

    // Starts at x = -1.378, where the brush connectors end, then drops and runs along the floor.
    const Vec3 lead[] = { { -1.378f, -0.138802f, 0.0642994f }, { -1.39f, -0.492f, 0.16f }, { -0.42f, -0.507f, 0.22f }, { 0.48f, -0.507f, 0.22f } };
    for (int i = 0; i < 3; ++i)
        pushLine3D (lead[i], lead[i + 1], C (0xFF6A7482), 0.018f, true, 0.0f);
    addTag3D (5, { -1.41f, 0.085f, 0.06f }, C (0xFFF2D89C));

    const auto phi = kTwoPi * rotorPhase;
    const auto rotor = vibratoActive ? C (0xFFF0D480) : C (0xFF988664);
    // The rotor sector is centred on phi, so halfSpan must stay half of span.
    constexpr float halfSpan = 0.7166759f, span = 1.4333518f;
    for (int L = 0; L < 5; ++L)
    {
        // The offset of 0.023 from the first stator sheet at -1.125 is half the pitch of 0.046, so
        // each rotor sheet runs midway between two stator sheets. Change either start or pitch and
        // the sheets collide.
        const auto x = -1.102f + 0.046f * (float) L;
        const auto fill = shadeSurface (rotor, { emitter.camera.eye.x >= x ? 1.0f : -1.0f, 0.0f, 0.0f }, 0.64f);
        for (int j = 0; j < 4; ++j)
        {
            // The sector is cut into four quads of about 0.358 radians, because a single quad
            // would replace the whole arc with one straight edge.
            const auto a0 = phi - halfSpan + (float) j * span / 4.0f;
            const auto a1 = a0 + span / 4.0f;
            pushQuad3D (axisPoint (x, 0.1f, a0), axisPoint (x, 0.358f, a0), axisPoint (x, 0.358f, a1), axisPoint (x, 0.1f, a1),
                        fill, C (0xFFFFF3D0), 0.75f, 0.0f);
        }
    }

    const auto counterFill = shadeSurface (C (0xFFB89246), { emitter.camera.eye.x >= -1.146f ? 1.0f : -1.0f, 0.0f, 0.0f }, 0.52f);
    for (int j = 0; j < 4; ++j)
    {
        // Four steps of 0.44 cover 0.88 on either side of phi + pi, opposite the rotor. At x =
        // -1.146 this sheet clears the stack, which starts at -1.125.
        const auto a0 = phi + kPi - 0.88f + 0.44f * (float) j;
        const auto a1 = a0 + 0.44f;
        pushQuad3D (axisPoint (-1.146f, 0.098f, a0), axisPoint (-1.146f, 0.235f, a0), axisPoint (-1.146f, 0.235f, a1),
                    axisPoint (-1.146f, 0.098f, a1), counterFill, C (0xFF5C461E), 0.7f, 0.0f);
    }
    addTag3D (1, { -1.01f, 0.51f, -0.02f }, C (0xFFF4D58D));
}
} // namespace qrv::ui3d
