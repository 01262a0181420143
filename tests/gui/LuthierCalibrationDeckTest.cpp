/*
 * Exercises the calibration deck from geometry to files: where its parts lie, how a pointer
 * position becomes a wheel and a trim, what is painted, and how calibrations are loaded and saved.
 * Each Bench joins a processor, a deck of fixed size, a mouse driver and a dialog stub. Tests act
 * through the mouse and then read the engine's wheel values, the deck's state or a rendered image.
 * The deck must be painted before a button is clicked, since painting leaves the hit rectangles.
 * File dialogs never open: a click leaves a pending answer in the stub, which the test then gives.
 */
#include "CalibrationDialogStub.h"
#include "GuiTestSupport.h"

#include "processor/PluginProcessor.h"
#include "ui/controls/LuthierCalibrationDeckComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace
{
using qrvtest::MouseDriver;
using Deck = QvLuthierCalibrationDeckComponent;

// The deck at its rack-drawer size: graph at x 16..1124, y 40..324 (gh 284), 91 slots of 1108 / 91 px.
constexpr int kWidth = 1140;
// The header and footer take 76 px of the height together, so 360 leaves the graph its 284.
constexpr int kHeight = 360;
constexpr float kGraphX = 16.0f;
constexpr float kGraphW = kWidth - 32.0f;
constexpr float kGraphY = 40.0f;
constexpr float kGraphH = 284.0f;
// About 12.18 px, so a slot is wide enough for the small pixel patches sampled further down.
constexpr float kSlot = kGraphW / 91.0f;

float slotX (int slot)
{
    // The half slot aims at the middle, away from the borders where rounding could pick a
    // neighbour. Slot 45 is the central one and gives x = 570.
    return kGraphX + ((float) slot + 0.5f) * kSlot;
}

// The pointer height whose trim is t dB (+6 at the top of the graph, -12 at its bottom).
float yForTrim (float trimDb)
{
    // The scale spans 18 dB over 284 px: 0 dB lies at 40 + 6 / 18 * 284, about y 134.7, and -6 dB
    // at about y 229.3.
    return kGraphY + (6.0f - trimDb) / 18.0f * kGraphH;
}

juce::ModifierKeys withButton (int extraModifiers)
{
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extraModifiers);
}

using qrvtest::DialogStub;
using qrvtest::ScratchFolder;

// Members are destroyed in reverse order, so the mouse goes before the deck it refers to, and the
// deck before the processor it edits. Keep that order when adding members.
struct Bench
{
    NewProjectAudioProcessor processor;
    qrv::TonewheelEngine& engine = processor.engine;
    std::unique_ptr<Deck> deck;
    std::unique_ptr<MouseDriver> mouse;
    DialogStub dialogs;

    Bench()
    {
        deck = std::make_unique<Deck> (processor);
        deck->setSize (kWidth, kHeight);
        // Connected before any click, so LOAD and SAVE reach the stub instead of opening a real
        // file chooser.
        deck->dialogs = dialogs.host();
        mouse = std::make_unique<MouseDriver> (*deck);
        image();  // paint leaves the buttons' hit rectangles
    }

    juce::Image image() { return qrvtest::render (*deck); }
    // Worked out from the deck's current size, not read from the rectangles that painting left, so
    // a test aims at where a button should be.
    juce::Rectangle<float> layoutButton (int i) const { return Deck::layoutFor (deck->getLocalBounds().toFloat()).presetButtons[(size_t) i]; }

    // A snapshot of all 91 wheels lets a test compare the whole set and notice an edit that
    // strayed to another wheel.
    std::array<float, 91> trims() const
    {
        std::array<float, 91> t {};
        for (int w = 0; w < 91; ++w)
            t[(size_t) w] = engine.getWheelUserTrimDb (w);
        return t;
    }
};

// Compares red, green and blue separately and leaves alpha out.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// The fill that marks a selected condition button; finding it inside a button's rectangle means
// that the button is drawn as selected.
const juce::Colour kSelectedFill { 0xff784614 };

juce::String firstLine (const juce::File& file)
{
    // Enough to tell the formats apart: a JSON calibration begins with a brace, the table format
    // does not.
    return file.loadFileAsString().upToFirstOccurrenceOf ("\n", false, false).trim();
}
} // namespace

