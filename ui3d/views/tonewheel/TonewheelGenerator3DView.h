#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "engine/OrganConstants.h"
#include "ui3d/core/ElapsedTicks3D.h"
#include "ui3d/core/WorkbenchView3D.h"
#include "ui3d/views/tonewheel/GeneratorAnimation.h"
#include "ui3d/views/tonewheel/GeneratorViewTables.h"

namespace qrv::ui3d
{
// The TONEWHEELS tab: the 91-wheel generator as a whole chassis (CHASSIS) or one opened compartment
// (CUTAWAY), with the luthier dock that calibrates every wheel's level and harmonics. The deck feeds it a
// State on each tick while the tab is shown and reads `selectedWheel` back after each setState; edits
// leave through the slots. It has no timer and repaints on setState and on input. Message thread only.
class TonewheelGenerator3DView : public WorkbenchView3D
{
public:
    struct State
    {
        bool motorRunning = false;
        bool motorStartHeld = false;
        bool motorRunEnabled = false;
        float motorSpeed = 0.0f;                               // 1.0 = synchronous
        float motorStartContact = 0.0f;
        bool motorLocked = false;
        double shaftPhase = 0.0;                               // rad
        std::array<float, kNumWheels> wheelRotationPhase {};   // rad
        std::array<float, kNumWheels> wheelFrequencyHz {};
        std::array<std::int32_t, kNumWheels> wheelTeeth {};
        std::array<float, kNumWheels> wheelActivity {};        // 0..1
        std::array<float, kNumWheels> wheelUserTrimDb {};      // -12..+6
        std::array<float, kNumWheels> wheelUserH2Scale {};     // 0..4
        std::array<float, kNumWheels> wheelUserH3Scale {};     // 0..4
        std::int32_t luthierVoicingPreset = 0;                 // -1 = custom
        float keyClickLevel = 0.0f;
        float clickScrub = 0.0f;
        float leakageLevel = 0.0f;
        float masterTuneHz = generator::kMasterTune.defaultValue;
        std::int32_t activeKeyCount = 0;
        std::int32_t selectedWheel = 45;
        juce::String statusMessage;
    };

    TonewheelGenerator3DView();

    void setState (const State& newState);
    // The wheel selected now, read back by the deck after every setState.
    int getSelectedWheel() const noexcept { return selectedWheel; }
    void resetCameraToDefaults() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void (int wheel)> onWheelSelected;
    std::function<void (int wheel, float dB)> onWheelTrimChanged;
    std::function<void (int wheel, float scale)> onWheelH2Changed;
    std::function<void (int wheel, float scale)> onWheelH3Changed;
    std::function<void (int index)> onVoicingConditionSelected;
    std::function<void()> onLoadCalibrationRequested;
    std::function<void()> onSaveCalibrationRequested;
    std::function<void (float)> onKeyClickLevelChanged;
    std::function<void (float)> onClickScrubChanged;
    std::function<void (float)> onLeakageLevelChanged;
    std::function<void (float hz)> onMasterTuneChanged;

private:
    friend struct TonewheelGenerator3DViewTestAccess;

    struct ProjPt
    {
        float x = 0.0f, y = 0.0f;
        float depth = 1.0f;
        float pixelsPerUnit = 1.0f;
        bool visible = false;
    };

    struct WheelPick
    {
        float x = 0.0f, y = 0.0f, radius = 0.0f, depth = 0.0f;
        std::int32_t wheel = 0;
    };

    struct CompartmentPick
    {
        juce::Rectangle<float> bounds;
        float depth = 0.0f;
        std::int32_t compartment = 0;
    };

    // What the readouts were last built from; a tick that moves none of it rebuilds no text.
    struct ReadoutSignature
    {
        std::array<std::int32_t, 14> values { -999, -999, -999, -999, -999, -999, -999, -999, -999, -999, -999, -999, -999, -999 };
        bool motorRunning = false;
        bool barsInCompartmentOrder = false;
        // The footer's RPM line reads these too.
        std::array<std::int32_t, 5> motorValues { -999, -999, -999, -999, -999 };

        bool operator== (const ReadoutSignature& o) const
        {
            return values == o.values && motorRunning == o.motorRunning && barsInCompartmentOrder == o.barsInCompartmentOrder
                   && motorValues == o.motorValues;
        }
    };

    // Operations shared by the view's files.
    void initDefaultGeneratorTables();
    void buildStaticLabels();
    void rebuildOrlemFactoryCurve();
    void updateLayoutRects();
    void refreshDynamicReadouts (bool force);

