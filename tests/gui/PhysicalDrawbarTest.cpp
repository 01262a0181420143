/*
 * Drives a drawbar control with simulated mouse events and compares the outcome with exact step
 * numbers. One fixture binds the control to a plain int through function objects and logs what
 * they receive; the other attaches it to a processor parameter and records what the host sees.
 * Pointer heights come from a helper that inverts the control's step formula, so the fixed widget
 * size and the constants derived from it must change together. Later tests render the control to
 * an image and count pixels near a given colour inside rectangles worked out from the same
 * geometry.
 */
#include "GuiTestSupport.h"

#include "processor/PluginProcessor.h"
#include "ui/controls/PhysicalDrawbarComponent.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using qrvtest::HostEvent;
using qrvtest::MouseDriver;
using Scheme = PhysicalDrawbarComponent::HandleColorScheme;

// A drawbar 35 px wide has s = 2; at 200 px high its pointer travel is 200 - 20 s = 160 px.
constexpr int kWidth = 35;
constexpr int kHeight = 200;
// Matches kWidth / 17.5 = 2, the scale rule for drawbars at least 23 px wide. A new kWidth needs a
// new kS, or the computed pointer heights hit the wrong steps.
constexpr float kS = 2.0f;
constexpr float kTravel = kHeight - 20.0f * kS;

// The pointer height whose handle position is the given (possibly fractional) step.
float yForStep (float step)
{
    // With s = 2, step 0 lies at y = 19.5, step 4 at 19.5 + 80 = 99.5 and step 8 at 179.5, so one
    // step is 20 px. Fractional steps let a test aim at a rounding boundary.
    return 9.75f * kS + step / 8.0f * kTravel;
}

// A bank drawbar bound to a plain value, counting what the editor's function objects receive.
struct BankDrawbar
{
    int value = 0;
    std::vector<int> writes;
    std::vector<bool> gestures;
    std::vector<int> sequence;  // writes as their steps, gesture brackets as kBegins and kEnds, in order
    // Declared last so that it is destroyed first: a widget that dies during a press still calls
    // the gesture function, which appends to the vectors above.
    std::unique_ptr<PhysicalDrawbarComponent> widget;

    // Both markers lie outside the step range 0 to 8, so in a sequence they can't be mistaken for
    // a written step.
    static constexpr int kBegins = 100, kEnds = -100;

    explicit BankDrawbar (int initial, const juce::String& label = "8'", Scheme scheme = Scheme::white) : value (initial)
    {
        // The function objects capture this, so a BankDrawbar has to stay where it was built;
        // moving it would leave them pointing at the old object.
        widget = std::make_unique<PhysicalDrawbarComponent> (
            [this] { return value; },
            [this] (int step)
            {
                writes.push_back (step);
                sequence.push_back (step);
                // Storing the step closes the loop: the widget's next read through the first
                // function object returns what it has just written. Without it a later drag to the
                // same step would look like a new change.
                value = step;
            },
            label, scheme,
            [this] (bool starts)
            {
                gestures.push_back (starts);
                sequence.push_back (starts ? kBegins : kEnds);
            });
        widget->setSize (kWidth, kHeight);
    }
};

// A pedal drawbar attached to the organ's "pedal16" parameter, with the host's view of it.
struct PedalDrawbar
{
    // The processor comes first because the reference and the index below are initialised from it,
    // and because it must outlive the widget and the recorder, which are destroyed before it.
    NewProjectAudioProcessor processor;
    juce::RangedAudioParameter& parameter = *processor.apvts.getParameter ("pedal16");
    int index = parameter.getParameterIndex();
    int beforeEditCalls = 0;
    std::unique_ptr<PhysicalDrawbarComponent> widget;
    std::unique_ptr<qrvtest::HostRecorder> host;

