#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "engine/OrganConstants.h"
#include "engine/ParameterTable.h"
#include "ui3d/core/OrbitInput3D.h"
#include "ui3d/core/OverlayTextLine.h"
#include "ui3d/core/WorkbenchView3D.h"

namespace qrv::ui3d
{
struct ReturnSpringShape;

// The KEYCLICK tab: a 22-key window of the upper manual cut open in 3D, every key a damped spring
// closing its nine contacts onto the busbars, with the click's five value bars, character presets and
// a solo click audition. The deck fills State on its tick and binds the slots; the view's own 60 Hz
// timer moves the keys and the camera and stops when they are still. Message thread only.
class KeyClick3DView : public WorkbenchView3D, public juce::Timer
{
public:
    static constexpr int kNumWindowSlots = 22;   // keys shown at once
    static constexpr int kNumManualKeys = 61;

    // Until the deck's first tick the view shows this record.
    struct State
    {
        float keyClickLevel = ParameterSet::kDefault<ParameterSet::indexOf ("keyClick")>;
        float clickColor = 0.5f;  // colour, release and velocity start at the view's own values, not the parameters'
        float clickScrub = ParameterSet::kDefault<ParameterSet::indexOf ("clickScrub")>;
        float clickRelease = 0.3f;
        float velToClick = 0.55f;
        std::int32_t capacitorEra = ParameterSet::kDefaultInt<ParameterSet::indexOf ("capacitorEra")>;
        std::array<std::int32_t, kNumDrawbars> upperDrawbarSteps = ParameterSet::kDefaultUpperB;
        bool motorPowered = true;
        float motorRpm = 1200.0f;
        std::int32_t lastKeyIndex = 24;    // 0..60
        float lastKeyVelocity = 0.8f;      // 0.05..1
        bool anyKeyActive = false;
        std::uint64_t activeKeyMask = 0;   // bit k: MIDI note 36 + k
        bool auditionPending = false;      // an audition press or release sent before the record is not yet in it
        float keyClickPeakLevel = 0.0f;
    };

    KeyClick3DView();
    ~KeyClick3DView() override;

    void setState (const State& newState);
    void resetCameraToDefaults() override;
    // Ends an audition the user is holding; the deck calls it when the tab is left.
    void releaseAuditionKeyIfHeld();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void (float)> onKeyClickLevelChanged;
    std::function<void (float)> onClickColorChanged;
    std::function<void (float)> onClickScrubChanged;
    std::function<void (float)> onClickReleaseChanged;
    std::function<void (float)> onVelToClickChanged;
    std::function<void (int note, float velocity, bool down)> onAuditionKey;

private:
    friend struct KeyClick3DViewTestAccess;

    static constexpr int kNumContacts = kNumDrawbars;
    static constexpr int kFirstNote = 36;
    static constexpr int kMaxTags = 10;
    static constexpr int kNumPartLabels = 10;

    // One drawn face of a key on the screen: its outline (a triangle repeats its last corner) and the
    // inverse camera depth across it, 1 / depth = a x + b y + c, so overlapping faces can be told apart.
    struct KeyHitFace
    {
        std::array<juce::Point<float>, 4> corners {};
        float a = 0.0f, b = 0.0f, c = 0.0f;

        float inverseDepthAt (juce::Point<float> p) const { return a * p.x + b * p.y + c; }
    };

    // The screen shape of one drawn key, for the hit test until the next paint: every face the eye sees
    // of the key and of the parts that move with it (channel, rivets, flanges, hook, leaf spring), and a
    // box around the corners of the key itself, across which a click's strike is measured.
    struct KeyHitShape
    {
        // Three faces of each of the white key's seven boxes and the four of its leaf spring, with room to spare.
        static constexpr int kMaxFaces = 32;
        std::array<KeyHitFace, kMaxFaces> faces {};
        int faceCount = 0;
        juce::Rectangle<float> bounds;
        int boundsPointCount = 0;
    };

    struct Tag2D
    {
        std::int32_t labelId = 0;
        float x = 0.0f, y = 0.0f;
        float depth = 0.0f;
        juce::Colour colour;
    };

    struct VisSemi
    {
        int whiteIndex;
        int isBlack;
        float z;
    };

