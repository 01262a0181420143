#include "ui3d/views/keyclick/KeyClick3DView.h"

#include "ui3d/core/OrbitInput3D.h"

#include <algorithm>
#include <cmath>

// Mouse, wheel and pinch input: camera and character presets, the value bars, the solo click
// audition from a key, the TEST button or the inset, and the camera's orbit, pan and zoom.
namespace qrv::ui3d
{
namespace
{
enum DragMode : std::uint8_t
{
    none = 0,
    orbit = 1,
    pan = 2,
    barDrag = 3,
    auditionKey = 4
};

constexpr std::array<OrbitPose3D<Vec3>, 3> kCameraPresets { {
    { { -0.56f, 0.11f, 1.05f }, { -0.2f, -0.03f, -0.22f } },   // 3/4 CUTAWAY
    { { -0.38f, 0.05f, 1.62f }, { -0.46f, -0.23f, 0.38f } },   // 9-BUSBAR ZOOM
    { { -0.10f, 0.03f, 1.02f }, { -0.44f, -0.03f, 0.28f } },   // SIDE PROFILE
} };

// {level, color, scrub, release, vel} of MINT '65, '58 JAZZ, '55 WARM and SOUL SNAP.
constexpr float kPresets[4][5] = {
    { 0.24f, 0.46f, 0.35f, 0.26f, 0.52f },
    { 0.32f, 0.58f, 0.55f, 0.34f, 0.62f },
    { 0.20f, 0.28f, 0.42f, 0.24f, 0.45f },
    { 0.54f, 0.76f, 0.74f, 0.46f, 0.78f },
};

// Each value bar's field and the slot told of its changes, in the same order.
const struct
{
    float KeyClick3DView::State::*field;
    std::function<void (float)> KeyClick3DView::*slot;
} kBarLinks[] = { { &KeyClick3DView::State::keyClickLevel, &KeyClick3DView::onKeyClickLevelChanged },
                  { &KeyClick3DView::State::clickColor, &KeyClick3DView::onClickColorChanged },
                  { &KeyClick3DView::State::clickScrub, &KeyClick3DView::onClickScrubChanged },
                  { &KeyClick3DView::State::clickRelease, &KeyClick3DView::onClickReleaseChanged },
                  { &KeyClick3DView::State::velToClick, &KeyClick3DView::onVelToClickChanged } };

constexpr float kTestVelocity = 0.84f;
constexpr OrbitLimits3D kOrbitLimits { -0.38f, 0.68f, 0.68f, 2.25f, -1.35f, 0.85f };
// A larger yaw moves the eye to its right and turns the scene left: a drag to the right lowers it, so the
// scene turns with the mouse. Each wheel step zooms by its share of the zoom.
constexpr OrbitSpeeds3D kOrbitSpeeds { -0.0065f, 0.0055f, 0.28f };
// Low x (the key fronts) lies to the screen's right from every orbit yaw: the scene follows the mouse.
constexpr PanLimits3D kPanLimits { -1.4f, 0.65f, -0.75f, 0.65f };
constexpr PanSpeedsAtZoom3D kPanSpeeds { 0.0026f, 0.5f };
constexpr float kHitTolerance = 2.5f;
// Where the tolerance looks around the pointer, at half of it and then at all of it.
constexpr juce::Point<float> kToleranceDirections[] = { { -1.0f, 0.0f }, { 1.0f, 0.0f }, { 0.0f, -1.0f }, { 0.0f, 1.0f },
                                                         { -0.7071f, -0.7071f }, { 0.7071f, -0.7071f }, { -0.7071f, 0.7071f },
                                                         { 0.7071f, 0.7071f } };
// How far the frame's depth at a point may stray from a face's own for the face to be the one drawn there:
// the z-buffer brings later submissions nearer by under a thousandth in this scene, and a bolt or a comb
// in front of a key lies further off.
constexpr float kSeenDepthMatch = 0.004f;
} // namespace

void KeyClick3DView::mouseDown (const juce::MouseEvent& e)
{
    // A press from another pointer must not leave the first one's audition sounding.
    if (pressTakenByPinch (e))
        return;

    // A press the framework counts as a single click starts a new run of clicks.
    if (e.getNumberOfClicks() <= 1)
        clickRunFellOnKey = false;

    const auto p = e.position;
    for (int k = 0; k < (int) cameraPresetRects.size(); ++k)
        if (cameraPresetRects[(size_t) k].contains (p))
        {
            camera.goal = kCameraPresets[(size_t) k];
            activeCameraPreset = k;
            restartTimer();
            repaint();
            return;
        }

    for (int k = 0; k < (int) characterPresetRects.size(); ++k)
        if (characterPresetRects[(size_t) k].contains (p))
        {
            applyCharacterPreset (k);
            return;
        }

    if (testButtonRect.contains (p))
    {
        startAuditionKey (keyWindowOrigin + kFirstNote, kTestVelocity);
        dragMode = auditionKey;
        return;
    }

    for (int k = 0; k < (int) barRects.size(); ++k)
        if (barRects[(size_t) k].contains (p))
        {
            dragMode = barDrag;
            dragBar = k;
            applyBarFromX (k, p.x);
            return;
        }

    if (insetRect.contains (p))
    {
        startAuditionKey (keyWindowOrigin + kFirstNote, kTestVelocity);
        dragMode = auditionKey;
        return;
    }

    if (! viewportRect.contains (p))
        return;

    const auto slot = hitTestVisibleKey (p);
    clickRunFellOnKey = clickRunFellOnKey || slot >= 0;
    const auto cameraOnly = e.mods.isAltDown() || e.mods.isRightButtonDown();
    if (! cameraOnly && slot >= 0)
    {
        // A click nearer the key's front (the right of its screen box) strikes harder.
        startAuditionKey (keyWindowOrigin + slot + kFirstNote, strikeVelocityAt (slot, p, 0.78f));
        dragMode = auditionKey;
        return;
    }

    dragStartPos = p;
    poseAtDragStart = camera.goal;
    dragMode = e.mods.isShiftDown() || e.mods.isRightButtonDown() || e.mods.isMiddleButtonDown() ? pan : orbit;
}

void KeyClick3DView::mouseDrag (const juce::MouseEvent& e)
{
    if (pinch.touchDrag (e, *this))
        return;

    const auto p = e.position;
    switch (dragMode)
    {
        case barDrag:
            applyBarFromX (dragBar, p.x);
            break;

        case auditionKey:
        {
            if (! viewportRect.contains (p))
                break;
            const auto slot = hitTestVisibleKey (p);
            if (slot < 0)
                break;
            const auto note = std::clamp (keyWindowOrigin + slot + kFirstNote, kFirstNote, kFirstNote + kNumManualKeys - 1);
            if (note == auditionNote)
                break;
            startAuditionKey (note, strikeVelocityAt (slot, p, auditionVelocity));
            break;
        }

        case orbit:
        {
            const auto d = p - dragStartPos;
            activeCameraPreset = -1;
            camera.goal.yaw = OrbitInput3D::draggedYawClamped (kOrbitLimits, kOrbitSpeeds, poseAtDragStart.yaw, d.x);
            camera.goal.pitch = OrbitInput3D::draggedPitch (kOrbitLimits, kOrbitSpeeds, poseAtDragStart.pitch, d.y);
            restartTimer();
            repaint();
            break;
        }

        case pan:
        {
            activeCameraPreset = -1;
            // The pan slows as the camera zooms in.
            const float perPixel = kPanSpeeds.perPixel / std::max (camera.goal.zoom, kPanSpeeds.minZoom);
            const auto d = p - dragStartPos;
            const auto target = OrbitInput3D::panned (kPanLimits, { poseAtDragStart.target.x, poseAtDragStart.target.y },
                                                      { perPixel * d.x, perPixel * d.y });
            camera.goal.target.x = target.x;
            camera.goal.target.y = target.y;
            restartTimer();
            repaint();
            break;
        }

        default:
            break;
    }
}

bool KeyClick3DView::fingerDown (const TouchPinchGesture::FingerRecord& finger)
{
    if (! pinch.fingerDown (finger))
        return false;
    endDrag();
    repaint();
    return true;
}

void KeyClick3DView::endDrag()
{
    if (dragMode == auditionKey)
        releaseAuditionKeyIfHeld();
    dragMode = none;
}

void KeyClick3DView::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! clickRunFellOnKey && hitTestVisibleKey (e.position) < 0)
        WorkbenchView3D::mouseDoubleClick (e);
}

