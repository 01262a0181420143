#pragma once

#include "ui3d/views/tonewheel/TonewheelGenerator3DView.h"

namespace qrv::ui3d
{
// The generator view's insides for tests, benchmarks and the picture tool: its state, selection, cameras,
// layout and picks, and its scenes and pushes one call at a time.
struct TonewheelGenerator3DViewTestAccess
{
    using View = TonewheelGenerator3DView;
    using Vec3 = qrv::ui3d::Vec3;

    explicit TonewheelGenerator3DViewTestAccess (View& v) noexcept : view (v) {}

    // A camera of the view's own form with the given distance and focal factor, as a push of a test frame reads it.
    const OrbitCamera3D& setCamera (juce::Rectangle<float> viewport, float yaw, float pitch, Vec3 target, float distance,
                                    float focalFactor) const
    {
        auto style = view.emitter.getStyle();
        style.eyeDistance = distance;
        style.eyeAspectFactor = 0.0f;
        style.focalScale = focalFactor;
        view.emitter.camera.setup (style, target, yaw, pitch, 1.0f, viewport);
        return view.emitter.camera;
    }
    const OrbitCamera3D& camera() const { return view.emitter.camera; }

    // The scene half of one paint: the frame opened on the mode's 3D area and every primitive submitted.
    void emitScene (juce::Colour top, juce::Colour bottom) const
    {
        if (view.viewMode == 1)
        {
            view.zbuffer.beginFrame (view.cutawaySceneRect, top, bottom);
            view.setupCutawayCamera();
            view.emitCutawayScene();
        }
        else
        {
            view.zbuffer.beginFrame (view.viewportRect, top, bottom);
            view.setupChassisCamera();
            view.emitChassisScene();
        }
    }

    void pushBox3D (float minX, float minY, float minZ, float maxX, float maxY, float maxZ, juce::Colour top, juce::Colour front,
                    juce::Colour side, juce::Colour edge, float edgeWidth, float depthBias) const
    {
        view.pushBox3D (minX, minY, minZ, maxX, maxY, maxZ, top, front, side, edge, edgeWidth, depthBias);
    }
    void pushCylinderX3D (float x0, float x1, float centreY, float centreZ, float radius, int segments, juce::Colour body, juce::Colour edge,
                          float edgeWidth, bool caps, float angleOffset, float depthBias) const
    {
        view.pushCylinderX3D (x0, x1, centreY, centreZ, radius, segments, body, edge, edgeWidth, caps, angleOffset, depthBias);
    }
    void pushGearDiskX3D (float centreX, float halfWidth, float centreY, float centreZ, float radius, int outlineCount, float phase,
                          juce::Colour body, juce::Colour rim, float depthBias) const
    {
        view.pushGearDiskX3D (centreX, halfWidth, centreY, centreZ, radius, outlineCount, phase, body, rim, depthBias);
    }
    void pushCylinderZ3D (float centreX, float centreY, float z0, float z1, float radius, int segments, juce::Colour side, juce::Colour cap,
                          juce::Colour edge, float edgeWidth, float depthBias) const
    {
        view.pushCylinderZ3D (centreX, centreY, z0, z1, radius, segments, side, cap, edge, edgeWidth, depthBias);
    }
    void pushClippedPoly3D (const Vec3* points, std::uint8_t count, juce::Colour fill, juce::Colour edge, float edgeWidth,
                            float depthBias) const
    {
        view.pushClippedPoly3D (points, count, fill, edge, edgeWidth, depthBias);
    }

    View& view;
};
} // namespace qrv::ui3d
