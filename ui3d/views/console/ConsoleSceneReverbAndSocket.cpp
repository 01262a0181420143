/*
 * Draws the spring reverb tank and the rear socket panel with its plugs and cables. The tank's
 * springs sway and change colour with the excitation while reverb is enabled. The panel is built
 * in layers along z, from board to flange, insert, holes and plugs, and its cables glow with the
 * output meter when the rotary cabinet is on. Both builders only read state and push shapes, so
 * the animation comes entirely from phases and levels updated elsewhere.
 */
#include "ui3d/views/console/ConsoleSceneGeometry.h"

namespace qrv::ui3d
{
using namespace ConsoleScene;

namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;
constexpr float kTwoPi = juce::MathConstants<float>::twoPi;
// Common centre height of the five sockets. The screws and some of the holes are written as
// absolute heights, such as -1.218 for 0.042 above centre, and must be changed along with it.
constexpr float kSocketY = -1.26f;
const juce::Colour kHoleBlack { 0xFF0A0808 };
const juce::Colour kGoldRing { 0xFFD4AF37 };
const juce::Colour kScrewSteel { 0xFFB8C0C8 };
const juce::Colour kScrewSlot { 0xFF363A40 };
} // namespace

void QvConsoleInterior3DView::buildVerticalSpringReverbTank3D() const
{
    const auto tankEdge = argb (0xFF7C8B9E);
    // The open front shows the springs inside.
    pushBox3D ({ 3.26f, -0.62f, 0.18f }, { 0.11f, 0.58f, 0.2f }, argb (0xFF3F4956), tankEdge, 0.3f, false, true, 0.0f, reverbModule);
    // This block's lower face, -0.14 - 0.05 = -0.19, and the upper face of the next one, -1.1 +
    // 0.05 = -1.05, are the heights where the springs begin and end.
    pushBox3D ({ 3.22f, -0.14f, 0.18f }, { 0.05f, 0.05f, 0.13f }, argb (0xFFB87139), tankEdge, 0.35f, false, false, -0.004f, reverbModule);
    pushBox3D ({ 3.22f, -1.1f, 0.18f }, { 0.05f, 0.05f, 0.13f }, argb (0xFF3D84B8), tankEdge, 0.35f, false, false, -0.004f, reverbModule);

    // Zero amplitude leaves the springs straight at x 3.2, whatever the wave phase.
    const float amplitude = state.reverbEnabled ? springExcitation : 0.0f;
    const auto springColour = (state.reverbEnabled && springExcitation > 0.04f)
                                  ? mix (argb (0xFFADB8C6), argb (0xFF63F5FF), std::min (1.4f * springExcitation, 1.0f))
                                  : argb (0xFF9DA8B6);
    const float springZ[3] = { 0.095f, 0.18f, 0.265f };
    // Phase shifts in radians that keep the three springs from swaying in unison.
    const float springOffset[3] = { 0.0f, 1.7f, 3.4f };
    for (int j = 0; j < 3; ++j)
    {
        // Fixed at both transducers, a standing wave sways the middle.
        auto point = [&] (int k) {
            // k runs from 0 to 14. The first sine is zero at both ends and 1 at k = 7, so the ends
            // stay fixed and the middle moves by up to 0.048 times the amplitude; the second sine
            // lets the ripple run along the spring with springWavePhase.
            const float fk = (float) k;
            return Vec3 { 3.2f + 0.048f * amplitude * std::sin (kPi * fk / 14.0f) * std::sin (springWavePhase + (15.0f / 14.0f) * fk + springOffset[j]),
                          -0.19f - (0.86f / 14.0f) * fk, springZ[j] };
        };
        for (int k = 0; k < 14; ++k)
            pushLine3D (point (k), point (k + 1), springColour, 0.015f, true, -0.008f, reverbModule);
    }
    addTag3D (8, { 3.06f, -0.58f, 0.42f }, argb (0xFF9BEEFF));
}

