#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class NewProjectAudioProcessor;

// The tribute console's left cheek block: four knobs for a bass and a treble equaliser, a
// percussion volume trim and a direct-DI blend, drawn as a 2 x 2 grid or, when narrow, as four
// rows. It writes the processor's tribute equaliser and DI members directly and the percussion
// trim through its setter; it offers no MIDI-learn menu. The editor owns it and shows it only in
// the tribute console. Message thread only.
class QvKestroLeftCheekPanelComponent : public juce::Component
{
public:
    explicit QvKestroLeftCheekPanelComponent (NewProjectAudioProcessor& processor);
    ~QvKestroLeftCheekPanelComponent() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    enum Control
    {
        none = -1,
        bass = 0,
        treble = 1,
        perc = 2,
        directDi = 3
    };

    // Whether a widget of the given width is laid out as a 2 x 2 grid (else as four rows), for the
    // drawing and the pointer alike.
    static bool usesGrid (float width) noexcept;

    // The control under a point of a widget of the given size.
    static int controlAt (juce::Point<float> point, float width, float height) noexcept;

    // A control's value normalised to 0..1, and the write of one.
    float normalisedValue (int control) const;
    void setNormalisedValue (int control, float v);

    static constexpr std::array<const char*, 4> kLabels { "BASS", "TREB", "PERC", "DI" };
    static constexpr std::array<const char*, 4> kFullLabels { "BASS EQ", "TREBLE EQ", "PERC TRIM", "DIRECT DI" };
    static constexpr std::array<float, 4> kKestroDefaults { 0.6f, 0.625f, 0.78f, 0.18f };

    // The value text under a grid knob: "+1.2 dB" or "78%".
    static juce::String valueText (int control, float v);

private:
    void paintKnob (juce::Graphics& g, juce::Point<float> centre, float radius, float v, bool grid) const;
    void endPercussionGestures();

    NewProjectAudioProcessor& processor;
    int activeControl = none;  // the control under the current press
    float dragStartY = 0.0f;
    float valueAtPress = 0.5f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvKestroLeftCheekPanelComponent)
};
