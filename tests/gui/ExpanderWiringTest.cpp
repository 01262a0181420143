/*
 * Checks that the editor's controls act on the right processor state and that processor changes
 * come back to the controls. Tests build an editor fixture, drive controls by simulated mouse
 * events or button clicks, and read the result from parameters, recorded host events or captured
 * menus. The drawbar tests hinge on which preset key is selected, as this decides whether a bank
 * is live or only stores its steps. Later tests cover learn menus, slider attachments and the
 * expander's keys. Where host events are counted, the recorder is created after the setup, so that
 * it sees only the action being tested.
 */
#include "ExpanderTestSupport.h"

#include "processor/ClassicRegistrations.h"
#include "processor/PresetKeyTables.h"
#include "ui/controls/VoicingConditionTable.h"

#include <gtest/gtest.h>

using qrvtest::clickButton;
using qrvtest::EditorFixture;
using qrvtest::HostEvent;
using qrvtest::HostRecorder;
using qrvtest::MouseDriver;
using Editor = NewProjectAudioProcessorEditor;

namespace
{
// Parameters hold normalised values from 0 to 1; converting gives the parameter's own units, so a
// drawbar at step 6 reads as 6.0f. The id must exist, since the pointer is used unchecked.
float parameterValue (NewProjectAudioProcessor& p, const char* id)
{
    auto* parameter = p.apvts.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

// Drags a drawbar from its current step to the given one and releases it.
void dragDrawbarTo (PhysicalDrawbarComponent& drawbar, int step)
{
    // Pressing at the height of the current step keeps the press from changing anything, so the
    // change comes from the drag. The drawbar must already have a size: pointerYForStep searches
    // its height and returns -1 if no position gives the step.
    MouseDriver mouse (drawbar);
    const float x = (float) drawbar.getWidth() / 2.0f;
    mouse.press ({ x, qrvtest::pointerYForStep (drawbar, drawbar.getCurrentStep()) });
    mouse.drag ({ x, qrvtest::pointerYForStep (drawbar, step) });
    mouse.release ({ x, qrvtest::pointerYForStep (drawbar, step) });
}
} // namespace

// Only the live bank moves host parameters, so only its drags are host gestures.
TEST (DrawbarBankWiring, GesturesOnlyWhileTheBankIsLive)
{
    // A bank is live when its manual's selected preset key is that bank's own adjustable key, B or
    // A#. With a fixed key such as 3 (D#), upper B is not live.
    struct Case
    {
        const char* name;
        bool lowerManual;
        int presetKey;
        // A pointer to member names the bank without needing an editor, because each case creates
        // its own later.
        Editor::DrawbarBank Editor::*bank;
        bool live;
    };
    const Case cases[] {
        { "upper B, key B", false, kPresetKeyB, &Editor::upperBDrawbars, true },
        { "upper B, key D#", false, 3, &Editor::upperBDrawbars, false },
        { "upper A#, key B", false, kPresetKeyB, &Editor::upperASharpDrawbars, false },
        { "upper A#, key A#", false, kPresetKeyASharp, &Editor::upperASharpDrawbars, true },
        { "lower B, key B", true, kPresetKeyB, &Editor::lowerBDrawbars, true },
        { "lower A#, key B", true, kPresetKeyB, &Editor::lowerASharpDrawbars, false },
    };
    for (const auto& c : cases)
    {
        EditorFixture f;
        auto& p = *f.processor;
        // Chosen before the recorder exists, so parameter changes caused by the key selection are
        // not counted as part of the drag.
        c.lowerManual ? p.selectLowerPresetKey (c.presetKey) : p.selectUpperPresetKey (c.presetKey);
        // The parentheses around the member access are needed because [] binds tighter than .*
        // does. Index 0 is the 16' drawbar, matching the parameter ids on the next line.
        auto& drawbar = *((*f.editor).*c.bank)[0];
        const char* id = c.lowerManual ? "lowerDrawbar16" : "drawbar16";
        const int index = qrvtest::parameterIndex (p, id);
        const float liveBefore = parameterValue (p, id);
        // Picks a step that differs from the current one, so that the drag is a real change: from
        // 5 it goes to 2, from anything else to 5.
        const int target = drawbar.getCurrentStep() == 5 ? 2 : 5;

        HostRecorder host (p);
        dragDrawbarTo (drawbar, target);

        EXPECT_EQ (drawbar.getCurrentStep(), target) << c.name << ": the bank stores the step";
        if (c.live)
        {
            // One drag must be exactly one gesture, with a single begin and a single end. The
            // number of changes in between is left open, as a drag may report more than one.
            EXPECT_EQ (host.count (HostEvent::begin, index), 1) << c.name;
            EXPECT_EQ (host.count (HostEvent::end, index), 1) << c.name;
            EXPECT_GE (host.count (HostEvent::change, index), 1) << c.name;
            EXPECT_EQ (parameterValue (p, id), (float) target) << c.name;
        }
        else
        {
            // Looks at events of all parameters, not only this drawbar's, so a drag on a bank that
            // isn't live can't reach the host by way of another parameter either.
            EXPECT_TRUE (host.events().empty()) << c.name << ": nothing reaches the host";
            EXPECT_EQ (parameterValue (p, id), liveBefore) << c.name;
        }
    }
}

// Covers the path the gesture test leaves open: a step set while the bank is not live must be kept
// and then copied to the parameter once the bank's key is selected.
TEST (DrawbarBankWiring, StepStoredOnAFixedKeyReachesTheDrawbarsWhenTheBankIsChosen)
{
    EditorFixture f;
    auto& p = *f.processor;
    p.selectUpperPresetKey (3);
    dragDrawbarTo (*f.editor->upperBDrawbars[4], 6);
    // Shows that the parameter is not at 6 yet, so the equality below can only come from selecting
    // key B.
    EXPECT_NE (parameterValue (p, "drawbar2_23"), 6.0f);

    p.selectUpperPresetKey (kPresetKeyB);
    EXPECT_EQ (parameterValue (p, "drawbar2_23"), 6.0f);
}

// A gesture that is begun but never ended leaves a host believing the control is still held, so
// destroying the editor has to close it.
TEST (DrawbarBankWiring, ClosingTheEditorMidDragEndsTheGesture)
{
    EditorFixture f;
    auto& p = *f.processor;
    const int index = qrvtest::parameterIndex (p, "drawbar8");
    HostRecorder host (p);
    auto& drawbar = *f.editor->upperBDrawbars[2];
    MouseDriver mouse (drawbar);
    mouse.press ({ 9.0f, qrvtest::pointerYForStep (drawbar, drawbar.getCurrentStep()) });
    mouse.drag ({ 9.0f, qrvtest::pointerYForStep (drawbar, 3) });
    // Confirms that the gesture is really open; otherwise the zero count at the end would prove
    // nothing.
    ASSERT_EQ (host.openGestures (index), 1);

    // Destroys the drawbar while it is still pressed. From here on, drawbar and mouse refer to a
    // dead component, so only the recorder is used; the processor belongs to the fixture and lives
    // on.
    f.editor.reset();
    EXPECT_EQ (host.openGestures (index), 0);
}

TEST (DrawbarBankWiring, EveryBankCarriesTheFootageLabelsAndHandleColours)
{
    using Scheme = PhysicalDrawbarComponent::HandleColorScheme;
    // In drawbar order, the same order as kDrawbarNames: index 0 (16') is brown, index 2 (8')
    // white, index 4 (2 2/3') black and index 8 (1') white.
    const Scheme schemes[] { Scheme::brown, Scheme::brown, Scheme::white, Scheme::white, Scheme::black,
                             Scheme::white, Scheme::black, Scheme::black, Scheme::white };
    EditorFixture f;
    auto& e = *f.editor;
    // Iterates over addresses, so the four banks are examined in place and not copied.
    for (const auto* bank : { &e.upperASharpDrawbars, &e.upperBDrawbars, &e.lowerASharpDrawbars, &e.lowerBDrawbars })
        for (size_t i = 0; i < bank->size(); ++i)
        {
            EXPECT_EQ ((*bank)[i]->label, juce::String (NewProjectAudioProcessor::kDrawbarNames[i]));
            EXPECT_EQ ((*bank)[i]->scheme, schemes[i]) << i;
        }
    EXPECT_EQ (e.pedalDrawbars[0]->label, "16'");
    EXPECT_EQ (e.pedalDrawbars[1]->label, "8'");
    for (const auto& pedal : e.pedalDrawbars)
        EXPECT_EQ (pedal->scheme, Scheme::brown);
}

// Popup clicks (right button, or Ctrl with the left) open the learn menu of the control's parameter.
TEST (TabletSliderWiring, LearnMenusOfDrawbarsAndTablets)
{
    struct Case
    {
        const char* control;
        // A plain function pointer, to which the captureless lambdas in the table convert. They
        // must state juce::Component* as return type, since a lambda returning a derived pointer
        // would not convert.
        juce::Component* (*child) (Editor&);
        const char* menuName;  // null: no learn menu
        bool isButton;
    };
    // Both banks of a manual lead to the same parameter, so upper A# 16' and upper B 16' expect
    // the same menu. The two rotary tablets share one as well.
    const Case cases[] {
        { "upper A# 16'", [] (Editor& e) -> juce::Component* { return e.upperASharpDrawbars[0].get(); }, "Upper Drawbar 16'", false },
        { "upper B 16'", [] (Editor& e) -> juce::Component* { return e.upperBDrawbars[0].get(); }, "Upper Drawbar 16'", false },
        { "lower B 2 2/3'", [] (Editor& e) -> juce::Component* { return e.lowerBDrawbars[4].get(); }, "Lower Drawbar 2 2/3'", false },
        { "lower A# 1'", [] (Editor& e) -> juce::Component* { return e.lowerASharpDrawbars[8].get(); }, "Lower Drawbar 1'", false },
        { "pedal 8'", [] (Editor& e) -> juce::Component* { return e.pedalDrawbars[1].get(); }, "Pedal Drawbar 8'", false },
        { "rotary cabinet", [] (Editor& e) -> juce::Component* { return e.rotaryCabinetRocker.get(); }, "Rotary Cabinet ON/BYPASS", true },
        { "rotary 122", [] (Editor& e) -> juce::Component* { return e.rotaryRc1Rocker.get(); }, "Rotary Cabinet ON/BYPASS", true },
        { "vibrato great", [] (Editor& e) -> juce::Component* { return e.vibratoGreatRocker.get(); }, "Vibrato Great (Lower)", true },
        { "perc harmonic", [] (Editor& e) -> juce::Component* { return e.percHarmRocker.get(); }, "Percussion Harmonic (3rd/2nd)", true },
        { "spring tank", [] (Editor& e) -> juce::Component* { return e.springTankRocker.get(); }, "Spring Reverb ON/OFF", true },
        { "no drop mod", [] (Editor& e) -> juce::Component* { return e.noDropModRocker.get(); }, nullptr, true },
        { "keep 1' drawbar", [] (Editor& e) -> juce::Component* { return e.keepOneFootDrawbarRocker.get(); }, nullptr, true },
    };
    const juce::String momentaryItem ("Momentary Button Toggle Mode (Press to Flip State)");

    EditorFixture f;
    auto& p = *f.processor;
    // Taken before any popup click, so that the checks after the loop can show that none of them
    // operated a control.
    const bool rotaryBefore = p.isRotaryEnabled();
    const float pedalBefore = parameterValue (p, "pedal8");
    for (const auto& c : cases)
        for (auto mods : { MouseDriver::right(), MouseDriver::ctrlLeft() })
        {
            auto* child = c.child (*f.editor);
            // Empties both menu records, so that what is read after the press belongs to this
            // press alone.
            f.menus.takeShownMenus();
            f.menus.takeItemTexts();
            // There is no release: the menu has to open on the press itself.
            MouseDriver (*child).press ({ 5.0f, 20.0f }, mods);
            const auto texts = f.menus.takeItemTexts();
            const int shown = f.menus.takeShownMenus();
            if (c.menuName == nullptr)
            {
                EXPECT_EQ (shown, 0) << c.control;
                continue;
            }
            ASSERT_EQ (shown, 1) << c.control;
            // Guards the access to the first item below.
            ASSERT_FALSE (texts.isEmpty()) << c.control;
            // The menu's first item must start with the parameter's name, followed by two spaces
            // and a bracket. What stands inside the bracket is left unchecked.
            EXPECT_TRUE (texts[0].startsWith (juce::String (c.menuName) + "  [")) << c.control << ": " << texts[0];
            // Works in both directions: tablets must offer the momentary item and drawbars must
            // not.
            EXPECT_EQ (texts.contains (momentaryItem), c.isButton) << c.control;
        }
    // A popup click opens the menu and does nothing else.
    EXPECT_EQ (p.isRotaryEnabled(), rotaryBefore);
    EXPECT_EQ (parameterValue (p, "pedal8"), pedalBefore);
}

// Eight sliders offer MIDI learn through the editor's mouse listener, on the slider and on its label.
TEST (TabletSliderWiring, LearnMenusOfTheEightLearnSlidersAndNoneOnTheOthers)
{
    // Slider and label are tested as two separate targets but share one expected menu.
    struct Record
    {
        juce::Slider* slider;
        juce::Label* label;
        const char* menuName;  // null: no learn menu
    };
    EditorFixture f;
    auto& e = *f.editor;
    // The first eight records have a learn menu. The other fourteen guard against the listener
    // offering one on a slider that isn't meant to have it.
    const Record records[] {
        { &e.masterGainSlider, &e.masterGainLabel, "Master Swell Pedal / Gain" },
        { &e.keyClickSlider, &e.keyClickLabel, "9-Contact Key Click Level" },
        { &e.leakageSlider, &e.leakageLabel, "Generator Leakage Level" },
        { &e.warmthSlider, &e.warmthLabel, "Transformer Warmth" },
        { &e.driveSlider, &e.driveLabel, "TP-91 Tube Preamp Drive" },
        { &e.reverbMixSlider, &e.reverbMixLabel, "Spring Reverb Mix" },
        { &e.reverbDecaySlider, &e.reverbDecayLabel, "Spring Reverb Dwell" },
        { &e.rotaryDriveSlider, &e.rotaryDriveLabel, "Rotary 6550 Tube Drive" },
        { &e.rotarySpreadSlider, &e.rotarySpreadLabel, nullptr },
        { &e.clickColorSlider, &e.clickColorLabel, nullptr },
        { &e.clickScrubSlider, &e.clickScrubLabel, nullptr },
        { &e.clickReleaseSlider, &e.clickReleaseLabel, nullptr },
        { &e.velToClickSlider, &e.velToClickLabel, nullptr },
        { &e.masterTuneSlider, &e.masterTuneLabel, nullptr },
        { &e.leakToneSlider, &e.leakToneLabel, nullptr },
        { &e.leakFloorSlider, &e.leakFloorLabel, nullptr },
        { &e.leakSpreadSlider, &e.leakSpreadLabel, nullptr },
        { &e.swellMinSlider, &e.swellMinLabel, nullptr },
        { &e.swellCurveSlider, &e.swellCurveLabel, nullptr },
        { &e.percNormVolSlider, &e.percNormVolLabel, nullptr },
        { &e.percSoftVolSlider, &e.percSoftVolLabel, nullptr },
        { &e.percCutoffSlider, &e.percCutoffLabel, nullptr },
    };
    // The casts give both list elements the same type, without which the loop's initializer list
    // could not be deduced.
    for (const auto& r : records)
        for (juce::Component* target : { (juce::Component*) r.slider, (juce::Component*) r.label })
        {
            f.menus.takeShownMenus();
            f.menus.takeItemTexts();
            // The event is built for the target and passed straight to the listener, so this
            // checks how the listener answers for each component, not whether it is registered on
            // them.
            const auto event = MouseDriver (*target).eventAt ({ 4.0f, 4.0f }, MouseDriver::right(), 1, false);
            e.creditsDismissListener.mouseDown (event);
            const auto texts = f.menus.takeItemTexts();
            const int shown = f.menus.takeShownMenus();
            const auto what = r.label->getText() + (target == r.slider ? " slider" : " label");
            if (r.menuName == nullptr)
            {
                EXPECT_EQ (shown, 0) << what;
                continue;
            }
            // Must hold before the first text is read, and ends the test if no menu, or more than
            // one, was opened.
            ASSERT_EQ (shown, 1) << what;
            EXPECT_TRUE (texts[0].startsWith (juce::String (r.menuName) + "  [")) << what << ": " << texts[0];
        }
}

// Two tablets can operate one processor switch, so clicking either must be reflected by both. A
// percussion option that reads as inactive must still accept clicks, so that it can be set before
// percussion is turned on.
TEST (TabletSliderWiring, TabletsShareTheSwitchAndPercussionOptionsStayClickable)
{
    EditorFixture f;
    auto& e = *f.editor;
    auto& p = *f.processor;

    const bool rotaryBefore = p.isRotaryEnabled();
    MouseDriver (*e.rotaryRc1Rocker).click ({ 5.0f, 5.0f });
    EXPECT_NE (p.isRotaryEnabled(), rotaryBefore);
    // The other tablet was not clicked; it agrees only if it takes its state from the processor.
    EXPECT_EQ (e.rotaryCabinetRocker->isOn(), p.isRotaryEnabled());

    p.setPercussionEnabled (false);
    for (auto* rocker : { e.percVolumeRocker.get(), e.percDecayRocker.get(), e.percHarmRocker.get() })
    {
        // Tests whether the callback is set, not what it returns. The next line calls it, so it
        // must not be empty.
        ASSERT_TRUE (rocker->isActive);
        EXPECT_FALSE (rocker->isActive());
        const bool before = rocker->isOn();
        MouseDriver (*rocker).click ({ 5.0f, 5.0f });
        EXPECT_NE (rocker->isOn(), before) << rocker->title;
    }
    // Here the missing callback is the expected result: the power tablet has no condition that
    // could make it inactive.
    EXPECT_FALSE (e.percPowerRocker->isActive) << "percussion power is always active";
    p.setPercussionEnabled (true);
    // The same callback now answers true, so it follows the percussion switch rather than a value
    // captured earlier.
    EXPECT_TRUE (e.percHarmRocker->isActive());
}

TEST (TabletSliderWiring, SlidersStyledAndAttachedToTheirParameters)
{
    EditorFixture f;
    auto& e = *f.editor;
    auto& p = *f.processor;

    struct Case
    {
        // The accent flag selects the thumb and track colours expected for the slider.
        juce::Slider* slider;
        const char* id;
        bool accent;
    };
    const Case cases[] {
        { &e.masterGainSlider, "masterGain", false }, { &e.driveSlider, "drive", true },
        { &e.reverbDecaySlider, "reverbDecay", true }, { &e.rotarySpreadSlider, "rotarySpread", false },
        { &e.masterTuneSlider, "masterTune", false }, { &e.percCutoffSlider, "percCutoff", true },
    };
    for (const auto& c : cases)
    {
        auto& slider = *c.slider;
        auto* parameter = p.apvts.getParameter (c.id);
        // The master tune box is wider than the others, 44 against 36. The id is wrapped in
        // juce::String so that its text is compared; == on two char pointers would compare
        // addresses.
        EXPECT_EQ (slider.getTextBoxWidth(), juce::String (c.id) == "masterTune" ? 44 : 36) << c.id;
        EXPECT_EQ (slider.getTextBoxHeight(), 18) << c.id;
        EXPECT_EQ (slider.findColour (juce::Slider::thumbColourId), juce::Colour (c.accent ? 0xffff7b29 : 0xffffb347)) << c.id;
        EXPECT_EQ (slider.findColour (juce::Slider::trackColourId), juce::Colour (c.accent ? 0xffd94e1f : 0xffc87d28)) << c.id;
        EXPECT_TRUE (slider.isDoubleClickReturnEnabled()) << c.id;
        // The stored default is normalised, so it is converted before being compared with the
        // slider's double-click value.
        EXPECT_DOUBLE_EQ (slider.getDoubleClickReturnValue(), parameter->convertFrom0to1 (parameter->getDefaultValue())) << c.id;

        // The attachment: a parameter change moves the slider.
        parameter->setValueNotifyingHost (0.25f);
        // 0.25 is a normalised value, so the slider is expected at whatever the parameter's own
        // conversion makes of it, which need not be a quarter of the range. The tolerance absorbs
        // float rounding.
        EXPECT_NEAR (slider.getValue(), parameter->convertFrom0to1 (0.25f), 1.0e-3) << c.id;
    }
    // One accented and one plain slider stand for the label colours of both styles.
    EXPECT_EQ (e.driveLabel.findColour (juce::Label::textColourId), juce::Colour (0xffffb347));
    EXPECT_EQ (e.masterGainLabel.findColour (juce::Label::textColourId), juce::Colour (0xfff5e6c8));
}

TEST (ExpanderControls, ProgramKeysWrapAround)
{
    EditorFixture f;
    auto& e = *f.editor;
    auto& p = *f.processor;
    const int last = p.getNumPrograms() - 1;
    // Ties the program count to the table of classic registrations, so the wrap point checked
    // below is the end of that table.
    ASSERT_EQ (last, kNumClassicRegistrations - 1);

    // Starting on the last program makes the next key cross the end at once, and the previous key
    // then crosses back from 0.
    p.setCurrentProgram (last);
    clickButton (e.nextProgramButton);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // Combo ids are one higher than program numbers, because JUCE keeps id 0 for no selection:
    // program 0 has id 1.
    EXPECT_EQ (e.programCombo.getSelectedId(), 1);

    clickButton (e.prevProgramButton);
    EXPECT_EQ (p.getCurrentProgram(), last);
    EXPECT_EQ (e.programCombo.getSelectedId(), last + 1);

    // A step that does not wrap, to show that the previous key also moves by one in the ordinary
    // case.
    clickButton (e.prevProgramButton);
    EXPECT_EQ (p.getCurrentProgram(), last - 1);
}

TEST (ExpanderControls, PresetKeysActOnTheShownManualAndTurnThePageForTheAdjustableKeys)
{
    // Banks 0 and 2 are upper B and upper A#; banks 1 and 3 are lower B and lower A#. The shown
    // bank therefore decides which manual a preset key acts on, and the other manual keeps its
    // key.
    struct Case
    {
        int shownBank;
        int key;
        int upperKey, lowerKey;  // expected preset keys afterwards
        int bankAfter;
    };
    // In the last row, bank 3 shows the lower manual, so key 5 becomes the lower key. The upper
    // key stays at B, and bank 3 stays shown because 5 is not an adjustable key.
    const Case cases[] {
        { 1, kPresetKeyASharp, kPresetKeyB, kPresetKeyASharp, 3 },  // lower B shown: A# moves to lower A#
        { 2, 0, 0, kPresetKeyB, 2 },                                // upper A# shown, C: the page stays
        { 0, kPresetKeyASharp, kPresetKeyASharp, kPresetKeyB, 2 },
        { 3, kPresetKeyB, kPresetKeyB, kPresetKeyB, 1 },  // bank 3 chose lower A#, B brings lower B back
        { 3, 5, kPresetKeyB, 5, 3 },
    };
    for (const auto& c : cases)
    {
        EditorFixture f;
        auto& e = *f.editor;
        auto& p = *f.processor;
        clickButton (e.expanderButton);
        // Done before moving to the preset page, as the bank picks the manual. The click also
        // selects that bank's own key: bank 3 has already set the lower manual to A# before any
        // preset key is pressed.
        clickButton (e.bankButtons[(size_t) c.shownBank]);
        clickButton (e.pageButtons[1]);
        clickButton (e.presetKeyButtons[(size_t) c.key]);

        EXPECT_EQ (p.upperPresetKey.load(), c.upperKey) << c.shownBank << "/" << c.key;
        EXPECT_EQ (p.lowerPresetKey.load(), c.lowerKey) << c.shownBank << "/" << c.key;
        EXPECT_EQ (e.expanderBank, c.bankAfter) << c.shownBank << "/" << c.key;
        // Exactly one key may be lit, and it shows the selection of the manual on view, not of
        // both.
        for (int k = 0; k < kNumPresetKeys; ++k)
            EXPECT_EQ (e.presetKeyButtons[(size_t) k].getToggleState(), k == c.key) << c.shownBank << "/" << c.key << " key " << k;
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ (e.bankButtons[(size_t) b].getToggleState(), b == c.bankAfter);
    }
}

TEST (ExpanderControls, ChoosingABankMakesItsRegistrationLive)
{
    EditorFixture f;
    auto& e = *f.editor;
    auto& p = *f.processor;
    // All nine steps differ, so a drawbar copied to the wrong parameter is noticed.
    const int aSharp[] { 1, 2, 3, 4, 5, 6, 7, 8, 0 };
    for (int i = 0; i < 9; ++i)
        p.setUpperASharpDrawbarStep (i, aSharp[i]);

    clickButton (e.expanderButton);
    // Bank 2 is upper A#. The click must select its preset key, load the nine stored steps into
    // the live parameters and swap the visible drawbars.
    clickButton (e.bankButtons[2]);
    EXPECT_EQ (p.upperPresetKey.load(), kPresetKeyASharp);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (parameterValue (p, NewProjectAudioProcessor::kDrawbarParamIds[(size_t) i]), (float) aSharp[i]) << i;
    EXPECT_TRUE (e.upperASharpDrawbars[0]->isVisible());
    EXPECT_FALSE (e.upperBDrawbars[0]->isVisible());
}

TEST (ExpanderControls, BankTextsShowTheStepsInGroupsOfTwoFourThree)
{
    EditorFixture f;
    auto& e = *f.editor;
    auto& p = *f.processor;
    // Traced through the grouping of two, four and three, 0 0 | 8 8 0 0 | 0 0 0 becomes "00 8800
    // 000".
    const int upperB[] { 0, 0, 8, 8, 0, 0, 0, 0, 0 };
    const int lowerASharp[] { 8, 8, 8, 0, 0, 0, 0, 0, 0 };
    for (int i = 0; i < 9; ++i)
    {
        p.setUpperBDrawbarStep (i, upperB[i]);
        p.setLowerASharpDrawbarStep (i, lowerASharp[i]);
    }
    p.setLowerBDrawbarStep (8, 12);  // clamped to 8
    // The steps were set directly on the processor, so the button texts are refreshed by hand
    // before they are read.
    e.updateExpanderButtonStates();

    EXPECT_EQ (e.bankButtons[0].getButtonText(), "UPPER B (SWELL)\n00 8800 000");
    EXPECT_EQ (e.bankButtons[3].getButtonText(), "LOWER A# BANK\n88 8000 000");
    // Only the last step of lower B was set here, so the test checks the heading and the final
    // digit and leaves the steps between them open.
    EXPECT_TRUE (e.bankButtons[1].getButtonText().startsWith ("LOWER B (GREAT)\n"));
    EXPECT_TRUE (e.bankButtons[1].getButtonText().endsWith ("8"));
    EXPECT_TRUE (e.bankButtons[2].getButtonText().startsWith ("UPPER A# BANK\n"));
    EXPECT_EQ (e.pageButtons[0].getButtonText(), "1. DRAWBARS & ROTARY");
    // The button names the view that a click leads to, so it reads EXPANDER in the console and
    // CONSOLE in the expander.
    EXPECT_EQ (e.expanderButton.getButtonText(), "EXPANDER");
    clickButton (e.expanderButton);
    EXPECT_EQ (e.expanderButton.getButtonText(), "CONSOLE");
}

// The speed keys are not in the order of the speed index: key 0 selects index 1, key 1 (BRAKE)
// index 0 and key 2 index 2. The vibrato key tested does match its mode index.
TEST (ExpanderControls, SpeedAndVibratoKeys)
{
    EditorFixture f;
    auto& e = *f.editor;
    auto& p = *f.processor;
    clickButton (e.expanderButton);

    // BRAKE with the cabinet bypassed switches the cabinet on first.
    p.setRotaryEnabled (false);
    // The cabinet was bypassed on the processor, not by a click, so the key lights need an
    // explicit refresh.
    e.updateExpanderButtonStates();
    for (auto& b : e.rotarySpeedButtons)
        EXPECT_FALSE (b.getToggleState()) << "a bypassed cabinet lights no speed";
    clickButton (e.rotarySpeedButtons[1]);
    EXPECT_TRUE (p.isRotaryEnabled());
    EXPECT_EQ (p.getRotarySpeedIndex(), 0);
    // In key order, not in speed index order: BRAKE is the middle key.
    const bool brakeLit[] { false, true, false };
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (e.rotarySpeedButtons[i].getToggleState(), brakeLit[i]);

    clickButton (e.rotarySpeedButtons[0]);
    EXPECT_EQ (p.getRotarySpeedIndex(), 1);
    clickButton (e.rotarySpeedButtons[2]);
    EXPECT_EQ (p.getRotarySpeedIndex(), 2);
    EXPECT_TRUE (e.rotarySpeedButtons[2].getToggleState());
    // Clicking the lit key keeps it lit: the state comes from the processor.
    clickButton (e.rotarySpeedButtons[2]);
    EXPECT_TRUE (e.rotarySpeedButtons[2].getToggleState());

    clickButton (e.vibratoModeButtons[3]);
    EXPECT_EQ (p.getVibratoModeIndex(), 3);
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ (e.vibratoModeButtons[(size_t) m].getToggleState(), m == 3);
}

// One editor serves all requests, so each profile must fully replace the values of the one before
// it.
TEST (ExpanderControls, ConditionProfilesSetTheVoicingAndSixParametersWithoutGestures)
{
    EditorFixture f;
    auto& e = *f.editor;
    auto& p = *f.processor;

    struct Case
    {
        int requested;
        int applied;
    };
    // Requests outside 0 to 3 are clamped to the nearest profile: 7 becomes 3 and -2 becomes 0.
    for (const auto& c : { Case { 2, 2 }, Case { 7, 3 }, Case { -2, 0 }, Case { 1, 1 } })
    {
        // Created anew in each round, so a gesture recorded for one profile can't be charged to
        // the next.
        HostRecorder host (p);
        // Only 0 to 3 have a button; the other requests call the method directly to reach the
        // clamping.
        if (c.requested >= 0 && c.requested < 4)
            clickButton (e.conditionProfileButtons[(size_t) c.requested]);
        else
            e.applyGeneratorConditionProfile (c.requested);

        EXPECT_EQ (p.engine.luthierVoicingPreset, c.applied) << c.requested;
        for (size_t k = 0; k < kVoicingConditionParamIds.size(); ++k)
        {
            const char* id = kVoicingConditionParamIds[k];
            // The row is looked up by the applied index, so request 7 is compared with the values
            // of profile 3. The tolerance allows for rounding in the conversion to a normalised
            // value and back.
            EXPECT_NEAR (parameterValue (p, id), kVoicingConditionTable[(size_t) c.applied][k], 1.0e-4) << c.requested << " " << id;
            const int index = qrvtest::parameterIndex (p, id);
            EXPECT_EQ (host.count (HostEvent::begin, index), 0) << id;
        }
        // The lit button follows the applied profile, so request 7 lights button 3 and request -2
        // lights button 0.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (e.conditionProfileButtons[(size_t) i].getToggleState(), i == c.applied) << c.requested;
    }
}
