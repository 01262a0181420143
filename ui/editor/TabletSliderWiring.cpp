/*
 * Creates the console's rocker tablets and the parameter sliders and connects them to the
 * processor. Tablets hold no state of their own here: they get callbacks that read the processor
 * and flip its value, plus a right-click handler for MIDI learn. Each slider is styled, bound to
 * its parameter through an attachment and entered in tabletSliderAttachments, the list used to
 * show a restored state. Local lambdas carry the shared steps, so a new control normally takes one
 * call.
 */
#include "ui/editor/PluginEditor.h"

#include "ui/controls/ConsoleFonts.h"

namespace
{
// The MIDI-learn entry of a tablet: parameter ID and menu name; a null ID offers no learn.
struct TabletLearn
{
    const char* parameterId;
    const char* name;
};

// For tablets without a learn entry; only the tablet lambda in wireParameterSliders() checks for
// it.
constexpr TabletLearn kNoLearn { nullptr, nullptr };
constexpr int kTextBoxWidth = 36;
constexpr int kTuneTextBoxWidth = 44;  // "masterTune" shows hertz with two decimals
constexpr int kTextBoxHeight = 18;
constexpr float kLabelFontHeight = 11.2f;
} // namespace

void NewProjectAudioProcessorEditor::wireConsoleTablets()
{
    // The callbacks below capture p by reference and outlive this function. That works because p
    // refers to the processor itself, not to a local copy, so they stay valid as long as the
    // processor does.
    auto& p = audioProcessor;
    // Builds one console tablet, visible from the start. It installs the right-click handler
    // without testing the ID, so learn must name a real parameter here; kNoLearn belongs to the
    // lambda of the same kind in wireParameterSliders().
    auto make = [this] (std::unique_ptr<QvRockerTabletComponent>& tablet, const char* title, const char* onText, const char* offText,
                        std::function<bool()> isOn, std::function<void()> toggle, std::function<bool()> isActive, TabletLearn learn) {
        tablet = std::make_unique<QvRockerTabletComponent> (title, onText, offText, std::move (isOn), std::move (toggle), false,
                                                            std::move (isActive));
        // learn is captured by value because the parameter is gone by the time of a click. Its two
        // pointers stay good since the callers pass string literals.
        tablet->onRightClick = [this, learn] { audioProcessor.showMidiLearnPopupMenu (learn.parameterId, learn.name, true); };
        addAndMakeVisible (*tablet);
    };
    // The percussion options only act while percussion is on; they still store their state when off.
    auto percussionOn = [&p] { return p.isPercussionEnabled(); };

    // The toggle reads the present state and writes its opposite at each click, so it also starts
    // from the right value after a change made elsewhere, such as by the host or MIDI.
    make (rotaryCabinetRocker, "ROTARY\nCABINET", "ON", "BYPASS", [&p] { return p.isRotaryEnabled(); },
          [&p] { p.setRotaryEnabled (! p.isRotaryEnabled()); }, {}, { "rotaryEnabled", "Rotary Cabinet ON/BYPASS" });
    make (vibratoSwellRocker, "VIBRATO\nSWELL", "ON", "OFF", [&p] { return p.isVibratoEnabled(); },
          [&p] { p.setVibratoEnabled (! p.isVibratoEnabled()); }, {}, { "vibratoEnabled", "Vibrato Swell (Upper)" });
    make (vibratoGreatRocker, "VIBRATO\nGREAT", "ON", "OFF", [&p] { return p.isVibratoLowerEnabled(); },
          [&p] { p.setVibratoLowerEnabled (! p.isVibratoLowerEnabled()); }, {}, { "vibratoLowerEnabled", "Vibrato Great (Lower)" });
    // The knob takes the processor itself instead of callbacks, so there is no state to wire here.
    vibratoKnob = std::make_unique<QvVibratoKnobComponent> (p);
    addAndMakeVisible (*vibratoKnob);
    make (percPowerRocker, "PERC\nPOWER", "ON", "OFF", [&p] { return p.isPercussionEnabled(); },
          [&p] { p.setPercussionEnabled (! p.isPercussionEnabled()); }, {}, { "percEnabled", "Percussion ON/OFF" });
    // The "on" text stands for the true state: while isPercussionSoft() is true the tablet is at
    // SOFT, and a click stores false, which is NORM. percussionOn is passed as the activity test,
    // not as a guard in the toggle, so a click can still store the choice.
    make (percVolumeRocker, "PERC\nVOLUME", "SOFT", "NORM", [&p] { return p.isPercussionSoft(); },
          [&p] { p.setPercussionSoft (! p.isPercussionSoft()); }, percussionOn, { "percSoft", "Percussion Volume (Soft/Normal)" });
    make (percDecayRocker, "PERC\nDECAY", "FAST", "SLOW", [&p] { return p.isPercussionFast(); },
          [&p] { p.setPercussionFast (! p.isPercussionFast()); }, percussionOn, { "percFast", "Percussion Decay (Fast/Slow)" });
    make (percHarmRocker, "PERC\nHARM", "3RD", "2ND", [&p] { return p.isPercussionThirdHarmonic(); },
          [&p] { p.setPercussionThirdHarmonic (! p.isPercussionThirdHarmonic()); }, percussionOn,
          { "percThird", "Percussion Harmonic (3rd/2nd)" });
}

