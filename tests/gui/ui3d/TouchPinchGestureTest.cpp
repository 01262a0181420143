/*
 * Drives TouchPinchGesture with scripted finger events and checks, at each press and drag, who
 * handles the event and which zoom step comes out. A PinchCase lists the steps and play feeds them
 * to one tracker in order, so a step's result depends on the fingers and the distance left by the
 * steps before it. A last test sends real mouse events through the component-facing calls, which
 * have to leave them alone.
 */
#include "ui3d/core/TouchPinchGesture.h"

#include "gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
// One finger event and what the view must make of it: for a press or a drag whether the view
// handles it itself, and the zoom step the tracker asks for, if any.
struct FingerStep
{
    enum Action { Down, Drag, Up, LiftedUnseen } action;
    int finger;
    float x, y;
    // Read for presses and drags only; play checks nothing on a lift.
    bool viewHandles = true;
    // Empty means that no zoom step may come out.
    std::optional<float> zoom {};
    juce::Point<float> zoomCentre {};
    bool isTouch = true;
};

struct PinchCase
{
    const char* name;
    std::vector<FingerStep> steps;
};

void play (const PinchCase& c)
{
    TouchPinchGesture pinch;
    int index = 0;
    for (const auto& s : c.steps)
    {
        SCOPED_TRACE (testing::Message() << c.name << ", step " << index++);
        // The third field is false only for LiftedUnseen, which marks the finger as no longer
        // down.
        const TouchPinchGesture::FingerRecord finger { s.finger, s.isTouch, s.action != FingerStep::LiftedUnseen, { s.x, s.y } };
        switch (s.action)
        {
            case FingerStep::Down:
                // fingerDown returns true when the pinch takes the press, the opposite of
                // viewHandles.
                EXPECT_EQ (! pinch.fingerDown (finger), s.viewHandles);
                break;
            case FingerStep::Drag:
            {
                const auto step = pinch.fingerDrag (finger);
                EXPECT_EQ (! step.ignoreDrag, s.viewHandles);
                EXPECT_EQ (step.magnify, s.zoom.has_value());
                // Reading an empty optional is undefined, so the values are compared only when
                // both sides have a zoom. The line above has already reported a mismatch.
                if (step.magnify && s.zoom.has_value())
                {
                    EXPECT_NEAR (step.scale, *s.zoom, 1e-6f);
                    EXPECT_EQ (step.centre, s.zoomCentre);
                }
                break;
            }
            case FingerStep::Up:
                pinch.fingerUp (finger);
                break;
            case FingerStep::LiftedUnseen:
                // Changes the stored finger without calling fingerUp, as if the lift had never
                // been reported.
                pinch.setFinger (finger);
                break;
        }
    }
}

TEST (TouchPinchGesture, FingerSequencesZoomOnlyWhileTwoFingersPinch)
{
    using S = FingerStep;
    // Each scale is the new distance over the last one. In the first case 105 / 100 = 1.05 about x
    // = (100 + 205) / 2 = 152.5, then 110 / 105. The 100.005 px drag is too small to zoom, yet the
    // next step divides by 100.005. In the 8 px case the drag to 20 only sets the reference, so 30
    // / 20 = 1.5 follows. With three fingers, lifting one leaves a pair 50 px apart, and 60 / 50 =
    // 1.2.
    const PinchCase cases[] = {
        { "spreading 100 -> 105 -> 110 px zooms about each midpoint; the scales multiply to 1.1",
          { { S::Down, 1, 100, 50 }, { S::Down, 2, 200, 50, false },
            { S::Drag, 2, 205, 50, false, 1.05f, { 152.5f, 50 } },
            { S::Drag, 1, 95, 50, false, 110.0f / 105.0f, { 150, 50 } } } },
        { "one finger drags as the view's own",
          { { S::Down, 1, 100, 50 }, { S::Drag, 1, 140, 60 }, { S::Up, 1, 140, 60 } } },
        { "a third finger's drag is ignored and zooms nothing",
          { { S::Down, 1, 100, 50 }, { S::Down, 2, 200, 50, false }, { S::Down, 3, 300, 50, false },
            { S::Drag, 3, 400, 50, false } } },
        { "a mouse drag never reaches the pinch",
          { { S::Down, 1, 100, 50 }, { S::Down, 2, 200, 50, false },
            { S::Drag, 0, 300, 50, true, {}, {}, false } } },
        { "a change below 0.01 percent is no step but becomes the reference",
          { { S::Down, 1, 0, 0 }, { S::Down, 2, 100, 0, false }, { S::Drag, 2, 100.005f, 0, false },
            { S::Drag, 2, 110.005f, 0, false, 110.005f / 100.005f, { 55.0025f, 0 } } } },
        { "fingers 8 px apart or closer never zoom",
          { { S::Down, 1, 0, 0 }, { S::Down, 2, 8, 0, false }, { S::Drag, 2, 20, 0, false },
            { S::Drag, 2, 30, 0, false, 1.5f, { 15, 0 } }, { S::Drag, 2, 6, 0, false } } },
        { "after a pinch the finger left behind does not orbit; a fresh press does",
          { { S::Down, 1, 100, 50 }, { S::Down, 2, 200, 50, false }, { S::Up, 2, 200, 50 },
            { S::Drag, 1, 120, 50, false }, { S::Up, 1, 120, 50 },
            { S::Down, 3, 100, 50 }, { S::Drag, 3, 130, 50 } } },
        { "lifting one of three re-measures the pair",
          { { S::Down, 1, 0, 0 }, { S::Down, 2, 100, 0, false }, { S::Down, 3, 0, 50, false },
            { S::Up, 2, 100, 0 }, { S::Drag, 3, 0, 60, false, 60.0f / 50.0f, { 0, 30 } } } },
        { "a finger lifted unseen is swept out by the next press",
          { { S::Down, 1, 100, 50 }, { S::Down, 2, 200, 50, false }, { S::LiftedUnseen, 2, 200, 50 },
            { S::Up, 1, 100, 50 }, { S::Down, 4, 100, 50 }, { S::Drag, 4, 130, 50 } } },
    };
    for (const auto& c : cases)
        play (c);
}

TEST (TouchPinchGesture, MouseEventsPassThroughTheAdapterUntouched)
{
    // Counts the magnify calls that reach the component handed to touchDrag.
    struct Zoomable : juce::Component
    {
        void mouseMagnify (const juce::MouseEvent&, float) override { ++magnifies; }
        int magnifies = 0;
    } view;
    view.setSize (200, 100);
    qrvtest::MouseDriver mouse (view);
    const auto drag = mouse.eventAt ({ 50, 50 }, qrvtest::MouseDriver::left(), 1, true);

    // False means the event stays with the caller. The list of touches has to stay empty too, or a
    // mouse press could later count as one finger of a pinch.
    TouchPinchGesture pinch;
    EXPECT_FALSE (pinch.touchDown (drag));
    EXPECT_FALSE (pinch.touchDrag (drag, view));
    pinch.touchUp (drag);
    EXPECT_TRUE (pinch.touches.isEmpty());
    EXPECT_EQ (view.magnifies, 0);
    EXPECT_FALSE (TouchPinchGesture::fingerOf (drag).isTouch);
}
} // namespace
