#pragma once

#include "ui3d/core/EmitterStyle3D.h"
#include "ui3d/core/OrbitCamera3D.h"
#include "ui3d/core/SoftwareZBuffer3D.h"

#include <array>

namespace qrv::ui3d
{
// The colour of an edge, fill or glow that is not drawn.
inline const juce::Colour kNone { 0x00000000 };

// Sees every line and polygon a SceneEmitter3D is asked for, as the caller gave it (before culling,
// clipping or any drop). Tests attach one through a view; views never do.
class ScenePushObserver3D
{
public:
    virtual ~ScenePushObserver3D() = default;
    virtual void line (Vec3 a, Vec3 b, juce::Colour colour, float width, bool perspectiveWidth, float depthBias, int moduleIndex) = 0;
    virtual void polygon (const Vec3* points, int count, juce::Colour fill, juce::Colour edge, float edgeWidth, float depthBias,
                          int moduleIndex) = 0;
};

// The screen extent of one assembly's primitives in the last frame, for a double-click's hit test.
struct ModuleHitBox
{
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
    bool valid = false;
};

// A light that spills its colour on the surfaces within its reach, fading with the square of
// 1 - (distance / reach) squared; a level of 0 or less puts it out.
struct SurfaceGlow3D
{
    Vec3 centre;
    float reachSquared = 0.0f;
    float level = 0.0f;
    std::array<float, 3> tint { 1.0f, 1.0f, 1.0f };  // the share of the level that red, green and blue take
};

// A view's emit kit: world geometry through the frame's orbit camera, near-plane clipped, lit and pushed
// into the view's z-buffer, in the view's style. Held by value by each view, beside its z-buffer; the
// camera is written once per paint before any push. Message thread only; nothing is kept between pushes.
class SceneEmitter3D
{
public:
    static constexpr int kNumModules = 6;
    using ModuleHitBoxes = std::array<ModuleHitBox, kNumModules>;

    SceneEmitter3D (SoftwareZBuffer3D& target, const EmitterStyle3D& emitterStyle) noexcept : zbuffer (&target), style (&emitterStyle) {}

    OrbitCamera3D camera;
    // Where pushes with a module index 1 to 6 grow that module's box; null in views without modules.
    ModuleHitBoxes* moduleHitBoxes = nullptr;
    ScenePushObserver3D* observer = nullptr;

    const EmitterStyle3D& getStyle() const noexcept { return *style; }

    // A model rolled about the x-parallel axis at height 0.16: while modelRolled is set, every point a push
    // receives is turned by the angle before projection and every normal before lighting, and faces are
    // culled against the eye turned back. The angle is set once per frame, after the camera.
    void setModelRoll (float angle) noexcept;
    bool modelRolled = false;
    // A point turned by the frame's roll, whether or not the model is rolled now.
    Vec3 turnedByRoll (Vec3 p) const noexcept;
    // The eye that faces are culled against: the camera's, or in a rolled model the eye turned back.
    Vec3 cullingEye() const noexcept { return modelRolled ? unrolledEye : camera.eye; }

    juce::Colour shadeSurface (juce::Colour base, Vec3 normal, float specular) const;
    // The same, with the surface glows of the frame added for a surface at a world position.
    juce::Colour shadeSurface (juce::Colour base, Vec3 normal, float specular, Vec3 position) const;
    // Set by the view for each frame, before its first push.
    std::array<SurfaceGlow3D, 2> surfaceGlows {};
    int surfaceGlowCount = 0;
    // A facet's colour on a fixed directional ramp, for views without a lighting model: k from 0.5 up takes
    // base towards base brightened by brightBy, below it base darkened by darkBy towards base.
    static juce::Colour shadeRamp (juce::Colour base, float k, float darkBy, float brightBy);

