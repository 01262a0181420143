/*
 * Builds the editor, tears it down and routes its repaint requests. The constructor creates the
 * widget groups first, then takes its baseline values from the processor, sets the size, decides
 * whether the start-up guide opens and starts the refresh timer last. The destructor leaves full
 * screen, closes the device panel and detaches looks and listener before the members die.
 */
#include "ui/editor/PluginEditor.h"

namespace
{
constexpr int kMaxEditorSize = 8192;
constexpr int kRefreshHz = 30;
// Below a tenth of its speed the generator counts as at rest, so the start-up guide opens.
constexpr float kGuideRestSpeed = 0.1f;
} // namespace

bool NewProjectAudioProcessorEditor::isStandaloneApplication() noexcept
{
    // Only tests the factory pointer and never calls it, so asking creates no application object.
    return juce::JUCEApplicationBase::createInstance != nullptr;
}

NewProjectAudioProcessorEditor::NewProjectAudioProcessorEditor (NewProjectAudioProcessor& p)
    : juce::AudioProcessorEditor (&p),
      audioProcessor (p)
{
    // setSize() below calls resized() synchronously, so the child widgets have to exist before it.
    wireDrawbarBanks();
    wireConsoleTablets();
    createConsoleWidgets();
    createTopBarControls();
    wireParameterSliders();
    createExpanderControls();

    // Both counters start at the processor's present values, so what happened before the editor
    // opened does not count as a change.
    lastMidiEventCount = audioProcessor.midiEventCounter.load();
    shownParameterRestores = audioProcessor.parameterRestores.load();
    // The true also delivers events from nested children, which the editor's own mouseDown() does
    // not get.
    addMouseListener (&creditsDismissListener, true);
    autoDetectMidiHardware();

    setResizable (true, false);
    // The design size is also the minimum: the window can grow to 8192 each way but not shrink
    // below 1200 x 540.
    setResizeLimits (kDesignWidth, kDesignHeight, kMaxEditorSize, kMaxEditorSize);
    setSize (kDesignWidth, kDesignHeight);
    setWantsKeyboardFocus (true);

    // One snapshot feeds the whole test: in the standalone application, RUN off at speed 0.05
    // opens the guide, while speed 0.1 or RUN on keeps it closed.
    motorShown = MotorSnapshot::of (audioProcessor.motor);
    if (isStandaloneApplication() && ! motorShown.runEnabled && motorShown.speed < kGuideRestSpeed)
    {
        guideVisible = true;
        guideAlpha = 1.0f;
    }

    updateDrawerVisibility();
    startTimerHz (kRefreshHz);
}

NewProjectAudioProcessorEditor::~NewProjectAudioProcessorEditor()
{
    // Neither a kiosk-mode window nor a device panel may outlive the editor.
    if (standaloneFullScreen)
        toggleStandaloneFullScreen();
    dismissAudioMidiPanel();

    // With nullptr a button falls back to its parent's or the default look, so none refers to a
    // custom one during teardown.
    expanderButton.setLookAndFeel (nullptr);
    prevProgramButton.setLookAndFeel (nullptr);
    nextProgramButton.setLookAndFeel (nullptr);
    audioMidiButton.setLookAndFeel (nullptr);
    for (auto& b : pageButtons) b.setLookAndFeel (nullptr);
    for (auto& b : bankButtons) b.setLookAndFeel (nullptr);
    for (auto& b : presetKeyButtons) b.setLookAndFeel (nullptr);
    for (auto& b : rotarySpeedButtons) b.setLookAndFeel (nullptr);
    for (auto& b : vibratoModeButtons) b.setLookAndFeel (nullptr);
    for (auto& b : rackDrawerButtons) b.setLookAndFeel (nullptr);
    for (auto& b : conditionProfileButtons) b.setLookAndFeel (nullptr);

    for (auto* b : { &initButton, &tributeButton, &splitButton, &octaveDownButton, &octaveUpButton, &foldbackButton,
                     &studioRackButton, &expertButton, &luthierButton, &openLidButton, &fullScreenButton,
                     &testToneButton, &panicButton })
        b->setLookAndFeel (nullptr);

    removeMouseListener (&creditsDismissListener);
    // No tick may reach a half-destroyed editor.
    stopTimer();
}

void NewProjectAudioProcessorEditor::createConsoleWidgets()
{
    upperManualKeyboard = std::make_unique<QvManualKeyboardComponent> (audioProcessor, false);
    lowerManualKeyboard = std::make_unique<QvManualKeyboardComponent> (audioProcessor, true);
    luthierDeck = std::make_unique<QvLuthierCalibrationDeckComponent> (audioProcessor);
    openLidDeck = std::make_unique<qrv::ui3d::OpenLid3DDeckComponent> (audioProcessor);
    openLidDeck->onDrawbarsModeChanged = [this] (bool) { updateDrawerVisibility(); };
    consoleReverbKnob = std::make_unique<QvConsoleReverbKnobComponent> (audioProcessor);
    halfMoonSwitch = std::make_unique<QvHalfMoonSwitchComponent> (audioProcessor);
    mainEchoSwitch = std::make_unique<QvMainEchoSwitchComponent> (audioProcessor);
    kestroCheekPanel = std::make_unique<QvKestroLeftCheekPanelComponent> (audioProcessor);
    kestroUnderReverbKnob = std::make_unique<QvKestroUnderReverbKnobComponent> (audioProcessor);

    addAndMakeVisible (*upperManualKeyboard);
    addAndMakeVisible (*lowerManualKeyboard);
    // Added without being made visible; it stays hidden until a visibility pass shows it.
    addChildComponent (*luthierDeck);
    addChildComponent (*openLidDeck);
    addAndMakeVisible (*consoleReverbKnob);
    addAndMakeVisible (*halfMoonSwitch);
    addAndMakeVisible (*mainEchoSwitch);
    addChildComponent (*kestroCheekPanel);
    addChildComponent (*kestroUnderReverbKnob);
}

void NewProjectAudioProcessorEditor::requestRepaint (juce::Component& target, juce::Rectangle<int> area)
{
    // JUCE repaints nothing for an empty rectangle, so the default argument needs the call without
    // an area. A caller with nothing to redraw must therefore not pass an empty area.
    if (area.isEmpty())
        target.repaint();
    else
        target.repaint (area);

    if (repaintListener != nullptr)
        repaintListener->repaintRequested (target, area);
}
