#include "ui3d/views/preamp/TubePreamp3DView.h"

#include "ui3d/core/ViewPlaceholder.h"

namespace qrv::ui3d
{
TubePreamp3DView::TubePreamp3DView()
{
    setOpaque (true);
}

TubePreamp3DView::~TubePreamp3DView() = default;

void TubePreamp3DView::setState (const State& newState)
{
    state = newState;
    repaint();
}

void TubePreamp3DView::setTagsEnabled (bool on)
{
    if (tagsEnabled == on)
        return;
    tagsEnabled = on;
    repaint();
}

void TubePreamp3DView::resetCameraToDefaults()
{
    repaint();
}

void TubePreamp3DView::paint (juce::Graphics& g)
{
    paintViewPlaceholder (g, getLocalBounds(), "TP-91");
}
} // namespace qrv::ui3d
