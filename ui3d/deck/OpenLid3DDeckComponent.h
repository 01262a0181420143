#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/OrganConstants.h"
#include "ui/controls/CalibrationFileDialogs.h"
#include "ui3d/core/FrameBufferLender3D.h"
#include "ui3d/core/TurnCounter.h"
#include "ui3d/deck/DeckLayout.h"
#include "ui3d/deck/DeckTelemetry.h"
#include "ui3d/views/console/QvConsoleInterior3DView.h"
#include "ui3d/views/keyclick/KeyClick3DView.h"
#include "ui3d/views/preamp/TubePreamp3DView.h"
#include "ui3d/views/reverb/SpringReverb3DView.h"
#include "ui3d/views/rotary/RotaryCabinet3DView.h"
#include "ui3d/views/scanner/ScannerPreamp3DView.h"
#include "ui3d/views/tonewheel/TonewheelGenerator3DView.h"

class NewProjectAudioProcessor;

namespace qrv::ui3d
{
// The open-lid 3D workbench: a strip of seven tabs and the TAGS, DB/FULL and RESET buttons over one
// visible 3D view. It owns the seven views, feeds the visible one a state record on every tick (the
// editor's refresh timer calls tickAndPushTelemetry while the deck is visible; the deck has no timer),
// and binds the views' callback slots to the processor. Message thread only.
class OpenLid3DDeckComponent : public juce::Component
{
public:
    using ViewTab = qrv::ui3d::ViewTab;

    explicit OpenLid3DDeckComponent (NewProjectAudioProcessor& processor);
    ~OpenLid3DDeckComponent() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Lays out the strip and the views from the size and embeddedInConsole; the editor calls it after
    // changing embeddedInConsole.
    void updateLayout();
    // One frame: the frame buffers made anew for a size that has settled, time step, shaft, wheels, rotors
    // and meter, then the visible view's record, unless frames are paced down because they take longer
    // than the tick allows (FramePacer3D).
    void tickAndPushTelemetry();

    void setViewTab (ViewTab tab);
    void setGlobalTagsEnabled (bool on);
    void resetActiveCameras();
    void updateHoverState (juce::Point<float> p);

    void launchLoadCalibrationDialog();
    void launchSaveCalibrationDialog();
    // The generator view's condition buttons: voicing preset and six parameters of one condition.
    void applyVoicingConditionProfile (int index);

    // The DB/FULL button, empty while hidden (in the 3D lab drawer, or no room).
    juce::Rectangle<float> dbButtonBounds() const { return dbButton; }

    std::function<void (bool)> onDrawbarsModeChanged;

private:
    NewProjectAudioProcessor& processor;

public:
    // The views, in ViewTab order, and the record the deck last built for each.
    QvConsoleInterior3DView consoleView;
    TonewheelGenerator3DView tonewheelView;
    KeyClick3DView keyClickView;
    ScannerPreamp3DView scannerView;
    TubePreamp3DView preampView;
    SpringReverb3DView reverbView;
    RotaryCabinet3DView rotaryView;

    QvConsoleInterior3DView::State consoleState;
    TonewheelGenerator3DView::State tonewheelState;
    KeyClick3DView::State keyClickState;
    ScannerPreamp3DView::State scannerState;
    TubePreamp3DView::State preampState;
    SpringReverb3DView::State reverbState;
    RotaryCabinet3DView::State rotaryState;

    // The frame buffers of the view on screen, lent to each view in turn, kept while the deck is resized and
    // made anew for its size once the size has settled, and freed while the deck is hidden.
    FrameBufferLender3D frameBuffers;

    ViewTab activeTab = ViewTab::Console;
    bool drawbarsMode = false;       // flipped only by the DB/FULL button
    bool embeddedInConsole = true;   // written by the editor: true over the console, false in the 3D lab drawer

    // How the calibration dialogs open; tests replace it to answer without windows.
    CalibrationFileDialogs::DialogHost dialogs = CalibrationFileDialogs::DialogHost::native();
    std::shared_ptr<juce::FileChooser> fileChooser;  // the running dialog; a new one replaces it
    juce::String statusMessage;      // result of the last dialog; the generator view shows it

    // Frame-tick state.
    std::uint64_t telemetryTicks = 0;  // calls of tickAndPushTelemetry
    double lastTickMs = 0.0;           // 0: no previous tick, the next one steps 1/60 s
    double shaftPhase = 0.0;           // rad, [0, 2 pi)
    double hornAngle = 0.0, drumAngle = 0.0;  // rad, not wrapped; read from the two turn counters
    double lastHornPhase = 0.0, lastDrumPhase = 0.0;  // turns, as seen by the previous tick
    int rotorStillTicks = 0;
    bool rotorAnglesSeeded = false;
    float outputMeter = 0.0f;
    int selectedWheel = 45;
    float cachedTuneHz = 440.0f;  // the master tune the two wheel caches were loaded for
    std::array<float, kNumWheels> wheelFrequencyHz {};  // Hz as the wheels sound at cachedTuneHz
    std::array<std::int32_t, kNumWheels> wheelTeeth {};
    int lastVoicingPreset = 0;
    std::array<float, kNumWheels> wheelRotationPhase {};  // rad, [0, 2 pi)

    // Strip geometry, written by updateLayout.
    juce::Rectangle<float> stripBounds;
    juce::Rectangle<float> resetButtonBounds, tagsButtonBounds;
    std::array<juce::Rectangle<float>, kNumViewTabs> tabBounds;

    bool tagsEnabled = false;
    bool compactLabels = false;

    int hoveredTab = -1;
    bool tagsButtonHovered = false;
    bool dbButtonHovered = false;  // the editor clears it when it moves the deck
    bool resetButtonHovered = false;

    bool lastModelRc3 = false;  // the cabinet's RC-3 flag as the last tick saw it

private:
    std::array<WorkbenchView3D*, kNumViewTabs> allViews();  // in ViewTab order
    // Only the view on screen has frame buffers, the deck's: none while the deck is hidden.
    void lendBuffersToViewOnScreen();
    void initStaticStrings();
    void bindInteractiveCallbacks();
    void reloadWheelCaches (float tuneHz);
    // The tick; recordAlways sends the record even while frames are paced down (a view just shown,
    // a dialog's result).
    void tick (bool recordAlways);
    void pushActiveViewState (const DeckTelemetry::Rotors& rotors);
    void finishLoad (const juce::File& file);
    void finishSave (const juce::File& file);
    void paintTabs (juce::Graphics& g) const;
    void paintButtons (juce::Graphics& g) const;
    void repaintStrip();

    juce::Rectangle<float> dbButton;
    TurnCounter hornTurns, drumTurns;

    juce::Font tabFont, buttonFont;
    std::array<juce::String, kNumViewTabs> tabLabels, compactTabLabels;
    juce::String rc3Label, compactRc3Label, drawbarsLabel, full3dLabel, dbLabel, fullLabel, tagsLabel, resetLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpenLid3DDeckComponent)
};
} // namespace qrv::ui3d