    explicit PedalDrawbar (int initialStep)
    {
        // Parameters hold a normalised 0 to 1 value, so the step is converted first. It is set
        // before the widget exists, which lets a test check that the widget picks up its starting
        // step from the parameter.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) initialStep));
        widget = std::make_unique<PhysicalDrawbarComponent> (parameter, ControlEdits::ofOrgan (processor, "pedal16"), "16'", Scheme::brown,
                                                              [this] { ++beforeEditCalls; });
        widget->setSize (kWidth, kHeight);
        // The recorder is created after the initial value is set, so setup leaves no events in its
        // log and the counts in the tests cover the mouse actions alone.
        host = std::make_unique<qrvtest::HostRecorder> (processor);
    }

    int step() const { return juce::roundToInt (parameter.convertFrom0to1 (parameter.getValue())); }
};
} // namespace

TEST (PhysicalDrawbar, ScaleFollowsWidthFromTwentyThreePixels)
{
    // Three ranges meet here: below 23 px the scale stays at 1, from 23 px it is width / 17.5, and
    // from 56 px it is held at 3.2. At 23 px it jumps from 1 to about 1.31, hence the cases on
    // either side.
    struct Case { float width, scale; };
    for (const auto& c : { Case { 17.0f, 1.0f }, Case { 20.0f, 1.0f }, Case { 22.9f, 1.0f }, Case { 23.0f, 23.0f / 17.5f },
                           Case { 35.0f, 2.0f }, Case { 56.0f, 3.2f }, Case { 70.0f, 3.2f } })
        EXPECT_FLOAT_EQ (PhysicalDrawbarComponent::scaleForWidth (c.width), c.scale) << c.width;
}

