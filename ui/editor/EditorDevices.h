#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// What the editor reaches of the machine's devices: the connected MIDI inputs and, in the
// standalone application, the running holder's device manager and its saved device state. The
// holder is looked up on every call, so nothing here can outlive it. The framework's devices are
// used unless a test puts stand-ins in their place. Message thread only.
class EditorDevices
{
public:
    virtual ~EditorDevices() = default;

    // The connected MIDI inputs, in the system's order.
    virtual juce::Array<juce::MidiDeviceInfo> getMidiInputs();
    // The running standalone holder's device manager: null in a plug-in host and once the holder is gone.
    virtual juce::AudioDeviceManager* getStandaloneDeviceManager();
    // Whether the running holder has this MIDI input switched on; false without a holder.
    virtual bool isMidiInputEnabled (const juce::String& identifier);
    // Switches a MIDI input on in the running holder; nothing without a holder.
    virtual void enableMidiInput (const juce::String& identifier);
    // Saves the running holder's device state into the application's settings; nothing without a holder.
    virtual void saveStandaloneDeviceState();

    // The devices the editor uses now.
    static EditorDevices& current() noexcept;

    // While it lives, the editor reaches the given devices instead of the framework's.
    class ScopedUse
    {
    public:
        explicit ScopedUse (EditorDevices& devices);
        ~ScopedUse();
        ScopedUse (const ScopedUse&) = delete;
        ScopedUse& operator= (const ScopedUse&) = delete;

    private:
        EditorDevices* previous;
    };
};
