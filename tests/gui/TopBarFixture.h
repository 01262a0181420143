#pragma once

#include "EditorFixture.h"

#include "ui/editor/EditorDevices.h"

#include <initializer_list>
#include <utility>
#include <vector>

// The editor's devices as a test chooses them: a list of MIDI inputs, a standalone holder present
// or not, the inputs the holder has switched on and the device-state saves made through it.
namespace qrvtest
{
struct FakeDevices : EditorDevices
{
    FakeDevices (bool holderRunning, std::initializer_list<const char*> inputNames) : standalone (holderRunning)
    {
        plug (inputNames);
    }

    // Replaces the connected inputs; each input's identifier is "id:" and its name.
    void plug (std::initializer_list<const char*> inputNames)
    {
        inputs.clear();
        for (const auto* name : inputNames)
            inputs.add ({ name, juce::String ("id:") + name });
    }

    juce::Array<juce::MidiDeviceInfo> getMidiInputs() override { return inputs; }
    juce::AudioDeviceManager* getStandaloneDeviceManager() override { return standalone ? &manager : nullptr; }
    bool isMidiInputEnabled (const juce::String& identifier) override { return enabled.contains (identifier); }
    void enableMidiInput (const juce::String& identifier) override { enabled.add (identifier); }
    void saveStandaloneDeviceState() override { saves += standalone ? 1 : 0; }

    bool standalone;
    juce::Array<juce::MidiDeviceInfo> inputs;
    juce::StringArray enabled;  // every enable call, so a second switch-on would show twice
    juce::AudioDeviceManager manager;
    int saves = 0;
};

// An editor over fake devices, in the standalone form (a running holder) or the hosted one.
struct TopBarFixture
{
    explicit TopBarFixture (bool standalone = true, std::initializer_list<const char*> inputNames = {})
        : devices (standalone, inputNames), ui (standalone)
    {
    }

    NewProjectAudioProcessor& processor() { return *ui.processor; }
    NewProjectAudioProcessorEditor& editor() { return *ui.editor; }

    // A left click in the middle of a button, as the user's hand makes it.
    static void click (juce::Button& button)
    {
        MouseDriver (button).click (button.getLocalBounds().getCentre().toFloat());
    }

    // The items of a combo box that carry an ID, in menu order.
    static std::vector<std::pair<int, juce::String>> items (juce::ComboBox& box)
    {
        std::vector<std::pair<int, juce::String>> found;
        for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu(), true); it.next();)
            if (it.getItem().itemID != 0)
                found.emplace_back (it.getItem().itemID, it.getItem().text);
        return found;
    }

    static juce::String itemText (juce::ComboBox& box, int id)
    {
        for (const auto& [itemId, text] : items (box))
            if (itemId == id)
                return text;
        return {};
    }

    FakeDevices devices;
    EditorDevices::ScopedUse use { devices };
    EditorFixture ui;
};
} // namespace qrvtest
