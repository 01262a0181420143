/*
 * Draws the preamp chassis with its transformers, cans and glowing tubes, then the swell linkage
 * beside it. Shapes are pushed under preampModule straight from the view's state and smoothed
 * levels, with nothing kept between calls. The capacitor era selects the transformer finish, drive
 * and meter levels set the tube glow, and the swell position alone fixes the pose of the linkage.
 */
#include "ui3d/views/console/ConsoleSceneGeometry.h"

namespace qrv::ui3d
{
using namespace ConsoleScene;

namespace
{
struct PreampTube
{
    float xOffset, zOffset, height;  // offsets from the chassis centre (0.28, 0.08)
    // Both flags raise the glow level, output with the output meter and percussion with the
    // percussion level; percussion also selects the shared colour that shifts to cyan.
    bool percussion, output;
};
constexpr PreampTube kPreampTubes[8] = {
    { -0.68f, 0.12f, 0.22f, false, true },  { -0.16f, -0.06f, 0.27f, false, false }, { -0.16f, 0.14f, 0.25f, false, false },
    { -0.48f, 0.14f, 0.22f, false, false }, { -0.34f, 0.14f, 0.22f, false, false },  { 0.1f, 0.14f, 0.2f, true, false },
    { 0.1f, 0.02f, 0.2f, true, false },     { 0.1f, -0.1f, 0.25f, true, false },
};
// Only the chassis box and the tubes are placed from these values. The transformers, cans and
// linkage use absolute coordinates, so they would stay behind if the centre moved.
constexpr float kChassisX = 0.28f, kChassisZ = 0.08f;

const juce::Colour kChassisEdge { 0xFF94A1B2 };
const juce::Colour kLabelStripe { 0xFFD8C688 };
} // namespace

void QvConsoleInterior3DView::buildTubePreampAndSwellLinkage3D() const
{
    const float s = state.swellPosition;
    const bool earlyEra = state.capacitorEra == 0;
    auto box = [this] (Vec3 c, Vec3 h, juce::uint32 fill, juce::uint32 edge, float specular) {
        pushBox3D (c, h, argb (fill), argb (edge), specular, false, false, 0.0f, preampModule);
    };
    auto line = [this] (Vec3 a, Vec3 b, juce::Colour colour, float width, float bias) {
        pushLine3D (a, b, colour, width, true, bias, preampModule);
    };

    // The top face lies at -1.14 + 0.09 = -1.05, the height from which the cans and tube bases
    // rise.
    box ({ kChassisX, -1.14f, kChassisZ }, { 0.94f, 0.09f, 0.32f }, 0xFF616B78, 0xFF94A1B2, 0.36f);
    // Early transformers are bare steel; later ones are painted black with a paper label.
    const auto transformerFill = earlyEra ? 0xFF9AA6B4 : 0xFF181C22, transformerEdge = earlyEra ? 0xFFCBD6E2 : 0xFF323A44;
    box ({ -0.42f, -0.92f, -0.02f }, { 0.16f, 0.14f, 0.16f }, transformerFill, transformerEdge, earlyEra ? 0.42f : 0.26f);
    // The stripe lies at z 0.145, 0.005 in front of the transformer face at -0.02 + 0.16 = 0.14.
    // The second transformer keeps the same gap, 0.095 against 0.09.
    if (! earlyEra)
        line ({ -0.48f, -0.88f, 0.145f }, { -0.36f, -0.88f, 0.145f }, kLabelStripe, 0.005f, -0.007f);
    pushVerticalCylinder3D ({ -0.18f, -1.05f, -0.06f }, 0.052f, 0.24f, 8, argb (0xFFB2BCC8), argb (0xFFDCE5F0), kChassisEdge, 0.48f, 0.0f,
                            preampModule);
    pushVerticalCylinder3D ({ -0.05f, -1.05f, -0.06f }, 0.046f, 0.2f, 8, argb (0xFFABB5C2), argb (0xFFD4DDEA), kChassisEdge, 0.46f, 0.0f,
                            preampModule);
    box ({ 0.64f, -0.96f, -0.04f }, { 0.13f, 0.11f, 0.13f }, transformerFill, transformerEdge, earlyEra ? 0.4f : 0.26f);
    if (! earlyEra)
        line ({ 0.59f, -0.93f, 0.095f }, { 0.69f, -0.93f, 0.095f }, kLabelStripe, 0.004f, -0.007f);
    pushDiskX3D (0.86f, -1.04f, -0.06f, 0.026f, 0.016f, 8, 0.4f, argb (0xFFCDA248), argb (0xFF9E762C), argb (0xFFFFE082), false, 0.0f,
                 preampModule);
    pushDiskZ3D (0.7f, -1.1f, 0.405f, 0.018f, 0.004f, 8, argb (0xFFCCA046), argb (0xFFE8C268), argb (0xFF322610), -0.006f, preampModule);
    line ({ 0.688f, -1.1f, 0.41f }, { 0.712f, -1.1f, 0.41f }, argb (0xFF302410), 0.005f, -0.009f);

    // The tubes glow with drive and level; the percussion tubes turn cyan with the percussion bus.
    const auto percussionCore = mix (argb (0xFFFFA033), argb (0xFF70EBFF), 0.65f * smoothedPercussionLevel);
    for (const auto& tube : kPreampTubes)
    {
        const float x = kChassisX + tube.xOffset;
        const float z = kChassisZ + tube.zOffset;
        const float h = tube.height;
        // With drive and meter at 0.5 an ordinary tube gets 0.26 + 0.2 + 0.16 = 0.62 and the
        // output tube 0.795. A percussion tube at full percussion level would reach 1.37 and is
        // held at 1, which also bounds the glow's radius and opacity.
        const float level = juce::jlimit (0.18f, 1.0f,
                                          0.26f + 0.4f * state.preampDrive + 0.32f * smoothedOutputMeter
                                              + (tube.output ? 0.35f * smoothedOutputMeter : 0.0f)
                                              + (tube.percussion ? 0.75f * smoothedPercussionLevel : 0.0f));
        pushVerticalCylinder3D ({ x, -1.05f, z }, 0.046f, 0.03f, 8, argb (0xFF423226), argb (0xFF684F3C), kChassisEdge, 0.2f, 0.0f,
                                preampModule);
        // The dark core starts on top of the 0.03 high base and fills 68% of the glass height, so
        // it stays inside tubes of different heights.
        line ({ x, -1.02f, z }, { x, -1.02f + 0.68f * h, z }, argb (0xFF363C46), 0.038f, -0.002f);
        const auto core = tube.percussion ? percussionCore : argb (0xFFFF9D33);
        pushGlow3D ({ x, -1.0f + 0.38f * h, z }, 0.085f + 0.06f * level, 1.35f, core.withAlpha (0.85f * level),
                    argb (0xFFFF5A12).withAlpha (0.26f * level), -0.012f);
        // The glass colour has alpha 0x40, about a quarter opaque, which leaves the core and glow
        // visible through it.
        pushVerticalCylinder3D ({ x, -1.02f, z }, 0.042f, h, 8, argb (0x40D8ECFF), argb (0xAA98A6B8), argb (0x80EEF6FF), 0.55f, -0.008f,
                                preampModule);
    }

    box ({ 1.02f, -0.94f, 0.16f }, { 0.15f, 0.12f, 0.14f }, 0xFF48515C, 0xFF94A1B2, 0.36f);
    pushDiskZ3D (0.975f, -0.905f, 0.305f, 0.016f, 0.003f, 8, argb (0xFF242830), argb (0xFF14161A), argb (0xFF8A94A2), -0.006f, preampModule);
    pushDiskZ3D (0.975f, -0.905f, 0.307f, 0.007f, 0.002f, 6, argb (0xFFCCA046), argb (0xFFE8C268), argb (0xFF282010), -0.008f, preampModule);
    pushDiskZ3D (1.075f, -0.98f, 0.305f, 0.018f, 0.004f, 8, argb (0xFFB8C2CC), argb (0xFFD8E2EC), argb (0xFF485260), -0.006f, preampModule);
    pushDiskZ3D (1.075f, -0.98f, 0.308f, 0.007f, 0.002f, 6, argb (0xFF121214), argb (0xFF121214), argb (0xFF121214), -0.008f, preampModule);

    // Swell linkage: the pedal rod turns a crank whose pin K carries the slide block.
    const float phi = 0.48f - 0.96f * s;
    // phi runs from 0.48 at s = 0 through 0 at s = 0.5 to -0.48 at s = 1. The pin thus drops from
    // y -0.866 to -1.014, while x only swings between 0.90 and 0.88.
    const Vec3 pin { 1.06f - 0.18f * std::cos (phi), -0.94f + 0.16f * std::sin (phi), 0.32f };
    // The block takes just the pin's x and keeps its own height, so it slides sideways a little as
    // the crank turns.
    pushVerticalCylinder3D ({ pin.x, -1.42f, 0.32f }, 0.036f, 0.06f, 8, argb (0xFFC99840), argb (0xFFFFDB8A), kChassisEdge, 0.42f, 0.0f,
                            preampModule);
    // The rod's foot sinks by 0.16 over the full swell travel, and its upper end is the computed
    // pin, so rod and crank arm meet at every position.
    line ({ 0.88f, -1.16f - 0.16f * s, 0.16f }, pin, argb (0xFFE2EAF5), 0.022f, -0.01f);
    line ({ 1.06f, -0.94f, 0.32f }, pin, argb (0xFFE5B354), 0.028f, -0.012f);
    pushDiskX3D (1.06f, -0.94f, 0.31f, 0.045f, 0.018f, 8, phi, argb (0xFFD9A84A), argb (0xFFFFDF91), kChassisEdge, false, -0.013f,
                 preampModule);

    addTag3D (6, { 0.22f, -0.66f, 0.26f }, argb (0xFFFFBE6B));
    addTag3D (7, { 1.2f, -1.16f, 0.36f }, argb (0xFFE8D29C));
}
} // namespace qrv::ui3d
