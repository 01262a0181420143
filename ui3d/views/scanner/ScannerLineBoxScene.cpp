/*
 * Builds the line box, its wiring and the stator ring afresh for each frame from boxes, cylinders
 * and lines, keeping nothing between frames. The opening lines work out the shared values: the
 * mode selects a tap map, rotorPhase gives the reading position on the line, and glowOf turns a
 * tap number into a brightness. Tap wires and stator leads take their glow from that one function,
 * so both ends of a connection light together. rotorPhase, loomPhase and levelFollower are moved
 * on by advanceSimulation before the frame is drawn.
 */
#include "ui3d/views/scanner/ScannerPreamp3DView.h"

#include <algorithm>
#include <cmath>

#include "ui3d/views/scanner/ScannerSceneMath.h"
#include "ui3d/views/scanner/ScannerTables.h"

// The vibrato line box (18 LC sections in an open case, in the look of the capacitor era), the
// chorus mix block, the laced nine-tap loom down to the scanner and the ring of stator leads.
// While the vibrato is live the sections and wires light where the scanner is reading the line.
namespace qrv::ui3d
{
namespace
{
using C = juce::Colour;

C lerp (C a, C b, float t) { return a.interpolatedWith (b, t); }
} // namespace

void ScannerPreamp3DView::buildVibratoLineBoxAndLacedTapLoom()
{
    const auto era = juce::jlimit (0, kNumEras - 1, (int) state.capacitorEra);
    const auto& look = ScannerTables::kEraLooks[(size_t) era];
    const C eraBody (look.body), eraCap (look.endCap), eraBand (look.band);
    // Era 0 has a brown case of its own, and the later eras share the grey one with a slightly
    // stronger highlight.
    const C caseFill (era == 0 ? 0xFF4E311B : 0xFF32373E), caseEdge (era == 0 ? 0xFF7A5030 : 0xFF565F6B);
    const auto caseSpecular = era == 0 ? 0.20f : 0.28f;

    const auto mode = juce::jlimit (0, kNumModes - 1, (int) state.vibratoModeIndex);
    const auto& map = ScannerTables::tapMapForMode (mode);
    // The ninth tap is the furthest section this mode reaches, so it doubles as the number of
    // sections in use: a value of 6 lights sections 0 to 5.
    const auto lastTap = map[8];
    const bool live = state.vibratoOn && (state.vibratoEnabled || state.vibratoLowerEnabled);
    // The same threshold at which advanceSimulation stops moving the rotor; below it the reading
    // position stands still, so the glow that follows it is switched off.
    const bool turning = state.motorSpeed > 0.001f;
    const auto pos = ScannerSceneMath::scannerReadPosition (rotorPhase, mode);
    const auto glowOf = [&] (int n) { return ScannerSceneMath::tapGlow (pos, n, live && turning); };

    const C bracket (0xFF646F7C), screw (0xFFD0D9E3), screwEdge (0xFF48515C);
    for (auto x : { -1.572f, 1.452f })
    {
        pushBox3D ({ x, 0.635f, -0.392f }, { 0.052f, 0.115f, 0.012f }, bracket, caseEdge, 0.34f, false, 0.0f);
        pushBox3D ({ x, 0.57f, -0.372f }, { 0.018f, 0.018f, 0.008f }, screw, screwEdge, 0.58f, false, 0.0f);
        pushBox3D ({ x, 0.70f, -0.372f }, { 0.018f, 0.018f, 0.008f }, screw, screwEdge, 0.58f, false, 0.0f);
    }
    // The second argument holds half sizes. The floor spans x from -1.52 to 1.40, exactly to the
    // outer faces of the end panels, so changing one panel means moving its neighbours. The front
    // panel rises just to 0.524 against 0.83 at the back, which keeps the sections in view.
    pushBox3D ({ -0.06f, 0.45f, -0.04f }, { 1.46f, 0.01f, 0.34f }, caseFill, caseEdge, caseSpecular, false, 0.0f);
    pushBox3D ({ -0.06f, 0.635f, -0.37f }, { 1.46f, 0.195f, 0.01f }, caseFill, caseEdge, caseSpecular, false, 0.0f);
    pushBox3D ({ -1.51f, 0.635f, -0.04f }, { 0.01f, 0.195f, 0.32f }, caseFill, caseEdge, caseSpecular, false, 0.0f);
    pushBox3D ({ 1.39f, 0.635f, -0.04f }, { 0.01f, 0.195f, 0.32f }, caseFill, caseEdge, caseSpecular, false, 0.0f);
    pushBox3D ({ -0.06f, 0.482f, 0.29f }, { 1.46f, 0.042f, 0.01f }, caseFill, caseEdge, caseSpecular + 0.04f, false, 0.0f);
    pushBox3D ({ -0.06f, 0.54f, -0.04f }, { 1.41f, 0.01f, 0.3f }, C (0xFF4C2E18), C (0xFF73492A), 0.18f, false, 0.0f);

    // The chorus mix block warms from brown toward amber as the mix rises.
    pushLine3D ({ -1.4f, 0.625f, -0.12f }, { -1.4f, 0.625f, 0.2f }, C (0xFFCCD4DE), 0.01f, true, 0.0f);
    // A mix of 0.5 gives a share of 0.53 and a full mix 0.74, so the block stops short of the pure
    // end colour. Outside a live chorus mode it keeps one fixed dark brown.
    const auto mixFill = live && mode >= 3 ? lerp (C (0xFF9C5A34), C (0xFFFFBA52), 0.32f + 0.42f * state.chorusMixDepth) : C (0xFF603E29);
    pushBox3D ({ -1.4f, 0.625f, 0.04f }, { 0.04f, 0.036f, 0.085f }, mixFill, C (0xFF2B170C), 0.3f, false, 0.0f);

    if (era == 1)
    {
        pushBox3D ({ -1.39f, 0.68f, -0.18f }, { 0.022f, 0.022f, 0.056f }, C (0xFF8E5432), C (0xFF2A150A), 0.28f, false, 0.0f);
        pushBox3D ({ -1.33f, 0.68f, -0.18f }, { 0.026f, 0.026f, 0.068f }, C (0xFFA86A32), C (0xFF4E2C10), 0.36f, false, 0.0f);
    }

    for (int o = 0; o < 18; ++o)
    {
        // Sections are 0.142 apart, from -1.26 to 1.154. The tap wires below repeat this formula,
        // so the two must change together.
        const auto x = -1.26f + 0.142f * (float) o;
        const bool active = live && o < lastTap;
        // Each section lags its neighbour by 0.52 radians, so one wave covers about twelve
        // sections and its crest moves toward higher numbers as loomPhase grows. With the motor at
        // rest the value is steady.
        const auto shimmer = turning ? 0.5f + 0.5f * std::sin (loomPhase - 0.52f * (float) o) : 0.25f;
        // Section o carries tap number o + 1. The glow is 0.48 at the reading position, about 0.28
        // one section away, and gone from three sections away.
        const auto readGlow = turning ? 0.48f * juce::jlimit (0.0f, 1.0f, 1.0f - 0.42f * std::abs (pos - (float) (o + 1))) : 0.0f;
        // The clamp is needed: at full level the shimmer part reaches 0.68, and with 0.48 of read
        // glow the sum would be 1.16.
        const auto a = active ? juce::jlimit (0.0f, 1.0f, (0.52f * levelFollower + 0.16f) * shimmer + readGlow) : 0.0f;
        const auto J = lerp (C (0xFF5EF2FF), C (0xFFFF9B2F), (float) o / 17.0f);
        // The eighteenth section is narrower and shorter than the rest, and has no following coil
        // to link to.
        const bool last = o == 17;
        const auto w = last ? look.halfWidth * 0.84f : look.halfWidth;
        const auto L = last ? 0.105f : 0.142f;

        pushVerticalCylinder3D ({ x, 0.55f, -0.18f }, 0.05f, 0.17f, 8, active ? lerp (C (0xFFB8622A), J, 0.36f * a) : C (0xFF6B442B),
                                C (0xFF3D434B), C (0xFF2B170B), 0.4f, true, 0.0f);
        if (! last)
            pushLine3D ({ x + 0.036f, 0.70f, -0.18f }, { x + 0.106f, 0.70f, -0.18f }, active ? J.withAlpha (0.42f + 0.48f * a) : C (0xFF6D5C4D),
                        0.009f, true, 0.0f);
        pushLine3D ({ x, 0.62f, -0.11f }, { x, 0.62f, 0.25f }, C (0xFFCCD5DF), 0.008f, true, 0.0f);
        pushBox3D ({ x, 0.62f, 0.09f }, { w, 0.92f * w, L * 0.5f }, active ? lerp (eraBody, J, 0.22f * a) : eraBody.darker (0.42f), eraCap,
                   look.specular, false, 0.0f);
        // The caps sit near the ends and reach slightly past them: with L at 0.142 a cap ends
        // 0.0745 from the centre and the body at 0.071. That keeps the end faces from coinciding.
        for (auto z : { 0.09f - 0.44f * L, 0.09f + 0.44f * L })
            pushBox3D ({ x, 0.62f, z }, { 0.96f * w, 0.88f * w, 0.012f }, eraCap, kNone, 0.7f * look.specular, false, 0.0f);
        // The band runs at 0.95 of the half width above the centre, just clear of the body's top
        // at 0.92.
        pushLine3D ({ x - w, 0.62f + 0.95f * w, 0.09f - 0.22f * L }, { x + w, 0.62f + 0.95f * w, 0.09f - 0.22f * L }, eraBand, 0.01f, true, -0.002f);
        if (o < 6)
            pushLine3D ({ x + 0.032f, 0.59f, -0.06f }, { x + 0.032f, 0.59f, 0.01f }, C (0xFF8C5C3D), 0.016f, true, 0.0f);
    }

    pushLine3D ({ 1.306f, 0.62f, -0.16f }, { 1.306f, 0.62f, 0.12f }, C (0xFFCCD4DE), 0.009f, true, 0.0f);
    // Era 1 ends the line in two parts side by side, the other eras in a single one.
    if (era == 1)
    {
        for (auto x : { 1.288f, 1.328f })
            pushBox3D ({ x, 0.62f, -0.02f }, { 0.022f, 0.028f, 0.07f }, C (0xFF8A5430), C (0xFF2B170B), 0.28f, false, 0.0f);
    }
    else
    {
        pushBox3D ({ 1.306f, 0.62f, -0.02f }, { 0.032f, 0.032f, 0.074f }, C (0xFF7C4C2B), C (0xFF2B170B), 0.28f, false, 0.0f);
    }

    const C gland (0xFF23262B), glandCap (0xFF3A3F47);
    pushCylinderX3D (-1.544f, -1.516f, 0.69f, -0.02f, 0.034f, 10, gland, glandCap, kNone, 0.22f, true, false, 0.0f, ScannerSceneMath::kTwoPi, 0.018f, 0.0f);
    const Vec3 cable[] = { { -1.54f, 0.69f, -0.02f }, { -1.78f, 0.69f, -0.02f }, { -1.8f, 0.18f, 0.04f }, { -1.8f, -0.545f, 0.06f }, { -1.8f, -0.805f, 0.06f } };
    // Five points make four segments, so the index stops one short of the last point.
    for (int i = 0; i < 4; ++i)
        pushLine3D (cable[i], cable[i + 1], C (0xFF8C949E), 0.018f, true, 0.0f);
    pushCylinderX3D (-1.546f, -1.516f, 0.55f, 0.02f, 0.044f, 10, gland, glandCap, kNone, 0.22f, true, false, 0.0f, ScannerSceneMath::kTwoPi, 0.018f, 0.0f);

    // Nine tap wires in a 3 x 3 bundle; neighbouring wires carry their dark lacing bands on
    // alternate segments, which gives the laced look.
    const auto loomPoint = [] (int index, float dy, float dz) {
        const Vec3 points[] = { { -1.54f, 0.55f, 0.02f }, { -1.62f, 0.44f, 0.08f }, { -1.56f, 0.26f, 0.14f }, { -1.34f, 0.29f, 0.12f },
                                { -0.97f, 0.36464772f, 0.08278616f }, { -0.771f, 0.2946021f, 0.050895717f } };
        const auto& p = points[index];
        return Vec3 { p.x, p.y + dy, p.z + dz };
    };
    for (int b = 0; b < 9; ++b)
    {
        // Column and row of the 3 x 3 bundle: wire 4 is the centre with no offset, and wire 5
        // gives dy = 0.011 and dz = 0.
        const auto dy = (float) (b % 3 - 1) * 0.011f;
        const auto dz = (float) (b / 3 - 1) * 0.011f;
        const auto n = map[(size_t) b];
        // Tap 0 is the input ahead of the first section. Tap n otherwise starts at section n - 1,
        // so tap 1 begins at -1.26 and tap 18 at 1.154.
        const auto px = n == 0 ? -1.32f : -1.26f + 0.142f * (float) (n - 1);
        const auto G = lerp (C (ScannerTables::kConsoleClothTapPalette[(size_t) b]), C (0xFF92FAFF), glowOf (n));
        // The dark band keeps 28 % of the wire's colour, so it brightens a little with the glow
        // too.
        const auto D = lerp (C (0xFF232528), G, 0.28f);
        const Vec3 p0 { px, 0.56f, -0.02f }, p1 { px, 0.55f + dy, 0.02f + dz };
        pushLine3D (p0, p1, G, 0.009f, true, 0.0f);
        pushLine3D (p1, loomPoint (0, dy, dz), G, 0.009f, true, 0.0f);
        pushLine3D (loomPoint (0, dy, dz), loomPoint (1, dy, dz), G, 0.012f, true, 0.0f);
        for (int s = 0; s < 4; ++s)
        {
            const auto from = loomPoint (s + 1, dy, dz), to = loomPoint (s + 2, dy, dz);
            const auto mid = (from + to) * 0.5f;
            // Only the second half of a segment can be dark. Wire 1 has its bands on segments 0
            // and 2, wire 0 on 1 and 3. As rows are three wires long, wires above and beside each
            // other differ in parity, which makes a checkerboard through the bundle.
            const bool band = (b % 2 == 1) == (s % 2 == 0);
            pushLine3D (from, mid, G, 0.013f, true, 0.0f);
            pushLine3D (mid, to, band ? D : G, 0.013f, true, 0.0f);
        }
    }
    // The ties follow the centre path without a wire offset, so each one encloses the bundle as a
    // whole.
    for (int s = 0; s < 5; ++s)
    {
        const auto from = loomPoint (s, 0.0f, 0.0f), to = loomPoint (s + 1, 0.0f, 0.0f);
        pushWaxedTwineTie3D ((from + to) * 0.5f, to - from, 0.026f);
    }

    const auto ring = [] (float r, float a) { return ScannerSceneMath::axisPoint (-0.771f, r, a); };
    for (int p = 0; p < ScannerSceneMath::kNumStatorPlates; ++p)
    {
        // Each plate takes a sixteenth of a turn, 22.5 degrees, so the arcs close into a ring only
        // with 16 plates. The middle angle splits the arc into a bright and a dark half.
        const auto a0 = ScannerSceneMath::kTwoPi * (float) p / 16.0f, a1 = ScannerSceneMath::kTwoPi * (float) (p + 1) / 16.0f, am = 0.5f * (a0 + a1);
        // Two lookups: plate to tap wire, then tap wire to line section through the mode's map.
        // The wire number also picks the palette entry, so a stator lead has the colour of the
        // loom wire that feeds it. Sixteen plates share nine taps, so some colours recur.
        const auto tap = ScannerTables::kPelzicStatorTapIdx[(size_t) p];
        const auto K = lerp (C (ScannerTables::kConsoleClothTapPalette[(size_t) tap]), C (0xFF9EFBFF), glowOf (map[(size_t) tap]));
        const auto shade = lerp (C (0xFF24262A), K, 0.25f);
        pushLine3D (ring (0.396f, a0), ring (0.396f, am), K, 0.013f, true, 0.0f);
        pushLine3D (ring (0.396f, am), ring (0.396f, a1), shade, 0.013f, true, 0.0f);
        pushLine3D (ring (0.396f, a0), ring (0.35f, a0), K, 0.011f, true, 0.0f);
        // A tie on every fourth plate puts them a quarter turn apart.
        if (p % 4 == 0)
        {
            const auto from = ring (0.396f, a0), to = ring (0.396f, a1);
            pushWaxedTwineTie3D (from, to - from, 0.019f);
        }
    }

    addTag3D (4, { -1.82f, 0.3f, 0.16f }, C (0xFFE8D8B8));
    // The text behind this tag changes with the era; updateDynamicStringsIfNeeded replaces the
    // label.
    addTag3D (ScannerTables::kLineBoxTagLabel, { 0.06f, 0.875f, 0.14f }, C (0xFFF0D08A));
}
} // namespace qrv::ui3d
