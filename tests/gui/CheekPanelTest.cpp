/*
 * Tests the cheek panel's four controls: which one a point belongs to, how presses, drags and the
 * wheel change its value, and what is drawn. The pointer tests build a CheekPanel, send events to
 * its widget through a MouseDriver, then read the processor's values or the host events recorded
 * by the fixture. A panel is a grid from 94 px wide and rows below that, and drawing and
 * hit-testing have to switch at the same width.
 */
#include "ConsoleFixture.h"

#include "ui/controls/KestroLeftCheekPanelComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using qrvtest::HostEvent;
using qrvtest::MouseDriver;
using Panel = QvKestroLeftCheekPanelComponent;

// A grid panel 200 x 200: cells below the 24 px header, split at x 100 and y 112.
const juce::Point<float> kBass (50.0f, 60.0f), kTreble (150.0f, 60.0f), kPerc (50.0f, 150.0f), kDi (150.0f, 150.0f);

struct CheekPanel : qrvtest::ConsoleFixture
{
    // Held by pointer so that a test can destroy it in the middle of a drag, while the processor
    // and the host recorder live on to be checked.
    std::unique_ptr<Panel> widget = std::make_unique<Panel> (processor);

    CheekPanel (int width = 200, int height = 200)
    {
        widget->setSize (width, height);
        processor.setKestroTributeMode (true, false);
        host.clear();
    }
};
} // namespace

TEST (CheekPanel, ControlUnderThePointerInRowsAndGrid)
{
    // 90 px wide: rows of (120 - 12) / 4 = 27 px from y 12.
    struct Case { float x, y, width, height; int control; };
    // Points outside the rows go to the nearest one: y 5 is bass, y 500 direct DI. An edge belongs
    // to the control after it: the first row ends at 12 + 27 = 39, so 38.9 is bass and 39.0
    // treble. In the panel 5 px high, y 20 falls (20 - 12) / 1 = 8 rows down and is held to the
    // last.
    const Case cases[] {
        { 40.0f, 12.0f + 2.5f * 27.0f, 90.0f, 120.0f, Panel::perc },
        { 40.0f, 5.0f, 90.0f, 120.0f, Panel::bass },
        { 40.0f, 38.9f, 90.0f, 120.0f, Panel::bass },
        { 40.0f, 39.0f, 90.0f, 120.0f, Panel::treble },
        { 40.0f, 500.0f, 90.0f, 120.0f, Panel::directDi },
        { 10.0f, 20.0f, 90.0f, 5.0f, Panel::directDi },  // rows never below 1 px high
        // 100 px wide: the grid, split at x 50 and y (120 - 24) / 2 + 24 = 72.
        { 75.0f, 100.0f, 100.0f, 120.0f, Panel::directDi },
        { 10.0f, 30.0f, 100.0f, 120.0f, Panel::bass },
        { 50.0f, 30.0f, 100.0f, 120.0f, Panel::treble },
        { 10.0f, 72.0f, 100.0f, 120.0f, Panel::perc },
        { 10.0f, 71.9f, 100.0f, 120.0f, Panel::bass },
        // 91 to 93 px are drawn as rows and clicked as rows: rows of 27 px from y 12.
        { 60.0f, 40.0f, 91.0f, 120.0f, Panel::treble },
        { 10.0f, 100.0f, 93.0f, 120.0f, Panel::directDi },
        { 10.0f, 100.0f, 94.0f, 120.0f, Panel::perc },   // 94 px: the grid
    };
    for (const auto& c : cases)
        EXPECT_EQ (Panel::controlAt ({ c.x, c.y }, c.width, c.height), c.control) << c.x << "," << c.y << " in " << c.width << "x" << c.height;
}

TEST (CheekPanel, DragCoversTheRangeInSeventyFivePixels)
{
    CheekPanel panel;
    // Starts at the bottom of a 12 dB range that 75 px of upward travel covers: 37.5 px is half of
    // it, so -6 + 6 = 0 dB. The last drag goes past the end and stays at +6 dB.
    panel.processor.kestroBassEqDb = -6.0f;
    MouseDriver mouse (*panel.widget);
    mouse.press (kBass);
    mouse.drag (kBass.translated (0.0f, -37.5f));
    EXPECT_NEAR (panel.processor.kestroBassEqDb.load(), 0.0f, 1.0e-4f);
    mouse.drag (kBass.translated (0.0f, -75.0f));
    EXPECT_NEAR (panel.processor.kestroBassEqDb.load(), 6.0f, 1.0e-4f);
    mouse.drag (kBass.translated (0.0f, -140.0f));
    EXPECT_NEAR (panel.processor.kestroBassEqDb.load(), 6.0f, 1.0e-4f);
    mouse.release (kBass.translated (0.0f, -140.0f));

    panel.processor.kestroDirectDiBlend = 0.5f;
    mouse.press (kDi);
    mouse.drag (kDi.translated (0.0f, 15.0f));
    EXPECT_NEAR (panel.processor.kestroDirectDiBlend.load(), 0.3f, 1.0e-4f);
    mouse.release (kDi.translated (0.0f, 15.0f));
    EXPECT_TRUE (panel.host.events().empty()) << "the equaliser and DI are plain members";
}

