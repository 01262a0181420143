/*
 * Turns pointer events into hover state, selections, camera moves and value edits. mouseDown tests
 * the header first, then the dock, then the 3D area, and leaves its choice in dragMode; mouseDrag
 * follows that mode, and mouseUp treats an orbit press that hardly moved as a click that picks a
 * wheel or compartment. Edits go through a few shared setters that store the value in state before
 * they call the owner's callback. The tests use the rectangles of updateLayoutRects and the
 * current pick lists, so both must match what is on screen.
 */
#include "ui3d/views/tonewheel/TonewheelGenerator3DView.h"

#include <algorithm>
#include <cmath>

// Mouse, trackpad and touch input of the generator view: hover, header and dock controls, orbit, zoom,
// pinch, picking, and the per-wheel edits, each written into the view's state at once and reported.
namespace qrv::ui3d
{
namespace
{
using Rect = juce::Rectangle<float>;

// Alt is taken by many window managers for moving windows: Ctrl selects the third harmonic too.
bool wantsH2 (juce::ModifierKeys mods)
{
    return mods.isShiftDown();
}

bool wantsH3 (juce::ModifierKeys mods)
{
    // Shift wins when several modifiers are held, so wantsH2 and wantsH3 are never true together:
    // Shift with Ctrl edits the H2 value.
    return ! mods.isShiftDown() && (mods.isAltDown() || mods.isCtrlDown());
}
} // namespace

// Returns the wheel whose pick circle holds the point, or -1 when none does. Equal scores keep the
// earlier entry.
int TonewheelGenerator3DView::wheelPickAt (juce::Point<float> p) const
{
    int best = -1;
    float bestScore = 0.0f;
    // The count is capped by the array size, so a larger count cannot read past the end.
    for (std::size_t i = 0; i < std::min (wheelPickCount, wheelPicks.size()); ++i)
    {
        const auto& pick = wheelPicks[i];
        const float d2 = juce::square (p.x - pick.x) + juce::square (p.y - pick.y);
        if (d2 > pick.radius * pick.radius)
            continue;
        // The lowest score wins. CUTAWAY compares depth alone; the other mode also counts the
        // squared distance to the centre. There, depth 10 at 3 pixels scores 20 + 9 = 29 and loses
        // to depth 12 at 1 pixel, which scores 24 + 1 = 25.
        const float score = viewMode == 1 ? pick.depth : 2.0f * pick.depth + d2;
        if (best < 0 || score < bestScore)
        {
            best = pick.wheel;
            bestScore = score;
        }
    }
    return best;
}

int TonewheelGenerator3DView::hitTestCompartment (juce::Point<float> p) const
{
    int best = -1;
    float bestDistance = 0.0f;
    for (std::size_t i = 0; i < std::min (compartmentPickCount, compartmentPicks.size()); ++i)
    {
        const auto& pick = compartmentPicks[i];
        if (! pick.bounds.contains (p))
            continue;
        // Bounds of neighbours may overlap, so the nearest centre decides. With centres 12 and 8
        // pixels away the squares are 144 and 64, and the second compartment is taken.
        const float d2 = pick.bounds.getCentre().getDistanceSquaredFrom (p);
        if (best < 0 || d2 < bestDistance)
        {
            best = pick.compartment;
            bestDistance = d2;
        }
    }
    return best;
}

int TonewheelGenerator3DView::barWheelAtX (float x) const
{
    // A graph this narrow cannot be divided into bars, and the division below would blow up at
    // zero width, so the first bar stands in.
    if (barGraphRect.getWidth() <= 1.0f)
        return barsInCompartmentOrder ? compartmentWheelOrder[0] : 0;
    const float position = std::floor ((x - barGraphRect.getX()) / barGraphRect.getWidth() * (float) kNumWheels);
    // The clamp comes before the cast because converting a float outside the int range is
    // undefined. NaN would pass through the clamp, hence the separate finite test. A point left or
    // right of the graph lands on the first or last bar.
    const int bar = std::isfinite (position) ? (int) std::clamp (position, 0.0f, (float) (kNumWheels - 1)) : 0;
    return barsInCompartmentOrder ? compartmentWheelOrder[(std::size_t) bar] : bar;
}

// Moves the compartment along with the wheel, so the two selections agree before the readouts
// refresh and the callback runs. An index out of range is clamped, not refused.
void TonewheelGenerator3DView::selectWheel (int wheel)
{
    selectedWheel = std::clamp (wheel, 0, kNumWheels - 1);
    selectedCompartment = wheelCompartment[(std::size_t) selectedWheel];
    refreshDynamicReadouts (true);
    if (onWheelSelected)
        onWheelSelected (selectedWheel);
    repaint();
}

// Single path for the three per-wheel values. It does not check the wheel index or the value, so
// callers must pass both already in range.
void TonewheelGenerator3DView::reportWheelValue (WheelValue value, int wheel, float v)
{
    struct Binding { std::array<float, kNumWheels> State::*field; std::function<void (int, float)> TonewheelGenerator3DView::*slot; };
    // Indexed directly by WheelValue: the rows must stay in the order of its enumerators, or an
    // edit would reach the wrong field and callback.
    static const Binding bindings[3] = {
        { &State::wheelUserTrimDb, &TonewheelGenerator3DView::onWheelTrimChanged },
        { &State::wheelUserH2Scale, &TonewheelGenerator3DView::onWheelH2Changed },
        { &State::wheelUserH3Scale, &TonewheelGenerator3DView::onWheelH3Changed },
    };
    const auto& b = bindings[value];
    (state.*(b.field))[(std::size_t) wheel] = v;
    // A hand edit means the values no longer match a preset, so -1 marks that none is selected.
    state.luthierVoicingPreset = -1;
    refreshDynamicReadouts (true);
    // An unset std::function tests false here; calling it would throw.
    if (const auto& slot = this->*(b.slot))
        slot (wheel, v);
    repaint();
}

// Keeps the selected wheel if it sits in the new compartment, otherwise moves to the first wheel
// found there. The callback fires only when the wheel changes and notify is set.
void TonewheelGenerator3DView::selectCompartmentInternal (int compartment, bool notify)
{
    selectedCompartment = std::clamp (compartment, 0, generator::kCompartments - 1);
    // The terminals are read with the clamped compartment: an out-of-range argument must not read past the map.
    const int first = generator::kSlotsPerCompartment * selectedCompartment;
    int firstWheel = -1;
    bool holdsSelection = false;
    for (int k = 0; k < generator::kSlotsPerCompartment; ++k)
    {
        const int w = generator::wheelAtTerminal (first + k);
        // A negative result means the terminal has no wheel. If all terminals of the compartment
        // are empty, the old wheel stays selected.
        if (w < 0)
            continue;
        if (firstWheel < 0)
            firstWheel = w;
        holdsSelection = holdsSelection || w == selectedWheel;
    }
    if (! holdsSelection && firstWheel >= 0)
    {
        selectedWheel = firstWheel;
        if (notify && onWheelSelected)
            onWheelSelected (selectedWheel);
    }
    refreshDynamicReadouts (true);
    repaint();
}

void TonewheelGenerator3DView::applyNewWheelTrim (int wheel, float dB)
{
    // std::clamp lets NaN through, so a value that is not finite has to be refused before it can
    // reach the state.
    if (wheel < 0 || wheel >= kNumWheels || ! std::isfinite (dB))
        return;
    reportWheelValue (wheelTrim, wheel, std::clamp (dB, generator::kTrimMinDb, generator::kTrimMaxDb));
}

void TonewheelGenerator3DView::applyTrimFromSliderX (float x)
{
    if (trimSliderRect.getWidth() <= 4.0f)
        return;
    const float v = (x - trimSliderRect.getX()) / trimSliderRect.getWidth();
    // The left end is the highest trim and the full width spans 18 dB, so a quarter of the way
    // along gives kTrimMaxDb - 4.5. Beyond either end the trim takes the limit itself.
    const float trim = v < 0.0f ? generator::kTrimMaxDb : (v > 1.0f ? generator::kTrimMinDb : generator::kTrimMaxDb - 18.0f * v);
    applyNewWheelTrim (selectedWheel, trim);
}

// Sets one value of the wheel from the height of the pointer; the modifiers choose which. Divides
// by the graph height, so callers first turn away graphs of 4 pixels or less.
void TonewheelGenerator3DView::editBarAt (int wheel, juce::Point<float> p, juce::ModifierKeys mods)
{
    // f is 0 at the top of the graph and 1 at the bottom. Halfway down, the trim becomes
    // kTrimMaxDb - 9, while a harmonic scale becomes half of kBarScaleTop, held to at most 4.
    const float f = std::clamp ((p.y - barGraphRect.getY()) / barGraphRect.getHeight(), 0.0f, 1.0f);
    if (wantsH2 (mods) || wantsH3 (mods))
        reportWheelValue (wantsH2 (mods) ? wheelH2 : wheelH3, wheel, std::clamp ((1.0f - f) * generator::kBarScaleTop, 0.0f, 4.0f));
    else
        applyNewWheelTrim (wheel, generator::kTrimMaxDb - 18.0f * f);
}

void TonewheelGenerator3DView::adjustLuthierBarAtPoint (juce::Point<float> p, juce::ModifierKeys mods)
{
    if (barGraphRect.getHeight() <= 4.0f)
        return;
    const int w = barWheelAtX (p.x);
    // The wheel under the pointer is selected before it is edited, so one stroke across the graph
    // sets a whole row of bars and the selection follows.
    if (w != selectedWheel)
        selectWheel (w);
    editBarAt (w, p, mods);
}

// The slider must be 0 to 2, as it indexes the table unchecked; the tune slider has its own branch
// in the callers. Readouts and repaint are also left to them.
void TonewheelGenerator3DView::setLevelSlider (int slider, float level)
{
    struct Binding { float State::*field; std::function<void (float)> TonewheelGenerator3DView::*slot; };
    static const Binding bindings[3] = {
        { &State::keyClickLevel, &TonewheelGenerator3DView::onKeyClickLevelChanged },
        { &State::clickScrub, &TonewheelGenerator3DView::onClickScrubChanged },
        { &State::leakageLevel, &TonewheelGenerator3DView::onLeakageLevelChanged },
    };
    const auto& b = bindings[slider];
    state.*(b.field) = level;
    if (const auto& slot = this->*(b.slot))
        slot (level);
}

void TonewheelGenerator3DView::applyLuthierMiniSlider (int slider, float x)
{
    if (slider < 0 || slider > 3 || miniSliderRects[(std::size_t) slider].getWidth() <= 6.0f)
        return;
    const auto& r = miniSliderRects[(std::size_t) slider];
    // The left 42 % of the rectangle lies before the track, and the track ends 5 pixels short of
    // the right edge. At width 100 it starts at 42 and is 53 long, so x = 68.5 gives 0.5. The
    // floor of 16 keeps the divisor positive in narrow layouts.
    const float t = std::clamp ((x - (r.getX() + 0.42f * r.getWidth())) / std::max (0.58f * r.getWidth() - 5.0f, 16.0f), 0.0f, 1.0f);
    if (slider < 3)
    {
        setLevelSlider (slider, t);
    }
    else
    {
        const float tune = generator::kTuneMinHz + (generator::kTuneMaxHz - generator::kTuneMinHz) * t;
        state.masterTuneHz = tune;
        // Each wheel is worked out from its default frequency and not from its present one, so
        // repeated moves of the slider do not pile up.
        for (std::size_t i = 0; i < (std::size_t) kNumWheels; ++i)
            state.wheelFrequencyHz[i] = (float) tunedWheelFrequency (defaultWheelHz[i], tune);
        if (onMasterTuneChanged)
            onMasterTuneChanged (tune);
    }
    refreshDynamicReadouts (true);
    repaint();
}

void TonewheelGenerator3DView::resetMiniSlider (int slider)
{
    if (slider >= 0 && slider < 3)
    {
        setLevelSlider (slider, generator::kDefaultLevels[(std::size_t) slider]);
    }
    else
    {
        state.masterTuneHz = generator::kTuneReferenceHz;
        // Copies the stored defaults back directly, so no rounding from the tuning formula remains
        // after a reset.
        for (std::size_t i = 0; i < (std::size_t) kNumWheels; ++i)
            state.wheelFrequencyHz[i] = defaultWheelHz[i];
        if (onMasterTuneChanged)
            onMasterTuneChanged (state.masterTuneHz);
    }
    refreshDynamicReadouts (true);
    repaint();
}

void TonewheelGenerator3DView::recentreCamera()
{
    // Replaces the whole camera, zoom included, and only for the mode on show.
    activeCamera() = viewMode == 1 ? generator::kCutawayDefaultCamera : generator::kChassisDefaultCamera;
    repaint();
}

// Works out the hover targets and cursor afresh from the pointer position, then compares them with
// the stored ones. The dock comes first, so nothing behind it is picked.
void TonewheelGenerator3DView::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const bool overLuthier = luthierButtonRect.contains (p);
    int newWheel = -1, newCompartment = -1;
    bool newPickupHover = false;
    auto newCursor = juce::MouseCursor::NormalCursor;

