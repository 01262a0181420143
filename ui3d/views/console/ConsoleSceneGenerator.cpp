/*
 * Draws the generator from 3D primitives: drive motor and coupling on the left, the compartment
 * body with its wheels and roof cans in the middle, start motor and sliding pinion on the right.
 * Each builder reads the view's state afresh and pushes its shapes under generatorModule, keeping
 * no data of its own. The sections meet along one axis, kShaftY and kShaftZ, and take their
 * turning angle from state.shaftPhase, so they stay in step. The terminal table links places in
 * the body to wheel numbers, which index the per-wheel activity and rotation arrays.
 */
#include "ui3d/views/console/ConsoleSceneGeometry.h"

namespace qrv::ui3d
{
using namespace ConsoleScene;

// The engine's wheel order along the four bakelite strips, then the five empty terminals.
const std::array<std::uint8_t, 96> QvConsoleInterior3DView::kTessiverTerminals {
    85, 42, 30, 78, 66, 18, 6,  54, 90, 35, 83, 71, 23, 11, 59, 47, 40, 28, 76, 64, 16, 4,  52, 88,
    33, 81, 69, 21, 9,  57, 45, 38, 26, 74, 62, 14, 2,  50, 86, 43, 31, 79, 67, 19, 7,  55, 91, 36,
    84, 72, 24, 12, 60, 48, 41, 29, 77, 65, 17, 5,  53, 89, 34, 82, 70, 22, 10, 58, 46, 39, 27, 75,
    63, 15, 3,  51, 87, 32, 80, 68, 20, 8,  56, 44, 37, 25, 73, 61, 13, 1,  49, 0,  0,  0,  0,  0,
};

namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;
const juce::Colour kShaftSteel { 0xFFCFD8E3 };
const juce::Colour kMotorEdge { 0xFF6B7785 };
const juce::Colour kCoilCopper { 0xFFC97538 };

// Wax-paper, early, brown, teal and late capacitors on the generator roof, by voicing preset.
struct CapacitorLook
{
    // Raw ARGB values, turned into colours by argb() at the point of use; a darkened rim also
    // serves as the edge colour.
    juce::uint32 rim, face;
    float radius;
};
// The table is indexed directly by voicingPresetIndex, so a sixth preset needs a sixth row here.
const CapacitorLook kCapacitorLooks[5] = {
    { 0xFFAD262B, 0xFFD94146, 0.023f }, { 0xFFCC984C, 0xFF1C1712, 0.026f }, { 0xFF8C5D2B, 0xFF2E1D0F, 0.026f },
    { 0xFFB8C4D2, 0xFF48CFC2, 0.023f }, { 0xFFB81A24, 0xFF1A1412, 0.023f },
};
} // namespace

