/*
 * Lets tests read, alter and step a live scanner view. The state accessors hand back references to
 * the view's own members, so what a test writes is what the view uses next, with no copy in
 * between. The other methods pass their arguments unchanged to one view method each, so a test can
 * run a single step of a frame and look at what it left. The order of those steps is the test's
 * business, except for the scene call, which fixes the order of its builders.
 */
#pragma once

#include "ui3d/views/scanner/ScannerPreamp3DView.h"

namespace qrv::ui3d
{
// The scanner view's insides for tests: its camera, animation, layout, readouts and tags, its timer,
// and its emit kit and scene builders one call at a time.
struct ScannerPreamp3DViewTestAccess
{
    using View = ScannerPreamp3DView;
    using Vec3 = View::Vec3;
    static constexpr int kMaxTags = View::kMaxTags;

    // Only binds a reference: the view must outlive this object, and two of these on one view
    // share all its state.
    explicit ScannerPreamp3DViewTestAccess (View& v) noexcept : view (v) {}

    bool& tagsEnabled() const { return view.tagsEnabled; }
    // Read-only, unlike the references around it.
    const View::State& getState() const { return view.state; }
    bool isCameraTimerRunning() const { return view.isTimerRunning(); }
    // Runs one tick at once on the calling thread, whether or not the timer is running, so a test
    // need not wait for it.
    void timerCallback() const { view.timerCallback(); }

    // The current pose and its goal are separate members. Writing a goal leaves the current value
    // where it was, so a test that wants the two equal sets both.
    Vec3& target() const { return view.camera.now.target; }
    Vec3& targetGoal() const { return view.camera.goal.target; }
    float& yaw() const { return view.camera.now.yaw; }
    float& yawGoal() const { return view.camera.goal.yaw; }
    float& pitch() const { return view.camera.now.pitch; }
    float& pitchGoal() const { return view.camera.goal.pitch; }
    float& zoom() const { return view.camera.now.zoom; }
    float& zoomGoal() const { return view.camera.goal.zoom; }

    float& levelFollower() const { return view.levelFollower; }
    float& rotorPhase() const { return view.rotorPhase; }
    float& shaftAngle() const { return view.shaftAngle; }
    float& loomPhase() const { return view.loomPhase; }
    float& humPhase() const { return view.humPhase; }
    float& humLevel() const { return view.humLevel; }

    float& uiScale() const { return view.uiScale; }
    bool& compactEra() const { return view.compactEra; }
    juce::Rectangle<float>& bottomBarRect() const { return view.bottomBarRect; }
    juce::Rectangle<float>& viewportRect() const { return view.viewportRect; }
    juce::Rectangle<float>& upperRect() const { return view.upperRect; }
    juce::Rectangle<float>& lowerRect() const { return view.lowerRect; }
    juce::Rectangle<float>& mixSliderRect() const { return view.mixSliderRect; }
    juce::Rectangle<float>& rpmBoxRect() const { return view.rpmBoxRect; }
    auto& modePillRects() const { return view.modePillRects; }
    auto& eraPillRects() const { return view.eraPillRects; }
    juce::String& mixReadout() const { return view.mixReadout; }
    juce::String& rpmReadout() const { return view.rpmReadout; }
    auto& tagLabels() const { return view.tagLabels; }
    auto& tags() const { return view.tags; }
    int& tagCount() const { return view.tagCount; }

    SoftwareZBuffer3D& zbuffer() const { return view.zbuffer; }
    SceneEmitter3D& emitter() const { return view.emitter; }

    void advanceSimulation (float dt) const { view.advanceSimulation (dt); }
    bool stepCameraSmoothing (float dt) const { return view.stepCameraSmoothing (dt); }
    void setupCameraBasis() const { view.setupCameraBasis(); }
    Vec3 toCamera (const Vec3& p) const { return view.toCamera (p); }
    juce::Point<float> projectCamera (const Vec3& c) const { return view.projectCamera (c); }
    juce::Colour shadeSurface (juce::Colour base, const Vec3& normal, float specular) const
    {
        return view.shadeSurface (base, normal, specular);
    }
    // The count must not exceed the caller's array, since a bare pointer carries no length. No
    // argument has a default here, so a test spells out even the depth bias.
    void pushPoly3D (const Vec3* points, int count, juce::Colour fill, float depthBias) const
    {
        view.pushPoly3D (points, count, fill, depthBias);
    }
    void pushLine3D (const Vec3& a, const Vec3& b, juce::Colour colour, float width, bool perspectiveWidth, float depthBias) const
    {
        view.pushLine3D (a, b, colour, width, perspectiveWidth, depthBias);
    }
    void pushBox3D (const Vec3& centre, const Vec3& halfSize, juce::Colour fill, juce::Colour edge, float specular, bool openTop,
                    float depthBias) const
    {
        view.pushBox3D (centre, halfSize, fill, edge, specular, openTop, depthBias);
    }
    void pushVerticalCylinder3D (const Vec3& base, float radius, float height, int segments, juce::Colour side, juce::Colour cap,
                                 juce::Colour edge, float specular, bool caps, float depthBias) const
    {
        view.pushVerticalCylinder3D (base, radius, height, segments, side, cap, edge, specular, caps, depthBias);
    }
    void pushCylinderX3D (float x0, float x1, float y, float z, float radius, int segments, juce::Colour side, juce::Colour cap,
                          juce::Colour edge, float specular, bool capLow, bool capHigh, float startAngle, float sweep,
                          float wallThickness, float depthBias) const
    {
        view.pushCylinderX3D (x0, x1, y, z, radius, segments, side, cap, edge, specular, capLow, capHigh, startAngle, sweep,
                              wallThickness, depthBias);
    }

    // The five builders in frame order, as a paint runs them.
    void buildScene() const
    {
        // Only the builders are called from here. A test that depends on a fresh camera basis or
        // z-buffer frame sets those up beforehand.
        view.buildWalnutConsoleBay();
        view.buildGalvanizedOilReservoir();
        view.buildVerticalScannerDrum();
        view.buildSyncRunMotorAndShaft();
        view.buildVibratoLineBoxAndLacedTapLoom();
    }

    // Const methods can still return writable members, because const covers this reference and not
    // the view it refers to.
    View& view;
};
} // namespace qrv::ui3d
