/*
 * Places the fixed parts of the scene from literal coordinates: the wooden bay, the oil tank, the
 * floor pan and its small fittings. Boxes are given as a centre and half extents, so two parts
 * touch when centre plus half of one equals centre minus half of the other. Many heights are
 * chained this way, and moving one part means moving whatever rests on it. The methods read no
 * machine state, and the reservoir method ends by registering a label.
 */
#include "ui3d/views/scanner/ScannerPreamp3DView.h"

// The walnut bay that frames the machine, and the oil reservoir with the steel floor pan and its
// fittings. Both are static: they draw the same whatever the state.
namespace qrv::ui3d
{
namespace
{
using C = juce::Colour;
const C kWalnutEdge (0xFF583823);
} // namespace

void ScannerPreamp3DView::buildWalnutConsoleBay()
{
    pushBox3D ({ -1.94f, 0.06f, -0.04f }, { 0.042f, 0.88f, 0.56f }, C (0xFF2E1C11), kWalnutEdge, 0.18f, false, 0.0f);
    pushBox3D ({ -1.89f, 0.06f, 0.48f }, { 0.036f, 0.88f, 0.042f }, C (0xFF3C2517), kWalnutEdge, 0.22f, false, 0.0f);
    pushBox3D ({ -1.89f, 0.06f, -0.56f }, { 0.036f, 0.88f, 0.042f }, C (0xFF3C2517), kWalnutEdge, 0.2f, false, 0.0f);
    pushBox3D ({ 0.02f, 0.65f, -0.45f }, { 1.88f, 0.22f, 0.045f }, C (0xFF49515B), C (0xFF727E8D), 0.28f, false, 0.0f);
    pushBox3D ({ 0.02f, 0.91f, -0.45f }, { 1.92f, 0.038f, 0.095f }, C (0xFF3C2517), kWalnutEdge, 0.26f, false, 0.0f);
    // The top of this board, -0.599 + 0.034 = -0.565, is the level on which the tank's base plate
    // and the steel pan rest.
    pushBox3D ({ 0.02f, -0.599f, -0.04f }, { 1.92f, 0.034f, 0.48f }, C (0xFF48301E), kWalnutEdge, 0.18f, false, 0.0f);
}

void ScannerPreamp3DView::buildGalvanizedOilReservoir()
{
    const C tankEdge (0xFF424A54);
    pushBox3D ({ -1.64f, -0.553f, -0.04f }, { 0.19f, 0.012f, 0.22f }, C (0xFF4A525C), tankEdge, 0.3f, false, 0.0f);
    // Open at the top so that the oil box inside can be seen. The rim is at -0.44 + 0.115 =
    // -0.325.
    pushBox3D ({ -1.64f, -0.44f, -0.04f }, { 0.155f, 0.115f, 0.18f }, C (0xFF7E8994), tankEdge, 0.44f, true, 0.0f);
    // The oil is narrower than the tank on each side and ends at -0.424, about 0.1 below the rim.
    pushBox3D ({ -1.64f, -0.476f, -0.04f }, { 0.136f, 0.052f, 0.16f }, C (0xFF98681E), C (0xFFBD862A), 0.56f, false, 0.0f);
    // The filler stack starts at the rim: this neck ends at -0.325 + 0.065 = -0.26, where the
    // wider cup begins, and the lid overlaps the cup's top at -0.18 by 0.001.
    pushVerticalCylinder3D ({ -1.69f, -0.325f, 0.0f }, 0.022f, 0.065f, 8, C (0xFFC89E48), C (0xFFE0BA66), C (0xFF5C441A), 0.55f, true, 0.0f);
    pushVerticalCylinder3D ({ -1.69f, -0.26f, 0.0f }, 0.04f, 0.08f, 10, C (0xFFD8B058), C (0xFFF2D282), C (0xFF60481C), 0.62f, true, 0.0f);
    pushBox3D ({ -1.69f, -0.173f, 0.0f }, { 0.044f, 0.008f, 0.044f }, C (0xFFE8C670), C (0xFF684E1E), 0.65f, false, 0.0f);

    const Vec3 feed[] = { { -1.57f, -0.43f, -0.04f }, { -1.51f, -0.29f, -0.04f }, { -1.45f, -0.155f, -0.02f } };
    for (int i = 0; i < 2; ++i)
        pushLine3D (feed[i], feed[i + 1], C (0xFFB8743C), 0.02f, true, 0.0f);
    // The first three points are the feed pipe's points raised by 0.008 in y and z, so the thread
    // lies along the pipe before running on alone.
    const Vec3 thread[] = { { -1.57f, -0.422f, -0.032f }, { -1.51f, -0.282f, -0.032f }, { -1.45f, -0.147f, -0.012f },
                            { -1.325f, -0.097f, -0.012f }, { -1.285f, -0.087f, -0.012f } };
    for (int i = 0; i < 4; ++i)
        pushLine3D (thread[i], thread[i + 1], C (0xFFECE5D4), 0.014f, true, 0.0f);

    const C pan (0xFF60717F), panEdge (0xFF39444E);
    pushBox3D ({ 0.22f, -0.551f, -0.005f }, { 1.48f, 0.014f, 0.305f }, pan, panEdge, 0.32f, false, 0.0f);
    pushBox3D ({ 0.22f, -0.499f, -0.3f }, { 1.48f, 0.04f, 0.012f }, pan.darker (0.08f), panEdge, 0.3f, false, 0.0f);
    pushBox3D ({ 1.688f, -0.507f, -0.005f }, { 0.012f, 0.032f, 0.29f }, pan.darker (0.06f), panEdge, 0.3f, false, 0.0f);
    // Screw heads start at -0.536, 0.001 above the pan's top face at -0.537.
    for (auto x : { -0.62f, 0.18f, 0.88f, 1.52f })
        pushVerticalCylinder3D ({ x, -0.536f, -0.22f }, 0.02f, 0.012f, 6, C (0xFFBAC4CE), C (0xFFDDE5EE), kNone, 0.55f, true, 0.0f);

    const C channel (0xFF8D96A0), channelEdge (0xFF48505A);
    pushBox3D ({ -0.44f, -0.433f, 0.345f }, { 0.72f, 0.118f, 0.052f }, channel, channelEdge, 0.42f, false, 0.0f);
    // The lid sits on the channel's top at -0.433 + 0.118 = -0.315 and overhangs it by 0.005 all
    // round.
    pushBox3D ({ -0.44f, -0.309f, 0.345f }, { 0.725f, 0.006f, 0.057f }, channel.brighter (0.1f), channelEdge, 0.48f, false, 0.0f);
    pushBox3D ({ 0.286f, -0.433f, 0.345f }, { 0.006f, 0.108f, 0.046f }, C (0xFF64321A), C (0xFF2E1408), 0.22f, false, 0.0f);
    pushCylinderX3D (-1.174f, -1.164f, -0.403f, 0.345f, 0.022f, 8, C (0xFFCBD4DE), C (0xFFE6EEF6), C (0xFF464F58), 0.6f, true, true,
                     0.0f, juce::MathConstants<float>::twoPi, 0.018f, 0.0f);

    // The run stays just above the lid's top at -0.303 until its last point, which drops to
    // -0.393.
    const Vec3 wire[] = { { -1.22f, -0.291f, 0.325f }, { -0.62f, -0.295f, 0.315f }, { -0.02f, -0.297f, 0.325f }, { 0.26f, -0.393f, 0.315f } };
    for (int i = 0; i < 3; ++i)
        pushLine3D (wire[i], wire[i + 1], C (0xFF3482C8), 0.012f, true, 0.0f);
    // The second strand reuses the same points with this offset, so a change to the route moves
    // both.
    const Vec3 lift { 0.0f, 0.012f, 0.012f };
    for (int i = 0; i < 3; ++i)
        pushLine3D (wire[i] + lift, wire[i + 1] + lift, C (0xFFE6E2D6), 0.01f, true, 0.0f);

    // Discs are 0.016 high at a pitch of 0.026, which leaves gaps of 0.01 and makes the stack look
    // ribbed.
    for (int k = 0; k < 8; ++k)
        pushVerticalCylinder3D ({ -1.3f, -0.53f + 0.026f * (float) k, 0.29f }, 0.026f, 0.016f, 8, C (0xFFCFD6DE), C (0xFFE8EEF4),
                                C (0xFF5C646E), 0.52f, true, 0.0f);
    pushBox3D ({ 1.38f, -0.496f, 0.21f }, { 0.085f, 0.04f, 0.014f }, C (0xFF6D3519), C (0xFF301508), 0.24f, false, 0.0f);
    // The pins stand on the block's top face, -0.496 + 0.04 = -0.456.
    for (auto x : { 1.335f, 1.425f })
        pushVerticalCylinder3D ({ x, -0.456f, 0.21f }, 0.013f, 0.02f, 6, C (0xFFDBB660), C (0xFFF4D686), kNone, 0.6f, true, 0.0f);

    addTag3D (0, { -1.64f, -0.085f, -0.04f }, C (0xFFF0D498));
}
} // namespace qrv::ui3d
