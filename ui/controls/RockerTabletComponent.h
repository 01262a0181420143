#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A two-state rocker tablet: a cream console paddle or a dark rack paddle with the "on" word at its
// top, a one- or two-line title and the "off" word at its bottom, tilted towards the side in force.
// It keeps no state: it asks isOn and isActive when it paints and calls onToggle on a press.
// The editor builds the console and rack-drawer tablets and binds them. Message thread only.
class QvRockerTabletComponent : public juce::Component
{
public:
    QvRockerTabletComponent (const juce::String& title, const juce::String& onText, const juce::String& offText,
                             std::function<bool()> isOn, std::function<void()> onToggle, bool compactStyle,
                             std::function<bool()> isActive);
    ~QvRockerTabletComponent() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Text scale of a tablet of the given height in either style.
    static float textScaleForHeight (float height, bool compactStyle) noexcept;

    juce::String title;  // "\n" splits it into lines
    juce::String onText;
    juce::String offText;
    std::function<bool()> isOn;       // empty counts as off
    std::function<void()> onToggle;
    bool compactStyle;                // false: console style, true: rack style
    std::function<bool()> isActive;   // empty counts as active
    std::function<void()> onRightClick;  // set by the editor: opens the MIDI-learn menu

private:
    void paintConsoleStyle (juce::Graphics& g, bool on, bool active);
    void paintRackStyle (juce::Graphics& g, bool on);
    juce::StringArray titleLines() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvRockerTabletComponent)
};
