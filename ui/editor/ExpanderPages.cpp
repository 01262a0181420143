#include "ui/editor/PluginEditor.h"

#include "ui/controls/ConsoleFonts.h"
#include "ui/editor/ExpanderTables.h"
#include "ui/editor/WalnutPanel.h"

#include <algorithm>
#include <cmath>

namespace
{
// Vertical frame of every page: the header strip, then the content below it.
struct PageFrame
{
    int W, H;
    int header;  // m0
    int top;     // t
    int height;  // h

    explicit PageFrame (int width, int editorHeight) : W (width), H (editorHeight)
    {
        header = std::min (H - 12, 48);
        const int spacing = std::min (H - 12 - header, 6);
        top = 4 + header + spacing;
        height = H - 12 - header - spacing;
    }
};

constexpr int kLeftColumnWidth = 246;  // page 0: the manual and rotary panels
constexpr int kPanelInset = 8;         // from a panel's edge to its controls
constexpr int kDrawbarGap = 3;
constexpr int kPedalGap = 18;
constexpr int kUnitsPerRow = 11;       // nine bank drawbars and two pedals

int leftColumnWidth (int W) { return std::min (W - 32, kLeftColumnWidth); }

// The eleven-unit row of page 0: nine bank drawbars, a gap, the two pedals.
struct DrawbarRow
{
    std::array<juce::Range<int>, 9> bank;
    std::array<juce::Range<int>, 2> pedals;
};

DrawbarRow drawbarRow (int W)
{
    const int v = std::max (W - 32 - leftColumnWidth (W) - 8 - 20, 0);
    const float unit = (float) (v - kPedalGap) / (float) kUnitsPerRow;
    DrawbarRow row;
    float cursor = 280.0f;
    int left = 280;
    for (auto& span : row.bank)
    {
        cursor += unit;
        const int right = (int) std::lround (cursor);
        span = { left, std::max (left, right - kDrawbarGap) };
        left = right;
    }
    for (size_t k = 0; k < row.pedals.size(); ++k)
    {
        const int from = (int) std::lround (cursor + (float) kPedalGap + unit * (float) k);
        const int to = (int) std::lround (cursor + (float) kPedalGap + unit * (float) (k + 1));
        row.pedals[k] = { from, std::max (from, to - kDrawbarGap) };
    }
    return row;
}

void paintTitledPanel (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& title, const juce::String& subtitle)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff181412), r.getX(), r.getY(), juce::Colour (0xff0d0b0a), r.getX(),
                                             r.getBottom(), false));
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (juce::Colour (0xff6e4b2a));
    g.drawRoundedRectangle (r, 6.0f, 1.2f);

    const juce::Rectangle<float> band (r.getX() + 2.0f, r.getY() + 2.0f, std::max (r.getWidth() - 4.0f, 0.0f), 20.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2b1c11), band.getX(), band.getY(), juce::Colour (0xff1a110a), band.getX(),
                                             band.getBottom(), false));
    g.fillRoundedRectangle (band, 4.0f);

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

    const int step = juce::jlimit (0, qrv::kMaxDrawbarStep, drawbar->getCurrentStep());
    g.setFont (ConsoleFonts::courierNew (16.0f));
    g.setColour (juce::Colour (step == 0 ? 0xff6e5a44 : 0xffffb84d));
    g.drawText (juce::String (step), juce::Rectangle<float> (box.getX(), box.getY() + 11.0f, box.getWidth(), 19.0f),
                juce::Justification::centred, false);
}

// A label at the left of a row and its slider in the rest of the row.
void placeKnobRow (juce::Label& label, juce::Slider& slider, juce::Rectangle<int> row, int labelWidth)
{
    label.setBounds (row.removeFromLeft (labelWidth));
    slider.setBounds (row);
}

struct KnobRecord
{
    juce::Label* label;
    juce::Slider* slider;
};

// Rows of equal height separated by 8, from the top of area.
void placeKnobRows (std::initializer_list<KnobRecord> records, juce::Rectangle<int> area, int rowHeight, int labelWidth)
{
    for (const auto& record : records)
    {
        placeKnobRow (*record.label, *record.slider, area.removeFromTop (std::max (rowHeight, 0)), labelWidth);
        area.removeFromTop (8);
    }
}
} // namespace

