/*
 * Shows one trim bar per wheel and lets the mouse reshape the wheels' trims and harmonic scales,
 * apply a voicing preset, or load and save the calibration. The wheel data lives in
 * processor.engine: the handlers change it there and ask for a repaint, and paint reads it back
 * for the bars, the factory curve, the activity glow and the info line. Buttons are hit-tested
 * against the rectangles that the last paint stored, whereas the graph is laid out afresh for each
 * event.
 */
#include "ui/controls/LuthierCalibrationDeckComponent.h"

#include "engine/OrganConstants.h"
#include "processor/PluginProcessor.h"
#include "ui/controls/ConsoleFonts.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kNumSlots = qrv::kNumWheels;

// The graph spans +6 dB at its top to -12 dB at its bottom, as the engine clamps a trim.
constexpr float kTopTrimDb = 6.0f;
constexpr float kTrimSpanDb = 18.0f;
// The deck offers harmonic scales up to 2.5 although the engine takes up to 4: beyond that the
// partials swamp the fundamental and a drag over the graph would be too coarse.
constexpr float kMaxDeckHarmonicScale = 2.5f;
// A drag this far above or below the graph still sets the extreme value.
constexpr float kDragMargin = 8.0f;

constexpr float kFactoryReferenceMv = 10.5f;  // the factory curve's 0 dB level

// Both ends are zero-based and inclusive, so { 12, 42 } spans 31 slots and is labelled #13..#43.
// The rgb value carries no alpha; opaque adds it.
struct WheelGroup
{
    int first;
    int last;
    juce::uint32 rgb;
    const char* label;
};

// The ranges must follow one another without a gap: they form the bands of the chromatic view and
// also give wheelColour the bar colours in both views.
constexpr std::array<WheelGroup, 5> kChromaticGroups {{
    { 0, 11, 0xcd7f32, "#1..#12: 2T Pedal-Only (Bottom Wiring)" },
    { 12, 42, 0xd4a373, "#13..#43: Copper Ring + Shunt Wire (4..32T)" },
    { 43, 47, 0x5bc0be, "#44..#48: Reactor" },
    { 48, 53, 0xffb347, "#49..#54: LC 0.255 uF" },
    { 54, 90, 0xff5964, "#55..#91: Tuned Cap 0.105 uF / Direct (64..192T)" },
}};

// These ranges count slots in terminal order, not wheel numbers; the engine tells which wheel
// belongs to a slot.
constexpr std::array<WheelGroup, 4> kStripGroups {{
    { 0, 23, 0xd4a373, "BAKELITE STRIP 1 (Terminals 1..24 - 3 Pedal * Gaps)" },
    { 24, 47, 0xffb347, "BAKELITE STRIP 2 (Terminals 25..48 - 3 Pedal * Gaps)" },
    { 48, 71, 0x5bc0be, "BAKELITE STRIP 3 (Terminals 49..72 - 3 Pedal * Gaps)" },
    { 72, 90, 0xcd7f32, "BAKELITE STRIP 4 (Terminals 73..91 + 92-93 NC + 94-96 GND)" },
}};

// Wheels below these indices are wired to the pedals only, or to both pedals and manuals.
constexpr int kFirstManualWheel = 12;
constexpr int kFirstManualOnlyWheel = 68;

juce::Colour opaque (juce::uint32 rgb)
{
    return juce::Colour (0xff000000 | rgb);
}

juce::Colour wheelColour (int wheel)
{
    for (const auto& group : kChromaticGroups)
        if (wheel >= group.first && wheel <= group.last)
            return opaque (group.rgb);
    return opaque (kChromaticGroups.back().rgb);
}

// Maps a trim to a height in the graph: +6 dB is the top edge, -3 dB the middle and -12 dB the
// bottom. adjustWheelAtPoint does the reverse and has to use the same constants, or a bar would
// not follow the pointer.
float trimY (const juce::Rectangle<float>& graph, float trimDb)
{
    return graph.getY() + (kTopTrimDb - trimDb) / kTrimSpanDb * graph.getHeight();
}

