#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "engine/ParameterTable.h"
#include "ui3d/core/OrbitInput3D.h"
#include "ui3d/core/WorkbenchView3D.h"
#include "ui3d/views/CabinetOverlayWidgets.h"

namespace qrv::ui3d
{
// The SCANNER tab: the vertical scanner bay (walnut bay, oil reservoir, scanner drum with stator
// plates and rotor, sync run motor with shaft and gear, line box with its laced tap loom) moving
// with the scanner and motor telemetry, and a bottom bar that switches each manual's vibrato, the
// mode, the capacitor era and the chorus mix. The deck feeds it a State on each tick while the tab
// is shown; its own 60 Hz timer only glides the camera back after a reset. Message thread only.
class ScannerPreamp3DView : public WorkbenchView3D, private juce::Timer
{
public:
    struct State
    {
        bool vibratoOn = true;
        std::int32_t vibratoModeIndex = ParameterSet::kDefaultInt<ParameterSet::indexOf ("vibratoMode")>;  // 0..5 = V1, V2, V3, C1, C2, C3
        float scannerPhase = 0.0f;           // turns
        std::int32_t capacitorEra = ParameterSet::kDefaultInt<ParameterSet::indexOf ("capacitorEra")>;
        float outputMeter = 0.0f;
        bool vibratoEnabled = ParameterSet::kDefaultOn<ParameterSet::indexOf ("vibratoEnabled")>;
        bool vibratoLowerEnabled = ParameterSet::kDefaultOn<ParameterSet::indexOf ("vibratoLowerEnabled")>;
        float chorusMixDepth = 0.64f;
        float motorSpeed = 1.0f;             // 1.0 = synchronous
        bool motorLocked = true;
        bool motorRunEnabled = true;
        double shaftPhase = 0.0;             // rad
    };

    ScannerPreamp3DView();

    void setState (const State& newState);
    void resetCameraToDefaults() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void (int mode)> onVibratoModeSelected;
    std::function<void (int era)> onCapacitorEraSelected;
    std::function<void (bool on)> onUpperVibratoToggled;
    std::function<void (bool on)> onLowerVibratoToggled;
    std::function<void (float mix)> onChorusMixChanged;

private:
    friend struct ScannerPreamp3DViewTestAccess;  // tests read the camera, animation, layout and tags and drive the emit kit

    void timerCallback() override;
    ZoomGesture3D zoomGesture() override;
    void endDrag() override { dragMode = DragMode::none; }

    enum class DragMode { none, orbit, pan, mixSlider };

    static constexpr int kMaxTags = 7;
    static constexpr int kNumModes = 6;
    static constexpr int kNumEras = 4;

    // Read by the bar; written by setState, the controls and the animation.
    State state;

    EasedOrbit3D<Vec3> camera;

    double lastFrameMs = 0.0;
    PictureGate3D pictureGate;  // the picture of the last frame a record asked for

    // Animation values derived from the states.
    float levelFollower = 0.0f;
    HeldLevel3D shownLevel;    // the follower as the glows' colours show it
    float rotorPhase = 0.0f;   // turns
    float shaftAngle = 0.0f;   // rad
    float loomPhase = 0.0f;    // rad
    float humPhase = 0.0f;     // rad
    float humLevel = 0.0f;

    // Layout.
    float uiScale = 1.0f;
    bool compactEra = false;
    juce::Rectangle<float> bottomBarRect, upperRect, lowerRect, mixSliderRect, rpmBoxRect;
    std::array<juce::Rectangle<float>, kNumModes> modePillRects;
    std::array<juce::Rectangle<float>, kNumEras> eraPillRects;

    juce::String mixReadout, rpmReadout;
    std::array<juce::String, kMaxTags> tagLabels;

    std::array<ScreenTag, kMaxTags> tags;  // depths are the anchors' less 0.05
    int tagCount = 0;

    DragMode dragMode = DragMode::none;

    // One animation step of dt seconds; called by setState.
    void advanceSimulation (float dt);
    // One camera easing step; true once the camera has settled.
    bool stepCameraSmoothing (float dt);
    void updateDynamicStringsIfNeeded (bool force);
    // What the picture is drawn from besides the input state: the record as drawn, camera and animation.
    std::uint64_t pictureKey() const;

    // Emit kit (the frame's camera basis must be set first).
    void setupCameraBasis();
    Vec3 toCamera (const Vec3& p) const noexcept;
    juce::Point<float> projectCamera (const Vec3& c) const noexcept;
    juce::Colour shadeSurface (juce::Colour base, const Vec3& normal, float specular) const;
    void pushPoly3D (const Vec3* points, int count, juce::Colour fill, float depthBias);
    void pushLine3D (const Vec3& a, const Vec3& b, juce::Colour colour, float width, bool perspectiveWidth, float depthBias);
    void pushQuad3D (const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, juce::Colour fill,
                     juce::Colour edge, float edgeWidth, float depthBias);
    void pushBox3D (const Vec3& centre, const Vec3& halfSize, juce::Colour fill, juce::Colour edge,
                    float specular, bool openTop, float depthBias);
    void pushVerticalCylinder3D (const Vec3& base, float radius, float height, int segments, juce::Colour side,
                                 juce::Colour cap, juce::Colour edge, float specular, bool caps, float depthBias);
    void pushCylinderX3D (float x0, float x1, float y, float z, float radius, int segments, juce::Colour side,
                          juce::Colour cap, juce::Colour edge, float specular, bool capLow, bool capHigh,
                          float startAngle, float sweep, float wallThickness, float depthBias);
    void pushWaxedTwineTie3D (const Vec3& centre, const Vec3& axis, float radius);
    void pushGlow3D (const Vec3& centre, float worldRadius, juce::Colour core, juce::Colour halo);
    void addTag3D (std::int16_t labelId, const Vec3& anchor, juce::Colour textColour);

    // Scene builders, in frame order.
    void buildWalnutConsoleBay();
    void buildGalvanizedOilReservoir();
    void buildVerticalScannerDrum();
    void buildSyncRunMotorAndShaft();
    void buildVibratoLineBoxAndLacedTapLoom();

    void initStaticStrings();
    // The bar is its ground (fill and top edge) and the controls over it; the ground may reach the frame's
    // pixels where the controls do not, so each is drawn on its own.
    void drawBottomBar (juce::Graphics& g) const;
    void drawBottomBarGround (juce::Graphics& g) const;
    void drawBottomBarControls (juce::Graphics& g) const;
    juce::Rectangle<float> bottomBarControlsArea() const noexcept;
    void applyMixAt (float x);

    OrbitPose3D<Vec3> poseAtDragStart;

    juce::Font tagFont, pillFont, eraFont;

    // Keys of the readouts as last built.
    int mixKey = -1, modeKey = -1, eraKey = -1, rpmKey = -1;
    bool vibKey = false, stallKey = false, lockedKey = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScannerPreamp3DView)
};
} // namespace qrv::ui3d