    if (dockVisible && dockRect.contains (p))
    {
        if (barGraphRect.contains (p))
        {
            newWheel = barWheelAtX (p.x);
            newCompartment = wheelCompartment[(std::size_t) newWheel];
            newCursor = juce::MouseCursor::UpDownResizeCursor;
        }
        else if (std::any_of (miniSliderRects.begin(), miniSliderRects.end(), [p] (const Rect& r) { return r.contains (p); }))
        {
            newCursor = juce::MouseCursor::LeftRightResizeCursor;
        }
        else if (overLuthier || barOrderButtonRect.contains (p) || loadButtonRect.contains (p) || saveButtonRect.contains (p)
                 || std::any_of (presetButtonRects.begin(), presetButtonRects.end(), [p] (const Rect& r) { return r.contains (p); }))
        {
            newCursor = juce::MouseCursor::PointingHandCursor;
        }
    }
    else if (viewMode == 1)
    {
        if (pickupHoverRect.contains (p) || trimSliderHitRect.contains (p))
        {
            newPickupHover = true;
            newCursor = juce::MouseCursor::LeftRightResizeCursor;
        }
        else
        {
            for (int k = 0; k < generator::kSlotsPerCompartment; ++k)
                if (slotButtonRects[(std::size_t) k].contains (p))
                    newWheel = generator::wheelAtTerminal (generator::kSlotsPerCompartment * selectedCompartment + k);
            // An empty slot yields a negative wheel, and the search then goes on to the wheels
            // drawn in the scene.
            if (newWheel < 0)
                newWheel = wheelPickAt (p);
            if (newWheel >= 0 || overLuthier)
                newCursor = juce::MouseCursor::PointingHandCursor;
        }
    }
    else
    {
        newWheel = wheelPickAt (p);
        newCompartment = hitTestCompartment (p);
        if (newWheel >= 0 || newCompartment >= 0 || overLuthier)
            newCursor = juce::MouseCursor::PointingHandCursor;
    }