    // Make points of busbars 16' to 1' in the key travel: the order in which a key's contacts close.
    static constexpr std::array<float, kNumContacts> kSpringMakeThresh { 0.44f, 0.56f, 0.48f, 0.61f, 0.52f,
                                                                         0.66f, 0.59f, 0.71f, 0.76f };
    // The 22-slot window from its C: white key count, black flag and position along the keyboard.
    static constexpr std::array<VisSemi, kNumWindowSlots> kVisSemis { {
        { 0, 0, 0.56f }, { 0, 1, 0.4225f }, { 1, 0, 0.285f }, { 1, 1, 0.1475f }, { 2, 0, 0.01f }, { 3, 0, -0.265f },
        { 3, 1, -0.4025f }, { 4, 0, -0.54f }, { 4, 1, -0.6775f }, { 5, 0, -0.815f }, { 5, 1, -0.9525f }, { 6, 0, -1.09f },
        { 7, 0, -1.365f }, { 7, 1, -1.5025f }, { 8, 0, -1.64f }, { 8, 1, -1.7775f }, { 9, 0, -1.915f }, { 10, 0, -2.19f },
        { 10, 1, -2.3275f }, { 11, 0, -2.465f }, { 11, 1, -2.6025f }, { 12, 0, -2.74f },
    } };
    // Busbar wire colours in the resistor colour code, 16' (brown) to 1' (white).
    static constexpr std::array<juce::uint32, kNumContacts> kOrlemWireHex { 0xff9e6238, 0xffcc4236, 0xffde7e2c,
                                                                             0xffe0bd3c, 0xff5ca85c, 0xff4a88cc,
                                                                             0xff9466c4, 0xff9aa0a8, 0xffe4dfd4 };

    void timerCallback() override;
    ZoomGesture3D zoomGesture() override;
    void zoomedByGesture() override;

    // Key model (KeyClickKeyModel.cpp).
    void syncPolyphonicKeyMask (float velocity, bool retrigger);
    // The keys the record shows: those held, or with none held the last key while one still sounds.
    std::uint64_t recordKeyMask() const;
    // Unmarks the auditioned keys a new record shows to be over: it holds every audition sent.
    void forgetEndedAuditionEchoes();
    void stepSimulation (float dt);
    // One step for the time since the last one: none under 3.5 ms, at most 50 ms after a stall.
    void stepFromClock();
    // Readouts (KeyClickReadouts.cpp).
    void updateDynamicStrings (bool force);
    void initStaticStrings();
    // Input (KeyClickInput.cpp).
    // A touch press given as a finger record (touchless platforms and tests); true when it belongs to a pinch.
    bool fingerDown (const TouchPinchGesture::FingerRecord& finger);
    // The mouse's drag ends, and with it any audition it held.
    void endDrag() override;
    void applyCharacterPreset (int index);
    void applyBarFromX (int bar, float x);
    void startAuditionKey (int note, float velocity);
    int hitTestVisibleKey (juce::Point<float> p) const;
    // The slot whose drawn face is the surface the last frame shows at a point, or -1.
    int keySeenAt (juce::Point<float> p) const;
    // The strike of a click on a key: harder nearer its front, the right of its screen box. A box 4 pixels
    // wide or less takes narrowBoxPosition (0 its back, 1 its front) instead of the click's place.
    float strikeVelocityAt (int slot, juce::Point<float> p, float narrowBoxPosition) const;
    static bool pointInQuad2D (juce::Point<float> p, const std::array<juce::Point<float>, 4>& q);

