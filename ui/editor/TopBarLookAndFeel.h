#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the editor's top-bar and expander text buttons: dark lacquered hardware keys, toggle
// keys with an amber pilot lamp, and a red PANIC key. Decided per call from the button's text,
// size and toggle state; the colour arguments and colour IDs are ignored. Owned by the editor,
// which clears it from every button before it dies. Message thread only.
class QvHardwareBarLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    // Text height for a button of the given height and text.
    static float textHeightFor (float buttonHeight, const juce::String& text) noexcept;
};
