/*
 * Keeps the fingers on a view in order of contact and turns the changing distance between the
 * first two into zoom steps. Mouse events and bare finger records meet in press, pinchStep and
 * fingerUp, which share touches, pinchActive and lastPinchDistance. When one finger of a pair
 * lifts, the pinch stays on, so the drags of the finger left behind are still kept from the view.
 */
#include "ui3d/core/TouchPinchGesture.h"

#include <cmath>

namespace
{
constexpr float kMinPinchDistance = 8.0f;   // view pixels; closer fingers give no usable ratio
constexpr float kMinPinchChange = 1e-4f;    // relative distance change below which no zoom step is taken
} // namespace

TouchPinchGesture::FingerRecord TouchPinchGesture::fingerOf (const juce::MouseEvent& e)
{
    return { e.source.getIndex(), e.source.isTouch(), e.source.isDragging(), e.position };
}

TouchPinchGesture::Touch* TouchPinchGesture::findTouch (int sourceIndex)
{
    for (auto& touch : touches)
        if (touch.sourceIndex == sourceIndex)
            return &touch;
    return nullptr;
}

float TouchPinchGesture::distanceOfFirstTwo() const
{
    if (touches.size() < 2)
        return 0.0f;
    return touches.getReference (0).position.getDistanceFrom (touches.getReference (1).position);
}

void TouchPinchGesture::pruneReleasedTouches (int keepSourceIndex)
{
    for (int i = touches.size(); --i >= 0;)
    {
        const auto& touch = touches.getReference (i);
        // A touch with a source is asked for its state now, since its stored flag still says down
        // when the release never arrived.
        const bool down = touch.source.has_value() ? touch.source->isDragging() : touch.stillDragging;
        if (touch.sourceIndex != keepSourceIndex && ! down)
            touches.remove (i);
    }

    if (touches.isEmpty() || (touches.size() == 1 && touches.getReference (0).sourceIndex == keepSourceIndex))
        pinchActive = false;
}

void TouchPinchGesture::store (const Touch& report)
{
    if (auto* touch = findTouch (report.sourceIndex))
    {
        touch->position = report.position;
        touch->stillDragging = report.stillDragging;
        if (report.source.has_value())
            touch->source = report.source;
        return;
    }
    // A new finger goes behind the others, so the pair keeps its order. A drag whose press was
    // missed also lands here, without starting a pinch.
    touches.add (report);
}

void TouchPinchGesture::setFinger (const FingerRecord& finger)
{
    store ({ finger.sourceIndex, std::nullopt, finger.position, finger.stillDragging });
}

void TouchPinchGesture::removeTouch (int sourceIndex)
{
    touches.removeIf ([sourceIndex] (const Touch& touch) { return touch.sourceIndex == sourceIndex; });
}

bool TouchPinchGesture::press (const Touch& report)
{
    // Lost touches go first, or a finger already lifted would pair with this one and start a
    // pinch.
    pruneReleasedTouches (report.sourceIndex);
    store (report);
    if (touches.size() >= 2)
    {
        if (! pinchActive)
            lastPinchDistance = distanceOfFirstTwo();
        pinchActive = true;
        return true;
    }
    // One finger left of a pinch: its presses stay out of the view until the pinch is swept away.
    return pinchActive;
}

bool TouchPinchGesture::touchDown (const juce::MouseEvent& e)
{
    return e.source.isTouch() && press ({ e.source.getIndex(), e.source, e.position, true });
}

bool TouchPinchGesture::fingerDown (const FingerRecord& finger)
{
    return finger.isTouch && press ({ finger.sourceIndex, std::nullopt, finger.position, finger.stillDragging });
}

TouchPinchGesture::DragStep TouchPinchGesture::pinchStep (int sourceIndex)
{
    DragStep step;
    if (! pinchActive)
        return step;

    step.ignoreDrag = true;
    if (touches.size() < 2)
        return step;

    const auto& first = touches.getReference (0);
    const auto& second = touches.getReference (1);
    if (first.sourceIndex != sourceIndex && second.sourceIndex != sourceIndex)
        return step;

    const float distance = first.position.getDistanceFrom (second.position);
    // Both distances must exceed the minimum, which also keeps the division from zero. Going from
    // 100 to 110 pixels gives a scale of 1.1; from 100 to 100.005 the change is 0.00005 and gives
    // no step.
    if (lastPinchDistance > kMinPinchDistance && distance > kMinPinchDistance
        && std::abs (distance / lastPinchDistance - 1.0f) > kMinPinchChange)
    {
        step.magnify = true;
        step.centre = (first.position + second.position) * 0.5f;
        step.scale = distance / lastPinchDistance;
    }
    // Stored even without a zoom: a pair spreading from 5 to 20 pixels gives no step, and the next
    // is measured from 20.
    lastPinchDistance = distance;
    return step;
}

TouchPinchGesture::DragStep TouchPinchGesture::fingerDrag (const FingerRecord& finger)
{
    if (! finger.isTouch)
        return {};
    setFinger (finger);
    return pinchStep (finger.sourceIndex);
}

bool TouchPinchGesture::touchDrag (const juce::MouseEvent& e, juce::Component& view)
{
    if (! e.source.isTouch())
        return false;
    store ({ e.source.getIndex(), e.source, e.position, true });
    const auto step = pinchStep (e.source.getIndex());
    // The event is moved to the midpoint, so the view sees the zoom there and not under the finger
    // that moved.
    if (step.magnify)
        view.mouseMagnify (e.withNewPosition (step.centre), step.scale);
    return step.ignoreDrag;
}

void TouchPinchGesture::fingerUp (const FingerRecord& finger)
{
    if (! finger.isTouch)
        return;
    removeTouch (finger.sourceIndex);
    if (touches.isEmpty())
        pinchActive = false;
    else if (touches.size() >= 2)
        lastPinchDistance = distanceOfFirstTwo();
}

bool TouchPinchGesture::touchUp (const juce::MouseEvent& e)
{
    // Read before fingerUp, which clears the flag when the last finger lifts.
    const bool wasPinching = pinchActive;
    fingerUp (fingerOf (e));
    return wasPinching;
}
