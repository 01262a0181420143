#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

class NewProjectAudioProcessor;

namespace qrv::ui3d
{
// The open-lid 3D workbench deck as the editor sees it: a hidden child that the editor shows over
// its console or in the expander's 3D lab drawer, lays out, ticks once per refresh tick while it is
// visible, and whose DB/FULL button switches between the full 3D view and the view that keeps the
// console's drawbars. Message thread only.
class OpenLid3DDeckComponent : public juce::Component
{
public:
    explicit OpenLid3DDeckComponent (NewProjectAudioProcessor& processor);
    ~OpenLid3DDeckComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;

    // Lays out the top strip and the DB/FULL button from the current size and embeddedInConsole.
    void updateLayout();
    // Advances the deck's animation by the time since the previous call and reads the organ's state.
    void tickAndPushTelemetry();

    // The DB/FULL button, present only while the deck sits over the console.
    juce::Rectangle<float> dbButtonBounds() const;

    std::function<void (bool)> onDrawbarsModeChanged;
    bool drawbarsMode = false;       // flipped only by the DB/FULL button
    bool embeddedInConsole = true;   // written by the editor's visibility pass
    bool dbButtonHovered = false;
    juce::Rectangle<float> stripBounds;
    juce::String statusMessage;      // result line of the deck's calibration dialogs

    std::uint64_t telemetryTicks = 0;  // calls of tickAndPushTelemetry, for the editor's tests
    double shaftPhase = 0.0;           // turns of the generator shaft, for the animation

private:
    NewProjectAudioProcessor& processor;
    double lastTickMs = -1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpenLid3DDeckComponent)
};
} // namespace qrv::ui3d
