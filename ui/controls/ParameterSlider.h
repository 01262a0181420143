#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

#include "ui/controls/PopupClick.h"

// The editor's parameter slider. A popup click (right button or Ctrl) belongs to the MIDI-learn menu
// that the editor opens for eight of them; JUCE's slider would take that press as a drag and jump to
// the pointer under a host gesture before the menu appears. Here the whole press leaves the value alone.
class QvParameterSlider : public juce::Slider
{
public:
    void mouseDown (const juce::MouseEvent& e) override
    {
        popupPress = isPopupClick (e);
        if (! popupPress)
            juce::Slider::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! popupPress)
            juce::Slider::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! std::exchange (popupPress, false))
            juce::Slider::mouseUp (e);
    }

    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        if (! isPopupClick (e))
            juce::Slider::mouseDoubleClick (e);
    }

private:
    bool popupPress = false;
};