TEST (CheekPanel, OnlyThePercussionTrimOpensHostGestures)
{
    CheekPanel panel;
    MouseDriver mouse (*panel.widget);
    mouse.press (kBass);
    EXPECT_TRUE (panel.host.events().empty());
    mouse.release (kBass);

    // One trim drives both percussion volumes, so a press opens a gesture on each parameter. The
    // release has to close both, and the move in between must not begin another.
    mouse.press (kPerc);
    EXPECT_EQ (panel.openGestures ("percNormVol"), 1);
    EXPECT_EQ (panel.openGestures ("percSoftVol"), 1);
    mouse.drag (kPerc.translated (0.0f, -10.0f));
    mouse.release (kPerc.translated (0.0f, -10.0f));
    EXPECT_EQ (panel.openGestures ("percNormVol"), 0);
    EXPECT_EQ (panel.openGestures ("percSoftVol"), 0);
    EXPECT_EQ (panel.count (HostEvent::begin, "percNormVol"), 1);
}

TEST (CheekPanel, DoubleClickSetsTheHouseValues)
{
    CheekPanel panel;
    MouseDriver mouse (*panel.widget);
    mouse.doubleClick (kTreble);
    EXPECT_NEAR (panel.processor.kestroTrebleEqDb.load(), 1.5f, 1.0e-4f);
    mouse.doubleClick (kBass);
    EXPECT_NEAR (panel.processor.kestroBassEqDb.load(), 1.2f, 1.0e-4f);
    mouse.doubleClick (kDi);
    EXPECT_NEAR (panel.processor.kestroDirectDiBlend.load(), 0.18f, 1.0e-6f);
    // The trim sets two volumes at once, the soft one at half the normal one: 1.292 / 2 = 0.646.
    mouse.doubleClick (kPerc);
    EXPECT_NEAR (panel.processor.getKestroPercVolumeTrim(), 0.78f, 0.01f);
    EXPECT_NEAR (panel.processor.getPercNormalVolume(), 1.292f, 0.01f);
    EXPECT_NEAR (panel.processor.getPercSoftVolume(), 0.646f, 0.01f);
}

TEST (CheekPanel, RightClickEditsLikeALeftClick)
{
    CheekPanel panel;
    panel.processor.kestroDirectDiBlend = 0.2f;
    MouseDriver mouse (*panel.widget);
    mouse.press (kDi, MouseDriver::right());
    mouse.drag (kDi.translated (0.0f, -30.0f));
    mouse.release (kDi.translated (0.0f, -30.0f));
    EXPECT_NEAR (panel.processor.kestroDirectDiBlend.load(), 0.6f, 1.0e-4f);
    EXPECT_EQ (panel.menus.takeShownMenus(), 0);
}

TEST (CheekPanel, WheelStepsTheControlUnderThePointer)
{
    CheekPanel panel;
    // The soft volume is not half the normal one here, so a rewrite would drop it from 0.9 to 0.5
    // and be seen. The clear below discards the events of these setters.
    panel.processor.setPercNormalVolume (1.0f);
    panel.processor.setPercSoftVolume (0.9f);
    panel.host.clear();
    MouseDriver mouse (*panel.widget);

    // A sideways scroll over PERC would rewrite the soft volume as half the normal one.
    mouse.wheel (0.0f, kPerc);
    EXPECT_NEAR (panel.processor.getPercSoftVolume(), 0.9f, 0.006f);
    EXPECT_TRUE (panel.host.events().empty());

    panel.processor.kestroTrebleEqDb = 0.0f;
    // A wheel step of 1.0 is a tenth of the range, 0.1 * 12 = 1.2 dB. Twenty steps back would
    // reach 1.2 - 24 = -22.8 dB, so the value stops at -6 dB.
    mouse.wheel (1.0f, kTreble);
    EXPECT_NEAR (panel.processor.kestroTrebleEqDb.load(), 1.2f, 1.0e-4f);
    mouse.wheel (-20.0f, kTreble);
    EXPECT_NEAR (panel.processor.kestroTrebleEqDb.load(), -6.0f, 1.0e-4f);
}

TEST (CheekPanel, DragWithoutAPressDoesNothing)
{
    CheekPanel panel;
    panel.processor.kestroBassEqDb = 0.0f;
    MouseDriver (*panel.widget).drag (kBass.translated (0.0f, -40.0f));
    EXPECT_FLOAT_EQ (panel.processor.kestroBassEqDb.load(), 0.0f);
}

TEST (CheekPanel, DestroyedMidDragClosesThePercussionGestures)
{
    CheekPanel panel;
    MouseDriver (*panel.widget).press (kPerc);
    // No release follows, so the panel's destruction is what must end both gestures; otherwise the
    // host would go on treating the parameters as held.
    panel.widget.reset();
    EXPECT_EQ (panel.openGestures ("percNormVol"), 0);
    EXPECT_EQ (panel.openGestures ("percSoftVol"), 0);
}

