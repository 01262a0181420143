#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "engine/OrganConstants.h"
#include "ui3d/core/OrbitInput3D.h"
#include "ui3d/core/WorkbenchView3D.h"
#include "ui3d/views/console/ConsolePushRecorder.h"

namespace qrv::ui3d
{
// The CONSOLE tab: a technician's rear cutaway of the whole organ, drawn in software 3D and moved
// by the organ's live state. The deck feeds it a State on each tick while the tab is shown (the view
// has no timer); a double-click on an assembly asks the deck to open that assembly's tab.
// Message thread only.
class QvConsoleInterior3DView : public WorkbenchView3D
{
public:
    struct State
    {
        bool motorRunning = false;
        double shaftPhase = 0.0;                          // rad
        std::array<float, kNumWheels> wheelRotationPhase {}; // rad
        std::array<float, kNumWheels> wheelActivity {};      // 0..1
        std::int32_t activeKeyCount = 0;
        std::int32_t capacitorEra = 0;
        std::int32_t voicingPresetIndex = 0;
        bool vibratoOn = false;
        std::int32_t vibratoModeIndex = 0;
        float scannerPhase = 0.0f;                        // turns
        float preampDrive = 0.0f;
        float swellPosition = 0.0f;
        float outputMeter = 0.0f;
        float percussionBusLevel = 0.0f;
        float keyClickFlashLevel = 0.0f;
        bool reverbEnabled = false;
        float reverbMix = 0.0f;
        bool rotaryEnabled = false;
        bool modelRc3 = false;
        float hornSpeedHz = 0.0f;                         // rev/s
        bool motorStartHeld = false;
        bool motorRunEnabled = false;
        float motorSpeed = 0.0f;                          // 1.0 = synchronous
        float motorStartContact = 0.0f;
        bool motorLocked = false;
    };

    // Assemblies a double-click can open, as passed to onInspectModule.
    enum Module
    {
        noModule = 0,
        generatorModule = 1,
        vibratoModule = 2,
        preampModule = 3,
        reverbModule = 4,
        cabinetSocketModule = 5,
        switchboxModule = 6
    };
    static constexpr int kNumModules = 6;

    QvConsoleInterior3DView();

    void setState (const State& newState);
    void resetCameraToDefaults() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    // Module 1..6 of the assembly double-clicked (generator, scanner, preamp, reverb, cabinet, keys).
    std::function<void (int module)> onInspectModule;

private:
    friend struct QvConsoleInterior3DViewTestAccess;  // tests read the camera, animation, tags and hit boxes and drive the emit kit

    static constexpr int kMaxTags = 24;
    static constexpr int kNumPartLabels = 24;

    using ModuleHitBox = qrv::ui3d::ModuleHitBox;

    struct ConsoleTag
    {
        float x = 0.0f, y = 0.0f;   // projected anchor
        std::uint16_t labelId = 0;  // index into partLabels
        juce::Colour colour;        // text and outline
    };

    // Module 1..6 under a point of the last painted frame, or 0.
    int hitTestAssembly (juce::Point<float> p) const;
    ZoomGesture3D zoomGesture() override;
    void endDrag() override { dragging = false; }
    void advanceVisualSimulation (float dt);
    void updateLayoutRects();
    void renderActiveTags (juce::Graphics& g) const;
    // The 3D part of a paint: the scene emitted into a new z-buffer frame, which paint then presents.
    void emitScene3D();

    // What the view animates from the last record.
    float smoothedOutputMeter = 0.0f;
    float smoothedPercussionLevel = 0.0f;
    float outputPulsePhase = 0.0f;      // rad, 0..2 pi
    float percussionPulsePhase = 0.0f;  // rad, 0..2 pi
    float hornRotorAngle = 0.0f;        // rad, 0..2 pi
    float springExcitation = 0.0f;      // 0..1
    float springWavePhase = 0.0f;       // rad, 0..8 pi
    // The levels as the picture key holds them: a whole step is under one shade of the glows they light
    // and under a supersampled pixel of the glows' size and the springs' sway at the closest zoom.
    HeldLevel3D shownOutputMeter, shownPercussionLevel, shownSpringExcitation;

    EasedOrbit3D<juce::Point<float>> camera;

    float uiScale = 1.0f;
    // Refilled by every paint; the mouse handlers read them until the next one.
    mutable std::array<ModuleHitBox, kNumModules> moduleHitBoxes {};  // index = module - 1
    mutable std::array<ConsoleTag, kMaxTags> tags {};
    mutable int tagCount = 0;

    // The label texts by id (ids 13..23 are unused and empty).
    std::array<juce::String, kNumPartLabels> partLabels;

    // Wheel number (1..91) at each of the 96 bakelite terminals, four strips of 24; 0 = empty.
    // Compartment u holds the wheels at entries 4u .. 4u + 3.
    static const std::array<std::uint8_t, 96> kTessiverTerminals;
    // The line-box tap of each of the sixteen scanner stator plates.
    static const std::array<std::int32_t, 16> kPelzicStatorTapIdx;

