/*
 * Keeps the view's copy of the incoming record and turns it into frames. setState cleans the
 * record, may take over its selected wheel, advances the motion, refreshes the readouts and asks
 * for a repaint. paint then lays backgrounds and panels around a 3D scene that is rasterised
 * meanwhile, and draws overlays on the finished frame. The layout rectangles and viewMode steer
 * both, so a mode change recomputes the layout before it repaints. The default tables come first
 * of all, since setState falls back on them for unusable wheel values.
 */
#include "ui3d/views/tonewheel/TonewheelGenerator3DView.h"

#include "ui3d/core/FiniteValues.h"

#include <algorithm>
#include <cmath>

#include "ui3d/core/FramePacer3D.h"
#include "ui3d/core/FullyCoveredPixels.h"

namespace qrv::ui3d
{
TonewheelGenerator3DView::TonewheelGenerator3DView() : WorkbenchView3D (StyledView::tonewheel)
{
    // Reserving room up front spares the paths repeated growth when they are refilled.
    scopePath.preallocateSpace (8192);
    factoryCurvePath.preallocateSpace (512);

    // Until the first setState the view shows a motor running in sync at the reference tune.
    state.motorRunning = true;
    state.motorRunEnabled = true;
    state.motorSpeed = 1.0f;
    state.motorLocked = true;
    state.luthierVoicingPreset = 0;
    state.keyClickLevel = generator::kDefaultLevels[0];
    state.clickScrub = generator::kDefaultLevels[1];
    state.leakageLevel = generator::kDefaultLevels[2];
    state.masterTuneHz = generator::kTuneReferenceHz;

    // The order matters: the tables fill wheelCompartment, which the selection below reads, and
    // the labels must exist before the readouts copy them.
    initDefaultGeneratorTables();
    buildStaticLabels();
    updateLayoutRects();
    selectedWheel = 45;
    selectedCompartment = wheelCompartment[45];
    refreshDynamicReadouts (true);
    repaint();
}

// Folds the record as stored, after clamping, into one 64-bit value, together with the view's own
// selection and run count. A field added to State must be added here too, or a change in it alone
// would not repaint while the motor is stopped. The view mode and cameras are left out because the
// methods here that change them repaint by themselves.
std::uint64_t TonewheelGenerator3DView::recordKey() const
{
    const auto& s = state;
    PictureKey3D key;
    key.add (s.motorRunning).add (s.motorStartHeld).add (s.motorRunEnabled).add (s.motorSpeed).add (s.motorStartContact).add (s.motorLocked);
    key.add (s.shaftPhase).add (s.wheelRotationPhase).add (s.wheelFrequencyHz).add (s.wheelTeeth).add (s.wheelActivity);
    key.add (s.wheelUserTrimDb).add (s.wheelUserH2Scale).add (s.wheelUserH3Scale).add (s.luthierVoicingPreset).add (s.keyClickLevel);
    key.add (s.clickScrub).add (s.leakageLevel).add (s.masterTuneHz).add (s.activeKeyCount).add (s.selectedWheel).add (s.statusMessage);
    key.add (selectedWheel).add (selectedCompartment).add (lastVoicingPreset).add (runFrameCount);
    return key.value();
}

void TonewheelGenerator3DView::initDefaultGeneratorTables()
{
    for (int i = 0; i < kNumWheels; ++i)
    {
        const auto w = (std::size_t) i;
        // Teeth passing per shaft turn, times shaft turns per second, times the gear ratio of the
        // wheel's pitch class. The result is kept apart from the state so that setState can retune
        // it when a record brings no usable frequency.
        defaultWheelHz[w] = (float) wheelTeeth (i) * (float) kSynchronousShaftHz * kGearRatios[(std::size_t) wheelNoteClass (i)];
        defaultWheelTeeth[w] = wheelTeeth (i);
        state.wheelFrequencyHz[w] = defaultWheelHz[w];
        state.wheelTeeth[w] = defaultWheelTeeth[w];
        state.wheelActivity[w] = 0.0f;
        state.wheelUserTrimDb[w] = 0.0f;
        state.wheelUserH2Scale[w] = 1.0f;
        state.wheelUserH3Scale[w] = 1.0f;
    }

    // These values stand for a wheel that the terminal map does not list.
    wheelCompartment.fill (0);
    compartmentWheelOrder.fill (0);
    wheelPosition.fill (1);
    std::size_t next = 0;
    for (int j = 0; j < generator::kTerminals; ++j)
    {
        const int w = generator::wheelAtTerminal (j);
        // Blank terminals are skipped, so compartmentWheelOrder is packed: its index is a bar's
        // place in the graph and not a terminal number.
        if (w < 0)
            continue;
        // Terminal index 70 gives compartment index 17 and position 71, as positions count from 1.
        wheelCompartment[(std::size_t) w] = j / generator::kSlotsPerCompartment;
        wheelPosition[(std::size_t) w] = j + 1;
        // The bound keeps the write inside the array even if the map named a wheel twice.
        if (next < compartmentWheelOrder.size())
            compartmentWheelOrder[next++] = w;
    }
}

void TonewheelGenerator3DView::buildStaticLabels()
{
    // Wheel 0 becomes "#1 C1" and wheel 45 becomes "#46 A4": 45 % 12 is 9, the note A, and 45 / 12
    // + 1 is 4.
    for (int i = 0; i < kNumWheels; ++i)
        wheelLabels[(std::size_t) i] = "#" + juce::String (i + 1) + " " + generator::kNoteNames[(std::size_t) (i % kNumNoteClasses)]
                                       + juce::String (i / kNumNoteClasses + 1);
    for (int c = 0; c < generator::kCompartments; ++c)
        compartmentLabels[(std::size_t) c] = "C" + juce::String (c + 1);
    for (std::size_t s = 0; s < stripLabels.size(); ++s)
        stripLabels[s] = generator::kStripLabels[s];
}

void TonewheelGenerator3DView::setState (const State& s)
{
    // The deck's choice is clamped into a local because it is only a proposal; the view's own
    // selectedWheel changes further down, if at all.
    const int incoming = std::clamp ((int) s.selectedWheel, 0, kNumWheels - 1);
    state = s;

    // Every field is clamped where it enters; a value that is not a number takes its default.
    state.motorSpeed = finiteOr (state.motorSpeed, 0.0f);
    state.motorStartContact = finiteOr (state.motorStartContact, 0.0f);
    if (! std::isfinite (state.shaftPhase))
        state.shaftPhase = 0.0;
    state.keyClickLevel = clampFinite (state.keyClickLevel, 0.0f, 1.0f, generator::kDefaultLevels[0]);
    state.clickScrub = clampFinite (state.clickScrub, 0.0f, 1.0f, generator::kDefaultLevels[1]);
    state.leakageLevel = clampFinite (state.leakageLevel, 0.0f, 1.0f, generator::kDefaultLevels[2]);
    // The comparison is negated so that NaN fails it too. This has to precede the clamp, since
    // std::clamp hands NaN back unchanged. A tune of 0 Hz therefore becomes the reference tune and
    // not the lowest allowed one.
    if (! (state.masterTuneHz > 100.0f) || ! std::isfinite (state.masterTuneHz))
        state.masterTuneHz = generator::kTuneReferenceHz;
    state.masterTuneHz = std::clamp (state.masterTuneHz, generator::kTuneMinHz, generator::kTuneMaxHz);

    // The master tune must be clean by now, because the fallback frequency of a wheel is derived
    // from it.
    for (std::size_t w = 0; w < (std::size_t) kNumWheels; ++w)
    {
        if (! (state.wheelFrequencyHz[w] > 0.1f) || ! std::isfinite (state.wheelFrequencyHz[w]))
            state.wheelFrequencyHz[w] = (float) tunedWheelFrequency (defaultWheelHz[w], state.masterTuneHz);
        if (state.wheelTeeth[w] < 1)
            state.wheelTeeth[w] = defaultWheelTeeth[w];
        state.wheelRotationPhase[w] = finiteOr (state.wheelRotationPhase[w], 0.0f);
        state.wheelActivity[w] = clampFinite (state.wheelActivity[w], 0.0f, 1.0f, 0.0f);
        state.wheelUserTrimDb[w] = clampFinite (state.wheelUserTrimDb[w], generator::kTrimMinDb, generator::kTrimMaxDb, 0.0f);
        state.wheelUserH2Scale[w] = clampFinite (state.wheelUserH2Scale[w], 0.0f, 4.0f, 1.0f);
        state.wheelUserH3Scale[w] = clampFinite (state.wheelUserH3Scale[w], 0.0f, 4.0f, 1.0f);
    }

    // Remembers the last preset from 0 to 3, so that capacitorLook still has a look to give when
    // the record says custom.
    if (state.luthierVoicingPreset >= 0 && state.luthierVoicingPreset <= 3)
        lastVoicingPreset = state.luthierVoicingPreset;

    // The deck's selection is taken over only when it moved, and never in the middle of an edit drag.
    if (incoming != lastAdoptedDeckWheel && dragMode != 2 && dragMode != 3)
    {
        // Comparing with the last adopted wheel, not with selectedWheel, lets the view's own
        // choice stand: if the deck keeps sending 45 after 45 was adopted, a selection of 60 made
        // here is not pulled back. During an edit drag this stays unset, so a deck move made
        // meanwhile is taken over by the first record after the drag.
        lastAdoptedDeckWheel = incoming;
        selectedWheel = incoming;
        selectedCompartment = wheelCompartment[(std::size_t) incoming];
    }

    // The moving parts step by the ticks that passed, not by the records: paced frames come less often.
    const int ticks = elapsedTicks.take();
    if (state.motorRunning)
    {
        runFrameCount += (std::uint32_t) ticks;
        // A negative speed means unknown, and a running motor is then taken to turn at full speed.
        const float speed = state.motorSpeed >= 0.0f ? state.motorSpeed : 1.0f;
        animation.advance (ticks, state.motorStartHeld ? 1.05 : (double) speed, (double) speed);
    }

    // Comes after the selection is settled, so texts and picture agree. In the test below the gate
    // is asked first on purpose: with the motor flag in front, a running motor would short-circuit
    // it and the gate would miss those records.
    refreshDynamicReadouts (false);
    // A running generator turns on every record; a stopped one draws the same frame for the same record.
    if (recordGate.moved (recordKey()) || state.motorRunning)
        repaint();
}

// Goes further than the camera: both poses return, the roof goes back to its first mode and an
// open cutaway is left for the chassis.
void TonewheelGenerator3DView::resetCameraToDefaults()
{
    chassisCamera = generator::kChassisDefaultCamera;
    cutawayCamera = generator::kCutawayDefaultCamera;
    roofMode = 0;
    if (viewMode == 1)
    {
        // The mode is set before the layout and the texts, as in setViewMode; the repaint below
        // serves both paths.
        viewMode = 0;
        updateLayoutRects();
        refreshDynamicReadouts (true);
    }
    repaint();
}

void TonewheelGenerator3DView::resized()
{
    updateLayoutRects();
}

// Without a scene the panels are simply drawn in turn. With one, the work falls into three clipped
// passes: what lies beneath the scene, what lies beside it while it is rasterised, and the
// presented frame with its overlays. Panels that touch the scene's pixels are kept out of the
// middle pass.
void TonewheelGenerator3DView::paint (juce::Graphics& g)
{
    const FramePacer3D::ScopedFrame pacedFrame;  // a slow frame lowers the workbench's frame rate
    const auto bounds = getLocalBounds().toFloat();
    const float w = bounds.getWidth(), h = bounds.getHeight();
    if (w < 24.0f || h < 24.0f)
        return;

    // One paint may run this twice under different clips, so it must depend on nothing but the
    // size, the rectangles and the clip.
    const auto layBackgrounds = [&] {
        {
            // The presented 3D frame replaces every pixel it covers with an opaque one, so the backgrounds
            // are laid only around it: the same pixels at a fraction of the fill.
            juce::Graphics::ScopedSaveState saved (g);
            g.excludeClipRegion (opaqueFrameArea());
            // The dock's and the footer's opaque panels replace what lies inside them too.
            if (drawsDock())
                g.excludeClipRegion (fullyCoveredPixels (dockRect, generator::kDockCorner));
            g.excludeClipRegion (fullyCoveredPixels (footerRect, generator::kFooterCorner));
            g.fillAll (juce::Colour (0xff0e0a07));
            // With a height of 1000 the two upper bands cover 0..189 and 189..420 and the bottom
            // band starts at 740; between them the fillAll colour stays.
            const float topBand = 0.42f * h;
            g.setColour (juce::Colour (0xff19130e));
            g.fillRect (0.0f, 0.0f, w, topBand * 0.45f);
            g.setColour (juce::Colour (0xff140f0b));
            g.fillRect (0.0f, topBand * 0.45f, w, topBand * 0.55f);
            g.setColour (juce::Colour (0xff090705));
            g.fillRect (0.0f, h - 0.26f * h, w, 0.26f * h);
            const float rail = std::clamp (0.006f * w, 2.0f, 6.0f);
            g.setColour (juce::Colour (0xff3c2212));
            g.fillRect (0.0f, 0.0f, rail, h);
            g.fillRect (w - rail, 0.0f, rail, h);
        }
        // Drawn after the saved state is restored, so the exclusions above do not cut the border.
        // The 0.75 inset keeps the 1.2 wide stroke within the view.
        g.setColour (juce::Colour (0xffc8963e).withAlpha (0.75f));
        g.drawRoundedRectangle (0.75f, 0.75f, std::max (w - 1.5f, 0.0f), std::max (h - 1.5f, 0.0f), 5.0f, 1.2f);
    };

    if (! drawsScene())
    {
        layBackgrounds();
        paintHeaderBar (g);
        if (drawsDock())
            paintLuthierCalibrationDock (g);
        paintFooterBar (g);
        return;
    }

    // The panels that lie wholly apart from the scene's pixels are painted while the workers submit and
    // rasterise the frame: nothing else is drawn on their pixels after them, so they come out as they
    // would in turn, and none reads what the scene writes (the camera, the pick lists). A stroke may
    // reach a pixel past its rectangle.
    const auto scenePixels = viewportRect.getSmallestIntegerContainer();
    const auto apart = [&] (juce::Rectangle<float> r) { return ! r.getSmallestIntegerContainer().expanded (1).intersects (scenePixels); };
    const bool headerApart = apart (headerRect), dockApart = ! drawsDock() || apart (dockRect), footerApart = apart (footerRect);
    // So are the backgrounds outside the scene's pixels, where the bands gain from it and nothing is painted
    // over them before the frame: within the scene's pixels they go first, as before.
    const bool backgroundsBeside = headerApart && zbuffer.laysBackgroundsBeside (g);
    {
        juce::Graphics::ScopedSaveState saved (g);
        if (backgroundsBeside)
            g.reduceClipRegion (scenePixels);
        // With backgroundsBeside set, this covers the scene's pixels alone and the rest follows in
        // the second pass; otherwise it lays everything now.
        layBackgrounds();
    }
    // A header that overlaps the scene goes beneath the frame, whereas an overlapping dock or
    // footer is painted over it at the end.
    if (! headerApart)
        paintHeaderBar (g);
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (scenePixels);
        {
            juce::Graphics::ScopedSaveState underFrame (g);
            // The dark fill is needed only where the frame is not certain to be opaque, such as
            // the part of the viewport outside the cutaway scene.
            g.excludeClipRegion (opaqueFrameArea());
            g.setColour (juce::Colour (0xff0b0d10));
            g.fillRect (viewportRect);
        }
        // From here until finishAndPresent a worker may be running the scene emission, which reads
        // this view's members, so nothing painted in between may change them.
        startSceneFrame (g);
    }
    {
        juce::Graphics::ScopedSaveState saved (g);
        // Keeps the second pass off the scene's pixels, which already have their backgrounds.
        g.excludeClipRegion (scenePixels);
        if (backgroundsBeside)
            layBackgrounds();
        if (headerApart)
            paintHeaderBar (g);
        if (drawsDock() && dockApart)
            paintLuthierCalibrationDock (g);
        // The footer also waits when the dock has to wait, which keeps the dock-then-footer order.
        // The test at the end is the exact opposite, so the footer is painted once.
        if (footerApart && dockApart)
            paintFooterBar (g);
    }
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (scenePixels);
        // Must come before the overlays: they lie on the finished picture and use the camera and
        // pick lists that the scene writes.
        zbuffer.finishAndPresent (g);
        if (viewMode == 1)
            paintCompartmentCutawayMode (g);
        else
            paintChassis24Mode (g);
        g.setOpacity (1.0f);
        g.setColour (juce::Colour (0xff594126).withAlpha (0.65f));
        g.drawRoundedRectangle (viewportRect.getX() + 0.5f, viewportRect.getY() + 0.5f, std::max (viewportRect.getWidth() - 1.0f, 0.0f),
                                std::max (viewportRect.getHeight() - 1.0f, 0.0f), 4.0f, 1.0f);
    }
    if (drawsDock() && ! dockApart)
        paintLuthierCalibrationDock (g);
    if (! (footerApart && dockApart))
        paintFooterBar (g);
}