void NewProjectAudioProcessorEditor::paintExpanderMode (juce::Graphics& g)
{
    const PageFrame f (getWidth(), getHeight());
    const int W = f.W, H = f.H, t = f.top, h = f.height;
    const auto W_f = (float) W;

    g.fillAll (juce::Colour (0xff0a0705));
    paintWalnutPanel (g, { 2.0f, 2.0f, 14.0f, (float) H - 4.0f }, true);
    paintWalnutPanel (g, { W_f - 16.0f, 2.0f, 14.0f, (float) H - 4.0f }, true);

    const juce::Rectangle<float> header (16.0f, 4.0f, W_f - 32.0f, (float) f.header);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff261910), header.getX(), header.getY(), juce::Colour (0xff120c08),
                                             header.getX(), header.getBottom(), false));
    g.fillRoundedRectangle (header, 5.0f);
    g.setColour (juce::Colour (0xff8a5b32));
    g.drawRoundedRectangle (header, 5.0f, 1.2f);

    {
        const juce::Rectangle<float> lamp (W_f - 40.0f, 4.0f + (float) (f.header / 2) - 8.0f, 16.0f, 16.0f);
        const auto ring = lamp.withSizeKeepingCentre (20.0f, 20.0f);
        g.setColour (juce::Colour (0xff090b09));
        g.fillEllipse (ring);
        const bool learning = audioProcessor.midiLearn.learnPendingIndex.load() >= 0;
        g.setColour (juce::Colour (learning ? 0xffff901f : midiLedTicks >= 1 ? 0xff39ff14 : 0xff243324));
        g.fillEllipse (lamp);
        g.setColour (juce::Colour (0xff7c5532));
        g.drawEllipse (ring, 1.0f);
    }

    const bool tribute = audioProcessor.kestroTributeMode.load();
    if (expanderPage == 0)
    {
        const int Lc = leftColumnWidth (W);
        paintTitledPanel (g, juce::Rectangle<int> (16, t, Lc, std::min (h, 196)).toFloat(), "MANUAL & SWELL",
                          ExpanderTables::isLowerBank (expanderBank) ? "LOWER" : "UPPER");
        const auto& cabinet = audioProcessor.cabinet;
        const juce::String rotarySubtitle = audioProcessor.isRotaryEnabled()
                                                ? juce::String (cabinet.hornSpeedHz, 1) + " / " + juce::String (cabinet.drumSpeedHz, 1) + " Hz"
                                                : juce::String ("BYPASS");
        paintTitledPanel (g, juce::Rectangle<int> (16, t + 202, Lc, h - 202).toFloat(), tribute ? "ROTARY RC-3" : "ROTARY RC-1",
                          rotarySubtitle);

        const juce::Rectangle<float> panel (270.0f, (float) t, W_f - 286.0f, (float) h);
        g.setColour (juce::Colour (0xff0e0f12));
        g.fillRoundedRectangle (panel, 6.0f);
        g.setColour (juce::Colour (0xff7c5532));
        g.drawRoundedRectangle (panel, 6.0f, 1.4f);
        paintWalnutPanel (g, { 272.0f, (float) t + 2.0f, std::max (W_f - 290.0f, 0.0f), 58.0f }, false);

        g.setFont (ConsoleFonts::bold (12.2f));
        g.setColour (juce::Colour (0xffffdfb0));
        g.drawText (ExpanderTables::kManualTitles[(size_t) juce::jlimit (0, 3, expanderBank)],
                    juce::Rectangle<float> (284.0f, (float) t + 5.0f, W_f - 430.0f, 18.0f), juce::Justification::centredLeft, true);
        g.setColour (juce::Colour (0xffffb84d));
        g.drawText ("PEDALS", juce::Rectangle<float> (W_f - 152.0f, (float) t + 5.0f, 124.0f, 18.0f), juce::Justification::centred, true);

        const DrawbarBank* banks[] { &upperBDrawbars, &lowerBDrawbars, &upperASharpDrawbars, &lowerASharpDrawbars };
        const auto& bank = *banks[juce::jlimit (0, 3, expanderBank)];
        for (const auto& drawbar : bank)
            paintDrawbarReadout (g, drawbar.get(), (float) t + 2.0f, false);
        for (const auto& pedal : pedalDrawbars)
            paintDrawbarReadout (g, pedal.get(), (float) t + 2.0f, true);

        const auto row = drawbarRow (W);
        const float dividerX = 0.5f * (float) (row.bank.back().getEnd() + row.pedals.front().getStart());
        g.setColour (juce::Colour (0xff7c5532));
        g.drawLine (dividerX, (float) t + 6.0f, dividerX, (float) (t + h) - 6.0f);
    }
    else if (expanderPage == 1)
    {
        const int Lw = std::min (W - 32, (W - 42) / 2);
        const int g0 = std::min (W - 32 - Lw, 10);
        const int rx = 16 + Lw + g0;
        const int Rw = W - 32 - Lw - g0;
        const int percH = std::min (h, 214);
        const int mode = juce::jlimit (0, 5, audioProcessor.getVibratoModeIndex());
        paintTitledPanel (g, juce::Rectangle<int> (16, t, Lw, h).toFloat(), "CHORUS / VIBRATO & PRESETS (C..B)",
                          ExpanderTables::kVibratoModeNames[(size_t) mode]);
        paintTitledPanel (g, juce::Rectangle<int> (rx, t, Rw, percH).toFloat(), "HARMONIC PERCUSSION (4 ROCKERS)", "Q-91 RAIL");
        paintTitledPanel (g, juce::Rectangle<int> (rx, t + percH + 6, Rw, h - percH - 6).toFloat(), "RV-1D SPRING REVERB & TP-91 DRIVE",
                          "TANK & TUBE");
    }
    else
    {
        paintTitledPanel (g, juce::Rectangle<int> (16, t, W - 32, std::min (h, 84)).toFloat(), "RACK VIEW & MIDI HARDWARE CONFIGURATION",
                          detectedMidiDeviceName.isEmpty() ? juce::String ("MIDI READY") : "MIDI: " + detectedMidiDeviceName);

        const juce::Rectangle<int> drawerPanel (16, t + 92, W - 32, h - 92);
        if (rackDrawer == ExpanderTables::kDeckDrawer)
            paintTitledPanel (g, drawerPanel.toFloat(), "OPEN-LID 3D ELECTROMECHANICAL X-RAY (LIVE 60 FPS)", "ORBIT, TILT & INTERACT LIVE");
        else if (rackDrawer == ExpanderTables::kLuthierDrawer)
            paintTitledPanel (g, drawerPanel.toFloat(), "91-TONEWHEEL LUTHIER CALIBRATION DECK (.QRVCAL)", "TOUCH & DRAG ANY WHEEL #1..#91");
        else
        {
            struct Title
            {
                const char* title;
                const char* subtitle;
            };
            const bool expert = rackDrawer == ExpanderTables::kExpertDrawer;
            const Title titles[3] { expert ? Title { "1. PALINEY #7 CLICK & TUNING", "9-CONTACT" }
                                           : Title { "1. TP-91 TUBE PREAMP", "6AU6 / 12AX7" },
                                    expert ? Title { "2. LEAKAGE & SWELL CURVE", "91-TWG" }
                                           : Title { "2. RV-1D SPRING REVERB", "TYPE-4 TANK" },
                                    expert ? Title { "3. PERCUSSION VOICING", "TP-91 / T4" }
                                           : Title { tribute ? "3. ROTARY RC-3 CABINET" : "3. ROTARY RC-1 CABINET", "6550 TUBE AMP" } };
            const int panelWidth = (W - 48) / 3;
            for (int k = 0; k < 3; ++k)
                paintTitledPanel (g, juce::Rectangle<int> (16 + k * (panelWidth + 8), t + 92, panelWidth, h - 92).toFloat(),
                                  titles[k].title, titles[k].subtitle);
        }
    }
}