// Draws the motor, then the two flanges, then the spring that joins them to the body. Each spring
// segment advances half a turn, so successive points fall on opposite sides of the shaft, and each
// segment starts where the last one ended: segment 0 ends at x -1.92, which is also -1.94 + 0.02 *
// 1.
void QvConsoleInterior3DView::buildLeft1200RpmRunMotorAndFlywheel3D() const
{
    const float shaft = (float) state.shaftPhase;
    // Ends at the ring gear, x 2.62, from where buildRightStartMotorAndBendix3D carries the shaft
    // on to 3.06.
    pushLine3D ({ -2.62f, kShaftY, kShaftZ }, { 2.62f, kShaftY, kShaftZ }, kShaftSteel, 0.026f, true, 0.0f, generatorModule);

    // RUN on but the motor not yet started: the synchronous motor hums and shakes in place.
    const bool humming = state.motorRunEnabled && ! state.motorLocked && state.motorSpeed < 0.15f;
    // Sways the housing by at most 0.007 up or down and is zero when the motor is not humming. The
    // copper box below adds the same w, so the two move as one while the other parts keep fixed
    // heights.
    const float w = humming ? 0.007f * std::sin (8.0f * outputPulsePhase) : 0.0f;
    pushBox3D ({ -2.38f, 0.52f + w, -0.06f }, { 0.24f, 0.28f, 0.26f }, argb (0xFF39404A), kMotorEdge, 0.34f, false, false, 0.0f,
               generatorModule);
    // The point serves as a (y, z) pair: its x is the height and its y the depth. The four rods
    // lie 0.11 above and below the shaft axis and 0.10 to either side.
    for (const auto yz : { juce::Point<float> (0.41f, -0.16f), { 0.41f, 0.04f }, { 0.63f, -0.16f }, { 0.63f, 0.04f } })
        pushLine3D ({ -2.5f, yz.x, yz.y }, { -2.26f, yz.x, yz.y }, argb (0xFFD0D8E4), 0.008f, true, -0.006f, generatorModule);
    pushBox3D ({ -2.38f, 0.66f + w, -0.06f }, { 0.16f, 0.06f, 0.18f }, kCoilCopper, argb (0xFFD6A547), 0.4f, false, false, 0.0f,
               generatorModule);
    if (humming)
        pushGlow3D ({ -2.38f, 0.52f, -0.06f }, 0.24f, 1.0f, argb (0x88FF9E3B), argb (0x22FF6B1C), -0.015f);

    pushBox3D ({ -2.48f, 0.72f, -0.06f }, { 0.11f, 0.07f, 0.13f }, argb (0xFF707D8C), argb (0xFF98A6B6), 0.32f, false, false, 0.0f,
               generatorModule);
    const Vec3 lid[] = { { -2.53f, 0.754f, -0.115f }, { -2.43f, 0.754f, -0.115f }, { -2.43f, 0.754f, -0.005f }, { -2.53f, 0.754f, -0.005f } };
    pushClippedConvexPoly3D (lid, 4, argb (0xFF382E14), argb (0xFF54451E), 0.55f, -0.006f, generatorModule);
    pushLine3D ({ -2.535f, 0.73f, -0.06f }, { -2.585f, 0.705f, -0.06f }, kCoilCopper, 0.011f, true, -0.006f, generatorModule);
    pushLine3D ({ -2.425f, 0.73f, -0.06f }, { -2.375f, 0.705f, -0.06f }, kCoilCopper, 0.011f, true, -0.006f, generatorModule);
    // The two pale leads start at the outer ends of the copper stubs above, (-2.585, 0.705) and
    // (-2.375, 0.705), so a stub and its lead must be moved together.
    pushLine3D ({ -2.585f, 0.705f, -0.06f }, { -2.62f, 0.57f, -0.06f }, argb (0xFFF0EBE1), 0.013f, true, -0.007f, generatorModule);
    pushLine3D ({ -2.375f, 0.705f, -0.06f }, { -2.3f, 0.57f, -0.06f }, argb (0xFFF0EBE1), 0.013f, true, -0.007f, generatorModule);

    // The hub spans -2.13 plus and minus 0.075, just enough to pass through both flanges at -2.2
    // and -2.06.
    pushDiskX3D (-2.13f, kShaftY, kShaftZ, 0.038f, 0.075f, 8, 0.0f, argb (0xFF828E9C), argb (0xFFA4B0BE), kMotorEdge, false, 0.0f,
                 generatorModule);
    for (const float x : { -2.2f, -2.06f })
    {
        pushDiskX3D (x, kShaftY, kShaftZ, 0.165f, 0.009f, 12, shaft, argb (0xFF9EAAB8), argb (0xFFB8C4D2), kMotorEdge, true, 0.0f,
                     generatorModule);
        for (int j = 0; j < 6; ++j)
        {
            // The bolt's position carries the rotation: 60 degrees per step on a circle of 0.115,
            // well inside the 0.165 flange. Its own disk angle can therefore stay 0.
            const auto bolt = aroundShaft (x, shaft + (float) j * kPi / 3.0f, 0.115f);
            pushDiskX3D (bolt.x, bolt.y, bolt.z, 0.016f, 0.01f, 6, 0.0f, argb (0xFF2B323A), argb (0xFF2B323A), argb (0xFF1E2329), false,
                         -0.004f, generatorModule);
        }
    }
    // The coupling spring: a zigzag that turns with the shaft.
    for (int k = 0; k < 7; ++k)
        pushLine3D (aroundShaft (-1.94f + 0.02f * (float) k, shaft + (float) k * kPi, 0.055f),
                    aroundShaft (-1.92f + 0.02f * (float) k, shaft + (float) (k + 1) * kPi, 0.055f), argb (0xFFD6A547), 0.015f, true,
                    -0.004f, generatorModule);
    addTag3D (3, { -2.14f, 1.0f, 0.06f }, argb (0xFFFFD584));
}

