#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>

#include "engine/OrganConstants.h"

namespace qrv::ui3d
{
// The TONEWHEELS tab: the 91-wheel generator with its per-wheel calibration. The deck feeds it a
// State on each tick while the tab is shown and reads `selectedWheel` back after each setState.
class TonewheelGenerator3DView : public juce::Component
{
public:
    struct State
    {
        bool motorRunning = false;
        bool motorStartHeld = false;
        bool motorRunEnabled = false;
        float motorSpeed = 0.0f;                               // 1.0 = synchronous
        float motorStartContact = 0.0f;
        bool motorLocked = false;
        double shaftPhase = 0.0;                               // rad
        std::array<float, kNumWheels> wheelRotationPhase {};   // rad
        std::array<float, kNumWheels> wheelFrequencyHz {};
        std::array<std::int32_t, kNumWheels> wheelTeeth {};
        std::array<float, kNumWheels> wheelActivity {};        // 0..1
        std::array<float, kNumWheels> wheelUserTrimDb {};      // -12..+6
        std::array<float, kNumWheels> wheelUserH2Scale {};     // 0..4
        std::array<float, kNumWheels> wheelUserH3Scale {};     // 0..4
        std::int32_t luthierVoicingPreset = 0;                 // -1 = custom
        float keyClickLevel = 0.0f;
        float clickScrub = 0.0f;
        float leakageLevel = 0.0f;
        float masterTuneHz = 440.0f;
        std::int32_t activeKeyCount = 0;
        std::int32_t selectedWheel = 45;
        juce::String statusMessage;
    };

    TonewheelGenerator3DView();
    ~TonewheelGenerator3DView() override;

    void setState (const State& newState);
    void setTagsEnabled (bool on);
    void resetCameraToDefaults();

    void paint (juce::Graphics& g) override;

    std::function<void (int wheel)> onWheelSelected;
    std::function<void (int wheel, float dB)> onWheelTrimChanged;
    std::function<void (int wheel, float scale)> onWheelH2Changed;
    std::function<void (int wheel, float scale)> onWheelH3Changed;
    std::function<void (int index)> onVoicingConditionSelected;
    std::function<void()> onLoadCalibrationRequested;
    std::function<void()> onSaveCalibrationRequested;
    std::function<void (float)> onKeyClickLevelChanged;
    std::function<void (float)> onClickScrubChanged;
    std::function<void (float)> onLeakageLevelChanged;
    std::function<void (float hz)> onMasterTuneChanged;

    bool tagsEnabled = false;
    int selectedWheel = 45;  // read back by the deck after every setState

private:
    State state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonewheelGenerator3DView)
};
} // namespace qrv::ui3d
