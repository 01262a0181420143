/*
 * Turns fixed cabinet coordinates into solids, lines and glows, while the view's state chooses the
 * colours, the glows and which model's parts fill the last corner. Small lambdas wrap the view's
 * drawing calls, and the parts then go down from the chassis upward. Drive and output level are
 * reduced to m and heat, which set the output tubes' plate colour and halos, and m is used again
 * for the RC-1 glow. Within a tube the order is inner parts, then glows, then the glass around
 * them. The build also records ampAnchor beside the output tubes.
 */
#include "ui3d/views/rotary/RotaryCabinet3DView.h"
#include "ui3d/core/FiniteValues.h"

#include <cmath>

// The cabinet's power amplifier near its floor: chassis and controls plate, transformers, choke,
// filter capacitor, resistors, the can that lights at fast, two signal tubes, the two 6550 output
// tubes that warm with drive and level, and the RC-1 glow tube or the RC-2 rectifier board.
namespace qrv::ui3d
{
namespace
{
using C = juce::Colour;
constexpr float kDegrees = juce::MathConstants<float>::pi / 180.0f;
// Angles run from +x toward +y and fall in steps of about 41.83 degrees, a sweep of about 251. The
// fourth, 90.57, is almost straight up, where the knob's pointer line is drawn.
constexpr float kDialTickDegrees[7] = { 216.05f, 174.23f, 132.40f, 90.57f, 48.75f, 6.92f, -34.91f };
constexpr float kDeck = -1.55f;  // the chassis top everything stands on

// A bolt's place in plan; its height and radius are given when it is drawn.
struct Bolt
{
    float x, z;
};
// The centres in both tables lie 0.01 inside the edges of their transformer's top plate, for
// example 1.02 against a plate starting at x = 1.01. Move a plate and its bolts together.
constexpr Bolt kPowerTransformerBolts[4] = { { 1.02f, -0.8f }, { 1.22f, -0.8f }, { 1.02f, -0.54f }, { 1.22f, -0.54f } };
constexpr Bolt kOutputTransformerBolts[4] = { { 0.7f, -0.78f }, { 0.91f, -0.78f }, { 0.7f, -0.56f }, { 0.91f, -0.56f } };
} // namespace

// Serves both amplifier models despite its name: the shared parts come first, then one of two
// endings chosen by rotaryModelRc2. It reads the state as it stands at the call and keeps nothing
// between frames but ampAnchor.
void RotaryCabinet3DView::buildPowerAmpRc1Chassis3D()
{
    const auto box = [this] (float x0, float x1, float y0, float y1, float z0, float z1, std::uint32_t fill, std::uint32_t edge, float spec,
                             float bias = 0.0f) { addBox3D (x0, x1, y0, y1, z0, z1, C (fill), C (edge), true, true, bias, spec); };
    // A part standing on the chassis with its top cap.
    const auto cyl = [this] (float x, float z, float y0, float y1, float r0, float r1, int n, C side, C cap, C edge, float spec, float bias) {
        // The flags are fixed here, so a part that must stay open at the top, like the output
        // tubes' glass, calls addVerticalCylinder3D directly.
        addVerticalCylinder3D (x, z, y0, y1, r0, r1, n, side, cap, edge, true, false, 0.0f, bias, spec);
    };
    const auto line = [this] (Vec3 a, Vec3 b, std::uint32_t colour, float width, float bias = -0.002f) { pushLine3D (a, b, C (colour), width, bias); };
    const bool on = state.rotaryEnabled;

    box (0.64f, 1.28f, -1.8f, kDeck, -0.88f, 0.34f, 0xFF78756C, 0x771C1916, 0.36f);
    box (0.7f, 0.8f, -1.75f, -1.61f, -0.96f, -0.88f, 0xFF211D1A, 0x88000000, 0.15f);
    line ({ 0.75f, -1.69f, -0.96f }, { 0.78f, -1.76f, -1.15f }, 0xFF3A2719, 0.022f);
    box (0.88f, 0.94f, -1.71f, -1.64f, -0.92f, -0.88f, 0xFFB03428, 0x00000000, 0.15f);
    box (1.02f, 1.08f, -1.73f, -1.6f, -0.93f, -0.88f, 0xFF181716, 0x66000000, 0.15f);
    box (1.14f, 1.22f, -1.76f, -1.68f, -0.84f, -0.74f, 0xFFECE8DF, 0x55000000, 0.15f);

    // The red controls plate on the back apron, with its rules, dial scale, knob and lever.
    box (0.84f, 1.12f, -1.755f, -1.585f, -0.922f, -0.912f, 0xFFB2241E, 0xFF54100C, 0.35f);
    // The plate's outer face is at z = -0.922. The rules and ticks lie at -0.924, just clear of
    // it, so that they do not share its plane; a plate moved in z must take them along.
    for (const auto y : { -1.745f, -1.595f })
        line ({ 0.85f, y, -0.924f }, { 1.11f, y, -0.924f }, 0xFFF0F2F5, 0.005f);
    for (const auto degrees : kDialTickDegrees)
    {
        // Each tick runs from radius 0.036 to 0.044 about the knob's centre (1.05, -1.665). At
        // 90.57 degrees that is a short upright stroke from y = -1.629 to -1.621.
        const auto a = degrees * kDegrees;
        line ({ 1.05f + 0.036f * std::cos (a), -1.665f + 0.036f * std::sin (a), -0.924f },
              { 1.05f + 0.044f * std::cos (a), -1.665f + 0.044f * std::sin (a), -0.924f }, 0xFFFFFFFF, 0.005f);
    }
    addVerticalCylinder3D (1.05f, -0.935f, -1.715f, -1.615f, 0.026f, 0.022f, 10, C (0xFF181716), C (0xFF262524), C (0x66000000), true, true, 0.0f, 0.0f,
                           0.25f);
    line ({ 1.05f, -1.665f, -0.938f }, { 1.05f, -1.62f, -0.938f }, 0xFFFFFFFF, 0.006f, -0.003f);
    box (0.87f, 0.89f, -1.7f, -1.63f, -0.932f, -0.922f, 0xFFC4CCD4, 0x66000000, 0.40f);

    const auto bolt = [&] (Bolt b, float y0, float y1, float r) {
        addVerticalCylinder3D (b.x, b.z, y0, y1, r, r, 8, C (0xFFCCD6E0), C (0xFFE8F0F8), kNone, true, false, 0.0f, -0.003f, 0.48f);
    };
    box (1.0f, 1.24f, kDeck, -1.17f, -0.82f, -0.52f, 0xFF232528, 0x77000000, 0.28f);
    box (0.99f, 1.25f, -1.45f, -1.29f, -0.83f, -0.51f, 0xFF6E4829, 0x00000000, 0.32f);
    box (0.99f, 1.25f, -1.21f, -1.155f, -0.83f, -0.51f, 0xFF32363C, 0x66000000, 0.32f);
    box (1.01f, 1.23f, -1.155f, -1.142f, -0.81f, -0.53f, 0xFF3A3E46, 0x55000000, 0.35f);
    for (const auto b : kPowerTransformerBolts)
        bolt (b, -1.155f, -1.144f, 0.012f);
    box (0.68f, 0.93f, kDeck, -1.26f, -0.8f, -0.54f, 0xFF282A2E, 0x77000000, 0.28f);
    box (0.67f, 0.94f, -1.295f, -1.25f, -0.81f, -0.53f, 0xFF34383E, 0x66000000, 0.30f);
    box (0.69f, 0.92f, -1.25f, -1.238f, -0.79f, -0.55f, 0xFF3C4048, 0x55000000, 0.34f);
    for (const auto b : kOutputTransformerBolts)
        bolt (b, -1.25f, -1.24f, 0.011f);
    box (0.68f, 0.85f, kDeck, -1.37f, -0.48f, -0.3f, 0xFF32353A, 0x66000000, 0.26f);

    box (1.06f, 1.22f, kDeck, -1.54f, -0.44f, -0.28f, 0xFF3D2212, 0x77000000, 0.22f);
    // Each row is x, z of the outer end, then x, z of the inner end. The outer ends are 0.07 from
    // the can's axis, just outside its radius of 0.062, and the inner ends about 0.054, so they
    // tuck under the can. Opposite rows are half-turns of each other.
    const float tabs[4][4] = { { 1.07f, -0.36f, 1.09f, -0.34f }, { 1.21f, -0.36f, 1.19f, -0.38f }, { 1.14f, -0.43f, 1.16f, -0.41f }, { 1.14f, -0.29f, 1.12f, -0.31f } };
    for (const auto& t : tabs)
        line ({ t[0], -1.538f, t[1] }, { t[2], -1.538f, t[3] }, 0xFFCCD6E0, 0.009f);
    addVerticalCylinder3D (1.14f, -0.36f, -1.54f, -1.23f, 0.062f, 0.062f, 12, C (0xFFC2CAD2), C (0xFFE0E7EE), C (0x44000000), true, false, 0.0f, 0.0f, 0.48f);

    // Two legs carry each resistor body: for x = 0.8 they begin at 0.80 and 0.89, with the body
    // filling the gap from 0.81 to 0.89.
    for (const auto x : { 0.8f, 0.94f })
    {
        box (x, x + 0.01f, kDeck, -1.518f, -0.29f, -0.27f, 0xFF828E98, 0x00000000, 0.15f);
        box (x + 0.09f, x + 0.1f, kDeck, -1.518f, -0.29f, -0.27f, 0xFF828E98, 0x00000000, 0.15f);
        box (x + 0.01f, x + 0.09f, -1.532f, -1.516f, -0.295f, -0.265f, 0xFFDFD7C4, 0xFF544E40, 0.30f);
    }
    // These leads leave from the middle of the pair's outermost legs, x = 0.805 and 1.035, so they
    // depend on the two positions in the loop above.
    line ({ 0.805f, -1.524f, -0.28f }, { 0.77f, -1.544f, -0.22f }, 0xFFCCD6E0, 0.007f);
    line ({ 1.035f, -1.524f, -0.28f }, { 1.06f, -1.544f, -0.22f }, 0xFFCCD6E0, 0.007f);

    const bool canLit = on && state.rotarySpeedIndex == 2;
    box (1.06f, 1.22f, kDeck, -1.37f, -0.18f, 0.0f, canLit ? 0xAA9E6B3B : 0x885C646C, 0x88C8D2DC, 0.38f, -0.01f);
    if (canLit)
        pushGlow3D ({ 1.14f, -1.46f, -0.09f }, 0.10f, C (0xFFFFAA44).withAlpha (0.35f), -0.02f);

    for (const auto x : { 1.0f, 1.16f })
    {
        const auto z = 0.2f;
        cyl (x, z, kDeck, -1.51f, 0.042f, 0.042f, 10, C (0xFF8A929A), C (0xFF8A929A), kNone, 0.25f, 0.0f);
        cyl (x, z, -1.51f, -1.36f, 0.028f, 0.028f, 8, C (0xFF3C4046), C (0xFF525860), kNone, 0.25f, 0.0f);
        // The heater glow has a fixed strength: unlike the output tubes, these tubes ignore drive
        // and level.
        if (on)
            pushGlow3D ({ x, -1.44f, z }, 0.08f, C (0xFFFF8528).withAlpha (0.58f), -0.01f);
        cyl (x, z, -1.51f, -1.34f, 0.04f, 0.038f, 10, C (0x38DCE8F5), C (0xAAADB8C4), kNone, 0.50f, -0.025f);
    }

    // The output tubes warm with drive, and more with drive under signal.
    const auto m = clamp01 (1.85f * state.outputMeter);
    // An idle amplifier sits at 0.18, full drive in silence gives 0.80, and full drive with m = 1
    // would give 1.22 and is clamped to 1. With drive 0.5 and m 0.37 the sum is 0.18 + 0.31 +
    // 0.105, about 0.595. Switched off, heat is 0 and the plates stay grey.
    const auto heat = on ? clamp01 (0.18f + 0.62f * state.rotaryDrive + 0.42f * m * (0.35f + 0.65f * state.rotaryDrive)) : 0.0f;
    ampAnchor = { 0.85f, -1.27f, -0.08f };
    for (const auto x : { 0.75f, 0.94f })
    {
        const auto z = -0.08f;
        cyl (x, z, kDeck, -1.47f, 0.074f, 0.072f, 12, C (0xFF5C331C), C (0xFF704025), C (0x66000000), 0.25f, 0.0f);
        cyl (x, z, -1.455f, -1.45f, 0.066f, 0.066f, 10, C (0x65E8F0F8), C (0x75F0F6FA), kNone, 0.30f, -0.004f);
        cyl (x, z, -1.2f, -1.195f, 0.066f, 0.066f, 10, C (0x65E8F0F8), C (0x75F0F6FA), kNone, 0.30f, -0.004f);
        line ({ x - 0.03f, -1.46f, z + 0.022f }, { x - 0.03f, -1.19f, z + 0.022f }, 0xFFB86E38, 0.007f, -0.005f);
        line ({ x + 0.03f, -1.46f, z - 0.022f }, { x + 0.03f, -1.19f, z - 0.022f }, 0xFFADB8C4, 0.007f, -0.005f);
        // The blend stops at 0.78, reached at a heat of about 0.95, so the plate keeps some of its
        // grey even at full heat.
        const auto plate = C (0xFF3A3E44).interpolatedWith (C (0xFFD84E18), juce::jlimit (0.0f, 0.78f, 0.82f * heat));
        cyl (x, z, -1.45f, -1.19f, 0.048f, 0.048f, 10, plate, C (0xFF646C74), kNone, 0.22f, -0.005f);
        for (const auto side : { -0.046f, 0.046f })
            pushLine3D ({ x + side, -1.43f, z }, { x + side, -1.21f, z }, plate.brighter (0.12f), 0.008f, -0.006f);
        if (on)
        {
            pushGlow3D ({ x, -1.32f, z }, 0.13f + 0.14f * heat, C (0xFFFF731C).interpolatedWith (C (0xFFFFCF6E), 0.55f * heat).withAlpha (0.48f + 0.42f * heat),
                        -0.015f);
            pushGlow3D ({ x, -1.19f, z }, 0.062f, C (0xFFFFB24D).withAlpha (0.72f), -0.016f);
            // The blue halo's alpha starts from zero at this threshold, so it fades in without a
            // step, up to about 0.31 at full heat. In silence it needs a drive of about 0.55.
            if (heat > 0.52f)
                pushGlow3D ({ x, -1.29f, z }, 0.09f, C (0xFF4D88FF).withAlpha (0.65f * (heat - 0.52f)), -0.018f);
        }
        addVerticalCylinder3D (x, z, -1.47f, -1.14f, 0.078f, 0.076f, 12, C (0x34D8E8F8), C (0x50EEF6FF), kNone, false, false, 0.0f, -0.03f, 0.52f);
        addVerticalCylinder3D (x, z, -1.17f, -1.11f, 0.076f, 0.068f, 8, C (0xBAD0DCE8), C (0xDAE8F2FA), kNone, false, false, 0.8f, -0.015f, 0.68f);
        cyl (x, z, -1.14f, -1.08f, 0.076f, 0.052f, 12, C (0x98B8C4D0), C (0xFFD4DDE6), kNone, 0.60f, -0.03f);
    }

    // The RC-1 branch returns at its end, so a part that both models share must be added above
    // this line.
    if (! state.rotaryModelRc2)
    {
        // RC-1: the violet glow tube, shrinking a little under full drive and level.
        const auto x = 0.74f, z = 0.18f;
        cyl (x, z, kDeck, -1.48f, 0.064f, 0.062f, 12, C (0xFF1C1918), C (0xFF2B2624), C (0x66000000), 0.25f, 0.0f);
        cyl (x, z, -1.455f, -1.22f, 0.035f, 0.035f, 10, C (on ? 0xFFD875FF : 0xFF49444E), C (0xFFF0B8FF), kNone, 0.30f, -0.008f);
        if (on)
        {
            // At full drive and level k is 0.88, which takes the outer halo from 0.25 to 0.22.
            // With either at zero the size does not change, and the alphas stay fixed throughout.
            const auto k = 1.0f - 0.12f * state.rotaryDrive * m;
            pushGlow3D ({ x, -1.34f, z }, 0.25f * k, C (0xFF9B2CFF).withAlpha (0.52f), -0.018f);
            pushGlow3D ({ x, -1.34f, z }, 0.115f * k, C (0xFFF29CFF).withAlpha (0.86f), -0.02f);
            pushLine3D ({ x, -1.45f, z }, { x, -1.22f, z }, C (0xFFFBE0FF), 0.017f, -0.022f);
        }
        cyl (x, z, -1.48f, -1.16f, 0.062f, 0.058f, 12, C (on ? 0x3CE0B0FF : 0x32D6E4F0), C (0x77D8C8F0), kNone, 0.55f, -0.032f);
        return;
    }
    // RC-2: a solid-state rectifier board in its place.
    box (0.66f, 0.82f, kDeck, -1.536f, 0.11f, 0.25f, 0xFF382012, 0x77000000, 0.24f);
    // Four diodes at a pitch of 0.03, each 0.018 wide. The leads rise from the board's top at
    // -1.536 to -1.52, half the body's height, and meet its ends at z = 0.144 and 0.216.
    for (const auto x0 : { 0.686f, 0.716f, 0.746f, 0.776f })
    {
        box (x0, x0 + 0.018f, -1.532f, -1.508f, 0.144f, 0.216f, 0xFF141517, 0x66000000, 0.30f);
        line ({ x0, -1.507f, 0.202f }, { x0 + 0.018f, -1.507f, 0.202f }, 0xFFD8E0E8, 0.005f);
        line ({ x0 + 0.009f, -1.536f, 0.12f }, { x0 + 0.009f, -1.52f, 0.144f }, 0xFFB8C2CC, 0.004f);
        line ({ x0 + 0.009f, -1.52f, 0.216f }, { x0 + 0.009f, -1.536f, 0.24f }, 0xFFB8C2CC, 0.004f);
    }
    box (0.68f, 0.8f, -1.536f, -1.514f, 0.27f, 0.31f, 0xFFD5CDBA, 0xFF50483C, 0.28f);
    box (0.67f, 0.81f, -1.548f, -1.544f, 0.02f, 0.09f, 0xFFB8261E, 0xFFFFFFFF, 0.38f);
    line ({ 0.68f, -1.543f, 0.055f }, { 0.8f, -1.543f, 0.055f }, 0xFFFFFFFF, 0.005f);
}
} // namespace qrv::ui3d
