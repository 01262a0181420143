#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui3d/core/EmitterStyle3D.h"
#include "ui3d/core/OrbitInput3D.h"
#include "ui3d/core/PictureKey3D.h"
#include "ui3d/core/SceneEmitter3D.h"
#include "ui3d/core/SoftwareZBuffer3D.h"
#include "ui3d/core/TouchPinchGesture.h"
#include "ui3d/core/Vec3.h"

namespace qrv::ui3d
{
// What every workbench view keeps around its scene: the z-buffer the scene is drawn into, the emit kit in
// the view's style, the tags and camera reset the deck drives the same way in every tab, and the input
// every view shares (wheel and pinch zoom, the double-click recentre, the end of a drag and the pinch's
// fingers) with each view's rules given through the hooks below. Message thread only.
class WorkbenchView3D : public juce::Component
{
public:
    using Vec3 = qrv::ui3d::Vec3;

    // Repaints only when the tags change.
    void setTagsEnabled (bool on)
    {
        if (tagsEnabled == on)
            return;
        tagsEnabled = on;
        repaint();
    }

    virtual void resetCameraToDefaults() = 0;

    // While the view is off screen its frame's buffers go; its next frame takes them again.
    void releaseFrameBuffers() { zbuffer.releaseBuffers(); }
    // The view draws with the given buffers from its next frame, and the given ones become its own.
    void exchangeFrameBuffers (SoftwareZBuffer3D::FrameBuffers& others) { zbuffer.exchangeBuffers (others); }
    bool holdsFrameBuffers() const noexcept { return zbuffer.holdsBuffers(); }

    // The wheel and the pinch zoom the camera by the view's rules; a view whose wheel does more handles
    // that first and then calls this one.
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        const auto gesture = zoomGesture();
        if ((gesture.rules.onlyInViewport && ! viewportRect.contains (e.position)) || ! OrbitInput3D::wheelTurns (gesture.rules, wheel.deltaY))
            return;
        zoomTo (gesture, OrbitInput3D::wheeledBy (gesture.limits, gesture.rules, gesture.zoom, wheel.deltaY));
    }

    void mouseMagnify (const juce::MouseEvent& e, float scale) override
    {
        const auto gesture = zoomGesture();
        if (gesture.rules.onlyInViewport && ! viewportRect.contains (e.position))
            return;
        zoomTo (gesture, OrbitInput3D::magnified (gesture.limits, gesture.zoom, scale));
    }

    // The pinch's finger or the mouse's drag ends.
    void mouseUp (const juce::MouseEvent& e) override
    {
        pinch.touchUp (e);
        endDrag();
    }

    // A double-click in the viewport puts the camera back; a view with more under the pointer handles that first.
    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        if (viewportRect.contains (e.position))
            recentreCamera();
    }

protected:
    // The zoom the gestures scale, another zoom they set alike (or none), the limits and the view's rules.
    struct ZoomGesture3D
    {
        float& zoom;
        float* alsoSet;
        const OrbitLimits3D& limits;
        const ZoomGestures3D& rules;
    };

    // Ends what the mouse was dragging: before every press and at its release.
    virtual void endDrag() {}

    // Ends the drag before a press; true when the press belongs to a pinch, which then only repaints the view.
    bool pressTakenByPinch (const juce::MouseEvent& e)
    {
        endDrag();
        if (! pinch.touchDown (e))
            return false;
        repaint();
        return true;
    }

    virtual ZoomGesture3D zoomGesture() = 0;
    // After a wheel or pinch zoom.
    virtual void zoomedByGesture() { repaint(); }
    // A double-click's camera step; RESET may do more.
    virtual void recentreCamera() { resetCameraToDefaults(); }

    // Opaque unless a view says otherwise: the views paint every pixel of their bounds.
    explicit WorkbenchView3D (StyledView style) : emitter { zbuffer, emitterStyleOf (style) } { setOpaque (true); }

    bool tagsEnabled = false;
    juce::Rectangle<float> viewportRect;  // where the scene is drawn and the camera is handled
    TouchPinchGesture pinch;
    juce::Point<float> dragStartPos;  // where the press that began the drag was
    // Mutable so that const scene builders may push into the frame.
    mutable SoftwareZBuffer3D zbuffer;
    mutable SceneEmitter3D emitter;

private:
    void zoomTo (const ZoomGesture3D& gesture, float zoom)
    {
        gesture.zoom = zoom;
        if (gesture.alsoSet != nullptr)
            *gesture.alsoSet = zoom;
        zoomedByGesture();
    }
};
} // namespace qrv::ui3d
