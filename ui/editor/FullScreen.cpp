/*
 * Switches the standalone application in and out of full screen and scales the editor to fill
 * whatever parent it gets. The F11, Ctrl+Cmd+F and Escape keys lead to the toggle, which flips
 * standaloneFullScreen, moves the window and sets the scale. While that flag is set, later parent
 * resizes fit the scale again. Both scaling paths share applyingFullScreenScale as a re-entry
 * guard, and outside the standalone application keys and resizes just go to the base class.
 */
#include "ui/editor/PluginEditor.h"

namespace
{
using Editor = NewProjectAudioProcessorEditor;

// The casts keep the ratio fractional; dividing the integers would truncate it.
constexpr float kDesignAspect = (float) Editor::kDesignWidth / (float) Editor::kDesignHeight;

// Fits the design into the editor's parent without distortion, by the limiting dimension; a
// parent without a size leaves the scale alone.
void applyFullScreenScale (Editor& editor)
{
    auto* parent = editor.getParentComponent();
    if (parent == nullptr || parent->getWidth() <= 0 || parent->getHeight() <= 0)
        return;
    const auto w = (float) parent->getWidth();
    const auto h = (float) parent->getHeight();
    // Were the design 1000 x 500 (aspect 2), a 1600 x 1000 parent (1.6) would be limited by its
    // width and give 1600 / 1000 = 1.6.
    editor.setScaleFactor (w / h >= kDesignAspect ? h / (float) Editor::kDesignHeight : w / (float) Editor::kDesignWidth);
}
} // namespace

void NewProjectAudioProcessorEditor::toggleStandaloneFullScreen()
{
    auto* window = getTopLevelComponent();
    if (! isStandaloneApplication() || window == nullptr)
        return;

    // Flipped before the window is touched, so a parentSizeChanged() set off by the changes below
    // already sees the new state.
    standaloneFullScreen = ! standaloneFullScreen;
    auto& desktop = juce::Desktop::getInstance();

    if (standaloneFullScreen)
    {
        // Must be read before kiosk mode, which changes the window's bounds.
        savedWindowBounds = window->getBounds();
        desktop.setKioskModeComponent (window, true);
        const auto& displays = desktop.getDisplays();
        const auto* display = displays.getDisplayForRect (window->getScreenBounds());
        if (display == nullptr)
            display = displays.getPrimaryDisplay();
        if (display != nullptr)
            window->setBounds (display->userArea);
    }
    else
    {
        desktop.setKioskModeComponent (nullptr, true);
        setScaleFactor (1.0f);
        // Without usable saved bounds the editor goes back to its design size instead.
        if (savedWindowBounds.getWidth() > 0 && savedWindowBounds.getHeight() > 0)
            window->setBounds (savedWindowBounds);
        else
            setSize (kDesignWidth, kDesignHeight);
    }

    fullScreenButton.setButtonText (standaloneFullScreen ? "EXIT FULL" : "FULL");

    // The scale change resizes the window's content, which must not re-enter the scaling.
    if (! applyingFullScreenScale)
    {
        const juce::ScopedValueSetter<bool> guard (applyingFullScreenScale, true);
        if (standaloneFullScreen)
            applyFullScreenScale (*this);
        else
            setScaleFactor (1.0f);
    }
    repaint();
}

bool NewProjectAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    if (! isStandaloneApplication())
        return juce::Component::keyPressed (key);

    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    // Command is Ctrl on Linux, so the "Cmd+Ctrl+F" chord is Ctrl+F here; the letter may arrive in either case.
    const bool isLetterF = code == 'F' || code == 'f';
    // Escape counts only in full screen; otherwise it falls through to the base class.
    if (code == juce::KeyPress::F11Key || (isLetterF && mods.isCtrlDown() && mods.isCommandDown())
        || (code == juce::KeyPress::escapeKey && standaloneFullScreen))
    {
        toggleStandaloneFullScreen();
        return true;
    }
    return juce::Component::keyPressed (key);
}

void NewProjectAudioProcessorEditor::parentSizeChanged()
{
    juce::AudioProcessorEditor::parentSizeChanged();
    if (isStandaloneApplication() && standaloneFullScreen && ! applyingFullScreenScale)
    {
        const juce::ScopedValueSetter<bool> guard (applyingFullScreenScale, true);
        applyFullScreenScale (*this);
    }
}
