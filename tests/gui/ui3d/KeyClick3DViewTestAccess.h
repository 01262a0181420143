/*
 * Opens one view's internals to tests without copying any state. The field accessors return
 * references into the view that was passed in, so a test can read what a frame left behind or
 * write a value before the next step. The calls forward their arguments unchanged and add no
 * checks or setup. One method goes further and chains the steps of a frame in the order they
 * depend on. Since everything goes through one reference, the view has to outlive this object.
 */
#pragma once

#include "ui3d/views/keyclick/KeyClick3DView.h"

namespace qrv::ui3d
{
// The key-contact view's insides for tests, benchmarks and the picture tool: its record, camera and key
// model, the layout and readouts, the key shapes and tags of the last frame, its timer, and its emit kit
// and scene builders one call at a time.
struct KeyClick3DViewTestAccess
{
    using View = KeyClick3DView;
    using KeyHitFace = View::KeyHitFace;
    using KeyHitShape = View::KeyHitShape;
    static constexpr int kNumContacts = View::kNumContacts;
    static constexpr int kMaxTags = View::kMaxTags;
    // Bound by reference, so tests compare against the view's own tables and follow any change of
    // their type or length.
    static constexpr auto& kVisSemis = View::kVisSemis;
    static constexpr auto& kOrlemWireHex = View::kOrlemWireHex;
    static constexpr auto& kSpringMakeThresh = View::kSpringMakeThresh;

    // Explicit, so a view never turns into an accessor silently. The non-const reference also
    // refuses a const or temporary view.
    explicit KeyClick3DViewTestAccess (View& v) noexcept : view (v) {}

    View::State& state() const { return view.state; }
    bool& tagsEnabled() const { return view.tagsEnabled; }
    // Does not move time itself; the fixture's timerFrame() advances its clock by 1000/60, about
    // 16.67, just before calling this.
    void timerCallback() const { view.timerCallback(); }
    double& lastTickMs() const { return view.lastTickMs; }

    // The camera has separate now and goal values. Writing one leaves the other as it was, so a
    // test that wants no difference between them must set both.
    Vec3& cameraTarget() const { return view.camera.now.target; }
    Vec3& cameraTargetGoal() const { return view.camera.goal.target; }
    float& cameraYaw() const { return view.camera.now.yaw; }
    float& cameraYawGoal() const { return view.camera.goal.yaw; }
    float& cameraPitch() const { return view.camera.now.pitch; }
    float& cameraPitchGoal() const { return view.camera.goal.pitch; }
    float& cameraZoom() const { return view.camera.now.zoom; }
    float& cameraZoomGoal() const { return view.camera.goal.zoom; }
    int& activeCameraPreset() const { return view.activeCameraPreset; }
    int& activeCharacterPreset() const { return view.activeCharacterPreset; }

    // This mask has 32 bits, while withKeys() sets bits of State::activeKeyMask from a 64-bit one.
    // Key 40, for example, has no bit of its own here.
    std::uint32_t& visibleKeyMask() const { return view.visibleKeyMask; }
    int& keyWindowOrigin() const { return view.keyWindowOrigin; }
    int& heldKeyCount() const { return view.heldKeyCount; }
    bool& auditionHeld() const { return view.auditionHeld; }
    int& auditionNote() const { return view.auditionNote; }
    bool& soloClickLatched() const { return view.soloClickLatched; }
    float& contactSkewMs() const { return view.contactSkewMs; }
    float& runPhase() const { return view.runPhase; }
    float& peakHold() const { return view.peakHold; }
    // The auto& returns take their type from the view's member, so a change there needs no edit
    // here. They stay live: copy the element values first when comparing before and after a step.
    auto& keyTravel() const { return view.keyTravel; }
    auto& keyPulse() const { return view.keyPulse; }
    auto& contactMade() const { return view.contactMade; }
    auto& contactFlash() const { return view.contactFlash; }
    auto& contactPressure() const { return view.contactPressure; }
    auto& contactSpark() const { return view.contactSpark; }
    // Convert to int before streaming this into a message, because std::uint8_t prints as a
    // character.
    std::uint8_t& dragMode() const { return view.dragMode; }

    float& uiScale() const { return view.uiScale; }
    juce::Rectangle<float>& topBarRect() const { return view.topBarRect; }
    juce::Rectangle<float>& bottomBarRect() const { return view.bottomBarRect; }
    juce::Rectangle<float>& sceneRect() const { return view.sceneRect; }
    juce::Rectangle<float>& viewportRect() const { return view.viewportRect; }
    juce::Rectangle<float>& insetRect() const { return view.insetRect; }
    juce::Rectangle<float>& statusPillRect() const { return view.statusPillRect; }
    juce::Rectangle<float>& testButtonRect() const { return view.testButtonRect; }
    auto& cameraPresetRects() const { return view.cameraPresetRects; }
    auto& characterPresetRects() const { return view.characterPresetRects; }
    auto& barRects() const { return view.barRects; }
    auto& barLabels() const { return view.barLabels; }
    auto& busbarOhmLabels() const { return view.busbarOhmLabels; }
    juce::String& holdStatusText() const { return view.holdStatusText; }
    juce::String& keyReadoutText() const { return view.keyReadoutText; }
    juce::String& busbarHeaderText() const { return view.busbarHeaderText; }

