#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>

#include "engine/OrganConstants.h"

namespace qrv::ui3d
{
// The CONSOLE tab: the organ's insides seen from behind. The deck feeds it a State on each tick
// while the tab is shown; a double-click on an assembly asks the deck to open that assembly's tab.
class QvConsoleInterior3DView : public juce::Component
{
public:
    struct State
    {
        bool motorRunning = false;
        double shaftPhase = 0.0;                          // rad
        std::array<float, kNumWheels> wheelRotationPhase {}; // rad
        std::array<float, kNumWheels> wheelActivity {};      // 0..1
        std::int32_t activeKeyCount = 0;
        std::int32_t capacitorEra = 0;
        std::int32_t voicingPresetIndex = 0;
        bool vibratoOn = false;
        std::int32_t vibratoModeIndex = 0;
        float scannerPhase = 0.0f;                        // turns
        float preampDrive = 0.0f;
        float swellPosition = 0.0f;
        float outputMeter = 0.0f;
        float percussionBusLevel = 0.0f;
        float keyClickFlashLevel = 0.0f;
        bool reverbEnabled = false;
        float reverbMix = 0.0f;
        bool rotaryEnabled = false;
        bool modelRc3 = false;
        float hornSpeedHz = 0.0f;                         // rev/s
        bool motorStartHeld = false;
        bool motorRunEnabled = false;
        float motorSpeed = 0.0f;                          // 1.0 = synchronous
        float motorStartContact = 0.0f;
        bool motorLocked = false;
    };

    QvConsoleInterior3DView();
    ~QvConsoleInterior3DView() override;

    void setState (const State& newState);
    void setTagsEnabled (bool on);
    void resetCameraToDefaults();

    void paint (juce::Graphics& g) override;

    // Module 1..6 of the assembly double-clicked (generator, scanner, preamp, reverb, cabinet, keys).
    std::function<void (int module)> onInspectModule;

    bool tagsEnabled = false;

private:
    State state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvConsoleInterior3DView)
};
} // namespace qrv::ui3d
