/*
 * Opens the view's internal state and drawing calls to tests while holding only a reference to the
 * view, so a write through an accessor changes the very object under test. State accessors return
 * live references that a test can read after a record or overwrite before the next one. The member
 * calls forward to single stages such as camera set-up, simulation, hit testing and scene
 * emission, which lets a test run one stage alone. The static helpers at the end need no access
 * object: they take a view, fill in fixed arguments and push one primitive.
 */
#pragma once

#include "ui3d/views/console/QvConsoleInterior3DView.h"

namespace qrv::ui3d
{
// The console view's insides for tests: its camera, animation, tags and hit boxes, and its emit kit
// one push at a time.
struct QvConsoleInterior3DViewTestAccess
{
    using View = QvConsoleInterior3DView;
    using Vec3 = View::Vec3;
    using ModuleHitBox = View::ModuleHitBox;
    static constexpr int kMaxTags = View::kMaxTags;
    static constexpr const auto& kTessiverTerminals = View::kTessiverTerminals;

    // Keeps a reference and takes no ownership, so the view must outlive this object.
    explicit QvConsoleInterior3DViewTestAccess (View& v) noexcept : view (v) {}

    // These accessors are const yet hand out mutable references: constness covers the reference
    // member, not the view behind it. A test can therefore write through a const access object.
    bool& tagsEnabled() const { return view.tagsEnabled; }
    const View::State& currentState() const { return view.state; }
    float& smoothedOutputMeter() const { return view.smoothedOutputMeter; }
    float& smoothedPercussionLevel() const { return view.smoothedPercussionLevel; }
    float& outputPulsePhase() const { return view.outputPulsePhase; }
    float& percussionPulsePhase() const { return view.percussionPulsePhase; }
    float& hornRotorAngle() const { return view.hornRotorAngle; }
    float& springExcitation() const { return view.springExcitation; }
    float& springWavePhase() const { return view.springWavePhase; }
    // The pose under camera.now is the current one, and camera.goal is where ticks ease it.
    // Writing only the goal starts a glide; placing the camera at rest means writing both, or the
    // next tick pulls it back.
    float& cameraYaw() const { return view.camera.now.yaw; }
    float& cameraPitch() const { return view.camera.now.pitch; }
    float& cameraZoom() const { return view.camera.now.zoom; }
    juce::Point<float>& cameraTarget() const { return view.camera.now.target; }
    float& cameraYawGoal() const { return view.camera.goal.yaw; }
    float& cameraPitchGoal() const { return view.camera.goal.pitch; }
    float& cameraZoomGoal() const { return view.camera.goal.zoom; }
    juce::Point<float>& cameraTargetGoal() const { return view.camera.goal.target; }
    float& uiScale() const { return view.uiScale; }
    juce::Rectangle<float>& viewportRect() const { return view.viewportRect; }
    // Indexed from zero while module numbers start at one, so module 4 sits at index 3.
    auto& moduleHitBoxes() const { return view.moduleHitBoxes; }
    auto& tags() const { return view.tags; }
    int& tagCount() const { return view.tagCount; }
    auto& partLabels() const { return view.partLabels; }

    int hitTestAssembly (juce::Point<float> p) const { return view.hitTestAssembly (p); }
    void advanceVisualSimulation (float dt) const { view.advanceVisualSimulation (dt); }
    void renderActiveTags (juce::Graphics& g) const { view.renderActiveTags (g); }
    void emitScene3D() const { view.emitScene3D(); }
    // This is the emitter's camera with focal length and centre, not the yaw and pitch pose above.
    // Call setupCameraBasis first so that it reflects the current pose and bounds.
    const OrbitCamera3D& frameCamera() const { return view.emitter.camera; }
    juce::Point<float> project (const Vec3& p, float& depth) const { return view.project (p, depth); }
    void setupCameraBasis() const { view.setupCameraBasis(); }
    SoftwareZBuffer3D& getZBuffer() const { return view.zbuffer; }
    TouchPinchGesture& getPinchForTests() const { return view.pinch; }
    // The recorder pointer and the emitter's observer must change together: the observer is the
    // view's own forwarder while a recorder is set and null otherwise. The recorder is not owned,
    // so pass nullptr before it is destroyed.
    void setPushRecorder (ConsolePushRecorder* recorder) const
    {
        view.pushRecorder = recorder;
        view.emitter.observer = recorder != nullptr ? &view.pushForwarder : nullptr;
    }
    void pushRoutedCable3D (std::initializer_list<Vec3> points, float width, juce::Colour base, juce::Colour stripe, float signalLevel,
                            juce::Colour glow, int moduleIndex, bool ties) const
    {
        view.pushRoutedCable3D (points, width, base, stripe, signalLevel, glow, moduleIndex, ties);
    }
    void pushBraidedCable3D (const Vec3& start, const Vec3& control, const Vec3& end, int segments, float width, juce::Colour base,
                             juce::Colour stripe, float signalLevel, juce::Colour glow, int moduleIndex, bool ties) const
    {
        view.pushBraidedCable3D (start, control, end, segments, width, base, stripe, signalLevel, glow, moduleIndex, ties);
    }

    // Takes the view as const, as the helpers below do, so they can only reach push methods that
    // are const themselves.
    static juce::Colour shade (const View& v, juce::Colour base, const Vec3& normal, float specular)
    {
        return v.shadeSurface (base, normal, specular);
    }
    static void line (const View& v, const Vec3& a, const Vec3& b, juce::Colour colour, float width, bool perspectiveWidth, int module = 0)
    {
        v.pushLine3D (a, b, colour, width, perspectiveWidth, 0.0f, module);
    }
    static void poly (const View& v, const Vec3* points, int count, juce::Colour fill, juce::Colour edge, int module = 0)
    {
        v.pushClippedConvexPoly3D (points, count, fill, edge, 1.0f, 0.0f, module);
    }
    // Edge colour and the 0.5 after it are fixed here, so tests of this helper vary only geometry,
    // fill, the two open sides and the module.
    static void box (const View& v, const Vec3& centre, const Vec3& half, juce::Colour fill, bool openTop, bool openFront, int module)
    {
        v.pushBox3D (centre, half, fill, juce::Colours::black, 0.5f, openTop, openFront, 0.0f, module);
    }
    static void cylinder (const View& v, const Vec3& base, float radius, int segments, juce::Colour side, juce::Colour top, int module = 0)
    {
        v.pushVerticalCylinder3D (base, radius, 1.0f, segments, side, top, juce::Colours::black, 0.3f, 0.0f, module);
    }
    // Both disk helpers pass View::noModule, whereas line, poly and cylinder default their module
    // argument to 0.
    static void diskX (const View& v, int segments, juce::Colour rim, juce::Colour face)
    {
        v.pushDiskX3D (0, 0, 0, 0.5f, 0.1f, segments, 0.0f, rim, face, juce::Colours::black, false, 0.0f, View::noModule);
    }
    static void diskZ (const View& v, int segments, juce::Colour rim, juce::Colour face)
    {
        v.pushDiskZ3D (0, 0, -3.0f, 0.5f, 0.1f, segments, rim, face, juce::Colours::black, 0.0f, View::noModule);
    }
    static void glow (const View& v, const Vec3& centre, float worldRadius, float aspect)
    {
        v.pushGlow3D (centre, worldRadius, aspect, juce::Colours::white, juce::Colours::orange, 0.0f);
    }

    View& view;
};
} // namespace qrv::ui3d
