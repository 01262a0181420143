/*
 * Sends mouse, wheel, magnify and finger input to a view and checks both the callbacks it makes
 * and the state it keeps. Each test builds its own GeneratorViewFixture, which logs callbacks in
 * f.calls as slot, index and value; clearing the log between steps ties a count to one gesture.
 * Tests that click on wheels in the 3D scene paint first, because the pick positions come from
 * there. Edits show in the view's own state at once, without a setState call in between.
 */
#include <gtest/gtest.h>

#include "gui/ui3d/TonewheelGeneratorViewSupport.h"

#include <cmath>

using qrvtest::GeneratorViewFixture;
using qrvtest::MouseDriver;

namespace
{
// The flags given to ModifierKeys are the whole state, buttons included, so the left button has to
// be added to the keys or the event would carry no button.
juce::ModifierKeys withLeft (int extra)
{
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra);
}

// The point of a bar of the graph (chromatic order) at a height fraction 0 (top) .. 1 (bottom).
juce::Point<float> barPoint (qrvtest::GeneratorView& v, int wheel, float fraction)
{
    // The argument is really a position from the left: bar 20 lies at 20.5 / 91, about 22.5% of
    // the width. Once the bars are in compartment order, position 0 is wheel index 84.
    const auto& r = TonewheelAccess (v).barGraphRect();
    return { r.getX() + ((float) wheel + 0.5f) * r.getWidth() / 91.0f, r.getY() + fraction * r.getHeight() };
}

// A point of the viewport that no wheel or compartment covers.
juce::Point<float> emptyViewportPoint (qrvtest::GeneratorView& v)
{
    return TonewheelAccess (v).viewportRect().getTopLeft() + juce::Point<float> (12.0f, 10.0f);
}
} // namespace

TEST (TonewheelGeneratorInput, BarPressSelectsAndDragEditsEveryBarPassed)
{
    GeneratorViewFixture f;
    MouseDriver mouse (f.view);
    // Wheel 20 is not selected yet, so the press only selects it: one call and no trim. This keeps
    // a click meant to choose a wheel from changing its level.
    mouse.press (barPoint (f.view, 20, 0.5f));
    ASSERT_EQ (f.calls.size(), 1u);
    EXPECT_EQ (f.calls[0].slot, "selected");
    EXPECT_EQ (f.calls[0].index, 20);
    // Mode 3 is a bar drag, and 0, checked after the release, means no drag.
    EXPECT_EQ (f.inside.dragMode(), 3);

    f.calls.clear();
    // Once the drag runs, each newly entered bar is selected and edited in the same step, hence
    // two more selections and the values 6 and -12.
    mouse.drag (barPoint (f.view, 21, 0.0f));
    mouse.drag (barPoint (f.view, 22, 1.0f));
    mouse.release (barPoint (f.view, 22, 1.0f));
    ASSERT_NE (f.last ("trim"), nullptr);
    EXPECT_EQ (f.count ("selected"), 2);
    EXPECT_FLOAT_EQ (f.inside.state().wheelUserTrimDb[21], 6.0f);
    EXPECT_FLOAT_EQ (f.inside.state().wheelUserTrimDb[22], -12.0f);
    EXPECT_EQ (f.inside.state().luthierVoicingPreset, -1);
    EXPECT_EQ (f.inside.selectedWheel(), 22);
    EXPECT_EQ (f.inside.dragMode(), 0);
}