TEST (QvLuthierDeck, GraphFollowsTheDeckSize)
{
    struct Case { int w, h; juce::Rectangle<float> graph; };
    // The graph loses 32 px of the width and 76 px of the height: 400 x 100 leaves 368 x 24. Where
    // the deck is too small for that, the size stops at 0 instead of going negative, as at 400 x
    // 60. On the two shortest decks the top edge moves up as well.
    for (const auto& c : { Case { kWidth, kHeight, { 16.0f, 40.0f, kGraphW, kGraphH } },
                           Case { 400, 80, { 16.0f, 40.0f, 368.0f, 4.0f } },
                           Case { 400, 100, { 16.0f, 40.0f, 368.0f, 24.0f } },
                           Case { 400, 60, { 16.0f, 40.0f, 368.0f, 0.0f } },
                           Case { 20, 30, { 16.0f, 28.0f, 0.0f, 0.0f } },
                           Case { 0, 0, { 16.0f, 10.0f, 0.0f, 0.0f } } })
    {
        const auto layout = Deck::layoutFor ({ 0.0f, 0.0f, (float) c.w, (float) c.h });
        EXPECT_EQ (layout.graph, c.graph) << c.w << " x " << c.h;
        // 0 dB is 6 dB below the top of an 18 dB range, hence a third of the way down at every
        // size.
        EXPECT_FLOAT_EQ (layout.zeroDbY, c.graph.getY() + c.graph.getHeight() / 3.0f);
    }

    // Header row, right to left: SAVE CAL, LOAD CAL, then four equal condition buttons 5 px apart.
    const auto layout = Deck::layoutFor ({ 0.0f, 0.0f, (float) kWidth, (float) kHeight });
    // SAVE CAL starts at x 1063, and LOAD CAL, of equal size, 72 px further left at 991.
    EXPECT_EQ (layout.saveButton, juce::Rectangle<float> (kWidth - 10.0f - 67.0f, 8.0f, 66.0f, 24.0f));
    EXPECT_EQ (layout.loadButton, layout.saveButton.translated (-72.0f, 0.0f));
    EXPECT_EQ (layout.viewToggle, juce::Rectangle<float> (203.0f, 8.0f, 166.0f, 24.0f));
    // What the header's fixed parts leave over is 594 px, and a quarter of it is 148.5. The
    // buttons are 146.5 wide and start at 376, 529.5, 683 and 836.5, so the last ends at 983,
    // short of LOAD CAL.
    const float slot = (kWidth - 20.0f - 192.0f - 168.0f - 5.0f - 146.0f - 15.0f) / 4.0f;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (layout.presetButtons[(size_t) i], juce::Rectangle<float> (375.0f + (float) i * (slot + 5.0f) + 1.0f, 8.0f, slot - 2.0f, 24.0f)) << i;
}

TEST (QvLuthierDeck, PointerMapsToTheWheelOfItsSlotInEitherOrder)
{
    Bench bench;
    struct Case { bool strip; float x; int wheel; };
    // Wheels count from 0 here, while the labels the user sees count from 1. In chromatic order
    // the slot number is the wheel number; in strip order the slot is a terminal position that has
    // to be looked up. Positions off the graph go to the nearest end slot. The huge x must be
    // limited before it becomes an integer, because converting such a float is undefined.
    for (const auto& c : { Case { false, kGraphX + 1.0f, 0 },
                           Case { false, slotX (45), 45 },
                           Case { false, kGraphX + kGraphW - 0.5f, 90 },
                           Case { false, -500.0f, 0 },
                           Case { false, 1.0e30f, 90 },
                           Case { true, kGraphX + 1.0f, 84 },  // terminal position 1 holds wheel #85
                           Case { true, slotX (1), 41 },
                           Case { true, slotX (24), 32 },
                           Case { true, slotX (89), 0 },
                           Case { true, kGraphX + kGraphW - 0.5f, 48 },
                           Case { true, -500.0f, 84 } })
    {
        bench.deck->stripView = c.strip;
        EXPECT_EQ (bench.deck->wheelAtX (c.x), c.wheel) << (c.strip ? "strip " : "chromatic ") << c.x;
    }

    // 32 px of width less 32 px of margins leaves 0, so a slot has no width to divide by. Strip
    // view is still on from the last case, where the first slot holds wheel 84, so the expected 0
    // is a fixed fallback and not a lookup.
    bench.deck->setSize (32, 200);  // no graph width left
    EXPECT_EQ (bench.deck->wheelAtX (20.0f), 0);
}

