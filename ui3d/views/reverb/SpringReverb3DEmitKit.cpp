// The reverb view's emit kit on the shared one: the frame's camera (with the BENCH quarter turn), the
// transducer glows that warm and cool the surfaces near them, and the view's box and cylinder shapes.
#include "ui3d/views/reverb/SpringReverb3DView.h"

#include <algorithm>
#include <cmath>

namespace qrv::ui3d
{
// Sets up the shared emitter for a frame and wraps its push calls for this view.
// computeFrameCamera has to run before the other methods in a frame: projectSpringSpine projects
// with its camera, addCylinderY3D culls against its eye, and shading is meant to see the two glows
// it stores. The methods are const yet write the emitter and the spine arrays, and the spring pick
// runs the same camera and projection steps as the drawing does.
void SpringReverb3DView::computeFrameCamera() const
{
    emitter.camera.setup (emitter.getStyle(), {}, camera.yaw, camera.pitch, camera.zoom, viewportRect, benchLayout);

    // Warm light around the drive transducer, cool light around the pickup, both as strong as the mix.
    const float mixGain = 0.22f + 0.78f * reverbMix;
    // A faint glow is cut to nothing at 0.02. With driveGlow 1 and a mix of 0.5, mixGain is 0.61
    // and the level about 0.146; at zero mix 22 percent of the light remains.
    const float driveLevel = driveGlow > 0.02f ? driveGlow * 0.24f * mixGain : 0.0f;
    // Moving springs alone are enough to light the pickup, even when its own glow has faded.
    const bool pickupLit = pickupGlow > 0.02f || tankActivity > 0.02f;
    // The cap applies before the scaling: glow 1 and activity 1 add up to 1.45, are held at 1.2,
    // and give 0.264 at full mix.
    const float pickupLevel = pickupLit ? std::min (1.2f, pickupGlow + 0.45f * tankActivity) * 0.22f * mixGain : 0.0f;
    // Both glow centres stay at y = ±1.38, beyond the spring ends at ±1.19, and do not follow the
    // pan sway.
    emitter.surfaceGlows[0] = { { 0.0f, 1.38f, 0.08f }, 0.75f, driveLevel, { 1.0f, 0.42f, 0.12f } };
    emitter.surfaceGlows[1] = { { 0.0f, -1.38f, 0.08f }, 0.85f, pickupLevel, { 0.2f, 0.72f, 1.0f } };
    emitter.surfaceGlowCount = 2;
}

// Stores where one spring's axis lies on screen, for pickSpring. The index is not checked, so it
// must lie in 0 to kSpringCount - 1.
void SpringReverb3DView::projectSpringSpine (int spring, const Vec3& driveEnd, const Vec3& pickupEnd) const
{
    const auto& frameCamera = emitter.camera;
    const auto a = frameCamera.toCamera (driveEnd);
    const auto b = frameCamera.toCamera (pickupEnd);
    const float limit = emitter.getStyle().anchorMinDepth;
    // Both ends must be deeper than the limit. The projected points are stored even when this
    // fails, so a reader has to test the flag first.
    spineScreenValid[(size_t) spring] = a.z > limit && b.z > limit;
    spineScreenStart[(size_t) spring] = frameCamera.projectCamera (a);
    spineScreenEnd[(size_t) spring] = frameCamera.projectCamera (b);
}

void SpringReverb3DView::pushPoly3D (const Vec3* points, int count, juce::Colour colour, float depthBias) const
{
    emitter.pushClippedConvexPoly3D (points, count, colour, kNone, 0.0f, depthBias);
}

void SpringReverb3DView::pushLine3D (const Vec3& a, const Vec3& b, juce::Colour colour, float width, float depthBias) const
{
    emitter.pushLine3D (a, b, colour, width, true, depthBias);
}

// The position counts as well as the normal because the glows have a place in the scene; the
// emitter takes it last.
juce::Colour SpringReverb3DView::shadeSurface (juce::Colour base, const Vec3& position, const Vec3& normal, float specular) const
{
    return emitter.shadeSurface (base, normal, specular, position);
}

void SpringReverb3DView::addBox3D (float x0, float x1, float y0, float y1, float z0, float z1, juce::Colour fill, juce::Colour edge,
                                   bool drawFront, bool drawBack, float depthBias, float specular) const
{
    // Corners may come in either order: x0 = 0.3 and x1 = -0.1 are sorted to -0.1 and 0.3. The
    // emitter takes drawBack ahead of drawFront.
    emitter.pushFacedBox3D ({ std::min (x0, x1), std::min (y0, y1), std::min (z0, z1) }, { std::max (x0, x1), std::max (y0, y1), std::max (z0, z1) },
                            { fill, fill, fill }, edge, 0.0f, specular, drawFront && drawBack, true, drawBack, drawFront, depthBias);
}

// Builds the cylinder from wedges, each giving a side quad and a triangle for either cap. The two
// heights may be swapped, and no segments means nothing is drawn.
void SpringReverb3DView::addCylinderY3D (float cx, float cz, float y0, float y1, float radius, int segments, juce::Colour side,
                                         juce::Colour cap, float specular) const
{
    if (segments <= 0)
        return;
    const float yl = std::min (y0, y1), yh = std::max (y0, y1);
    // Faces turned away are dropped only when side and cap are both opaque; through a translucent
    // one the far faces would show.
    const bool cull = side.isOpaque() && cap.isOpaque();
    const juce::Colour bottomCap = cap.darker (0.22f);
    const float twoPi = juce::MathConstants<float>::twoPi;
    const Vec3& eye = emitter.camera.eye;

    for (int k = 0; k < segments; ++k)
    {
        const float t0 = twoPi * (float) k / (float) segments;
        const float t1 = twoPi * (float) (k + 1) / (float) segments;
        // The middle angle gives the facet its flat normal: with 8 segments the first wedge spans
        // 0 to 45 degrees and faces 22.5.
        const float tm = 0.5f * (t0 + t1);
        const float c0 = std::cos (t0), s0 = std::sin (t0), c1 = std::cos (t1), s1 = std::sin (t1);
        const float cm = std::cos (tm), sm = std::sin (tm);
        const float rx0 = cx + radius * c0, rz0 = cz + radius * s0;
        const float rx1 = cx + radius * c1, rz1 = cz + radius * s1;

        bool sideVisible = true;
        if (cull)
        {
            const float midX = cx + radius * cm, midZ = cz + radius * sm;
            // The dot product of the facet-to-eye vector with the outward normal; height drops out
            // because the normal is horizontal. For a facet at x = 1 facing +x, an eye at x = 3
            // gives 2 and sees it, one at x = -3 gives -4 and does not.
            sideVisible = (eye.x - midX) * cm + (eye.z - midZ) * sm > 0.0f;
        }
        if (sideVisible)
            emitter.pushShadedQuad3D ({ { rx0, yl, rz0 }, { rx1, yl, rz1 }, { rx1, yh, rz1 }, { rx0, yh, rz0 } }, { cm, 0.0f, sm }, side, kNone, 0.0f,
                                      specular, 0.0f);

        // An eye between the two heights sees neither cap of an opaque cylinder.
        if (! cull || eye.y > yh)
        {
            // The rim points run in opposite order in the two caps, so the cross product of the
            // edges points up here and down in the bottom cap.
            const Vec3 tri[3] { { cx, yh, cz }, { rx1, yh, rz1 }, { rx0, yh, rz0 } };
            const Vec3 centroid { (cx + rx0 + rx1) / 3.0f, yh, (cz + rz0 + rz1) / 3.0f };
            pushPoly3D (tri, 3, shadeSurface (cap, centroid, { 0, 1, 0 }, 0.8f * specular), 0.0f);
        }
        if (! cull || eye.y < yl)
        {
            const Vec3 tri[3] { { cx, yl, cz }, { rx0, yl, rz0 }, { rx1, yl, rz1 } };
            const Vec3 centroid { (cx + rx0 + rx1) / 3.0f, yl, (cz + rz0 + rz1) / 3.0f };
            pushPoly3D (tri, 3, shadeSurface (bottomCap, centroid, { 0, -1, 0 }, 0.6f * specular), 0.0f);
        }
    }
}

void SpringReverb3DView::pushGlow3D (const Vec3& p, float worldRadius, juce::Colour core, float depthBias) const
{
    // The second colour is the core at 28 percent of its alpha: 0.5 becomes 0.14.
    emitter.pushGlow3D (p, worldRadius, 1.0f, core, core.withMultipliedAlpha (0.28f), depthBias);
}
} // namespace qrv::ui3d
