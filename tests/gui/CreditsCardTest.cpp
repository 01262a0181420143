/*
 * Tests the credits card, which a click on the console's plate opens and the next click closes.
 * Each test builds an EditorFixture and sends clicks either straight to the editor or through the
 * framework's hit test, then reads the editor's state, the painted image, the host events or the
 * menus shown. A closing click must have no other effect, so one is compared with the same click
 * made while the card is shut. The last test turns to popup clicks on sliders and their labels.
 */
#include "EditorFixture.h"

#include <gtest/gtest.h>

using qrvtest::EditorFixture;
using qrvtest::HostRecorder;
using qrvtest::MouseDriver;
using Editor = NewProjectAudioProcessorEditor;

namespace
{
const juce::Point<float> kPlateCentre { 602.0f, 80.0f };

// Goes straight to the editor's own handlers, past the hit test and past the credits listener that
// clickOn also calls. It suits targets the editor handles itself, such as the plate.
void pressEditor (EditorFixture& f, juce::Point<float> at, juce::ModifierKeys mods = MouseDriver::left())
{
    f.mouse().click (at, mods);
}

struct SliderRecord
{
    const char* id;
    QvParameterSlider Editor::*slider;
    juce::Label Editor::*label;
};

// A popup click on these must open one menu, on slider and label alike; on those of the second
// table it must open none.
const SliderRecord kLearnSliders[] {
    { "masterGain", &Editor::masterGainSlider, &Editor::masterGainLabel },
    { "drive", &Editor::driveSlider, &Editor::driveLabel },
    { "warmth", &Editor::warmthSlider, &Editor::warmthLabel },
    { "keyClick", &Editor::keyClickSlider, &Editor::keyClickLabel },
    { "leakage", &Editor::leakageSlider, &Editor::leakageLabel },
    { "reverbMix", &Editor::reverbMixSlider, &Editor::reverbMixLabel },
    { "reverbDecay", &Editor::reverbDecaySlider, &Editor::reverbDecayLabel },
    { "rotaryDrive", &Editor::rotaryDriveSlider, &Editor::rotaryDriveLabel },
};

const SliderRecord kOtherSliders[] {
    { "rotarySpread", &Editor::rotarySpreadSlider, &Editor::rotarySpreadLabel },
    { "clickColor", &Editor::clickColorSlider, &Editor::clickColorLabel },
    { "clickScrub", &Editor::clickScrubSlider, &Editor::clickScrubLabel },
    { "clickRelease", &Editor::clickReleaseSlider, &Editor::clickReleaseLabel },
    { "velToClick", &Editor::velToClickSlider, &Editor::velToClickLabel },
    { "masterTune", &Editor::masterTuneSlider, &Editor::masterTuneLabel },
    { "leakTone", &Editor::leakToneSlider, &Editor::leakToneLabel },
    { "leakFloor", &Editor::leakFloorSlider, &Editor::leakFloorLabel },
    { "leakSpread", &Editor::leakSpreadSlider, &Editor::leakSpreadLabel },
    { "swellMin", &Editor::swellMinSlider, &Editor::swellMinLabel },
    { "swellCurve", &Editor::swellCurveSlider, &Editor::swellCurveLabel },
    { "percNormVol", &Editor::percNormVolSlider, &Editor::percNormVolLabel },
    { "percSoftVol", &Editor::percSoftVolSlider, &Editor::percSoftVolLabel },
    { "percCutoff", &Editor::percCutoffSlider, &Editor::percCutoffLabel },
};

// A point on the slider's track, away from its value, so that a press taken as a drag would move it.
juce::Point<float> trackPoint (const juce::Slider& slider)
{
    return { juce::jmax (2.0f, (float) slider.getWidth() * 0.1f), (float) slider.getHeight() * 0.5f };
}
} // namespace

