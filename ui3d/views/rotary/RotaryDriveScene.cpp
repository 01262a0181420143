/*
 * Builds the moving and fixed parts of both rotor drives as boxes, cylinders, lines and glows at
 * fixed cabinet coordinates, with y pointing up. Nothing is advanced here: rotation comes from
 * state.hornAngle for the upper stack and state.drumAngle for the drum and lower stack, while
 * speed, model and meter choose colours and extras. The methods share geometry through repeated
 * numbers, so the belts, pulleys and axes must be changed together. Two of them also store the
 * anchors used by the callout badges.
 */
#include "ui3d/views/rotary/RotaryCabinet3DView.h"
#include "ui3d/views/rotary/RotarySceneMath.h"
#include "ui3d/core/FiniteValues.h"

#include <array>
#include <cmath>

// The drive train of both rotors: the upper motor shelf with its fast and slow motors, stepped
// pulley and horn belt; the bass drum with its pulley disc, open wall, glowing scoop, rotation
// arc, wave fronts and coast ring; the lower motor stack with the drum belt.
namespace qrv::ui3d
{
namespace
{
using C = juce::Colour;
using rotarymath::reducedAngle;
constexpr float kPi = juce::MathConstants<float>::pi;
} // namespace

void RotaryCabinet3DView::buildUpperMotorStack1400193D()
{
    upperMotorAnchor = { 0.6f, 0.92f, -0.52f };
    // Index 2 is fast and 1 is slow. Both flags are false when the rotary is disabled, and slow is
    // also ruled out on RC-3, for which no slow motor is drawn.
    const bool fastOn = state.rotaryEnabled && state.rotarySpeedIndex == 2;
    const bool slowOn = state.rotaryEnabled && state.rotarySpeedIndex == 1 && ! state.modelRc3;
    // Passes its last arguments on in a different order: here they are specular, bias and start
    // angle, while addVerticalCylinder3D takes start angle, bias and specular.
    const auto cyl = [this] (float x, float z, float y0, float y1, float r0, float r1, int n, C side, C cap, C edge, bool top, bool bottom,
                             float spec, float bias, float start = 0.0f) {
        addVerticalCylinder3D (x, z, y0, y1, r0, r1, n, side, cap, edge, top, bottom, start, bias, spec);
    };
    const C shelfEdge (0x66402810);
    // Two side boards and one cross board stand on the floor board, whose top is at y = 0.625. The
    // end towards -z has no board, which leaves the motors visible from there.
    addBox3D (0.18f, 0.23f, 0.625f, 1.25f, -0.78f, 0.18f, C (0xFFCFA878), shelfEdge, false, false, 0.0f, 0.16f);
    addBox3D (0.91f, 0.96f, 0.625f, 1.25f, -0.78f, 0.18f, C (0xFFCFA878), shelfEdge, false, false, 0.0f, 0.16f);
    addBox3D (0.23f, 0.91f, 0.625f, 1.25f, 0.13f, 0.18f, C (0xFFBC9362), shelfEdge, false, false, 0.0f, 0.14f);
    addBox3D (0.15f, 0.99f, 0.58f, 0.625f, -0.8f, 0.19f, C (0xFFE0BD8E), shelfEdge, true, true, 0.0f, 0.20f);
    addBox3D (0.28f, 0.86f, 1.305f, 1.32f, -0.48f, -0.06f, C (0xFF2B2E33), C (0x66000000), true, true, 0.0f, 0.15f);
    const float screws[4][2] = { { 0.34f, -0.36f }, { 0.49f, -0.16f }, { 0.72f, -0.18f }, { 0.83f, -0.34f } };
    for (const auto& sc : screws)
    {
        cyl (sc[0], sc[1], 1.32f, 1.348f, 0.018f, 0.016f, 8, C (0xFFC8D2DC), C (0xFFE8F0F8), kNone, true, false, 0.25f, 0.0f);
        // Two short strokes rising to opposite sides of the screw head form its wings.
        pushLine3D ({ sc[0], 1.335f, sc[1] }, { sc[0] - 0.038f, 1.368f, sc[1] + 0.012f }, C (0xFFE2EBF4), 0.012f, -0.008f);
        pushLine3D ({ sc[0], 1.335f, sc[1] }, { sc[0] + 0.038f, 1.368f, sc[1] - 0.012f }, C (0xFFE2EBF4), 0.012f, -0.008f);
    }
    cyl (0.6f, -0.28f, 1.305f, 1.345f, 0.022f, 0.022f, 8, C (0xFFB8C0C8), C (0xFFD5DDE6), kNone, true, false, 0.25f, 0.0f);

    // Clamped because it indexes the belt tables below; an out-of-range setting uses the nearest
    // step.
    const auto p = juce::jlimit (0, 2, (int) state.rotaryPulley);
    // Ties the pulley's turn to the horn at a fixed factor, whichever step is chosen. A horn angle
    // of 2 gives 9.6, the same direction as about 3.317.
    const auto pulleyAngle = reducedAngle (4.8 * state.hornAngle);
    struct Step { float y0, y1, r; int n; std::uint32_t sideOn, capOn, sideOff, capOff; float specOn, specOff; bool bottom; };
    // Each step begins at the height where the one below ends. Since the radii shrink upwards, the
    // underside of an upper step lies hidden on the step beneath, so only the lowest has a bottom.
    const Step steps[3] = { { 1.345f, 1.385f, 0.078f, 12, 0xFF4A5058, 0xFF7E8894, 0xFF35393E, 0xFF525860, 0.44f, 0.36f, true },
                            { 1.385f, 1.425f, 0.064f, 12, 0xFF58626E, 0xFF9AA6B4, 0xFF484E56, 0xFF6E7680, 0.46f, 0.38f, false },
                            { 1.425f, 1.465f, 0.048f, 10, 0xFF9AA4AE, 0xFFCCD6E0, 0xFF8A949E, 0xFFB8C2CC, 0.48f, 0.42f, false } };
    for (int i = 0; i < 3; ++i)
    {
        const auto& st = steps[i];
        // Only the step that carries the belt gets the brighter colours and stronger highlight.
        const bool selected = i == p;
        cyl (0.6f, -0.28f, st.y0, st.y1, st.r, st.r, st.n, C (selected ? st.sideOn : st.sideOff), C (selected ? st.capOn : st.capOff),
             C (0x55000000), true, st.bottom, selected ? st.specOn : st.specOff, 0.0f, pulleyAngle);
    }
    // The radii repeat those of the steps, and each height is the middle of its step: for step 1,
    // (1.385 + 1.425) / 2 = 1.405. Change them together or the belt leaves its pulley.
    const float beltRadius[3] = { 0.078f, 0.064f, 0.048f }, beltHeight[3] = { 1.365f, 1.405f, 1.445f };
    // Runs between the horn's axis and the pulley's axis at (0.6, -0.28), which must match the
    // cylinders above.
    addBeltLoop3D (-0.34f, 0.02f, 0.25f, 0.6f, -0.28f, beltRadius[p], beltHeight[p], 0.014f, 2.2 * state.hornAngle, C (0xFF231D19));

    addBox3D (0.41f, 0.79f, 1.02f, 1.22f, -0.43f, -0.13f, C (fastOn ? 0xFF5C4328 : 0xFF23262A), C (0x77000000), true, true, 0.0f, 0.28f);
    addBox3D (0.36f, 0.42f, 1.04f, 1.19f, -0.37f, -0.19f, C (fastOn ? 0xFFFF8F2B : 0xFF8C5428), C (0x66220C00), true, true, 0.0f, 0.32f);
    cyl (0.6f, -0.28f, 0.95f, 1.03f, 0.1f, 0.1f, 12, C (0xFF9AA4AE), C (0xFFBAC4CE), C (0x44000000), true, true, 0.36f, 0.0f, pulleyAngle);
    addBox3D (0.42f, 0.78f, 1.21f, 1.235f, -0.42f, -0.14f, C (0xFF181A1C), C (0x66000000), true, true, 0.0f, 0.25f);
    addBox3D (0.42f, 0.78f, 1.005f, 1.03f, -0.42f, -0.14f, C (0xFF181A1C), C (0x66000000), true, true, 0.0f, 0.25f);
    const C coil (fastOn ? 0xFFFF9232 : 0xFFB23820);
    for (auto x : { 0.51f, 0.555f, 0.645f, 0.69f })
    {
        pushLine3D ({ x, 1.236f, -0.36f }, { x, 1.236f, -0.2f }, coil, 0.009f, -0.004f);
        pushLine3D ({ x, 1.237f, -0.36f }, { x, 1.237f, -0.2f }, C (0xFF121314), 0.004f, -0.006f);
        pushLine3D ({ x, 1.004f, -0.35f }, { x, 1.004f, -0.21f }, coil, 0.008f, -0.003f);
    }
    // The rods stand 0.005 outside the plates' edges in x and reach past both plates, so they look
    // like bolts holding the stack together.
    for (const auto& rod : { std::array<float, 2> { 0.415f, -0.41f }, { 0.415f, -0.15f }, { 0.785f, -0.41f }, { 0.785f, -0.15f } })
        pushLine3D ({ rod[0], 0.99f, rod[1] }, { rod[0], 1.24f, rod[1] }, C (0xFF7A848E), 0.010f, -0.002f);
    for (auto x : { 0.415f, 0.785f })
        pushLine3D ({ x, 1.24f, -0.41f }, { x, 1.24f, -0.15f }, C (0xFF9AA4AE), 0.012f, -0.002f);
    if (fastOn)
        pushGlow3D ({ 0.48f, 1.1f, -0.4f }, 0.22f, C (0xFFFF8B24).withAlpha (0.42f), -0.02f);

    if (! state.modelRc3)
    {
        // In slow speed the wheel is drawn 0.036 closer to the motor axis at x = 0.6, as if
        // engaged with it.
        const auto xw = slowOn ? 0.548f : 0.512f;
        // The negative factor turns the wheel against the pulley, as two wheels in contact would.
        const auto wheelAngle = reducedAngle (-11.0 * state.hornAngle);
        addBox3D (0.46f, 0.72f, 0.72f, 0.89f, -0.4f, -0.16f, C (slowOn ? 0xFF3F665E : 0xFF6E767E), C (0x66000000), true, true, 0.0f, 0.28f);
        addBox3D (0.54f, 0.75f, 0.74f, 0.87f, -0.42f, -0.32f, C (slowOn ? 0xFF42F0C8 : 0xFFB89A6C), C (0x55000000), true, true, 0.0f, 0.26f);
        cyl (xw, -0.26f, 0.905f, 0.945f, 0.066f, 0.066f, 12, C (0xFF3D2516), C (slowOn ? 0xFF52F2CF : 0xFF5A3820), C (0x66000000), true, true, 0.25f, 0.0f, wheelAngle);
        // The tyre is wider than the wheel but slightly lower, 0.94 against 0.945, so the wheel's
        // coloured cap still shows inside it.
        cyl (xw, -0.26f, 0.91f, 0.94f, 0.076f, 0.076f, 14, C (0xFF161719), C (0xFF242629), kNone, true, false, 0.15f, -0.002f, wheelAngle);
        if (slowOn)
        {
            pushGlow3D ({ 0.6f, 0.8f, -0.4f }, 0.22f, C (0xFF38F2C8).withAlpha (0.40f), -0.02f);
            pushGlow3D ({ 0.6f, 0.925f, -0.26f }, 0.08f, C (0xFF58F5D0).withAlpha (0.45f), -0.03f);
        }
    }

    // Each piece of cable starts where the last one ends. The dark cable ends inside the connector
    // box, at 0.45 under its top of 0.46, and the light one leaves from its bottom at 0.37, so no
    // gap shows.
    pushLine3D ({ 0.74f, 1.16f, -0.42f }, { 0.98f, 1.18f, -0.68f }, C (0xFF6E472B), 0.015f, -0.002f);
    pushLine3D ({ 0.98f, 1.18f, -0.68f }, { 1.05f, 0.78f, -0.72f }, C (0xFF5C3820), 0.016f, -0.002f);
    pushLine3D ({ 1.05f, 0.78f, -0.72f }, { 0.98f, 0.45f, -0.66f }, C (0xFF5C3820), 0.016f, -0.002f);
    addBox3D (0.94f, 1.02f, 0.37f, 0.46f, -0.7f, -0.62f, C (0xFFE8E4DC), C (0x66000000), true, true, 0.0f, 0.15f);
    pushLine3D ({ 0.98f, 0.37f, -0.66f }, { 1.02f, 0.12f, -0.52f }, C (0xFFEBE8E0), 0.016f, -0.002f);
    pushLine3D ({ 1.02f, 0.12f, -0.52f }, { 0.86f, -0.14f, -0.3f }, C (0xFFEBE8E0), 0.016f, -0.002f);
}

// Every part that shows the rotation is placed from phi, so the drum turns as one body. Angles run
// from +z towards +x, and phi points through the middle of the opening.
void RotaryCabinet3DView::buildLowerBassRotor1375883D()
{
    drumAnchor = { -0.34f, -1.22f, 0.04f };
    const auto phi = reducedAngle (state.drumAngle);
    const auto O = [] (float a, float y) { return Vec3 { -0.34f + 0.74f * std::sin (a), y, 0.04f + 0.74f * std::cos (a) }; };
    const auto I = [] (float a) { return Vec3 { -0.34f + 0.5476f * std::sin (a), -0.62f, 0.04f + 0.5476f * std::cos (a) }; };
    // The disc spans y = -0.62 to -0.58, and the drum belt in buildLowerMotorStack0375643D uses
    // its radius of 0.44.
    addVerticalCylinder3D (-0.34f, 0.04f, -0.62f, -0.58f, 0.44f, 0.44f, 18, C (0xFF586068), C (0xFF76808A), C (0x55000000), true, true, phi, 0.0f, 0.30f);
    addVerticalCylinder3D (-0.34f, 0.04f, -1.8f, -0.58f, 0.028f, 0.028f, 8, C (0xFFAEB8C2), C (0xFFCFD8E0), kNone, true, false, 0.0f, 0.0f, 0.25f);

    for (int k = 0; k < 20; ++k)
    {
        // The wall starts 54 degrees past phi and covers 252 degrees in 20 steps of 12.6, leaving
        // an opening of 108 degrees centred on phi. Shading uses the middle angle of each step.
        const auto a0 = phi + 0.942478f + (float) k * (4.3982296f / 20.0f), a1 = a0 + 4.3982296f / 20.0f, am = 0.5f * (a0 + a1);
        const Vec3 wall[4] = { O (a0, -1.78f), O (a1, -1.78f), O (a1, -0.62f), O (a0, -0.62f) };
        pushClippedPoly3D (wall, 4, shadeSurface (C (0xFF17181C), O (am, -1.2f), { std::sin (am), 0.0f, std::cos (am) }, 0.08f), C (0x38000000), 0.0f);
        const Vec3 rim[4] = { I (a0), I (a1), O (a1, -0.62f), O (a0, -0.62f) };
        pushClippedPoly3D (rim, 4, shadeSurface (C (0xFF232428), O (am, -0.62f), { 0.0f, -1.0f, 0.0f }, 0.12f), kNone, 0.0f);
        // The floor is a fan around the axis, built only for the walled part, so it stays open
        // below the opening.
        const Vec3 floorTri[3] = { { -0.34f, -1.78f, 0.04f }, O (a1, -1.78f), O (a0, -1.78f) };
        pushClippedPoly3D (floorTri, 3, shadeSurface (C (0xFF121316), O (am, -1.78f), { 0.0f, -1.0f, 0.0f }, 0.08f), kNone, 0.0f);
    }

    // d points out through the opening and s lies across it. At phi = 0 they are +z and +x.
    const Vec3 d { std::sin (phi), 0.0f, std::cos (phi) }, s { std::cos (phi), 0.0f, -std::sin (phi) };
    const auto Q = [] (float y) { return Vec3 { -0.34f, y, 0.04f }; };
    const auto along = [&] (Vec3 base, float kd, float ks) { return Vec3 { base.x + kd * d.x + ks * s.x, base.y, base.z + kd * d.z + ks * s.z }; };
    // A and B lie on the two edges of the opening: 0.74 times the cosine and sine of 54 degrees
    // gives 0.435 and 0.599. A change to the drum's radius or opening must be carried over here.
    const auto A = along (Q (-1.74f), 0.4349611f, -0.5986726f), B = along (Q (-1.74f), 0.4349611f, 0.5986726f);
    // The upper corners lie behind the axis at a radius of about 0.698, just inside the wall at
    // 0.74.
    const auto Cc = along (Q (-0.66f), -0.444f, 0.5388054f), D = along (Q (-0.66f), -0.444f, -0.5388054f);
    // The scoop brightens with the level and is at its brightest from a meter of about 0.56; a
    // meter of 0.25 gives a mix of 0.45.
    const auto scoop = state.rotaryEnabled ? C (0xFF9B6B3B).interpolatedWith (C (0xFFDFA45B), clamp01 (1.8f * state.outputMeter))
                                           : C (0xFF78532F);
    const Vec3 scoopQuad[4] = { A, B, Cc, D };
    // Up and out of the opening: the scoop rises from the opening's floor to the back of the drum.
    const Vec3 scoopNormal { 0.5f * d.x, 0.86f, 0.5f * d.z };
    pushClippedPoly3D (scoopQuad, 4, shadeSurface (scoop, Q (-1.2f), scoopNormal, 0.22f), C (0x66301B0A), 0.0f);
    // A triangle on each side closes the space between the scoop's sloping edge and the edge of
    // the opening. Their normals face each other across the scoop, so each is lit on its inner
    // side.
    const Vec3 webA[3] = { A, D, { A.x, -0.62f, A.z } }, webB[3] = { B, { B.x, -0.62f, B.z }, Cc };
    pushClippedPoly3D (webA, 3, shadeSurface (C (0xFF5C3E24), A, s, 0.18f), kNone, 0.0f);
    pushClippedPoly3D (webB, 3, shadeSurface (C (0xFF5C3E24), B, { -s.x, 0.0f, -s.z }, 0.18f), kNone, 0.0f);

    // Depends on the drum's actual speed, not on the selected one, so the arc remains while an
    // enabled drum is still slowing down.
    if (state.rotaryEnabled && state.drumSpeedHz > rotarymath::kRotorArcHz)
        addRotationDirectionArc3D (-0.34f, 0.04f, -1.75f, 0.79f, phi - 0.34f, -1.0f,
                                   C (0xFFFF9D3B).withAlpha (rotarymath::drumArcAlpha (state.drumSpeedHz)));

    if (state.rotaryEnabled && state.outputMeter > rotarymath::kDrumBeamsMeter)
    {
        // The square root lifts quiet signals: a meter of 0.25 gives L = 0.675 and a strength W of
        // about 0.44.
        const auto L = 1.35f * std::sqrt (state.outputMeter);
        // 0.1936 is the value of the formula at L = 0.08, so the strength holds level below that
        // point without a jump.
        const auto W = L < 0.08f ? 0.1936f : 0.16f + 0.42f * std::min (1.0f, L);
        const auto ph = wrapPeriod (-2.4 * state.drumAngle, 1.0);
        for (int i = 0; i < 3; ++i)
        {
            // Three fronts lie a third of the way apart. When ph wraps from 1 to 0, each takes
            // over the place of the next, and the outermost has already faded to nothing, so no
            // jump is seen. For i = 1 and ph = 0.5, q is 0.5 and the radius 1.06.
            const auto q = (float) (((double) i + ph) / 3.0);
            const auto R = 0.78f + 0.56f * q;
            const auto colour = C (0xFFFF9D3B).withAlpha (clamp01 ((1.0f - q) * W));
            const auto width = (1.1f - 0.35f * q) * 0.02f;
            for (int seg = 0; seg < 6; ++seg)
            {
                // Six pieces of 0.153333 radians cover 0.46 to either side of phi, so the fronts
                // leave through the opening and turn with it.
                const auto a0 = phi - 0.46f + 0.153333f * (float) seg, a1 = a0 + 0.153333f;
                pushLine3D ({ -0.34f + R * std::sin (a0), -1.24f, 0.04f + R * std::cos (a0) }, { -0.34f + R * std::sin (a1), -1.24f, 0.04f + R * std::cos (a1) },
                            colour, width, -0.015f);
            }
        }
    }

    // Shown only while an RC-3 drum set to COAST is still turning faster than the threshold.
    if (state.modelRc3 && state.rotarySpeedIndex == 0 && state.drumSpeedHz > rotarymath::kCoastRingHz)
    {
        const auto colour = C (0xFFFFC857).withAlpha (rotarymath::coastRingAlpha (state.drumSpeedHz));
        for (int k = 0; k < 12; ++k)
        {
            // Twelve dashes start 30 degrees apart and are 20 degrees long, leaving gaps of 10.
            // They start from phi, so the ring visibly turns with the drum.
            const auto a0 = phi + (float) k * kPi / 6.0f, a1 = a0 + 0.349066f;
            pushLine3D ({ -0.34f + 0.78f * std::sin (a0), -1.77f, 0.04f + 0.78f * std::cos (a0) },
                        { -0.34f + 0.78f * std::sin (a1), -1.77f, 0.04f + 0.78f * std::cos (a1) }, colour, 0.014f, -0.01f);
        }
    }
}

// Lower counterpart of the upper motor stack, with the same meaning of fast and slow but with its
// turning parts driven by drumAngle.
void RotaryCabinet3DView::buildLowerMotorStack0375643D()
{
    const bool fastOn = state.rotaryEnabled && state.rotarySpeedIndex == 2;
    const bool slowOn = state.rotaryEnabled && state.rotarySpeedIndex == 1 && ! state.modelRc3;
    addBox3D (0.6f, 1.04f, -0.51f, -0.47f, -0.44f, 0.0f, C (0xFF1A1C20), C (0x77000000), true, false, 0.0f, 0.28f);
    addBox3D (0.65f, 0.99f, -0.46f, -0.24f, -0.38f, -0.06f, C (fastOn ? 0xFF5C4125 : 0xFF1F2226), C (0x77000000), true, true, 0.0f, 0.30f);
    addBox3D (0.68f, 0.96f, -0.44f, -0.26f, -0.43f, -0.37f, C (fastOn ? 0xFFFF8F2B : 0xFF784C28), C (0x66000000), true, true, 0.0f, 0.30f);
    addBox3D (0.66f, 0.98f, -0.25f, -0.235f, -0.37f, -0.07f, C (0xFF181A1C), C (0x66000000), true, true, 0.0f, 0.26f);
    for (auto x : { 0.74f, 0.78f, 0.86f, 0.9f })
        pushLine3D ({ x, -0.234f, -0.3f }, { x, -0.234f, -0.14f }, C (fastOn ? 0xFFFF9232 : 0xFFB2341A), 0.009f, -0.003f);
    for (const auto& rod : { std::array<float, 2> { 0.655f, -0.36f }, { 0.655f, -0.08f }, { 0.985f, -0.36f }, { 0.985f, -0.08f } })
        pushLine3D ({ rod[0], -0.47f, rod[1] }, { rod[0], -0.23f, rod[1] }, C (0xFF7A848E), 0.010f, -0.002f);
    if (fastOn)
        pushGlow3D ({ 0.82f, -0.35f, -0.38f }, 0.22f, C (0xFFFF8B24).withAlpha (0.40f), -0.02f);
    addBox3D (0.61f, 1.03f, -0.235f, -0.205f, -0.4f, -0.04f, C (0xFFADB6BF), C (0x66000000), true, true, 0.0f, 0.42f);
    // On RC-3 the slow motor and its wheel are left out; the fast motor, shaft pulley and belt
    // remain.
    if (! state.modelRc3)
    {
        const auto wheelAngle = reducedAngle (12.0 * state.drumAngle);
        addVerticalCylinder3D (0.82f, -0.2f, -0.205f, 0.015f, 0.115f, 0.11f, 12, C (slowOn ? 0xFF3F665E : 0xFF788088), C (0xFFBFC8D0),
                               C (0x55000000), true, false, 0.0f, 0.0f, 0.36f);
        addBox3D (0.74f, 0.9f, -0.19f, -0.04f, -0.38f, -0.26f, C (slowOn ? 0xFF42F0C8 : 0xFFD6BE8A), C (0x55000000), true, true, 0.0f, 0.24f);
        addVerticalCylinder3D (0.76f, -0.2f, -0.2f, -0.165f, 0.062f, 0.062f, 12, C (0xFF3A2414), C (slowOn ? 0xFF52F2CF : 0xFF54341C),
                               C (0x66000000), true, true, wheelAngle, 0.0f, 0.25f);
        // As on the upper motor, the tyre is wider than the wheel and ends below its top, so the
        // cap's colour still marks the slow speed.
        addVerticalCylinder3D (0.76f, -0.2f, -0.195f, -0.17f, 0.07f, 0.07f, 14, C (0xFF161719), C (0xFF242629), kNone, true, false, wheelAngle, -0.002f, 0.15f);
        if (slowOn)
            pushGlow3D ({ 0.82f, -0.1f, -0.32f }, 0.21f, C (0xFF38F2C8).withAlpha (0.38f), -0.02f);
    }
    // The pulley hangs below the motor's base at y = -0.51, which brings it down to the level of
    // the drum's disc.
    addVerticalCylinder3D (0.82f, -0.22f, -0.64f, -0.51f, 0.07f, 0.07f, 10, C (0xFFB8C2CC), C (0xFFDCE4EC), C (0x55000000), true, true,
                           reducedAngle (5.8 * state.drumAngle), 0.0f, 0.38f);
    // The radii repeat the drum disc's 0.44 and this pulley's 0.07. The height of -0.598 lies
    // within both, the disc spanning -0.62 to -0.58 and the pulley -0.64 to -0.51, so moving
    // either part means moving the belt.
    addBeltLoop3D (-0.34f, 0.04f, 0.44f, 0.82f, -0.22f, 0.07f, -0.598f, 0.015f, 2.4 * state.drumAngle, C (0xFF261F1A));
    pushLine3D ({ 1.0f, -0.45f, -0.36f }, { 1.24f, -0.5f, -0.82f }, C (0xFFEBE8E0), 0.015f, -0.002f);
    pushLine3D ({ 1.24f, -0.5f, -0.82f }, { 1.18f, -1.68f, -0.78f }, C (0xFFEBE8E0), 0.015f, -0.002f);
}
} // namespace qrv::ui3d
