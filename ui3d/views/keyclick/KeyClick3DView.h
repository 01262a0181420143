#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>

#include "engine/OrganConstants.h"

namespace qrv::ui3d
{
// The KEYCLICK tab: a window of keys closing their nine busbar contacts, and a solo click audition.
class KeyClick3DView : public juce::Component
{
public:
    struct State
    {
        float keyClickLevel = 0.0f;
        float clickColor = 0.0f;
        float clickScrub = 0.0f;
        float clickRelease = 0.0f;
        float velToClick = 0.0f;
        std::int32_t capacitorEra = 0;
        std::array<std::int32_t, kNumDrawbars> upperDrawbarSteps {};
        bool motorPowered = false;
        float motorRpm = 0.0f;
        std::int32_t lastKeyIndex = 0;     // 0..60
        float lastKeyVelocity = 0.8f;      // 0.05..1
        bool anyKeyActive = false;
        std::uint64_t activeKeyMask = 0;   // bit k: MIDI note 36 + k
        float keyClickPeakLevel = 0.0f;
    };

    KeyClick3DView();
    ~KeyClick3DView() override;

    void setState (const State& newState);
    void setTagsEnabled (bool on);
    void resetCameraToDefaults();
    // Ends an audition the user is holding; the deck calls it when the tab is left.
    void releaseAuditionKeyIfHeld();

    void paint (juce::Graphics& g) override;

    std::function<void (float)> onKeyClickLevelChanged;
    std::function<void (float)> onClickColorChanged;
    std::function<void (float)> onClickScrubChanged;
    std::function<void (float)> onClickReleaseChanged;
    std::function<void (float)> onVelToClickChanged;
    std::function<void (int note, float velocity, bool down)> onAuditionKey;

    bool tagsEnabled = false;
    bool auditionHeld = false;  // the view holds a solo audition key
    int auditionNote = 60;      // MIDI note 36..96 of the audition key

private:
    State state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyClick3DView)
};
} // namespace qrv::ui3d
