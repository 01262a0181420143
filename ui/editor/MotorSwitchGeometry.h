#pragma once

#include <juce_graphics/juce_graphics.h>

#include "ui/editor/ConsoleGeometry.h"

// The motor switch box on the console's upper switch plate: the START and RUN columns and the "?"
// key beside it. The painting draws and stores these, the refresh timer repaints the box while the
// motor moves, so both take them from here.
struct MotorSwitchGeometry
{
    static constexpr int kBoxRightInset = 124;  // from the window's right edge
    static constexpr int kBoxTopOffset = 12;    // below the console block's top
    static constexpr int kBoxWidth = 84;
    static constexpr int kBoxHeight = 58;
    static constexpr float kSwitchWidth = 32.0f;
    static constexpr float kSwitchCentreInset = 23.0f;  // each switch's centre from its side of the box
    static constexpr float kGuideKeySize = 15.0f;
    static constexpr float kGuideKeyLeftOfBox = 20.0f;
    static constexpr float kGuideKeyBelowTop = 2.0f;

    static juce::Rectangle<int> box (const ConsoleGeometry& g) noexcept
    {
        return { g.width - kBoxRightInset, g.consoleTop + kBoxTopOffset, kBoxWidth, kBoxHeight };
    }

    static juce::Rectangle<float> startSwitch (juce::Rectangle<int> b) noexcept
    {
        return { (float) b.getX() + kSwitchCentreInset - kSwitchWidth / 2.0f, (float) b.getY(), kSwitchWidth, (float) b.getHeight() };
    }

    static juce::Rectangle<float> runSwitch (juce::Rectangle<int> b) noexcept
    {
        return { (float) b.getRight() - kSwitchCentreInset - kSwitchWidth / 2.0f, (float) b.getY(), kSwitchWidth, (float) b.getHeight() };
    }

    static juce::Rectangle<float> guideKey (juce::Rectangle<int> b) noexcept
    {
        return { (float) b.getX() - kGuideKeyLeftOfBox, (float) b.getY() + kGuideKeyBelowTop, kGuideKeySize, kGuideKeySize };
    }
};
