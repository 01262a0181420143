#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>

#include "engine/OrganConstants.h"
#include "processor/PluginProcessor.h"
#include "ui/controls/ConsoleReverbKnobComponent.h"
#include "ui/controls/ControlAttachment.h"
#include "ui/controls/HalfMoonSwitchComponent.h"
#include "ui/controls/KestroLeftCheekPanelComponent.h"
#include "ui/controls/KestroUnderReverbKnobComponent.h"
#include "ui/controls/LuthierCalibrationDeckComponent.h"
#include "ui/controls/MainEchoSwitchComponent.h"
#include "ui/controls/ParameterSlider.h"
#include "ui/controls/ManualKeyboardComponent.h"
#include "ui/controls/PhysicalDrawbarComponent.h"
#include "ui/controls/RockerTabletComponent.h"
#include "ui/controls/VibratoKnobComponent.h"
#include "ui/editor/MotorBoxFace.h"
#include "ui/editor/MotorSnapshot.h"
#include "ui/editor/TopBarLookAndFeel.h"
#include "ui3d/deck/OpenLid3DDeckComponent.h"

// The organ's editor window: the top bar, the console picture with its widgets and motor switches,
// the expander pages, the start-up guide and the credits card. The processor creates it; the host or
// the standalone window deletes it. Everything here runs on the message thread; the processor never
// calls the editor, whose refresh timer pulls what it shows.
class NewProjectAudioProcessorEditor : public juce::AudioProcessorEditor,
                                       public juce::Timer
{
public:
    explicit NewProjectAudioProcessorEditor (NewProjectAudioProcessor& p);
    ~NewProjectAudioProcessorEditor() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void parentSizeChanged() override;
    void timerCallback() override;

    void refreshMidiProfileMenuItems();
    void refreshSplitMenuItems();
    // What choosing an item of the profile and split menus does, by item ID.
    void handleMidiProfileMenuChoice (int itemId);
    void handleSplitMenuChoice (int itemId);
    void autoDetectMidiHardware();
    void updateDrawerVisibility();
    void updateExpanderButtonStates();
    void applyGeneratorConditionProfile (int index);
    void paintExpanderMode (juce::Graphics& g);
    void resizedExpanderMode();
    void paintStartupGuide (juce::Graphics& g);
    void toggleStandaloneFullScreen();

    // The standalone application registers the framework's application factory; a plug-in host
    // does not. Tests set the factory to build either form in one binary.
    static bool isStandaloneApplication() noexcept;

    // The design size, which full screen scales to fit the display.
    static constexpr int kDesignWidth = 1200, kDesignHeight = 540;

    // The console text under the START and RUN switches for the motor's published state.
    static juce::String motorReadoutText (bool startHeld, bool runEnabled, bool locked, float speed);
    // The switch box as the console paints it for a motor state.
    static MotorBoxFace motorBoxFaceOf (const MotorSnapshot& motor);
    // The start-up guide's status line; "locked" there means locked with RUN on.
    static juce::String guideStatusText (bool startHeld, bool runEnabled, bool locked, float speed);

    // Receives every repaint that the refresh timer and the visibility pass ask for (an empty
    // area means the whole target); tests watch the timer through it. Null in the application.
    struct RepaintListener
    {
        virtual ~RepaintListener() = default;
        virtual void repaintRequested (juce::Component& target, juce::Rectangle<int> area) = 0;
    };
    RepaintListener* repaintListener = nullptr;

    // Closes the credits card for clicks that land on child components, and opens the MIDI-learn
    // menu for a right-click on eight of the parameter sliders.
    class ChildCreditsDismissListener : public juce::MouseListener
    {
    public:
        explicit ChildCreditsDismissListener (NewProjectAudioProcessorEditor& ownerEditor) : owner (&ownerEditor) {}
        ~ChildCreditsDismissListener() override = default;
        void mouseDown (const juce::MouseEvent& e) override;

    private:
        NewProjectAudioProcessorEditor* owner;
    };

    using SliderAttachment = SliderControlAttachment;
    using DrawbarBank = std::array<std::unique_ptr<PhysicalDrawbarComponent>, qrv::kNumDrawbars>;

    QvHardwareBarLookAndFeel barLookAndFeel;
    ChildCreditsDismissListener creditsDismissListener { *this };
    NewProjectAudioProcessor& audioProcessor;

    DrawbarBank upperASharpDrawbars, upperBDrawbars;
    std::array<std::unique_ptr<PhysicalDrawbarComponent>, qrv::kNumPedalDrawbars> pedalDrawbars;
    DrawbarBank lowerASharpDrawbars, lowerBDrawbars;

    std::unique_ptr<QvRockerTabletComponent> rotaryCabinetRocker, vibratoSwellRocker, vibratoGreatRocker;
    std::unique_ptr<QvVibratoKnobComponent> vibratoKnob;
    std::unique_ptr<QvRockerTabletComponent> percPowerRocker, percVolumeRocker, percDecayRocker, percHarmRocker;
    std::unique_ptr<QvManualKeyboardComponent> upperManualKeyboard, lowerManualKeyboard;
    std::unique_ptr<QvLuthierCalibrationDeckComponent> luthierDeck;
    std::unique_ptr<qrv::ui3d::OpenLid3DDeckComponent> openLidDeck;
    std::unique_ptr<QvConsoleReverbKnobComponent> consoleReverbKnob;
    std::unique_ptr<QvHalfMoonSwitchComponent> halfMoonSwitch;
    std::unique_ptr<QvMainEchoSwitchComponent> mainEchoSwitch;
    std::unique_ptr<QvKestroLeftCheekPanelComponent> kestroCheekPanel;
    std::unique_ptr<QvKestroUnderReverbKnobComponent> kestroUnderReverbKnob;

    juce::ComboBox programCombo;
    juce::TextButton initButton { "INIT" }, tributeButton { "PHILLY '56" };
    juce::ComboBox midiProfileCombo;
    juce::TextButton splitButton { "SPLIT" };
    juce::ComboBox splitCombo;
    juce::TextButton octaveDownButton { "Oct -" }, octaveUpButton { "Oct +" }, foldbackButton { "Foldback" },
        studioRackButton { "STUDIO RACK" }, expertButton { "EXPERT" }, luthierButton { "91-WHEEL LUTHIER" },
        openLidButton { "OPEN LID 3D" }, fullScreenButton { "FULL" }, testToneButton { "440Hz" }, panicButton { "PANIC" };

    // Parameter slider records: slider, label, attachment (the attachment dies before both).
    QvParameterSlider masterGainSlider;  // a popup click never moves these sliders
    juce::Label masterGainLabel { {}, "Swell" };
    std::unique_ptr<SliderAttachment> masterGainAttachment;
    QvParameterSlider keyClickSlider;
    juce::Label keyClickLabel { {}, "Click" };
    std::unique_ptr<SliderAttachment> keyClickAttachment;
    QvParameterSlider leakageSlider;
    juce::Label leakageLabel { {}, "Leak" };
    std::unique_ptr<SliderAttachment> leakageAttachment;
    QvParameterSlider warmthSlider;
    juce::Label warmthLabel { {}, "Warmth" };
    std::unique_ptr<SliderAttachment> warmthAttachment;
    QvParameterSlider driveSlider;
    juce::Label driveLabel { {}, "TP-91 Drive" };
    std::unique_ptr<SliderAttachment> driveAttachment;
    std::unique_ptr<QvRockerTabletComponent> springTankRocker;
    QvParameterSlider reverbMixSlider;
    juce::Label reverbMixLabel { {}, "Mix" };
    std::unique_ptr<SliderAttachment> reverbMixAttachment;
    QvParameterSlider reverbDecaySlider;
    juce::Label reverbDecayLabel { {}, "Dwell" };
    std::unique_ptr<SliderAttachment> reverbDecayAttachment;
    std::unique_ptr<QvRockerTabletComponent> rotaryRc1Rocker;
    QvParameterSlider rotaryDriveSlider;
    juce::Label rotaryDriveLabel { {}, "6550 Amp" };
    std::unique_ptr<SliderAttachment> rotaryDriveAttachment;
    QvParameterSlider rotarySpreadSlider;
    juce::Label rotarySpreadLabel { {}, "Mics" };
    std::unique_ptr<SliderAttachment> rotarySpreadAttachment;
    QvParameterSlider clickColorSlider;
    juce::Label clickColorLabel { {}, "Color" };
    std::unique_ptr<SliderAttachment> clickColorAttachment;
    QvParameterSlider clickScrubSlider;
    juce::Label clickScrubLabel { {}, "Scrub" };
    std::unique_ptr<SliderAttachment> clickScrubAttachment;
    QvParameterSlider clickReleaseSlider;
    juce::Label clickReleaseLabel { {}, "Rel Click" };
    std::unique_ptr<SliderAttachment> clickReleaseAttachment;
    QvParameterSlider velToClickSlider;
    juce::Label velToClickLabel { {}, "Vel->Spd" };
    std::unique_ptr<SliderAttachment> velToClickAttachment;
    QvParameterSlider masterTuneSlider;
    juce::Label masterTuneLabel { {}, "Tune Hz" };
    std::unique_ptr<SliderAttachment> masterTuneAttachment;
    // Every tablet slider's attachment, to show a restored state, which tells the parameters' listeners nothing.
    std::vector<SliderAttachment*> tabletSliderAttachments;
    std::uint32_t shownParameterRestores = 0;
    QvParameterSlider leakToneSlider;
    juce::Label leakToneLabel { {}, "Tone" };
    std::unique_ptr<SliderAttachment> leakToneAttachment;
    QvParameterSlider leakFloorSlider;
    juce::Label leakFloorLabel { {}, "Floor" };
    std::unique_ptr<SliderAttachment> leakFloorAttachment;
    QvParameterSlider leakSpreadSlider;
    juce::Label leakSpreadLabel { {}, "Spread" };
    std::unique_ptr<SliderAttachment> leakSpreadAttachment;
    QvParameterSlider swellMinSlider;
    juce::Label swellMinLabel { {}, "Swl Min" };
    std::unique_ptr<SliderAttachment> swellMinAttachment;
    QvParameterSlider swellCurveSlider;
    juce::Label swellCurveLabel { {}, "Swl Crv" };
    std::unique_ptr<SliderAttachment> swellCurveAttachment;
    std::unique_ptr<QvRockerTabletComponent> noDropModRocker;
    std::unique_ptr<QvRockerTabletComponent> keepOneFootDrawbarRocker;
    QvParameterSlider percNormVolSlider;
    juce::Label percNormVolLabel { {}, "Norm Vol" };
    std::unique_ptr<SliderAttachment> percNormVolAttachment;
    QvParameterSlider percSoftVolSlider;
    juce::Label percSoftVolLabel { {}, "Soft Vol" };
    std::unique_ptr<SliderAttachment> percSoftVolAttachment;
    QvParameterSlider percCutoffSlider;
    juce::Label percCutoffLabel { {}, "Cutoff" };
    std::unique_ptr<SliderAttachment> percCutoffAttachment;

    bool expanderMode = false;
    int expanderPage = 0;
    int expanderBank = 0;  // 0 upper B, 1 lower B, 2 upper A#, 3 lower A#
    int rackDrawer = 3;    // 0 studio rack, 1 expert voicing, 2 luthier deck, 3 3D lab

    juce::TextButton expanderButton { "EXPANDER" };
    juce::TextButton prevProgramButton { "<" }, nextProgramButton { ">" }, audioMidiButton { "AUDIO / MIDI" };
    std::array<juce::TextButton, 3> pageButtons;
    std::array<juce::TextButton, 4> bankButtons;
    std::array<juce::TextButton, 12> presetKeyButtons;
    std::array<juce::TextButton, 3> rotarySpeedButtons;
    std::array<juce::TextButton, 6> vibratoModeButtons;
    std::array<juce::TextButton, 4> rackDrawerButtons;
    std::array<juce::TextButton, 4> conditionProfileButtons;

    // Hit rectangles left by the last console paint for the mouse handler.
    juce::Rectangle<float> plateBounds, startSwitchBounds, runSwitchBounds, guideButtonBounds;
    bool creditsVisible = false;
    // Takes every click while the credits card is up: JUCE lets children take clicks even when the
    // editor refuses clicks for its children, so this front-most child holds them back.
    juce::Component creditsClickShield;
    bool standaloneFullScreen = false, applyingFullScreenScale = false;
    juce::Rectangle<int> savedWindowBounds;
    bool guideVisible = false;
    float guideAlpha = 1.0f;
    float guideHold = 0.0f;  // seconds locked with RUN on while the guide is up
    juce::Rectangle<float> guideCardBounds, guideCloseBounds, guideStartBounds, guideRunBounds;
    // What the switch box and the guide paint: taken at each refresh tick and after a switch click.
    MotorSnapshot motorShown;
    // The switch box as the refresh timer last had it repainted.
    MotorBoxFace motorBoxShown;
    int lastMidiEventCount = 0;
    int midiLedTicks = 0, midiDetectTicks = 0;
    bool deckTimerFast = false;
    juce::String detectedMidiDeviceName;
    int shownSplitPoint = -1;
    bool shownSplitLearnPending = false;
    std::uint64_t repaintHash = 0, upperKeyMask = 0, lowerKeyMask = 0;
    bool midiLedLit = false, midiLedLearning = false;
    juce::String rotaryReadout;
    // The part of the editor's window under the application's other windows (menus, tooltips) at
    // the last tick, in that window's coordinates.
    juce::Rectangle<int> areaUnderPopups;

    // Shows the tooltips of the top-bar keys, in the standalone window and in hosts alike.
    juce::TooltipWindow tooltipWindow { nullptr, 700 };

    // The call-out box of the standalone audio/MIDI panel while it is open; the editor closes it
    // when it dies, since the panel works on the holder's devices.
    juce::Component::SafePointer<juce::CallOutBox> audioMidiCallOut;
    // Where that box opens; null: on the desktop. A bare X server without a window manager cannot
    // show temporary desktop windows, so headless tests open it inside a component of their own.
    juce::Component* audioMidiCallOutParent = nullptr;

private:
    // Construction groups, in the order the constructor runs them.
    void wireDrawbarBanks();
    void wireConsoleTablets();
    void createConsoleWidgets();
    void createTopBarControls();
    void wireParameterSliders();
    void createExpanderControls();
    void openAudioMidiPanel();
    void dismissAudioMidiPanel();

    void openCreditsCard();
    void closeCreditsCard();
    void paintCreditsCard (juce::Graphics& g);
    void paintConsole (juce::Graphics& g);

    // Repaints asked for by the timer and the visibility pass, reported to repaintListener.
    void requestRepaint (juce::Component& target, juce::Rectangle<int> area = {});
    void requestRepaint (juce::Rectangle<int> area = {}) { requestRepaint (*this, area); }

    void refreshMidiLamp();
    void refreshTopBarToggles();
    void refreshDrawbars();
    void refreshRestoredParameters();
    bool refreshStateHash();
    void refreshManuals (bool hashChanged);
    void refreshMotorArea();
    void refreshRotaryReadout();
    void refreshAreaUnderClosedPopups();
    void advanceGuideFade (float secondsPerTick);
    void showMotorSwitchChange();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewProjectAudioProcessorEditor)
};
