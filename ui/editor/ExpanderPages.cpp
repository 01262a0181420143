/*
 * Lays out and paints the three expander pages: drawbars, chorus with percussion and reverb, and
 * the rack with its drawers. Layout and painting are separate passes that derive their positions
 * from the same PageFrame, and share ChorusPageColumns and drawbarRow, so panels and controls line
 * up as long as both use the same offsets. Painting draws the panels and readouts; the controls
 * are child components that only get bounds here. Some controls appear on more than one page or
 * drawer and keep the bounds of the last layout, so a layout must follow each change of page or
 * drawer.
 */
#include "ui/editor/PluginEditor.h"

#include "ui/controls/ConsoleFonts.h"
#include "ui/editor/ExpanderGeometry.h"
#include "ui/editor/ExpanderTables.h"
#include "ui/editor/WalnutPanel.h"

#include <algorithm>
#include <cmath>

namespace
{
using Editor = NewProjectAudioProcessorEditor;

constexpr int kPanelInset = 8;  // from a panel's edge to its controls
constexpr int kDrawbarGap = 3;
constexpr int kPedalGap = 18;
constexpr int kUnitsPerRow = 11;  // nine bank drawbars and two pedals


// Page 1: the chorus/vibrato panel on the left, percussion above reverb on the right.
struct ChorusPageColumns
{
    int leftWidth, rightX, rightWidth, percussionHeight;

    explicit ChorusPageColumns (const PageFrame& f)
    {
        // For a width of 1000 the left panel is 479 wide, the gap 10, and the right panel starts
        // at 505 and is 479 wide, ending at 984, which is 16 from the edge.
        leftWidth = std::min (f.W - 32, (f.W - 42) / 2);
        // The gap takes at most what the left panel leaves, so rightWidth cannot become negative
        // in a very narrow window.
        const int gap = std::min (f.W - 32 - leftWidth, 10);
        rightX = 16 + leftWidth + gap;
        rightWidth = f.W - 32 - leftWidth - gap;
        percussionHeight = std::min (f.height, 214);
    }
};

const Editor::DrawbarBank& shownBank (const Editor& e)
{
    // The order is the meaning of expanderBank: 0 upper B, 1 lower B, 2 upper A#, 3 lower A#. The
    // bank buttons and panel titles use the same index, so a reordering here must be made there
    // too.
    const Editor::DrawbarBank* banks[] { &e.upperBDrawbars, &e.lowerBDrawbars, &e.upperASharpDrawbars, &e.lowerASharpDrawbars };
    return *banks[juce::jlimit (0, ExpanderTables::kNumBanks - 1, e.expanderBank)];
}

// The eleven-unit row of page 0: nine bank drawbars, a gap, the two pedals.
struct DrawbarRow
{
    std::array<juce::Range<int>, 9> bank;
    std::array<juce::Range<int>, 2> pedals;
};

DrawbarRow drawbarRow (int W)
{
    // The room between x = 280 and 10 inside the panel's right edge. A width of 1000 gives 694,
    // and a unit of (694 - 18) / 11 = 61.45.
    const int v = std::max (W - 32 - PageFrame::leftColumnWidth (W) - 8 - 20, 0);
    const float unit = (float) (v - kPedalGap) / (float) kUnitsPerRow;
    DrawbarRow row;
    float cursor = 280.0f;
    int left = 280;
    for (auto& span : row.bank)
    {
        // The exact position is accumulated and only the edges are rounded, so rounding errors do
        // not add up along the row. With a unit of 61.45 the first edges are 341 and 403, giving
        // the spans 280 to 338 and 341 to 400.
        cursor += unit;
        const int right = (int) std::lround (cursor);
        // When the row has no room the unit is negative; the max then yields an empty span instead
        // of a reversed one.
        span = { left, std::max (left, right - kDrawbarGap) };
        left = right;
    }
    for (size_t k = 0; k < row.pedals.size(); ++k)
    {
        // Each pedal is computed from where the bank ended, plus the gap. At a width of 1000 they
        // span 851 to 910 and 913 to 971.
        const int from = (int) std::lround (cursor + (float) kPedalGap + unit * (float) k);
        const int to = (int) std::lround (cursor + (float) kPedalGap + unit * (float) (k + 1));
        row.pedals[k] = { from, std::max (from, to - kDrawbarGap) };
    }
    return row;
}

void paintTitledPanel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title, const juce::String& subtitle)
{
    const auto r = area.toFloat();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff181412), r.getX(), r.getY(), juce::Colour (0xff0d0b0a), r.getX(),
                                             r.getBottom(), false));
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (juce::Colour (0xff6e4b2a));
    g.drawRoundedRectangle (r, 6.0f, 1.2f);

    const juce::Rectangle<float> band (r.getX() + 2.0f, r.getY() + 2.0f, std::max (r.getWidth() - 4.0f, 0.0f), 20.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2b1c11), band.getX(), band.getY(), juce::Colour (0xff1a110a), band.getX(),
                                             band.getBottom(), false));
    g.fillRoundedRectangle (band, 4.0f);

    // The box ends 10 from both panel edges. Title and subtitle share it, aligned to opposite
    // sides, and each is shortened with an ellipsis only against the full box, not against the
    // other.
    const juce::Rectangle<float> textBox (r.getX() + 10.0f, r.getY() + 2.0f, std::max (band.getWidth() - 16.0f, 0.0f), 20.0f);
    g.setFont (ConsoleFonts::bold (11.6f));
    g.setColour (juce::Colour (0xffffb84d));
    g.drawText (title, textBox, juce::Justification::centredLeft, true);
    if (subtitle.isNotEmpty())
    {
        g.setFont (ConsoleFonts::bold (11.2f));
        g.setColour (juce::Colour (0xfff5e6c8));
        g.drawText (subtitle, textBox, juce::Justification::centredRight, true);
    }
}

