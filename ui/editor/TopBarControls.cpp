/*
 * Builds the editor's top-bar keys and menus and connects them to the audio processor. Controls
 * that mirror a processor setting start from its value; from then on a click or menu choice writes
 * to the processor and refreshes what depends on it. The MIDI profile and split menus pass their
 * item ids to handlers that sort them into actions. Where code changes a control itself it does so
 * without notification, so the control's own callback does not run.
 */
#include "ui/editor/PluginEditor.h"

#include "ui/editor/MidiMenuItems.h"

namespace
{
constexpr juce::uint32 kComboBackground = 0xff24180f;
constexpr juce::uint32 kComboText = 0xfff5e6c8;
constexpr juce::uint32 kProfileComboText = 0xffffb347;
constexpr juce::uint32 kComboOutline = 0xff7c5532;

constexpr const char* kTributeTooltip[] {
    "Philly '56 Custom Console & RC-3 Rig:",
    "- Lower-Left Cheek 4 Silver Custom Pots (BASS, TREBLE, PERC VOL, DIRECT DI BLEND)",
    "- Top-Left Octagonal CHORUS MIX ('55 Thin -> C3 -> Pure Vibrato)",
    "- 1-Speed RC-3 Half-Moon with Free-Wheeling Lower Drum Coast-Down",
    "- Under-Mount Reverb Knob to the Left of the Half-Moon Switch",
    "- Live Drawbar Banks (Upper Bb: 888888888, Upper B: 888000008 + Perc)",
};

constexpr const char* kOpenLidTooltip[] {
    "Open Unified 6-Module 3D Luthier Workbench (@ 60 FPS):",
    "1. Q-91 Console Interior Cutaway & Laced Cloth Wiring (Click any module to inspect)",
    "2. 91-Tonewheel Generator + Full 91-Wheel Luthier Calibration (Trim dB, H2, H3, .qrvcal)",
    "3. Upright 16-Plate Pelzic Capacitive Scanner & 18-Section LC Vibrato Line Box",
    "4. TP-91 5-Tube Preamp, Doghouse Swell Variable Air-Capacitor & Percussion Keyer",
    "5. Type-4 Vertical 3-Spring Counter-Wound Reverb Tank (Interactive Pluck/Boing)",
    "6. RC-1 / RC-3 Rotary Cabinet (V-21, 15\" Woofer, Dual 6550s & OC3)",
    "Tip: Click [ DRAWBARS ] in the 3D top bar anytime to peek/pull all 38 live drawbars!",
};

constexpr const char* kFullScreenTooltip = "Toggle Standalone Full Screen (F11 / Cmd+Ctrl+F / Esc)";

// The length N is deduced from the array, so a tooltip can gain or lose lines without a count to
// keep in step.
template <size_t N>
juce::String joinLines (const char* const (&lines)[N])
{
    return juce::StringArray (lines, (int) N).joinIntoString ("\n");
}

void colourCombo (juce::ComboBox& box, juce::uint32 text)
{
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (kComboBackground));
    box.setColour (juce::ComboBox::textColourId, juce::Colour (text));
    box.setColour (juce::ComboBox::outlineColourId, juce::Colour (kComboOutline));
}
} // namespace

