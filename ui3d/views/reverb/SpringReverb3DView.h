#pragma once

#include "engine/ParameterTable.h"
#include "ui3d/core/OrbitInput3D.h"
#include "ui3d/core/WorkbenchView3D.h"
#include "ui3d/views/CabinetOverlayWidgets.h"

#include <array>
#include <functional>

namespace qrv::ui3d
{
// The REVERB tab: an add-on three-spring reverb tank, drawn in software, whose springs carry
// travelling wave packets fed by the organ's output level and by plucks. Its footer switches the
// reverb, routes its return and sets mix and decay; a click on a spring plucks it on screen and,
// through onSpringPluck, in the audio tank. The deck fills its State on every tick while the tab
// is shown; a pluck also runs the view's own 60 Hz timer until the tank is at rest. A record or a
// step asks for a frame only when what the picture is drawn from has moved by a step that can
// change a pixel.
// Message thread only: the deck's tick, the timer and the mouse handlers.
class SpringReverb3DView : public WorkbenchView3D, private juce::Timer
{
public:
    struct State
    {
        bool reverbEnabled = ParameterSet::kDefaultOn<ParameterSet::indexOf ("reverbEnabled")>;
        float reverbMix = ParameterSet::kDefault<ParameterSet::indexOf ("reverbMix")>;
        float reverbDecay = ParameterSet::kDefault<ParameterSet::indexOf ("reverbDecay")>;
        float outputMeter = 0.0f;
        bool reverbStationaryAux = ParameterSet::kDefaultOn<ParameterSet::indexOf ("reverbStationaryAux")>;
    };

    struct WavePacket
    {
        float position = 0.0f;   // 0 at the drive end, 1 at the pickup end
        float direction = 1.0f;  // +1 towards the pickup end
        float amplitude = 0.0f;  // 0 = free slot
        float phase = 0.0f;      // radians, not wrapped
    };

    static constexpr int kSpringCount = 3;
    static constexpr int kPacketsPerSpring = 8;
    static constexpr int kCalloutCount = 8;
    static constexpr std::array<float, kSpringCount> kSpringX { -0.23f, 0.0f, 0.23f };
    static constexpr std::array<float, kSpringCount> kSpringTurns { 30.0f, 25.0f, 21.0f };

    enum CalloutAnchor { driveAnchor, pickupAnchor, springsAnchor, nodeAnchor, damperAnchor, cornerSpringsAnchor,
                         redRcaAnchor, blueRcaAnchor };
    enum DragMode { dragNone = 0, dragOrbit = 1, dragMix = 2, dragDecay = 3 };
    enum ShellMode { shellOpen = 0, shellCutaway = 1, shellClosed = 2 };

    // The view's fixed texts, built once.
    struct StaticStrings
    {
        juce::String on, bypass, preRotary, statAux, preRotaryShort, statAuxShort, pluckTank, pluckShort, vert, bench,
            open, cutaway, closed, title, subtitle, driveLabel, pickupLabel, springsLabel, nodeLabel, damperLabel,
            cornerSpringsLabel, redRcaLabel, blueRcaPreRotaryLabel, blueRcaStationaryLabel;
        StaticStrings();
    };

    SpringReverb3DView();

    // Deck-facing.
    void setState (const State& newState);
    void resetCameraToDefaults() override;

    // Component.
    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    // Slots, bound by the deck.
    std::function<void (bool on)> onReverbToggled;
    std::function<void (float mix)> onReverbMixChanged;
    std::function<void (float decay)> onReverbDecayChanged;
    std::function<void (bool on)> onStationaryAuxToggled;
    std::function<void (int spring, float position, float strength)> onSpringPluck;  // spring -1 = whole tank

private:
    friend struct SpringReverb3DViewTestAccess;

    // Wave simulation: the time since the last step (clamped, in parts), and one step.
    bool stepSpringWavePhysicsFor (double elapsedMs);
    bool stepSpringWavePhysics (float dt);
    void injectWaveImpulse (float strength, int spring, float position);
    void triggerBoingImpulse (int spring, float position);
    void timerCallback() override;
    ZoomGesture3D zoomGesture() override;
    void endDrag() override { dragMode = dragNone; }
    void recentreCamera() override;

    void updateLayoutRects();
    void applyMixFromPoint (float x);
    void applyDecayFromPoint (float x);
    void refreshSpringSpineScreenPts() const;
    void updateCachedTelemetryStrings (bool force);
    std::uint64_t pictureKey() const;
    // Repaints when the picture key has moved since the last frame asked for.
    void repaintIfMoved();
    // The 3D part of a paint up to its bands: camera, z-buffer frame, the six builders.
    void submitScene3D() const;
    void drawTechnicalCallouts (juce::Graphics& g, bool compact) const;
    const juce::String& calloutLabel (CalloutAnchor anchor) const;
    void drawFooterBar (juce::Graphics& g) const;

