#include "ui3d/views/reverb/SpringReverb3DView.h"

#include "ui3d/core/ViewPlaceholder.h"

namespace qrv::ui3d
{
SpringReverb3DView::SpringReverb3DView()
{
    setOpaque (true);
}

SpringReverb3DView::~SpringReverb3DView() = default;

void SpringReverb3DView::setState (const State& newState)
{
    state = newState;
    repaint();
}

void SpringReverb3DView::setTagsEnabled (bool on)
{
    if (tagsEnabled == on)
        return;
    tagsEnabled = on;
    repaint();
}

void SpringReverb3DView::resetCameraToDefaults()
{
    repaint();
}

void SpringReverb3DView::paint (juce::Graphics& g)
{
    paintViewPlaceholder (g, getLocalBounds(), "REVERB");
}
} // namespace qrv::ui3d
