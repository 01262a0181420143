/*
 * Reaches into a TonewheelGenerator3DView through one held reference, so reads and writes land in
 * the live view and not in a copy. The accessors hand out references to its fields, the short
 * forwarding methods run the view's own code for mode, selection, layout and picking, and the rest
 * drives drawing step by step. To draw single primitives, a caller opens a frame on zbuffer() and
 * sets the camera before it pushes. emitScene does both itself, for whichever mode the view is in.
 */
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

    using State = View::State;
    using ProjPt = View::ProjPt;
    using WheelPick = View::WheelPick;
    using CompartmentPick = View::CompartmentPick;

    // The wrapper owns nothing, so the view must outlive it. A temporary wrapper is fine: what the
    // accessors return refers into the view, and stays valid after the wrapper is gone.
    explicit TonewheelGenerator3DViewTestAccess (View& v) noexcept : view (v) {}

    // These methods are const, but that does not reach through a reference member, so auto& gives
    // a writable field unless the view declares it const. Tests depend on this, as in
    // chassisZoom() = 1.7f. Such a write skips the view's own setters, and with them anything else
    // a setter would bring up to date.
    auto& animation() const { return view.animation; }
    auto& barGraphRect() const { return view.barGraphRect; }
    auto& barOrderButtonRect() const { return view.barOrderButtonRect; }
    auto& barsInCompartmentOrder() const { return view.barsInCompartmentOrder; }
    auto& chassisButtonRect() const { return view.chassisButtonRect; }
    // The two modes keep separate cameras, so turning or zooming the chassis leaves cutawayCamera
    // as it was, and the other way round.
    auto& chassisPitch() const { return view.chassisCamera.pitch; }
    auto& chassisYaw() const { return view.chassisCamera.yaw; }
    auto& chassisZoom() const { return view.chassisCamera.zoom; }
    auto& compactLayout() const { return view.compactLayout; }
    auto& compartmentCounterText() const { return view.compartmentCounterText; }
    auto& compartmentLabelRect() const { return view.compartmentLabelRect; }
    auto& compartmentPickCount() const { return view.compartmentPickCount; }
    auto& compartmentWheelOrder() const { return view.compartmentWheelOrder; }
    auto& cutawayButtonRect() const { return view.cutawayButtonRect; }
    auto& cutawayPitch() const { return view.cutawayCamera.pitch; }
    auto& cutawaySceneRect() const { return view.cutawaySceneRect; }
    auto& cutawayYaw() const { return view.cutawayCamera.yaw; }
    auto& cutawayZoom() const { return view.cutawayCamera.zoom; }
    auto& defaultWheelHz() const { return view.defaultWheelHz; }
    auto& defaultWheelTeeth() const { return view.defaultWheelTeeth; }
    auto& dockRect() const { return view.dockRect; }
    auto& dockStatusRect() const { return view.dockStatusRect; }
    auto& dockStatusText() const { return view.dockStatusText; }
    auto& dockTopRowRect() const { return view.dockTopRowRect; }
    auto& dockUserOpen() const { return view.dockUserOpen; }
    auto& dockUserOverride() const { return view.dockUserOverride; }
    auto& dockVisible() const { return view.dockVisible; }
    auto& dragMode() const { return view.dragMode; }
    auto& factoryCurvePath() const { return view.factoryCurvePath; }
    auto& footerRect() const { return view.footerRect; }
    auto& footerStatusCompactText() const { return view.footerStatusCompactText; }
    auto& footerStatusText() const { return view.footerStatusText; }
    auto& headerRect() const { return view.headerRect; }
    auto& hoveredCompartment() const { return view.hoveredCompartment; }
    auto& hoveredWheel() const { return view.hoveredWheel; }
    auto& lastAdoptedDeckWheel() const { return view.lastAdoptedDeckWheel; }
    auto& lastVoicingPreset() const { return view.lastVoicingPreset; }
    auto& loadButtonRect() const { return view.loadButtonRect; }
    auto& luthierButtonRect() const { return view.luthierButtonRect; }
    auto& miniSliderRects() const { return view.miniSliderRects; }
    auto& miniSliderTexts() const { return view.miniSliderTexts; }
    auto& nextCompartmentButtonRect() const { return view.nextCompartmentButtonRect; }
    auto& pickupHoverRect() const { return view.pickupHoverRect; }
    auto& pickupLegendRect() const { return view.pickupLegendRect; }
    auto& pickupLegendText() const { return view.pickupLegendText; }
    auto& presetButtonRects() const { return view.presetButtonRects; }
    auto& prevCompartmentButtonRect() const { return view.prevCompartmentButtonRect; }
    auto& roofButtonRect() const { return view.roofButtonRect; }
    auto& roofMode() const { return view.roofMode; }
    auto& rpmText() const { return view.rpmText; }
    auto& runFrameCount() const { return view.runFrameCount; }
    auto& saveButtonRect() const { return view.saveButtonRect; }
    auto& scopeGapText() const { return view.scopeGapText; }
    auto& scopeInsetRect() const { return view.scopeInsetRect; }
    auto& scopeOutputText() const { return view.scopeOutputText; }
    auto& scopePlotRect() const { return view.scopePlotRect; }
    auto& scopeReadoutRect() const { return view.scopeReadoutRect; }
    auto& scopeTitleRect() const { return view.scopeTitleRect; }
    auto& scopeWheelText() const { return view.scopeWheelText; }
    auto& scopeZoneText() const { return view.scopeZoneText; }
    auto& selectedCompartment() const { return view.selectedCompartment; }
    auto& selectedWheel() const { return view.selectedWheel; }
    auto& slotButtonRects() const { return view.slotButtonRects; }
    auto& slotLabels() const { return view.slotLabels; }
    auto& state() const { return view.state; }
    auto& tagsEnabled() const { return view.tagsEnabled; }
    // Gives the pinch tracker itself, so a test can put two fingers down by calling fingerDown on
    // it, with no touch events sent through the view.
    auto& touchPinch() const { return view.pinch; }
    auto& trimCardRect() const { return view.trimCardRect; }
    auto& trimCardTitleRect() const { return view.trimCardTitleRect; }
    auto& trimCardTitleText() const { return view.trimCardTitleText; }
    auto& trimDragAxis() const { return view.trimDragAxis; }
    auto& trimSliderHitRect() const { return view.trimSliderHitRect; }
    auto& trimSliderRect() const { return view.trimSliderRect; }
    auto& viewMode() const { return view.viewMode; }
    auto& viewportRect() const { return view.viewportRect; }
    auto& wheelCompartment() const { return view.wheelCompartment; }
    auto& wheelLabels() const { return view.wheelLabels; }
    auto& wheelPickCount() const { return view.wheelPickCount; }
    // Paint before reading these as screen positions. The index of an entry is not proof of which
    // wheel a click there would hit; ask wheelPickAt for that.
    auto& wheelPicks() const { return view.wheelPicks; }
    auto& wheelPosition() const { return view.wheelPosition; }
    auto& zbuffer() const { return view.zbuffer; }
    // Static, because the table belongs to the class: it can be read without a view, and only as
    // const.
    static const auto& kOrlemFactoryMvRms() { return View::kOrlemFactoryMvRms; }
    static const auto& kTessiverTerminals() { return View::kTessiverTerminals; }

    // Runs the view's own mode change. Assigning through viewMode() would alter the number alone.
    void setViewMode (int mode) const { view.setViewMode (mode); }
    // The index need not be in range: the input tests pass 24 and expect to end on compartment 23.
    void selectCompartmentInternal (int compartment, bool notify) const { view.selectCompartmentInternal (compartment, notify); }
    void selectWheel (int wheel) const { view.selectWheel (wheel); }
    void updateLayoutRects() const { view.updateLayoutRects(); }
    // Check that the result is at least 0 before using it as a wheel index.
    int wheelPickAt (juce::Point<float> p) const { return view.wheelPickAt (p); }

    // A camera of the view's own form with the given distance and focal factor, as a push of a test frame reads it.
    const OrbitCamera3D& setCamera (juce::Rectangle<float> viewport, float yaw, float pitch, Vec3 target, float distance,
                                    float focalFactor) const
    {
        // Plain auto makes a copy, so the three changes below stay out of the emitter's stored
        // style, while all other style fields keep the view's values.
        auto style = view.emitter.getStyle();
        style.eyeDistance = distance;
        style.eyeAspectFactor = 0.0f;
        style.focalScale = focalFactor;
        // Sets up the emitter's one camera in place and returns a reference to it. A second call
        // therefore also changes what an earlier returned reference shows; copy the camera to
        // compare two of them.
        view.emitter.camera.setup (style, target, yaw, pitch, 1.0f, viewport);
        return view.emitter.camera;
    }
    const OrbitCamera3D& camera() const { return view.emitter.camera; }

    // The scene half of one paint: the frame opened on the mode's 3D area and every primitive submitted.
    void emitScene (juce::Colour top, juce::Colour bottom) const
    {
        // Mode 1 is the cutaway and any other value falls to the chassis. The areas are used as
        // last laid out, since no layout is done here; call updateLayoutRects first if they may be
        // stale. The frame is left open for the caller to finish.
        if (view.viewMode == 1)
        {
            // The cutaway draws into its own scene area and not the whole viewport, so points
            // meant for this scene should be taken from cutawaySceneRect.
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

    // Like the other pushes, this opens no frame and sets no camera; both must be ready
    // beforehand.
    void pushBox3D (float minX, float minY, float minZ, float maxX, float maxY, float maxZ, juce::Colour top, juce::Colour front,
                    juce::Colour side, juce::Colour edge, float edgeWidth, float depthBias) const
    {
        view.pushBox3D (minX, minY, minZ, maxX, maxY, maxZ, top, front, side, edge, edgeWidth, depthBias);
    }
    // The axis runs along X from x0 to x1. Mind the order at the end: caps comes before
    // angleOffset, and a bool and a float convert into each other without an error.
    void pushCylinderX3D (float x0, float x1, float centreY, float centreZ, float radius, int segments, juce::Colour body, juce::Colour edge,
                          float edgeWidth, bool caps, float angleOffset, float depthBias) const
    {
        view.pushCylinderX3D (x0, x1, centreY, centreZ, radius, segments, body, edge, edgeWidth, caps, angleOffset, depthBias);
    }
    // Takes a centre and half a width where the cylinder takes two ends: to fill x0 = 1 to x1 = 3,
    // pass centreX = 2 and halfWidth = 1.
    void pushGearDiskX3D (float centreX, float halfWidth, float centreY, float centreZ, float radius, int outlineCount, float phase,
                          juce::Colour body, juce::Colour rim, float depthBias) const
    {
        view.pushGearDiskX3D (centreX, halfWidth, centreY, centreZ, radius, outlineCount, phase, body, rim, depthBias);
    }
    // The axis runs along Z here, so the centre is given in X and Y. Side and cap have their own
    // colours, and there is no switch for the caps.
    void pushCylinderZ3D (float centreX, float centreY, float z0, float z1, float radius, int segments, juce::Colour side, juce::Colour cap,
                          juce::Colour edge, float edgeWidth, float depthBias) const
    {
        view.pushCylinderZ3D (centreX, centreY, z0, z1, radius, segments, side, cap, edge, edgeWidth, depthBias);
    }
    // points must hold at least count entries. count is 8 bits wide, so a larger int wraps on the
    // way in: 260 arrives as 4.
    void pushClippedPoly3D (const Vec3* points, std::uint8_t count, juce::Colour fill, juce::Colour edge, float edgeWidth,
                            float depthBias) const
    {
        view.pushClippedPoly3D (points, count, fill, edge, edgeWidth, depthBias);
    }

    // Being a reference, it cannot be pointed at another view later. Copies of the wrapper share
    // the same view.
    View& view;
};
} // namespace qrv::ui3d