// Works upwards from feet, base plate, walls and roof, then fills in the wheels and the roof cans.
// Activity shows in steps: a wheel is tinted above 0.02, its rod turns cyan above 0.08 and a glow
// appears above 0.2, while a roof can warms above 0.12.
void QvConsoleInterior3DView::build24CompartmentTWGAndRoofFilters3D() const
{
    const float shaft = (float) state.shaftPhase;
    const auto frameEdge = argb (0xFF768394);
    const auto gold = argb (0xFFD9A84A);

    for (const float x : { -1.62f, -0.22f, 1.18f, 2.42f })
        for (const float z : { -0.36f, 0.24f })
        {
            pushLine3D ({ x, 0.16f, z }, { x, 0.28f, z }, gold, 0.022f, true, 0.0f, generatorModule);
            pushLine3D ({ x - 0.02f, 0.2f, z }, { x + 0.02f, 0.25f, z }, argb (0xFF9BA6B5), 0.032f, true, 0.0f, generatorModule);
        }
    // The second vector holds half sizes: 0.39 plus and minus 2.17 runs from x -1.78 to 2.56, the
    // same ends as the back wall and the 24 compartments.
    pushBox3D ({ 0.39f, 0.26f, -0.06f }, { 2.17f, 0.025f, 0.36f }, argb (0xFF414954), frameEdge, 0.28f, false, false, 0.0f, generatorModule);
    const Vec3 backWall[] = { { -1.78f, 0.26f, -0.41f }, { 2.56f, 0.26f, -0.41f }, { 2.56f, 0.76f, -0.41f }, { -1.78f, 0.76f, -0.41f } };
    pushClippedConvexPoly3D (backWall, 4, shadeSurface (argb (0xFF2B313A), { 0.0f, 0.0f, 1.0f }, 0.2f), frameEdge, 0.65f, 0.02f,
                             generatorModule);
    pushBox3D ({ 0.39f, 0.77f, -0.06f }, { 2.17f, 0.02f, 0.36f }, argb (0xFF414954), frameEdge, 0.32f, false, false, 0.0f, generatorModule);
    pushBox3D ({ 0.39f, 0.81f, -0.09f }, { 2.13f, 0.016f, 0.045f }, argb (0xFF545E6B), argb (0xFF8D9CAE), 0.3f, false, false, -0.003f,
               generatorModule);
    pushLine3D ({ -1.72f, 0.822f, -0.09f }, { 2.5f, 0.822f, -0.09f }, argb (0xFFC49E52), 0.02f, true, -0.004f, generatorModule);
    for (const float x : { -0.58f, 1.54f })
    {
        pushVerticalCylinder3D ({ x, 0.8f, -0.09f }, 0.042f, 0.14f, 8, gold, argb (0xFFFFDF8E), argb (0xFF8C6624), 0.46f, -0.005f,
                                generatorModule);
        // Falls from the side of the cylinder to y 0.82, where it meets the long gold line at
        // 0.822.
        pushLine3D ({ x, 0.89f, -0.09f }, { x + 0.12f, 0.82f, -0.09f }, argb (0xFFF0EBE1), 0.014f, true, -0.006f, generatorModule);
    }
    const auto wallFill = shadeSurface (argb (0xFF414954), { 1.0f, 0.0f, 0.0f }, 0.22f);
    // The bound is inclusive so that the last step, i = 24, closes the right end at -1.78 + 24 *
    // 0.18083334 = 2.56. Steps of two give 13 walls, with a pair of compartments between
    // neighbours.
    for (int i = 0; i <= kNumCompartments; i += 2)
    {
        const float x = kGeneratorLeftX + kCompartmentPitch * (float) i;
        const Vec3 wall[] = { { x, 0.28f, -0.4f }, { x, 0.28f, 0.26f }, { x, 0.75f, 0.26f }, { x, 0.75f, -0.4f } };
        pushClippedConvexPoly3D (wall, 4, wallFill, frameEdge.withAlpha (0.55f), 0.5f, 0.0f, generatorModule);
    }

    for (int u = 0; u < kNumCompartments; ++u)
    {
        const float cx = compartmentCentreX (u);
        // Half a pitch past the centre of an even compartment is its border with the next one.
        // Walls stand only on the even borders, so each of these 12 disks sits midway between two
        // walls.
        if (u % 2 == 0)
            pushDiskX3D (cx + 0.5f * kCompartmentPitch, kShaftY, -0.22f, 0.11f, 0.012f, 8, shaft, gold, gold.darker (0.2f), argb (0xFFFFDF8C),
                         false, 0.005f, generatorModule);
        for (int j = 0; j < 4; ++j)
        {
            // Four consecutive table entries fill one compartment: compartment 0 takes slots 0 to
            // 3, wheels 85, 42, 30 and 78.
            const int slot = 4 * u + j;
            const int n = kTessiverTerminals[(size_t) slot];
            // Zero marks an empty terminal and must be skipped before n - 1 is used as an index.
            // The zeros start at slot 91, so compartment 22 shows three wheels and compartment 23
            // none.
            if (n < 1 || n > kNumWheels)
                continue;
            // Spreads the four wheels evenly about the centre, from -0.057 to +0.057, which keeps
            // them inside the half pitch of 0.0904. The height alternates with j and the depth
            // changes after the second wheel, so no two share an axis.
            const float x = cx + ((float) j - 1.5f) * 0.037975f;
            const float y = (j % 2 == 0) ? 0.54f : 0.45f;
            const float z = j < 2 ? 0.05f : -0.08f;
            const float a = state.wheelActivity[(size_t) (n - 1)];
            // Wheels 13..43 are the bronze ones.
            const auto baseFace = argb ((n >= 13 && n <= 43) ? 0xFF9B7A62 : 0xFF8A96A6);
            auto rim = argb (0xFFB8C4D4), face = baseFace, edge = argb (0xFF586370);
            if (a > 0.02f)
            {
                // The accent g shifts from orange towards cyan with activity. At a = 0.5 it is 31%
                // of the way, the rim is blended 50% and the face 42.5%; the caps leave a trace of
                // the resting colour at high activity.
                const auto g = mix (argb (0xFFFFB248), argb (0xFF52F7FF), 0.62f * a);
                rim = mix (argb (0xFFB8C4D4), argb (0xFFFFF0C8), std::min (a, 0.95f));
                face = mix (baseFace, g, std::min (0.85f * a, 0.92f));
                edge = g;
            }
            // The fixed 0.47 radians per wheel number staggers the starting angles, so wheels with
            // equal phases still don't line up.
            pushDiskX3D (x, y, z, 0.165f, 0.008f, 8, 0.47f * (float) (n - 1) + state.wheelRotationPhase[(size_t) (n - 1)], rim, face, edge,
                         state.motorRunning && slot % 3 == 0, 0.0f, generatorModule);
            // Only the two upper wheels get a rod. It stops at z + 0.17, which is 0.005 short of
            // touching the 0.165 wheel.
            if (j % 2 == 0)
                pushLine3D ({ x, 0.54f, 0.29f }, { x, 0.54f, z + 0.17f }, argb (a > 0.08f ? 0xFF6AF5FF : 0xFFC57339), 0.016f, true, -0.004f,
                            generatorModule);
            if (a > 0.2f)
                pushGlow3D ({ x, y, z + 0.1f }, 0.11f + 0.08f * a, 1.0f, argb (0xFF58F6FF).withAlpha (0.55f * a),
                            argb (0xFFFFAE3D).withAlpha (0.2f * a), -0.015f);
        }
    }

    for (const float x : { -1.2375f, -0.1525f, 0.9325f, 2.0175f })
        for (const float z : { 0.25f, -0.37f })
            pushBox3D ({ x, 0.8f, z }, { 0.5025f, 0.018f, 0.032f }, argb (0xFF422314), gold.withAlpha (0.65f), 0.22f, false, false, -0.005f,
                       generatorModule);

    // 48 filter cans for wheels 44..91; the first five of the rear row carry no capacitor.
    const auto& cap = kCapacitorLooks[state.voicingPresetIndex];
    for (int j = 0; j < 48; ++j)
    {
        const float x = compartmentCentreX (j % kNumCompartments);
        const bool rearRow = j < kNumCompartments;
        const float z = rearRow ? -0.23f : 0.06f;
        // Array index 43 belongs to wheel 44, so j = 0 to 47 reads wheels 44 to 91.
        const float a = state.wheelActivity[(size_t) (43 + j)];
        pushBox3D ({ x, 0.875f, z }, { 0.0578667f, 0.075f, 0.055f },
                   a > 0.12f ? mix (argb (0xFF738296), argb (0xFFFFC266), 0.45f * a) : argb (0xFF677280), argb (0xFF99A7B8), 0.38f, false,
                   false, -0.006f, generatorModule);
        // The test comes after the can is pushed, so these five places still show a can and lose
        // just the lead and capacitor.
        if (j <= 4)
            continue;
        const float zl = rearRow ? -0.35f : 0.23f;
        const float zc = rearRow ? -0.175f : 0.125f;
        // The lead reaches 0.025 beyond each end of the capacitor body, 0.0864833 against
        // 0.0614833, and still stays within the compartment's half pitch.
        pushLine3D ({ x - 0.0864833f, 0.81f, zl }, { x + 0.0864833f, 0.965f, zc }, argb (0xFFD5DDE8), 0.009f, true, -0.008f, generatorModule);
        pushDiskX3D (x, 0.965f, zc, cap.radius, 0.0614833f, 6, 0.35f, argb (cap.rim), argb (cap.face), argb (cap.rim).darker (0.35f), false,
                     -0.009f, generatorModule);
    }
    addTag3D (4, { 0.72f, 1.08f, 0.1f }, argb (0xFFFFDFA0));
}