    setMouseCursor (newCursor);
    // Repaints only when a target has changed, as mouse moves arrive far more often than the hover
    // does.
    if (newPickupHover != pickupHovered || newWheel != hoveredWheel || newCompartment != hoveredCompartment)
    {
        pickupHovered = newPickupHover;
        hoveredWheel = newWheel;
        hoveredCompartment = newCompartment;
        repaint();
    }
}

void TonewheelGenerator3DView::mouseExit (const juce::MouseEvent&)
{
    if (! pickupHovered && hoveredWheel < 0 && hoveredCompartment < 0)
        return;
    pickupHovered = false;
    hoveredWheel = -1;
    hoveredCompartment = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void TonewheelGenerator3DView::mouseDown (const juce::MouseEvent& e)
{
    // While two fingers pinch, no press starts an orbit, a click or an edit, whatever its source.
    if (pinch.touchDown (e) || pinch.pinchActive)
    {
        endDrag();
        repaint();
        return;
    }

    const auto p = e.position;
    dragStartPos = p;
    // Cleared at each press, because mouseUp reads it to tell a click from a drag.
    dragMoved = false;

    if (chassisButtonRect.contains (p))
    {
        setViewMode (0);
        return;
    }
    if (cutawayButtonRect.contains (p))
    {
        setViewMode (1);
        return;
    }
    if (luthierButtonRect.expanded (1.0f, 0.0f).contains (p) && ! luthierButtonRect.isEmpty())
    {
        dragMode = 0;
        // From now on the user's choice replaces the height rule in updateLayoutRects, though a
        // view that is too small still hides the dock. The layout must run at once, since the
        // viewport grows or shrinks with it.
        dockUserOverride = true;
        dockUserOpen = ! dockVisible;
        updateLayoutRects();
        refreshDynamicReadouts (true);
        repaint();
        return;
    }
    if (roofButtonRect.expanded (1.0f, 0.0f).contains (p) && ! roofButtonRect.isEmpty())
    {
        dragMode = 0;
        roofMode = (roofMode + 1) % 3;
        repaint();
        return;
    }
    if (prevCompartmentButtonRect.expanded (1.5f, 0.0f).contains (p))
    {
        dragMode = 0;
        // Steps round the ends: back from compartment 0 leads to the last one, and forward from
        // the last leads to 0.
        selectCompartmentInternal (selectedCompartment == 0 ? generator::kCompartments - 1 : selectedCompartment - 1, true);
        return;
    }
    if (nextCompartmentButtonRect.expanded (1.5f, 0.0f).contains (p))
    {
        dragMode = 0;
        selectCompartmentInternal (selectedCompartment >= generator::kCompartments - 1 ? 0 : selectedCompartment + 1, true);
        return;
    }

    if (dockVisible && dockRect.contains (p))
    {
        dragMode = 0;
        if (barOrderButtonRect.expanded (1.0f, 0.0f).contains (p))
        {
            barsInCompartmentOrder = ! barsInCompartmentOrder;
            rebuildOrlemFactoryCurve();
            refreshDynamicReadouts (true);
            repaint();
            return;
        }
        if (loadButtonRect.expanded (1.0f, 0.0f).contains (p))
        {
            if (onLoadCalibrationRequested)
                onLoadCalibrationRequested();
            return;
        }
        if (saveButtonRect.expanded (1.0f, 0.0f).contains (p))
        {
            if (onSaveCalibrationRequested)
                onSaveCalibrationRequested();
            return;
        }
        for (int k = 0; k < 4; ++k)
        {
            if (! presetButtonRects[(std::size_t) k].expanded (1.0f, 0.0f).contains (p))
                continue;
            // The preset number is stored before the callback. A later edit of a wheel sets it
            // back to -1, while lastVoicingPreset is left alone by that edit.
            state.luthierVoicingPreset = k;
            lastVoicingPreset = k;
            state.statusMessage.clear();
            refreshDynamicReadouts (true);
            if (onVoicingConditionSelected)
                onVoicingConditionSelected (k);
            repaint();
            return;
        }
        for (int k = 0; k < 4; ++k)
        {
            if (! miniSliderRects[(std::size_t) k].expanded (1.0f, 2.0f).contains (p))
                continue;
            dragMode = 4;
            activeMiniSlider = k;
            // The value jumps to the pressed position at once; activeMiniSlider then keeps the
            // drag on this slider even when the pointer leaves its rectangle.
            applyLuthierMiniSlider (k, p.x);
            return;
        }
        if (barGraphRect.expanded (0.0f, 3.0f).contains (p))
        {
            dragMode = 3;
            if (barGraphRect.getHeight() <= 4.0f)
                return;
            const int w = barWheelAtX (p.x);
            // A press on another wheel's bar only selects it, so a single click leaves its value
            // as it was. A press on the selected bar, or any drag, edits.
            if (w == selectedWheel)
                editBarAt (w, p, e.mods);
            else
                selectWheel (w);
        }
        // The dock swallows presses between its controls, so they do not start an orbit.
        return;
    }

    if (viewMode == 1)
    {
        for (int k = 0; k < generator::kSlotsPerCompartment; ++k)
        {
            if (! slotButtonRects[(std::size_t) k].contains (p))
                continue;
            dragMode = 0;
            const int w = generator::wheelAtTerminal (generator::kSlotsPerCompartment * selectedCompartment + k);
            if (w >= 0)
                selectWheel (w);
            return;
        }
        if (pickupHoverRect.contains (p) || trimSliderHitRect.contains (p))
        {
            dragMode = 2;
            // Kept for relative drags, which add to the trim held at the press. The clamp guards
            // the array index.
            trimAtPress = state.wheelUserTrimDb[(std::size_t) std::clamp ((int) selectedWheel, 0, kNumWheels - 1)];
            if (trimSliderHitRect.contains (p))
                applyTrimFromSliderX (p.x);
            return;
        }
        dragMode = 1;
        cameraAtPress = cutawayCamera;
        return;
    }

    dragMode = 1;
    cameraAtPress = chassisCamera;
}

void TonewheelGenerator3DView::mouseDrag (const juce::MouseEvent& e)
{
    if (pinch.touchDrag (e, *this) || pinch.pinchActive)
        return;

    const auto d = e.position - dragStartPos;
    // Latches once the pointer is more than 3.5 pixels off on either axis, and returning to the
    // start does not undo it. The orbit itself does not wait for this.
    if (std::abs (d.x) > 3.5f || std::abs (d.y) > 3.5f)
        dragMoved = true;

    // Modes set by mouseDown: 0 does nothing, 1 orbits, 2 trims the selected wheel, 3 edits bars
    // and 4 moves a mini slider.
    switch (dragMode)
    {
        case 1:
        {
            const float width = viewportRect.getWidth();
            if (viewMode == 1)
            {
                const auto speeds = OrbitInput3D::speedsAtWidth (generator::kCutawayDragSpeeds, width);
                // Angles come from the camera at the press plus the whole distance since, not from
                // step to step, so the view returns when the pointer does. Only the chassis yaw is
                // clamped.
                cutawayCamera.yaw = OrbitInput3D::draggedYawInDouble (generator::kCutawayDragSpeeds, width, cameraAtPress.yaw, d.x);
                cutawayCamera.pitch = OrbitInput3D::draggedPitch (generator::kCutawayOrbitLimits, speeds, cameraAtPress.pitch, d.y);
            }
            else
            {
                const auto speeds = OrbitInput3D::speedsAtWidth (generator::kChassisDragSpeeds, width);
                chassisCamera.yaw = OrbitInput3D::draggedYawClamped (generator::kChassisOrbitLimits, speeds, cameraAtPress.yaw, d.x);
                chassisCamera.pitch = OrbitInput3D::draggedPitch (generator::kChassisOrbitLimits, speeds, cameraAtPress.pitch, d.y);
            }
            repaint();
            break;
        }
        case 2:
        {
            // Judged by where the press began, so a drag that started on the slider stays absolute
            // when the pointer wanders off it.
            const bool absolute = trimSliderRect.getWidth() > 12.0f && trimSliderHitRect.expanded (0.0f, 12.0f).contains (dragStartPos);
            if (absolute)
            {
                applyTrimFromSliderX (e.position.x);
            }
            else
            {
                // Some 24 % of the viewport width is worth 18 dB. At 1000 pixels the span is 240,
                // so 120 pixels along the axis add 9 dB. Below about 333 pixels the floor of 80
                // keeps the drag from getting too quick.
                const float span = std::max (0.24f * viewportRect.getWidth(), 80.0f);
                const float along = d.x * trimDragAxis.x + d.y * trimDragAxis.y;
                applyNewWheelTrim (selectedWheel, std::clamp (trimAtPress + 18.0f / span * along, generator::kTrimMinDb, generator::kTrimMaxDb));
            }
            break;
        }
        case 3:
            adjustLuthierBarAtPoint (e.position, e.mods);
            break;
        case 4:
            applyLuthierMiniSlider (activeMiniSlider, e.position.x);
            break;
        default:
            break;
    }
}

void TonewheelGenerator3DView::mouseUp (const juce::MouseEvent& e)
{
    const bool pinchWasActive = pinch.touchUp (e);

    // Only a still press in the viewport picks something. The end of a pinch must not count as a
    // click, so the result of touchUp is tested too.
    if (! pinchWasActive && dragMode == 1 && ! dragMoved && viewportRect.contains (e.position))
    {
        const int w = wheelPickAt (e.position);
        if (w >= 0)
        {
            selectWheel (w);
        }
        else if (viewMode == 0)
        {
            // Wheels go before compartments, since a wheel lies within the wider bounds of its
            // compartment.
            const int c = hitTestCompartment (e.position);
            if (c >= 0)
                selectCompartmentInternal (c, true);
        }
    }
    endDrag();
}

void TonewheelGenerator3DView::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto p = e.position;
    if (headerRect.contains (p) || footerRect.contains (p))
        return;

    if (dockVisible && dockRect.contains (p))
    {
        if (barGraphRect.expanded (0.0f, 3.0f).contains (p))
        {
            const int w = barWheelAtX (p.x);
            selectWheel (w);
            // The second press may already have edited this bar, so the trim is written again
            // here. Neutral is 0 dB for the trim and 1 for both harmonic scales, and each reset is
            // reported separately.
            reportWheelValue (wheelTrim, w, 0.0f);
            reportWheelValue (wheelH2, w, 1.0f);
            reportWheelValue (wheelH3, w, 1.0f);
            return;
        }
        for (int k = 0; k < 4; ++k)
            if (miniSliderRects[(std::size_t) k].contains (p))
            {
                resetMiniSlider (k);
                return;
            }
        return;
    }

    if (viewMode == 1)
    {
        if (pickupHoverRect.contains (p) || trimSliderHitRect.contains (p))
            applyNewWheelTrim (selectedWheel, 0.0f);
        else
            recentreCamera();
        return;
    }

    const int w = wheelPickAt (p);
    if (w >= 0)
    {
        // The selection is made before the mode changes, so CUTAWAY opens on the compartment of
        // the wheel that was hit.
        selectWheel (w);
        setViewMode (1);
        return;
    }
    const int c = hitTestCompartment (p);
    if (c >= 0)
    {
        selectCompartmentInternal (c, true);
        setViewMode (1);
        return;
    }
    recentreCamera();
}

WorkbenchView3D::ZoomGesture3D TonewheelGenerator3DView::zoomGesture()
{
    // Anywhere over the view; the wheel speeds leave out tiny stray steps.
    static constexpr ZoomGestures3D rules { false, ZoomGestures3D::WheelRule::added, generator::kWheelSpeeds };
    return { activeCamera().zoom, nullptr, activeOrbitLimits(), rules };
}
} // namespace qrv::ui3d
