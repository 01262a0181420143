/*
 * Draws the parts of the preamp scene that stay put: the bench, the chassis shell with its cords,
 * and the transformers and cans on the deck. Boxes are given by centre and half size, and the
 * coordinates hang on two heights: the deck's top face is y 0, where the iron stands, and the
 * bench top is y -0.22, where the chassis feet rest. State changes the choice of bench, the
 * colours and a few details, not the positions of the parts. Each builder pushes shapes straight
 * to the scene and returns nothing.
 */
#include "ui3d/views/preamp/TubePreamp3DView.h"

// The static stage: the bench (top or underside layout), the chassis with its flanges, grommet,
// input plate and cords, and the power and output iron.
namespace qrv::ui3d
{
namespace
{
using C = juce::Colour;
} // namespace

void TubePreamp3DView::buildFloorAndBench()
{
    // The underside bench also takes over once the flip roll passes 0.45, so the swap happens
    // during the turn. The early return keeps the two layouts from being drawn together.
    if (showUnderside || flipRoll > 0.45f)
    {
        const C edge (0x50140C06);
        pushBox ({ 0.0f, -0.26f, 0.0f }, { 2.55f, 0.04f, 1.28f }, C (0xFF342214), edge, 0.08f, 0.0f);
        // The bench top is at -0.26 + 0.04 = -0.22; the plank lines lie 0.001 above it so that
        // they don't sink into the surface.
        for (auto z : { -0.8f, -0.4f, 0.0f, 0.4f, 0.8f })
            pushLine ({ -2.5f, -0.219f, z }, { 2.5f, -0.219f, z }, C (0xFF20140B), 0.85f, false, -0.002f);
        for (auto x : { -1.7f, 1.7f })
        {
            // The block reaches from the bench top at -0.22 up to 0.304, where the thin red pad
            // begins and carries on to 0.32.
            pushBox ({ x, 0.042f, 0.0f }, { 0.13f, 0.262f, 0.5f }, C (0xFF6B4728), C (0x66221208), 0.18f, 0.0f);
            pushBox ({ x, 0.312f, 0.0f }, { 0.132f, 0.008f, 0.5f }, C (0xFF6E1F1F), kNone, 0.05f, 0.0f);
        }
        return;
    }
    const C wood (0xFF3A2516), edge (0x50140A05);
    // Keeps the top face at -0.22, the same as in the other layout, so the chassis feet meet
    // either bench.
    pushBox ({ 0.0f, -0.265f, -0.29f }, { 2.45f, 0.045f, 0.81f }, wood, edge, 0.08f, 0.0f);
    for (auto z : { -0.75f, -0.45f, -0.15f, 0.15f })
        pushLine ({ -2.4f, -0.219f, z }, { 2.4f, -0.219f, z }, C (0xFF22140B), 0.85f, false, -0.002f);
    // The bench drops at the front: this board hangs from -0.22 to -0.74, and the lower surface
    // pushed next starts at that height.
    pushBox ({ 0.0f, -0.48f, 0.5f }, { 2.45f, 0.26f, 0.03f }, wood.darker (0.18f), edge, 0.08f, 0.0f);
    pushBox ({ 0.0f, -0.775f, 0.94f }, { 2.45f, 0.035f, 0.44f }, C (0xFF29190F), edge, 0.06f, 0.0f);
}

void TubePreamp3DView::buildChassis()
{
    const bool drifted = state.preampTubeAgeMode == 2;
    const C chassis (drifted ? 0xFF9DA4AC : 0xFFB6BEC6), edge (0x80464E56);
    // Half the thickness is also the depth below zero, which puts the top face exactly at y 0.
    // Parts standing on the deck count on that.
    pushBox ({ 0.0f, -0.007f, 0.0f }, { 1.9f, 0.007f, 0.48f }, chassis, edge, 0.36f, 0.0f);
    pushBox ({ 0.0f, -0.117f, 0.473f }, { 1.9f, 0.103f, 0.007f }, chassis.darker (0.06f), edge, 0.3f, 0.0f);
    pushBox ({ 0.0f, -0.117f, -0.473f }, { 1.9f, 0.103f, 0.007f }, chassis.darker (0.1f), edge, 0.28f, 0.0f);
    // The half depth of 0.466 makes the end walls stop at the inner faces of the front and rear
    // walls, so the boxes meet without overlapping.
    for (auto x : { -1.893f, 1.893f })
        pushBox ({ x, -0.117f, 0.0f }, { 0.007f, 0.103f, 0.466f }, chassis.darker (0.08f), edge, 0.3f, 0.0f);
    for (auto x : { -1.965f, 1.965f })
    {
        // The foot spans y -0.22 to -0.204; its screws start at that upper face.
        pushBox ({ x, -0.212f, 0.0f }, { 0.065f, 0.008f, 0.38f }, chassis.darker (0.12f), edge, 0.28f, 0.0f);
        for (auto z : { -0.26f, 0.26f })
            pushVCyl ({ x, -0.204f, z }, 0.022f, 0.018f, 6, C (0xFF8C929A), C (0xFFB8C0CA), kNone, 0.5f, true, 0.0f);
    }
    // Two cylinders on one axis meet at x -1.912: a wide bright ring by the wall and a narrower
    // dark one outside it.
    pushHCylX (-1.912f, -1.902f, -0.128f, 0.28f, 0.04f, 8, C (0xFFCFD6DE), C (0xFFE4EBF2), 0.58f, 0.0f);
    pushHCylX (-1.948f, -1.912f, -0.128f, 0.28f, 0.029f, 10, C (0xFF1D1917), C (0xFF2B2522), 0.34f, 0.0f);
    // The plate is layered outwards along z: backing board, metal plate up to 0.536, screw heads
    // up to 0.548, then the slot lines at 0.55. Moving one layer means moving those in front of
    // it.
    pushBox ({ -1.54f, -0.102f, 0.485f }, { 0.242f, 0.072f, 0.004f }, C (0xFF6A3318), C (0xFF2E1408), 0.2f, 0.0f);
    pushBox ({ -1.54f, -0.102f, 0.512f }, { 0.23f, 0.066f, 0.024f }, chassis.brighter (0.08f), edge, 0.44f, 0.0f);
    for (auto x : { -1.725f, -1.355f })
    {
        pushBox ({ x, -0.097f, 0.542f }, { 0.018f, 0.018f, 0.006f }, C (0xFFD4DCE4), C (0xFF525A64), 0.62f, 0.0f);
        pushLine ({ x - 0.014f, -0.092f, 0.55f }, { x + 0.014f, -0.104f, 0.55f }, C (0xFF2D3238), 1.1f, false, -0.002f);
    }
    const C cord (0xFF24282E);
    // Each piece starts at the previous one's end point, so edit shared points in pairs or the
    // cord breaks.
    pushLine ({ -1.7f, -0.168f, 0.507f }, { -1.98f, -0.185f, 0.42f }, cord, 0.024f, true, 0.0f);
    pushLine ({ -1.98f, -0.185f, 0.42f }, { -2.45f, -0.2f, 0.53f }, cord, 0.03f, true, 0.0f);
    pushLine ({ -2.45f, -0.2f, 0.53f }, { -4.5f, -0.2f, 0.88f }, cord, 0.03f, true, 0.0f);
    pushLine ({ -1.56f, -0.168f, 0.512f }, { -1.69f, -0.188f, 0.532f }, C (0xFF2E7CC2), 0.01f, true, 0.0f);
    // Five pieces make a twisted pair. The wires trade z 0.557 and 0.533 along each piece, and the
    // alternation keeps each one unbroken: red goes 0.557 to 0.533 at t = 0 and back at t = 1. The
    // 0.008 difference in y keeps them apart where they cross.
    for (int t = 0; t < 5; ++t)
    {
        const auto x0 = -1.66f + 0.105f * (float) t, x1 = x0 + 0.105f;
        const bool outward = t % 2 == 0;
        pushLine ({ x0, -0.196f, outward ? 0.557f : 0.533f }, { x1, -0.196f, outward ? 0.533f : 0.557f }, C (0xFFCC2E28), 0.01f, true, 0.0f);
        pushLine ({ x0, -0.188f, outward ? 0.533f : 0.557f }, { x1, -0.188f, outward ? 0.557f : 0.533f }, C (0xFF25272B), 0.01f, true, 0.0f);
    }
    pushLine ({ -1.9f, 0.002f, 0.48f }, { 1.9f, 0.002f, 0.48f }, C (0xFFE4EBF2), 0.9f, false, -0.002f);
    // One stain lies just above the deck and a larger, denser one just below its underside at
    // -0.014, so the mark exists for both sides of the chassis.
    if (drifted)
    {
        pushGlow ({ -0.88f, 0.003f, 0.22f }, 0.16f, C (0x553B2210), C (0x24201008), 1.0f, -0.004f);
        pushGlow ({ -0.88f, -0.017f, 0.22f }, 0.19f, C (0x70381E0C), C (0x301C0E06), 1.0f, -0.004f);
    }
    pushTag ({ -1.36f, 0.02f, 0.44f }, 0, C (0xFFF2D9A0), 0.0f);
}

void TubePreamp3DView::buildPowerAndOutputIron()
{
    const bool drifted = state.preampTubeAgeMode == 2;
    const bool cream = state.capacitorEra == 0;
    // Era picks a cream or dark finish and drift then picks the duller shade of it. Both
    // transformers share the result.
    const C bell (cream ? (drifted ? 0xFFB6B2A8 : 0xFFCFCCC4) : (drifted ? 0xFF1F2125 : 0xFF262930));
    const C bellEdge (cream ? 0x60383A3E : 0x78484E56);
    const auto bellSpecular = cream ? 0.44f : 0.36f;
    const C can (drifted ? 0xFFA6AEB6 : 0xFFCBD2DA);
    const C marking (drifted ? 0xFFB8B4AA : 0xFFE8EDF2);

    pushBox ({ -1.54f, 0.18f, -0.06f }, { 0.215f, 0.18f, 0.084f }, C (0xFF565960), C (0x60222428), 0.34f, 0.0f);
    // The winding is 0.014 deeper than the core on each side and ends 0.002 inside the bells, so
    // it closes the gaps between core and bells.
    pushBox ({ -1.54f, 0.18f, -0.06f }, { 0.145f, 0.128f, 0.098f }, C (0xFFC6802C), C (0xFF5E360E), 0.28f, 0.0f);
    pushBox ({ -1.54f, 0.165f, -0.2f }, { 0.188f, 0.162f, 0.044f }, bell, bellEdge, bellSpecular, 0.0f);
    pushBox ({ -1.54f, 0.165f, 0.08f }, { 0.188f, 0.162f, 0.044f }, bell, bellEdge, bellSpecular + 0.02f, 0.0f);
    // The pale stripes are drawn on the dark finish alone, at z 0.128, which is 0.004 in front of
    // the bell's face.
    if (! cream)
    {
        pushLine ({ -1.625f, 0.205f, 0.128f }, { -1.455f, 0.205f, 0.128f }, marking, 0.01f, true, -0.002f);
        pushLine ({ -1.605f, 0.175f, 0.128f }, { -1.485f, 0.175f, 0.128f }, marking, 0.008f, true, -0.002f);
    }
    // Two values on each axis give eight bolt heads, seated on the outer faces of the two bells at
    // z -0.244 and 0.124.
    for (auto x : { -1.695f, -1.385f })
        for (auto y : { 0.04f, 0.295f })
            for (auto z : { -0.25f, 0.13f })
                pushBox ({ x, y, z }, { 0.017f, 0.017f, 0.006f }, C (0xFFD2DAE2), C (0xFF525860), 0.58f, 0.0f);
    // Seven lines on each side suggest the core's layers. They stand 0.005 outside its side faces,
    // since the core is only 0.215 wide from its centre.
    for (auto x : { -1.76f, -1.32f })
        for (int k = 1; k <= 7; ++k)
            pushLine ({ x, 0.04375f * (float) k, -0.142f }, { x, 0.04375f * (float) k, 0.022f }, C (0xFF7A7E86), 0.8f, false, -0.002f);

    const C wafer (0xFF422212), canEdge (0x30000000);
    // A cylinder's position is its base, so each base is the sum of the heights below it: 0, 0.02,
    // then 0.044.
    pushVCyl ({ -1.16f, 0.0f, -0.1f }, 0.098f, 0.02f, 10, wafer, wafer, kNone, 0.16f, true, 0.0f);
    pushVCyl ({ -1.16f, 0.02f, -0.1f }, 0.088f, 0.024f, 12, can.darker (0.1f), can, canEdge, 0.62f, true, 0.0f);
    pushVCyl ({ -1.16f, 0.044f, -0.1f }, 0.083f, 0.335f, 12, can, can.brighter (0.18f), canEdge, 0.72f, true, 0.0f);
    pushVCyl ({ -1.18f, 0.0f, 0.21f }, 0.082f, 0.02f, 10, wafer, wafer, kNone, 0.16f, true, 0.0f);
    pushVCyl ({ -1.18f, 0.02f, 0.21f }, 0.068f, 0.255f, 12, can, can.brighter (0.16f), canEdge, 0.68f, true, 0.0f);

    pushBox ({ -0.84f, 0.095f, -0.22f }, { 0.132f, 0.095f, 0.095f }, C (0xFF646870), C (0x6024282E), 0.38f, 0.0f);
    pushBox ({ -0.84f, 0.088f, -0.22f }, { 0.092f, 0.078f, 0.118f }, C (0xFF946232), C (0x55261608), 0.26f, 0.0f);
    pushBox ({ -0.84f, 0.208f, -0.22f }, { 0.138f, 0.018f, 0.102f }, bell, bellEdge, bellSpecular + 0.02f, 0.0f);
    if (! cream)
        pushLine ({ -0.912f, 0.229f, -0.2f }, { -0.768f, 0.229f, -0.2f }, marking, 0.009f, true, -0.002f);
    pushLine ({ -0.84f, 0.012f, -0.119f }, { -0.84f, 0.186f, -0.119f }, C (0xFF2B2E34), 1.1f, false, -0.002f);

    pushTag ({ -1.54f, 0.44f, -0.06f }, 1, C (0xFFD8DCE4), 0.0f);
    if (tagDetail)
        pushTag ({ -1.16f, 0.44f, -0.04f }, 2, C (0xFFCFD8E2), 0.0f);
    pushTag ({ -0.84f, 0.29f, -0.22f }, 3, C (0xFFE4D2B4), 0.0f);
}
} // namespace qrv::ui3d
