#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace qrv::ui3d
{
// The ROTARY tab: the rotary cabinet with horn, drum, motors, amplifier, microphones and room.
class RotaryCabinet3DView : public juce::Component
{
public:
    struct State
    {
        bool rotaryEnabled = false;
        std::int32_t rotarySpeedIndex = 0;   // 0 stop, 1 slow, 2 fast
        bool modelRc3 = false;
        bool rotaryDiffuser = false;
        std::int32_t rotaryPulley = 0;
        bool rotaryModelRc2 = false;
        std::int32_t rotaryRoomType = 0;
        std::int32_t rotaryPlacement = 0;
        float rotaryRoomAmount = 0.0f;
        float hornSpeedHz = 0.0f;            // rev/s
        float drumSpeedHz = 0.0f;            // rev/s
        double hornAngle = 0.0;              // rad, not wrapped
        double drumAngle = 0.0;              // rad, not wrapped
        float rotaryDrive = 0.0f;
        float rotarySpread = 0.0f;
        float micDistance = 0.0f;
        std::int32_t micModel = 0;           // 0 "57+421", 1 "U67", 2 "R-121"
        float kestroDirectDiBlend = 0.0f;
        float outputMeter = 0.0f;
    };

    RotaryCabinet3DView();
    ~RotaryCabinet3DView() override;

    void setState (const State& newState);
    void setTagsEnabled (bool on);
    void resetCameraToDefaults();

    void paint (juce::Graphics& g) override;

    std::function<void (int speed)> onRotarySpeedSelected;
    std::function<void (float)> onRotaryDriveChanged;
    std::function<void (float)> onRotarySpreadChanged;
    std::function<void (float)> onMicDistanceChanged;
    std::function<void (bool)> onRotaryRc3ModeToggled;
    std::function<void (int model)> onMicModelSelected;
    std::function<void (float)> onDirectDiBlendChanged;
    std::function<void (bool)> onDiffuserToggled;
    std::function<void (int)> onPulleySelected;
    std::function<void (bool)> onModelRc2Toggled;
    std::function<void (int)> onRoomTypeSelected;
    std::function<void (int)> onPlacementSelected;
    std::function<void (float)> onRoomAmountChanged;

    bool tagsEnabled = false;

private:
    State state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryCabinet3DView)
};
} // namespace qrv::ui3d