TEST (QvLuthierDeck, DragSetsTrimsWithinTheGraphsVerticalBand)
{
    struct Case
    {
        const char* what;
        juce::Point<float> to;
        int wheel;  // -1: nothing changes
        float trim;
    };
    const float bottom = kGraphY + kGraphH;
    // The graph accepts a drag up to 8 px beyond its top and bottom: y 32 and y 332 still count
    // and are limited to +6 and -12 dB, while y 31 and y 333 are ignored. Sideways there is no
    // such limit, and a pointer far outside edits the first or last wheel.
    for (const auto& c : { Case { "to the 0 dB line", { slotX (30), yForTrim (0.0f) }, 30, 0.0f },
                           Case { "to -6 dB", { slotX (31), yForTrim (-6.0f) }, 31, -6.0f },
                           Case { "8 px above the graph", { slotX (32), kGraphY - 8.0f }, 32, 6.0f },
                           Case { "8 px below the graph", { slotX (33), bottom + 8.0f }, 33, -12.0f },
                           Case { "9 px above the graph", { slotX (34), kGraphY - 9.0f }, -1, 0.0f },
                           Case { "9 px below the graph", { slotX (35), bottom + 9.0f }, -1, 0.0f },
                           Case { "past the left edge", { -200.0f, yForTrim (3.0f) }, 0, 3.0f },
                           Case { "past the right edge", { kWidth + 200.0f, yForTrim (-3.0f) }, 90, -3.0f } })
    {
        Bench bench;
        // The press lands on wheel 50 at 0 dB, so it opens the drag without moving a trim away
        // from its starting value.
        const auto start = juce::Point<float> (slotX (50), yForTrim (0.0f));
        bench.mouse->press (start);
        // Taken after the press, so that the comparison shows the effect of the drag alone.
        auto expected = bench.trims();
        if (c.wheel >= 0)
            expected[(size_t) c.wheel] = c.trim;

        bench.mouse->drag (c.to);
        const auto after = bench.trims();
        // All wheels are compared, not just the target. One jump from slot 50 to slot 30 must
        // leave the wheels between them alone.
        for (int w = 0; w < 91; ++w)
            EXPECT_NEAR (after[(size_t) w], expected[(size_t) w], 0.02f) << c.what << ", wheel " << w;
        if (c.wheel >= 0)
        {
            // Checked only where the drag edits a wheel. A preset of -1 means that the voicing no
            // longer matches any condition button.
            EXPECT_EQ (bench.deck->hoveredWheel, c.wheel) << c.what;
            EXPECT_EQ (bench.engine.luthierVoicingPreset, -1) << c.what;
        }
    }
}

TEST (QvLuthierDeck, PressInTheGraphSetsTheTrimUnderIt)
{
    Bench bench;
    // An old message is planted so that its disappearance can be seen.
    bench.deck->statusText = "Saved: old.qrvcal";
    bench.mouse->press ({ slotX (12), yForTrim (4.5f) });
    EXPECT_NEAR (bench.engine.getWheelUserTrimDb (12), 4.5f, 0.02f);
    EXPECT_EQ (bench.deck->selectedPreset, -1);
    EXPECT_TRUE (bench.deck->statusText.isEmpty()) << "a wheel edit clears the status";

    bench.deck->stripView = true;
    // In chromatic order this x would hit wheel 0, so the two checks below show that the edit
    // followed the view to wheel 84 and left wheel 0 alone.
    bench.mouse->press ({ kGraphX + 2.0f, yForTrim (-7.0f) });
    EXPECT_NEAR (bench.engine.getWheelUserTrimDb (84), -7.0f, 0.02f) << "strip view: wheel #85 sits at the left edge";
    EXPECT_NEAR (bench.engine.getWheelUserTrimDb (0), 0.0f, 0.001f);
}

TEST (QvLuthierDeck, ShiftAndAltDragsSetTheHarmonicScales)
{
    struct Case
    {
        const char* what;
        int modifiers;
        float y;
        float h2, h3;
    };
    // Height maps to a scale of 0 at the bottom and 2.5 at the top, so half-way gives 1.25. The
    // Alt case 5 px above the graph is limited to 2.5. The scale that is not addressed keeps its
    // neutral 1.0.
    for (const auto& c : { Case { "Shift to the top", juce::ModifierKeys::shiftModifier, kGraphY, 2.5f, 1.0f },
                           Case { "Shift half-way", juce::ModifierKeys::shiftModifier, kGraphY + kGraphH / 2.0f, 1.25f, 1.0f },
                           Case { "Alt to the top", juce::ModifierKeys::altModifier, kGraphY - 5.0f, 1.0f, 2.5f },
                           Case { "Alt to the bottom", juce::ModifierKeys::altModifier, kGraphY + kGraphH, 1.0f, 0.0f },
                           Case { "Shift wins over Alt", juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier, kGraphY, 2.5f, 1.0f } })
    {
        // A fresh bench for each case, so a scale set by one modifier cannot be mistaken for the
        // effect of the next.
        Bench bench;
        bench.mouse->press ({ slotX (20), kGraphY + 100.0f }, withButton (c.modifiers));
        bench.mouse->drag ({ slotX (20), c.y });
        EXPECT_NEAR (bench.engine.getWheelUserH2Scale (20), c.h2, 0.01f) << c.what;
        EXPECT_NEAR (bench.engine.getWheelUserH3Scale (20), c.h3, 0.01f) << c.what;
        EXPECT_NEAR (bench.engine.getWheelUserTrimDb (20), 0.0f, 0.001f) << c.what << ": the trim stays";
    }
}

