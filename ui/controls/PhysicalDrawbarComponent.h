#pragma once

#include "ui/controls/ControlAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// One harmonic drawbar of the console: a chrome shaft pulled out of its slot with a coloured
// handle, showing and editing one step 0..8. The pedal drawbars attach to a parameter; the bank
// drawbars read and write through function objects that the editor binds. A drag may be handed
// over sideways to the neighbouring drawbar under the pointer. Message thread only.
class PhysicalDrawbarComponent : public juce::Component
{
public:
    enum class HandleColorScheme : int
    {
        brown = 0,
        white = 1,
        black = 2
    };

    // Parameter form: the step follows the parameter and edits go out through the control's edits.
    PhysicalDrawbarComponent (juce::RangedAudioParameter& parameter, ControlEdits edits, const juce::String& label,
                              HandleColorScheme scheme, std::function<void()> onBeforeEdit);

    // Function form: the step comes from getStep and goes to setStep; onGesture brackets drags.
    PhysicalDrawbarComponent (std::function<int()> getStep, std::function<void (int)> setStep,
                              const juce::String& label, HandleColorScheme scheme,
                              std::function<void (bool)> onGesture);

    ~PhysicalDrawbarComponent() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    int getCurrentStep() const;

    // Sets the step from a pointer height in this widget's own coordinates; a drawbar calls it on
    // its neighbour when a drag moves sideways.
    void setStepFromMouseY (float y);

    // Length unit of the drawing and the pointer mapping for a widget of the given width.
    static float scaleForWidth (float width) noexcept;

    // The step that a pointer at height y selects on a widget of the given size; -1 when the
    // widget is too short to travel.
    static int stepForPointer (float y, float width, float height) noexcept;

    // The footage text as engraved on the handle: the fractional footages lose their feet mark.
    static juce::String handleText (const juce::String& label);

    std::unique_ptr<ControlAttachment> attachment;
    std::function<int()> getStep;
    std::function<void (int)> setStep;
    std::function<void (bool)> onGesture;
    juce::String label;
    HandleColorScheme scheme;
    std::function<void()> onBeforeEdit;
    std::function<void()> onRightClick;  // set by the editor: opens the MIDI-learn menu

    // Read and written by the editor's refresh timer as well as by this widget.
    int currentStep = 0;
    int lastPaintedStep = -1;
    bool isDragging = false;

private:
    void commitStep (int step);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhysicalDrawbarComponent)
};
