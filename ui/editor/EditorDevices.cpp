/*
 * Answers the editor's questions about MIDI inputs and the standalone device manager through
 * virtual calls on whichever object current() returns. A ScopedUse redirects that choice through
 * one file-level pointer, and its destructor puts the former value back, so nested scopes must end
 * in the reverse order of their start.
 */
#include "ui/editor/EditorDevices.h"

// The holder exists only in builds of the standalone application.
#if defined(JucePlugin_Build_Standalone) && JucePlugin_Build_Standalone
 #define QRV_HAS_STANDALONE_HOLDER 1
 #include <juce_audio_plugin_client/juce_audio_plugin_client.h>
 #include <juce_audio_utils/juce_audio_utils.h>
 #include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#endif

namespace
{
EditorDevices* usedDevices = nullptr;
} // namespace

juce::Array<juce::MidiDeviceInfo> EditorDevices::getMidiInputs()
{
    return juce::MidiInput::getAvailableDevices();
}

juce::AudioDeviceManager* EditorDevices::getStandaloneDeviceManager()
{
#ifdef QRV_HAS_STANDALONE_HOLDER
    if (auto* holder = juce::StandalonePluginHolder::getInstance())
        return &holder->deviceManager;
#endif
    // Plug-in builds compile the holder lookup away and always land here, so callers have to
    // handle null.
    return nullptr;
}

bool EditorDevices::isMidiInputEnabled (const juce::String& identifier)
{
    // Going through the virtual getter lets a substitute that overrides just the manager lookup
    // change this answer too.
    auto* manager = getStandaloneDeviceManager();
    return manager != nullptr && manager->isMidiInputDeviceEnabled (identifier);
}

void EditorDevices::enableMidiInput (const juce::String& identifier)
{
    if (auto* manager = getStandaloneDeviceManager())
        manager->setMidiInputDeviceEnabled (identifier, true);
}

void EditorDevices::saveStandaloneDeviceState()
{
#ifdef QRV_HAS_STANDALONE_HOLDER
    if (auto* holder = juce::StandalonePluginHolder::getInstance())
        holder->saveAudioDeviceState();
#endif
}

EditorDevices& EditorDevices::current() noexcept
{
    static EditorDevices frameworkDevices;
    return usedDevices != nullptr ? *usedDevices : frameworkDevices;
}

EditorDevices::ScopedUse::ScopedUse (EditorDevices& devices) : previous (usedDevices)
{
    usedDevices = &devices;
}

EditorDevices::ScopedUse::~ScopedUse()
{
    usedDevices = previous;
}