void NewProjectAudioProcessorEditor::createTopBarControls()
{
    // JUCE flips a toggling button before it calls onClick, so the callbacks below read the new
    // state. The bar's look and feel also takes this flag as its sign to draw a lamp.
    for (auto* toggle : { &tributeButton, &splitButton, &foldbackButton, &studioRackButton, &expertButton, &luthierButton,
                          &openLidButton, &testToneButton })
        toggle->setClickingTogglesState (true);

    colourCombo (programCombo, kComboText);
    // A combo box keeps id 0 for no selection, so ids run one above program indices: program 0 is
    // item 1, program 5 is item 6.
    for (int i = 0; i < audioProcessor.getNumPrograms(); ++i)
        programCombo.addItem (audioProcessor.getProgramName (i), i + 1);
    programCombo.setSelectedId (audioProcessor.getCurrentProgram() + 1, juce::dontSendNotification);
    programCombo.onChange = [this] {
        const int id = programCombo.getSelectedId();
        // Without a selection the id is 0, which would ask for program -1.
        if (id >= 1)
            audioProcessor.setCurrentProgram (id - 1);
    };
    addAndMakeVisible (programCombo);

    for (auto* b : { &initButton, &tributeButton })
    {
        b->setLookAndFeel (&barLookAndFeel);
        addAndMakeVisible (*b);
    }
    // The processor is reset first, then the keys and menus are brought in line by hand, since
    // silent changes run no callbacks. The foldback lamp is read back from the engine, so that
    // read must follow the reset.
    initButton.onClick = [this] {
        audioProcessor.resetToFactoryDefaults();
        programCombo.setSelectedId (1, juce::dontSendNotification);
        tributeButton.setToggleState (false, juce::dontSendNotification);
        splitButton.setToggleState (false, juce::dontSendNotification);
        refreshSplitMenuItems();
        foldbackButton.setToggleState (audioProcessor.engine.lowerFoldbackEnabled.load(), juce::dontSendNotification);
        testToneButton.setToggleState (false, juce::dontSendNotification);
        luthierDeck->selectedPreset = 0;
        luthierDeck->statusText.clear();
        luthierDeck->repaint();
        openLidDeck->statusMessage.clear();
        updateDrawerVisibility();
    };
    // The processor outlives the editor window, so a reopened editor must start from the stored
    // value, not from off.
    tributeButton.setToggleState (audioProcessor.kestroTributeMode.load(), juce::dontSendNotification);
    tributeButton.setTooltip (joinLines (kTributeTooltip));
    tributeButton.onClick = [this] {
        audioProcessor.setKestroTributeMode (tributeButton.getToggleState(), true);
        updateDrawerVisibility();
    };

    refreshMidiProfileMenuItems();
    colourCombo (midiProfileCombo, kProfileComboText);
    midiProfileCombo.onChange = [this] { handleMidiProfileMenuChoice (midiProfileCombo.getSelectedId()); };
    addAndMakeVisible (midiProfileCombo);

    splitButton.setLookAndFeel (&barLookAndFeel);
    splitButton.setToggleState (audioProcessor.splitEnabled.load(), juce::dontSendNotification);
    splitButton.onClick = [this] {
        // Switching the split off also drops a learn request that is still waiting. Both values
        // are written before the menu is refreshed.
        if (! splitButton.getToggleState())
            audioProcessor.learnSplitPointPending = false;
        audioProcessor.setSplitEnabled (splitButton.getToggleState());
        refreshSplitMenuItems();
        repaint();
    };
    addAndMakeVisible (splitButton);

    refreshSplitMenuItems();
    colourCombo (splitCombo, kComboText);
    splitCombo.onChange = [this] { handleSplitMenuChoice (splitCombo.getSelectedId()); };
    addAndMakeVisible (splitCombo);

    for (auto* b : { &octaveDownButton, &octaveUpButton, &foldbackButton, &studioRackButton, &expertButton, &luthierButton,
                     &openLidButton, &fullScreenButton, &testToneButton, &panicButton })
    {
        b->setLookAndFeel (&barLookAndFeel);
        // The key is styled either way but added only in the standalone application; in a plug-in
        // host it gets no parent here.
        if (b == &fullScreenButton && ! isStandaloneApplication())
            continue;
        addAndMakeVisible (*b);
    }

    // The processor clamps the shift to -3..3, so a press at either end changes nothing.
    octaveDownButton.onClick = [this] {
        audioProcessor.setOctaveShift (audioProcessor.octaveShift.load() - 1);
        repaint();
    };
    octaveUpButton.onClick = [this] {
        audioProcessor.setOctaveShift (audioProcessor.octaveShift.load() + 1);
        repaint();
    };

    foldbackButton.setToggleState (audioProcessor.engine.lowerFoldbackEnabled.load(), juce::dontSendNotification);
    foldbackButton.onClick = [this] { audioProcessor.engine.setLowerFoldbackEnabled (foldbackButton.getToggleState()); };

    // The four drawer toggles form a group in which at most one is on.
    for (auto* drawer : { &studioRackButton, &expertButton, &luthierButton, &openLidButton })
        drawer->onClick = [this, drawer] {
            // The clicked key has already flipped, so on means its drawer was just opened and the
            // other three go off, silently, so that their own onClick does not run. Clicking an
            // open drawer's key again skips the loop and leaves all four off.
            if (drawer->getToggleState())
                for (auto* other : { &studioRackButton, &expertButton, &luthierButton, &openLidButton })
                    if (other != drawer)
                        other->setToggleState (false, juce::dontSendNotification);
            updateDrawerVisibility();
        };
    openLidButton.setWantsKeyboardFocus (false);
    openLidButton.setTooltip (joinLines (kOpenLidTooltip));

    fullScreenButton.setWantsKeyboardFocus (false);
    fullScreenButton.setTooltip (kFullScreenTooltip);
    fullScreenButton.onClick = [this] { toggleStandaloneFullScreen(); };

    testToneButton.setToggleState (audioProcessor.testToneEnabled.load(), juce::dontSendNotification);
    testToneButton.onClick = [this] { audioProcessor.setTestToneEnabled (testToneButton.getToggleState()); };

    // The tone has to be stopped in the processor as well, because the silent toggle change does
    // not run the test-tone callback. The note reset is only flagged here, not carried out.
    panicButton.onClick = [this] {
        testToneButton.setToggleState (false, juce::dontSendNotification);
        audioProcessor.setTestToneEnabled (false);
        audioProcessor.resetNotesPending = true;
    };
}

