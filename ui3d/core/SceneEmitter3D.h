#pragma once

#include "ui3d/core/EmitRecorder3D.h"
#include "ui3d/core/EmitterStyle3D.h"
#include "ui3d/core/SoftwareZBuffer3D.h"

#include <array>

namespace qrv::ui3d
{
// The emit kit: turns world-space geometry (y up, scene units) into the screen-space primitives of
// a view's z-buffer. The camera basis is set once per paint; every push then clips at the near
// plane, projects, shades and submits at once, with nothing cached between frames. The console
// view's rules, parametrised by an EmitterStyle3D so that views whose rules match use it as is.
// A view holds one next to its z-buffer; message thread only, inside paint.
class SceneEmitter3D
{
public:
    struct Vec3
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };

    struct ScreenPoint
    {
        float x = 0.0f, y = 0.0f;
        float depth = 0.0f;  // camera depth
    };

    // Screen rectangle grown by every push of one module, for the double-click hit test.
    struct ModuleHitBox
    {
        float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
        bool valid = false;
    };

    static constexpr int kModuleCount = 6;  // modules 1 to 6; 0 or any other index grows no box

    SceneEmitter3D (SoftwareZBuffer3D& zbufferToFill, const EmitterStyle3D& emitterStyle) noexcept
        : zbuffer (zbufferToFill), style (emitterStyle) {}

    // The frame's camera: an orbit of the style's eye distance (or eyeDistanceOverride when above 0)
    // around target, at yaw and pitch in radians.
    void setupCameraBasis (float yaw, float pitch, float zoom, const Vec3& orbitTarget,
                           juce::Rectangle<float> viewport, float eyeDistanceOverride = 0.0f) noexcept;

    float cameraDepth (const Vec3& p) const noexcept;
    ScreenPoint project (const Vec3& p) const noexcept;
    juce::Colour shadeSurface (juce::Colour base, const Vec3& normal, float specular) const noexcept;

    void pushLine3D (const Vec3& a, const Vec3& b, juce::Colour colour, float width, bool perspectiveWidth,
                     float depthBias, int moduleIndex) const noexcept;
    // A convex planar polygon of 3 to 8 points in order around its outline; the outline is drawn in
    // the edge colour unless that is fully transparent.
    void pushClippedConvexPoly3D (const Vec3* points, int count, juce::Colour fill, juce::Colour edge, float edgeWidth,
                                  float depthBias, int moduleIndex) const noexcept;
    void pushBox3D (const Vec3& centre, const Vec3& halfSize, juce::Colour fill, juce::Colour edge, float specular,
                    bool openTop, bool openFront, float depthBias, int moduleIndex) const noexcept;
    void pushVerticalCylinder3D (const Vec3& baseCentre, float radius, float height, int segments, juce::Colour side,
                                 juce::Colour top, juce::Colour edge, float specular, float depthBias, int moduleIndex) const noexcept;
    void pushDiskX3D (float cx, float cy, float cz, float radius, float halfThickness, int segments, float startAngle,
                      juce::Colour rim, juce::Colour face, juce::Colour edge, bool rotationMarks, float depthBias,
                      int moduleIndex) const noexcept;
    void pushDiskZ3D (float cx, float cy, float cz, float radius, float halfThickness, int segments, juce::Colour rim,
                      juce::Colour face, juce::Colour edge, float depthBias, int moduleIndex) const noexcept;
    // A glow around a world point: its world radius scaled by focal over depth, clamped to
    // minRadius..maxRadius pixels, the vertical radius that times aspect.
    void pushGlow3D (const Vec3& centre, float worldRadius, float aspect, float minRadius, float maxRadius,
                     juce::Colour core, juce::Colour halo, float depthBias) const noexcept;

    // Paint clears the boxes before the builders run.
    void clearModuleHitBoxes() const noexcept;
    // Module 1 to 6; any other index gives an invalid box.
    ModuleHitBox moduleHitBox (int moduleIndex) const noexcept;

    // Tests only: sees every push from now on; null detaches.
    void setRecorder (EmitRecorder3D* newRecorder) noexcept { recorder = newRecorder; }

    const EmitterStyle3D& getStyle() const noexcept { return style; }

    // The frame's camera basis, read by every push.
    Vec3 target, eye, forward { 0.0f, 0.0f, -1.0f }, right { 1.0f, 0.0f, 0.0f }, up { 0.0f, 1.0f, 0.0f };
    float focal = 1.0f;
    juce::Point<float> centre;

private:
    void growModuleBox (int moduleIndex, float x, float y) const noexcept;
    void record (EmitPush3D::Kind kind, const Vec3* points, int count, juce::Colour c0, juce::Colour c1,
                 juce::Colour c2, int moduleIndex) const;
    float lineWidthFor (float width, bool perspectiveWidth, float depthA, float depthB) const noexcept;

    SoftwareZBuffer3D& zbuffer;
    const EmitterStyle3D style;
    EmitRecorder3D* recorder = nullptr;
    mutable std::array<ModuleHitBox, kModuleCount> moduleHitBoxes {};  // written by the pushes during paint
};
} // namespace qrv::ui3d
