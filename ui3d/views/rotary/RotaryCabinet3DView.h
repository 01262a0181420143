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
// The ROTARY tab: an orbitable cut-away of the rotary cabinet (walnut shell, horn and drum rotors,
// motors and belts, power amplifier, crossover and woofer) standing in a studio with its microphones,
// framed by a header of pills (model, speed, shell, diffuser, pulley, room, placement, microphones)
// and a footer of parameter bars. No timer: it moves only
// with the deck's states, and a state asks for a frame only when what the picture is drawn from has
// moved by a step that can change a pixel. Message thread only.
class RotaryCabinet3DView : public WorkbenchView3D
{
public:
    struct State
    {
        bool rotaryEnabled = ParameterSet::kDefaultOn<ParameterSet::indexOf ("rotaryEnabled")>;
        std::int32_t rotarySpeedIndex = ParameterSet::kDefaultInt<ParameterSet::indexOf ("rotarySpeed")>;  // 0 stop, 1 slow, 2 fast
        bool modelRc3 = false;
        bool rotaryDiffuser = ParameterSet::kDefaultOn<ParameterSet::indexOf ("rotaryDiffuser")>;
        std::int32_t rotaryPulley = ParameterSet::kDefaultInt<ParameterSet::indexOf ("rotaryPulley")>;  // 0 370 RPM, 1 400 RPM, 2 430 RPM
        bool rotaryModelRc2 = ParameterSet::kDefaultOn<ParameterSet::indexOf ("rotaryModelRc2")>;
        std::int32_t rotaryRoomType = ParameterSet::kDefaultInt<ParameterSet::indexOf ("rotaryRoomType")>;  // BOOTH, STUDIO, CLUB, HALL
        std::int32_t rotaryPlacement = ParameterSet::kDefaultInt<ParameterSet::indexOf ("rotaryPlacement")>;  // FREE, WALL, CORNER
        float rotaryRoomAmount = ParameterSet::kDefault<ParameterSet::indexOf ("rotaryRoomAmount")>;
        float hornSpeedHz = 0.75f;           // rev/s
        float drumSpeedHz = 0.5f;            // rev/s
        double hornAngle = 0.0;              // rad, not wrapped
        double drumAngle = 0.0;              // rad, not wrapped
        float rotaryDrive = 0.22f;
        float rotarySpread = ParameterSet::kDefault<ParameterSet::indexOf ("rotarySpread")>;
        float micDistance = 0.25f;
        std::int32_t micModel = 0;           // 0 "57+421", 1 "U67", 2 "R-121"
        float kestroDirectDiBlend = 0.0f;
        float outputMeter = 0.0f;            // 0..2
    };

    RotaryCabinet3DView();

    void setState (const State& newState);
    void resetCameraToDefaults() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void (int speed)> onRotarySpeedSelected;
    std::function<void (float)> onRotaryDriveChanged;
    std::function<void (float)> onRotarySpreadChanged;
    std::function<void (float)> onMicDistanceChanged;
    std::function<void (bool)> onRotaryRc3ModeToggled;
    std::function<void (int model)> onMicModelSelected;
    std::function<void (float)> onDirectDiBlendChanged;
    std::function<void (bool)> onDiffuserToggled;
    std::function<void (int)> onPulleySelected;
    std::function<void (bool)> onModelRc2Toggled;
    std::function<void (int)> onRoomTypeSelected;
    std::function<void (int)> onPlacementSelected;
    std::function<void (float)> onRoomAmountChanged;

private:
    friend struct RotaryCabinet3DViewTestAccess;
    // The microphone scene's parts (RotaryStudioMics.cpp).
    struct MicParts;

    ZoomGesture3D zoomGesture() override;
    void endDrag() override
    {
        dragMode = dragNone;
        micHandleMoved = false;
    }

    enum DragMode : std::uint8_t { dragNone = 0, dragOrbit, dragDriveBar, dragSpreadBar, dragDistanceBar, dragRoomBar, dragDiBar, dragMicHandle };
    enum ShellMode { xRay = 0, cutaway = 1, closed = 2 };

    State state;
    PictureGate3D pictureGate;  // the picture of the last frame a record asked for
    // The meter, the rotor angles and the bend of the horn's beams as the picture key holds them.
    HeldLevel3D shownMeter, shownMeterRoot;
    double shownHornAngle = 0.0, shownDrumAngle = 0.0;
    float shownHornBend = 0.0f;
    int shellMode = cutaway;
    bool viewFromRear = false;
    static constexpr OrbitAngles3D kDefaultCamera { -0.43f, 0.14f, 1.02f };
    OrbitAngles3D camera = kDefaultCamera;

    std::uint8_t dragMode = dragNone;
    bool micHandleMoved = false;