// Sorts one id from the profile menu into automatic detection, a manual profile or an option to
// flip.
void NewProjectAudioProcessorEditor::handleMidiProfileMenuChoice (int itemId)
{
    auto flip = [] (std::atomic<bool>& option) { option = ! option.load(); };

    namespace ids = MidiMenuItems;
    if (itemId == ids::autoProfile)
    {
        // The old device name is cleared before detection, so it cannot be taken for a fresh
        // result.
        audioProcessor.setMidiControllerProfile (0, false);
        detectedMidiDeviceName.clear();
        autoDetectMidiHardware();
        refreshMidiProfileMenuItems();
        return;
    }
    if (itemId > ids::autoProfile && itemId <= ids::lastManualProfile)
    {
        // Profile numbers lie one below item ids, so item 4 selects profile 3.
        audioProcessor.setMidiControllerProfile (itemId - 1, true);
        return;
    }

    switch (itemId)
    {
        case ids::invertDrawbars: flip (audioProcessor.invertDrawbarCCs); break;
        case ids::sustainMode: flip (audioProcessor.sustainControlsRotary); break;
        case ids::pitchBendRotary: flip (audioProcessor.pitchBendRotary); break;
        case ids::clearLearn: audioProcessor.clearAllMidiLearnMappings(); break;
        case ids::waterfallAssist: audioProcessor.engine.waterfallAssistEnabled = ! audioProcessor.engine.waterfallAssistEnabled; break;
        case ids::presetKeys: flip (audioProcessor.midiPresetKeys); break;
        case ids::monoOutput: flip (audioProcessor.monoOutputMode); break;
        // Id 0, which the combo gives for no selection, or an unknown id changes nothing and skips
        // the refresh.
        default: return;
    }
    refreshMidiProfileMenuItems();
}

void NewProjectAudioProcessorEditor::handleSplitMenuChoice (int itemId)
{
    namespace ids = MidiMenuItems;
    if (itemId == ids::splitLowerOctave)
    {
        audioProcessor.setSplitLowerOctaveUp (! audioProcessor.splitLowerOctaveUp.load());
        refreshSplitMenuItems();
        repaint();
    }
    else if (itemId == ids::splitLearn)
    {
        // The next played note between 36 and 84 becomes the split point.
        audioProcessor.learnSplitPointPending = true;
        refreshSplitMenuItems();
    }
    else if (itemId >= ids::firstSplitPoint && itemId <= ids::lastSplitPoint)
    {
        // A point chosen by hand cancels a waiting learn; otherwise the next played note could
        // replace it.
        audioProcessor.learnSplitPointPending = false;
        // The id is the note plus one, because note 0 could not be an item id: item 61 sets note
        // 60.
        audioProcessor.setSplitPointMidiNote (itemId - 1);
        refreshSplitMenuItems();
        repaint();
    }
}
