#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qrv::ui3d
{
// The REVERB tab: the three-spring tank with travelling waves; a click on a spring plucks it.
class SpringReverb3DView : public juce::Component
{
public:
    struct State
    {
        bool reverbEnabled = false;
        float reverbMix = 0.0f;
        float reverbDecay = 0.0f;
        float outputMeter = 0.0f;
        bool reverbStationaryAux = false;
    };

    SpringReverb3DView();
    ~SpringReverb3DView() override;

    void setState (const State& newState);
    void setTagsEnabled (bool on);
    void resetCameraToDefaults();

    void paint (juce::Graphics& g) override;

    std::function<void (bool on)> onReverbToggled;
    std::function<void (float mix)> onReverbMixChanged;
    std::function<void (float decay)> onReverbDecayChanged;
    std::function<void (bool on)> onStationaryAuxToggled;
    std::function<void (int spring, float position, float strength)> onSpringPluck;  // spring -1 = whole tank

    bool tagsEnabled = false;

private:
    State state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpringReverb3DView)
};
} // namespace qrv::ui3d
