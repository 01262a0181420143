#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace qrv::ui3d
{
// The TP-91 tab: the preamp chassis with its tubes, pots, swell linkage and percussion keyer.
class TubePreamp3DView : public juce::Component
{
public:
    struct State
    {
        float preampDrive = 0.0f;
        float preampWarmth = 0.0f;
        float preampTone = 0.0f;
        std::int32_t preampTubeAgeMode = 0;  // 0..2
        std::int32_t capacitorEra = 0;
        bool pedalDryMod = false;
        float swellPosition = 0.0f;
        float swellMin = 0.0f;               // 0..0.3
        bool percussionOn = false;
        bool percussionSoft = false;
        bool percussionFast = false;
        bool percussionThird = false;
        bool percNoDropMod = false;
        bool percKeep9thMod = false;
        float percVolume = 1.0f;             // 0.2..1.6
        float percCutoff = 1.0f;             // 0.35..2
        float percussionBusLevel = 0.0f;
        float outputMeter = 0.0f;
    };

    TubePreamp3DView();
    ~TubePreamp3DView() override;

    void setState (const State& newState);
    void setTagsEnabled (bool on);
    void resetCameraToDefaults();

    void paint (juce::Graphics& g) override;

    std::function<void (float)> onPreampDriveChanged;
    std::function<void (float)> onPreampWarmthChanged;
    std::function<void (float)> onPreampToneChanged;
    std::function<void (int mode)> onTubeAgeModeSelected;
    std::function<void (bool)> onPedalDryModToggled;
    std::function<void (bool)> onPercussionToggled;
    std::function<void (bool)> onPercussionSoftToggled;
    std::function<void (bool)> onPercussionFastToggled;
    std::function<void (bool)> onPercussionThirdToggled;
    std::function<void (bool)> onPercNoDropModToggled;
    std::function<void (bool)> onPercKeep9thModToggled;
    std::function<void (float)> onPercVolumeChanged;
    std::function<void (float)> onPercCutoffChanged;
    std::function<void (float)> onSwellPedalChanged;

    bool tagsEnabled = false;

private:
    State state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TubePreamp3DView)
};
} // namespace qrv::ui3d