void QvConsoleInterior3DView::buildRightStartMotorAndBendix3D() const
{
    const float shaft = (float) state.shaftPhase;
    // The clamp bounds the pinion's travel as well as the colour and glow tests below.
    const float c = juce::jlimit (0.0f, 1.0f, state.motorStartContact);
    const auto brass = argb (0xFFD6A547);

    pushDiskX3D (2.62f, kShaftY, kShaftZ, 0.19f, 0.024f, 12, shaft, brass, brass.darker (0.22f), kMotorEdge, false, 0.0f, generatorModule);
    pushBox3D ({ 2.98f, 0.22f, -0.06f }, { 0.26f, 0.06f, 0.24f }, argb (0xFF2E343C), kMotorEdge, 0.24f, false, false, 0.0f, generatorModule);
    pushBox3D ({ 3.12f, 0.52f, -0.06f }, { 0.13f, 0.23f, 0.23f }, argb (0xFF39404A), kMotorEdge, 0.3f, false, false, 0.0f, generatorModule);
    pushBox3D ({ 3.12f, 0.67f, -0.06f }, { 0.09f, 0.05f, 0.15f }, kCoilCopper, brass, 0.36f, false, false, 0.0f, generatorModule);
    // Uses the same 1.05 * shaft angle as the pinion, so rotor and pinion turn together.
    pushDiskX3D (3.12f, kShaftY, kShaftZ, 0.13f, 0.13f, 10, 1.05f * shaft, kCoilCopper, argb (0xFF8C96A3), kMotorEdge, state.motorStartHeld,
                 0.0f, generatorModule);
    pushVerticalCylinder3D ({ 3.12f, 0.77f, 0.02f }, 0.036f, 0.11f, 8, brass, argb (0xFFF5D47E), argb (0xFF8C6624), 0.45f, 0.0f,
                            generatorModule);
    pushLine3D ({ 2.62f, kShaftY, kShaftZ }, { 3.06f, kShaftY, kShaftZ }, kShaftSteel, 0.022f, true, -0.002f, generatorModule);

    // The Bendix pinion slides towards the ring gear as the start contact closes.
    const float p = 2.86f - 0.22f * c;
    // The spring's left end follows the pinion while its right end stays at 2.96. With c = 0 the
    // pinion is at 2.86 and the spring is 0.08 long; with c = 1 it is at 2.64, against the ring
    // gear, and the spring stretches to 0.30.
    const float x0 = p + 0.02f;
    // Precomputed (y, z) points on a circle of 0.038 around the shaft axis, each 201.6 degrees on
    // from the last, or 2.8 turns in all. They don't depend on the shaft angle, so the coil slides
    // and stretches without turning.
    static const juce::Point<float> kSpringYZ[6] = { { 0.558f, -0.06f },           { 0.484668f, -0.0739887f }, { 0.547701f, -0.0339872f },
                                                     { 0.50382f, -0.0943834f },    { 0.522386f, -0.022075f },  { 0.531743f, -0.0961402f } };
    auto springPoint = [&] (int k) {
        return Vec3 { x0 + ((float) k / 5.0f) * (2.96f - x0), kSpringYZ[k].x, kSpringYZ[k].y };
    };
    for (int k = 0; k < 5; ++k)
        pushLine3D (springPoint (k), springPoint (k + 1), argb (0xFF9AA6B6), 0.012f, true, -0.004f, generatorModule);
    pushDiskX3D (p, kShaftY, kShaftZ, 0.1f, 0.03f, 10, 1.05f * shaft, c > 0.6f ? argb (0xFFFFD27D) : kShaftSteel, kShaftSteel.darker (0.25f),
                 kMotorEdge, state.motorStartHeld, -0.005f, generatorModule);
    // Needs both the held switch and enough contact, so the glow at the ring gear goes out on
    // release even while the pinion is still sliding back.
    if (state.motorStartHeld && c > 0.4f)
        pushGlow3D ({ 2.63f, 0.6f, -0.06f }, 0.16f, 1.0f, argb (0x99FFE07A), argb (0x22FF9B26), -0.012f);
}
} // namespace qrv::ui3d
