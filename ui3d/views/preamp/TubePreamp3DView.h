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
struct PotLook;

// The TP-91 tab: the preamp chassis with its tubes, iron, pots, terminal strips and swell
// doghouse, the swell pedal and push rod, and the underside wiring, which glow and move with the
// sound; a two-row HUD of bars, tube-age pills and percussion toggles sets the preamp. The chassis
// rolls over to show its underside. The deck feeds a State on each tick while the tab is shown;
// the view's own 60 Hz timer runs the camera, the flip and the glows until all have settled.
// Message thread only.
class TubePreamp3DView : public WorkbenchView3D, private juce::Timer
{
public:
    struct State
    {
        float preampDrive = ParameterSet::kDefault<ParameterSet::indexOf ("drive")>;
        float preampWarmth = ParameterSet::kDefault<ParameterSet::indexOf ("warmth")>;
        float preampTone = ParameterSet::kDefault<ParameterSet::indexOf ("preampTone")>;
        std::int32_t preampTubeAgeMode = 0;  // 0 "1956 NOS", 1 "WARM", 2 "DRIFTED"
        std::int32_t capacitorEra = ParameterSet::kDefaultInt<ParameterSet::indexOf ("capacitorEra")>;
        bool pedalDryMod = ParameterSet::kDefaultOn<ParameterSet::indexOf ("pedalDryMod")>;
        float swellPosition = 0.85f;         // where the lagging pedal linkage stands; the pedal is drawn there
        float masterGain = ParameterSet::kDefault<ParameterSet::indexOf ("masterGain")>;  // the gain the pedal is set to: the SWELL bar and pedal edits start from it
        float swellMin = ParameterSet::kDefault<ParameterSet::indexOf ("swellMin")>;
        bool percussionOn = ParameterSet::kDefaultOn<ParameterSet::indexOf ("percEnabled")>;
        bool percussionSoft = ParameterSet::kDefaultOn<ParameterSet::indexOf ("percSoft")>;
        bool percussionFast = ParameterSet::kDefaultOn<ParameterSet::indexOf ("percFast")>;
        bool percussionThird = ParameterSet::kDefaultOn<ParameterSet::indexOf ("percThird")>;
        bool percNoDropMod = ParameterSet::kDefaultOn<ParameterSet::indexOf ("percNoDropMod")>;
        bool percKeep9thMod = ParameterSet::kDefaultOn<ParameterSet::indexOf ("percKeep9thMod")>;
        float percVolume = ParameterSet::kDefault<ParameterSet::indexOf ("percNormVol")>;
        float percCutoff = ParameterSet::kDefault<ParameterSet::indexOf ("percCutoff")>;
        float percussionBusLevel = 0.0f;
        float outputMeter = 0.0f;
    };

    using V3 = Vec3;

    struct ScreenAnchor
    {
        float x = 0.0f, y = 0.0f, radius = 0.0f;
    };

    // Colours and gains of the tubes in one tube-age mode.
    struct AgeLook
    {
        juce::Colour glassTint, glowCore, glowHalo, plateColour;
        float activityGain, tubeGlowGain, heaterGain;
    };

    enum DragMode : std::uint8_t { dragNone = 0, dragOrbit, dragPan, dragBar, dragSwellPedal, dragR67, dragR40 };

    static constexpr int kNumBars = 6;
    static constexpr int kNumAgeModes = 3;
    static constexpr int kNumToggles = 7;
    static constexpr int kNumTubes = 8;
    static constexpr int kMaxTags = 36;

    TubePreamp3DView();

    void setState (const State& newState);
    void resetCameraToDefaults() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    std::function<void (float)> onPreampDriveChanged;
    std::function<void (float)> onPreampWarmthChanged;
    std::function<void (float)> onPreampToneChanged;
    std::function<void (int mode)> onTubeAgeModeSelected;
    std::function<void (bool)> onPedalDryModToggled;
    std::function<void (bool)> onPercussionToggled;
    std::function<void (bool)> onPercussionSoftToggled;
    std::function<void (bool)> onPercussionFastToggled;
    std::function<void (bool)> onPercussionThirdToggled;
    std::function<void (bool)> onPercNoDropModToggled;
    std::function<void (bool)> onPercKeep9thModToggled;
    std::function<void (float)> onPercVolumeChanged;
    std::function<void (float)> onPercCutoffChanged;
    std::function<void (float)> onSwellPedalChanged;

private:
    friend struct TubePreamp3DViewTestAccess;

    void timerCallback() override;
    ZoomGesture3D zoomGesture() override;
    void recentreCamera() override;
    void endDrag() override
    {
        dragMode = dragNone;
        tubePressed = false;
    }

    State state;

    // Camera, its goals and the chassis flip.
    EasedOrbit3D<V3> camera;
    bool showUnderside = false;
    float flipRoll = 0.0f, flipRollGoal = 0.0f;
    double lastFrameMs = 0.0;
    PictureGate3D pictureGate;  // the picture of the last frame a record or a step asked for

    // Visuals driven by the sound.
    float levelFollower = 0.0f, prevOutputMeter = 0.0f, prevPercussionBusLevel = 0.0f;
    float percFlash = 0.0f, percFlashAge = 10.0f;
    float flickerPhase = 0.0f, pulsePhase = 0.0f, tubeGlow = 0.0f;
    // The levels as the picture key holds them.
    HeldLevel3D shownLevel, shownGlow, shownFlash;