    // Camera basis of the frame from the smoothed camera and the viewport (KeyClickEmitKit.cpp).
    void buildCameraBasis();
    // Emit kit (KeyClickEmitKit.cpp): world geometry into the z-buffer through the emitter, between beginFrame
    // and endAndPresent.
    juce::Colour shade (juce::Colour base, const Vec3& normal, float specular) const;
    void pushLine3D (const Vec3& a, const Vec3& b, juce::Colour colour, float width, float depthBias) const;
    void pushPoly3D (const Vec3* points, int count, juce::Colour colour, float depthBias) const;
    void pushQuad3D (const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& normal, juce::Colour fill,
                     juce::Colour edge, float depthBias, float specular) const;
    void addBox (float x0, float x1, float y0, float y1, float z0, float z1, juce::Colour fill, juce::Colour edge, float specular,
                 float depthBias) const;
    // What a turned box is of its key for the hit test: a part that moves with the key leaves its drawn
    // faces; the key itself leaves its corners in the key's screen box too.
    enum class KeyHitRole { movingPart, key };
    // A key slot 0..21 records the box for the hit test in its role; -1 records nothing.
    void addRigidBoxZ (float x0, float x1, float y0, float y1, float z0, float z1, float pivotX, float pivotY, float cosAngle,
                       float sinAngle, juce::Colour fill, juce::Colour edge, float specular, int keySlot,
                       KeyHitRole role = KeyHitRole::key) const;
    // Widens a key's screen box by one projected corner.
    static void mergeKeyHitPoint (KeyHitShape& hit, juce::Point<float> p);
    // Adds a drawn face (3 or 4 corners) to a key's shape, unless a corner is at the near plane or it is seen edge-on.
    void recordKeyHitFace (int keySlot, const Vec3* corners, int count) const;
    void addTag3D (int labelId, const Vec3& anchor, juce::Colour colour) const;
    // A glow at a world point whose radius scales with distance (the scene's sparks).
    void pushSpark (const Vec3& p, float strength, float radiusA, float radiusB, float depthBias, juce::Colour core) const;
    float cameraDepth (const Vec3& p) const;
    juce::Point<float> project (const Vec3& p) const;

    // Scene (KeyClickSceneFrame.cpp, KeyClickSceneContacts.cpp, KeyClickSceneKeys.cpp).
    void buildScene3D() const;
    void buildFrame3D() const;
    void buildCableLoom3D() const;
    void buildBusbarsAndShifter3D() const;
    void buildRecedingWafers3D() const;
    void buildCutawayContacts3D() const;
    void buildKeys3D() const;
    void buildBlackKey3D (int slot) const;
    void buildWhiteKey3D (int slot) const;
    void buildReturnSpring3D (int slot, const ReturnSpringShape& shape, juce::Colour leaf, float kz, float travel, float cosA,
                              float sinA) const;
    // A key slot 0..21 records the strip's quads as drawn faces of that key; -1 records nothing.
    void pushShadedStrip (const juce::Point<float>* profile, int count, float z0, float z1, juce::Colour colour,
                          juce::Colour edge, float specular, int keySlot) const;

    // The view pixels that the presented 3D frame surely covers with opaque ones (the paint lays
    // its backgrounds only outside them).
    juce::Rectangle<int> opaqueFrameArea() const;
    // 2D overlays (KeyClickOverlays.cpp, KeyClickBusbarInset.cpp).
    void renderTags (juce::Graphics& g) const;
    void paintPalineyBusbarsInset (juce::Graphics& g) const;
    void drawTopBar (juce::Graphics& g) const;
    void drawBottomBar (juce::Graphics& g) const;
    // The whole-pixel box a text line is drawn in.
    static juce::Rectangle<int> roundedBox (float x, float y, float w, float h)
    {
        return { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h) };
    }

    // Shared terms of the model, the scene and the overlays.
    bool isRunning() const { return state.motorPowered && state.motorRpm > 20.0f; }
    float strikeFactor() const;
    float makePoint (int contact) const;
    float barValue (int bar) const;
    void restartTimer();
    // What a record's picture is drawn from, at the steps the drawing shows.
    std::uint64_t recordKey() const;
    // What a frame is drawn from: the record's key and the animated model.
    std::uint64_t pictureKey() const;

    State state;

    static constexpr OrbitPose3D<Vec3> kDefaultCamera { { -0.56f, 0.11f, 1.05f }, { -0.2f, -0.03f, -0.22f } };
    EasedOrbit3D<Vec3> camera { kDefaultCamera, kDefaultCamera };
    int activeCameraPreset = 0;
    int activeCharacterPreset = -1;

