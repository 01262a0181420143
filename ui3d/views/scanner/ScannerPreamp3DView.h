#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace qrv::ui3d
{
// The SCANNER tab: the vertical scanner bay with its sync motor and line box, and a bar that
// switches the vibrato, its mode, the capacitor era and the chorus mix.
class ScannerPreamp3DView : public juce::Component
{
public:
    struct State
    {
        bool vibratoOn = false;
        std::int32_t vibratoModeIndex = 0;   // 0..5 = V1, V2, V3, C1, C2, C3
        float scannerPhase = 0.0f;           // turns
        std::int32_t capacitorEra = 0;
        float outputMeter = 0.0f;
        bool vibratoEnabled = false;
        bool vibratoLowerEnabled = false;
        float chorusMixDepth = 0.0f;
        float motorSpeed = 0.0f;             // 1.0 = synchronous
        bool motorLocked = false;
        bool motorRunEnabled = false;
        double shaftPhase = 0.0;             // rad
    };

    ScannerPreamp3DView();
    ~ScannerPreamp3DView() override;

    void setState (const State& newState);
    void setTagsEnabled (bool on);
    void resetCameraToDefaults();

    void paint (juce::Graphics& g) override;

    std::function<void (int mode)> onVibratoModeSelected;
    std::function<void (int era)> onCapacitorEraSelected;
    std::function<void (bool on)> onUpperVibratoToggled;
    std::function<void (bool on)> onLowerVibratoToggled;
    std::function<void (float mix)> onChorusMixChanged;

    bool tagsEnabled = false;

private:
    State state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScannerPreamp3DView)
};
} // namespace qrv::ui3d
