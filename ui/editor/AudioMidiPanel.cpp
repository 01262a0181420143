#include "ui/editor/PluginEditor.h"

#include "ui/editor/EditorDevices.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace
{
constexpr int kPanelWidth = 680;
constexpr int kPanelHeight = 410;
constexpr int kHeaderHeight = 44;
constexpr int kCloseBandWidth = 196;
constexpr int kSelectorItemHeight = 28;

// The standalone application's audio output and MIDI input choices, shown in a call-out box.
// Every save goes through the holder that is running at that moment, and the editor releases the
// selector before it dies, so nothing here touches a holder that is gone.
class TouchAudioMidiModal : public juce::Component
{
public:
    explicit TouchAudioMidiModal (juce::AudioDeviceManager& deviceManager)
        : deviceSelector (std::make_unique<juce::AudioDeviceSelectorComponent> (deviceManager, 0, 0, 0, 2, true, false, true, false))
    {
        deviceSelector->setItemHeight (kSelectorItemHeight);
        addAndMakeVisible (*deviceSelector);

        closeButton.setButtonText ("X   CLOSE AUDIO / MIDI");
        closeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff8c2218));
        closeButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xfffff3dc));
        closeButton.onClick = [this] {
            saveDeviceState();
            if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
                box->dismiss();
        };
        addAndMakeVisible (closeButton);
        setSize (kPanelWidth, kPanelHeight);
    }

    ~TouchAudioMidiModal() override
    {
        if (deviceSelector != nullptr)
            saveDeviceState();
    }

    // Saves once more and lets go of the holder's device manager, while the holder still lives.
    void releaseDevices()
    {
        if (deviceSelector == nullptr)
            return;
        saveDeviceState();
        deviceSelector.reset();
    }

    void paint (juce::Graphics& g) override
    {
        const int w = getWidth();
        const int h = juce::jmin (getHeight(), kHeaderHeight);
        g.fillAll (juce::Colour (0xff14110e));
        g.setColour (juce::Colour (0xff261910));
        g.fillRect (0, 0, w, h);
        g.setColour (juce::Colour (0xff9b6c3a));
        g.drawHorizontalLine (h - 1, 0.0f, (float) w);
        g.setColour (juce::Colour (0xffffb84d));
        g.setFont (juce::Font (14.0f, juce::Font::bold));
        g.drawText (juce::String::fromUTF8 ("QUORVANE 91  \xe2\x80\x94  AUDIO & CORE-MIDI INTERFACES"),
                    juce::Rectangle<int> (14, 0, w - 220, kHeaderHeight), juce::Justification::centredLeft, true);
    }

    void resized() override
    {
        const int w = getWidth();
        const int h = juce::jmin (getHeight(), kHeaderHeight);
        const int b = juce::jmin (w, kCloseBandWidth);
        closeButton.setBounds (w - b + 6, 5, juce::jmax (b - 12, 0), juce::jmax (h - 10, 0));
        if (deviceSelector != nullptr)
            deviceSelector->setBounds (8, h + 6, juce::jmax (w - 16, 0), juce::jmax (getHeight() - h - 12, 0));
    }

private:
    static void saveDeviceState() { EditorDevices::current().saveStandaloneDeviceState(); }

    std::unique_ptr<juce::AudioDeviceSelectorComponent> deviceSelector;
    juce::TextButton closeButton;
};
} // namespace

void NewProjectAudioProcessorEditor::openAudioMidiPanel()
{
    // A host owns the audio devices: there the button offers the MIDI controller menu instead.
    auto* deviceManager = EditorDevices::current().getStandaloneDeviceManager();
    if (deviceManager == nullptr)
    {
        midiProfileCombo.showPopup();
        return;
    }
    dismissAudioMidiPanel();
    audioMidiCallOut = &juce::CallOutBox::launchAsynchronously (std::make_unique<TouchAudioMidiModal> (*deviceManager),
                                                                 audioMidiButton.getScreenBounds(), audioMidiCallOutParent);
}

void NewProjectAudioProcessorEditor::dismissAudioMidiPanel()
{
    auto* box = audioMidiCallOut.getComponent();
    if (box == nullptr)
        return;
    // The box is deleted later, from the message loop; its panel must not reach the holder after now.
    for (auto* child : box->getChildren())
        if (auto* panel = dynamic_cast<TouchAudioMidiModal*> (child))
            panel->releaseDevices();
    box->exitModalState (0);
    box->setVisible (false);
    audioMidiCallOut = nullptr;
}
