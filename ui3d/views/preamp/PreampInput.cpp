/*
 * Turns mouse and touch input into parameter changes and camera moves. mouseDown tests the control
 * strip first, then the pots, the pedal and the tubes, and records a drag mode together with the
 * values at the start. mouseDrag works from those start values instead of adding up small steps,
 * so clamping and rounding do not build up. A tube tap is held back until it can no longer be the
 * first half of a double-click. The wheel and double-click act on a bar when over one and
 * otherwise go to the base class.
 */
#include "ui3d/views/preamp/TubePreamp3DView.h"

#include "ui3d/core/FrameClock3D.h"
#include "ui3d/core/OrbitInput3D.h"
#include "ui3d/views/preamp/PreampTables.h"

namespace qrv::ui3d
{
namespace
{
constexpr OrbitLimits3D kOrbitLimits { -0.95f, 1.38f, 0.55f, 3.2f };
constexpr OrbitSpanSpeeds3D kDragSpeeds { 120.0f, -3.4f, 1.9f, -3.0f, 1.8f, 1.09f, 0.917f };
constexpr PanLimits3D kPanLimits { -2.0f, 3.0f, -1.0f, 1.0f };

// An anchor left by a painted frame, grabbed within the larger of its radius and a finger's reach;
// anchors of radius 1 or less (not painted, or behind the camera) are never grabbed.
bool nearAnchor (const TubePreamp3DView::ScreenAnchor& a, juce::Point<float> p, float reach)
{
    return a.radius > 1.0f && p.getDistanceFrom ({ a.x, a.y }) <= std::max (a.radius, reach);
}
} // namespace

int TubePreamp3DView::barAt (juce::Point<float> p) const
{
    // Returns -1 when the point is over no bar, so callers test for 0 or more.
    for (int i = 0; i < kNumBars; ++i)
        if (barRects[(size_t) i].contains (p))
            return i;
    return -1;
}

float TubePreamp3DView::barValueAt (int bar, float x) const
{
    const auto& r = barRects[(size_t) bar];
    const auto& spec = PreampTables::kBars[(size_t) bar];
    // Positions beyond either end are clamped, so a drag past the edge holds the minimum or
    // maximum. On a bar 100 wide, 25 pixels from its left edge gives a quarter of the range. The
    // division needs a width above zero, which callers check first.
    return spec.min + juce::jlimit (0.0f, 1.0f, (x - r.getX()) / r.getWidth()) * (spec.max - spec.min);
}

void TubePreamp3DView::mouseDown (const juce::MouseEvent& e)
{
    if (pressTakenByPinch (e))
        return;
    // A second press within the double-click time turns an earlier tap into half of a double-click;
    // any other press makes that tap final.
    const bool secondPress = e.getNumberOfClicks() > 1;
    if (secondPress)
        tubeTapPending = false;
    else
        applyPendingTubeTap();
    const auto p = e.position;

    if (viewButtonRect.contains (p))
    {
        flipChassis();
        repaint();
        return;
    }
    for (int k = 0; k < kNumAgeModes; ++k)
        if (agePillRects[(size_t) k].contains (p))
        {
            // The state changes before the callback runs, so code called from it already sees the
            // new mode.
            state.preampTubeAgeMode = k;
            if (onTubeAgeModeSelected)
                onTubeAgeModeSelected (k);
            commonEnding();
            return;
        }
    for (int j = 0; j < kNumToggles; ++j)
        if (toggleRects[(size_t) j].contains (p))
        {
            applyToggleFromUser (j);
            return;
        }
    if (const auto bar = barAt (p); bar >= 0)
    {
        dragMode = dragBar;
        activeBar = bar;
        // The press alone sets the value, so a click without a drag is enough.
        if (barRects[(size_t) bar].getWidth() > 4.0f)
            setBarValueFromUser (bar, barValueAt (bar, p.x));
        return;
    }
    if (! viewportRect.contains (p))
        return;

    // Only drags in the scene need this point; bars work from the absolute x.
    dragStartPos = p;
    // The pots come before the pedal: the pedal's generous hit box reaches over R40.
    if (nearAnchor (r67Anchor, p, 17.0f * uiScale))
    {
        dragMode = dragR67;
        dragStartCutoff = state.percCutoff;
        return;
    }
    if (nearAnchor (r40Anchor, p, 17.0f * uiScale))
    {
        dragMode = dragR40;
        dragStartTone = state.preampTone;
        return;
    }
    // With the underside showing, or an empty hit box, the press falls through to the tubes and
    // the camera.
    if (! showUnderside && pedalHitRect.getWidth() > 4.0f && pedalHitRect.contains (p))
    {
        dragMode = dragSwellPedal;
        // The set gain, not the lagging linkage, so the pedal does not jump when grabbed.
        dragStartSwell = state.masterGain;
        return;
    }
    // A tube press does not return here: it also starts a camera drag, and mouseDrag decides which
    // of the two it becomes.
    if (! secondPress)
        for (const auto& anchor : tubeAnchors)
            if (nearAnchor (anchor, p, 18.0f * uiScale))
            {
                tubePressed = true;
                // Timed from the press, not the release, so a long hold may already be due when
                // the button comes up.
                tubeTapDueMs = FrameClock3D::nowMs() + juce::MouseEvent::getDoubleClickTimeout();
                break;
            }
    dragMode = e.mods.isShiftDown() || e.mods.isRightButtonDown() ? dragPan : dragOrbit;
    poseAtDragStart = camera.now;
}

void TubePreamp3DView::mouseDrag (const juce::MouseEvent& e)
{
    if (pinch.touchDrag (e, *this))
        return;
    const auto p = e.position;
    // Moving more than 5 pixels cancels the tap for good, even if the pointer comes back.
    if (tubePressed && p.getDistanceFrom (dragStartPos) > 5.0f)
        tubePressed = false;

    const auto dx = p.x - dragStartPos.x, dy = p.y - dragStartPos.y;
    const auto s = uiScale;
    switch (dragMode)
    {
        case dragOrbit:
            camera.orbitOverSpan (poseAtDragStart, kOrbitLimits, kDragSpeeds, viewportRect, { dx, dy });
            repaint();
            break;
        case dragPan:
            camera.panOverSpan (poseAtDragStart, kPanLimits, kDragSpeeds, viewportRect, { dx, dy });
            repaint();
            break;
        case dragBar:
            if (activeBar >= 0 && barRects[(size_t) activeBar].getWidth() > 4.0f)
                setBarValueFromUser (activeBar, barValueAt (activeBar, p.x));
            break;
        case dragSwellPedal:
            // Dragging down raises the gain, and 130 scaled pixels cover the full range: at scale
            // 1, 65 pixels down from 0.2 gives 0.7.
            state.masterGain = juce::jlimit (0.0f, 1.0f, dragStartSwell + dy / (130.0f * s));
            if (onSwellPedalChanged)
                onSwellPedalChanged (state.masterGain);
            commonEnding();
            break;
        case dragR67:
        {
            // A drag of 125 scaled pixels sweeps the whole range.
            const auto& cutoff = PreampTables::kPercCutoff;
            const float span = cutoff.maxValue - cutoff.minValue;
            // Up and right both raise the value, with sideways movement counting 0.65 as much. At
            // scale 1, 25 pixels straight up adds a fifth of the span.
            state.percCutoff = juce::jlimit (cutoff.minValue, cutoff.maxValue, dragStartCutoff + span * (0.65f * dx - dy) / (125.0f * s));
            if (onPercCutoffChanged)
                onPercCutoffChanged (state.percCutoff);
            commonEnding();
            break;
        }
        case dragR40:
            // The same gesture as R67, on a range of 0 to 1: 25 pixels up from 0.5 gives 0.7 at
            // scale 1.
            state.preampTone = juce::jlimit (0.0f, 1.0f, dragStartTone + (0.65f * dx - dy) / (125.0f * s));
            if (onPreampToneChanged)
                onPreampToneChanged (state.preampTone);
            commonEnding();
            break;
        default:
            break;
    }
}

void TubePreamp3DView::mouseUp (const juce::MouseEvent& e)
{
    // Returns ahead of the tap check, so a release taken here leaves no tube tap pending.
    if (pinch.touchUp (e) && ! pinch.pinchActive)
    {
        endDrag();
        return;
    }
    if (tubePressed)
    {
        tubeTapPending = true;
        // A hold longer than the double-click time is applied at once; otherwise the timer runs
        // while the tap waits.
        if (FrameClock3D::nowMs() >= tubeTapDueMs)
            applyPendingTubeTap();
        else
            startAnimationTimer();
    }
    endDrag();
}

void TubePreamp3DView::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Over a bar, a double-click restores the parameter's default instead of reaching the base
    // class.
    if (const auto bar = barAt (e.position); bar >= 0)
    {
        setBarValueFromUser (bar, PreampTables::kBars[(size_t) bar].defaultValue);
        return;
    }
    WorkbenchView3D::mouseDoubleClick (e);
}

void TubePreamp3DView::recentreCamera()
{
    // Aims at the resting pose of the side now showing, so recentring does not flip the chassis.
    setSideGoals (showUnderside);
    startAnimationTimer();
    repaint();
}

void TubePreamp3DView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Only the direction counts, so one event moves a bar by one wheelStep however large the delta
    // is.
    const auto sign = wheel.deltaY > 0.0f ? 1.0f : wheel.deltaY < 0.0f ? -1.0f : 0.0f;
    if (const auto bar = barAt (e.position); bar >= 0)
    {
        setBarValueFromUser (bar, barValue (bar) + sign * PreampTables::kBars[(size_t) bar].wheelStep);
        return;
    }
    WorkbenchView3D::mouseWheelMove (e, wheel);
}

WorkbenchView3D::ZoomGesture3D TubePreamp3DView::zoomGesture()
{
    static constexpr ZoomGestures3D rules { true, ZoomGestures3D::WheelRule::byNotch, {}, kDragSpeeds };
    // The goal zoom goes in by address so that the gesture can write the target.
    return { camera.now.zoom, &camera.goal.zoom, kOrbitLimits, rules };
}
} // namespace qrv::ui3d
