#include "ui3d/views/scanner/ScannerPreamp3DView.h"

#include "ui3d/core/ViewPlaceholder.h"

namespace qrv::ui3d
{
ScannerPreamp3DView::ScannerPreamp3DView()
{
    setOpaque (true);
}

ScannerPreamp3DView::~ScannerPreamp3DView() = default;

void ScannerPreamp3DView::setState (const State& newState)
{
    state = newState;
    repaint();
}

void ScannerPreamp3DView::setTagsEnabled (bool on)
{
    if (tagsEnabled == on)
        return;
    tagsEnabled = on;
    repaint();
}

void ScannerPreamp3DView::resetCameraToDefaults()
{
    repaint();
}

void ScannerPreamp3DView::paint (juce::Graphics& g)
{
    paintViewPlaceholder (g, getLocalBounds(), "SCANNER");
}
} // namespace qrv::ui3d