TEST (TonewheelGeneratorInput, BarHeightsAndModifiers)
{
    struct Case
    {
        int mods;
        const char* slot;
        float top, middle, bottom;
    };
    // Trim is 6 - 18 * fraction, so the middle is 6 - 9 = -3 dB; the scales are 2.5 * (1 -
    // fraction), so 1.25. Ctrl acts as Alt does, and the last row shows Shift winning when both
    // keys are held.
    const Case cases[] {
        { 0, "trim", 6.0f, -3.0f, -12.0f },
        { juce::ModifierKeys::shiftModifier, "h2", 2.5f, 1.25f, 0.0f },
        { juce::ModifierKeys::altModifier, "h3", 2.5f, 1.25f, 0.0f },
        { juce::ModifierKeys::ctrlModifier, "h3", 2.5f, 1.25f, 0.0f },
        { juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier, "h2", 2.5f, 1.25f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slot);
        GeneratorViewFixture f;
        MouseDriver mouse (f.view);
        // The wheel already selected, since a press on another bar would select and not edit.
        const int wheel = f.inside.selectedWheel();
        const float fractions[] { 0.0f, 0.5f, 1.0f };
        const float expected[] { c.top, c.middle, c.bottom };
        for (int i = 0; i < 3; ++i)
        {
            f.calls.clear();
            mouse.press (barPoint (f.view, wheel, fractions[i]), withLeft (c.mods));
            mouse.release (barPoint (f.view, wheel, fractions[i]));
            // Exactly one call over press and release: the release must not report the value
            // again.
            ASSERT_EQ (f.calls.size(), 1u);
            EXPECT_EQ (f.calls[0].slot, c.slot);
            EXPECT_EQ (f.calls[0].index, wheel);
            EXPECT_NEAR (f.calls[0].value, expected[i], 1e-4f);
        }
    }
}

TEST (TonewheelGeneratorInput, BarDoubleClickResetsTheWheel)
{
    GeneratorViewFixture f;
    auto s = f.defaultState();
    // All three values start away from neutral, which is 0 dB for the trim and 1 for the scales,
    // so that a reset of just one would be noticed.
    s.wheelUserTrimDb[30] = -7.0f;
    s.wheelUserH2Scale[30] = 2.0f;
    s.wheelUserH3Scale[30] = 0.5f;
    f.view.setState (s);
    MouseDriver mouse (f.view);
    // As an edit, this height would mean 6 - 14.4 = -8.4 dB. The zero found afterwards shows that
    // the reset has the last word over the presses making up the double click.
    mouse.doubleClick (barPoint (f.view, 30, 0.8f));
    EXPECT_EQ (f.inside.selectedWheel(), 30);
    EXPECT_FLOAT_EQ (f.inside.state().wheelUserTrimDb[30], 0.0f);
    EXPECT_FLOAT_EQ (f.inside.state().wheelUserH2Scale[30], 1.0f);
    EXPECT_FLOAT_EQ (f.inside.state().wheelUserH3Scale[30], 1.0f);
    EXPECT_FLOAT_EQ (f.last ("trim")->value, 0.0f);
    EXPECT_FLOAT_EQ (f.last ("h2")->value, 1.0f);
    EXPECT_FLOAT_EQ (f.last ("h3")->value, 1.0f);
}

