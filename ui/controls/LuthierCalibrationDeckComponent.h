#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

#include "ui/controls/CalibrationFileDialogs.h"
#include "ui/controls/VoicingConditionTable.h"

class NewProjectAudioProcessor;

// The 2D bench on which the user voices the 91-wheel generator wheel by wheel: a bar graph of the
// user trims in chromatic or Bakelite-strip order, edited by dragging (Shift: H2 scale, Alt: H3 scale),
// the four voicing-condition buttons, LOAD CAL and SAVE CAL, and an info line on the wheel under the
// pointer. The editor owns it and shows it in rack drawer 2. Message thread only.
class QvLuthierCalibrationDeckComponent : public juce::Component
{
public:
    explicit QvLuthierCalibrationDeckComponent (NewProjectAudioProcessor& processor);
    ~QvLuthierCalibrationDeckComponent() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Where everything sits for a given size of the deck.
    struct Layout
    {
        juce::Rectangle<float> graph;
        juce::Rectangle<float> title, viewToggle, loadButton, saveButton, infoLine;
        std::array<juce::Rectangle<float>, kNumVoicingConditions> presetButtons;
        float slotWidth = 0.0f;
        float zeroDbY = 0.0f;
    };
    static Layout layoutFor (juce::Rectangle<float> bounds);

    // The wheel shown in the graph's slot under x; every pointer-to-wheel mapping goes through it.
    int wheelAtX (float x) const;

    // The info line for a wheel: its numbers, then the status of the last load or save, or a hint.
    juce::String infoLineText (int wheel) const;

    int hoveredWheel = 45;    // wheel under the pointer or last edited
    int selectedPreset = 0;   // voicing preset shown as chosen, -1 custom; refreshed from the engine on every paint
    bool stripView = false;   // false: chromatic order; true: Bakelite strip order
    juce::String statusText;  // result of the last load or save; the editor's INIT clears it

    // How the LOAD and SAVE dialogs open; tests replace it to answer without windows.
    CalibrationFileDialogs::DialogHost dialogs = CalibrationFileDialogs::DialogHost::native();

private:
    void adjustWheelAtPoint (juce::Point<float> p, juce::ModifierKeys mods);
    void openLoadDialog();
    void openSaveDialog();
    void finishLoad (const juce::File& file);
    void finishSave (const juce::File& file);

    NewProjectAudioProcessor& processor;

    // Hit rectangles left by paint for mouseDown.
    juce::Rectangle<float> viewToggleBounds;
    juce::Rectangle<float> loadButtonBounds;
    juce::Rectangle<float> saveButtonBounds;
    std::array<juce::Rectangle<float>, kNumVoicingConditions> presetButtonBounds;

    std::shared_ptr<juce::FileChooser> fileChooser;  // the running LOAD or SAVE dialog; a new one replaces it

    // Set by a press inside the graph: only such a press may edit wheels while dragging, or a small
    // drag off a header button would set a wheel to +6 dB and drop the preset.
    bool dragEditsWheels = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvLuthierCalibrationDeckComponent)
};