    // Indexed by key slot. Only the first faceCount faces of an entry are read by pointOnKey(),
    // which blends corners 0 to 3 as a loop around the face.
    auto& keyHits() const { return view.keyHits; }
    int& tagCount() const { return view.tagCount; }
    auto& tags() const { return view.tags; }
    SoftwareZBuffer3D& zbuffer() const { return view.zbuffer; }
    SceneEmitter3D& emitter() const { return view.emitter; }

    void syncPolyphonicKeyMask (float velocity, bool retrigger) const { view.syncPolyphonicKeyMask (velocity, retrigger); }
    // The caller gives the step length directly here, instead of advancing a clock as for
    // timerCallback().
    void stepSimulation (float dt) const { view.stepSimulation (dt); }
    float makePoint (int contact) const { return view.makePoint (contact); }
    bool fingerDown (const TouchPinchGesture::FingerRecord& finger) const { return view.fingerDown (finger); }
    void applyBarFromX (int bar, float x) const { view.applyBarFromX (bar, x); }
    void startAuditionKey (int note, float velocity) const { view.startAuditionKey (note, velocity); }
    // pointOnKey() probes this with a 7 by 7 grid per face and keeps the first point that returns
    // the wanted slot. Its first probe, at u = v = 1/8, weights corners 0, 1, 2 and 3 by 49/64,
    // 7/64, 1/64 and 7/64.
    int hitTestVisibleKey (juce::Point<float> p) const { return view.hitTestVisibleKey (p); }
    float strikeVelocityAt (int slot, juce::Point<float> p, float narrowBoxPosition) const
    {
        return view.strikeVelocityAt (slot, p, narrowBoxPosition);
    }

    void buildCameraBasis() const { view.buildCameraBasis(); }
    juce::Colour shade (juce::Colour base, const Vec3& normal, float specular) const { return view.shade (base, normal, specular); }
    void pushLine3D (const Vec3& a, const Vec3& b, juce::Colour colour, float width, float depthBias) const
    {
        view.pushLine3D (a, b, colour, width, depthBias);
    }
    // The pointer carries no length, so points must hold at least count elements.
    void pushPoly3D (const Vec3* points, int count, juce::Colour colour, float depthBias) const
    {
        view.pushPoly3D (points, count, colour, depthBias);
    }
    void addBox (float x0, float x1, float y0, float y1, float z0, float z1, juce::Colour fill, juce::Colour edge, float specular,
                 float depthBias) const
    {
        view.addBox (x0, x1, y0, y1, z0, z1, fill, edge, specular, depthBias);
    }
    // Takes the cosine and sine of the turn, not the angle. Both must come from the same angle,
    // for example 1 and 0 for no turn.
    void addRigidBoxZ (float x0, float x1, float y0, float y1, float z0, float z1, float pivotX, float pivotY, float cosAngle,
                       float sinAngle, juce::Colour fill, juce::Colour edge, float specular, int keySlot) const
    {
        view.addRigidBoxZ (x0, x1, y0, y1, z0, z1, pivotX, pivotY, cosAngle, sinAngle, fill, edge, specular, keySlot);
    }
    void addTag3D (int labelId, const Vec3& anchor, juce::Colour colour) const { view.addTag3D (labelId, anchor, colour); }
    juce::Point<float> project (const Vec3& p) const { return view.project (p); }
    void buildScene3D() const { view.buildScene3D(); }
    // emitScene() does not call this, so drawing the inset takes a separate call with a graphics
    // context.
    void paintPalineyBusbarsInset (juce::Graphics& g) const { view.paintPalineyBusbarsInset (g); }

    // Camera, z-buffer frame and the whole scene, without presenting.
    void emitScene() const
    {
        // Drops the count left by an earlier frame or a direct call; the old entries in tags are
        // not erased.
        view.tagCount = 0;
        view.buildCameraBasis();
        // Uses the current viewportRect, so the view needs its layout first; the fixture calls
        // setBounds() in its constructor. It must come before the build, which draws into the
        // frame begun here.
        view.zbuffer.beginFrame (view.viewportRect, juce::Colours::black, juce::Colours::black);
        view.buildScene3D();
    }

    // A reference, so const methods here can still change the view, and a copy of this object
    // works on the same view.
    View& view;
};
} // namespace qrv::ui3d