void NewProjectAudioProcessorEditor::resizedExpanderMode()
{
    const PageFrame f (getWidth(), getHeight());
    const int W = f.W, t = f.top, h = f.height;

    // Header: program keys from the left, panic and the panel key from the right, the pages between.
    {
        juce::Rectangle<int> row (22, 9, std::max (W - 44, 0), std::max (f.header - 10, 0));
        expanderButton.setBounds (row.removeFromLeft (84));
        row.removeFromLeft (6);
        prevProgramButton.setBounds (row.removeFromLeft (36));
        row.removeFromLeft (3);
        programCombo.setBounds (row.removeFromLeft (168));
        row.removeFromLeft (3);
        nextProgramButton.setBounds (row.removeFromLeft (36));
        row.removeFromLeft (8);

        row.removeFromRight (28);  // the MIDI lamp
        panicButton.setBounds (row.removeFromRight (64));
        row.removeFromRight (6);
        if (fullScreenButton.isVisible())
        {
            fullScreenButton.setBounds (row.removeFromRight (52));
            row.removeFromRight (6);
        }
        audioMidiButton.setBounds (row.removeFromRight (98));
        row.removeFromRight (8);

        const int pageWidth = std::max ((row.getWidth() - 12) / 3, 0);
        for (size_t i = 0; i < pageButtons.size(); ++i)
        {
            pageButtons[i].setBounds (i + 1 < pageButtons.size() ? row.removeFromLeft (pageWidth) : row);
            row.removeFromLeft (6);
        }
    }

    if (expanderPage == 0)
    {
        const int Lc = leftColumnWidth (W);
        const int c = Lc - 16;
        const int x0 = 16 + kPanelInset;

        const int bankWidth = (c - 4) / 2;
        for (int i = 0; i < (int) bankButtons.size(); ++i)
        {
            const int y = t + (i < 2 ? 28 : 70);
            const bool right = (i % 2) == 1;
            bankButtons[(size_t) i].setBounds (right ? x0 + bankWidth + 4 : x0, y, right ? c - bankWidth - 4 : bankWidth, 38);
        }
        splitButton.setBounds (x0, t + 114, c - 104, 34);
        octaveDownButton.setBounds (c - 76, t + 114, 48, 34);
        octaveUpButton.setBounds (c - 24, t + 114, 48, 34);
        const int swellHeight = std::max (std::min (h, 196) - kPanelInset - 152, 0);
        masterGainLabel.setBounds (x0, t + 152, 46, swellHeight);
        masterGainSlider.setBounds (70, t + 152, c - 46, swellHeight);

        const int rotaryBottom = t + h - kPanelInset;
        const int speedHeight = std::clamp (rotaryBottom - (t + 230), 0, 44);
        const int speedWidth = (c - 8) / 3;
        for (int s = 0; s < (int) rotarySpeedButtons.size(); ++s)
            rotarySpeedButtons[(size_t) s].setBounds (x0 + s * (speedWidth + 4), t + 230, speedWidth, speedHeight);
        const int switchTop = t + 230 + speedHeight + 8;
        halfMoonSwitch->setBounds (30, switchTop, c - 12, std::max (rotaryBottom - switchTop - 4, 0));

        const DrawbarBank* banks[] { &upperBDrawbars, &lowerBDrawbars, &upperASharpDrawbars, &lowerASharpDrawbars };
        const auto& bank = *banks[juce::jlimit (0, 3, expanderBank)];
        const auto row = drawbarRow (W);
        const int drawbarHeight = std::max (h - 70, 0);
        for (size_t i = 0; i < bank.size(); ++i)
            bank[i]->setBounds (row.bank[i].getStart(), t + 64, row.bank[i].getLength(), drawbarHeight);
        for (size_t k = 0; k < pedalDrawbars.size(); ++k)
            pedalDrawbars[k]->setBounds (row.pedals[k].getStart(), t + 64, row.pedals[k].getLength(), drawbarHeight);
    }
    else if (expanderPage == 1)
    {
        const int Lw = std::min (W - 32, (W - 42) / 2);
        const int e = std::max (Lw - 20, 0);
        const int gap = std::min (W - 32 - Lw, 10);
        const int rx = 16 + Lw + gap;
        const int Rw = W - 32 - Lw - gap;
        const int B = h - 12;
        const int leftInner = 26 + e;  // right edge of the left panel's controls
        const int bottom = t + h - kPanelInset;

        const int r = std::max (std::min (B - 24, 168), 4) - 4;
        vibratoSwellRocker->setBounds (28, t + 32, 78, r);
        vibratoGreatRocker->setBounds (118, t + 32, 78, r);

        const int knobSide = std::max (std::min (B, 164), 0);
        const int knobRoom = std::clamp (leftInner - 208, 0, knobSide);
        vibratoKnob->setBounds (juce::Rectangle<int> (208, t + 30, knobRoom, 168).withSizeKeepingCentre (knobSide, knobSide));
        const int reverbX = 208 + knobRoom + 8;
        const int reverbHeight = std::max (std::min (B, 96), 0);
        consoleReverbKnob->setBounds (reverbX, t + 30, std::max (leftInner - reverbX, 0), reverbHeight);
        tributeButton.setBounds (reverbX, t + 30 + reverbHeight + 6, std::max (leftInner - reverbX, 0), std::min (168 - 96 - 6, 48));

        const int modeTop = t + 206;
        const int modeHeight = std::clamp (bottom - modeTop, 0, 44);
        const int column = std::max ((e - 20) / 6, 0);
        for (int m = 0; m < (int) vibratoModeButtons.size(); ++m)
            vibratoModeButtons[(size_t) m].setBounds (26 + m * (column + 4), modeTop, column, modeHeight);

        const int keysTop = modeTop + modeHeight + 8;
        const int keysRoom = std::max (bottom - keysTop, 0);
        const int upperRow = std::max ((keysRoom - 4) / 2, 0);
        const int lowerRow = std::max (keysRoom - upperRow - 4, 0);
        for (int k = 0; k < (int) presetKeyButtons.size(); ++k)
        {
            const bool lowerLine = k >= 6;
            presetKeyButtons[(size_t) k].setBounds (26 + (k % 6) * (column + 4), lowerLine ? keysTop + upperRow + 4 : keysTop, column,
                                                    lowerLine ? lowerRow : upperRow);
        }

        const int innerWidth = std::max (Rw - 20, 0);  // Rw'
        const int percH = std::min (h, 214);
        const int percColumn = std::max ((innerWidth - 30) / 4, 0);
        QvRockerTabletComponent* percRockers[] { percPowerRocker.get(), percVolumeRocker.get(), percDecayRocker.get(),
                                                 percHarmRocker.get() };
        for (int k = 0; k < 4; ++k)
            percRockers[k]->setBounds (rx + 12 + k * (percColumn + 10) + 2, t + 32, std::max (percColumn - 4, 0),
                                       std::clamp (percH - 40, 0, 174));

        const int reverbTop = t + percH + 6;
        const int reverbPanelHeight = h - percH - 6;
        const int innerTop = reverbTop + 24;  // 2 below the title band
        const int innerHeight = std::max (reverbPanelHeight - 24 - kPanelInset, 0);
        const int tankX = rx + 12;
        springTankRocker->setBounds (tankX, innerTop, std::max (std::min (innerWidth, 76) - 4, 0), std::max (innerHeight - 4, 0));
        const int rowsX = tankX + 84;
        const juce::Rectangle<int> rows (rowsX, innerTop, std::max (rx + Rw - 12 - rowsX, 0), innerHeight);
        const int rowHeight = std::max ((innerHeight - 8) / 3, 0);
        auto rowAt = [&] (int n) { return juce::Rectangle<int> (rows.getX(), rows.getY() + n * (rowHeight + 4), rows.getWidth(), rowHeight); };
        placeKnobRow (reverbMixLabel, reverbMixSlider, rowAt (0), 58);
        placeKnobRow (reverbDecayLabel, reverbDecaySlider, rowAt (1), 58);
        placeKnobRow (driveLabel, driveSlider, rowAt (2), 68);
    }
    else
    {
        {
            juce::Rectangle<int> row (26, t + 28, std::max (W - 52, 0), 50);
            initButton.setBounds (row.removeFromRight (44));
            row.removeFromRight (4);
            testToneButton.setBounds (row.removeFromRight (50));
            row.removeFromRight (4);
            foldbackButton.setBounds (row.removeFromRight (64));
            row.removeFromRight (4);
            splitButton.setBounds (row.removeFromRight (52));
            row.removeFromRight (4);
            splitCombo.setBounds (row.removeFromRight (94));
            row.removeFromRight (4);
            for (size_t i = 0; i < rackDrawerButtons.size(); ++i)
            {
                rackDrawerButtons[i].setBounds (row.removeFromLeft (152));
                row.removeFromLeft (i + 1 < rackDrawerButtons.size() ? 5 : 8);
            }
            midiProfileCombo.setBounds (row);
        }

        const juce::Rectangle<int> controlArea (24, t + 122, std::max (W - 48, 0), std::max (h - 130, 0));
        if (rackDrawer == ExpanderTables::kDeckDrawer && openLidDeck != nullptr)
            openLidDeck->setBounds (controlArea);
        if (rackDrawer == ExpanderTables::kLuthierDrawer)
            luthierDeck->setBounds (controlArea);

        // The slider drawers: three columns 12 inside the three panels.
        const int pitch = (W - 48) / 3 + 8;
        const int usable = std::max ((W - 48) / 3 - 24, 0);
        const int room = std::max (h - 136, 0);
        auto column = [&] (int k) { return juce::Rectangle<int> (28 + k * pitch, t + 126, usable, room); };

        if (rackDrawer == ExpanderTables::kExpertDrawer)
        {
            const int rowHeight = (room - 40) / 6;
            placeKnobRows ({ { &keyClickLabel, &keyClickSlider }, { &clickColorLabel, &clickColorSlider }, { &clickScrubLabel, &clickScrubSlider },
                             { &clickReleaseLabel, &clickReleaseSlider }, { &velToClickLabel, &velToClickSlider },
                             { &masterTuneLabel, &masterTuneSlider } },
                           column (0), rowHeight, 64);
            placeKnobRows ({ { &leakageLabel, &leakageSlider }, { &leakToneLabel, &leakToneSlider }, { &leakFloorLabel, &leakFloorSlider },
                             { &leakSpreadLabel, &leakSpreadSlider }, { &swellMinLabel, &swellMinSlider },
                             { &swellCurveLabel, &swellCurveSlider } },
                           column (1), rowHeight, 64);

            auto third = column (2);
            auto band = third.removeFromTop (std::max (std::min (room, 118) - 8, 0));
            third.removeFromTop (8);
            const int half = std::max ((band.getWidth() - 8) / 2, 0);
            noDropModRocker->setBounds (band.removeFromLeft (half));
            band.removeFromLeft (8);
            keepOneFootDrawbarRocker->setBounds (band);
            placeKnobRows ({ { &percNormVolLabel, &percNormVolSlider }, { &percSoftVolLabel, &percSoftVolSlider },
                             { &percCutoffLabel, &percCutoffSlider } },
                           third, (third.getHeight() - 16) / 3, 68);
        }
        else if (rackDrawer == ExpanderTables::kStudioRackDrawer)
        {
            placeKnobRows ({ { &driveLabel, &driveSlider }, { &warmthLabel, &warmthSlider }, { &keyClickLabel, &keyClickSlider },
                             { &leakageLabel, &leakageSlider } },
                           column (0), (room - 24) / 4, 72);

            auto rockerColumn = [] (juce::Rectangle<int> area, QvRockerTabletComponent& rocker) {
                const auto band = area.removeFromTop (std::min (area.getHeight(), 148));
                rocker.setBounds (band.withSizeKeepingCentre (92, 136));
                area.removeFromTop (8);
                return area;
            };
            const auto reverbRows = rockerColumn (column (1), *springTankRocker);
            placeKnobRows ({ { &reverbMixLabel, &reverbMixSlider }, { &reverbDecayLabel, &reverbDecaySlider } }, reverbRows,
                           (reverbRows.getHeight() - 8) / 2, 56);
            const auto rotaryRows = rockerColumn (column (2), *rotaryRc1Rocker);
            placeKnobRows ({ { &rotaryDriveLabel, &rotaryDriveSlider }, { &rotarySpreadLabel, &rotarySpreadSlider } }, rotaryRows,
                           (rotaryRows.getHeight() - 8) / 2, 66);
        }
    }
}
