#include "ui/editor/PluginEditor.h"

void NewProjectAudioProcessorEditor::wireConsoleTablets()
{
    auto& p = audioProcessor;
    auto make = [this] (std::unique_ptr<QvRockerTabletComponent>& tablet, const char* title, const char* onText, const char* offText,
                        std::function<bool()> isOn, std::function<void()> toggle) {
        tablet = std::make_unique<QvRockerTabletComponent> (title, onText, offText, std::move (isOn), std::move (toggle), false,
                                                            std::function<bool()>());
        addAndMakeVisible (*tablet);
    };
    make (rotaryCabinetRocker, "ROTARY\nCABINET", "ON", "BYPASS", [&p] { return p.isRotaryEnabled(); },
          [&p] { p.setRotaryEnabled (! p.isRotaryEnabled()); });
    make (vibratoSwellRocker, "VIBRATO\nSWELL", "ON", "OFF", [&p] { return p.isVibratoEnabled(); },
          [&p] { p.setVibratoEnabled (! p.isVibratoEnabled()); });
    make (vibratoGreatRocker, "VIBRATO\nGREAT", "ON", "OFF", [&p] { return p.isVibratoLowerEnabled(); },
          [&p] { p.setVibratoLowerEnabled (! p.isVibratoLowerEnabled()); });
    vibratoKnob = std::make_unique<QvVibratoKnobComponent> (p);
    addAndMakeVisible (*vibratoKnob);
    make (percPowerRocker, "PERC\nPOWER", "ON", "OFF", [&p] { return p.isPercussionEnabled(); },
          [&p] { p.setPercussionEnabled (! p.isPercussionEnabled()); });
    make (percVolumeRocker, "PERC\nVOLUME", "SOFT", "NORM", [&p] { return p.isPercussionSoft(); },
          [&p] { p.setPercussionSoft (! p.isPercussionSoft()); });
    make (percDecayRocker, "PERC\nDECAY", "FAST", "SLOW", [&p] { return p.isPercussionFast(); },
          [&p] { p.setPercussionFast (! p.isPercussionFast()); });
    make (percHarmRocker, "PERC\nHARM", "3RD", "2ND", [&p] { return p.isPercussionThirdHarmonic(); },
          [&p] { p.setPercussionThirdHarmonic (! p.isPercussionThirdHarmonic()); });
}

void NewProjectAudioProcessorEditor::wireParameterSliders()
{
    auto& p = audioProcessor;
    auto record = [this, &p] (juce::Slider& slider, juce::Label& label, std::unique_ptr<SliderAttachment>& attachment, const char* id,
                              bool startHidden) {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 36, 18);
        if (startHidden)
        {
            addChildComponent (slider);
            addChildComponent (label);
        }
        else
        {
            addAndMakeVisible (slider);
            addAndMakeVisible (label);
        }
        attachment = std::make_unique<SliderAttachment> (p.apvts, id, slider);
    };
    auto tablet = [this] (std::unique_ptr<QvRockerTabletComponent>& t, const char* title, const char* onText, const char* offText,
                          std::function<bool()> isOn, std::function<void()> toggle) {
        t = std::make_unique<QvRockerTabletComponent> (title, onText, offText, std::move (isOn), std::move (toggle), true,
                                                       std::function<bool()>());
        addChildComponent (*t);
    };

    record (masterGainSlider, masterGainLabel, masterGainAttachment, "masterGain", false);
    record (keyClickSlider, keyClickLabel, keyClickAttachment, "keyClick", true);
    record (leakageSlider, leakageLabel, leakageAttachment, "leakage", true);
    record (warmthSlider, warmthLabel, warmthAttachment, "warmth", true);
    record (driveSlider, driveLabel, driveAttachment, "drive", true);
    tablet (springTankRocker, "SPRING\nTANK", "ON", "OFF", [&p] { return p.isReverbEnabled(); },
            [&p] { p.setReverbEnabled (! p.isReverbEnabled()); });
    record (reverbMixSlider, reverbMixLabel, reverbMixAttachment, "reverbMix", true);
    record (reverbDecaySlider, reverbDecayLabel, reverbDecayAttachment, "reverbDecay", true);
    tablet (rotaryRc1Rocker, "ROTARY\n122", "ON", "BYPASS", [&p] { return p.isRotaryEnabled(); },
            [&p] { p.setRotaryEnabled (! p.isRotaryEnabled()); });
    record (rotaryDriveSlider, rotaryDriveLabel, rotaryDriveAttachment, "rotaryDrive", true);
    record (rotarySpreadSlider, rotarySpreadLabel, rotarySpreadAttachment, "rotarySpread", true);
    record (clickColorSlider, clickColorLabel, clickColorAttachment, "clickColor", true);
    record (clickScrubSlider, clickScrubLabel, clickScrubAttachment, "clickScrub", true);
    record (clickReleaseSlider, clickReleaseLabel, clickReleaseAttachment, "clickRelease", true);
    record (velToClickSlider, velToClickLabel, velToClickAttachment, "velToClick", true);
    record (masterTuneSlider, masterTuneLabel, masterTuneAttachment, "masterTune", true);
    record (leakToneSlider, leakToneLabel, leakToneAttachment, "leakTone", true);
    record (leakFloorSlider, leakFloorLabel, leakFloorAttachment, "leakFloor", true);
    record (leakSpreadSlider, leakSpreadLabel, leakSpreadAttachment, "leakSpread", true);
    record (swellMinSlider, swellMinLabel, swellMinAttachment, "swellMin", true);
    record (swellCurveSlider, swellCurveLabel, swellCurveAttachment, "swellCurve", true);
    tablet (noDropModRocker, "NO DROP\nMOD", "ON", "STOCK", [&p] { return p.isPercNoDropMod(); },
            [&p] { p.setPercNoDropMod (! p.isPercNoDropMod()); });
    tablet (keepOneFootDrawbarRocker, "KEEP 1'\nDRAWBAR", "ON", "STOCK", [&p] { return p.isPercKeep9thMod(); },
            [&p] { p.setPercKeep9thMod (! p.isPercKeep9thMod()); });
    record (percNormVolSlider, percNormVolLabel, percNormVolAttachment, "percNormVol", true);
    record (percSoftVolSlider, percSoftVolLabel, percSoftVolAttachment, "percSoftVol", true);
    record (percCutoffSlider, percCutoffLabel, percCutoffAttachment, "percCutoff", true);
}