TEST (TonewheelGeneratorInput, MiniSlidersPresetsAndFileButtons)
{
    GeneratorViewFixture f;
    MouseDriver mouse (f.view);
    const auto& tune = f.inside.miniSliderRects()[3];
    // The range ends are reached slightly inside the slider: 2 pixels from the left is still
    // exactly 430.
    mouse.press ({ tune.getX() + 1.0f, tune.getCentreY() });
    mouse.drag ({ tune.getX() + 2.0f, tune.getCentreY() });
    EXPECT_FLOAT_EQ (f.last ("tune")->value, 430.0f);
    mouse.drag ({ tune.getRight() - 1.0f, tune.getCentreY() });
    mouse.release ({ tune.getRight() - 1.0f, tune.getCentreY() });
    EXPECT_FLOAT_EQ (f.last ("tune")->value, 450.0f);
    // All 91 wheels scale by tune / 440, so wheel 45 goes from 440 to 450 Hz. The tolerance is
    // relative, a thousandth of each frequency, as the wheels span several octaves.
    for (size_t i = 0; i < 91; ++i)
        ASSERT_NEAR (f.inside.state().wheelFrequencyHz[i], f.inside.defaultWheelHz()[i] * 450.0f / 440.0f, 1e-3f * f.inside.defaultWheelHz()[i]);
    EXPECT_EQ (f.inside.miniSliderTexts()[3], "A=450.0");

    // Listed in the order of miniSliderRects, because the loop pairs slot, default and rectangle
    // by index.
    const char* slots[] { "click", "scrub", "leak", "tune" };
    const float defaults[] { 0.26f, 0.5f, 0.45f, 440.0f };
    for (size_t k = 0; k < 4; ++k)
    {
        const auto& r = f.inside.miniSliderRects()[k];
        // Close to the left end, where a plain press would set a value near the minimum; getting
        // the default proves that the double click resets.
        mouse.doubleClick ({ r.getX() + 3.0f, r.getCentreY() });
        EXPECT_FLOAT_EQ (f.last (slots[k])->value, defaults[k]) << slots[k];
    }
    // Resetting the tune must also bring the wheel frequencies back, not just the slider.
    EXPECT_FLOAT_EQ (f.inside.state().wheelFrequencyHz[45], f.inside.defaultWheelHz()[45]);

    for (int k = 0; k < 4; ++k)
    {
        mouse.click (f.inside.presetButtonRects()[(size_t) k].getCentre());
        EXPECT_EQ (f.last ("preset")->index, k);
        EXPECT_EQ (f.inside.lastVoicingPreset(), k);
    }
    mouse.click (f.inside.loadButtonRect().getCentre());
    mouse.click (f.inside.saveButtonRect().getCentre());
    EXPECT_EQ (f.count ("load"), 1);
    EXPECT_EQ (f.count ("save"), 1);

    mouse.click (f.inside.barOrderButtonRect().getCentre());
    EXPECT_TRUE (f.inside.barsInCompartmentOrder());
    juce::Path::Iterator it (f.inside.factoryCurvePath());
    // The iterator holds no point until next() has been called, so y1 may be read only after this
    // succeeds.
    ASSERT_TRUE (it.next());
    // Compartment order starts with wheel #85 (7.07 mV).
    const float d = 11.5f * std::log10 (7.07f / 44.0f);
    // The factory curve uses the bars' dB scale. Here d is 11.5 * log10(0.1607), about -9.13, so
    // the curve starts at (6 + 9.13) / 18, about 84% of the way down.
    EXPECT_NEAR (it.y1, f.inside.barGraphRect().getY() + f.inside.barGraphRect().getHeight() * (6.0f - d) / 18.0f, 0.02f);
    f.calls.clear();
    // The same first bar now stands for another wheel, so hit testing has to follow the order that
    // is drawn.
    mouse.press (barPoint (f.view, 0, 0.5f));
    EXPECT_EQ (f.last ("selected")->index, 84);
}

TEST (TonewheelGeneratorInput, CompartmentStepperWraps)
{
    GeneratorViewFixture f;
    MouseDriver mouse (f.view);
    // Choosing a compartment also moves the wheel selection into it, even with notify off.
    f.inside.selectCompartmentInternal (0, false);
    const int wheel = f.inside.selectedWheel();
    EXPECT_EQ (wheel, 84);
    f.calls.clear();
    // Stepping back from 0 wraps to 23. The wheel stays at 84 and nothing is reported, so the
    // compartment and the wheel's own compartment can differ.
    mouse.click (f.inside.prevCompartmentButtonRect().getCentre());
    EXPECT_EQ (f.inside.selectedCompartment(), 23);
    EXPECT_EQ (f.inside.selectedWheel(), wheel);
    EXPECT_EQ (f.count ("selected"), 0);
    mouse.click (f.inside.nextCompartmentButtonRect().getCentre());
    EXPECT_EQ (f.inside.selectedCompartment(), 0);
    EXPECT_EQ (f.inside.selectedWheel(), 84);  // already in compartment 0: no new selection
    // Moves the wheel out of compartment 0 first, so that entering it again has to pick wheel 84
    // and report it, unlike the step above.
    f.inside.selectWheel (10);
    f.inside.selectCompartmentInternal (23, false);
    f.calls.clear();
    mouse.click (f.inside.nextCompartmentButtonRect().getCentre());
    EXPECT_EQ (f.inside.selectedWheel(), 84);
    EXPECT_EQ (f.last ("selected")->index, 84);
    // An argument past the last compartment reads only the last compartment's terminals.
    f.inside.selectCompartmentInternal (24, true);
    EXPECT_EQ (f.inside.selectedCompartment(), 23);
    EXPECT_EQ (f.inside.selectedWheel(), 84);
}

