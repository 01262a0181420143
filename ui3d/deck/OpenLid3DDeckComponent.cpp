/*
 * Routes mouse input on the strip to tab switches, tags, drawbars mode and camera reset, and keeps
 * one of seven views visible at a time. activeTab is the hub: it indexes allViews(), and so
 * decides which view borrows the shared frame buffers and which camera a reset reaches.
 * updateLayout stores the rectangles that the hover and click tests read. Switching views follows
 * a fixed order: visibility, buffers, layout, then a tick that feeds the new view.
 */
#include "ui3d/deck/OpenLid3DDeckComponent.h"

#include "processor/PluginProcessor.h"
#include "ui/controls/ConsoleFonts.h"
#include "ui3d/core/WindowSystemQueue.h"

namespace qrv::ui3d
{
OpenLid3DDeckComponent::OpenLid3DDeckComponent (NewProjectAudioProcessor& p) : processor (p)
{
    setOpaque (true);
    setWantsKeyboardFocus (false);
    initStaticStrings();
    reloadWheelCaches (processor.engine.masterTuneHz.load (std::memory_order_relaxed));
    bindInteractiveCallbacks();

    const auto views = allViews();
    for (auto* view : views)
    {
        view->setWantsKeyboardFocus (false);
        // addChildComponent adds a view without showing it; the next loop then shows just the one
        // at activeTab's index.
        addChildComponent (*view);
    }
    for (size_t i = 0; i < views.size(); ++i)
        views[i]->setVisible ((int) i == (int) activeTab);
    lendBuffersToViewOnScreen();  // before the layout sizes them

    updateLayout();
    tickAndPushTelemetry();
}

OpenLid3DDeckComponent::~OpenLid3DDeckComponent() = default;

void OpenLid3DDeckComponent::initStaticStrings()
{
    for (size_t i = 0; i < tabLabels.size(); ++i)
    {
        tabLabels[i] = DeckLayout::kTabLabels[i];
        compactTabLabels[i] = DeckLayout::kCompactTabLabels[i];
    }
    rc3Label = DeckLayout::kRc3TabLabel;
    compactRc3Label = DeckLayout::kCompactRc3TabLabel;
    drawbarsLabel = "DRAWBARS";
    full3dLabel = "FULL 3D";
    dbLabel = "DB";
    fullLabel = "FULL";
    tagsLabel = "TAGS";
    resetLabel = "RESET";
}

std::array<WorkbenchView3D*, kNumViewTabs> OpenLid3DDeckComponent::allViews()
{
    // The order must match ViewTab: callers index this array with the enum value, and mouseDown
    // turns a tab's index back into a ViewTab.
    return { &consoleView, &tonewheelView, &keyClickView, &scannerView, &preampView, &reverbView, &rotaryView };
}

void OpenLid3DDeckComponent::lendBuffersToViewOnScreen()
{
    const auto views = allViews();
    // A deck that is not visible has no view on screen, whatever activeTab says; the loop below
    // then makes all seven views give up their buffers.
    auto* const onScreen = isVisible() ? views[(size_t) activeTab] : nullptr;
    frameBuffers.lendTo (onScreen);
    for (auto* view : views)
        if (view != onScreen)
            view->releaseFrameBuffers();
    // The allocator's pages go back to the system here and once a resize has settled, not at every switch.
    if (onScreen == nullptr)
        frameBuffers.release();
}

void OpenLid3DDeckComponent::resized()
{
    updateLayout();
}

void OpenLid3DDeckComponent::updateLayout()
{
    // Below the minimum size nothing is recomputed: the rectangles, fonts and view bounds of the
    // last layout stay in force.
    const int w = getWidth(), h = getHeight();
    if (w < DeckLayout::kMinimumSize || h < DeckLayout::kMinimumSize)
        return;

    const auto layout = DeckLayout::layoutStrip (w, h, embeddedInConsole);
    stripBounds = layout.strip;
    resetButtonBounds = layout.resetButton;
    dbButton = layout.dbButton;
    tagsButtonBounds = layout.tagsButton;
    tabBounds = layout.tabs;
    compactLabels = layout.compactLabels;
    tabFont = ConsoleFonts::bold (layout.tabFontHeight);
    buttonFont = ConsoleFonts::bold (layout.buttonFontHeight);

    // The strip's geometry is already stored by now, so the buttons follow the new size even when
    // no room is left for a view.
    if (layout.views.isEmpty())
        return;
    frameBuffers.sizeFor (layout.views.getWidth(), layout.views.getHeight());
    // Hidden views get the same bounds as the visible one, so one buffer size fits whichever view
    // borrows next.
    for (auto* view : allViews())
        view->setBounds (layout.views);
}

void OpenLid3DDeckComponent::setViewTab (ViewTab tab)
{
    if (tab == activeTab)
        return;
    // A held audition would sound on once its keys are out of sight.
    if (activeTab == ViewTab::KeyClick)
        keyClickView.releaseAuditionKeyIfHeld();

    // Must change before lendBuffersToViewOnScreen runs, which reads activeTab to choose the
    // borrower.
    activeTab = tab;
    hoveredTab = -1;
    // The strip answers the click at once, before the new view's first frame, which on a large window
    // or a loaded machine takes long: only the strip is painted now, and the view by the next paint.
    repaintStrip();
    WindowSystemQueue::paintPendingNow (*this);
    const auto views = allViews();
    for (size_t i = 0; i < views.size(); ++i)
        views[i]->setVisible ((int) i == (int) tab);
    lendBuffersToViewOnScreen();
    updateLayout();
    tick (true);
    repaint();
}

void OpenLid3DDeckComponent::setGlobalTagsEnabled (bool on)
{
    tagsEnabled = on;
    // Hidden views get the flag too, so the setting holds across a tab switch.
    for (auto* view : allViews())
        view->setTagsEnabled (on);
    repaintStrip();
}

void OpenLid3DDeckComponent::resetActiveCameras()
{
    // Only the view on the active tab is reset; the other six keep their cameras.
    allViews()[(size_t) activeTab]->resetCameraToDefaults();
}

void OpenLid3DDeckComponent::repaintStrip()
{
    repaint (stripBounds.toNearestInt());
}

void OpenLid3DDeckComponent::updateHoverState (juce::Point<float> p)
{
    int tab = -1;
    for (int i = 0; i < kNumViewTabs && tab < 0; ++i)
        if (tabBounds[(size_t) i].contains (p))
            tab = i;
    const bool tags = tagsButtonBounds.contains (p);
    const bool db = embeddedInConsole && dbButton.contains (p);
    const bool reset = resetButtonBounds.contains (p);
    // Moves within one button end here, so the strip is repainted only when a highlight changes,
    // as when the pointer goes from tab 2 to tab 3.
    if (tab == hoveredTab && tags == tagsButtonHovered && db == dbButtonHovered && reset == resetButtonHovered)
        return;

    hoveredTab = tab;
    tagsButtonHovered = tags;
    dbButtonHovered = db;
    resetButtonHovered = reset;
    repaintStrip();
}

void OpenLid3DDeckComponent::mouseMove (const juce::MouseEvent& e)
{
    updateHoverState (e.position);
}

void OpenLid3DDeckComponent::mouseExit (const juce::MouseEvent&)
{
    if (hoveredTab == -1 && ! tagsButtonHovered && ! dbButtonHovered && ! resetButtonHovered)
        return;
    hoveredTab = -1;
    tagsButtonHovered = dbButtonHovered = resetButtonHovered = false;
    repaintStrip();
}

void OpenLid3DDeckComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    // Tabs, TAGS, DB/FULL and RESET are tested in turn and the first hit ends the handler, so one
    // click triggers one action.
    for (int i = 0; i < kNumViewTabs; ++i)
    {
        if (tabBounds[(size_t) i].contains (p))
        {
            setViewTab ((ViewTab) i);
            return;
        }
    }
    if (tagsButtonBounds.contains (p))
    {
        setGlobalTagsEnabled (! tagsEnabled);
        return;
    }
    if (embeddedInConsole && dbButton.contains (p))
    {
        // The flag flips before the callback, which thus receives the new mode. Calling an empty
        // std::function would throw, hence the test.
        drawbarsMode = ! drawbarsMode;
        repaintStrip();
        if (onDrawbarsModeChanged)
            onDrawbarsModeChanged (drawbarsMode);
        return;
    }
    if (resetButtonBounds.contains (p))
    {
        resetActiveCameras();
        repaintStrip();
    }
}

void OpenLid3DDeckComponent::visibilityChanged()
{
    // After a pause the first tick steps one frame instead of the pause's length.
    lastTickMs = 0.0;
    // JUCE calls this after the visible flag has changed, so showing lends the buffers to the
    // active view and hiding frees them.
    lendBuffersToViewOnScreen();
    hoveredTab = -1;
    dbButtonHovered = false;
    resetButtonHovered = false;
}
} // namespace qrv::ui3d