    std::uint8_t dragMode = dragNone;
    int activeBar = -1;
    bool tubePressed = false;
    // A released tube tap waits out the double-click time: a second press makes it part of a double-click.
    bool tubeTapPending = false;
    double tubeTapDueMs = 0.0;
    float uiScale = 1.0f;

    juce::Rectangle<float> hudRect, viewButtonRect;
    std::array<juce::Rectangle<float>, kNumBars> barRects;
    std::array<juce::Rectangle<float>, kNumAgeModes> agePillRects;
    std::array<juce::Rectangle<float>, kNumToggles> toggleRects;

    std::array<juce::String, kNumBars> readouts;
    std::array<int, kNumBars> readoutKeys;

    bool tagsShown = false, tagDetail = false;

    // Hit anchors left by the last painted frame.
    std::array<ScreenAnchor, kNumTubes> tubeAnchors {};
    juce::Rectangle<float> pedalHitRect;
    ScreenAnchor r67Anchor { -9999.0f, -9999.0f, 0.0f }, r40Anchor { -9999.0f, -9999.0f, 0.0f };

    int tagCount = 0;
    std::array<ScreenTag, kMaxTags> tags;

    float barValue (int bar) const;
    void advanceVisuals (float dt);
    std::uint64_t pictureKey() const;
    // No visual moves any more: the timer may stop.
    bool visualsRest() const noexcept;
    // Whether the keyer's flash, the rectifier's flicker and the swell doghouse's pulsing glow are drawn.
    bool percussionFlashes() const noexcept;
    bool rectifierFlickers() const noexcept;
    bool swellGlows() const noexcept;
    bool stepCameraSmoothing (float dt);
    void updateDynamicStrings (bool force);
    void applyToggleFromUser (int toggle);
    void setBarValueFromUser (int bar, float value);
    void applyPendingTubeTap();
    AgeLook ageLook() const;

    // Emit kit.
    void setupCameraBasis();
    // The projected point and depth of a world point after the flip (depth <= 0.18 means hidden).
    V3 projectWorld (V3 p) const noexcept;
    juce::Colour shade (juce::Colour base, V3 normal, float specular) const;
    void pushLine (V3 a, V3 b, juce::Colour colour, float width, bool perspectiveWidth, float depthBias);
    void pushQuad (V3 a, V3 b, V3 c, V3 d, juce::Colour fill, juce::Colour edge, float edgeWidth, float depthBias);
    void pushBox (V3 centre, V3 halfExtent, juce::Colour fill, juce::Colour edge, float specular, float depthBias);
    void pushVCyl (V3 base, float radius, float height, int segments, juce::Colour side, juce::Colour cap, juce::Colour edge,
                   float specular, bool caps, float depthBias);
    void pushHCylX (float x0, float x1, float y, float z, float radius, int segments, juce::Colour side, juce::Colour cap,
                    float specular, float depthBias);
    void pushGlow (V3 position, float radius, juce::Colour core, juce::Colour halo, float squashY, float depthBias);
    void pushTag (V3 anchor, std::int16_t labelId, juce::Colour colour, float depthBias);
    void pushVane (float x, float angle, juce::Colour fill, float specular, juce::Colour edge);

    // Scene.
    void buildScene3D();
    void buildFloorAndBench();
    void buildChassis();
    void buildPowerAndOutputIron();
    void buildTube (size_t index);
    void buildPercCutoffPot();
    // One of the two pots on the deck, with its anchor for the hit test.
    void buildPot (const PotLook& look, float t, bool withCanUnderDeck, ScreenAnchor& anchorOut);
    void buildToneControlPotR40();
    void buildTerminalStrip();
    void buildSwellDoghouse();
    void buildUndersideCavity();
    void buildPushRodAndPedal();

    void initStaticStrings();
    // The HUD is its ground (fills and top edge) and the controls over it; the ground may reach the frame's
    // pixels where the controls do not, so each is drawn on its own.
    void drawBottomHud (juce::Graphics& g) const;
    void drawHudGround (juce::Graphics& g) const;
    void drawHudControls (juce::Graphics& g) const;
    juce::Rectangle<float> hudControlsArea() const noexcept;
    void setSideGoals (bool underside);
    void startAnimationTimer();
    void commonEnding();
    void flipChassis();
    int barAt (juce::Point<float> p) const;
    float barValueAt (int bar, float x) const;

    OrbitPose3D<V3> poseAtDragStart;
    float dragStartSwell = ParameterSet::kDefault<ParameterSet::indexOf ("masterGain")>;
    float dragStartCutoff = ParameterSet::kDefault<ParameterSet::indexOf ("percCutoff")>;
    float dragStartTone = ParameterSet::kDefault<ParameterSet::indexOf ("preampTone")>;

    juce::Font hudFont, tagFont;
    std::array<juce::String, 2> viewButtonLabels;
    std::array<juce::String, kNumAgeModes> agePillLabels;
    std::array<juce::String, kNumToggles> toggleLabels;
    std::array<juce::String, kMaxTags> tagLabels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TubePreamp3DView)
};
} // namespace qrv::ui3d