TEST (TonewheelGeneratorInput, ClickPicksAndDragOrbits)
{
    GeneratorViewFixture f;
    f.paint();
    MouseDriver mouse (f.view);
    const auto& pick = f.inside.wheelPicks()[10];
    // Copies the position, because pick refers into an array that the later paint may rewrite.
    const juce::Point<float> at { pick.x, pick.y };
    // Wheels can overlap on screen, so the expected one is asked of the view and not taken to be
    // number 10.
    const int expected = f.inside.wheelPickAt (at);
    ASSERT_GE (expected, 0);
    mouse.press (at);
    // Four pixels are enough to make this a drag: the camera turns and the release selects
    // nothing.
    mouse.drag (at + juce::Point<float> (4.0f, 0.0f));
    mouse.release (at + juce::Point<float> (4.0f, 0.0f));
    EXPECT_EQ (f.count ("selected"), 0);
    EXPECT_NE (f.inside.chassisYaw(), -0.28f);

    // Restores the camera and the picks, so that the same point lies over the same wheel as
    // before.
    f.view.resetCameraToDefaults();
    f.paint();
    mouse.click (at);
    EXPECT_EQ (f.last ("selected")->index, expected);

    const auto start = emptyViewportPoint (f.view);
    mouse.press (start);
    mouse.drag (start + juce::Point<float> (200.0f, 0.0f));
    mouse.release (start + juce::Point<float> (200.0f, 0.0f));
    // A drag of 0.42 of the view's 1192 width turns the chassis by 1.45. So 200 pixels add 290 /
    // 500.64 = 0.579, and the yaw goes from -0.28 to about 0.299.
    EXPECT_NEAR (f.inside.chassisYaw(), -0.28f + 1.45f * 200.0f / (0.42f * 1192.0f), 1e-4f);
    EXPECT_NEAR (1.45f * 200.0f / (0.42f * 1192.0f), 0.579f, 0.001f);
    mouse.press (start);
    // Without limits the yaw would reach about 8.99; it stops at 2.85, and the pitch at 0.08. The
    // release back at the start does not undo the turn.
    mouse.drag (start + juce::Point<float> (3000.0f, -3000.0f));
    mouse.release (start);
    EXPECT_FLOAT_EQ (f.inside.chassisYaw(), 2.85f);
    EXPECT_FLOAT_EQ (f.inside.chassisPitch(), 0.08f);

    f.inside.setViewMode (1);
    mouse.press (f.inside.cutawaySceneRect().getTopLeft() + juce::Point<float> (30.0f, 40.0f));
    mouse.drag (f.inside.cutawaySceneRect().getTopLeft() + juce::Point<float> (1030.0f, 40.0f));
    // The cutaway yaw wraps where the chassis yaw stops. A move of 1000 pixels adds 3.296, giving
    // 4.176, which becomes -2.107 once a full turn is taken off.
    const double expectedYaw = std::remainder (0.88 + 1.65 / (0.42 * 1192.0) * 1000.0, 2.0 * juce::MathConstants<double>::pi);
    EXPECT_NEAR (f.inside.cutawayYaw(), expectedYaw, 1e-4);
    EXPECT_LE (std::abs (f.inside.cutawayYaw()), juce::MathConstants<float>::pi);
}