    void pushLine3D (Vec3 a, Vec3 b, juce::Colour colour, float width, bool perspectiveWidth, float depthBias, int moduleIndex = 0) const;
    // A convex, planar polygon in order around its outline; the edge colour outlines what is left after clipping.
    void pushClippedConvexPoly3D (const Vec3* points, int count, juce::Colour fill, juce::Colour edge, float edgeWidth, float depthBias,
                                  int moduleIndex = 0) const;
    // A polygon already on screen (3 to NearPlaneClipper3D::kMaxProjectedPoints vertices), filled and outlined
    // as a clipped one is.
    void pushScreenPolygon3D (const SoftwareZBuffer3D::ScreenVert* verts, int count, juce::Colour fill, juce::Colour edge, float edgeWidth,
                              float depthBias) const;
    // A quadrilateral whose outline is its four world edges as 3D lines of the given pixel width.
    void pushOutlinedQuad3D (const Vec3 (&quad)[4], juce::Colour fill, juce::Colour edge, float edgeWidth, float depthBias) const;
    // A quadrilateral lit by its own normal, outlined by its four world edges as perspective lines.
    void pushShadedQuad3D (const Vec3 (&quad)[4], Vec3 normal, juce::Colour fill, juce::Colour edge, float edgeWidth, float specular,
                           float depthBias) const;
    // An axis-aligned box; opaque closed boxes show only the faces turned to the eye.
    void pushBox3D (Vec3 centre, Vec3 halfSize, juce::Colour fill, juce::Colour edge, float specular, bool openTop, bool openFront,
                    float depthBias, int moduleIndex = 0) const;
    // An axis-aligned box from lo to hi, face by face as the style's box faces give them; a face takes the first,
    // second or third colour. The top and the low and high z faces are drawn only where asked; culled, only the
    // faces the eye stands in front of.
    void pushFacedBox3D (Vec3 lo, Vec3 hi, const std::array<juce::Colour, 3>& colours, juce::Colour edge, float edgeWidth, float specular,
                         bool cull, bool top, bool lowZ, bool highZ, float depthBias, int moduleIndex = 0) const;
    // A cylinder standing on baseCentre along +y, with a top cap and no bottom.
    void pushVerticalCylinder3D (Vec3 baseCentre, float radius, float height, int segments, juce::Colour side, juce::Colour top,
                                 juce::Colour edge, float specular, float depthBias, int moduleIndex = 0) const;
    // A cylinder standing on base along +y in the style's cylinder look; with caps, a top and (seen from below,
    // when opaque) a bottom. An opaque capped one shows only the facets turned to the eye.
    void pushCappedCylinderY3D (Vec3 base, float radius, float height, int segments, juce::Colour side, juce::Colour cap, juce::Colour edge,
                                float specular, bool caps, float depthBias) const;
    // A cylinder from x0 to x1 about (y, z), or the part of it from startAngle over sweep, in the style's cylinder
    // look. An opaque open tube or a partial one has a wall: inner faces, ring ends and closed arc ends.
    void pushCylinderX3D (float x0, float x1, float y, float z, float radius, int segments, juce::Colour side, juce::Colour cap,
                          juce::Colour edge, float specular, bool capLow, bool capHigh, float startAngle, float sweep, float wallThickness,
                          float depthBias) const;
    // A short cylinder whose axis runs along x; rotation marks brighten every other rim segment and cross the +x face.
    void pushDiskX3D (Vec3 centre, float radius, float halfThickness, int segments, float startAngle, juce::Colour rim, juce::Colour face,
                      juce::Colour edge, bool rotationMarks, float depthBias, int moduleIndex = 0) const;
    // A short cylinder whose axis runs along z, with its +z face only.
    void pushDiskZ3D (Vec3 centre, float radius, float halfThickness, int segments, juce::Colour rim, juce::Colour face, juce::Colour edge,
                      float depthBias, int moduleIndex = 0) const;
    // A segment of world width as a flat screen quad, lengthened by a quarter pixel at each end so that a
    // chain of them shows no gaps at its joints.
    void pushRibbon3D (Vec3 a, Vec3 b, float worldWidth, juce::Colour colour, float depthBias) const;
    // A glow at a world point; its projected radius is held to the style's range, the vertical one aspect times that.
    void pushGlow3D (Vec3 worldCentre, float worldRadius, float aspect, juce::Colour core, juce::Colour halo, float depthBias) const;
    // The screen point and depth of a label's anchor; false when it is too near to be labelled.
    bool projectAnchor (Vec3 anchor, juce::Point<float>& screen, float& depth) const noexcept;

private:
    Vec3 rolled (Vec3 p) const noexcept { return modelRolled ? turnedByRoll (p) : p; }
    Vec3 rolledNormal (Vec3 n) const noexcept;
    // A quad's face and its four outlines (none when edge is transparent). One wholly in front of the near plane
    // (most are) takes its corners to the screen once for all five, the same points and draws each push would
    // give; one a corner of which is behind the plane, or any while an observer watches the pushes, goes
    // through the clipped face and line pushes.
    void pushFaceAndOutlines (const Vec3 (&quad)[4], juce::Colour fill, juce::Colour edge, float edgeWidth, bool perspectiveWidth,
                              float depthBias) const;
    void pushClippedFaceAndOutlines (const Vec3 (&quad)[4], juce::Colour fill, juce::Colour edge, float edgeWidth, bool perspectiveWidth,
                                     float depthBias) const;
    // Red, green and blue of a lit surface before they are held to 0..1.
    std::array<float, 3> lit (juce::Colour base, Vec3 normal, float specular) const;
    // The box a push with this module index grows, or null when there is none to grow.
    ModuleHitBox* hitBoxOf (int moduleIndex) const noexcept
    {
        if (moduleHitBoxes == nullptr || moduleIndex < 1 || moduleIndex > kNumModules)
            return nullptr;
        return &(*moduleHitBoxes)[(size_t) (moduleIndex - 1)];
    }
    // The key light's half vector for the camera as it stands, worked out again only when the eye or target moved.
    Vec3 halfVector() const noexcept;

    SoftwareZBuffer3D* zbuffer;
    const EmitterStyle3D* style;
    float rollCos = 1.0f, rollSin = 0.0f;
    Vec3 unrolledEye;
    mutable Vec3 halfEye, halfTarget, half;
    mutable bool halfKnown = false;
};
} // namespace qrv::ui3d