void paintButton (juce::Graphics& g, const juce::Rectangle<float>& r, juce::Colour fill, juce::Colour outline, float outlineWidth,
                  const juce::String& text, juce::Colour textColour, float fontHeight)
{
    g.setColour (fill);
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (r, 4.0f, outlineWidth);
    g.setColour (textColour);
    g.setFont (ConsoleFonts::bold (fontHeight));
    g.drawText (text, r, juce::Justification::centred, true);
}
} // namespace

QvLuthierCalibrationDeckComponent::QvLuthierCalibrationDeckComponent (NewProjectAudioProcessor& p) : processor (p) {}

QvLuthierCalibrationDeckComponent::~QvLuthierCalibrationDeckComponent() = default;

// Each removeFrom call cuts a piece off what is left, so the order of the calls fixes the order on
// screen: the save button is taken from the right before the load button and ends up outermost. At
// a width of 900 the header row starts with 880, gives 511 to the fixed pieces and gaps, and
// leaves 369 for the presets.
QvLuthierCalibrationDeckComponent::Layout QvLuthierCalibrationDeckComponent::layoutFor (juce::Rectangle<float> bounds)
{
    Layout layout;
    auto inner = bounds.reduced (10.0f, 6.0f);
    const auto header = inner.removeFromTop (30.0f);
    auto footer = inner.removeFromBottom (26.0f);
    layout.graph = inner.reduced (6.0f, 4.0f);
    layout.infoLine = footer.removeFromBottom (24.0f);
    layout.slotWidth = layout.graph.getWidth() / (float) kNumSlots;
    // 6 dB of the 18 dB span lie above zero, hence a third; this has to change together with
    // kTopTrimDb and kTrimSpanDb.
    layout.zeroDbY = layout.graph.getY() + layout.graph.getHeight() / 3.0f;

    auto row = header.withHeight (std::min (28.0f, header.getHeight()));
    layout.title = row.removeFromLeft (192.0f);
    layout.viewToggle = row.removeFromLeft (168.0f).reduced (1.0f, 2.0f);
    row.removeFromLeft (5.0f);
    layout.saveButton = row.removeFromRight (68.0f).reduced (1.0f, 2.0f);
    row.removeFromRight (4.0f);
    layout.loadButton = row.removeFromRight (68.0f).reduced (1.0f, 2.0f);
    row.removeFromRight (6.0f);

    // Room for four buttons with three gaps of 5: a rest of 369 gives (369 - 15) / 4 = 88.5 each.
    // A deck too narrow for them yields 0 instead of a negative width.
    const float buttonWidth = std::max ((row.getWidth() - 15.0f) / 4.0f, 0.0f);
    for (size_t i = 0; i < layout.presetButtons.size(); ++i)
        layout.presetButtons[i] = juce::Rectangle<float> (row.getX() + (float) i * (buttonWidth + 5.0f), row.getY(), buttonWidth, row.getHeight())
                                      .reduced (1.0f, 2.0f);
    return layout;
}

// Gives the wheel whose slot lies under x, or that of the first or last slot for an x beside the
// graph. With slots 10 px wide, 125 px into the graph is slot 12: wheel #13 in the chromatic view,
// or the wheel the engine names for that terminal in the strip view.
int QvLuthierCalibrationDeckComponent::wheelAtX (float x) const
{
    const auto graph = layoutFor (getLocalBounds().toFloat()).graph;
    // NaN has to be caught here, as std::clamp would pass it on and converting it to int is
    // undefined.
    if (graph.getWidth() <= 1.0f || std::isnan (x))
        return 0;

    // Clamped as a float, so that a pointer far outside cannot overflow the slot index.
    const float position = std::floor ((x - graph.getX()) / graph.getWidth() * (float) kNumSlots);
    const int slot = (int) std::clamp (position, 0.0f, (float) (kNumSlots - 1));
    return stripView ? processor.engine.getWheelAtBakeliteTerminal (slot) : slot;
}