TEST (CreditsCard, PlateClickOpensAndAnyClickOnlyClosesIt)
{
    EditorFixture f;
    auto& e = *f.editor;
    f.paint();
    ASSERT_FALSE (e.plateBounds.isEmpty());

    pressEditor (f, kPlateCentre);
    EXPECT_TRUE (e.creditsVisible);
    bool clicksHere = false, clicksOnChildren = true;
    // With the card open the editor takes clicks itself and its children are shut out. Closing has
    // to restore the second flag, or the console's controls would stay out of reach.
    e.getInterceptsMouseClicks (clicksHere, clicksOnChildren);
    EXPECT_TRUE (clicksHere);
    EXPECT_FALSE (clicksOnChildren);

    auto& drawbar = *e.upperBDrawbars[0];
    const auto onDrawbar = drawbar.getBounds().toFloat().getCentre().withY ((float) drawbar.getBottom() - 3.0f);
    const auto onSlider = e.masterGainSlider.getBounds().toFloat().getTopLeft() + trackPoint (e.masterGainSlider);

    // Without the card the same click reaches the drawbar: the checks below can see a move.
    pressEditor (f, { 20.0f, 20.0f });
    {
        HostRecorder host (*f.processor);
        EXPECT_EQ (f.clickThrough (onDrawbar), &drawbar);
        EXPECT_FALSE (host.events().empty());
    }

    // The plate and the two switches are addressed as areas of the editor and pressed directly.
    // With throughHitTest the click goes to whatever component the hit test finds, which must be
    // the shield and not the control beneath it.
    struct Case { const char* what; juce::Point<float> at; juce::ModifierKeys mods; bool throughHitTest; };
    const Case cases[] {
        { "the plate again", kPlateCentre, MouseDriver::left(), false },
        { "the START switch", e.startSwitchBounds.getCentre(), MouseDriver::left(), false },
        { "the RUN switch", e.runSwitchBounds.getCentre(), MouseDriver::left(), false },
        { "a drawbar", onDrawbar, MouseDriver::left(), true },
        { "a right-click on the swell slider", onSlider, MouseDriver::right(), true },
        { "the card's corner", { 110.0f, 100.0f }, MouseDriver::left(), true },
    };
    for (const auto& c : cases)
    {
        // Both motor switches start off in each case, so one that reacted to the closing click
        // would show as on.
        f.processor->motor.motorStartHeld.store (false);
        f.processor->motor.motorRunEnabled.store (false);
        e.guideVisible = false;
        pressEditor (f, kPlateCentre);
        ASSERT_TRUE (e.creditsVisible) << c.what;

        // Created only after the opening click, so what it records comes from the closing click
        // alone.
        HostRecorder host (*f.processor);
        const auto drawbarStep = drawbar.getCurrentStep();
        if (c.throughHitTest)
            EXPECT_EQ (f.clickThrough (c.at, c.mods), &e.creditsClickShield) << c.what;
        else
            pressEditor (f, c.at, c.mods);

        // A click that closed the card and was then handled as a plate click too would open it
        // again; the first case would catch that here.
        EXPECT_FALSE (e.creditsVisible) << c.what;
        e.getInterceptsMouseClicks (clicksHere, clicksOnChildren);
        EXPECT_TRUE (clicksOnChildren) << c.what;
        EXPECT_TRUE (host.events().empty()) << c.what;
        EXPECT_EQ (drawbar.getCurrentStep(), drawbarStep) << c.what;
        EXPECT_FALSE (f.processor->motor.motorStartHeld.load()) << c.what;
        EXPECT_FALSE (f.processor->motor.motorRunEnabled.load()) << c.what;
        EXPECT_EQ (f.menus.takeShownMenus(), 0) << c.what;
    }

    // Closed again, clicks reach the children as before.
    EXPECT_EQ (f.clickThrough (onDrawbar), &drawbar);
}

TEST (CreditsCard, TributePlateIsTheClickTarget)
{
    EditorFixture f;
    auto& e = *f.editor;
    f.processor->kestroTributeMode.store (true);
    f.paint();

    // The miss comes first because a press on an open card closes it: with the order reversed,
    // this press would leave the card closed whether or not it counted as the plate.
    pressEditor (f, { 540.0f, 100.0f });  // inside the logo's box, below the tribute plate
    EXPECT_FALSE (e.creditsVisible);
    pressEditor (f, { 700.0f, 60.0f });   // right of the logo's box, on the tribute plate
    EXPECT_TRUE (e.creditsVisible);
}