    int wheelPickAt (juce::Point<float> p) const;
    int hitTestCompartment (juce::Point<float> p) const;
    int barWheelAtX (float x) const;
    void selectWheel (int wheel);
    // An edit of one wheel's value: stored in the record, the preset goes custom, then reported.
    enum WheelValue : std::uint8_t { wheelTrim, wheelH2, wheelH3 };
    void reportWheelValue (WheelValue value, int wheel, float v);
    void selectCompartmentInternal (int compartment, bool notify);
    void applyNewWheelTrim (int wheel, float dB);
    void applyTrimFromSliderX (float x);
    void adjustLuthierBarAtPoint (juce::Point<float> p, juce::ModifierKeys mods);
    void editBarAt (int wheel, juce::Point<float> p, juce::ModifierKeys mods);
    // Sets dock slider 0..2 (click, scrub, leakage) and reports it.
    void setLevelSlider (int slider, float level);
    void applyLuthierMiniSlider (int slider, float x);
    void resetMiniSlider (int slider);
    // Only the camera in view goes back; the other keeps its pose.
    void recentreCamera() override;
    ZoomGesture3D zoomGesture() override;
    void endDrag() override
    {
        dragMode = 0;
        activeMiniSlider = -1;
    }
    OrbitAngles3D& activeCamera() noexcept { return viewMode == 1 ? cutawayCamera : chassisCamera; }
    const OrbitLimits3D& activeOrbitLimits() const noexcept
    {
        return viewMode == 1 ? generator::kCutawayOrbitLimits : generator::kChassisOrbitLimits;
    }
    void setViewMode (int mode);

    // Generator-view primitives, drawn through the emitter's camera of the frame.
    ProjPt project (Vec3 p) const;
    void pushBox3D (float minX, float minY, float minZ, float maxX, float maxY, float maxZ, juce::Colour top,
                    juce::Colour front, juce::Colour side, juce::Colour edge, float edgeWidth, float depthBias);
    void pushCylinderX3D (float x0, float x1, float centreY, float centreZ, float radius, int segments, juce::Colour body,
                          juce::Colour edge, float edgeWidth, bool caps, float angleOffset, float depthBias);
    void pushGearDiskX3D (float centreX, float halfWidth, float centreY, float centreZ, float radius, int outlineCount,
                          float phase, juce::Colour body, juce::Colour rim, float depthBias);
    void pushCylinderZ3D (float centreX, float centreY, float z0, float z1, float radius, int segments, juce::Colour side,
                          juce::Colour cap, juce::Colour edge, float edgeWidth, float depthBias);
    void pushClippedPoly3D (const Vec3* points, std::uint8_t count, juce::Colour fill, juce::Colour edge, float edgeWidth,
                            float depthBias);
    void pushPolyPts (const ProjPt* points, std::uint8_t count, juce::Colour fill, juce::Colour edge, float edgeWidth, float depthBias);

    // Chassis shapes and overlays.
    void pushHelicalSpringX3D (float x0, float x1, float centreY, float centreZ, float coilRadius, float wireRadius,
                               float turns, float phase, juce::Colour colour);
    void pushChassisWheelDiskX3D (int wheel, float x, float y, float z, float radius, float halfThickness, float angle,
                                  bool selected, bool hovered);
    void pushWireRibbon3D (Vec3 a, Vec3 b, float width, juce::Colour colour, float depthBias);
    void pushLcTransformerCan3D (float x, float baseY, float z, float halfWidth, float height, float halfDepth, float alpha,
                                 bool highlighted);
    void pushAxialEraCapacitor3D (float x0, float x1, float centreY, float centreZ, float radius, int look, float alpha,
                                  bool highlighted, Vec3 leadEndA, Vec3 leadEndB, bool leads);
    void layChassisDots (float x0, float pitch, float roofY);
    void paintChassisOverlays (juce::Graphics& g, float x0, float pitch, float roofY, float frontZ);

    // Scenes and panels.
    void setupChassisCamera();
    void setupCutawayCamera();
    void startSceneFrame (juce::Graphics& g);
    // A mode's scene is submitted first and its overlays painted once its frame is presented.
    void emitChassis24Frame();
    void paintChassis24Mode (juce::Graphics& g);
    void emitChassisScene();
    void emitCutawayFrame();
    void paintCompartmentCutawayMode (juce::Graphics& g);
    void emitCutawayScene();
    void pushVolumetricTonewheelX3D (int wheel, float x, float y, float z, float radius, float halfWidth, bool selected);
    void paintCutawayPickupHud (juce::Graphics& g, int wheel, float x, float y, float tipZ, float rimZ);
    void paintPickupEmfScopeInset (juce::Graphics& g, juce::Rectangle<float> bounds);
    void paintCompartmentSlotSelector (juce::Graphics& g);
    int selectedCutawaySlot() const;
    // Whether the paint draws the 3D scene, and the view pixels its frame surely covers with opaque
    // ones (the backgrounds are laid only outside them).
    bool drawsScene() const noexcept;
    bool drawsDock() const noexcept;
    juce::Rectangle<int> opaqueFrameArea() const;
    void paintHeaderBar (juce::Graphics& g);
    void paintLuthierCalibrationDock (juce::Graphics& g);
    void paintFooterBar (juce::Graphics& g);
    int capacitorLook (bool allowLookFour) const;
    // The record as the view keeps it, and the selection it may have adopted from it.
    std::uint64_t recordKey() const;