TEST (QvLuthierDeck, DragThatStartedOffTheGraphEditsNothing)
{
    Bench bench;
    bench.engine.applyLuthierVoicingPreset (2);  // the press on button 2 re-applies the same trims
    const auto before = bench.trims();

    struct Case { const char* what; juce::Point<float> from; };
    const auto button = bench.layoutButton (2);
    // The starting points lie on the header or the footer. From the button's edge, at y 31.5, the
    // first 12 px of drag already reach into the graph at 43.5; the two points at y 20 come to 32,
    // just inside the 8 px band.
    for (const auto& c : { Case { "a condition button's bottom edge", { button.getCentreX(), button.getBottom() - 0.5f } },
                           Case { "the view toggle", { 250.0f, 20.0f } },
                           Case { "the title", { 40.0f, 20.0f } },
                           Case { "the info line", { 300.0f, kHeight - 15.0f } } })
    {
        // The bench is shared by the cases and the toggle case changes the view, so each case
        // starts from chromatic order again.
        bench.deck->stripView = false;
        bench.mouse->press (c.from);
        bench.mouse->drag (c.from + juce::Point<float> (0.0f, 12.0f));
        // Well inside the graph: y 80 would mean a trim of about +3.5 dB if this drag were allowed
        // to edit.
        bench.mouse->drag ({ c.from.x, kGraphY + 40.0f });
        bench.mouse->release ({ c.from.x, kGraphY + 40.0f });
        EXPECT_EQ (bench.trims(), before) << c.what;
    }
    // The trims alone would not show an edit that happened to write the same value, so the preset
    // number is checked too.
    EXPECT_EQ (bench.engine.luthierVoicingPreset, 2) << "no wheel edit made the voicing custom";
}

TEST (QvLuthierDeck, DoubleClickResetsOneWheel)
{
    Bench bench;
    bench.engine.applyLuthierVoicingPreset (2);
    bench.engine.setWheelUserTrimDb (40, 3.0f);
    bench.engine.setWheelUserHarmonicScales (40, 2.0f, 0.5f);
    bench.engine.setWheelUserTrimDb (41, -2.0f);
    // Set again after the direct engine edits, so that the test starts from a selected preset
    // whatever those edits did to it, and the -1 checked later is the double-click's doing.
    bench.engine.luthierVoicingPreset = 2;

    // The presses inside the double-click come first and aim at about -6.7 dB. The reset therefore
    // has to happen in the final double-click event, or the trim would stay there instead of
    // returning to 0.
    bench.mouse->doubleClick ({ slotX (40), kGraphY + 200.0f });
    EXPECT_FLOAT_EQ (bench.engine.getWheelUserTrimDb (40), 0.0f);
    EXPECT_FLOAT_EQ (bench.engine.getWheelUserH2Scale (40), 1.0f);
    EXPECT_FLOAT_EQ (bench.engine.getWheelUserH3Scale (40), 1.0f);
    EXPECT_FLOAT_EQ (bench.engine.getWheelUserTrimDb (41), -2.0f) << "the neighbour keeps its trim";
    EXPECT_EQ (bench.deck->hoveredWheel, 40);

    const auto image = bench.image();
    EXPECT_EQ (bench.deck->selectedPreset, -1);
    // The rectangle is shrunk by 3 px on each side, so only the fill is searched and not the
    // outline.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE (qrvtest::hasColourIn (image, bench.layoutButton (i).toNearestInt().reduced (3), kSelectedFill, 4)) << "button " << i;

    bench.engine.setWheelUserTrimDb (50, 2.0f);
    // y 344 is 20 px under the graph, beyond the 8 px band, so neither the presses nor the
    // double-click may touch the wheel.
    bench.mouse->doubleClick ({ slotX (50), kGraphY + kGraphH + 20.0f });
    EXPECT_FLOAT_EQ (bench.engine.getWheelUserTrimDb (50), 2.0f) << "below the graph a double-click does nothing";
}

