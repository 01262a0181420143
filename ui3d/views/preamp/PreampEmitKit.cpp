/*
 * Forwards the view's drawing helpers to a shared emitter and puts one frame of the scene together
 * from them. The emitter holds the camera and the chassis roll, so setupCameraBasis has to run
 * before anything is projected or pushed. buildScene3D then settles whether tags are wanted and
 * calls the part builders, switching modelRolled around those that turn with the chassis. Labels
 * go into the tags list through pushTag instead of being drawn at once.
 */
#include "ui3d/views/preamp/TubePreamp3DView.h"

namespace qrv::ui3d
{
void TubePreamp3DView::setupCameraBasis()
{
    emitter.camera.setup (emitter.getStyle(), camera.now.target, camera.now.yaw, camera.now.pitch, camera.now.zoom, viewportRect, showUnderside);
    emitter.setModelRoll (flipRoll);
}

Vec3 TubePreamp3DView::projectWorld (V3 p) const noexcept
{
    juce::Point<float> screen;
    float depth = 0.0f;
    // A failed projection returns screen position 0, 0 but keeps the depth, so callers have to
    // test z before they use x and y.
    if (! emitter.projectAnchor (p, screen, depth))
        return { 0.0f, 0.0f, depth };
    return { screen.x, screen.y, depth };
}

juce::Colour TubePreamp3DView::shade (juce::Colour base, V3 n, float specular) const
{
    return emitter.shadeSurface (base, n, specular);
}

void TubePreamp3DView::pushLine (V3 a, V3 b, juce::Colour colour, float width, bool perspectiveWidth, float depthBias)
{
    emitter.pushLine3D (a, b, colour, width, perspectiveWidth, depthBias);
}

void TubePreamp3DView::pushQuad (V3 a, V3 b, V3 c, V3 d, juce::Colour fill, juce::Colour edge, float edgeWidth, float depthBias)
{
    const V3 corners[4] = { a, b, c, d };
    emitter.pushOutlinedQuad3D (corners, fill, edge, edgeWidth, depthBias);
}

void TubePreamp3DView::pushBox (V3 c, V3 h, juce::Colour fill, juce::Colour edge, float specular, float depthBias)
{
    emitter.pushBox3D (c, h, fill, edge, specular, false, false, depthBias);
}

void TubePreamp3DView::pushVCyl (V3 base, float r, float height, int segments, juce::Colour side, juce::Colour cap, juce::Colour edge,
                                 float specular, bool caps, float depthBias)
{
    emitter.pushCappedCylinderY3D (base, r, height, segments, side, cap, edge, specular, caps, depthBias);
}

void TubePreamp3DView::pushHCylX (float x0, float x1, float y, float z, float r, int segments, juce::Colour side, juce::Colour cap,
                                  float specular, float depthBias)
{
    emitter.pushCylinderX3D (x0, x1, y, z, r, segments, side, cap, kNone, specular, true, true, 0.0f, juce::MathConstants<float>::twoPi, 0.0f,
                             depthBias);
}

void TubePreamp3DView::pushGlow (V3 position, float radius, juce::Colour core, juce::Colour halo, float squashY, float depthBias)
{
    emitter.pushGlow3D (position, radius, squashY, core, halo, depthBias);
}

void TubePreamp3DView::pushTag (V3 anchor, std::int16_t labelId, juce::Colour colour, float depthBias)
{
    // A full list or an id outside 0 to kMaxTags - 1 drops the tag silently.
    if (! tagsShown || tagCount >= kMaxTags || labelId < 0 || labelId >= kMaxTags)
        return;
    const auto p = projectWorld (anchor);
    if (p.z <= emitter.getStyle().anchorMinDepth)
        return;
    // The bias shifts the stored depth only; the label stays at the anchor's screen position.
    tags[(size_t) tagCount++] = { labelId, p.x, p.y, p.z + depthBias, colour.getARGB() };
}

void TubePreamp3DView::buildScene3D()
{
    // Small views go without labels: 400 by 150 shows tags but no tagDetail, and 400 by 100 shows
    // neither.
    tagsShown = tagsEnabled && viewportRect.getHeight() >= 120.0f && viewportRect.getWidth() >= 300.0f;
    tagDetail = tagsShown && viewportRect.getHeight() >= 200.0f;

    emitter.modelRolled = false;
    buildFloorAndBench();

    emitter.modelRolled = true;
    buildChassis();
    buildPowerAndOutputIron();
    for (size_t i = 0; i < (size_t) kNumTubes; ++i)
        buildTube (i);
    buildPercCutoffPot();
    buildToneControlPotR40();
    buildTerminalStrip();
    pushLine ({ -0.02f, 0.018f, 0.1f }, { 0.15f, 0.065f, 0.12f }, juce::Colour (0xFF8C929A), 0.014f, true, 0.0f);
    // Same ends as the wire above, but thinner and biased so that it shows on top. Its opacity
    // follows the level: 0.5 gives 0.18 + 0.39 = 0.57, and 0.9 is the ceiling.
    pushLine ({ -0.02f, 0.018f, 0.1f }, { 0.15f, 0.065f, 0.12f },
              juce::Colour (0xFFFFB04A).withAlpha (juce::jlimit (0.0f, 0.9f, 0.18f + 0.78f * levelFollower)), 0.005f, true, -0.003f);
    buildSwellDoghouse();
    buildUndersideCavity();

    // The rod builder turns the crank end by the roll itself, so leaving the flag on would turn it
    // twice.
    emitter.modelRolled = false;
    buildPushRodAndPedal();
}
} // namespace qrv::ui3d