TEST (CheekPanel, ValueTextsShowDecibelsWithTheirSignAndPercentages)
{
    // v is the position within the range, 0 to 1, so the tone controls show v * 12 - 6: 0.2083333
    // gives 2.5 - 6 = -3.5 dB, and the centre shows zero with a plus sign. The other two show v *
    // 100.
    struct Case { int control; float v; const char* text; };
    for (const auto& c : { Case { Panel::bass, 0.5f, "+0.0 dB" }, Case { Panel::treble, 0.6f, "+1.2 dB" },
                           Case { Panel::bass, 0.2083333f, "-3.5 dB" }, Case { Panel::bass, 1.0f, "+6.0 dB" },
                           Case { Panel::perc, 0.78f, "78%" }, Case { Panel::directDi, 0.0f, "0%" }, Case { Panel::directDi, 1.0f, "100%" } })
        EXPECT_EQ (Panel::valueText (c.control, c.v), c.text);
}

TEST (CheekPanel, GridDrawsFromNinetyFourPixelsRowsBelow)
{
    // The grid's header is amber, the rows' header pale: a 92 px panel is drawn as rows, and the
    // pointer reads the layout that is drawn.
    const juce::Colour gridHeader (0xffffdfb0), rowsHeader (0xffe8eef7);
    struct Case { int width; bool grid; };
    for (const auto& c : { Case { 90, false }, Case { 91, false }, Case { 92, false }, Case { 93, false }, Case { 94, true },
                           Case { 200, true } })
    {
        CheekPanel panel (c.width, 160);
        const auto image = qrvtest::render (*panel.widget);
        const juce::Rectangle<int> headerBand (0, 0, c.width, 22);
        // Each header colour is counted on its own, so a width passes only if its own header is
        // there and the other is not. usesGrid must then agree with what was drawn.
        EXPECT_EQ (qrvtest::countPixelsNear (image, headerBand, gridHeader, 20) > 5, c.grid) << c.width;
        EXPECT_EQ (qrvtest::countPixelsNear (image, { 0, 0, c.width, 10 }, rowsHeader, 30) > 2, ! c.grid) << c.width;
        EXPECT_EQ (Panel::usesGrid ((float) c.width), c.grid) << c.width;
    }
}

TEST (CheekPanel, PointerMovesTheKnobDrawnUnderIt)
{
    // A 92 px panel is drawn as rows: the DI knob sits on the fourth row, at the left.
    CheekPanel panel (92, 160);
    panel.processor.kestroDirectDiBlend = 0.2f;
    panel.processor.kestroBassEqDb = 0.0f;
    const float rowHeight = (157.0f - 11.5f) / 4.0f;
    // This point is at about y 140, on the fourth row. Read as a grid it would lie left of x 46
    // and below y (160 - 24) / 2 + 24 = 92, which is PERC, hence the percussion checks at the end.
    const juce::Point<float> diKnob (19.0f, 13.0f + 3.5f * rowHeight);
    MouseDriver mouse (*panel.widget);
    mouse.press (diKnob);
    mouse.drag (diKnob.translated (0.0f, -30.0f));
    mouse.release (diKnob.translated (0.0f, -30.0f));
    EXPECT_NEAR (panel.processor.kestroDirectDiBlend.load(), 0.6f, 1.0e-4f);
    EXPECT_EQ (panel.openGestures ("percNormVol"), 0);
    EXPECT_EQ (panel.count (HostEvent::begin, "percNormVol"), 0) << "the percussion trim was not touched";
}

TEST (CheekPanel, KnobPointersFollowTheirValues)
{
    // Rows at 80 x 124: knobs at x 19, rows 27.6 px high from y 13; pointers 9 px long, near black.
    CheekPanel panel (80, 124);
    panel.processor.kestroBassEqDb = -6.0f;  // v = 0: pointer down-left
    panel.processor.kestroTrebleEqDb = 6.0f; // v = 1: pointer down-right
    const auto image = qrvtest::render (*panel.widget);
    const juce::Colour pointer (0xff121418);
    const float bassY = 13.0f + 0.5f * 27.625f, trebleY = 13.0f + 1.5f * 27.625f;
    auto hasPointerAt = [&] (float angle, float y)
    {
        // Angles run clockwise from straight up, and the sample lies 6.5 px out, within the 9 px
        // pointer. For the bass at -2.35 that is x 19 - 4.6 = 14.4 and y 26.8 + 4.6 = 31.4, down
        // and to the left. The 3 x 3 box allows for rounding.
        const juce::Point<float> p (19.0f + 6.5f * std::sin (angle), y - 6.5f * std::cos (angle));
        return qrvtest::hasColourIn (image, juce::Rectangle<int> (3, 3).withCentre (p.roundToInt()), pointer, 30);
    };
    EXPECT_TRUE (hasPointerAt (-2.35f, bassY));
    EXPECT_FALSE (hasPointerAt (2.35f, bassY));
    EXPECT_TRUE (hasPointerAt (2.35f, trebleY));
    EXPECT_FALSE (hasPointerAt (-2.35f, trebleY));
}