TEST (TonewheelGeneratorInput, ZoomAndPinch)
{
    GeneratorViewFixture f;
    MouseDriver mouse (f.view);
    f.inside.chassisZoom() = 1.7f;
    mouse.wheel (1.0f, f.inside.viewportRect().getCentre());
    EXPECT_FLOAT_EQ (f.inside.chassisZoom(), 1.85f);
    f.inside.chassisZoom() = 1.2f;
    // A wheel movement this small leaves the zoom exactly as it was.
    mouse.wheel (0.0001f, f.inside.viewportRect().getCentre());
    EXPECT_FLOAT_EQ (f.inside.chassisZoom(), 1.2f);

    const auto e = mouse.eventAt (f.inside.viewportRect().getCentre(), {}, 0, false);
    // Magnify multiplies the zoom: 1.2 * 1.1 = 1.32.
    f.view.mouseMagnify (e, 1.1f);
    EXPECT_FLOAT_EQ (f.inside.chassisZoom(), 1.32f);
    // Factors that are not finite and positive are ignored; a single NaN let through would stay in
    // the zoom through later multiplications.
    for (float bad : { std::nanf (""), INFINITY, -1.0f, 0.0f })
        f.view.mouseMagnify (e, bad);
    EXPECT_FLOAT_EQ (f.inside.chassisZoom(), 1.32f);
    f.inside.setViewMode (1);
    // The cutaway has its own zoom, which stops at 1.75 whatever the factor.
    f.view.mouseMagnify (e, 10.0f);
    EXPECT_FLOAT_EQ (f.inside.cutawayZoom(), 1.75f);

    // Two fingers down: neither a click nor a bar press edits anything until they are lifted.
    f.inside.setViewMode (0);
    f.paint();
    auto& pinch = f.inside.touchPinch();
    // The pinch becomes active with two separate finger ids down.
    pinch.fingerDown ({ 7, true, true, { 100.0f, 100.0f } });
    pinch.fingerDown ({ 8, true, true, { 200.0f, 100.0f } });
    ASSERT_TRUE (pinch.pinchActive);
    f.calls.clear();
    mouse.click ({ f.inside.wheelPicks()[5].x, f.inside.wheelPicks()[5].y });
    mouse.press (barPoint (f.view, f.inside.selectedWheel(), 0.1f));
    mouse.drag (barPoint (f.view, f.inside.selectedWheel() + 3, 0.1f));
    mouse.release (barPoint (f.view, f.inside.selectedWheel() + 3, 0.1f));
    // Empty means not even a selection got through, so selectedWheel() gave the same wheel in all
    // the lines above.
    EXPECT_TRUE (f.calls.empty());
    pinch.fingerUp ({ 7, true, false, { 100.0f, 100.0f } });
    pinch.fingerUp ({ 8, true, false, { 200.0f, 100.0f } });
    EXPECT_FALSE (pinch.pinchActive);
    // Same wheel and height as the blocked press. That it now gives one trim shows the pinch was
    // what held it back.
    mouse.press (barPoint (f.view, f.inside.selectedWheel(), 0.1f));
    EXPECT_EQ (f.count ("trim"), 1);
}