WorkbenchView3D::ZoomGesture3D KeyClick3DView::zoomGesture()
{
    static constexpr ZoomGestures3D rules { true, ZoomGestures3D::WheelRule::inProportion, kOrbitSpeeds };
    return { camera.goal.zoom, nullptr, kOrbitLimits, rules };
}

// The eased camera moves towards the new zoom, away from any camera preset.
void KeyClick3DView::zoomedByGesture()
{
    activeCameraPreset = -1;
    restartTimer();
    repaint();
}

void KeyClick3DView::applyCharacterPreset (int index)
{
    activeCharacterPreset = index;
    const auto& row = kPresets[std::clamp (index, 0, 3)];
    // Every field takes its value before any slot hears of one.
    for (size_t k = 0; k < std::size (kBarLinks); ++k)
        state.*kBarLinks[k].field = row[k];
    for (size_t k = 0; k < std::size (kBarLinks); ++k)
        if (const auto& slot = this->*kBarLinks[k].slot)
            slot (row[k]);
    updateDynamicStrings (false);
    repaint();
}

void KeyClick3DView::applyBarFromX (int bar, float x)
{
    const auto& r = barRects[(size_t) std::clamp (bar, 0, 4)];
    if (r.getWidth() <= 4.0f)
        return;
    activeCharacterPreset = -1;
    const auto v = std::clamp ((x - r.getX()) / r.getWidth(), 0.0f, 1.0f);
    const auto& link = kBarLinks[bar >= 0 && bar < 4 ? bar : 4];
    state.*link.field = v;
    if (const auto& slot = this->*link.slot)
        slot (v);
    updateDynamicStrings (false);
    repaint();
}