void paintDrawbarReadout (juce::Graphics& g, const PhysicalDrawbarComponent* drawbar, float top, bool pedal)
{
    // The readout takes its x and width from the drawbar's own bounds, so layoutDrawbarPage must
    // have placed it first. Drawbars squeezed to no width get no readout.
    if (drawbar == nullptr || drawbar->getWidth() <= 0 || drawbar->getHeight() <= 0)
        return;
    const juce::Rectangle<float> box ((float) drawbar->getX() + 2.5f, top + 22.0f, (float) drawbar->getWidth() - 5.0f, 31.0f);
    g.setColour (juce::Colour (0xff120c08));
    g.fillRoundedRectangle (box, 3.5f);
    g.setColour (juce::Colour (pedal ? 0xffb86b35 : 0xff8a5b32));
    g.drawRoundedRectangle (box, 3.5f, 0.9f);

    g.setFont (ConsoleFonts::bold (9.0f));
    g.setColour (juce::Colour (0xffc8b090));
    g.drawText (drawbar->label, juce::Rectangle<float> (box.getX(), box.getY() + 1.0f, box.getWidth(), 11.0f), juce::Justification::centred,
                false);

    // Clamped so that an out-of-range step is shown as the nearest valid one. Step 0 is drawn in a
    // dim colour to set it apart from drawbars that sound.
    const int step = juce::jlimit (0, qrv::kMaxDrawbarStep, drawbar->getCurrentStep());
    g.setFont (ConsoleFonts::courierNew (16.0f));
    g.setColour (juce::Colour (step == 0 ? 0xff6e5a44 : 0xffffb84d));
    g.drawText (juce::String (step), juce::Rectangle<float> (box.getX(), box.getY() + 11.0f, box.getWidth(), 19.0f),
                juce::Justification::centred, false);
}

void paintFrame (juce::Graphics& g, const Editor& e, const PageFrame& f)
{
    const auto W = (float) f.W;
    // The background comes first, since it covers the whole editor; the side panels, header and
    // page are drawn over it.
    g.fillAll (juce::Colour (0xff0a0705));
    paintWalnutPanel (g, { 2.0f, 2.0f, 14.0f, (float) f.H - 4.0f }, true);
    paintWalnutPanel (g, { W - 16.0f, 2.0f, 14.0f, (float) f.H - 4.0f }, true);

    const juce::Rectangle<float> header (16.0f, 4.0f, W - 32.0f, (float) f.header);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff261910), header.getX(), header.getY(), juce::Colour (0xff120c08),
                                             header.getX(), header.getBottom(), false));
    g.fillRoundedRectangle (header, 5.0f);
    g.setColour (juce::Colour (0xff8a5b32));
    g.drawRoundedRectangle (header, 5.0f, 1.2f);

    // The lamp is painted, not a component. Its surround spans W - 42 to W - 22, inside the space
    // that layoutHeader keeps free at the right. The integer division of the header height matches
    // the one in refreshMidiLamp.
    const juce::Rectangle<float> lamp (W - 40.0f, 4.0f + (float) (f.header / 2) - 8.0f, 16.0f, 16.0f);
    const auto surround = lamp.withSizeKeepingCentre (20.0f, 20.0f);
    g.setColour (juce::Colour (0xff090b09));
    g.fillEllipse (surround);
    const bool learning = e.audioProcessor.midiLearn.learnPendingIndex.load() >= 0;
    // A pending MIDI learn takes precedence over the activity flash.
    g.setColour (juce::Colour (learning ? 0xffff901f : e.midiLedTicks >= 1 ? 0xff39ff14 : 0xff243324));
    g.fillEllipse (lamp);
    g.setColour (juce::Colour (0xff7c5532));
    g.drawEllipse (surround, 1.0f);
}