// Sets five sockets side by side at x 1.62 to 2.28, 0.165 apart, on a board whose front face is at
// z 0.805. Each layer towards the viewer gets a larger z, and mostly a lower bias too: -0.005 for
// flanges, -0.006 for inserts, -0.008 for holes. A new layer should fit into that order.
void QvConsoleInterior3DView::buildRotary6PinSocketAndCable3D() const
{
    auto zDisk = [this] (float x, float y, float z, float radius, float halfThickness, int segments, juce::uint32 rim, juce::uint32 face,
                         juce::uint32 edge, float bias) {
        pushDiskZ3D (x, y, z, radius, halfThickness, segments, argb (rim), argb (face), argb (edge), bias, cabinetSocketModule);
    };
    auto hole = [this] (float x, float y, float radius) {
        pushDiskZ3D (x, y, 0.812f, radius, 0.002f, 6, kHoleBlack, kHoleBlack, kGoldRing, -0.008f, cabinetSocketModule);
    };
    auto screw = [this] (float x, float y) {
        pushDiskZ3D (x, y, 0.811f, 0.006f, 0.002f, 6, kScrewSteel, kScrewSteel, kScrewSlot, -0.007f, cabinetSocketModule);
    };
    auto line = [this] (Vec3 a, Vec3 b, juce::uint32 colour, float width, float bias) {
        pushLine3D (a, b, argb (colour), width, true, bias, cabinetSocketModule);
    };
    // Fully transparent, for the mains cord, which also passes a glow strength of 0.
    const juce::Colour noGlow { 0x00000000 };

    pushBox3D ({ 1.95f, -1.27f, 0.76f }, { 0.44f, 0.085f, 0.045f }, argb (0xFF3C261B), argb (0xFF5C3C28), 0.32f, false, false, 0.0f,
               cabinetSocketModule);
    pushBox3D ({ 1.95f, -1.175f, 0.735f }, { 0.44f, 0.015f, 0.02f }, argb (0xFF2A1A12), argb (0xFF5C3C28), 0.28f, false, false, 0.0f,
               cabinetSocketModule);
    for (const float x : { 1.63f, 1.95f, 2.27f })
    {
        pushDiskZ3D (x, -1.175f, 0.757f, 0.018f, 0.005f, 8, kScrewSteel, kScrewSteel, kScrewSlot, -0.006f, cabinetSocketModule);
        line ({ x - 0.012f, -1.175f, 0.763f }, { x + 0.012f, -1.175f, 0.763f }, 0xFF363A40, 0.006f, -0.009f);
    }
    pushBox3D ({ 2.03f, -1.325f, 0.806f }, { 0.07f, 0.02f, 0.002f }, argb (0xFF828A92), argb (0xFF32353A), 0.4f, false, false, -0.006f,
               cabinetSocketModule);
    line ({ 1.975f, -1.32f, 0.809f }, { 2.085f, -1.32f, 0.809f }, 0xFF1A1E22, 0.004f, -0.009f);
    line ({ 1.985f, -1.33f, 0.809f }, { 2.075f, -1.33f, 0.809f }, 0xFF202428, 0.003f, -0.009f);

    // Mains socket with its plug and cord.
    zDisk (1.62f, kSocketY, 0.807f, 0.052f, 0.004f, 10, 0xFF646C75, 0xFF1B1B1E, 0xFF3C424A, -0.005f);
    zDisk (1.62f, kSocketY, 0.81f, 0.04f, 0.003f, 10, 0xFF141210, 0xFF141210, 0xFF222226, -0.006f);
    // Three holes on a circle of 0.022 around the socket centre, at 20, 140 and 260 degrees.
    for (const auto xy : { juce::Point<float> (1.64067f, -1.25246f), { 1.60313f, -1.24587f }, { 1.6162f, -1.28167f } })
        pushDiskZ3D (xy.x, xy.y, 0.813f, 0.006f, 0.002f, 6, kHoleBlack, kHoleBlack, kGoldRing, -0.008f, cabinetSocketModule);
    zDisk (1.62f, kSocketY, 0.818f, 0.026f, 0.007f, 8, 0xFF18181A, 0xFF242428, 0xFF101012, -0.006f);
    zDisk (1.62f, kSocketY, 0.828f, 0.019f, 0.005f, 8, 0xFF141416, 0xFF1E1E20, 0xFF0C0C0E, -0.006f);
    // Starts at z 0.834, just in front of the plug's last disk, which ends at 0.828 + 0.005 =
    // 0.833.
    pushBraidedCable3D ({ 1.62f, kSocketY, 0.834f }, { 1.5f, -1.35f, 0.94f }, { 1.34f, -1.4f, 1.08f }, 8, 0.032f, argb (0xFF1A1A1C),
                        argb (0xFF323238), 0.0f, noGlow, cabinetSocketModule, false);

    // Six-hole socket.
    zDisk (1.785f, kSocketY, 0.807f, 0.052f, 0.004f, 10, 0xFF40444A, 0xFF141210, 0xFF222226, -0.005f);
    zDisk (1.785f, kSocketY, 0.81f, 0.042f, 0.003f, 10, 0xFF141210, 0xFF141210, 0xFF18181C, -0.006f);
    screw (1.785f, -1.218f);
    screw (1.785f, -1.302f);
    for (int i = 0; i < 6; ++i)
    {
        const float a = (float) i * kTwoPi / 6.0f;
        hole (1.785f + 0.024f * std::cos (a), kSocketY + 0.024f * std::sin (a), 0.0055f);
    }

    // The cabinet's six-pin socket with the connector plugged in.
    zDisk (1.95f, kSocketY, 0.807f, 0.055f, 0.004f, 12, 0xFF464A50, 0xFF141210, 0xFF242428, -0.005f);
    screw (1.95f, -1.216f);
    screw (1.95f, -1.304f);
    // The connector is a stack of four disks with radii falling from 0.056 to 0.026. Neighbours
    // overlap slightly in z, the first ending at 0.840 and the next starting at 0.836, so no gap
    // shows; the last ends at 0.872, just behind the cable's start at 0.874.
    zDisk (1.95f, kSocketY, 0.825f, 0.056f, 0.015f, 12, 0xFF141416, 0xFF141416, 0xFF32353A, -0.006f);
    zDisk (1.95f, kSocketY, 0.842f, 0.046f, 0.006f, 10, 0xFF6E7680, 0xFF4A5058, 0xFF929AA6, -0.006f);
    for (const float x : { 1.905f, 1.995f })
        zDisk (x, kSocketY, 0.842f, 0.006f, 0.003f, 6, 0xFFB8C0C8, 0xFFB8C0C8, 0xFF363A40, -0.007f);
    zDisk (1.95f, kSocketY, 0.854f, 0.036f, 0.007f, 10, 0xFF18181C, 0xFF222228, 0xFF121214, -0.006f);
    zDisk (1.95f, kSocketY, 0.866f, 0.026f, 0.006f, 8, 0xFF141416, 0xFF1A1A1E, 0xFF0E0E10, -0.006f);

    // Five-hole socket, its first hole straight below the centre.
    zDisk (2.115f, kSocketY, 0.807f, 0.05f, 0.004f, 10, 0xFF40444A, 0xFF141210, 0xFF222226, -0.005f);
    zDisk (2.115f, kSocketY, 0.81f, 0.04f, 0.003f, 10, 0xFF141210, 0xFF141210, 0xFF18181C, -0.006f);
    // The points lie 72 degrees apart on a circle of 0.022, worked out in advance.
    for (const auto xy : { juce::Point<float> (2.115f, -1.282f), { 2.13592f, -1.2668f }, { 2.12793f, -1.2422f }, { 2.10207f, -1.2422f },
                           { 2.09408f, -1.2668f } })
        hole (xy.x, xy.y, 0.0055f);

    // Nine-hole socket.
    zDisk (2.28f, kSocketY, 0.807f, 0.05f, 0.004f, 10, 0xFF40444A, 0xFF141210, 0xFF222226, -0.005f);
    zDisk (2.28f, kSocketY, 0.81f, 0.04f, 0.003f, 10, 0xFF141210, 0xFF141210, 0xFF18181C, -0.006f);
    // The larger centre hole and the eight in the ring, 45 degrees apart, make up the nine.
    hole (2.28f, kSocketY, 0.007f);
    for (int i = 0; i < 8; ++i)
    {
        const float a = (float) i * kPi / 4.0f;
        hole (2.28f + 0.023f * std::cos (a), kSocketY + 0.023f * std::sin (a), 0.0045f);
    }

    pushBox3D ({ 1.495f, kSocketY, 0.76f }, { 0.018f, 0.03f, 0.03f }, argb (0xFF828A92), argb (0xFFB2BAC4), 0.35f, false, false, -0.005f,
               cabinetSocketModule);

    const bool cabinetOn = state.rotaryEnabled;
    // Runs from inside the small box at the right of the preamp to the bracket at the panel's left
    // edge. It is pushed under noModule, as it joins two modules, and its glow follows the meter
    // without the rotor pulse.
    pushBraidedCable3D ({ 0.88f, -1.04f, 0.22f }, { 1.22f, -1.18f, 0.48f }, { 1.51f, kSocketY, 0.76f }, 10, 0.034f, argb (0xFF686F78),
                        argb (0xFFB0B8C2), cabinetOn ? 0.35f + 0.65f * smoothedOutputMeter : 0.0f, argb (0xFFFFAA3B), noModule, false);
    // The cable and the connector glow pulse with the horn rotor.
    const float r = 0.35f + 0.65f * (0.5f + 0.5f * std::sin (hornRotorAngle));
    // r swings between 0.35 and 1 as the horn turns, so the glow dims but doesn't go out. With the
    // meter at 0.5 the strength moves between 0.245 and 0.7.
    pushBraidedCable3D ({ 1.95f, kSocketY, 0.874f }, { 2.41f, -1.4f, 1.18f }, { 3.07f, -1.38f, 1.38f }, 10, 0.046f, argb (0xFF2C2016),
                        argb (0xFF7A5C3E), cabinetOn ? (0.4f + 0.6f * smoothedOutputMeter) * r : 0.0f, argb (0xFFFFB84D),
                        cabinetSocketModule, false);
    if (cabinetOn)
        pushGlow3D ({ 1.95f, kSocketY, 0.888f }, 0.16f + 0.08f * r, 1.0f, argb (0xFFFFB444).withAlpha (0.55f),
                    argb (0xFFFF7B1C).withAlpha (0.18f), -0.015f);
    // Both models share the tag's position and differ just in its number.
    addTag3D (state.modelRc3 ? 10 : 9, { 2.17f, -1.04f, 1.01f }, argb (0xFFFFD37A));
}
} // namespace qrv::ui3d