    // Projection of a world point with the frame's camera basis: screen point and camera depth.
    juce::Point<float> project (const Vec3& p, float& depth) const noexcept;
    void setupCameraBasis();

    // Cloth cables of this view, pushed into the current frame: a polyline with rounded corners (at
    // most 12 points), a braided Bezier run (4 to 64 segments) and a twine lacing tie.
    void pushRoutedCable3D (std::initializer_list<Vec3> points, float width, juce::Colour base, juce::Colour stripe, float signalLevel,
                            juce::Colour glow, int moduleIndex, bool ties) const;
    void pushBraidedCable3D (const Vec3& start, const Vec3& control, const Vec3& end, int segments, float width, juce::Colour base,
                             juce::Colour stripe, float signalLevel, juce::Colour glow, int moduleIndex, bool ties) const;
    void pushWaxedTwineTie3D (const Vec3& p, float size, bool acrossX) const;

    void resetCameraGoals();
    // Whether anything in the organ moves or sounds, so that the animation clocks run.
    bool showsLife() const noexcept;
    // The key contacts are drawn lit: a click flash or a key held.
    bool contactsActive() const noexcept;
    // What the frame is drawn from: a record or an animation step that leaves it alone asks for no frame.
    std::uint64_t pictureKey() const;
    bool grownBoxContains (int module, juce::Point<float> p) const noexcept;

    // The scene, in paint order.
    void buildAmericanWalnutCabinetShell3D() const;
    void buildUpperManualSwitchboxesAndPresetPanel3D() const;
    void buildVibratoLineBox3D() const;
    void buildVerticalVibratoScanner3D() const;
    void buildLeft1200RpmRunMotorAndFlywheel3D() const;
    void build24CompartmentTWGAndRoofFilters3D() const;
    void buildRightStartMotorAndBendix3D() const;
    void buildTubePreampAndSwellLinkage3D() const;
    void buildVerticalSpringReverbTank3D() const;
    void buildRotary6PinSocketAndCable3D() const;
    void buildLacedClothWiringHarnesses3D() const;

    // The emit kit: world geometry into the z-buffer, each primitive growing its module's hit box.
    juce::Colour shadeSurface (juce::Colour base, const Vec3& normal, float specular) const;
    void pushLine3D (const Vec3& a, const Vec3& b, juce::Colour colour, float width, bool perspectiveWidth, float depthBias,
                     int moduleIndex) const;
    void pushClippedConvexPoly3D (const Vec3* points, int count, juce::Colour fill, juce::Colour edge, float edgeWidth, float depthBias,
                                  int moduleIndex) const;
    void pushBox3D (const Vec3& centre, const Vec3& halfSize, juce::Colour fill, juce::Colour edge, float specular, bool openTop,
                    bool openFront, float depthBias, int moduleIndex) const;
    void pushVerticalCylinder3D (const Vec3& baseCentre, float radius, float height, int segments, juce::Colour side, juce::Colour top,
                                 juce::Colour edge, float specular, float depthBias, int moduleIndex) const;
    void pushDiskX3D (float cx, float cy, float cz, float radius, float halfThickness, int segments, float startAngle, juce::Colour rim,
                      juce::Colour face, juce::Colour edge, bool rotationMarks, float depthBias, int moduleIndex) const;
    void pushDiskZ3D (float cx, float cy, float cz, float radius, float halfThickness, int segments, juce::Colour rim, juce::Colour face,
                      juce::Colour edge, float depthBias, int moduleIndex) const;
    // A glow at a world point; its projected radius is held to 1.4..120 pixels, the vertical one aspect times that.
    void pushGlow3D (const Vec3& worldCentre, float worldRadius, float aspect, juce::Colour core, juce::Colour halo, float bias) const;
    // A callout tag at a world anchor, only while tags are on, in front of the camera and fewer than 24.
    void addTag3D (int labelId, const Vec3& anchor, juce::Colour colour) const;
    void recordPush (ConsoleScenePush::Kind kind, const Vec3* points, int count, juce::Colour colour, juce::Colour second,
                     juce::Colour third, float size, float extent, float angle, bool flag, float depthBias, int moduleIndex) const;

    // Hands the emit kit's lines and polygons to the push recorder.
    struct PushForwarder : ScenePushObserver3D
    {
        explicit PushForwarder (const QvConsoleInterior3DView& v) : view (v) {}
        void line (Vec3 a, Vec3 b, juce::Colour colour, float width, bool perspectiveWidth, float depthBias, int moduleIndex) override;
        void polygon (const Vec3* points, int count, juce::Colour fill, juce::Colour edge, float edgeWidth, float depthBias,
                      int moduleIndex) override;
        const QvConsoleInterior3DView& view;
    };

    PushForwarder pushForwarder { *this };
    ConsolePushRecorder* pushRecorder = nullptr;  // a test's, seeing every push of the scene while set

    State state;
    bool dragging = false;
    bool dragPans = false;
    OrbitPose3D<juce::Point<float>> poseAtDragStart;
    double lastTickMs = 0.0;
    PictureGate3D pictureGate;  // the picture of the last frame a record asked for
    juce::Font tagFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvConsoleInterior3DView)
};
} // namespace qrv::ui3d
