/*
 * Hands tests a thin handle that forwards to one view: fields come back as references to the live
 * members, and methods call straight through. The handle holds no state, so a temporary one will
 * do, and a reference taken from it lasts as long as the view. Its methods are const yet let the
 * view be changed, because const covers the handle and not the view it refers to. Writing a field
 * skips the work of setState and setSize.
 */
#pragma once

#include "ui3d/views/reverb/SpringReverb3DView.h"

namespace qrv::ui3d
{
// The reverb view's insides for tests, benchmarks and the picture tool: its copies of the state, the wave
// simulation, the controls' rectangles and captions, the camera and the anchors of the last frame, its
// timer, and its emit kit and scene builders one call at a time.
struct SpringReverb3DViewTestAccess
{
    using View = SpringReverb3DView;
    using Vec3 = View::Vec3;
    using CalloutAnchor = View::CalloutAnchor;

    // Keeps a reference, so the view must outlive the handle. When a test replaces its view, it
    // needs a new handle; the fixture's in() makes one per call.
    explicit SpringReverb3DViewTestAccess (View& v) noexcept : view (v) {}

    bool& reverbEnabled() const { return view.reverbEnabled; }
    float& reverbMix() const { return view.reverbMix; }
    float& reverbDecay() const { return view.reverbDecay; }
    float& outputMeter() const { return view.outputMeter; }
    bool& reverbStationaryAux() const { return view.reverbStationaryAux; }

    // Time of the last step. A timer callback that comes too soon leaves it alone, which tests use
    // to tell a skipped step from a real one.
    double& lastFrameMs() const { return view.lastFrameMs; }
    bool& lastStepMoving() const { return view.lastStepMoving; }
    float& previousMeter() const { return view.previousMeter; }
    float& meterImpulseTimer() const { return view.meterImpulseTimer; }
    float& wobblePhase() const { return view.wobblePhase; }
    float& panSwayAxial() const { return view.panSwayAxial; }
    float& panSwayAxialVelocity() const { return view.panSwayAxialVelocity; }
    float& panSwayLateral() const { return view.panSwayLateral; }
    float& panSwayLateralVelocity() const { return view.panSwayLateralVelocity; }
    float& driveGlow() const { return view.driveGlow; }
    float& pickupGlow() const { return view.pickupGlow; }
    float& pluckFlash() const { return view.pluckFlash; }
    float& tankActivity() const { return view.tankActivity; }
    // The reference in the return type matters: plain auto would return a copy, and writes would
    // not reach the view.
    auto& springActivity() const { return view.springActivity; }
    auto& springRing() const { return view.springRing; }
    auto& lastPluckPosition() const { return view.lastPluckPosition; }
    auto& wavePackets() const { return view.wavePackets; }

    bool& benchLayout() const { return view.benchLayout; }
    int& shellMode() const { return view.shellMode; }
    bool& tagsEnabled() const { return view.tagsEnabled; }
    bool& compactLayout() const { return view.compactLayout; }
    bool& minimalLayout() const { return view.minimalLayout; }
    // The angles and zoom live in the view's own camera, while projecting is done by
    // emitter().camera. After writing one, call refreshSpringSpineScreenPts before projecting.
    float& yaw() const { return view.camera.yaw; }
    float& pitch() const { return view.camera.pitch; }
    float& zoom() const { return view.camera.zoom; }
    int& dragMode() const { return view.dragMode; }
    TouchPinchGesture& pinchGesture() const { return view.pinch; }
    // A control that the present size has no room for has an empty rectangle, so isEmpty tells
    // whether it is laid out.
    juce::Rectangle<float>& viewportRect() const { return view.viewportRect; }
    juce::Rectangle<float>& footerRect() const { return view.footerRect; }
    juce::Rectangle<float>& powerPillRect() const { return view.powerPillRect; }
    juce::Rectangle<float>& auxPillRect() const { return view.auxPillRect; }
    juce::Rectangle<float>& pluckPillRect() const { return view.pluckPillRect; }
    juce::Rectangle<float>& layoutPillRect() const { return view.layoutPillRect; }
    juce::Rectangle<float>& shellPillRect() const { return view.shellPillRect; }
    juce::Rectangle<float>& mixBarRect() const { return view.mixBarRect; }
    juce::Rectangle<float>& decayBarRect() const { return view.decayBarRect; }
    juce::Font& pillFont() const { return view.pillFont; }
    const View::StaticStrings& staticStrings() const { return view.staticStrings; }
    juce::String& mixText() const { return view.mixText; }
    juce::String& decayText() const { return view.decayText; }

