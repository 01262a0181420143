#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class NewProjectAudioProcessor;

// The console's vibrato and chorus selector: a six-position rotary switch with an octagonal cap,
// engraved V-1 C-1 V-2 C-2 V-3 C-3 from left to right. It selects the processor's vibrato mode and
// shows it, lit while either manual's vibrato is on. The editor owns it. Message thread only.
class QvVibratoKnobComponent : public juce::Component
{
public:
    explicit QvVibratoKnobComponent (NewProjectAudioProcessor& processor);
    ~QvVibratoKnobComponent() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    // The dial slot (0..5, left to right) under a pointer in a widget of the given size.
    static int slotForPointer (juce::Point<float> pointer, float width, float height) noexcept;

    static constexpr std::array<const char*, 6> kLabels { "V-1", "C-1", "V-2", "C-2", "V-3", "C-3" };
    static constexpr std::array<int, 6> kDialSlotToMode { 0, 3, 1, 4, 2, 5 };
    static constexpr std::array<int, 6> kModeToDialSlot { 0, 2, 4, 1, 3, 5 };
    static constexpr std::array<float, 6> kAnglesDeg { -78.0f, -47.0f, -16.0f, 16.0f, 47.0f, 78.0f };

    // A drag shorter than this (the framework's rounded distance from the press) keeps the pressed
    // slot, so hand jitter in a click does not switch the scanner twice.
    static constexpr int kDragThresholdPixels = 7;

private:
    void selectSlot (int slot);
    int currentSlot() const;

    NewProjectAudioProcessor& processor;
    bool gestureActive = false;  // a host gesture on "vibratoMode" is open

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvVibratoKnobComponent)
};