// Leaving the graph keeps the last hovered wheel, so the info line goes on describing it.
void QvLuthierCalibrationDeckComponent::mouseMove (const juce::MouseEvent& e)
{
    if (! layoutFor (getLocalBounds().toFloat()).graph.contains (e.position))
        return;

    const int wheel = wheelAtX (e.position.x);
    if (wheel != hoveredWheel)
    {
        hoveredWheel = wheel;
        repaint();
    }
}

void QvLuthierCalibrationDeckComponent::mouseDown (const juce::MouseEvent& e)
{
    // Cleared first, so that a drag that starts on a button or beside the graph edits nothing; a
    // press inside the graph sets it again below.
    dragEditsWheels = false;
    const auto p = e.position;

    if (viewToggleBounds.contains (p))
    {
        stripView = ! stripView;
        repaint();
        return;
    }
    if (loadButtonBounds.contains (p))
    {
        openLoadDialog();
        return;
    }
    if (saveButtonBounds.contains (p))
    {
        openSaveDialog();
        return;
    }
    for (size_t i = 0; i < presetButtonBounds.size(); ++i)
        if (presetButtonBounds[i].contains (p))
        {
            selectedPreset = (int) i;
            statusText.clear();
            applyVoicingCondition (processor, (int) i);
            repaint();
            return;
        }

    if (layoutFor (getLocalBounds().toFloat()).graph.contains (p))
    {
        dragEditsWheels = true;
        adjustWheelAtPoint (p, e.mods);
    }
}

// The wheel and the modifiers are taken anew from each event, so one sweep across the graph can
// shape many wheels, and pressing Shift or Alt midway switches what is edited.
void QvLuthierCalibrationDeckComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragEditsWheels)
        return;

    const auto graph = layoutFor (getLocalBounds().toFloat()).graph;
    if (e.position.y >= graph.getY() - kDragMargin && e.position.y <= graph.getBottom() + kDragMargin)
        adjustWheelAtPoint (e.position, e.mods);
}

// The presses that make up a double-click have already edited the wheel through mouseDown; here
// its trim and both harmonic scales go back to neutral, whatever modifier is held.
void QvLuthierCalibrationDeckComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! layoutFor (getLocalBounds().toFloat()).graph.contains (e.position))
        return;

    const int wheel = wheelAtX (e.position.x);
    hoveredWheel = wheel;
    selectedPreset = -1;
    statusText.clear();
    processor.engine.setWheelUserTrimDb (wheel, 0.0f);
    processor.engine.setWheelUserHarmonicScales (wheel, 1.0f, 1.0f);
    repaint();
}

void QvLuthierCalibrationDeckComponent::adjustWheelAtPoint (juce::Point<float> p, juce::ModifierKeys mods)
{
    const int wheel = wheelAtX (p.x);
    hoveredWheel = wheel;
    selectedPreset = -1;
    statusText.clear();

    const auto graph = layoutFor (getLocalBounds().toFloat()).graph;
    const float l = std::clamp ((p.y - graph.getY()) / std::max (graph.getHeight(), 1.0f), 0.0f, 1.0f);
    auto& engine = processor.engine;
    // Shift wins when Alt is held too. The setter takes both scales at once, so the one not being
    // edited is read back and passed on.
    if (mods.isShiftDown())
        engine.setWheelUserHarmonicScales (wheel, (1.0f - l) * kMaxDeckHarmonicScale, engine.getWheelUserH3Scale (wheel));
    else if (mods.isAltDown())
        engine.setWheelUserHarmonicScales (wheel, engine.getWheelUserH2Scale (wheel), (1.0f - l) * kMaxDeckHarmonicScale);
    else
        engine.setWheelUserTrimDb (wheel, kTopTrimDb - kTrimSpanDb * l);
    repaint();
}

void QvLuthierCalibrationDeckComponent::openLoadDialog()
{
    // Kept in a member because the dialog works on it by reference and may answer after this
    // method has returned. The SafePointer lets that answer be dropped if the deck has been
    // deleted by then.
    fileChooser = CalibrationFileDialogs::makeLoadChooser();
    juce::Component::SafePointer<QvLuthierCalibrationDeckComponent> deck (this);
    dialogs.runChooser (*fileChooser, CalibrationFileDialogs::kLoadFlags,
                        [deck] (const juce::File& result)
                        {
                            if (deck != nullptr)
                                deck->finishLoad (result);
                        });
}