TEST (PhysicalDrawbar, StepFromPointerHeightRoundsHalvesUp)
{
    // The expected step is (y - 9.75 s) / travel * 8, rounded and then clamped to 0 to 8. For y =
    // 89.5 that is 70 / 160 * 8 = 3.5, giving 4; at 89.4 it is 3.495, giving 3. At y = 400 the raw
    // result is about 19, clamped to 8.
    struct Case { float y; int step; };
    const Case cases[] {
        { yForStep (0.0f), 0 },         // handle middle at rest
        { -50.0f, 0 },                  // above the slot
        { yForStep (8.0f), 8 },         // h - 10.25 s
        { 400.0f, 8 },                  // below the widget
        { yForStep (3.5f), 4 },         // exactly halfway between 3 and 4 rounds away from zero
        { yForStep (3.5f) - 0.1f, 3 },
        { yForStep (0.49f), 0 },
        { yForStep (6.0f), 6 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PhysicalDrawbarComponent::stepForPointer (c.y, kWidth, kHeight), c.step) << "y = " << c.y;

    // A 17 px wide drawbar has s = 1: travel h - 20.
    EXPECT_EQ (PhysicalDrawbarComponent::stepForPointer (9.75f + 0.5f * 100.0f, 17.0f, 120.0f), 4);
}

TEST (PhysicalDrawbar, TooShortToTravelIgnoresPressesAndDrags)
{
    // A height of 41 px leaves 1 px of travel and yields -1, meaning no step; 42 px leaves 2 px
    // and yields a real one. Callers must test for -1 before writing.
    EXPECT_EQ (PhysicalDrawbarComponent::stepForPointer (30.0f, kWidth, 20.0f * kS + 1.0f), -1);
    EXPECT_GE (PhysicalDrawbarComponent::stepForPointer (30.0f, kWidth, 20.0f * kS + 2.0f), 0);

    BankDrawbar bar (3);
    bar.widget->setSize (kWidth, (int) (20.0f * kS + 1.0f));
    MouseDriver mouse (*bar.widget);
    mouse.press ({ 10.0f, 0.0f });
    mouse.drag ({ 10.0f, 40.0f });
    mouse.release ({ 10.0f, 40.0f });
    EXPECT_TRUE (bar.writes.empty());
    EXPECT_EQ (bar.value, 3);
}

TEST (PhysicalDrawbar, BankDragBracketsItsWritesWithTheGesture)
{
    BankDrawbar bar (2);
    MouseDriver mouse (*bar.widget);

    mouse.press ({ 17.0f, yForStep (2.0f) });  // on the current step: opens the gesture, writes nothing
    EXPECT_EQ (bar.gestures, std::vector<bool> { true });
    EXPECT_TRUE (bar.writes.empty());

    mouse.drag ({ 17.0f, yForStep (5.0f) });
    mouse.drag ({ 17.0f, yForStep (5.2f) });   // same step: no second write
    mouse.drag ({ 35.0f, yForStep (7.0f) });   // the right edge still counts as on the drawbar
    mouse.release ({ 35.0f, yForStep (7.0f) });

    // The drag to 5.2 rounds to 5 again and adds no entry, so three drags leave two writes.
    EXPECT_EQ (bar.writes, (std::vector<int> { 5, 7 }));
    EXPECT_EQ (bar.widget->getCurrentStep(), 7);
    EXPECT_EQ (bar.gestures, (std::vector<bool> { true, false }));
}

TEST (PhysicalDrawbar, PedalDragIsOneHostGesture)
{
    PedalDrawbar pedal (1);
    EXPECT_EQ (pedal.widget->getCurrentStep(), 1) << "starts at the parameter's value";

    MouseDriver mouse (*pedal.widget);
    mouse.press ({ 17.0f, yForStep (4.0f) });
    mouse.drag ({ 17.0f, yForStep (6.0f) });
    mouse.release ({ 17.0f, yForStep (6.0f) });

    EXPECT_EQ (pedal.step(), 6);
    EXPECT_EQ (pedal.widget->getCurrentStep(), 6);
    const auto events = pedal.host->events();
    // This must stop the test on failure, because front() and back() on an empty vector are
    // undefined. Four is the least possible here: begin, a change to 4, a change to 6, end.
    ASSERT_GE (events.size(), 4u);
    EXPECT_EQ (events.front().type, HostEvent::begin);
    EXPECT_EQ (events.back().type, HostEvent::end);
    EXPECT_EQ (pedal.host->count (HostEvent::begin, pedal.index), 1);
    EXPECT_EQ (pedal.host->count (HostEvent::change, pedal.index), 2);
    // The hook runs once for each written step, not once per gesture: 1 to 4 on the press, then 4
    // to 6 on the drag.
    EXPECT_EQ (pedal.beforeEditCalls, 2);
}

TEST (PhysicalDrawbar, PedalPressOnItsOwnStepOpensAndClosesAGestureOnly)
{
    PedalDrawbar pedal (5);
    MouseDriver mouse (*pedal.widget);
    mouse.click ({ 17.0f, yForStep (5.0f) });

    EXPECT_EQ (pedal.host->count (HostEvent::begin, pedal.index), 1);
    EXPECT_EQ (pedal.host->count (HostEvent::change, pedal.index), 0);
    EXPECT_EQ (pedal.host->count (HostEvent::end, pedal.index), 1);
    EXPECT_EQ (pedal.beforeEditCalls, 0);
}

TEST (PhysicalDrawbar, PedalFollowsTheParameterWhenItChangesElsewhere)
{
    PedalDrawbar pedal (0);
    pedal.parameter.setValueNotifyingHost (pedal.parameter.convertTo0to1 (7.0f));
    // The field is read before the getter is called, so the getter can't be what brought it up to
    // date. No message loop runs in between: the update has to be complete when
    // setValueNotifyingHost returns.
    EXPECT_EQ (pedal.widget->currentStep, 7);
    EXPECT_EQ (pedal.widget->getCurrentStep(), 7);
}

TEST (PhysicalDrawbar, SidewaysDragMovesTheNeighbourUnderThePointer)
{
    // Three drawbars 35 px wide with 5 px gaps, as on the console.
    juce::Component panel;
    panel.setSize (120, kHeight);
    // A juce::Component starts hidden, and JUCE's lookup of a child by position finds nothing
    // inside a hidden parent.
    panel.setVisible (true);
    BankDrawbar sixteen (0, "16'", Scheme::brown), fifth (0, "5 1/3'", Scheme::brown), eight (0, "8'", Scheme::white);
    for (auto* bar : { &sixteen, &fifth, &eight })
        panel.addAndMakeVisible (*bar->widget);
    // The pressed drawbar sits at the panel's origin, so the driver's x values, relative to that
    // drawbar, are also panel positions: 55 falls in 40 to 75, 95 in 80 to 115, and 37 in the gap
    // from 35 to 40.
    sixteen.widget->setBounds (0, 0, kWidth, kHeight);
    fifth.widget->setBounds (40, 0, kWidth, kHeight);
    eight.widget->setBounds (80, 0, kWidth, kHeight);

    MouseDriver mouse (*sixteen.widget);
    mouse.press ({ 17.0f, yForStep (1.0f) });
    mouse.drag ({ 55.0f, yForStep (6.0f) });   // over 5 1/3'
    EXPECT_EQ (fifth.value, 6);
    // The 1 comes from the press. Once the pointer is over a neighbour, the pressed drawbar keeps
    // its last step instead of moving along.
    EXPECT_EQ (sixteen.value, 1);

    mouse.drag ({ 95.0f, yForStep (3.0f) });   // over 8'
    EXPECT_EQ (eight.value, 3);

    mouse.drag ({ 20.0f, yForStep (2.0f) });   // back over 16'
    EXPECT_EQ (sixteen.value, 2);

    mouse.drag ({ 37.0f, yForStep (5.0f) });   // the gap: the pressed drawbar follows
    EXPECT_EQ (sixteen.value, 5);
    EXPECT_EQ (fifth.value, 6);

    mouse.drag ({ 200.0f, yForStep (4.0f) });  // off the panel
    EXPECT_EQ (sixteen.value, 4);
    mouse.release ({ 200.0f, yForStep (4.0f) });

    EXPECT_EQ (sixteen.gestures, (std::vector<bool> { true, false }));
    EXPECT_TRUE (fifth.gestures.empty()) << "the gesture stays on the pressed drawbar";
    EXPECT_TRUE (eight.gestures.empty());
}

TEST (PhysicalDrawbar, SidewaysDragWritesTheAttachedNeighbourAsACompleteChange)
{
    PedalDrawbar pedal (0);
    juce::Component panel;
    panel.setSize (80, kHeight);
    panel.setVisible (true);
    BankDrawbar bank (0);
    panel.addAndMakeVisible (*bank.widget);
    panel.addAndMakeVisible (*pedal.widget);
    bank.widget->setBounds (0, 0, kWidth, kHeight);
    pedal.widget->setBounds (40, 0, kWidth, kHeight);

    MouseDriver mouse (*bank.widget);
    mouse.press ({ 17.0f, yForStep (0.0f) });
    mouse.drag ({ 57.0f, yForStep (8.0f) });

    EXPECT_EQ (pedal.step(), 8);
    EXPECT_EQ (pedal.host->count (HostEvent::begin, pedal.index), 1);
    // Checked while the button is still down: the neighbour's gesture must be closed with its
    // write, since the release is delivered to the pressed drawbar and not to this one.
    EXPECT_EQ (pedal.host->openGestures (pedal.index), 0) << "the neighbour's write is a gesture of its own";
    mouse.release ({ 57.0f, yForStep (8.0f) });
}

TEST (PhysicalDrawbar, DoubleClickTogglesBetweenInAndFullyOut)
{
    // JUCE 7 delivers the double-click after the second release: the toggle is a gesture of its own,
    // starting from the step that the presses set.
    constexpr int B = BankDrawbar::kBegins, E = BankDrawbar::kEnds;
    // The toggle sends 0 to 8 and any other step to 0, judged after the presses. From 6 with the
    // pointer at 0, the first press writes 0, the second finds nothing to change, and the toggle
    // then writes 8. With the pointer at 5, the press writes 5 and the toggle writes 0.
    struct Case { float pointerStep; int initial; int result; std::vector<int> sequence; };
    const Case cases[] {
        { 0.0f, 0, 8, { B, E, B, E, B, 8, E } },
        { 0.0f, 6, 8, { B, 0, E, B, E, B, 8, E } },
        { 5.0f, 0, 0, { B, 5, E, B, E, B, 0, E } },
        { 8.0f, 8, 0, { B, E, B, E, B, 0, E } },
    };
    for (const auto& c : cases)
    {
        BankDrawbar bar (c.initial);
        MouseDriver (*bar.widget).doubleClick ({ 17.0f, yForStep (c.pointerStep) });
        EXPECT_EQ (bar.value, c.result) << "pointer at step " << c.pointerStep << ", from " << c.initial;
        EXPECT_EQ (bar.sequence, c.sequence) << "pointer at step " << c.pointerStep << ", from " << c.initial;
    }

    PedalDrawbar pedal (3);
    MouseDriver (*pedal.widget).doubleClick ({ 17.0f, yForStep (0.0f) });
    EXPECT_EQ (pedal.step(), 8);
    EXPECT_EQ (pedal.host->openGestures (pedal.index), 0);
    EXPECT_EQ (pedal.host->count (HostEvent::begin, pedal.index), 3) << "two presses and the toggle's own gesture";
}

TEST (PhysicalDrawbar, WheelStepsOnceAndCommitsEvenAtTheEnds)
{
    // The sign of the delta picks the direction, and a quarter notch already moves a full step:
    // from 3, -0.25 gives 4 and 0.25 gives 2. A delta of zero writes nothing.
    struct Case { int initial; float delta; std::vector<int> writes; };
    const Case cases[] {
        { 3, -0.25f, { 4 } },  // wheel down pulls the drawbar out
        { 3, 0.25f, { 2 } },
        { 8, -1.0f, { 8 } },   // clamped, still committed
        { 0, 1.0f, { 0 } },
        { 4, 0.0f, {} },
    };
    for (const auto& c : cases)
    {
        BankDrawbar bar (c.initial);
        MouseDriver (*bar.widget).wheel (c.delta);
        EXPECT_EQ (bar.writes, c.writes) << "from " << c.initial << " delta " << c.delta;
        EXPECT_TRUE (bar.gestures.empty());
    }

    PedalDrawbar pedal (8);
    MouseDriver (*pedal.widget).wheel (-1.0f);
    // Unlike a press on the current step, which skips the write, the wheel writes its clamped
    // result even when the parameter already holds it.
    EXPECT_EQ (pedal.beforeEditCalls, 1) << "the attachment is written with 8";
    EXPECT_EQ (pedal.step(), 8);
}

TEST (PhysicalDrawbar, PopupClicksOnlyOpenTheLearnMenu)
{
    for (const auto mods : { MouseDriver::right(), MouseDriver::ctrlLeft() })
    {
        BankDrawbar bar (2);
        int menus = 0;
        bar.widget->onRightClick = [&menus] { ++menus; };
        MouseDriver mouse (*bar.widget);
        mouse.press ({ 17.0f, yForStep (7.0f) }, mods);
        // Continuing to another step shows that the whole press is ignored, not just its first
        // event; a drag handled on its own would write 5.
        mouse.drag ({ 17.0f, yForStep (5.0f) });
        mouse.release ({ 17.0f, yForStep (5.0f) });
        EXPECT_EQ (menus, 1);
        EXPECT_TRUE (bar.writes.empty());
        EXPECT_TRUE (bar.gestures.empty());
    }

    PedalDrawbar pedal (2);
    // No onRightClick is set on this drawbar, so the popup click also has to cope without a menu
    // callback.
    MouseDriver (*pedal.widget).click ({ 17.0f, yForStep (7.0f) }, MouseDriver::ctrlLeft());
    EXPECT_TRUE (pedal.host->events().empty());
    EXPECT_EQ (pedal.step(), 2);
}

TEST (PhysicalDrawbar, DestroyedMidDragClosesTheGesture)
{
    {
        BankDrawbar bar (0);
        // The driver is a temporary and sends no release, so the gesture is still open when the
        // widget is destroyed.
        MouseDriver (*bar.widget).press ({ 17.0f, yForStep (3.0f) });
        // The log belongs to the fixture, not the widget, so the pointer stays valid after the
        // reset below.
        auto gestures = &bar.gestures;
        bar.widget.reset();
        EXPECT_EQ (*gestures, (std::vector<bool> { true, false }));
    }

    PedalDrawbar pedal (0);
    MouseDriver (*pedal.widget).press ({ 17.0f, yForStep (3.0f) });
    EXPECT_EQ (pedal.host->openGestures (pedal.index), 1);
    pedal.widget.reset();
    EXPECT_EQ (pedal.host->openGestures (pedal.index), 0);
}

TEST (PhysicalDrawbar, EmptyFunctionObjectsAreSkipped)
{
    PhysicalDrawbarComponent bar ({}, {}, "8'", Scheme::white, {});
    bar.setSize (kWidth, kHeight);
    MouseDriver mouse (bar);
    mouse.press ({ 17.0f, yForStep (6.0f) }, MouseDriver::right());
    mouse.click ({ 17.0f, yForStep (6.0f) });
    mouse.doubleClick ({ 17.0f, yForStep (6.0f) });
    mouse.wheel (-1.0f);
    // With no getStep and no setter, mouse actions leave the widget's own step at 0; it does not
    // keep a step that it could not write.
    EXPECT_EQ (bar.getCurrentStep(), 0);
    bar.currentStep = 4;
    EXPECT_EQ (bar.getCurrentStep(), 4) << "without getStep the widget shows its own step";

    // Values from getStep are limited to 0 to 8 on both paths: 12 becomes 8 at construction, and
    // -3 becomes 0 on a later read.
    int outOfRange = 12;
    PhysicalDrawbarComponent clamped ([&outOfRange] { return outOfRange; }, {}, "8'", Scheme::white, {});
    EXPECT_EQ (clamped.currentStep, 8);
    outOfRange = -3;
    EXPECT_EQ (clamped.getCurrentStep(), 0);
}

TEST (PhysicalDrawbar, HandleTextDropsTheFeetMarkOfFractionalFootages)
{
    // The closing mark goes only when the footage has a fraction; whole footages such as 16' and
    // 1' keep theirs.
    struct Case { const char* label; const char* text; };
    for (const auto& c : { Case { "5 1/3'", "5 1/3" }, Case { "2 2/3'", "2 2/3" }, Case { "1 3/5'", "1 3/5" },
                           Case { "1 1/3'", "1 1/3" }, Case { "16'", "16'" }, Case { "8'", "8'" }, Case { "1'", "1'" } })
        EXPECT_EQ (PhysicalDrawbarComponent::handleText (c.label), juce::String (c.text));
}

TEST (PhysicalDrawbar, PaintsTheHandleAtItsStepInItsScheme)
{
    // Handle top 4 s + k p with p = (h - 21.5 s) / 8; 16.5 s high.
    const float pitch = (kHeight - 21.5f * kS) / 8.0f;
    auto handleBand = [pitch] (int step)
    {
        // A strip of the handle left of the shaft, which starts at x = 7.3.
        const int top = (int) (4.0f * kS + (float) step * pitch);
        // Four pixels are trimmed at the top and bottom to keep clear of the handle's edges. That
        // leaves a strip of 4 by 25 px, of which more than 20 pixels must match. It covers y 169
        // to 194 at step 8 and 12 to 37 at step 0, so the two never overlap.
        return juce::Rectangle<int> (3, top + 4, 4, (int) (16.5f * kS) - 8);
    };

    // The last case casts 7, which is no named scheme, and expects the black handle's colour as
    // the fallback.
    struct Case { Scheme scheme; juce::uint32 middle; };
    for (const auto& c : { Case { Scheme::brown, 0xff6e2e19 }, Case { Scheme::white, 0xfff1e8d5 },
                           Case { Scheme::black, 0xff292c34 }, Case { static_cast<Scheme> (7), 0xff292c34 } })
    {
        BankDrawbar bar (8, "8'", c.scheme);
        const auto image = qrvtest::render (*bar.widget);
        EXPECT_EQ (bar.widget->lastPaintedStep, 8);
        const juce::Colour middle (c.middle);
        EXPECT_GT (qrvtest::countPixelsNear (image, handleBand (8), middle, 24), 20) << (int) c.scheme;
        EXPECT_EQ (qrvtest::countPixelsNear (image, handleBand (0), middle, 24), 0) << "the upper slot shows the shaft";
    }

    BankDrawbar in (0, "8'", Scheme::brown);
    const auto image = qrvtest::render (*in.widget);
    EXPECT_GT (qrvtest::countPixelsNear (image, handleBand (0), juce::Colour (0xff6e2e19), 24), 20);
    EXPECT_EQ (in.widget->lastPaintedStep, 0);
}

TEST (PhysicalDrawbar, PaintsAStepBoxForEveryVisibleStep)
{
    const juce::Colour stepBox (0xff141619);
    // The column ends at y = 156, above the handle's top at step 8 (165), so at full extension the
    // handle hides none of it.
    const juce::Rectangle<int> shaftColumn (14, 6, 7, 150);

    BankDrawbar out (8);
    const int boxesAtEight = qrvtest::countPixelsNear (qrvtest::render (*out.widget), shaftColumn, stepBox, 4);
    // Only the bound value changes, with no call to the widget, so painting has to fetch the step
    // afresh through getStep.
    out.value = 2;
    const int boxesAtTwo = qrvtest::countPixelsNear (qrvtest::render (*out.widget), shaftColumn, stepBox, 4);
    out.value = 0;
    const int boxesAtZero = qrvtest::countPixelsNear (qrvtest::render (*out.widget), shaftColumn, stepBox, 4);

    EXPECT_EQ (boxesAtZero, 0);
    EXPECT_GT (boxesAtTwo, 0);
    // Eight visible steps against two should give about four times the box pixels; asking for more
    // than three leaves room for uneven rounding at the edges.
    EXPECT_GT (boxesAtEight, 3 * boxesAtTwo);
}

TEST (PhysicalDrawbar, PaintsTheFootageOnTheHandle)
{
    // The label sits in the handle's upper part: pale ink on a brown handle.
    const juce::Rectangle<int> labelBox (2, 8, kWidth - 4, 16);
    const juce::Colour ink (0xfff7e7dc);
    BankDrawbar labelled (0, "16'", Scheme::brown);
    // The blank drawbar is the control: its zero count shows that the ink found on the other one
    // comes from the label and not from the handle's shading.
    BankDrawbar blank (0, "", Scheme::brown);
    EXPECT_GT (qrvtest::countPixelsNear (qrvtest::render (*labelled.widget), labelBox, ink, 30), 3);
    EXPECT_EQ (qrvtest::countPixelsNear (qrvtest::render (*blank.widget), labelBox, ink, 30), 0);
}

TEST (PhysicalDrawbar, BrownHandlesShrinkOnlyTheLongFootages)
{
    // 70 px wide: s = 3.2; at step 0 the label box spans y 12.8 to 50.2. The ink of the label is
    // the only near-white on brown and black handles.
    auto inkRows = [] (const juce::String& label, Scheme scheme)
    {
        PhysicalDrawbarComponent bar ([] { return 0; }, {}, label, scheme, {});
        bar.setSize (70, 300);
        const auto image = qrvtest::render (bar);
        int rows = 0;
        // Counting rows that contain ink measures the height of the glyphs, whatever their width.
        // The scan stays within the label box, from y = 14 to 49.
        for (int y = 14; y < 50; ++y)
            if (qrvtest::countPixelsNear (image, { 10, y, 50, 1 }, juce::Colour (0xfff4eee8), 40) > 0)
                ++rows;
        return rows;
    };

    // A short footage is engraved at 7.8 s on brown, 6.4 s on black; a long one at 6.4 s on both.
    EXPECT_GT (inkRows ("16'", Scheme::brown), inkRows ("16'", Scheme::black) + 2);
    EXPECT_NEAR (inkRows ("5 1/3'", Scheme::brown), inkRows ("5 1/3'", Scheme::black), 1);
}
