// The tank around the springs: walnut board and grommets, hammertone channel with its cut modes,
// floating pan on corner springs, the two transducers and the RCA jacks with their leads.
#include "ui3d/views/reverb/SpringReverb3DView.h"

#include <cmath>

namespace qrv::ui3d
{
namespace
{
// Multipliers used only in the open shell mode. They let the parts behind the board and the
// channel show through while both outlines stay faintly visible.
constexpr float kOpenBoardAlpha = 0.34f;
constexpr float kOpenChannelAlpha = 0.22f;
constexpr float kScrewSlotWidth = 0.007f;

// Multiplies the colour's own alpha instead of replacing it, so translucent edges fade in step
// with solid faces. An edge at 0x66 (0.4) with a cut of 0.22 ends near 0.09, and a cut of 1
// changes nothing.
juce::Colour withCutAlpha (juce::uint32 argb, float cutAlpha) { return juce::Colour (argb).withMultipliedAlpha (cutAlpha); }
} // namespace

// Stacks the mounting parts upwards from the board's top face at z = -0.34. Only the board itself
// fades in open mode; plates, grommets and screws keep their full colour. Nothing here reads the
// pan sway, so these parts stay still while the pan moves.
void SpringReverb3DView::buildWalnutBracketAndGrommets3D() const
{
    const bool open = shellMode == shellOpen;
    const float cutAlpha = open ? kOpenBoardAlpha : 1.0f;

    addBox3D (-0.74f, 0.74f, -2.02f, 2.02f, -0.44f, -0.34f, withCutAlpha (0xff662b16, cutAlpha), withCutAlpha (0x661a0904, cutAlpha),
              true, true, 0.0f, 0.3f);

    // The grain lies 0.002 above the top face, so it is submitted only when the eye is above that
    // face. Open mode leaves it out, because there the board is see-through.
    if (! open && emitter.camera.eye.z > -0.34f)
        for (float x : { -0.58f, -0.39f, -0.2f, -0.01f, 0.18f, 0.37f, 0.56f })
            pushLine3D ({ x, -1.96f, -0.338f }, { x + 0.02f, 1.96f, -0.338f }, juce::Colour (0x33b8683a), 0.009f, -0.002f);

    for (float b : { -0.58f, 0.58f })
        for (float c : { -1.86f, 1.86f })
        {
            // Each plate reaches 0.1 towards the middle but only 0.08 outwards. At b = 0.58 it
            // spans 0.48 to 0.66, so its inner edge lines up with the inner face of the channel
            // wall and its outer edge stays within the board's 0.74. The negative side mirrors
            // this.
            const float plateX0 = b > 0.0f ? b - 0.1f : b - 0.08f;
            const float plateX1 = b > 0.0f ? b + 0.08f : b + 0.1f;
            addBox3D (plateX0, plateX1, c - 0.07f, c + 0.07f, -0.29f, -0.25f, juce::Colour (0xff6d7680), juce::Colour (0x66181c20), true,
                      true, 0.0f, 0.42f);
            // The grommet starts on the board and passes through the plate. The screw head sits on
            // its top at -0.22, and the slot ribbon lies 0.001 above the head.
            addBox3D (b - 0.052f, b + 0.052f, c - 0.052f, c + 0.052f, -0.34f, -0.22f, juce::Colour (0xff1d1f22),
                      juce::Colour (0x88000000), true, true, 0.0f, 0.14f);
            addBox3D (b - 0.032f, b + 0.032f, c - 0.032f, c + 0.032f, -0.22f, -0.2f, juce::Colour (0xffd8a84e),
                      juce::Colours::transparentBlack, true, true, 0.0f, 0.52f);
            emitter.pushRibbon3D ({ b - 0.022f, c, -0.199f }, { b + 0.022f, c, -0.199f }, kScrewSlotWidth, juce::Colour (0xff3c2810), -0.002f);
        }
}

// Draws a floor and four walls in every shell mode, then adds what the mode needs on top: a full
// lid when closed, a partial rim in cutaway, nothing when open.
void SpringReverb3DView::buildOuterHammertoneChannel3D() const
{
    // Cutaway keeps full opacity because its view inside comes from the missing lid, not from
    // transparency.
    const float cutAlpha = shellMode == shellOpen ? kOpenChannelAlpha : 1.0f;
    const auto a = withCutAlpha (0xff58626c, cutAlpha);
    const auto b = withCutAlpha (0xff6e7985, cutAlpha);
    const auto c = withCutAlpha (0xff3c434b, cutAlpha);
    const auto edge = withCutAlpha (0x66181c22, cutAlpha);

    addBox3D (-0.52f, 0.52f, -1.92f, 1.92f, -0.28f, -0.24f, c, edge, true, true, 0.0f, 0.34f);
    addBox3D (-0.52f, 0.52f, 1.88f, 1.92f, -0.28f, 0.26f, b, edge, true, true, 0.0f, 0.42f);
    addBox3D (-0.52f, 0.52f, -1.92f, -1.88f, -0.28f, 0.26f, a, edge, true, true, 0.0f, 0.38f);
    addBox3D (-0.52f, -0.48f, -1.92f, 1.92f, -0.28f, 0.26f, a, edge, true, true, 0.0f, 0.4f);
    addBox3D (0.48f, 0.52f, -1.92f, 1.92f, -0.28f, 0.26f, b, edge, true, true, 0.0f, 0.42f);

    if (shellMode == shellClosed)
    {
        addBox3D (-0.52f, 0.52f, -1.92f, 1.92f, 0.23f, 0.265f, a, edge, true, true, 0.0f, 0.44f);
        addBox3D (-0.34f, 0.34f, -1.55f, 1.55f, 0.265f, 0.282f, b, edge, true, true, 0.0f, 0.48f);
        // The label lies 0.001 above the raised panel, whose top is at 0.282. From below that
        // height it would face away, so it is not submitted.
        if (emitter.camera.eye.z > 0.282f)
            emitter.pushShadedQuad3D ({ { -0.24f, -0.22f, 0.283f }, { 0.24f, -0.22f, 0.283f }, { 0.24f, 0.22f, 0.283f }, { -0.24f, 0.22f, 0.283f } },
                                      { 0.0f, 0.0f, 1.0f }, juce::Colour (0xff1a1e24), juce::Colour (0xffb8c4d0), 0.0f, 0.5f, -0.002f);
    }
    else if (shellMode == shellCutaway)
    {
        // These strips leave a window from y = -1.68 to 1.68 that reaches x = 0.39 on one side and
        // the bare wall on the other. Their tops meet the wall tops at 0.26.
        addBox3D (-0.52f, 0.52f, 1.68f, 1.92f, 0.23f, 0.26f, b, edge, true, true, 0.0f, 0.44f);
        addBox3D (-0.52f, 0.52f, -1.92f, -1.68f, 0.23f, 0.26f, a, edge, true, true, 0.0f, 0.4f);
        addBox3D (0.39f, 0.52f, -1.68f, 1.68f, 0.23f, 0.26f, b, edge, true, true, 0.0f, 0.42f);

        // Four corners but only three segments: the outline stays open along x = -0.47, where
        // there is no rim strip. If a strip's size changes, these corners must follow it.
        const Vec3 cut[4] { { -0.47f, 1.68f, 0.261f }, { 0.39f, 1.68f, 0.261f }, { 0.39f, -1.68f, 0.261f }, { -0.47f, -1.68f, 0.261f } };
        for (int i = 0; i < 3; ++i)
            pushLine3D (cut[i], cut[i + 1], juce::Colour (0xbbefb060), 0.009f, -0.002f);
    }
}

// Places the pan at the current sway, with lateral added to x and axial to y. The transducers and
// the inner wires add the same two offsets, so they stay attached to it. At rest the gap to the
// channel's inner faces is 0.11 at the sides and 0.28 at the ends.
void SpringReverb3DView::buildInnerFloatingPanAndCornerSprings3D() const
{
    const float axial = panSwayAxial;
    const float lateral = panLateral();
    const juce::Colour panEdge (0x66222830);

    addBox3D (lateral - 0.37f, lateral + 0.37f, axial - 1.6f, axial + 1.6f, -0.14f, -0.105f, juce::Colour (0xff9aa5b2).darker (0.14f),
              panEdge, true, true, 0.0f, 0.4f);
    addBox3D (lateral - 0.37f, lateral - 0.338f, axial - 1.6f, axial + 1.6f, -0.14f, 0.14f, juce::Colour (0xff9aa5b2), panEdge, true,
              true, 0.0f, 0.46f);
    addBox3D (lateral + 0.338f, lateral + 0.37f, axial - 1.6f, axial + 1.6f, -0.14f, 0.14f, juce::Colour (0xffb6c2cf), panEdge, true,
              true, 0.0f, 0.48f);

    constexpr int kCoilPoints = 12;
    constexpr float kCoilRadius = 0.024f;
    const juce::Colour coilColour (0xffd0dae4);
    const float corners[4][2] { { -1.0f, 1.0f }, { 1.0f, 1.0f }, { -1.0f, -1.0f }, { 1.0f, -1.0f } };

    // Each spring runs from a fixed point just inside a channel corner to a point on the pan.
    // Since only the second end moves, sway stretches some springs and shortens others.
    for (const auto& corner : corners)
    {
        const Vec3 from { corner[0] * 0.46f, corner[1] * 1.86f, 0.02f };
        const Vec3 to { lateral + corner[0] * 0.35f, axial + corner[1] * 1.58f, 0.02f };
        const float dx = to.x - from.x, dy = to.y - from.y;
        // The perpendicular is (-dy, dx) divided by the length. At rest the corner (1, 1) has dx =
        // -0.11 and dy = -0.28, a length of about 0.30 and an axis of about (0.93, -0.37). If both
        // ends meet, the x axis stands in to avoid dividing by zero.
        const float planar = std::sqrt (dx * dx + dy * dy);
        // First coil axis: across the line within the board plane; second: the board normal.
        const float ax = planar > 1.0e-6f ? -dy / planar : 1.0f;
        const float ay = planar > 1.0e-6f ? dx / planar : 0.0f;

        Vec3 previous = from;
        for (int k = 1; k <= kCoilPoints; ++k)
        {
            const float f = (float) k / (float) kCoilPoints;
            Vec3 point { from.x + dx * f, from.y + dy * f, from.z + (to.z - from.z) * f };
            // Points outside 2 to 10 stay on the straight line and form the hooks at both ends.
            // The nine between them turn 2.35 radians per step, which gives about three turns in
            // all.
            if (k >= 2 && k <= 10)
            {
                const float angle = 2.35f * (float) (k - 2);
                const float across = kCoilRadius * std::cos (angle), normal = kCoilRadius * std::sin (angle);
                point = { point.x + ax * across, point.y + ay * across, point.z + normal };
            }
            pushLine3D (previous, point, coilColour, 0.011f, 0.0f);
            previous = point;
        }
    }
}

// Builds either end from one description. endY is the outer face at rest and direction points
// towards the tank's middle, so each offset times d leads inwards. A negative direction selects
// the drive end: with endY = 1.54 the body covers y = 1.34 to 1.54 before sway.
void SpringReverb3DView::buildDriveAndPickupTransducers3D (float endY, float direction) const
{
    const bool driveEnd = direction < 0.0f;
    const float axial = panSwayAxial;
    const float lateral = panLateral();
    const float h = endY + axial;
    const float d = direction;
    // The sign of d decides which face is lower; min and max keep y0 below y1 at both ends.
    const float y0 = std::min (h, h + 0.2f * d), y1 = std::max (h, h + 0.2f * d);
    // Runs against decay: less decay means a larger value, and so thicker dampers and rings below.
    const float openness = 1.0f - reverbDecay;
    const float mixGain = 0.18f + 0.82f * reverbMix;

    addBox3D (lateral - 0.31f, lateral + 0.31f, y0, y1, -0.09f, 0.09f, juce::Colour (0xff424952), juce::Colour (0x88161a1e), true, true,
              0.0f, 0.45f);
    for (float x : { -0.22f, -0.11f, 0.0f, 0.11f, 0.22f })
        pushLine3D ({ lateral + x, y0 + 0.01f, 0.091f }, { lateral + x, y1 - 0.01f, 0.091f }, juce::Colour (0x5598a6b4), 0.006f, -0.002f);
    // The three boxes are nested, and each inner one is narrower but taller (0.09, 0.115, 0.12),
    // so its top shows above the one around it.
    addBox3D (lateral - 0.19f, lateral + 0.19f, y0 - 0.015f, y1 + 0.015f, -0.105f, 0.115f, juce::Colour (0xffbf6528),
              juce::Colour (0x77301406), true, true, 0.0f, 0.48f);
    addBox3D (lateral - 0.16f, lateral + 0.16f, y0 + 0.025f, y1 - 0.025f, -0.108f, 0.12f, juce::Colour (0xffe0b23a),
              juce::Colour (0x66583c08), true, true, 0.0f, 0.36f);

    // The drive end ignores the output meter while the reverb is off, but the pickup end follows
    // tank activity either way, so a ringing tank can still glow after bypass.
    const float level = driveEnd ? juce::jlimit (0.0f, 1.3f, driveGlow + (reverbEnabled ? 1.4f * outputMeter : 0.0f))
                                 : juce::jlimit (0.0f, 1.3f, pickupGlow + 0.75f * tankActivity);
    // Needed because the alpha formula below has a floor of 0.16 before the mix gain, which would
    // leave a glow even at level 0.
    const bool glowSkipped = (! reverbEnabled && level <= 0.02f) || reverbMix <= 0.01f;
    if (! glowSkipped)
    {
        const juce::Colour glow (driveEnd ? 0xffff7324 : 0xff3cc2ff);
        // With level 1 and mix 0.5 the mix gain is 0.59, which gives an alpha of about 0.46 and a
        // radius of about 0.25.
        const float alpha = juce::jlimit (0.0f, 0.85f, (0.62f * level + 0.16f) * mixGain);
        const float radius = std::min (level + 0.25f, 1.0f) * mixGain * 0.18f + 0.14f;
        pushGlow3D ({ lateral, 0.5f * (y0 + y1), 0.11f }, radius, glow.withAlpha (alpha), -0.035f);
    }

    const float plateY0 = h + 0.255f * d, plateY1 = h + 0.2f * d;
    addBox3D (lateral - 0.29f, lateral + 0.29f, plateY0, plateY1, -0.04f, 0.06f, juce::Colour (0xff646e78), juce::Colour (0x66181c20),
              true, true, 0.0f, 0.46f);

    const float sleeveY = h + 0.255f * d;
    const float damperY0 = sleeveY + 0.035f * d, damperY1 = h + 0.335f * d;
    const float damperMid = 0.5f * (damperY0 + damperY1);
    // The ring's half height goes from 0.006 at full decay to 0.014 at none. Its radius stays at
    // least 0.004 above the damper's over that range, so it remains visible around it.
    const float ringHalf = 0.006f + 0.008f * openness;
    for (int i = 0; i < kSpringCount; ++i)
    {
        const float xi = lateral + kSpringX[(size_t) i];
        // Only the sleeve shakes, in proportion to its spring's activity; the damper stays on the
        // spring's rest line. The offset of 1.7 radians per spring keeps them from moving in step.
        const float sleeveX = xi + 0.02f * springActivity[(size_t) i] * std::sin (wobblePhase + 1.7f * (float) i);
        addCylinderY3D (sleeveX, 0.015f, sleeveY - 0.028f, sleeveY + 0.028f, 0.026f, 8, juce::Colour (0xffd8e2ec),
                        juce::Colour (0xfff2f6fa), 0.62f);
        addCylinderY3D (xi, 0.015f, damperY0, damperY1, 0.022f + 0.005f * openness, 8, juce::Colour (0xffd6a244),
                        juce::Colour (0xfff0c46c), 0.52f);
        addCylinderY3D (xi, 0.015f, damperMid - ringHalf, damperMid + ringHalf, 0.027f + 0.004f * openness, 8,
                        juce::Colour (0xff261d18), juce::Colour (0xff3c2e26), 0.2f);
    }

    if (driveEnd)
    {
        // Anchors are rewritten on each build so that they carry the current sway. The 1.44 is the
        // middle of the body, between 1.34 and 1.54.
        calloutAnchors[driveAnchor] = { lateral, axial + 1.44f, 0.11f };
        calloutAnchors[damperAnchor] = { lateral + 0.23f, axial + 1.245f, 0.03f };
    }
    else
    {
        calloutAnchors[pickupAnchor] = { lateral, axial - 1.44f, 0.11f };
    }
}

// The sign of e picks the lead: positive is the red input, negative the blue return. The jack is
// fixed to the channel and ignores sway; only the inner wires follow the pan.
void SpringReverb3DView::buildBraidedRcaJacksAndLeads3D (float e) const
{
    const bool red = e > 0.0f;
    const juce::Colour plug (red ? 0xffcc2929 : 0xff2474d8);
    const juce::Colour cable (red ? 0xff982020 : 0xff1c549e);
    // Different x positions keep the two long parallel runs 0.08 apart.
    const float d = red ? -1.02f : -1.1f;
    const float axial = panSwayAxial;
    const float lateral = panLateral();

    addBox3D (-0.56f, -0.52f, e - 0.065f, e + 0.065f, -0.05f, 0.09f, juce::Colour (0xff3a2416), juce::Colour (0x66000000), true, true,
              0.0f, 0.2f);
    addBox3D (-0.64f, -0.56f, e - 0.04f, e + 0.04f, -0.02f, 0.06f, juce::Colour (0xffdfb04c), juce::Colours::transparentBlack, true,
              true, 0.0f, 0.56f);
    addBox3D (-0.82f, -0.64f, e - 0.054f, e + 0.054f, -0.034f, 0.074f, plug, juce::Colour (0x77101010), true, true, 0.0f, 0.42f);
    pushLine3D ({ -0.82f, e, 0.02f }, { -0.92f, e - 0.02f, 0.01f }, juce::Colour (0xffc8d2dc), 0.024f, 0.0f);

    // Both leads leave the scene towards the viewer below the board.
    const Vec3 lead[6] { { -0.92f, e - 0.02f, 0.01f }, { d + 0.06f, e - 0.1f, -0.02f }, { d, e - 0.24f, -0.04f },
                         { d, -2.3f, -0.04f },         { d - 0.04f, -2.55f, 0.1f },     { d - 0.1f, -4.2f, 0.4f } };
    for (int i = 0; i < 5; ++i)
        pushLine3D (lead[i], lead[i + 1], i % 2 == 1 ? cable.darker (0.18f) : cable, 0.028f, 0.0f);

    // Red ends at the drive transducer and blue at the pickup. The middle point takes half the
    // lateral and half the axial sway, so the wire bends between its fixed and its moving end.
    const float o = (red ? 1.44f : -1.44f) + axial;
    const Vec3 wire[3] { { -0.47f, e, 0.04f }, { 0.5f * lateral - 0.34f, 0.5f * (e + o), 0.11f }, { lateral - 0.18f, o, 0.09f } };
    // The y offsets change sign at the middle point, so the dark return wire crosses the coloured
    // one on each segment and the pair looks twisted.
    const Vec3 returnOffset[3] { { 0.0f, -0.02f, -0.01f }, { 0.0f, 0.015f, -0.01f }, { 0.0f, -0.015f, -0.01f } };
    for (int i = 0; i < 2; ++i)
        pushLine3D (wire[i], wire[i + 1], plug.brighter (0.18f), 0.008f, 0.0f);
    for (int i = 0; i < 2; ++i)
        pushLine3D (wire[i] + returnOffset[i], wire[i + 1] + returnOffset[i + 1], juce::Colour (0xff24282c), 0.007f, 0.0f);

    // Red goes dark at once when the reverb is off. Blue depends on the tank and is scaled by the
    // mix, so no mix means no glow.
    const float t = red ? (reverbEnabled ? std::min (1.0f, 1.2f * outputMeter + driveGlow) : 0.0f)
                        : std::min (1.0f, 0.6f * tankActivity + pickupGlow) * reverbMix;
    if (t > 0.04f)
        pushGlow3D ({ -0.72f, e, 0.04f }, 0.14f, plug.brighter (0.35f).withAlpha (0.52f * t), -0.035f);

    calloutAnchors[red ? redRcaAnchor : blueRcaAnchor] = { -0.74f, e, 0.03f };
}
} // namespace qrv::ui3d