    // Indexed by CalloutAnchor, with the points in the tank's space; they have to be projected
    // before use on screen.
    auto& calloutAnchors() const { return view.calloutAnchors; }
    // Indexed by spring and filled by refreshSpringSpineScreenPts, so call that first and check
    // spineScreenValid for the same index.
    auto& spineScreenStart() const { return view.spineScreenStart; }
    auto& spineScreenEnd() const { return view.spineScreenEnd; }
    auto& spineScreenValid() const { return view.spineScreenValid; }
    SoftwareZBuffer3D& zbuffer() const { return view.zbuffer; }
    SceneEmitter3D& emitter() const { return view.emitter; }
    // The text depends on the state: the blue RCA label changes when reverbStationaryAux is set.
    const juce::String& calloutLabel (CalloutAnchor anchor) const { return view.calloutLabel (anchor); }

    bool isTimerRunning() const { return view.isTimerRunning(); }
    void stopTimer() const { view.stopTimer(); }
    // Runs one callback at once, whether or not the timer is due; the view's own check on the time
    // since the last step still applies.
    void timerCallback() const { view.timerCallback(); }
    // Takes dt in seconds straight from the caller, past the clock and its clamping.
    bool stepSpringWavePhysics (float dt) const { return view.stepSpringWavePhysics (dt); }
    // The strength comes first here, while triggerBoingImpulse starts with the spring; mixing them
    // up may compile, since numbers convert silently.
    void injectWaveImpulse (float strength, int spring, float position) const { view.injectWaveImpulse (strength, spring, position); }
    void triggerBoingImpulse (int spring, float position) const { view.triggerBoingImpulse (spring, position); }
    void refreshSpringSpineScreenPts() const { view.refreshSpringSpineScreenPts(); }

    void computeFrameCamera() const { view.computeFrameCamera(); }
    // Builds the scene into the z-buffer; zbuffer().endAndPresent then puts it into a graphics
    // context.
    void submitScene3D() const { view.submitScene3D(); }
    juce::Colour shadeSurface (juce::Colour base, const Vec3& position, const Vec3& normal, float specular) const
    {
        return view.shadeSurface (base, position, normal, specular);
    }
    // The points are a bare pointer, so the array must hold at least count of them.
    void pushPoly3D (const Vec3* points, int count, juce::Colour colour, float depthBias) const
    {
        view.pushPoly3D (points, count, colour, depthBias);
    }
    void pushLine3D (const Vec3& a, const Vec3& b, juce::Colour colour, float width, float depthBias) const
    {
        view.pushLine3D (a, b, colour, width, depthBias);
    }
    void pushGlow3D (const Vec3& p, float worldRadius, juce::Colour core, float depthBias) const
    {
        view.pushGlow3D (p, worldRadius, core, depthBias);
    }
    void addBox3D (float x0, float x1, float y0, float y1, float z0, float z1, juce::Colour fill, juce::Colour edge, bool drawFront,
                   bool drawBack, float depthBias, float specular) const
    {
        view.addBox3D (x0, x1, y0, y1, z0, z1, fill, edge, drawFront, drawBack, depthBias, specular);
    }
    void addCylinderY3D (float cx, float cz, float y0, float y1, float radius, int segments, juce::Colour side, juce::Colour cap,
                         float specular) const
    {
        view.addCylinderY3D (cx, cz, y0, y1, radius, segments, side, cap, specular);
    }
    // The builders add to the frame that is open in the z-buffer. To run them singly, call
    // zbuffer().beginFrame first and endAndPresent after the last one.
    void buildWalnutBracketAndGrommets3D() const { view.buildWalnutBracketAndGrommets3D(); }
    void buildOuterHammertoneChannel3D() const { view.buildOuterHammertoneChannel3D(); }
    void buildInnerFloatingPanAndCornerSprings3D() const { view.buildInnerFloatingPanAndCornerSprings3D(); }
    // The ends are mirrored: the heap test passes 1.54 with direction -1 and -1.54 with direction
    // 1.
    void buildDriveAndPickupTransducers3D (float endY, float direction) const { view.buildDriveAndPickupTransducers3D (endY, direction); }
    void buildThreeHelicalTransmissionSprings3D() const { view.buildThreeHelicalTransmissionSprings3D(); }
    void buildBraidedRcaJacksAndLeads3D (float endY) const { view.buildBraidedRcaJacksAndLeads3D (endY); }

    View& view;
};
} // namespace qrv::ui3d