void paintDrawbarPage (juce::Graphics& g, const Editor& e, const PageFrame& f)
{
    const int t = f.top, h = f.height;
    const auto W = (float) f.W;
    auto& p = e.audioProcessor;
    const int Lc = PageFrame::leftColumnWidth (f.W);
    // At most 196 high, which leaves a gap of 6 above the rotary panel at t + 202.
    // layoutDrawbarPage uses the same 196 to fit the gain slider.
    paintTitledPanel (g, { 16, t, Lc, std::min (h, 196) }, "MANUAL & SWELL", ExpanderTables::isLowerBank (e.expanderBank) ? "LOWER" : "UPPER");
    // One decimal, as in the text refreshRotaryReadout compares, so the panel is repainted when
    // these digits change.
    const juce::String rotarySubtitle = p.isRotaryEnabled() ? juce::String (p.cabinet.hornSpeedHz, 1) + " / "
                                                                  + juce::String (p.cabinet.drumSpeedHz, 1) + " Hz"
                                                            : juce::String ("BYPASS");
    paintTitledPanel (g, f.rotaryPanel(), p.kestroTributeMode.load() ? "ROTARY RC-3" : "ROTARY RC-1", rotarySubtitle);

    // Starts 8 right of a full left column: 16 + 246 + 8 = 270, ending 16 from the window's edge.
    const juce::Rectangle<float> panel (270.0f, (float) t, W - 286.0f, (float) h);
    g.setColour (juce::Colour (0xff0e0f12));
    g.fillRoundedRectangle (panel, 6.0f);
    g.setColour (juce::Colour (0xff7c5532));
    g.drawRoundedRectangle (panel, 6.0f, 1.4f);
    paintWalnutPanel (g, { 272.0f, (float) t + 2.0f, std::max (W - 290.0f, 0.0f), 58.0f }, false);

    g.setFont (ConsoleFonts::bold (12.2f));
    g.setColour (juce::Colour (0xffffdfb0));
    g.drawText (ExpanderTables::kManualTitles[(size_t) juce::jlimit (0, ExpanderTables::kNumBanks - 1, e.expanderBank)],
                juce::Rectangle<float> (284.0f, (float) t + 5.0f, W - 430.0f, 18.0f), juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xffffb84d));
    g.drawText ("PEDALS", juce::Rectangle<float> (W - 152.0f, (float) t + 5.0f, 124.0f, 18.0f), juce::Justification::centred, true);

    for (const auto& drawbar : shownBank (e))
        paintDrawbarReadout (g, drawbar.get(), (float) t + 2.0f, false);
    for (const auto& pedal : e.pedalDrawbars)
        paintDrawbarReadout (g, pedal.get(), (float) t + 2.0f, true);

    // Computed by the same function as the drawbars' bounds, so the divider stays midway between
    // the last bank drawbar and the first pedal. At a width of 1000 that is (830 + 851) / 2 =
    // 840.5.
    const auto row = drawbarRow (f.W);
    const float dividerX = 0.5f * (float) (row.bank.back().getEnd() + row.pedals.front().getStart());
    g.setColour (juce::Colour (0xff7c5532));
    g.drawLine (dividerX, (float) t + 6.0f, dividerX, (float) (t + h) - 6.0f);
}

void paintChorusPage (juce::Graphics& g, const Editor& e, const PageFrame& f)
{
    const int t = f.top, h = f.height;
    const ChorusPageColumns c (f);
    // Clamped because the mode is used as an index into the name table.
    const int mode = juce::jlimit (0, (int) ExpanderTables::kVibratoModeNames.size() - 1, e.audioProcessor.getVibratoModeIndex());
    paintTitledPanel (g, { 16, t, c.leftWidth, h }, "CHORUS / VIBRATO & PRESETS (C..B)", ExpanderTables::kVibratoModeNames[(size_t) mode]);
    paintTitledPanel (g, { c.rightX, t, c.rightWidth, c.percussionHeight }, "HARMONIC PERCUSSION (4 ROCKERS)", "Q-91 RAIL");
    paintTitledPanel (g, { c.rightX, t + c.percussionHeight + 6, c.rightWidth, h - c.percussionHeight - 6 },
                      "RV-1D SPRING REVERB & TP-91 DRIVE", "TANK & TUBE");
}

