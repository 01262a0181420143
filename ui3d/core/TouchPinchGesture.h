#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// Turns a two-finger pinch on a touch screen into the view's own mouseMagnify, the zoom a
// trackpad's magnify gesture gives. Every 3D view holds one and calls it from its mouse handlers:
//   mouseDown: if (pinch.touchDown (e)) { cancel the view's drag; repaint; return; }
//   mouseDrag: if (pinch.touchDrag (e, *this)) return;
//   mouseUp:   pinch.touchUp (e); then end the view's drag as usual.
// The event adapters reduce a juce::MouseEvent to a FingerRecord; the finger calls hold the logic,
// so that it can be driven without touch hardware (JUCE on Linux delivers no touch events).
// Message thread only.
class TouchPinchGesture
{
public:
    // One finger as an input event reports it.
    struct FingerRecord
    {
        int sourceIndex = 0;
        bool isTouch = false;
        bool stillDragging = false;  // the source is still down
        juce::Point<float> position;  // view coordinates
    };

    // What the view does with one drag: ignore it, and maybe zoom by scale about centre first.
    struct DragStep
    {
        bool ignoreDrag = false;
        bool magnify = false;
        juce::Point<float> centre;
        float scale = 1.0f;
    };

    struct Touch
    {
        int sourceIndex = 0;
        std::optional<juce::MouseInputSource> source;  // asked whether it is still down; absent for bare finger records
        juce::Point<float> position;
        bool stillDragging = true;  // the last report, for touches without a source
    };

    static FingerRecord fingerOf (const juce::MouseEvent& e);

    // The views' press and release pattern. touchDown returns true when the press belongs to a
    // pinch: the view cancels its own drag, repaints and handles the press no further.
    bool touchDown (const juce::MouseEvent& e);
    // True when the view must ignore this drag; calls view.mouseMagnify while a pinch is on.
    bool touchDrag (const juce::MouseEvent& e, juce::Component& view);
    // True when a pinch was on until this release.
    bool touchUp (const juce::MouseEvent& e);

    // The same steps on finger records.
    bool fingerDown (const FingerRecord& finger);
    DragStep fingerDrag (const FingerRecord& finger);
    void fingerUp (const FingerRecord& finger);
    // Updates a bare finger record's touch (position and whether it is still down), or appends one.
    void setFinger (const FingerRecord& finger);

    juce::Array<Touch> touches;  // in order of first contact; the first two are the pinch pair
    bool pinchActive = false;
    float lastPinchDistance = 0.0f;  // view pixels between touches 0 and 1 at the previous pinch step

private:
    Touch* findTouch (int sourceIndex);
    float distanceOfFirstTwo() const;
    // Removes, last to first, every touch other than keepSourceIndex's that is no longer down (a
    // finger lifted without its mouse-up reaching the view); clears pinchActive when no touch is
    // left or only keepSourceIndex's.
    void pruneReleasedTouches (int keepSourceIndex);
    // Updates the reported source's touch (its source only when the report has one), or appends it.
    void store (const Touch& report);
    void removeTouch (int sourceIndex);
    bool press (const Touch& report);
    DragStep pinchStep (int sourceIndex);
};