// Only the master gain slider is visible at once. The other sliders, their labels and the tablets
// made here are added hidden and wait for a visibility pass.
void NewProjectAudioProcessorEditor::wireParameterSliders()
{
    auto& p = audioProcessor;
    // Shared look of slider and label. The accent flag only picks the colours, and startHidden
    // applies to both components so that they start out alike.
    auto styleKnob = [this] (juce::Slider& slider, juce::Label& label, bool accent, bool startHidden, const char* parameterId) {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, kTextBoxWidth, kTextBoxHeight);
        slider.setColour (juce::Slider::thumbColourId, juce::Colour (accent ? 0xffff7b29 : 0xffffb347));
        slider.setColour (juce::Slider::trackColourId, juce::Colour (accent ? 0xffd94e1f : 0xffc87d28));
        // The parameter keeps its default normalised to 0..1 while the slider works in real units,
        // hence the conversion: on a linear range of 0 to 10, a default of 0.5 makes a
        // double-click return to 5. A null or unknown ID just leaves the slider without this
        // reset.
        if (parameterId != nullptr)
            if (auto* parameter = audioProcessor.apvts.getParameter (parameterId))
                slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));
        if (startHidden)
            addChildComponent (slider);
        else
            addAndMakeVisible (slider);

        label.setColour (juce::Label::textColourId, juce::Colour (accent ? 0xffffb347 : 0xfff5e6c8));
        label.setFont (ConsoleFonts::bold (kLabelFontHeight));
        if (startHidden)
            addChildComponent (label);
        else
            addAndMakeVisible (label);
    };
    // Styles, binds and lists one slider. The ID must exist in the parameter tree, because the
    // lookup result is dereferenced when the attachment is built.
    auto record = [this, &p, styleKnob] (juce::Slider& slider, juce::Label& label, std::unique_ptr<SliderAttachment>& attachment,
                                         const char* id, bool accent, bool startHidden) {
        styleKnob (slider, label, accent, startHidden, id);
        attachment = std::make_unique<SliderAttachment> (*p.apvts.getParameter (id), slider, ControlEdits::ofOrgan (p, id));
        // The list holds plain pointers while the editor's members own the attachments. Replacing
        // or resetting an attachment later means updating this list too, or it keeps a dangling
        // entry.
        tabletSliderAttachments.push_back (attachment.get());
    };
    // Like make in wireConsoleTablets(), but the tablet starts hidden, has no activity test and
    // may come without a learn entry.
    auto tablet = [this] (std::unique_ptr<QvRockerTabletComponent>& t, const char* title, const char* onText, const char* offText,
                          std::function<bool()> isOn, std::function<void()> toggle, TabletLearn learn) {
        t = std::make_unique<QvRockerTabletComponent> (title, onText, offText, std::move (isOn), std::move (toggle), true,
                                                       std::function<bool()>());
        // With kNoLearn no handler is installed, so a null ID never reaches the learn menu from
        // here.
        if (learn.parameterId != nullptr)
            t->onRightClick = [this, learn] { audioProcessor.showMidiLearnPopupMenu (learn.parameterId, learn.name, true); };
        addChildComponent (*t);
    };

    // The last two arguments are accent and startHidden, in that order.
    record (masterGainSlider, masterGainLabel, masterGainAttachment, "masterGain", false, false);
    record (keyClickSlider, keyClickLabel, keyClickAttachment, "keyClick", false, true);
    record (leakageSlider, leakageLabel, leakageAttachment, "leakage", false, true);
    record (warmthSlider, warmthLabel, warmthAttachment, "warmth", false, true);
    record (driveSlider, driveLabel, driveAttachment, "drive", true, true);
    tablet (springTankRocker, "SPRING\nTANK", "ON", "OFF", [&p] { return p.isReverbEnabled(); },
            [&p] { p.setReverbEnabled (! p.isReverbEnabled()); }, { "reverbEnabled", "Spring Reverb ON/OFF" });
    record (reverbMixSlider, reverbMixLabel, reverbMixAttachment, "reverbMix", false, true);
    record (reverbDecaySlider, reverbDecayLabel, reverbDecayAttachment, "reverbDecay", true, true);
    // Works on the same processor state as rotaryCabinetRocker. Neither tablet stores it, so a
    // click on either changes what both read.
    tablet (rotaryRc1Rocker, "ROTARY\n122", "ON", "BYPASS", [&p] { return p.isRotaryEnabled(); },
            [&p] { p.setRotaryEnabled (! p.isRotaryEnabled()); }, { "rotaryEnabled", "Rotary Cabinet ON/BYPASS" });
    record (rotaryDriveSlider, rotaryDriveLabel, rotaryDriveAttachment, "rotaryDrive", true, true);
    record (rotarySpreadSlider, rotarySpreadLabel, rotarySpreadAttachment, "rotarySpread", false, true);
    record (clickColorSlider, clickColorLabel, clickColorAttachment, "clickColor", true, true);
    record (clickScrubSlider, clickScrubLabel, clickScrubAttachment, "clickScrub", false, true);
    record (clickReleaseSlider, clickReleaseLabel, clickReleaseAttachment, "clickRelease", false, true);
    record (velToClickSlider, velToClickLabel, velToClickAttachment, "velToClick", true, true);
    // Repeats the steps of record by hand because this slider needs a wider text box.
    styleKnob (masterTuneSlider, masterTuneLabel, false, true, "masterTune");
    // Must follow styleKnob, which sets the common width of 36; this call replaces it with 44.
    masterTuneSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, kTuneTextBoxWidth, kTextBoxHeight);
    masterTuneAttachment = std::make_unique<SliderAttachment> (*p.apvts.getParameter ("masterTune"), masterTuneSlider,
                                                              ControlEdits::ofOrgan (p, "masterTune"));
    // Without this entry the tuning slider would be left out when a restored state is shown.
    tabletSliderAttachments.push_back (masterTuneAttachment.get());
    record (leakToneSlider, leakToneLabel, leakToneAttachment, "leakTone", true, true);
    record (leakFloorSlider, leakFloorLabel, leakFloorAttachment, "leakFloor", false, true);
    record (leakSpreadSlider, leakSpreadLabel, leakSpreadAttachment, "leakSpread", false, true);
    record (swellMinSlider, swellMinLabel, swellMinAttachment, "swellMin", false, true);
    record (swellCurveSlider, swellCurveLabel, swellCurveAttachment, "swellCurve", true, true);
    // This tablet and the next offer no MIDI learn, so a click is their only wiring here.
    tablet (noDropModRocker, "NO DROP\nMOD", "ON", "STOCK", [&p] { return p.isPercNoDropMod(); },
            [&p] { p.setPercNoDropMod (! p.isPercNoDropMod()); }, kNoLearn);
    tablet (keepOneFootDrawbarRocker, "KEEP 1'\nDRAWBAR", "ON", "STOCK", [&p] { return p.isPercKeep9thMod(); },
            [&p] { p.setPercKeep9thMod (! p.isPercKeep9thMod()); }, kNoLearn);
    record (percNormVolSlider, percNormVolLabel, percNormVolAttachment, "percNormVol", true, true);
    record (percSoftVolSlider, percSoftVolLabel, percSoftVolAttachment, "percSoftVol", false, true);
    record (percCutoffSlider, percCutoffLabel, percCutoffAttachment, "percCutoff", true, true);
}