void paintRackPage (juce::Graphics& g, const Editor& e, const PageFrame& f)
{
    const int t = f.top, h = f.height, W = f.W;
    paintTitledPanel (g, { 16, t, W - 32, std::min (h, 84) }, "RACK VIEW & MIDI HARDWARE CONFIGURATION",
                      e.detectedMidiDeviceName.isEmpty() ? juce::String ("MIDI READY") : "MIDI: " + e.detectedMidiDeviceName);

    // Starts 8 below the hardware panel, which is at most 84 high. The deck and luthier drawers
    // fill this area with one panel and return; the others split it into three.
    const juce::Rectangle<int> drawerPanel (16, t + 92, W - 32, h - 92);
    if (e.rackDrawer == ExpanderTables::kDeckDrawer)
    {
        paintTitledPanel (g, drawerPanel, "OPEN-LID 3D ELECTROMECHANICAL X-RAY (LIVE 60 FPS)", "ORBIT, TILT & INTERACT LIVE");
        return;
    }
    if (e.rackDrawer == ExpanderTables::kLuthierDrawer)
    {
        paintTitledPanel (g, drawerPanel, "91-TONEWHEEL LUTHIER CALIBRATION DECK (.QRVCAL)", "TOUCH & DRAG ANY WHEEL #1..#91");
        return;
    }

    struct Title
    {
        const char* title;
        const char* subtitle;
    };
    const bool tribute = e.audioProcessor.kestroTributeMode.load();
    const std::array<Title, 3> expertTitles { { { "1. PALINEY #7 CLICK & TUNING", "9-CONTACT" },
                                                { "2. LEAKAGE & SWELL CURVE", "91-TWG" },
                                                { "3. PERCUSSION VOICING", "TP-91 / T4" } } };
    const std::array<Title, 3> studioTitles { { { "1. TP-91 TUBE PREAMP", "6AU6 / 12AX7" },
                                                { "2. RV-1D SPRING REVERB", "TYPE-4 TANK" },
                                                { tribute ? "3. ROTARY RC-3 CABINET" : "3. ROTARY RC-1 CABINET", "6550 TUBE AMP" } } };
    // Any drawer that is not the expert one gets the studio titles here, so a new drawer needs its
    // own case before this point.
    const auto& titles = e.rackDrawer == ExpanderTables::kExpertDrawer ? expertTitles : studioTitles;
    // Three panels with gaps of 8 between margins of 16. At a width of 1000 each is 317 wide, at x
    // = 16, 341 and 666. layoutRackPage repeats this division for its columns.
    const int panelWidth = (W - 48) / 3;
    for (int k = 0; k < 3; ++k)
        paintTitledPanel (g, { 16 + k * (panelWidth + 8), t + 92, panelWidth, h - 92 }, titles[(size_t) k].title,
                          titles[(size_t) k].subtitle);
}

// A label at the left of a row and its slider in the rest of the row.
void placeKnobRow (juce::Label& label, juce::Slider& slider, juce::Rectangle<int> row, int labelWidth)
{
    // The row is a copy, so cutting the label off it leaves the caller's rectangle alone. In a row
    // narrower than labelWidth the label takes it all and the slider gets no width.
    label.setBounds (row.removeFromLeft (labelWidth));
    slider.setBounds (row);
}

struct KnobRecord
{
    // The pointers do not own the controls; the editor does, and a record lives only for the
    // placing call.
    juce::Label* label;
    juce::Slider* slider;
};

// Rows of equal height separated by 8, from the top of area.
void placeKnobRows (std::initializer_list<KnobRecord> records, juce::Rectangle<int> area, int rowHeight, int labelWidth)
{
    for (const auto& record : records)
    {
        // A negative height would make removeFromTop enlarge the area, hence the max. Callers pass
        // a height that already allows for the gaps: (room - 8 * (rows - 1)) / rows.
        placeKnobRow (*record.label, *record.slider, area.removeFromTop (std::max (rowHeight, 0)), labelWidth);
        area.removeFromTop (8);
    }
}

