/*
 * Draws the parts of the chassis that the user adjusts and the wiring around them, with positions
 * worked out from the current state. Two pots share buildPot: a PotLook table gives the shape and
 * the caller supplies a position from 0 to 1. Besides drawing, buildPot stores each pot's place on
 * screen in an anchor member. The swell housing is built from outside to inside, with pushVane
 * making both the fixed and the turning vanes; vanes, crank and one tag follow the same swell
 * position.
 */
#include "ui3d/views/preamp/TubePreamp3DView.h"

#include <array>
#include <cmath>

#include "ui3d/views/preamp/PreampTables.h"

// The controls and connections on the chassis top: the R67 and R40 pots whose pointers follow
// their values, the lettered and G terminal strips with their leads, and the C30 swell doghouse
// whose rotor vanes and crank turn with the swell.
namespace qrv::ui3d
{
// How a pot differs from the other: sizes, colours, anchor radius and tag.
struct PotLook
{
    float cx, cz;
    float nutRadius, bushingRadius, bushingHeight;
    std::uint32_t bushingSide, bushingCap;
    float bushingSpecular;
    // The shaft starts where the bushing ends: 0.018 for the nut plus bushingHeight, so 0.054 for
    // kR67 and 0.056 for kR40. Change these together.
    float shaftBottom, shaftRadius, shaftHeight;
    std::uint32_t shaftSide, shaftCap;
    float shaftSpecular;
    // slotY and pointerY lie 0.001 and 0.002 above the shaft's top, which is at 0.112 for kR67 and
    // 0.116 for kR40; lower values would bury the lines in the shaft.
    float tickInner, tickOuter, slotHalf, slotY, pointerY, pointerWidth;
    std::uint32_t pointerColour;
    // A radius in scene units; buildPot scales it to the screen.
    float anchorRadius, tagY;
    std::int16_t tagLabel;
    std::uint32_t tagColour;
};

namespace
{
using C = juce::Colour;
constexpr float kPi = juce::MathConstants<float>::pi;

// One colour for each of the eight leads of the long strip, indexed directly by the terminal loop.
constexpr std::array<std::uint32_t, 8> kLeadCols { 0xFFC8322A, 0xFF2C68C8, 0xFFE0B83A, 0xFF2D8C4E, 0xFF9A48B8, 0xFFD87028, 0xFFDED8C8, 0xFF242428 };

constexpr PotLook kR67 { 1.68f, 0.22f, 0.062f, 0.04f, 0.036f, 0xFFB89442, 0xFFD4AF58, 0.6f, 0.054f, 0.03f, 0.058f, 0xFFD8B256, 0xFFF0CE78, 0.72f,
                         0.072f, 0.094f, 0.028f, 0.113f, 0.114f, 1.2f, 0xFFFFE6A4, 0.095f, 0.2f, 12, 0xFFFFDF9A };
constexpr PotLook kR40 { 0.88f, 0.34f, 0.064f, 0.042f, 0.038f, 0xFFBA9644, 0xFFD6B25C, 0.62f, 0.056f, 0.031f, 0.06f, 0xFFDCB65A, 0xFFF4D480, 0.74f,
                         0.074f, 0.096f, 0.029f, 0.117f, 0.118f, 1.25f, 0xFFFFEBA8, 0.098f, 0.21f, 13, 0xFFFFE29E };

// The shaft angle of a pot over its 252 degree travel, for a position 0..1.
float potAngle (float t)
{
    // Positions outside 0 to 1 stop at the ends. 0 gives -2.2, 0.5 gives 0, which points to -z,
    // away from the front wall, and 1 gives 2.2.
    return -2.2f + 4.4f * juce::jlimit (0.0f, 1.0f, t);
}
} // namespace

void TubePreamp3DView::buildPot (const PotLook& look, float t, bool withCanUnderDeck, ScreenAnchor& anchorOut)
{
    const auto cx = look.cx, cz = look.cz;
    pushVCyl ({ cx, 0.0f, cz }, look.nutRadius, 0.018f, 6, C (0xFF969EA8), C (0xFFBAC2CC), C (0x40000000), 0.55f, true, 0.0f);
    pushVCyl ({ cx, 0.018f, cz }, look.bushingRadius, look.bushingHeight, 10, C (look.bushingSide), C (look.bushingCap), kNone,
              look.bushingSpecular, true, 0.0f);
    pushVCyl ({ cx, look.shaftBottom, cz }, look.shaftRadius, look.shaftHeight, 10, C (look.shaftSide), C (look.shaftCap),
              C (0x40302008), look.shaftSpecular, true, 0.0f);
    if (withCanUnderDeck)
    {
        // The can and its wire use fixed coordinates that match kR40's centre, so the flag suits
        // that pot alone. The wire ends at x 0.16, by the last lug of the long strip.
        pushVCyl ({ 0.88f, -0.092f, 0.34f }, 0.068f, 0.078f, 10, C (0xFF8A929C), C (0xFFA8B0BA), C (0x40000000), 0.48f, true, 0.0f);
        pushLine ({ 0.85f, -0.095f, 0.38f }, { 0.16f, -0.105f, 0.49f }, C (0xFFDEC878), 0.0075f, true, 0.0f);
    }
    for (int k = 0; k <= 6; ++k)
    {
        // Seven ticks about 42 degrees apart. The -2.2 and 4.4 repeat potAngle's range, so the
        // outer ticks mark the pointer's end stops; alter both together.
        const auto a = -2.2f + (float) k * 4.4f / 6.0f;
        const auto sx = std::sin (a), sz = -std::cos (a);
        pushLine ({ cx + look.tickInner * sx, 0.005f, cz + look.tickInner * sz }, { cx + look.tickOuter * sx, 0.005f, cz + look.tickOuter * sz },
                  C (0xFF2B2F36), 0.9f, false, -0.002f);
    }
    const auto a = potAngle (t);
    const auto dx = std::sin (a), dz = -std::cos (a);
    // The slot runs through the centre to both sides, so it can't show which way the pot points;
    // the pointer line, drawn from the centre one way, does.
    pushLine ({ cx - look.slotHalf * dx, look.slotY, cz - look.slotHalf * dz }, { cx + look.slotHalf * dx, look.slotY, cz + look.slotHalf * dz },
              C (0xFF2B1C0A), 2.1f, false, -0.002f);
    const auto reach = 1.15f * 0.028f;
    pushLine ({ cx, look.pointerY, cz }, { cx + reach * dx, look.pointerY, cz + reach * dz }, C (look.pointerColour), look.pointerWidth, false, -0.003f);

    const auto p = projectWorld (V3 { cx, 0.06f, cz });
    // The radius shrinks with depth: twice as far gives half the size. At a depth of 0.18 or less
    // the anchor goes far off screen with no radius, which also avoids dividing by zero or a
    // negative depth.
    anchorOut = p.z > 0.18f ? ScreenAnchor { p.x, p.y, look.anchorRadius * emitter.camera.focal / p.z } : ScreenAnchor { -9999.0f, -9999.0f, 0.0f };
    pushTag ({ cx, look.tagY, cz }, look.tagLabel, C (look.tagColour), 0.0f);
}

void TubePreamp3DView::buildPercCutoffPot()
{
    const auto& cutoff = PreampTables::kPercCutoff;
    // Maps the cutoff from its table range to 0..1; a value halfway between the limits turns the
    // pot to angle 0. potAngle catches values outside the range.
    buildPot (kR67, (state.percCutoff - cutoff.minValue) / (cutoff.maxValue - cutoff.minValue), false, r67Anchor);
}

void TubePreamp3DView::buildToneControlPotR40()
{
    // The tone value goes in unscaled, so it is expected to run from 0 to 1 already.
    buildPot (kR40, state.preampTone, true, r40Anchor);
}

void TubePreamp3DView::buildTerminalStrip()
{
    const C lug (0xFFDCB65A), lugEdge (0x60403010);
    pushBox ({ -0.4f, -0.105f, 0.502f }, { 0.68f, 0.048f, 0.018f }, C (0xFF5C3219), C (0x70201008), 0.22f, 0.0f);
    for (int k = 0; k < 8; ++k)
    {
        const auto x = -0.96f + 0.16f * (float) k;
        pushBox ({ x, -0.105f, 0.526f }, { 0.024f, 0.024f, 0.008f }, lug, lugEdge, 0.62f, 0.0f);
        pushLine ({ x - 0.017f, -0.105f, 0.537f }, { x + 0.017f, -0.105f, 0.537f }, C (0xFF5C4218), 0.85f, false, -0.002f);
        const C lead (kLeadCols[(size_t) k]);
        // The leads drop from their lugs, run left side by side 0.006 apart in z, and gather at x
        // -1.98, close to the bend of the cord that buildChassis draws. Move that end if the cord
        // moves.
        const V3 points[] = { { x, -0.125f, 0.53f }, { x + 0.02f, -0.205f, 0.592f }, { -1.78f, -0.205f, 0.592f + 0.006f * (float) k },
                              { -1.98f, -0.185f, 0.43f + 0.003f * (float) k } };
        for (int i = 0; i < 3; ++i)
            pushLine (points[i], points[i + 1], lead, 0.0085f, true, 0.0f);
    }
    pushBox ({ 1.32f, -0.105f, 0.502f }, { 0.34f, 0.044f, 0.018f }, C (0xFF56361E), C (0x70201008), 0.2f, 0.0f);
    for (int j = 0; j < 4; ++j)
    {
        const auto x = 1.08f + 0.16f * (float) j;
        pushBox ({ x, -0.105f, 0.524f }, { 0.022f, 0.022f, 0.008f }, lug, lugEdge, 0.62f, 0.0f);
        // Links lug 0 to 1 and 1 to 2, leaving the fourth without a jumper.
        if (j < 2)
            pushLine ({ x, -0.087f, 0.528f }, { x + 0.16f, -0.087f, 0.528f }, C (0xFFE6C878), 0.007f, true, 0.0f);
        if (tagDetail)
            pushTag ({ x, -0.005f, 0.552f }, (std::int16_t) (22 + j), C (0xFFF0D8A8), -0.6f);
    }
    if (tagDetail)
        pushTag ({ -0.4f, 0.005f, 0.552f }, 21, C (0xFFF0D8A8), -0.6f);
}

void TubePreamp3DView::pushVane (float x, float angle, juce::Colour fill, float specular, juce::Colour edge)
{
    // A vane is flat and can be seen from either side, so its normal is turned towards the side
    // the eye is on; otherwise one side would be shaded as if facing away.
    const auto e = emitter.cullingEye();
    const auto face = shade (fill, { e.x > x ? 1.0f : -1.0f, 0.0f, 0.0f }, specular);
    const V3 q { x, 0.26f, 0.12f };
    // Angle 0 points to +z and a quarter turn points up. The vane covers the half turn that starts
    // at the given angle, so a start of pi gives the lower half disc.
    const auto rim = [x] (float theta) { return V3 { x, 0.26f + 0.2f * std::sin (theta), 0.12f + 0.2f * std::cos (theta) }; };
    // Seven triangles fan out from the axis. Just their outer edges get a line, so the joints
    // inside the vane stay unmarked.
    for (int k = 0; k < 7; ++k)
    {
        const auto r0 = rim (angle + (float) k * kPi / 7.0f), r1 = rim (angle + (float) (k + 1) * kPi / 7.0f);
        const V3 tri[3] = { q, r0, r1 };
        emitter.pushClippedConvexPoly3D (tri, 3, face, juce::Colour(), 0.0f, 0.0f);
        pushLine (r0, r1, edge, 0.8f, false, -0.002f);
    }
}

void TubePreamp3DView::buildSwellDoghouse()
{
    const C housing (0xFF9098A2), edge (0x50202428);
    for (auto x : { 0.135f, 0.765f })
        pushBox ({ x, 0.008f, 0.12f }, { 0.025f, 0.008f, 0.221f }, housing.darker (0.18f), edge, 0.3f, 0.0f);
    pushBox ({ 0.45f, 0.255f, -0.136f }, { 0.29f, 0.255f, 0.004f }, housing.darker (0.14f), edge, 0.22f, 0.0f);
    pushBox ({ 0.164f, 0.255f, 0.12f }, { 0.004f, 0.255f, 0.26f }, housing, edge, 0.26f, 0.0f);
    pushBox ({ 0.736f, 0.255f, 0.12f }, { 0.004f, 0.255f, 0.26f }, housing, edge, 0.3f, 0.0f);
    // The roof covers z -0.14 to 0.0264 only, leaving the front part open to show the vanes. The
    // bright lines that follow trace the housing's missing edges out to z 0.38.
    pushBox ({ 0.45f, 0.506f, -0.0568f }, { 0.29f, 0.004f, 0.0832f }, housing.brighter (0.06f), edge, 0.32f, 0.0f);
    const C outline (0xFFE8EEF5);
    pushLine ({ 0.16f, 0.51f, 0.0264f }, { 0.74f, 0.51f, 0.0264f }, outline, 0.006f, true, -0.002f);
    for (auto x : { 0.16f, 0.74f })
    {
        pushLine ({ x, 0.51f, 0.0264f }, { x, 0.51f, 0.38f }, outline, 0.006f, true, -0.002f);
        pushLine ({ x, 0.0f, 0.38f }, { x, 0.51f, 0.38f }, outline, 0.006f, true, -0.002f);
    }

    pushVCyl ({ 0.305f, 0.512f, -0.058f }, 0.036f, 0.006f, 10, C (0xFFB8C2CC), C (0xFF191C20), C (0x50000000), 0.55f, true, 0.0f);
    pushVCyl ({ 0.305f, 0.514f, -0.058f }, 0.017f, 0.007f, 8, C (0xFFE6DFCF), C (0xFFD8B254), kNone, 0.62f, true, 0.0f);
    // The minimum swell, as a share of its largest value, turns the trimmer slot from -1.6 to 1.6
    // radians, with 0 lying along z.
    const auto b = -1.6f + 3.2f * juce::jlimit (0.0f, 1.0f, state.swellMin / PreampTables::kSwellMin.maxValue);
    pushLine ({ 0.305f - 0.012f * std::sin (b), 0.522f, -0.058f - 0.012f * std::cos (b) },
              { 0.305f + 0.012f * std::sin (b), 0.522f, -0.058f + 0.012f * std::cos (b) }, C (0xFF2B1C08), 1.4f, false, -0.002f);
    pushVCyl ({ 0.229f, 0.512f, -0.058f }, 0.032f, 0.01f, 10, C (0xFFC8D2DC), C (0xFFE4ECF4), C (0xFF4E5660), 0.68f, true, 0.0f);
    if (tagDetail)
        pushTag ({ 0.285f, 0.595f, -0.058f }, 15, C (0xFFE2EEF8), -0.6f);

    // The connector grows outwards from the left wall's face at x 0.16, each cylinder starting
    // where the last one ends. The dark one reaches just past the tip to look like a hole.
    pushHCylX (0.15f, 0.159f, 0.215f, 0.235f, 0.038f, 10, C (0xFF6E3418), C (0xFF8A4422), 0.28f, 0.0f);
    pushHCylX (0.142f, 0.15f, 0.215f, 0.235f, 0.028f, 6, C (0xFFBAC4CE), C (0xFFDCE4EC), 0.6f, 0.0f);
    pushHCylX (0.112f, 0.142f, 0.215f, 0.235f, 0.022f, 10, C (0xFFD0DAE4), C (0xFFEDF4FA), 0.72f, 0.0f);
    pushHCylX (0.108f, 0.113f, 0.215f, 0.235f, 0.009f, 8, C (0xFF1A1D22), C (0xFF14161A), 0.12f, 0.0f);
    if (tagDetail)
        pushTag ({ 0.07f, 0.295f, 0.275f }, 16, C (0xFFF2DFC0), -0.6f);

    for (auto z : { 0.22f, 0.02f })
        pushLine ({ 0.18f, 0.035f, z }, { 0.72f, 0.035f, z }, C (0xFFEEE8DC), 0.014f, true, 0.0f);
    // Seven fixed vanes hang in the lower half. The six turning ones start 0.036 further along,
    // about half the 0.073 pitch, so they pass between them.
    for (int k = 0; k < 7; ++k)
        pushVane (0.23f + 0.073f * (float) k, kPi, C (0xFFC9A24E), 0.45f, C (0xFF7A5A20));
    // At position 1 the angle is pi and the turning vanes lie fully between the fixed ones. At 0
    // it is 1.94 pi, which swings them almost entirely into the upper half.
    const auto rotorAngle = kPi + 0.94f * kPi * (1.0f - state.swellPosition);
    for (int k = 0; k < 6; ++k)
        pushVane (0.266f + 0.073f * (float) k, rotorAngle, C (0xFFC8D0DA), 0.55f, C (0xFF6A7480));
    pushLine ({ 0.145f, 0.26f, 0.12f }, { 0.825f, 0.26f, 0.12f }, C (0xFFB8C0CA), 0.016f, true, 0.0f);
    pushBox ({ 0.805f, 0.26f, 0.12f }, { 0.02f, 0.032f, 0.032f }, C (0xFFC89E46), C (0x50302008), 0.58f, 0.0f);
    // The crank has its own, smaller sweep: 0.48 radians up at position 0, level at 0.5 and 0.48
    // down at 1, while the vanes turn through about 2.95. Both angles fall as the swell rises, so
    // they turn the same way.
    const auto phi = 0.48f - 0.96f * state.swellPosition;
    const V3 pin { 0.805f, 0.26f + 0.39f * std::sin (phi), 0.12f + 0.39f * std::cos (phi) };
    pushLine ({ 0.805f, 0.26f, 0.12f }, pin, C (0xFFD8B054), 0.02f, true, 0.0f);
    pushBox (pin, { 0.018f, 0.022f, 0.018f }, C (0xFF8A929C), C (0x40000000), 0.5f, 0.0f);

    if (swellGlows())
    {
        // Brightness grows with swell and level and wavers with the pulse. Position 1, level 0.5
        // and a sine of 0 give 0.35 * 0.85, about 0.3, and the outer colour gets 0.4 of that. The
        // clamps keep both alphas within the 0 to 1 that withAlpha accepts.
        const auto g = state.swellPosition * (0.1f + 0.5f * levelFollower) * (0.85f + 0.15f * std::sin (pulsePhase));
        pushGlow ({ 0.45f, 0.16f, 0.12f }, 0.17f + 0.05f * levelFollower, C (0xFF8ADCFF).withAlpha (juce::jlimit (0.0f, 1.0f, g)),
                  C (0xFF2A7CFF).withAlpha (juce::jlimit (0.0f, 1.0f, 0.4f * g)), 0.75f, -0.045f);
    }
    pushTag ({ 0.45f, 0.62f, 0.12f }, 14, C (0xFFD8E6F2), 0.0f);
    if (tagDetail)
    {
        pushTag ({ 0.24f, 0.04f, 0.4f }, 17, C (0xFFF0CF80), -0.8f);
        // The cosine is the height of the half disc's middle, a quarter turn past its starting
        // edge, so the tag rides with the vanes: y 0.15 at full swell and about 0.37 at none.
        pushTag ({ 0.66f, 0.26f + 0.11f * std::cos (rotorAngle), 0.4f }, 18, C (0xFFDFE8F2), -0.8f);
    }
}
} // namespace qrv::ui3d