    double lastTickMs = 0.0;
    PictureGate3D recordGate;  // the record of the last frame a record asked for
    PictureGate3D pictureGate; // the picture of the last frame asked for
    HeldLevel3D shownStrike;   // the strike factor as the make points show it
    std::uint64_t lastFullKeyMask = 0;
    // Keys the view auditioned and released that a record may still show: a record showing them moves no window.
    std::uint64_t auditionEchoKeys = 0;
    std::uint32_t visibleKeyMask = 0;
    int keyWindowOrigin = 24;
    int heldKeyCount = 0;
    int highestHeldKey = 24;
    bool auditionHeld = false;
    bool soloClickLatched = false;
    int auditionNote = 60;
    float auditionVelocity = 0.8f;
    float strikeVelocity = 0.8f;
    float contactSkewMs = 2.2f;
    float runPhase = 0.0f;
    float previousPeakLevel = 0.0f;
    float peakHold = 0.0f;
    std::array<float, kNumWindowSlots> keyTravel {};
    std::array<float, kNumWindowSlots> keySpeed {};
    std::array<float, kNumWindowSlots> keyPulse {};
    std::array<bool, kNumContacts> busbarLive {};
    std::array<std::array<bool, kNumContacts>, kNumWindowSlots> contactMade {};
    std::array<std::array<float, kNumContacts>, kNumWindowSlots> contactFlash {};
    std::array<std::array<float, kNumContacts>, kNumWindowSlots> contactPressure {};
    std::array<std::array<float, kNumContacts>, kNumWindowSlots> contactSpark {};

    std::uint8_t dragMode = 0;   // 0 none, 1 orbit, 2 pan, 3 bar drag, 4 audition key held by the mouse
    // A press of the current run of clicks (its first and those counted with it) fell on a key: the run's
    // double-click is the key's, wherever the pressed key has moved from under the pointer since.
    bool clickRunFellOnKey = false;
    int dragBar = 0;
    OrbitPose3D<Vec3> poseAtDragStart;

    float uiScale = 1.0f;
    juce::Rectangle<float> topBarRect, bottomBarRect, sceneRect, insetRect, statusPillRect, testButtonRect;
    std::array<juce::Rectangle<float>, 3> cameraPresetRects;
    std::array<juce::Rectangle<float>, 4> characterPresetRects;
    std::array<juce::Rectangle<float>, 5> barRects;
    juce::Font barFont, buttonFont, insetFont, tagFont;

    std::array<juce::String, 3> cameraPresetLabels;
    std::array<juce::String, 4> characterPresetLabels;
    std::array<juce::String, kNumContacts> footageLabels;
    std::array<juce::String, kNumPartLabels> partLabels;
    juce::String testButtonLabel, runOffLabel, soloClickLabel, ftgLabel, pdBusLabel, actuatorLabel, waferLabel;
    std::array<juce::String, 5> barLabels;
    std::array<juce::String, kNumContacts> busbarOhmLabels;
    juce::String holdStatusText { "HOLDING KEY - 9 BUS" }, keyReadoutText, busbarHeaderText;

    // The overlays' text lines, each keeping its glyph layout from paint to paint.
    mutable std::array<OverlayTextLine, 3> cameraPresetText;
    mutable std::array<OverlayTextLine, 4> characterPresetText;
    mutable OverlayTextLine keyReadoutLine, testButtonLine, insetHeaderLine;
    mutable std::array<OverlayTextLine, 5> barText;
    mutable std::array<OverlayTextLine, 4> columnHeadingText;
    mutable std::array<OverlayTextLine, kNumContacts> footageText, ohmText;

    // Values the readouts were last built from.
    std::array<int, 5> shownBarPercent { -1, -1, -1, -1, -1 };
    int shownOhmKey = -1, shownSkewTenths = -1, shownDisplayKey = -1, shownHeldKeyCount = -1;
    int shownRunning = -1, shownAuditionHeld = -1;

    // Filled while the scene is built; read by the hit test until the next paint.
    mutable std::array<KeyHitShape, kNumWindowSlots> keyHits {};
    mutable int tagCount = 0;
    mutable std::array<Tag2D, kMaxTags> tags {};

    // The scene as a band worker submits it while the paint draws the inset and bars.
    struct SceneSubmission final : ZBufferScene3D
    {
        explicit SceneSubmission (const KeyClick3DView& v) : view (v) {}
        void submit() noexcept override { view.buildScene3D(); }
        const KeyClick3DView& view;
    };
    SceneSubmission sceneSubmission { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyClick3DView)
};
} // namespace qrv::ui3d