// Program keys from the left, panic and the panel key from the right, the pages between.
void layoutHeader (Editor& e, const PageFrame& f)
{
    // Each control is cut from the remaining row, so the order of the cuts is the order on screen,
    // and a changed width moves everything cut after it on the same side.
    juce::Rectangle<int> row (22, 9, std::max (f.W - 44, 0), std::max (f.header - 10, 0));
    e.expanderButton.setBounds (row.removeFromLeft (84));
    row.removeFromLeft (6);
    e.prevProgramButton.setBounds (row.removeFromLeft (36));
    row.removeFromLeft (3);
    e.programCombo.setBounds (row.removeFromLeft (168));
    row.removeFromLeft (3);
    e.nextProgramButton.setBounds (row.removeFromLeft (36));
    row.removeFromLeft (8);

    row.removeFromRight (28);  // the MIDI lamp
    e.panicButton.setBounds (row.removeFromRight (64));
    row.removeFromRight (6);
    // Room is reserved only while the button is visible, so a change of its visibility needs a new
    // layout for the other keys to close up.
    if (e.fullScreenButton.isVisible())
    {
        e.fullScreenButton.setBounds (row.removeFromRight (52));
        row.removeFromRight (6);
    }
    e.audioMidiButton.setBounds (row.removeFromRight (98));
    row.removeFromRight (8);

    // The 12 is two gaps of 6 between three pages. With a width of 1000 and the full-screen button
    // shown, 350 is left and each page gets 112.
    const int pageWidth = std::max ((row.getWidth() - 12) / 3, 0);
    for (size_t i = 0; i < e.pageButtons.size(); ++i)
    {
        // The last page takes the whole remainder, here 114, so the division leaves no stray
        // pixels at the end of the row.
        e.pageButtons[i].setBounds (i + 1 < e.pageButtons.size() ? row.removeFromLeft (pageWidth) : row);
        row.removeFromLeft (6);
    }
}

void layoutDrawbarPage (Editor& e, const PageFrame& f)
{
    const int t = f.top, h = f.height;
    // The width inside the panel's insets: 246 - 16 = 230, so controls run from x = 24 to 254.
    const int c = PageFrame::leftColumnWidth (f.W) - 16;
    const int x0 = 16 + kPanelInset;

    // Two by two buttons with gaps of 4. The right one is given c minus the rest, so an odd pixel
    // ends up there and the outer edges stay flush.
    const int bankWidth = (c - 4) / 2;
    for (int i = 0; i < (int) e.bankButtons.size(); ++i)
    {
        const int y = t + (i < 2 ? 28 : 70);
        const bool right = (i % 2) == 1;
        e.bankButtons[(size_t) i].setBounds (right ? x0 + bankWidth + 4 : x0, y, right ? c - bankWidth - 4 : bankWidth, 38);
    }
    e.splitButton.setBounds (x0, t + 114, c - 104, 34);
    // With x0 = 24, the split key ends at 150, and the octave keys cover 154 to 202 and 206 to
    // 254, the inner right edge.
    e.octaveDownButton.setBounds (c - 76, t + 114, 48, 34);
    e.octaveUpButton.setBounds (c - 24, t + 114, 48, 34);
    // What is left of the manual panel below the buttons: 196 - 8 - 152 = 36 at full height, and
    // nothing in a short window.
    const int swellHeight = std::max (std::min (h, 196) - kPanelInset - 152, 0);
    e.masterGainLabel.setBounds (x0, t + 152, 46, swellHeight);
    e.masterGainSlider.setBounds (70, t + 152, c - 46, swellHeight);

    const int rotaryBottom = t + h - kPanelInset;
    // The speed buttons get their height first, up to 44, and the half-moon switch takes the rest
    // of the rotary panel. In a low window the switch is thus the first to shrink to nothing.
    const int speedHeight = std::clamp (rotaryBottom - (t + 230), 0, 44);
    const int speedWidth = (c - 8) / 3;
    for (int s = 0; s < (int) e.rotarySpeedButtons.size(); ++s)
        e.rotarySpeedButtons[(size_t) s].setBounds (x0 + s * (speedWidth + 4), t + 230, speedWidth, speedHeight);
    const int switchTop = t + 230 + speedHeight + 8;
    e.halfMoonSwitch->setBounds (30, switchTop, c - 12, std::max (rotaryBottom - switchTop - 4, 0));

    // Only the shown bank is placed, so switching banks needs a new layout. Its drawbars and the
    // pedals must already have been created.
    const auto& bank = shownBank (e);
    const auto row = drawbarRow (f.W);
    // From t + 64, below the readout strip, down to 6 above the bottom of the content.
    const int drawbarHeight = std::max (h - 70, 0);
    for (size_t i = 0; i < bank.size(); ++i)
        bank[i]->setBounds (row.bank[i].getStart(), t + 64, row.bank[i].getLength(), drawbarHeight);
    for (size_t k = 0; k < e.pedalDrawbars.size(); ++k)
        e.pedalDrawbars[k]->setBounds (row.pedals[k].getStart(), t + 64, row.pedals[k].getLength(), drawbarHeight);
}