    // Emit kit: world geometry into the z-buffer through the frame's camera.
    // The frame's camera and its transducer glows, before the first push.
    void computeFrameCamera() const;
    void pushPoly3D (const Vec3* points, int count, juce::Colour colour, float depthBias) const;
    void pushLine3D (const Vec3& a, const Vec3& b, juce::Colour colour, float width, float depthBias) const;
    juce::Colour shadeSurface (juce::Colour base, const Vec3& position, const Vec3& normal, float specular) const;
    void addBox3D (float x0, float x1, float y0, float y1, float z0, float z1, juce::Colour fill, juce::Colour edge, bool drawFront,
                   bool drawBack, float depthBias, float specular) const;
    void addCylinderY3D (float cx, float cz, float y0, float y1, float radius, int segments, juce::Colour side, juce::Colour cap,
                         float specular) const;
    void pushGlow3D (const Vec3& p, float worldRadius, juce::Colour core, float depthBias) const;

    // Scene builders, in paint order.
    void buildWalnutBracketAndGrommets3D() const;
    void buildOuterHammertoneChannel3D() const;
    void buildInnerFloatingPanAndCornerSprings3D() const;
    void buildDriveAndPickupTransducers3D (float endY, float direction) const;
    void buildThreeHelicalTransmissionSprings3D() const;
    void buildBraidedRcaJacksAndLeads3D (float endY) const;

    // Copies of the deck's state; mix, decay and enable are also edited by the footer.
    bool reverbEnabled = ParameterSet::kDefaultOn<ParameterSet::indexOf ("reverbEnabled")>;
    float reverbMix = ParameterSet::kDefault<ParameterSet::indexOf ("reverbMix")>;
    float reverbDecay = ParameterSet::kDefault<ParameterSet::indexOf ("reverbDecay")>;
    float outputMeter = 0.0f;
    bool reverbStationaryAux = ParameterSet::kDefaultOn<ParameterSet::indexOf ("reverbStationaryAux")>;

    // Wave simulation.
    double lastFrameMs = 0.0;
    bool lastStepMoving = false;  // moving result of the last step, from setState or the timer
    float previousMeter = 0.0f;
    float meterImpulseTimer = 0.0f;
    float wobblePhase = 0.0f;
    float panSwayAxial = 0.0f, panSwayAxialVelocity = 0.0f;
    float panSwayLateral = 0.0f, panSwayLateralVelocity = 0.0f;
    float driveGlow = 0.0f;
    float pickupGlow = 0.0f;
    float pluckFlash = 0.0f;
    float tankActivity = 0.0f;
    std::array<float, kSpringCount> springActivity {};
    std::array<float, kSpringCount> springRing {};
    std::array<float, kSpringCount> lastPluckPosition { 0.5f, 0.5f, 0.5f };
    std::array<std::array<WavePacket, kPacketsPerSpring>, kSpringCount> wavePackets {};
    PictureGate3D pictureGate;  // the picture of the last frame a record or a step asked for
    // The levels as the picture key holds them.
    HeldLevel3D shownMeter, shownDriveGlow, shownPickupGlow, shownTankActivity;
    std::array<HeldLevel3D, kSpringCount> shownSpringActivity;

    // Controls and camera.
    bool benchLayout = false;
    int shellMode = shellCutaway;
    bool compactLayout = false;
    bool minimalLayout = false;
    OrbitAngles3D camera { -0.34f, 0.10f, 1.0f };
    int dragMode = dragNone;
    OrbitAngles3D cameraAtDragStart;
    juce::Rectangle<float> footerRect;
    juce::Rectangle<float> powerPillRect, auxPillRect, pluckPillRect, layoutPillRect, shellPillRect;
    juce::Rectangle<float> mixBarRect, decayBarRect;
    juce::Font titleFont, pillFont, barFont, badgeFont;
    const StaticStrings staticStrings;
    juce::String mixText, decayText;
    int cachedMixPercent = -1, cachedDecayCentis = -1;

    // The screen anchors that paint and the spring pick share.
    mutable std::array<Vec3, kCalloutCount> calloutAnchors;
    mutable std::array<juce::Point<float>, kSpringCount> spineScreenStart {}, spineScreenEnd {};
    mutable std::array<bool, kSpringCount> spineScreenValid {};

    bool pluckPillLit() const { return pluckFlash > 0.08f; }
    // Sideways offset of the floating pan: its lateral sway plus the skew the axial sway gives it.
    float panLateral() const { return 0.28f * panSwayAxial + panSwayLateral; }

    // The screen ends of one spring's spine, for the pick; valid only when both lie beyond the anchor depth.
    void projectSpringSpine (int spring, const Vec3& driveEnd, const Vec3& pickupEnd) const;
    void resetCameraToLayoutPreset();
    bool pickSpring (juce::Point<float> p);
    // Sets value from a press or drag on bar; true when it changed.
    bool applyBarFromPoint (const juce::Rectangle<float>& bar, float x, float& value);

    CabinetOverlayWidgets overlayWidgets { kReverbWidgetStyle };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpringReverb3DView)
};
} // namespace qrv::ui3d
