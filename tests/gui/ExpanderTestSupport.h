#pragma once

#include "EditorFixture.h"

#include "ui/controls/PhysicalDrawbarComponent.h"

namespace qrvtest
{
// What a completed click does to a button: a toggle key flips its state and notifies, any other
// button notifies. The framework's own mouse path needs a real pointer over the button.
inline void clickButton (juce::Button& button)
{
    if (button.getClickingTogglesState())
        button.setToggleState (! button.getToggleState(), juce::sendNotificationSync);
    else if (button.onClick)
        button.onClick();
}

// A pointer height on a drawbar that selects the given step.
inline float pointerYForStep (const PhysicalDrawbarComponent& drawbar, int step)
{
    const auto w = (float) drawbar.getWidth();
    const auto h = (float) drawbar.getHeight();
    for (float y = 0.0f; y < h; y += 0.25f)
        if (PhysicalDrawbarComponent::stepForPointer (y, w, h) == step)
            return y;
    return -1.0f;
}
} // namespace qrvtest