void QvLuthierCalibrationDeckComponent::finishLoad (const juce::File& file)
{
    // A result that names no existing file, such as an empty File, leaves the previous status in
    // place.
    if (! file.existsAsFile())
        return;

    juce::String message;
    const bool loaded = processor.loadWheelCalibrationFromFile (file, message);
    if (loaded)
        selectedPreset = processor.engine.luthierVoicingPreset;
    statusText = CalibrationFileDialogs::loadStatus (loaded, message, file);
    repaint();
}

void QvLuthierCalibrationDeckComponent::openSaveDialog()
{
    fileChooser = CalibrationFileDialogs::makeSaveChooser();
    CalibrationFileDialogs::runSaveDialog (dialogs, *fileChooser, *this, [this] (const juce::File& target) { finishSave (target); });
}

void QvLuthierCalibrationDeckComponent::finishSave (const juce::File& file)
{
    statusText = CalibrationFileDialogs::saveStatus (processor.saveWheelCalibrationToFile (file), file);
    repaint();
}

juce::String QvLuthierCalibrationDeckComponent::infoLineText (int wheel) const
{
    const int w = juce::jlimit (0, kNumSlots - 1, wheel);
    const auto& engine = processor.engine;
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    const float trim = engine.getWheelUserTrimDb (w);

    // A load or save message takes the place of the wiring hint until a wheel edit or a preset
    // press empties statusText.
    juce::String tail = statusText;
    if (tail.isEmpty())
    {
        if (w < kFirstManualWheel)
            tail = "Bottom Pedal-Only Wire (Shift/Alt+Drag = H2/H3)";
        else if (w < kFirstManualOnlyWheel)
            tail = "Top Harness + Pedal Switch (Shift/Alt+Drag = H2/H3)";
        else
            tail = "Top Manual Harness Only (Shift/Alt+Drag = H2/H3)";
    }

    // What the wheel sounds at the tune in use, as every other readout of it shows.
    const double hz = engine.getTunedWheelFrequencyHz (w, engine.masterTuneHz.load (std::memory_order_relaxed));

    // Wheel w sounds MIDI note w + 24: wheel #1 is C1.
    return "Wheel #" + juce::String (w + 1) + "/91 (" + NewProjectAudioProcessor::getMidiNoteName (w + qrv::kLowestEngineNote) + ")  |  "
           + juce::String (hz, 2) + " Hz  |  Strip " + juce::String (engine.getWheelBakeliteStrip (w)) + dot
           + "Term #" + juce::String (engine.getWheelBakeliteTerminal (w)) + "/96  |  " + juce::String (engine.getWheelTeethCount (w)) + "T"
           + dot + juce::String (engine.getWheelFactoryMvRms (w), 1) + " mV  |  Trim: " + (trim >= 0.0f ? "+" : "") + juce::String (trim, 1)
           + " dB  |  H2: " + juce::String (engine.getWheelUserH2Scale (w), 2) + "x" + dot + "H3: "
           + juce::String (engine.getWheelUserH3Scale (w), 2) + "x  |  " + tail;
}

