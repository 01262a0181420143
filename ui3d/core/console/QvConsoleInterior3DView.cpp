/*
 * Stores what the deck sets and asks for a repaint, while paint draws a labelled placeholder.
 */
#include "ui3d/core/console/QvConsoleInterior3DView.h"

#include "ui3d/core/ViewPlaceholder.h"

namespace qrv::ui3d
{
QvConsoleInterior3DView::QvConsoleInterior3DView()
{
    // Promises JUCE that paint covers the whole bounds, so nothing behind this component is drawn
    // first.
    setOpaque (true);
}

QvConsoleInterior3DView::~QvConsoleInterior3DView() = default;

void QvConsoleInterior3DView::setState (const State& newState)
{
    state = newState;
    repaint();
}

void QvConsoleInterior3DView::setTagsEnabled (bool on)
{
    if (tagsEnabled == on)
        return;
    tagsEnabled = on;
    repaint();
}

void QvConsoleInterior3DView::resetCameraToDefaults()
{
    repaint();
}

void QvConsoleInterior3DView::paint (juce::Graphics& g)
{
    paintViewPlaceholder (g, getLocalBounds(), "CONSOLE");
}
} // namespace qrv::ui3d