TEST (CreditsCard, CardCoversTheConsoleAndTheGuide)
{
    EditorFixture f;
    auto& e = *f.editor;
    ASSERT_TRUE (e.guideVisible);
    const auto closed = f.paint();
    ASSERT_FALSE (e.guideCardBounds.isEmpty());

    // Painting fills these bounds when it draws the guide. Emptied by hand, they stay empty only
    // if the next paint leaves the guide out; otherwise the bounds of the earlier paint would
    // still be there and the check could not tell.
    e.guideCardBounds = {};
    pressEditor (f, kPlateCentre);
    ASSERT_TRUE (e.creditsVisible);
    const auto open = f.paint();
    EXPECT_TRUE (e.guideCardBounds.isEmpty()) << "the guide is not drawn under the card";

    // Left plate's metal rim beside its dark panel, the right plate's rim, and the dimmed console.
    EXPECT_TRUE (qrvtest::hasColourIn (open, { 103, 200, 6, 100 }, juce::Colour (0xffb4bac2), 12));
    EXPECT_TRUE (qrvtest::hasColourIn (open, { 575, 200, 8, 100 }, juce::Colour (0xffcac8c0), 12));
    const juce::Rectangle<int> cheek { 4, 120, 28, 100 };
    // The same strip is compared in both images, so the check does not depend on the console's
    // exact colour: less than half of its brightness may remain.
    EXPECT_LT (qrvtest::averageColour (open, cheek).getBrightness(), qrvtest::averageColour (closed, cheek).getBrightness() * 0.5f);

    pressEditor (f, { 20.0f, 20.0f });
    f.paint();
    EXPECT_FALSE (e.guideCardBounds.isEmpty()) << "the guide returns as it was";
}

TEST (CreditsCard, PopupClickOnLearnSlidersOpensTheMenuWithoutMovingThem)
{
    EditorFixture f;
    auto& e = *f.editor;
    f.setSize (1200, 540);
    for (auto* slider : { &e.keyClickSlider, &e.rotarySpreadSlider })  // hidden in the console: give them a track
        slider->setBounds (0, 0, 200, 28);

    const juce::ModifierKeys popupClicks[] { MouseDriver::right(), MouseDriver::ctrlLeft() };
    // ASSERT_GE leaves only this lambda, so an unknown parameter fails one slider and the loops
    // below go on to the rest.
    auto check = [&] (const SliderRecord& r, bool learnable) {
        auto& slider = e.*r.slider;
        auto& label = e.*r.label;
        const int index = qrvtest::parameterIndex (*f.processor, r.id);
        ASSERT_GE (index, 0) << r.id;
        for (const auto& mods : popupClicks)
        {
            const double before = slider.getValue();
            HostRecorder host (*f.processor);
            f.clickOn (slider, trackPoint (slider), mods);
            // Taking the count also resets it, so the label click below starts from zero and has
            // to open a menu of its own.
            EXPECT_EQ (f.menus.takeShownMenus(), learnable ? 1 : 0) << r.id << " slider";
            f.clickOn (label, { 2.0f, 2.0f }, mods);
            EXPECT_EQ (f.menus.takeShownMenus(), learnable ? 1 : 0) << r.id << " label";
            EXPECT_EQ (slider.getValue(), before) << r.id;
            EXPECT_EQ (host.count (qrvtest::HostEvent::begin, index), 0) << r.id;
            EXPECT_EQ (host.count (qrvtest::HostEvent::change, index), 0) << r.id;
        }
    };
    for (const auto& r : kLearnSliders)
        check (r, true);
    for (const auto& r : kOtherSliders)
        check (r, false);

    // A plain press still takes the swell slider to the pointer, inside a gesture.
    {
        const int index = qrvtest::parameterIndex (*f.processor, "masterGain");
        const double before = e.masterGainSlider.getValue();
        HostRecorder host (*f.processor);
        // The counterpart of the checks above: at the same point a plain press does move the
        // slider, so an unchanged value after a popup click proves something. One begin and no
        // open gesture show that the press and release were paired.
        f.clickOn (e.masterGainSlider, trackPoint (e.masterGainSlider));
        EXPECT_NE (e.masterGainSlider.getValue(), before);
        EXPECT_EQ (host.count (qrvtest::HostEvent::begin, index), 1);
        EXPECT_EQ (host.openGestures (index), 0);
        EXPECT_EQ (f.menus.takeShownMenus(), 0);
    }
}