void QvLuthierCalibrationDeckComponent::paint (juce::Graphics& g)
{
    const auto& engine = processor.engine;
    // Replaces whatever the mouse handlers stored, so the lit button follows the engine's preset
    // at each paint.
    selectedPreset = engine.luthierVoicingPreset;

    const auto bounds = getLocalBounds().toFloat();
    const auto layout = layoutFor (bounds);
    const auto& graph = layout.graph;
    const float s = layout.slotWidth;

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1a1410), 0.0f, bounds.getY(), juce::Colour (0xff0e0a07), 0.0f,
                                             bounds.getBottom(), false));
    g.fillRoundedRectangle (bounds, 7.0f);
    g.setColour (juce::Colour (0xffc8963e));
    g.drawRoundedRectangle (bounds.reduced (0.8f), 7.0f, 1.5f);

    g.setColour (juce::Colour (0xffffb347));
    g.setFont (ConsoleFonts::bold (11.2f));
    g.drawText ("LUTHIER 91-TWG CALIBRATION", layout.title, juce::Justification::centredLeft, true);

    // Stored for mouseDown, so that a press is matched to the buttons as they were last drawn.
    viewToggleBounds = layout.viewToggle;
    if (stripView)
        paintButton (g, viewToggleBounds, juce::Colour (0xff6b3610), juce::Colour (0xffffb84d), 1.2f, "VIEW: 4 BAKELITE STRIPS",
                     juce::Colour (0xfffff3d6), 9.4f);
    else
        paintButton (g, viewToggleBounds, juce::Colour (0xff20160e), juce::Colour (0xff8a6236), 1.2f, "VIEW: CHROMATIC (#1..#91)",
                     juce::Colour (0xfffff3d6), 9.4f);

    saveButtonBounds = layout.saveButton;
    loadButtonBounds = layout.loadButton;
    paintButton (g, loadButtonBounds, juce::Colour (0xff2d2013), juce::Colour (0xffd49b4b), 1.1f, "LOAD CAL", juce::Colour (0xffffefc8), 9.2f);
    paintButton (g, saveButtonBounds, juce::Colour (0xff2d2013), juce::Colour (0xffd49b4b), 1.1f, "SAVE CAL", juce::Colour (0xffffefc8), 9.2f);

    presetButtonBounds = layout.presetButtons;
    for (size_t i = 0; i < presetButtonBounds.size(); ++i)
    {
        const auto& r = presetButtonBounds[i];
        if ((int) i == selectedPreset)
        {
            paintButton (g, r, juce::Colour (0xff784614), juce::Colour (0xffe8a444), 1.3f, kPresetLabels[i], juce::Colour (0xfffff3d6), 9.5f);
            g.setColour (juce::Colour (0xffffb84d));
            g.fillEllipse (r.getX() + 5.0f, r.getCentreY() - 2.2f, 4.4f, 4.4f);
        }
        else
        {
            paintButton (g, r, juce::Colour (0xff261a11), juce::Colour (0xff6e4c2b), 1.0f, kPresetLabels[i], juce::Colour (0xffb5a38e), 9.5f);
        }
    }

    g.setColour (juce::Colour (0xff0c0906));
    g.fillRoundedRectangle (graph, 4.0f);

    // Generic because the two tables differ in length and thus in type. As last is inclusive, the
    // width needs the + 1: at 10 px a slot, { 12, 42 } starts 120 px in and is 310 px wide.
    auto paintBands = [&] (const auto& groups)
    {
        g.setFont (ConsoleFonts::bold (8.8f));
        for (const auto& group : groups)
        {
            const auto colour = opaque (group.rgb);
            const float x = graph.getX() + (float) group.first * s;
            const float width = (float) (group.last + 1 - group.first) * s;
            g.setColour (colour.withAlpha (0.1f));
            g.fillRect (x, graph.getY(), width, graph.getHeight());
            g.setColour (colour.withAlpha (0.35f));
            g.drawVerticalLine (juce::roundToInt (x + width), graph.getY(), graph.getBottom());
            g.setColour (colour.withAlpha (0.85f));
            g.drawText (group.label, juce::Rectangle<float> (x + 3.0f, graph.getY(), std::max (width - 6.0f, 0.0f), std::min (13.0f, graph.getHeight())),
                        juce::Justification::centredLeft, true);
        }
    };
    if (stripView)
        paintBands (kStripGroups);
    else
        paintBands (kChromaticGroups);

    g.setColour (juce::Colour (0xfff5e6c8).withAlpha ((juce::uint8) 0x66));
    g.drawHorizontalLine (juce::roundToInt (layout.zeroDbY), graph.getX(), graph.getRight());

    // Must agree with the mapping in wheelAtX, or the pointer would edit another wheel than the
    // one drawn beneath it.
    auto wheelInSlot = [this, &engine] (int slot) { return stripView ? engine.getWheelAtBakeliteTerminal (slot) : slot; };

    juce::Path factoryCurve;
    for (int j = 0; j < kNumSlots; ++j)
    {
        const float mv = engine.getWheelFactoryMvRms (wheelInSlot (j));
        // Raising the level to at least 1 mV keeps the logarithm finite, with about -20.4 dB as
        // the lowest result. 21 mV, twice the reference, gives about +6 dB.
        const float db = 20.0f * std::log10 (std::max (mv, 1.0f) / kFactoryReferenceMv);
        // The curve is squeezed to 0.55 of the trim scale, so it cannot be read against the bars:
        // +6 dB lies about 0.18 of the graph height above the zero line, where a trim of +6 dB
        // lies a third above it.
        const float y = layout.zeroDbY - db / kTrimSpanDb * graph.getHeight() * 0.55f;
        // Upper limit first: on a graph too short for the band both limits cross and the bottom wins.
        const float clamped = std::min (std::max (y, graph.getY() + 14.0f), graph.getBottom() - 4.0f);
        const float x = graph.getX() + ((float) j + 0.5f) * s;
        if (j == 0)
            factoryCurve.startNewSubPath (x, clamped);
        else
            factoryCurve.lineTo (x, clamped);
    }
    g.setColour (juce::Colour (0xffffd166).withAlpha ((juce::uint8) 0x88));
    g.strokePath (factoryCurve, juce::PathStrokeType (1.3f));

    for (int j = 0; j < kNumSlots; ++j)
    {
        const int v = wheelInSlot (j);
        const float x = graph.getX() + (float) j * s;
        const float yT = trimY (graph, engine.getWheelUserTrimDb (v));
        const float activity = engine.getWheelCurrentActivity (v);
        const bool hovered = v == hoveredWheel;
        const auto colour = wheelColour (v);

        if (activity > 0.005f)
        {
            // The square root lifts quiet wheels: activity 0.25 gives a glow of 0.475 and an alpha
            // of about 0.21. The alpha runs from a floor of 0.081, which is 0.18 * 0.45, to a
            // ceiling of 0.405.
            const float glow = std::sqrt (activity) * 0.95f;
            g.setColour (juce::Colour (0xffffb347).withAlpha (glow < 0.18f ? 0.081f : std::min (glow, 0.9f) * 0.45f));
            g.fillRect (x + 0.5f, graph.getY() + 14.0f, std::max (s - 1.0f, 2.0f), graph.getHeight() - 14.0f);
        }
        if (hovered)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
            g.fillRect (x, graph.getY(), s, graph.getHeight());
        }

        // The bar joins the zero line and the trim, so the smaller y of the two is its top. On a
        // graph 180 px high a trim of +3 dB gives a bar of 30 px; at 0 dB the minimum of 2 px
        // keeps it visible.
        const float barTop = std::min (layout.zeroDbY, yT);
        const float barHeight = std::max (std::abs (yT - layout.zeroDbY), 2.0f);
        g.setColour (colour.withAlpha (0.75f));
        g.fillRect (x + 0.22f * s, barTop, std::max (0.56f * s, 1.8f), barHeight);

        // Activity takes precedence over hovering, and hovering over the group colour. The
        // threshold is higher than the glow's, so a faint wheel can glow while its marker stays as
        // it was.
        g.setColour (activity > 0.01f ? juce::Colour (0xffffd27a) : (hovered ? juce::Colours::white : colour));
        g.fillRoundedRectangle (x + 0.8f, yT - 2.5f, std::max (s - 1.6f, 2.5f), 5.0f, 1.5f);
    }

    g.setColour (juce::Colour (0xff7c5532));
    g.drawRoundedRectangle (graph, 4.0f, 1.0f);

    g.setColour (juce::Colour (0xfff5e6c8));
    g.setFont (ConsoleFonts::bold (10.0f));
    g.drawText (infoLineText (hoveredWheel), layout.infoLine, juce::Justification::centredLeft, true);
}