    bool compactLayout = false, minimalLayout = false;
    // The bands the header's lamp and pills and the footer's bars and readout lie in.
    juce::Rectangle<float> headerRect, footerRect;
    juce::Rectangle<float> powerLampRect, modelRc1PillRect, modelRc2PillRect, modelRc3PillRect, shellPillRect,
        diffuserPillRect, pulleyPillRect, roomPillRect, placementPillRect, micCyclePillRect, driveBarRect, spreadBarRect,
        distanceBarRect, roomBarRect, diBarRect, speedReadoutRect;
    std::array<juce::Rectangle<float>, 3> speedPillRects, micPillRects;

    juce::String speedText, driveText, spreadText, distanceText, roomText, diText;

    // Written by the scene while painting; read by the callouts and the microphone hit test.
    Vec3 hornAnchor { -0.34f, 1.48f, 0.78f }, upperMotorAnchor { 0.58f, 0.9f, -0.34f }, drumAnchor { -0.34f, -1.24f, 0.04f },
        ampAnchor { 0.85f, -1.27f, -0.08f }, micAnchor1 { -0.96f, 1.54f, -1.46f }, micAnchor2 { 0.45f, 1.54f, -1.46f },
        micAnchor3 { -0.52f, -1.24f, -1.44f };
    std::array<juce::Point<float>, 3> micHandlePoints { juce::Point<float> (-100.0f, -100.0f), juce::Point<float> (-100.0f, -100.0f),
                                                        juce::Point<float> (-100.0f, -100.0f) };

    void updateCachedTelemetryStrings (bool force);
    void followShownValues();
    std::uint64_t pictureKey() const;
    void updateLayoutRects();
    // The frame's camera, from the viewport and the camera angles, and the amplifier's light on what stands
    // near it while the cabinet is on: set before the builders run.
    void setupFrame();

    // Emit kit.
    juce::Colour shadeSurface (juce::Colour base, Vec3 position, Vec3 normal, float specular) const;
    // A line whose width is in world units.
    void pushLine3D (Vec3 a, Vec3 b, juce::Colour colour, float width, float depthBias) const;
    // A convex polygon (its first 8 points), outlined in the edge colour unless that is transparent.
    void pushClippedPoly3D (const Vec3* points, size_t count, juce::Colour fill, juce::Colour edge, float depthBias) const;
    // A flat face shaded at its centroid.
    void pushShadedPoly3D (const Vec3* points, size_t count, juce::Colour fill, Vec3 normal, float specular, juce::Colour edge,
                           float depthBias) const;
    void addBox3D (float x0, float x1, float y0, float y1, float z0, float z1, juce::Colour fill, juce::Colour edge, bool frontFace,
                   bool backFace, float depthBias, float specular) const;
    void addVerticalCylinder3D (float cx, float cz, float y0, float y1, float rBottom, float rTop, int segments, juce::Colour side,
                                juce::Colour cap, juce::Colour edge, bool topCap, bool bottomCap, float startAngle, float depthBias,
                                float specular) const;
    void addRotationDirectionArc3D (float cx, float cz, float y, float radius, float endAngle, float sweep, juce::Colour colour) const;
    void addBeltLoop3D (float x1, float z1, float r1, float x2, float z2, float r2, float yCentre, float halfHeight, double travel,
                        juce::Colour colour) const;
    // A glow of the given core colour and no halo, at least 2 and at most 140 px across its radius.
    void pushGlow3D (Vec3 centre, float worldRadius, juce::Colour core, float depthBias) const;

    // The whole scene into the begun z-buffer frame: every builder below, in frame order.
    void buildScene();

    // Scene builders, in frame order.
    void buildStudioStageAndBoundaries3D();
    void buildCabinetShellAndShelves3D();
    void buildCrossover1138603D();
    void buildCenterWooferC15L3D();
    void buildUpperHornAndV213D();
    void buildUpperMotorStack1400193D();
    void buildLowerBassRotor1375883D();
    void buildLowerMotorStack0375643D();
    void buildPowerAmpRc1Chassis3D();
    void buildVirtualStudioMics3D();
    void buildFrontWalnutLouverWall3D();

    void drawHeaderBar (juce::Graphics& g) const;
    void drawFooterBar (juce::Graphics& g) const;
    void drawTechnicalCallouts (juce::Graphics& g, bool compact) const;
    // RC-1, RC-2 or RC-3 (0..2) from its pill; the RC-3 has no slow speed.
    void selectModel (int model);
    void applyMicModelSelection (int model);
    void applyBarFromPoint (int mode, float x);

    OrbitAngles3D cameraAtDragStart;
    float distanceAtDragStart = 0.25f;
    float spreadAtDragStart = ParameterSet::kDefault<ParameterSet::indexOf ("rotarySpread")>;

    juce::Font pillFont, barFont, badgeFont;
    CabinetOverlayWidgets widgets { kRotaryWidgetStyle };

    // Rounded values the readouts were built from.
    int hornKey = -1, drumKey = -1, driveKey = -1, spreadKey = -1, distanceKey = -1, roomKey = -1, diKey = -1;
    bool coastingKey = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryCabinet3DView)
};
} // namespace qrv::ui3d
