#include "ui3d/views/keyclick/KeyClick3DView.h"

#include "ui3d/core/ViewPlaceholder.h"

namespace qrv::ui3d
{
KeyClick3DView::KeyClick3DView()
{
    setOpaque (true);
}

KeyClick3DView::~KeyClick3DView() = default;

void KeyClick3DView::setState (const State& newState)
{
    state = newState;
    repaint();
}

void KeyClick3DView::setTagsEnabled (bool on)
{
    if (tagsEnabled == on)
        return;
    tagsEnabled = on;
    repaint();
}

void KeyClick3DView::resetCameraToDefaults()
{
    repaint();
}

void KeyClick3DView::releaseAuditionKeyIfHeld()
{
    if (! auditionHeld)
        return;
    auditionHeld = false;
    if (onAuditionKey)
        onAuditionKey (auditionNote, 0.0f, false);
    repaint();
}

void KeyClick3DView::paint (juce::Graphics& g)
{
    paintViewPlaceholder (g, getLocalBounds(), "KEYCLICK");
}
} // namespace qrv::ui3d
