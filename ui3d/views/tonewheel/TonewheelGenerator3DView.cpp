#include "ui3d/views/tonewheel/TonewheelGenerator3DView.h"

#include "ui3d/core/ViewPlaceholder.h"

namespace qrv::ui3d
{
TonewheelGenerator3DView::TonewheelGenerator3DView()
{
    setOpaque (true);
}

TonewheelGenerator3DView::~TonewheelGenerator3DView() = default;

void TonewheelGenerator3DView::setState (const State& newState)
{
    state = newState;
    selectedWheel = juce::jlimit (0, kNumWheels - 1, (int) newState.selectedWheel);
    repaint();
}

void TonewheelGenerator3DView::setTagsEnabled (bool on)
{
    if (tagsEnabled == on)
        return;
    tagsEnabled = on;
    repaint();
}

void TonewheelGenerator3DView::resetCameraToDefaults()
{
    repaint();
}

void TonewheelGenerator3DView::paint (juce::Graphics& g)
{
    paintViewPlaceholder (g, getLocalBounds(), "TONEWHEELS");
}
} // namespace qrv::ui3d
