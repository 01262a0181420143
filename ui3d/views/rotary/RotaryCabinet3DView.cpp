#include "ui3d/views/rotary/RotaryCabinet3DView.h"

#include "ui3d/core/ViewPlaceholder.h"

namespace qrv::ui3d
{
RotaryCabinet3DView::RotaryCabinet3DView()
{
    setOpaque (true);
}

RotaryCabinet3DView::~RotaryCabinet3DView() = default;

void RotaryCabinet3DView::setState (const State& newState)
{
    state = newState;
    repaint();
}

void RotaryCabinet3DView::setTagsEnabled (bool on)
{
    if (tagsEnabled == on)
        return;
    tagsEnabled = on;
    repaint();
}

void RotaryCabinet3DView::resetCameraToDefaults()
{
    repaint();
}

void RotaryCabinet3DView::paint (juce::Graphics& g)
{
    paintViewPlaceholder (g, getLocalBounds(), "ROTARY");
}
} // namespace qrv::ui3d