TEST (TonewheelGeneratorInput, TrimControlAbsoluteAndRelative)
{
    GeneratorViewFixture f;
    f.inside.setViewMode (1);
    f.paint();
    MouseDriver mouse (f.view);
    const auto& gauge = f.inside.trimSliderRect();
    // Slightly left of the gauge still takes hold, and the value is held at the 6 dB end. The
    // gauge runs from 6 dB on the left to -12 on the right, so a third of the way along is 6 - 18
    // / 3 = 0.
    mouse.press ({ gauge.getX() - 3.0f, gauge.getCentreY() });
    EXPECT_FLOAT_EQ (f.last ("trim")->value, 6.0f);
    mouse.drag ({ gauge.getX() + gauge.getWidth() / 3.0f, gauge.getCentreY() });
    EXPECT_NEAR (f.last ("trim")->value, 0.0f, 1e-4f);
    mouse.drag ({ gauge.getRight() + 30.0f, gauge.getCentreY() });
    EXPECT_FLOAT_EQ (f.last ("trim")->value, -12.0f);
    mouse.release ({ gauge.getRight() + 30.0f, gauge.getCentreY() });

    // A drag that starts on the pickup is measured along the pole piece's screen axis.
    ASSERT_FALSE (f.inside.pickupHoverRect().isEmpty());
    // A drag on the pickup changes the trim from its current value, so it starts from a known 0.
    f.inside.state().wheelUserTrimDb[(size_t) f.inside.selectedWheel()] = 0.0f;
    const auto start = f.inside.pickupHoverRect().getCentre();
    // Were the start inside the slider's enlarged hit area, the press would set an absolute value
    // and the test would measure the wrong control.
    ASSERT_FALSE (f.inside.trimSliderHitRect().expanded (0.0f, 12.0f).contains (start));
    // The full 18 dB are spread over this many pixels, with a floor of 80 for narrow views. Moving
    // a third of it against the axis gives 0 - 6 = -6 dB.
    const float span = std::max (0.24f * f.inside.viewportRect().getWidth(), 80.0f);
    const auto axis = f.inside.trimDragAxis();
    mouse.press (start);
    EXPECT_EQ (f.inside.dragMode(), 2);
    mouse.drag (start - axis * (span / 3.0f));
    EXPECT_NEAR (f.last ("trim")->value, -6.0f, 1e-3f);
    mouse.release (start);
}

TEST (TonewheelGeneratorInput, DoubleClicksOpenTheCutawayAndRecentre)
{
    GeneratorViewFixture f;
    f.paint();
    MouseDriver mouse (f.view);
    const auto& pick = f.inside.wheelPicks()[20];
    const int wheel = f.inside.wheelPickAt ({ pick.x, pick.y });
    // A double click on a wheel both selects it and opens the cutaway, so the new mode shows the
    // wheel that was hit.
    mouse.doubleClick ({ pick.x, pick.y });
    EXPECT_EQ (f.inside.viewMode(), 1);
    EXPECT_EQ (f.inside.selectedWheel(), wheel);

    // Moves the yaw off its default, or the reset below could not be told from no change.
    f.inside.cutawayYaw() = 0.1f;
    f.paint();
    mouse.doubleClick (f.inside.cutawaySceneRect().getTopLeft() + juce::Point<float> (30.0f, 60.0f));
    EXPECT_FLOAT_EQ (f.inside.cutawayYaw(), 0.88f);

    f.inside.setViewMode (0);
    f.inside.chassisYaw() = 1.0f;
    f.paint();
    // With no wheel under the pointer, a double click recentres the chassis and stays in mode 0.
    mouse.doubleClick (emptyViewportPoint (f.view));
    EXPECT_EQ (f.inside.viewMode(), 0);
    EXPECT_FLOAT_EQ (f.inside.chassisYaw(), -0.28f);
}

TEST (TonewheelGeneratorInput, HoverAndHeaderButtons)
{
    GeneratorViewFixture f;
    MouseDriver mouse (f.view);
    // No button is held, so this is a hover: it marks the wheel and also the compartment that
    // wheelCompartment gives for it.
    f.view.mouseMove (mouse.eventAt (barPoint (f.view, 12, 0.5f), {}, 0, false));
    EXPECT_EQ (f.inside.hoveredWheel(), 12);
    EXPECT_EQ (f.inside.hoveredCompartment(), f.inside.wheelCompartment()[12]);
    // Leaving the view must clear the hover, or the last bar would stay marked; -1 means none.
    f.view.mouseExit (mouse.eventAt ({ -5.0f, -5.0f }, {}, 0, false));
    EXPECT_EQ (f.inside.hoveredWheel(), -1);

    mouse.click (f.inside.roofButtonRect().getCentre());
    EXPECT_EQ (f.inside.roofMode(), 1);
    mouse.click (f.inside.cutawayButtonRect().getCentre());
    EXPECT_EQ (f.inside.viewMode(), 1);
    mouse.click (f.inside.chassisButtonRect().getCentre());
    EXPECT_EQ (f.inside.viewMode(), 0);
}
