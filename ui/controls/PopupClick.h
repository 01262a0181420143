#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A press that asks for a context menu: the right button, or Ctrl with any button.
// JUCE's isPopupMenu() on Linux answers only for the right button, so Ctrl is tested here.
inline bool isPopupClick (const juce::MouseEvent& e) noexcept
{
    return e.mods.isRightButtonDown() || e.mods.isCtrlDown();
}
