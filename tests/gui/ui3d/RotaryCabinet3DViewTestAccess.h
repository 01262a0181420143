/*
 * Wraps one live view and hands out references straight into its fields, so a write through an
 * accessor changes what the view itself uses next. Nothing is stored here except the reference to
 * the view. The layout flags are the exception among the fields: they come back by value. Frame
 * work is driven through setupFrame(), buildScene() and run(), the last of which takes one of the
 * builder constants and calls that single step on the wrapped view.
 */
#pragma once

#include "ui3d/views/rotary/RotaryCabinet3DView.h"

namespace qrv::ui3d
{
// The ROTARY view's insides for tests, benchmarks and the picture tool: its state, camera and shell
// mode, the layout and readouts, the anchors and handles of the last frame, its z-buffer and emit kit,
// and the scene builders one call at a time.
struct RotaryCabinet3DViewTestAccess
{
    using View = RotaryCabinet3DView;
    using Vec3 = View::Vec3;
    using Builder = void (View::*)();
    // Repeated from View so that a test can set or compare shellMode(), a plain int, by name.
    static constexpr int xRay = View::xRay, cutaway = View::cutaway, closed = View::closed;

    // Pointers to View's member functions, fixed at compile time. Because they are named here,
    // calling code can pass a step to run() without naming the member itself.
    static constexpr Builder buildStudioStageAndBoundaries3D = &View::buildStudioStageAndBoundaries3D;
    static constexpr Builder buildCabinetShellAndShelves3D = &View::buildCabinetShellAndShelves3D;
    static constexpr Builder buildCrossover1138603D = &View::buildCrossover1138603D;
    static constexpr Builder buildCenterWooferC15L3D = &View::buildCenterWooferC15L3D;
    static constexpr Builder buildPowerAmpRc1Chassis3D = &View::buildPowerAmpRc1Chassis3D;
    static constexpr Builder buildVirtualStudioMics3D = &View::buildVirtualStudioMics3D;
    static constexpr Builder buildFrontWalnutLouverWall3D = &View::buildFrontWalnutLouverWall3D;

    // Takes no ownership, so the view must outlive this object. A wrapper made for one view does
    // not follow a replacement of it.
    explicit RotaryCabinet3DViewTestAccess (View& v) noexcept : view (v) {}

    View::State& state() const { return view.state; }
    bool& tagsEnabled() const { return view.tagsEnabled; }
    int& shellMode() const { return view.shellMode; }
    bool& viewFromRear() const { return view.viewFromRear; }
    float& yaw() const { return view.camera.yaw; }
    float& pitch() const { return view.camera.pitch; }
    float& zoom() const { return view.camera.zoom; }

    // Returned by value, unlike tagsEnabled(): the two layout flags can be read here but not
    // forced.
    bool compactLayout() const { return view.compactLayout; }
    bool minimalLayout() const { return view.minimalLayout; }
    juce::Rectangle<float>& viewportRect() const { return view.viewportRect; }
    juce::Rectangle<float>& powerLampRect() const { return view.powerLampRect; }
    juce::Rectangle<float>& modelRc1PillRect() const { return view.modelRc1PillRect; }
    juce::Rectangle<float>& modelRc2PillRect() const { return view.modelRc2PillRect; }
    juce::Rectangle<float>& modelRc3PillRect() const { return view.modelRc3PillRect; }
    juce::Rectangle<float>& shellPillRect() const { return view.shellPillRect; }
    juce::Rectangle<float>& diffuserPillRect() const { return view.diffuserPillRect; }
    juce::Rectangle<float>& pulleyPillRect() const { return view.pulleyPillRect; }
    juce::Rectangle<float>& roomPillRect() const { return view.roomPillRect; }
    juce::Rectangle<float>& placementPillRect() const { return view.placementPillRect; }
    juce::Rectangle<float>& micCyclePillRect() const { return view.micCyclePillRect; }
    juce::Rectangle<float>& driveBarRect() const { return view.driveBarRect; }
    juce::Rectangle<float>& spreadBarRect() const { return view.spreadBarRect; }
    juce::Rectangle<float>& distanceBarRect() const { return view.distanceBarRect; }
    juce::Rectangle<float>& roomBarRect() const { return view.roomBarRect; }
    juce::Rectangle<float>& diBarRect() const { return view.diBarRect; }
    juce::Rectangle<float>& speedReadoutRect() const { return view.speedReadoutRect; }
    // The deduced reference keeps the container's own type, and writes to its elements land in the
    // view.
    auto& speedPillRects() const { return view.speedPillRects; }
    auto& micPillRects() const { return view.micPillRects; }

    // The texts are references too, so a later update shows through them. Copy the string to
    // compare before and after.
    const juce::String& speedText() const { return view.speedText; }
    const juce::String& driveText() const { return view.driveText; }
    const juce::String& spreadText() const { return view.spreadText; }
    const juce::String& distanceText() const { return view.distanceText; }
    const juce::String& roomText() const { return view.roomText; }
    const juce::String& diText() const { return view.diText; }

    Vec3& hornAnchor() const { return view.hornAnchor; }
    Vec3& upperMotorAnchor() const { return view.upperMotorAnchor; }
    Vec3& drumAnchor() const { return view.drumAnchor; }
    Vec3& ampAnchor() const { return view.ampAnchor; }
    Vec3& micAnchor1() const { return view.micAnchor1; }
    Vec3& micAnchor2() const { return view.micAnchor2; }
    Vec3& micAnchor3() const { return view.micAnchor3; }
    auto& micHandlePoints() const { return view.micHandlePoints; }

    SoftwareZBuffer3D& zbuffer() const { return view.zbuffer; }
    SceneEmitter3D& emitter() const { return view.emitter; }
    // Reached through view.emitter, whereas yaw(), pitch() and zoom() go through view.camera.
    OrbitCamera3D& camera() const { return view.emitter.camera; }
    // The screen point of a world point through the last frame's camera.
    juce::Point<float> screenOf (Vec3 p) const { return camera().projectCamera (camera().toCamera (p)); }

    void setupFrame() const { view.setupFrame(); }
    void buildScene() const { view.buildScene(); }
    // The builder must not be null, since calling through a null member pointer is undefined.
    void run (Builder builder) const { (view.*builder)(); }

    // Being a reference, it does not pass on constness, which is why the const methods above can
    // return writable fields.
    View& view;
};
} // namespace qrv::ui3d