TEST (QvLuthierDeck, ConditionButtonsApplyPresetAndParameters)
{
    static constexpr const char* kIds[] { "leakage", "leakTone", "leakFloor", "keyClick", "clickScrub", "clickColor" };
    // One row for each condition button from left to right, with its columns in the order of kIds.
    static constexpr float kRows[4][6] { { 0.22f, 0.32f, 0.35f, 0.22f, 0.34f, 0.38f },
                                         { 0.52f, 0.60f, 0.62f, 0.28f, 0.56f, 0.46f },
                                         { 0.74f, 0.78f, 0.78f, 0.36f, 0.76f, 0.62f },
                                         { 0.05f, 0.25f, 0.15f, 0.18f, 0.25f, 0.35f } };
    for (int i = 0; i < 4; ++i)
    {
        Bench bench;
        // The recorder listens before the click, so it catches every change the click sends.
        qrvtest::HostRecorder host (bench.processor);
        bench.deck->statusText = "Error: File not found.";
        bench.mouse->click (bench.layoutButton (i).getCentre());

        EXPECT_EQ (bench.engine.luthierVoicingPreset, i);
        EXPECT_TRUE (bench.deck->statusText.isEmpty());
        for (int p = 0; p < 6; ++p)
        {
            EXPECT_NEAR (bench.processor.apvts.getRawParameterValue (kIds[p])->load(), kRows[i][p], 1.0e-4f) << "row " << i << " " << kIds[p];
            const int index = qrvtest::parameterIndex (bench.processor, kIds[p]);
            // Both halves matter: the host must learn the new value, yet the click opens no
            // gesture, as a preset is not a knob being held.
            EXPECT_GT (host.count (qrvtest::HostEvent::change, index), 0) << kIds[p] << ": the host hears of it";
            EXPECT_EQ (host.count (qrvtest::HostEvent::begin, index), 0) << kIds[p] << ": no gesture";
        }

        const auto image = bench.image();
        // Every button is checked against the one clicked, so a second button left lit fails as
        // surely as an unlit one.
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ (qrvtest::hasColourIn (image, bench.layoutButton (b).toNearestInt().reduced (3), kSelectedFill, 4), b == i)
                << "row " << i << ", button " << b;
    }
}

TEST (QvLuthierDeck, ViewToggleSwitchesTheOrder)
{
    Bench bench;
    const auto toggle = Deck::layoutFor (bench.deck->getLocalBounds().toFloat()).viewToggle;
    const juce::Colour stripFill (0xff6b3610);
    // Checked unlit first, so that the fill found after the click is known to come from the
    // toggle.
    EXPECT_FALSE (qrvtest::hasColourIn (bench.image(), toggle.toNearestInt().reduced (3), stripFill, 4));

    bench.mouse->click (toggle.getCentre());
    EXPECT_TRUE (bench.deck->stripView);
    EXPECT_TRUE (qrvtest::hasColourIn (bench.image(), toggle.toNearestInt().reduced (3), stripFill, 4));

    bench.mouse->click (toggle.getCentre());
    EXPECT_FALSE (bench.deck->stripView);
}

TEST (QvLuthierDeck, HoverFollowsThePointerOnlyInsideTheGraph)
{
    Bench bench;
    // Called directly, because MouseDriver offers only presses, drags, clicks and wheel turns. The
    // empty modifiers and the click count of 0 describe a pointer with no button down.
    bench.deck->mouseMove (bench.mouse->eventAt ({ slotX (70), kGraphY + 50.0f }, {}, 0, false));
    EXPECT_EQ (bench.deck->hoveredWheel, 70);
    // 4 px under the graph is near enough for a drag to edit, but hovering uses the exact
    // rectangle. A skipped move keeps the last wheel instead of clearing it.
    bench.deck->mouseMove (bench.mouse->eventAt ({ slotX (10), kGraphY + kGraphH + 4.0f }, {}, 0, false));
    EXPECT_EQ (bench.deck->hoveredWheel, 70) << "the footer is not the graph";
    // A JUCE rectangle contains its left edge but not its right one, so x 1124 is already outside.
    bench.deck->mouseMove (bench.mouse->eventAt ({ kGraphX + kGraphW, kGraphY + 50.0f }, {}, 0, false));
    EXPECT_EQ (bench.deck->hoveredWheel, 70) << "the graph's right edge is outside it";

    // The hovered slot is lit.
    const auto image = bench.image();
    const int x = juce::roundToInt (slotX (70));
    const int y = juce::roundToInt (kGraphY + 250.0f);
    // The two patches are at the same height, y 290 or about -9.9 dB, where untrimmed wheels draw
    // no bar. Slot 72 is two away, so the light on slot 70 does not reach it, and the only
    // difference left is the hover.
    EXPECT_GT (qrvtest::averageColour (image, { x - 2, y, 4, 4 }).getBrightness(),
               qrvtest::averageColour (image, { juce::roundToInt (slotX (72)) - 2, y, 4, 4 }).getBrightness() + 0.1f);
}

