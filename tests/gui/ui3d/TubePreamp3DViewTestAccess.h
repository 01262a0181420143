/*
 * Hands a test direct reach into one TubePreamp3DView through a stored reference. The access
 * object keeps no copy of its own, so what it reads is the view's present value and what it writes
 * takes effect in the view at once. Its methods are const yet many return writable references,
 * since const does not reach through the reference member. The stepping and building calls pass
 * straight on to the view's own functions.
 */
#pragma once

#include "ui3d/views/preamp/TubePreamp3DView.h"

namespace qrv::ui3d
{
// The TP-91 view's insides for tests: its state, camera and flip, the glows, the HUD and hit anchors of
// the last frame, its timer, and its emit kit and scene builders one call at a time.
struct TubePreamp3DViewTestAccess
{
    using View = TubePreamp3DView;
    using V3 = View::V3;
    using AgeLook = View::AgeLook;
    using ScreenAnchor = View::ScreenAnchor;
    // Has the same type as dragMode(), so a test can compare or set the drag mode by name.
    static constexpr std::uint8_t dragSwellPedal = View::dragSwellPedal;

    // Only binds the reference, so the view must outlive this object.
    explicit TubePreamp3DViewTestAccess (View& v) noexcept : view (v) {}

    bool& tagsEnabled() const { return view.tagsEnabled; }
    bool& tagsShown() const { return view.tagsShown; }
    // Writing through this reference changes the state without going through setState. Code that
    // wants a copy to edit and push back takes it with plain auto, which drops the reference.
    View::State& state() const { return view.state; }
    bool isAnimationTimerRunning() const { return view.isTimerRunning(); }
    void timerCallback() const { view.timerCallback(); }

    // The target, yaw and pitch each have a present value and a goal, held apart: writing one
    // leaves the other as it was.
    V3& cameraTarget() const { return view.camera.now.target; }
    V3& cameraTargetGoal() const { return view.camera.goal.target; }
    float& yaw() const { return view.camera.now.yaw; }
    float& yawGoal() const { return view.camera.goal.yaw; }
    float& pitch() const { return view.camera.now.pitch; }
    float& pitchGoal() const { return view.camera.goal.pitch; }
    float& zoom() const { return view.camera.now.zoom; }
    bool& showUnderside() const { return view.showUnderside; }
    float& flipRoll() const { return view.flipRoll; }
    float& flipRollGoal() const { return view.flipRollGoal; }

    float& levelFollower() const { return view.levelFollower; }
    float& percFlash() const { return view.percFlash; }
    float& percFlashAge() const { return view.percFlashAge; }
    float& flickerPhase() const { return view.flickerPhase; }
    float& pulsePhase() const { return view.pulsePhase; }
    std::uint8_t& dragMode() const { return view.dragMode; }
    float& uiScale() const { return view.uiScale; }

    juce::Rectangle<float>& hudRect() const { return view.hudRect; }
    juce::Rectangle<float>& viewportRect() const { return view.viewportRect; }
    juce::Rectangle<float>& viewButtonRect() const { return view.viewButtonRect; }
    // The auto& return keeps the member's own container type, size included, without naming it
    // here.
    auto& barRects() const { return view.barRects; }
    auto& agePillRects() const { return view.agePillRects; }
    auto& toggleRects() const { return view.toggleRects; }
    auto& readouts() const { return view.readouts; }
    auto& tubeAnchors() const { return view.tubeAnchors; }
    juce::Rectangle<float>& pedalHitRect() const { return view.pedalHitRect; }
    ScreenAnchor& r67Anchor() const { return view.r67Anchor; }
    ScreenAnchor& r40Anchor() const { return view.r40Anchor; }
    int& tagCount() const { return view.tagCount; }
    auto& tags() const { return view.tags; }

    SoftwareZBuffer3D& zbuffer() const { return view.zbuffer; }
    SceneEmitter3D& emitter() const { return view.emitter; }

    // Returned by value, so unlike the references above it does not follow later changes.
    AgeLook ageLook() const { return view.ageLook(); }
    void advanceVisuals (float dt) const { view.advanceVisuals (dt); }
    bool stepCameraSmoothing (float dt) const { return view.stepCameraSmoothing (dt); }
    void setupCameraBasis() const { view.setupCameraBasis(); }
    V3 projectWorld (V3 p) const { return view.projectWorld (p); }
    juce::Colour shade (juce::Colour base, V3 normal, float specular) const { return view.shade (base, normal, specular); }
    void pushTag (V3 anchor, std::int16_t labelId, juce::Colour colour, float depthBias) const
    {
        view.pushTag (anchor, labelId, colour, depthBias);
    }
    void buildScene3D() const { view.buildScene3D(); }
    void buildUndersideCavity() const { view.buildUndersideCavity(); }

    // A copied access object refers to the same view.
    View& view;
};
} // namespace qrv::ui3d