// Asked several times within one paint, so the answer must not change during it; a visible dock
// may still have been given no room.
bool TonewheelGenerator3DView::drawsDock() const noexcept
{
    return dockVisible && dockRect.getWidth() > 0.0f && dockRect.getHeight() > 0.0f;
}

bool TonewheelGenerator3DView::drawsScene() const noexcept
{
    return viewportRect.getWidth() > 16.0f && viewportRect.getHeight() > 16.0f;
}

// An empty result excludes nothing, so the backgrounds then cover the whole view. In the cutaway
// the frame fills only cutawaySceneRect, not the full viewport.
juce::Rectangle<int> TonewheelGenerator3DView::opaqueFrameArea() const
{
    if (! drawsScene())
        return {};
    return SoftwareZBuffer3D::surelyOpaqueArea (viewMode == 1 ? cutawaySceneRect : viewportRect,
                                                viewportRect.getSmallestIntegerContainer());
}

void TonewheelGenerator3DView::rebuildOrlemFactoryCurve()
{
    // Cleared before the size test, so a graph too small to draw leaves no old curve behind.
    factoryCurvePath.clear();
    if (barGraphRect.getWidth() < 16.0f || barGraphRect.getHeight() < 12.0f)
        return;

    const float step = barGraphRect.getWidth() / (float) kNumWheels;
    for (int i = 0; i < kNumWheels; ++i)
    {
        // Follows the bar order, so the curve has to be rebuilt whenever that order or
        // barGraphRect changes.
        const int wheel = barsInCompartmentOrder ? compartmentWheelOrder[(std::size_t) i] : i;
        // The floor of 1 mV keeps the logarithm away from zero.
        const float mv = std::max (kOrlemFactoryMvRms[(std::size_t) wheel], 1.0f);
        // 44 mV is the zero line: 22 mV gives about -3.5, while 1 mV would give -18.9 and is held
        // at -11.2, inside the graph.
        const float d = std::clamp (11.5f * std::log10 (mv / 44.0f), -11.2f, 5.4f);
        // The 18 is the span from kTrimMaxDb down to kTrimMinDb and must follow them; a value of 0
        // lands a third of the way down.
        const juce::Point<float> p { barGraphRect.getX() + ((float) i + 0.5f) * step,
                                     barGraphRect.getY() + barGraphRect.getHeight() * (generator::kTrimMaxDb - d) / 18.0f };
        if (i == 0)
            factoryCurvePath.startNewSubPath (p);
        else
            factoryCurvePath.lineTo (p);
    }
}

// A preset outside the allowed range falls back to the last one from 0 to 3: custom (-1) after
// preset 2 still gives 2. Look 4 passes only for callers that ask for it.
int TonewheelGenerator3DView::capacitorLook (bool allowLookFour) const
{
    const int preset = state.luthierVoicingPreset;
    const int highest = allowLookFour ? 4 : 3;
    return preset >= 0 && preset <= highest ? preset : lastVoicingPreset;
}

void TonewheelGenerator3DView::setViewMode (int mode)
{
    // A drag ends even when the mode stays the same, since what it was acting on may no longer be
    // under the pointer.
    dragMode = 0;
    if (viewMode == mode)
        return;
    viewMode = mode;
    // The layout depends on the mode just stored, so it is recomputed before the repaint uses its
    // rectangles.
    updateLayoutRects();
    refreshDynamicReadouts (true);
    repaint();
}
} // namespace qrv::ui3d