TEST (QvLuthierDeck, BarsRunFromTheZeroLineInTheirWheelsColour)
{
    Bench bench;
    bench.engine.setWheelUserTrimDb (60, -9.0f);  // chromatic group #55..#91, #FF5964
    bench.engine.setWheelUserTrimDb (20, 5.0f);   // group #13..#43, #D4A373
    // Parks the hover on wheel 0, so that its light does not tint the slots sampled below.
    bench.deck->hoveredWheel = 0;
    auto image = bench.image();

    auto barColour = [&image] (float x, float y) { return image.getPixelAt (juce::roundToInt (x), juce::roundToInt (y)); };
    const auto graphBackground = juce::Colour (0xff0c0906);
    auto expected = [&graphBackground] (juce::uint32 rgb)
    {
        const auto c = juce::Colour (0xff000000 | rgb);
        // The layers in the order they are painted: the background, a 10 % tint of the group's
        // band, then the bar at 75 %. For a wheel in its own group both tints share one colour.
        return graphBackground.overlaidWith (c.withAlpha (0.1f)).overlaidWith (c.withAlpha (0.75f));
    };
    // -5 dB lies inside the bar, which runs from 0 to -9 dB, and away from its ends, where edges
    // could blend.
    EXPECT_TRUE (near (barColour (slotX (60), yForTrim (-5.0f)), expected (0xff5964), 10));
    EXPECT_FALSE (near (barColour (slotX (60), yForTrim (2.0f)), expected (0xff5964), 30)) << "nothing above the zero line";
    EXPECT_TRUE (near (barColour (slotX (20), yForTrim (2.5f)), expected (0xd4a373), 10));

    // In strip view wheel #61 moves to terminal 88 and keeps its own colour, over strip 4's band.
    bench.deck->stripView = true;
    // An image is a snapshot, so the new view has to be rendered again. barColour holds the
    // variable by reference and reads the new picture.
    image = bench.image();
    // In strip order the band belongs to the strip and the bar to the wheel, so the two layers now
    // have different colours.
    const auto overStrip4 = graphBackground.overlaidWith (juce::Colour (0xffcd7f32).withAlpha (0.1f))
                                .overlaidWith (juce::Colour (0xffff5964).withAlpha (0.75f));
    EXPECT_TRUE (near (barColour (slotX (87), yForTrim (-5.0f)), overStrip4, 10));
    // Slot 60 now shows another wheel, whose trim is 0, so it has no bar.
    EXPECT_FALSE (near (barColour (slotX (60), yForTrim (-5.0f)), overStrip4, 30)) << "its chromatic slot is empty";
}

TEST (QvLuthierDeck, InfoLineDescribesTheWheel)
{
    Bench bench;
    bench.engine.setWheelUserTrimDb (20, -3.46f);
    const auto dot = juce::String::fromUTF8 ("\xc2\xb7");
    struct Case { int wheel; const char* begins; const char* contains; const char* ends; };
    // The cases sit on the borders of the wiring groups: wheels 0 to 11 are pedal only, 12 to 67
    // serve both, and 68 to 90 the top manual only. A trim of -3.46 is shown rounded to one
    // decimal, as -3.5. Wheel 500 is limited to the last, 90.
    for (const auto& c : { Case { 0, "Wheel #1/91 (C1)  |  ", "  |  Trim: +0.0 dB  |  H2: 1.00x ", "  |  Bottom Pedal-Only Wire (Shift/Alt+Drag = H2/H3)" },
                           Case { 11, "Wheel #12/91 (B1)", "Term #", "Bottom Pedal-Only Wire (Shift/Alt+Drag = H2/H3)" },
                           Case { 12, "Wheel #13/91 (C2)", " Hz  |  Strip ", "Top Harness + Pedal Switch (Shift/Alt+Drag = H2/H3)" },
                           Case { 20, "Wheel #21/91 (G#2)", "Trim: -3.5 dB", "Top Harness + Pedal Switch (Shift/Alt+Drag = H2/H3)" },
                           Case { 45, "Wheel #46/91 (A4)  |  440.00 Hz  |  ", "/96  |  ", "Top Harness + Pedal Switch (Shift/Alt+Drag = H2/H3)" },
                           Case { 67, "Wheel #68/91", "x  |  ", "Top Harness + Pedal Switch (Shift/Alt+Drag = H2/H3)" },
                           Case { 68, "Wheel #69/91", " mV  |  Trim: ", "Top Manual Harness Only (Shift/Alt+Drag = H2/H3)" },
                           Case { 90, "Wheel #91/91 (F#8)", "H3: 1.00x", "Top Manual Harness Only (Shift/Alt+Drag = H2/H3)" },
                           Case { 500, "Wheel #91/91 (F#8)", "", "Top Manual Harness Only (Shift/Alt+Drag = H2/H3)" } })
    {
        const auto text = bench.deck->infoLineText (c.wheel);
        EXPECT_TRUE (text.startsWith (c.begins)) << text;
        EXPECT_TRUE (text.contains (c.contains)) << text;
        EXPECT_TRUE (text.endsWith (c.ends)) << text;
        // The same limit as in the text, because the engine is asked here directly and has only 91
        // wheels.
        EXPECT_TRUE (text.contains ("Strip " + juce::String (bench.engine.getWheelBakeliteStrip (juce::jmin (c.wheel, 90))) + " " + dot + " Term #"))
            << text;
    }

    bench.deck->statusText = "Saved: mine.qrvcal";
    // A status message takes the place of the wiring note at the end of the line, while the
    // wheel's own data stays in front of it.
    EXPECT_TRUE (bench.deck->infoLineText (0).endsWith ("x  |  Saved: mine.qrvcal"));
}

