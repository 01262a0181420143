#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class NewProjectAudioProcessor;

// An on-screen organ manual: twelve reverse-coloured preset keys (C to B) followed by the 61
// playing keys, MIDI 36 to 96. A click on a preset key selects that registration; a press or drag
// over the playing keys plays notes through the processor's on-screen channels. Keys are drawn down
// while the engine holds them, whatever their source, and the split point is marked while the split
// is on. The editor owns one per manual. Message thread only.
class QvManualKeyboardComponent : public juce::Component
{
public:
    QvManualKeyboardComponent (NewProjectAudioProcessor& processor, bool isLowerManual);
    ~QvManualKeyboardComponent() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // The key under p: a preset key 0..11 (isPresetKey true) or a note 36..96. Points off the keys
    // map to the nearest key; before the keyboard has a width there are no keys and the result is -1.
    int hitTestKeyAtPoint (juce::Point<float> p, bool& isPresetKey) const;

private:
    // One held note per mouse source: a second finger must not take over, or strand, the first one's note.
    struct HeldNote
    {
        int source = -1;  // sourceKey of the pointer holding it, -1 for a free slot
        int note = -1;
    };
    static constexpr int kMaxHeldNotes = 10;

    // Mouse, pen and touch sources number themselves separately, so the type is part of the key.
    static int sourceKey (const juce::MouseInputSource& source) noexcept;
    int heldNoteOf (int source) const noexcept;
    HeldNote* slotOf (int source) noexcept;
    bool isHeldByAnotherSource (int note, int source) const noexcept;
    void pressNote (int source, int note);
    void releaseHeldNote (HeldNote& held);
    void paintSplitMarker (juce::Graphics& g, float keyWidth, float blackWidth) const;

    NewProjectAudioProcessor& processor;
    const bool isLowerManual;
    std::array<HeldNote, kMaxHeldNotes> heldNotes {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvManualKeyboardComponent)
};