void layoutChorusPage (Editor& e, const PageFrame& f)
{
    const int t = f.top, h = f.height;
    const ChorusPageColumns columns (f);
    // For a width of 1000, inner is 459 and leftInner 485, which is 10 inside the panel's right
    // edge at 495.
    const int inner = std::max (columns.leftWidth - 20, 0);  // e: the left panel's control width
    const int leftInner = 26 + inner;                        // right edge of the left panel's controls
    const int B = h - 12;
    const int bottom = t + h - kPanelInset;

    // The inner max keeps the result from going below 0 after the 4 is taken off. At full height
    // the rockers are 164 high, and they shrink once B falls below 192.
    const int r = std::max (std::min (B - 24, 168), 4) - 4;
    e.vibratoSwellRocker->setBounds (28, t + 32, 78, r);
    e.vibratoGreatRocker->setBounds (118, t + 32, 78, r);

    // Must not be negative, because it is the upper limit of the clamp below, and std::clamp
    // requires that limit to be no lower than 0.
    const int knobSide = std::max (std::min (B, 164), 0);
    const int knobRoom = std::clamp (leftInner - 208, 0, knobSide);
    // The knob stays square at knobSide even when the room is narrower; it is then centred on the
    // room and reaches past both its sides.
    e.vibratoKnob->setBounds (juce::Rectangle<int> (208, t + 30, knobRoom, 168).withSizeKeepingCentre (knobSide, knobSide));
    // The reverb column starts after the room actually granted to the knob and takes the rest: at
    // a width of 1000 it starts at 380 and is 105 wide.
    const int reverbX = 208 + knobRoom + 8;
    const int reverbWidth = std::max (leftInner - reverbX, 0);
    const int reverbHeight = std::max (std::min (B, 96), 0);
    e.consoleReverbKnob->setBounds (reverbX, t + 30, reverbWidth, reverbHeight);
    e.tributeButton.setBounds (reverbX, t + 30 + reverbHeight + 6, reverbWidth, std::min (168 - 96 - 6, 48));

    const int modeTop = t + 206;
    const int modeHeight = std::clamp (bottom - modeTop, 0, 44);
    // Six columns with five gaps of 4, used by the mode buttons and both lines of preset keys, so
    // they line up. An inner width of 459 gives columns of 73 at a pitch of 77.
    const int column = std::max ((inner - 20) / 6, 0);
    for (int m = 0; m < (int) e.vibratoModeButtons.size(); ++m)
        e.vibratoModeButtons[(size_t) m].setBounds (26 + m * (column + 4), modeTop, column, modeHeight);

    const int keysTop = modeTop + modeHeight + 8;
    const int keysRoom = std::max (bottom - keysTop, 0);
    // Two lines with a gap of 4 share the remaining height; the lower one takes the odd pixel. A
    // room of 269 gives 132 and 133.
    const int upperRow = std::max ((keysRoom - 4) / 2, 0);
    const int lowerRow = std::max (keysRoom - upperRow - 4, 0);
    for (int k = 0; k < (int) e.presetKeyButtons.size(); ++k)
    {
        // Keys 0 to 5 are on the upper line and the rest on the lower. Key 7 is in column 7 % 6 =
        // 1, at x = 103.
        const bool lowerLine = k >= 6;
        e.presetKeyButtons[(size_t) k].setBounds (26 + (k % 6) * (column + 4), lowerLine ? keysTop + upperRow + 4 : keysTop, column,
                                                  lowerLine ? lowerRow : upperRow);
    }

    const int rx = columns.rightX;
    const int innerWidth = std::max (columns.rightWidth - 20, 0);  // Rw'
    // Four columns with three gaps of 10. An inner width of 459 gives columns of 107, and rockers
    // of 103 after 2 is left free on each side.
    const int percColumn = std::max ((innerWidth - 30) / 4, 0);
    // The array order is the order on screen, from left to right.
    QvRockerTabletComponent* percRockers[] { e.percPowerRocker.get(), e.percVolumeRocker.get(), e.percDecayRocker.get(),
                                             e.percHarmRocker.get() };
    for (int k = 0; k < 4; ++k)
        percRockers[k]->setBounds (rx + 12 + k * (percColumn + 10) + 2, t + 32, std::max (percColumn - 4, 0),
                                   std::clamp (columns.percussionHeight - 40, 0, 174));

    // Repeats the panel position from paintChorusPage, 6 below percussion; the two must change
    // together.
    const int reverbTop = t + columns.percussionHeight + 6;
    const int reverbPanelHeight = h - columns.percussionHeight - 6;
    const int innerTop = reverbTop + 24;  // 2 below the title band
    const int innerHeight = std::max (reverbPanelHeight - 24 - kPanelInset, 0);
    const int tankX = rx + 12;
    e.springTankRocker->setBounds (tankX, innerTop, std::max (std::min (innerWidth, 76) - 4, 0), std::max (innerHeight - 4, 0));
    // The rows start 84 right of the tank rocker's left edge, which leaves 12 beside its full
    // width of 72.
    const int rowsX = tankX + 84;
    const int rowsWidth = std::max (rx + columns.rightWidth - 12 - rowsX, 0);
    const int rowHeight = std::max ((innerHeight - 8) / 3, 0);
    // Three rows with two gaps of 4, hence the - 8 in rowHeight. An inner height of 282 gives rows
    // of 91.
    auto rowAt = [&] (int n) { return juce::Rectangle<int> (rowsX, innerTop + n * (rowHeight + 4), rowsWidth, rowHeight); };
    placeKnobRow (e.reverbMixLabel, e.reverbMixSlider, rowAt (0), 58);
    placeKnobRow (e.reverbDecayLabel, e.reverbDecaySlider, rowAt (1), 58);
    placeKnobRow (e.driveLabel, e.driveSlider, rowAt (2), 68);
}

