// The reverb view's mouse, wheel, pinch and magnify input, and the spring pick.
#include "ui3d/views/reverb/SpringReverb3DView.h"

#include "ui3d/core/OrbitInput3D.h"

#include <cmath>

namespace qrv::ui3d
{
namespace
{
// Turns presses and drags into changes of the view's settings, camera and springs. A press goes to
// the first match among the pills, the two bars and the 3D area, and the drag mode it sets decides
// what later drags do. In the 3D area a spring near the pointer is plucked, otherwise an orbit
// begins. The view's own state is updated before a callback is called, so a listener that reads it
// back finds the new value.
constexpr float kPickLimitSquared = 324.0f;  // 18 px from a spine
// These limits go to the pitch drag and the zoom gesture; the yaw drag is given only the speeds.
constexpr OrbitLimits3D kOrbitLimits { -0.72f, 0.82f, 0.7f, 1.65f };
constexpr OrbitSpeeds3D kOrbitSpeeds { 0.008f, 0.0068f, 0.24f };

// An empty rectangle never hits; without that test the margins would give a control with no area a
// small live spot. The sides get 2 px whatever marginY is: with a margin of 4, a bar from y = 100
// to 110 takes presses from 96 to 114.
bool hitWithMargin (const juce::Rectangle<float>& r, juce::Point<float> p, float marginY)
{
    if (r.isEmpty())
        return false;
    return p.x >= r.getX() - 2.0f && p.x <= r.getRight() + 2.0f && p.y >= r.getY() - marginY && p.y <= r.getBottom() + marginY;
}

bool hitPill (const juce::Rectangle<float>& r, juce::Point<float> p) { return hitWithMargin (r, p, 2.0f); }
bool hitBar (const juce::Rectangle<float>& r, juce::Point<float> p) { return hitWithMargin (r, p, 4.0f); }

// The width must not be zero, which applyBarFromPoint checks first. For a bar at x = 50 and 200
// wide, x = 100 gives 0.25 and x = 300 is held at 1.
float barValueAt (const juce::Rectangle<float>& bar, float x)
{
    return juce::jlimit (0.0f, 1.0f, (x - bar.getX()) / bar.getWidth());
}
} // namespace

// Recomputes the camera first, because the orbit, layout or sway may have changed since the last
// painted frame. The spine ends match those the helix drawing uses.
void SpringReverb3DView::refreshSpringSpineScreenPts() const
{
    computeFrameCamera();
    const float lateral = panLateral();
    for (int i = 0; i < kSpringCount; ++i)
    {
        const float x = lateral + kSpringX[(size_t) i];
        projectSpringSpine (i, { x, panSwayAxial + 1.19f, 0.015f }, { x, panSwayAxial - 1.19f, 0.015f });
    }
}

// Plucks the nearest spring within the limit and returns true, or changes no spring and returns
// false, which mouseDown takes as the start of an orbit.
bool SpringReverb3DView::pickSpring (juce::Point<float> p)
{
    refreshSpringSpineScreenPts();

    int best = -1;
    float bestT = 0.5f;
    float bestDistanceSquared = kPickLimitSquared;
    for (int i = 0; i < kSpringCount; ++i)
    {
        if (! spineScreenValid[(size_t) i])
            continue;
        const auto a = spineScreenStart[(size_t) i];
        const auto ab = spineScreenEnd[(size_t) i] - a;
        const float lengthSquared = ab.x * ab.x + ab.y * ab.y;
        const auto ap = p - a;
        // How far along the spine the nearest point lies, from 0 at the drive end to 1 at the
        // pickup. A spine under 0.01 px long has no usable direction and counts as its middle. For
        // a spine from (100, 0) to (100, 200), a press at (110, 50) gives t = 0.25 and a squared
        // distance of 100, a hit.
        const float t = lengthSquared <= 1.0e-4f ? 0.5f : juce::jlimit (0.0f, 1.0f, (ap.x * ab.x + ap.y * ab.y) / lengthSquared);
        const auto nearest = a + ab * t - p;
        const float distanceSquared = nearest.x * nearest.x + nearest.y * nearest.y;
        if (distanceSquared <= bestDistanceSquared)  // a later spring wins a tie
        {
            best = i;
            bestT = t;
            bestDistanceSquared = distanceSquared;
        }
    }

    if (best < 0)
        return false;

    const float position = juce::jlimit (0.08f, 0.92f, bestT);
    // The picture is plucked here; the callback then passes the same spring and position on.
    triggerBoingImpulse (best, position);
    if (onSpringPluck)
        onSpringPluck (best, position, 0.9f);
    return true;
}

void SpringReverb3DView::mouseDown (const juce::MouseEvent& e)
{
    // A press that belongs to a pinch must not reach the controls, or a second finger could toggle
    // one.
    if (pressTakenByPinch (e))
        return;

    const auto p = e.position;

    if (hitPill (powerPillRect, p))
    {
        reverbEnabled = ! reverbEnabled;
        updateCachedTelemetryStrings (false);
        if (onReverbToggled)
            onReverbToggled (reverbEnabled);
        repaint();
    }
    else if (hitPill (auxPillRect, p))
    {
        reverbStationaryAux = ! reverbStationaryAux;
        if (onStationaryAuxToggled)
            onStationaryAuxToggled (reverbStationaryAux);
        repaint();
    }
    else if (hitPill (pluckPillRect, p))
    {
        pluckFlash = 1.0f;
        // Spring -1 strikes all three. The call also repaints and starts the timer if needed, so
        // this branch needs no repaint of its own.
        triggerBoingImpulse (-1, 0.35f);
        if (onSpringPluck)
            onSpringPluck (-1, 0.35f, 0.95f);
    }
    else if (hitPill (layoutPillRect, p))
    {
        benchLayout = ! benchLayout;
        // The preset depends on the layout, so the flag has to be flipped first.
        resetCameraToLayoutPreset();
        repaint();
    }
    else if (hitPill (shellPillRect, p))
    {
        shellMode = (shellMode + 1) % 3;
        repaint();
    }
    else if (hitBar (mixBarRect, p))
    {
        dragMode = dragMix;
        // Applying the value on the press lets a plain click set the bar without a drag.
        applyMixFromPoint (p.x);
    }
    else if (hitBar (decayBarRect, p))
    {
        dragMode = dragDecay;
        applyDecayFromPoint (p.x);
    }
    else if (viewportRect.contains (p))
    {
        if (! pickSpring (p))
        {
            dragMode = dragOrbit;
            dragStartPos = p;
            // Drags are measured from this copy and the press point, so rounding does not build up
            // over many events.
            cameraAtDragStart = camera;
        }
    }
}

void SpringReverb3DView::mouseDrag (const juce::MouseEvent& e)
{
    if (pinch.touchDrag (e, *this))
        return;

    switch (dragMode)
    {
        case dragOrbit:
            camera.yaw = OrbitInput3D::draggedYaw (kOrbitSpeeds, cameraAtDragStart.yaw, e.position.x - dragStartPos.x);
            camera.pitch = OrbitInput3D::draggedPitch (kOrbitLimits, kOrbitSpeeds, cameraAtDragStart.pitch, e.position.y - dragStartPos.y);
            repaint();
            break;
        case dragMix: applyMixFromPoint (e.position.x); break;
        case dragDecay: applyDecayFromPoint (e.position.x); break;
        default: break;
    }
}

// A double-click keeps the layout and the shell: only the camera goes back.
void SpringReverb3DView::recentreCamera()
{
    resetCameraToLayoutPreset();
    repaint();
}

WorkbenchView3D::ZoomGesture3D SpringReverb3DView::zoomGesture()
{
    // Static, so the rules outlive the call.
    static constexpr ZoomGestures3D rules { true, ZoomGestures3D::WheelRule::added, kOrbitSpeeds };
    return { camera.zoom, nullptr, kOrbitLimits, rules };
}

// Returns true only when the value really changed, which tells the callers whether to notify. A
// bar 4 px wide or less is ignored, which also rules out a division by zero.
bool SpringReverb3DView::applyBarFromPoint (const juce::Rectangle<float>& bar, float x, float& value)
{
    if (bar.getWidth() <= 4.0f)
        return false;
    const float v = barValueAt (bar, x);
    // Dragging on past an end keeps giving the same limited value, and this stops repeated
    // callbacks and repaints.
    if (std::abs (v - value) <= 1.0e-4f)
        return false;
    value = v;
    updateCachedTelemetryStrings (false);
    repaint();
    return true;
}

void SpringReverb3DView::applyMixFromPoint (float x)
{
    // The bar is applied first on purpose: with the two conditions swapped, it would not move
    // unless a listener was set.
    if (applyBarFromPoint (mixBarRect, x, reverbMix) && onReverbMixChanged)
        onReverbMixChanged (reverbMix);
}

void SpringReverb3DView::applyDecayFromPoint (float x)
{
    // The next wave step reads the new decay too, for the fading of packets and rings.
    if (applyBarFromPoint (decayBarRect, x, reverbDecay) && onReverbDecayChanged)
        onReverbDecayChanged (reverbDecay);
}
} // namespace qrv::ui3d