int KeyClick3DView::hitTestVisibleKey (juce::Point<float> p) const
{
    // The key seen at the pointer; only when none is, the one seen nearest it within the tolerance, so a
    // click in the gap between two keys still finds one.
    if (const auto slot = keySeenAt (p); slot >= 0)
        return slot;
    for (const auto radius : { 0.5f * kHitTolerance, kHitTolerance })
        for (const auto& direction : kToleranceDirections)
            if (const auto slot = keySeenAt (p + direction * radius); slot >= 0)
                return slot;
    return -1;
}

int KeyClick3DView::keySeenAt (juce::Point<float> p) const
{
    // Only a face that is the surface the frame drew there is seen: a board, a rail or the background
    // drawn at the point hides whatever face lies under it.
    const auto drawn = zbuffer.drawnDepthAt (p);
    if (! (drawn.inverseDepth > 0.0f))
        return -1;
    int best = -1;
    auto closest = kSeenDepthMatch;
    for (int i = 0; i < kNumWindowSlots; ++i)
    {
        // Every drawn face counts, the moving parts' as the key's own: a part may be seen where the key is not.
        const auto& hit = keyHits[(size_t) i];
        for (int f = 0; f < hit.faceCount; ++f)
        {
            const auto& face = hit.faces[(size_t) f];
            if (! pointInQuad2D (p, face.corners))
                continue;
            const auto mismatch = std::abs (drawn.inverseDepth / face.inverseDepthAt (drawn.at) - 1.0f);
            if (mismatch < closest)
            {
                best = i;
                closest = mismatch;
            }
        }
    }
    return best;
}

float KeyClick3DView::strikeVelocityAt (int slot, juce::Point<float> p, float narrowBoxPosition) const
{
    const auto& b = keyHits[(size_t) slot].bounds;
    const auto t = b.getWidth() > 4.0f ? std::clamp ((p.x - b.getX()) / b.getWidth(), 0.0f, 1.0f) : narrowBoxPosition;
    return std::clamp (0.2f + 0.78f * t, 0.18f, 0.98f);
}

bool KeyClick3DView::pointInQuad2D (juce::Point<float> p, const std::array<juce::Point<float>, 4>& q)
{
    // A face seen nearly edge-on has ends too short to count: the box round its corners bounds it along its length.
    const auto [minX, maxX] = std::minmax ({ q[0].x, q[1].x, q[2].x, q[3].x });
    const auto [minY, maxY] = std::minmax ({ q[0].y, q[1].y, q[2].y, q[3].y });
    if (! (p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY))
        return false;
    bool positive = false;
    bool negative = false;
    for (size_t n = 0; n < 4; ++n)
    {
        const auto a = q[n];
        const auto b = q[(n + 1) % 4];
        const auto length = a.getDistanceFrom (b);
        if (length < 0.5f)
            continue;
        const auto d = ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / length;
        positive = positive || d > 0.0f;
        negative = negative || d < 0.0f;
    }
    return ! (positive && negative);
}
} // namespace qrv::ui3d