// A rack tablet centred in the top band of a column; the rows below it get the rest.
juce::Rectangle<int> placeRackTablet (juce::Rectangle<int> column, QvRockerTabletComponent& tablet)
{
    // The tablet keeps its size of 92 by 136 even if the band is smaller, and is then centred over
    // it. A column 398 high gives a band of 148 and, after the gap, 242 for the rows.
    tablet.setBounds (column.removeFromTop (std::min (column.getHeight(), 148)).withSizeKeepingCentre (92, 136));
    column.removeFromTop (8);
    return column;
}

void layoutRackPage (Editor& e, const PageFrame& f)
{
    const int t = f.top, h = f.height, W = f.W;
    {
        // The fixed-width buttons are cut from the right and the drawer buttons from the left.
        juce::Rectangle<int> row (26, t + 28, std::max (W - 52, 0), 50);
        e.initButton.setBounds (row.removeFromRight (44));
        row.removeFromRight (4);
        e.testToneButton.setBounds (row.removeFromRight (50));
        row.removeFromRight (4);
        e.foldbackButton.setBounds (row.removeFromRight (64));
        row.removeFromRight (4);
        e.splitButton.setBounds (row.removeFromRight (52));
        row.removeFromRight (4);
        e.splitCombo.setBounds (row.removeFromRight (94));
        row.removeFromRight (4);
        for (size_t i = 0; i < e.rackDrawerButtons.size(); ++i)
        {
            e.rackDrawerButtons[i].setBounds (row.removeFromLeft (152));
            row.removeFromLeft (i + 1 < e.rackDrawerButtons.size() ? 5 : 8);
        }
        // The combo box gets whatever remains, so it is the first to shrink when the window
        // narrows, down to no width.
        e.midiProfileCombo.setBounds (row);
    }

    const juce::Rectangle<int> controlArea (24, t + 122, std::max (W - 48, 0), std::max (h - 130, 0));
    // The open-lid deck can be absent, and there is then nothing to place in its drawer.
    if (e.rackDrawer == ExpanderTables::kDeckDrawer && e.openLidDeck != nullptr)
        e.openLidDeck->setBounds (controlArea);
    if (e.rackDrawer == ExpanderTables::kLuthierDrawer)
        e.luthierDeck->setBounds (controlArea);

    // The slider drawers: three columns 12 inside the three panels.
    const int pitch = (W - 48) / 3 + 8;
    // Each panel's width less 12 on both sides: 317 - 24 = 293 at a width of 1000, in columns
    // starting at 28, 353 and 678.
    const int usable = std::max ((W - 48) / 3 - 24, 0);
    const int room = std::max (h - 136, 0);
    auto column = [&] (int k) { return juce::Rectangle<int> (28 + k * pitch, t + 126, usable, room); };

    if (e.rackDrawer == ExpanderTables::kExpertDrawer)
    {
        // Six rows have five gaps of 8, hence 40. A room of 398 gives rows of 59; a room below 40
        // can give a negative height, which placeKnobRows turns into 0.
        const int rowHeight = (room - 40) / 6;
        placeKnobRows ({ { &e.keyClickLabel, &e.keyClickSlider }, { &e.clickColorLabel, &e.clickColorSlider },
                         { &e.clickScrubLabel, &e.clickScrubSlider }, { &e.clickReleaseLabel, &e.clickReleaseSlider },
                         { &e.velToClickLabel, &e.velToClickSlider }, { &e.masterTuneLabel, &e.masterTuneSlider } },
                       column (0), rowHeight, 64);
        placeKnobRows ({ { &e.leakageLabel, &e.leakageSlider }, { &e.leakToneLabel, &e.leakToneSlider },
                         { &e.leakFloorLabel, &e.leakFloorSlider }, { &e.leakSpreadLabel, &e.leakSpreadSlider },
                         { &e.swellMinLabel, &e.swellMinSlider }, { &e.swellCurveLabel, &e.swellCurveSlider } },
                       column (1), rowHeight, 64);

        auto third = column (2);
        // The two rockers share a band of up to 110, followed by a gap of 8, and the three rows
        // divide what is left. For a room of 398 that is 280, or 88 a row.
        auto band = third.removeFromTop (std::max (std::min (room, 118) - 8, 0));
        third.removeFromTop (8);
        e.noDropModRocker->setBounds (band.removeFromLeft (std::max ((band.getWidth() - 8) / 2, 0)));
        band.removeFromLeft (8);
        e.keepOneFootDrawbarRocker->setBounds (band);
        placeKnobRows ({ { &e.percNormVolLabel, &e.percNormVolSlider }, { &e.percSoftVolLabel, &e.percSoftVolSlider },
                         { &e.percCutoffLabel, &e.percCutoffSlider } },
                       third, (third.getHeight() - 16) / 3, 68);
    }
    else if (e.rackDrawer == ExpanderTables::kStudioRackDrawer)
    {
        // The sliders for drive, reverb, key click and leakage, and the spring tank rocker, are
        // the same components used by the chorus page or the expert drawer, so these bounds
        // replace the ones given there.
        placeKnobRows ({ { &e.driveLabel, &e.driveSlider }, { &e.warmthLabel, &e.warmthSlider }, { &e.keyClickLabel, &e.keyClickSlider },
                         { &e.leakageLabel, &e.leakageSlider } },
                       column (0), (room - 24) / 4, 72);
        const auto reverbRows = placeRackTablet (column (1), *e.springTankRocker);
        placeKnobRows ({ { &e.reverbMixLabel, &e.reverbMixSlider }, { &e.reverbDecayLabel, &e.reverbDecaySlider } }, reverbRows,
                       (reverbRows.getHeight() - 8) / 2, 56);
        const auto rotaryRows = placeRackTablet (column (2), *e.rotaryRc1Rocker);
        placeKnobRows ({ { &e.rotaryDriveLabel, &e.rotaryDriveSlider }, { &e.rotarySpreadLabel, &e.rotarySpreadSlider } }, rotaryRows,
                       (rotaryRows.getHeight() - 8) / 2, 66);
    }
}
} // namespace

void NewProjectAudioProcessorEditor::paintExpanderMode (juce::Graphics& g)
{
    // Built from the current size on each paint, as in resizedExpanderMode, so both passes work
    // with the same frame without storing it.
    const PageFrame f (getWidth(), getHeight());
    paintFrame (g, *this, f);
    if (expanderPage == 0)
        paintDrawbarPage (g, *this, f);
    else if (expanderPage == 1)
        paintChorusPage (g, *this, f);
    else
        paintRackPage (g, *this, f);
}

void NewProjectAudioProcessorEditor::resizedExpanderMode()
{
    // Only the current page is laid out. The header comes first and is the same for all pages; any
    // page index other than 0 or 1 is treated as the rack, as in paintExpanderMode.
    const PageFrame f (getWidth(), getHeight());
    layoutHeader (*this, f);
    if (expanderPage == 0)
        layoutDrawbarPage (*this, f);
    else if (expanderPage == 1)
        layoutChorusPage (*this, f);
    else
        layoutRackPage (*this, f);
}