TEST (QvLuthierDeck, LoadAppliesAFileAndReportsIt)
{
    ScratchFolder files;
    {
        // The file is written by a second processor, which is gone before the bench is built. The
        // values found later can thus only have come through the file.
        NewProjectAudioProcessor source;
        source.engine.setWheelUserTrimDb (5, -4.5f);
        source.engine.setWheelUserHarmonicScales (5, 1.5f, 0.25f);
        ASSERT_TRUE (source.saveWheelCalibrationToFile (files["bench.qrvcal"]));
    }
    files["empty.txt"].create();

    Bench bench;
    const auto load = Deck::layoutFor (bench.deck->getLocalBounds().toFloat()).loadButton;
    bench.mouse->click (load.getCentre());
    // Stops the test here if the click opened no dialog, since the answer below needs a waiting
    // callback.
    ASSERT_TRUE (bench.dialogs.pendingChoice);
    EXPECT_EQ (bench.dialogs.chooserFlags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
    bench.dialogs.choose (files["bench.qrvcal"]);
    EXPECT_FLOAT_EQ (bench.engine.getWheelUserTrimDb (5), -4.5f);
    EXPECT_FLOAT_EQ (bench.engine.getWheelUserH3Scale (5), 0.25f);
    EXPECT_TRUE (bench.deck->statusText.startsWith ("Loaded ")) << bench.deck->statusText;
    EXPECT_TRUE (bench.deck->statusText.endsWith (" (bench.qrvcal)")) << bench.deck->statusText;
    EXPECT_TRUE (bench.deck->infoLineText (0).endsWith (bench.deck->statusText));
    // Loaded trims match no condition button, so none may stay selected or be drawn as such.
    EXPECT_EQ (bench.deck->selectedPreset, -1);
    const auto image = bench.image();
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE (qrvtest::hasColourIn (image, bench.layoutButton (i).toNearestInt().reduced (3), kSelectedFill, 4)) << "button " << i;

    bench.mouse->click (load.getCentre());
    bench.dialogs.choose (files["empty.txt"]);
    EXPECT_EQ (bench.deck->statusText, "Error: Calibration file is empty.");

    bench.mouse->click (load.getCentre());
    // An empty file object is what a cancelled chooser returns. The message of the failed load
    // before it must therefore still stand.
    bench.dialogs.choose (juce::File());
    EXPECT_EQ (bench.deck->statusText, "Error: Calibration file is empty.") << "a cancelled dialog changes nothing";
}

TEST (QvLuthierDeck, DialogAnsweredAfterTheDeckIsGoneDoesNothing)
{
    ScratchFolder files;
    {
        NewProjectAudioProcessor source;
        source.engine.setWheelUserTrimDb (7, 5.0f);
        ASSERT_TRUE (source.saveWheelCalibrationToFile (files["late.qrvcal"]));
    }

    Bench bench;
    const auto layout = Deck::layoutFor (bench.deck->getLocalBounds().toFloat());
    bench.mouse->click (layout.loadButton.getCentre());
    // Takes the callback out of the stub, so that the SAVE click below can leave its own and both
    // can be answered later.
    auto loadAnswer = std::exchange (bench.dialogs.pendingChoice, nullptr);
    bench.mouse->click (layout.saveButton.getCentre());
    auto saveAnswer = std::exchange (bench.dialogs.pendingChoice, nullptr);

    // The mouse refers to the deck, so it goes first. From here on both answers outlive the deck
    // and must notice that it is gone before using it.
    bench.mouse.reset();
    bench.deck.reset();
    loadAnswer (files["late.qrvcal"]);
    saveAnswer (files["written-late.qrvcal"]);
    // The file holds +5 dB for this wheel, so 0 shows that the late load was dropped, just as the
    // missing file shows it for the save.
    EXPECT_FLOAT_EQ (bench.engine.getWheelUserTrimDb (7), 0.0f);
    EXPECT_FALSE (files["written-late.qrvcal"].exists());
}

TEST (QvLuthierDeck, SaveWritesTheFormatOfTheNameWritten)
{
    struct Case
    {
        const char* chosen;
        const char* written;
        bool json;
    };
    // A known ending is kept in whatever case it was typed; any other is replaced, so cal.dat
    // becomes cal.qrvcal, and a bare name gains the ending. The final name then picks the format:
    // JSON for .qrvcal and .json, a table for .csv and .txt.
    for (const auto& c : { Case { "cal.dat", "cal.qrvcal", true },
                           Case { "plain", "plain.qrvcal", true },
                           Case { "mine.json", "mine.json", true },
                           Case { "CAL.CSV", "CAL.CSV", false },
                           Case { "table.txt", "table.txt", false },
                           Case { "bench.QrvCal", "bench.QrvCal", true } })
    {
        ScratchFolder files;
        Bench bench;
        bench.mouse->click (Deck::layoutFor (bench.deck->getLocalBounds().toFloat()).saveButton.getCentre());
        ASSERT_TRUE (bench.dialogs.pendingChoice);
        EXPECT_EQ (bench.dialogs.chooserFlags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                                   | juce::FileBrowserComponent::warnAboutOverwriting);
        bench.dialogs.choose (files[c.chosen]);

        // The folder is new in every case, so even a changed name is free and there is nothing to
        // ask about.
        EXPECT_FALSE (bench.dialogs.replaceAsked.has_value()) << c.chosen;
        ASSERT_TRUE (files[c.written].existsAsFile()) << c.chosen;
        // Only where the name was changed: otherwise the chosen file is the one just written and
        // must exist.
        if (juce::String (c.chosen) != c.written)
        {
            EXPECT_FALSE (files[c.chosen].exists()) << c.chosen;
        }
        EXPECT_EQ (firstLine (files[c.written]).startsWith ("{"), c.json) << c.chosen;
        EXPECT_EQ (bench.deck->statusText, juce::String ("Saved: ") + c.written);
    }
}

TEST (QvLuthierDeck, RenamedSaveAsksBeforeReplacingAnExistingFile)
{
    ScratchFolder files;
    // Known contents, so any write to the file shows up as a difference.
    files["x.qrvcal"].replaceWithText ("kept");

    Bench bench;
    const auto save = Deck::layoutFor (bench.deck->getLocalBounds().toFloat()).saveButton.getCentre();
    bench.mouse->click (save);
    // The chooser's own overwrite warning covered x.dat only. The deck turns that into x.qrvcal,
    // which exists, so it has to ask again itself.
    bench.dialogs.choose (files["x.dat"]);
    ASSERT_TRUE (bench.dialogs.replaceAsked.has_value());
    EXPECT_EQ (*bench.dialogs.replaceAsked, files["x.qrvcal"]) << "the question names the file that would be replaced";
    EXPECT_EQ (files["x.qrvcal"].loadFileAsString(), "kept") << "nothing written before the answer";

    // A refusal ends the save without a trace: the file is untouched and no message appears.
    bench.dialogs.answerReplace (false);
    EXPECT_EQ (files["x.qrvcal"].loadFileAsString(), "kept");
    EXPECT_TRUE (bench.deck->statusText.isEmpty());

    bench.mouse->click (save);
    // The same choice once more, because the refused save is over and does not wait for a second
    // answer.
    bench.dialogs.choose (files["x.dat"]);
    bench.dialogs.answerReplace (true);
    EXPECT_TRUE (firstLine (files["x.qrvcal"]).startsWith ("{"));
    EXPECT_EQ (bench.deck->statusText, "Saved: x.qrvcal");

    // The dialog itself asked about a name kept as typed.
    bench.dialogs.replaceAsked.reset();
    bench.mouse->click (save);
    bench.dialogs.choose (files["x.qrvcal"]);
    EXPECT_FALSE (bench.dialogs.replaceAsked.has_value());
}

TEST (QvLuthierDeck, FailedSaveIsReported)
{
    ScratchFolder files;
    // A plain file stands where the path needs a folder, so the write cannot succeed, whatever
    // rights the user running the tests has.
    files["not-a-folder"].replaceWithText ("a file");
    Bench bench;
    bench.mouse->click (Deck::layoutFor (bench.deck->getLocalBounds().toFloat()).saveButton.getCentre());
    bench.dialogs.choose (files["not-a-folder"].getChildFile ("cal.qrvcal"));
    EXPECT_EQ (bench.deck->statusText, "Save failed");
}