    // The generator's tables, shared with the engine where the engine has them.
    static constexpr const auto& kGearRatios = generator::kGearRatios;
    static constexpr const auto& kTessiverTerminals = generator::kTessiverTerminals;
    static constexpr const auto& kOrlemFactoryMvRms = kOrlemFactoryTgMvRms;
    static constexpr const auto& kPhysicalGearPitchClass = generator::kPhysicalGearPitchClass;

    State state;
    std::int32_t viewMode = 0;        // 0 CHASSIS, 1 CUTAWAY
    std::int32_t roofMode = 0;        // 0 CUTAWAY, 1 FULL, 2 X-RAY
    std::int32_t selectedWheel = 45;
    std::int32_t selectedCompartment = 17;
    std::int32_t lastAdoptedDeckWheel = 45;
    std::int32_t hoveredWheel = -1;
    std::int32_t hoveredCompartment = -1;
    bool pickupHovered = false;
    bool compactLayout = false;
    bool dockUserOverride = false;
    bool dockUserOpen = true;
    bool dockVisible = false;
    bool barsInCompartmentOrder = false;
    std::int32_t lastVoicingPreset = 0;
    std::int32_t activeMiniSlider = -1;
    OrbitAngles3D chassisCamera = generator::kChassisDefaultCamera, cutawayCamera = generator::kCutawayDefaultCamera;
    std::uint8_t dragMode = 0;        // 0 none, 1 orbit, 2 trim control, 3 bar graph, 4 mini slider
    juce::Point<float> trimDragAxis { -1.0f, 0.0f };
    bool dragMoved = false;
    OrbitAngles3D cameraAtPress;
    float trimAtPress = 0.0f;
    std::uint32_t runFrameCount = 0;  // deck ticks the motor has run on the workbench clock (wrapping)
    GeneratorAnimation animation;     // phases of the moving parts, advanced with runFrameCount
    ElapsedTicks3D elapsedTicks;      // the ticks between records
    PictureGate3D recordGate;         // the record of the last frame a record asked for

    juce::Rectangle<float> headerRect, footerRect;
    juce::Rectangle<float> chassisButtonRect, cutawayButtonRect, prevCompartmentButtonRect, compartmentLabelRect, nextCompartmentButtonRect,
        roofButtonRect, luthierButtonRect;
    juce::Rectangle<float> cutawaySceneRect, scopeInsetRect, scopeTitleRect, scopePlotRect, scopeReadoutRect, pickupLegendRect, trimCardRect,
        trimCardTitleRect;
    juce::Rectangle<float> pickupHoverRect;
    juce::Rectangle<float> trimSliderRect, trimSliderHitRect;
    std::array<juce::Rectangle<float>, 4> slotButtonRects;
    juce::Rectangle<float> dockRect, dockTopRowRect, barGraphRect, barOrderButtonRect, loadButtonRect, saveButtonRect, dockStatusRect;
    std::array<juce::Rectangle<float>, 4> presetButtonRects, miniSliderRects;
    juce::Path factoryCurvePath;
    juce::Font headerButtonFont, headerArrowFont, headerSmallFont, footerFont, footerSmallFont, tagFont, stripFont, selectedTagFont, hudFont,
        hudSmallFont, scopeTitleFont, scopeSmallFont, scopeReadoutFont, slotFont, dockButtonFont, dockSmallFont, dockFont;
    std::array<WheelPick, kNumWheels> wheelPicks {};
    std::size_t wheelPickCount = 0;
    std::array<CompartmentPick, generator::kCompartments> compartmentPicks {};
    std::size_t compartmentPickCount = 0;

    // The mode's scene as a band worker submits it while the paint draws the panels.
    struct SceneSubmission final : ZBufferScene3D
    {
        explicit SceneSubmission (TonewheelGenerator3DView& v) : view (v) {}
        void submit() noexcept override
        {
            if (view.viewMode == 1)
                view.emitCutawayFrame();
            else
                view.emitChassis24Frame();
        }
        TonewheelGenerator3DView& view;
    };
    SceneSubmission sceneSubmission { *this };

    juce::Path scopePath;

    std::array<float, kNumWheels> defaultWheelHz {};
    std::array<std::int32_t, kNumWheels> defaultWheelTeeth {};
    std::array<std::int32_t, kNumWheels> wheelCompartment {};
    std::array<std::int32_t, kNumWheels> wheelPosition {};
    std::array<std::int32_t, kNumWheels> compartmentWheelOrder {};
    std::array<juce::String, kNumWheels> wheelLabels;
    std::array<juce::String, generator::kCompartments> compartmentLabels;
    std::array<juce::String, 4> stripLabels;
    std::array<juce::String, 4> slotLabels;
    std::array<juce::String, 4> miniSliderTexts;

    ReadoutSignature readoutSignature;
    juce::String lastStatusMessage;
    juce::String compartmentCounterText, rpmText, footerStatusText, footerStatusCompactText, trimCardTitleText, pickupLegendText,
        scopeTitleText, scopeWheelText, scopeZoneText, scopeOutputText, scopeGapText, dockStatusText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonewheelGenerator3DView)
};
} // namespace qrv::ui3d
