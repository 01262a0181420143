/*
 * Gives the editor's child components their bounds for the current size. resized() either hands
 * over to the expander layout or computes the console geometry, cuts the top bar up from left to
 * right, hangs the fixed controls from the console's top edge, spreads the drawbars over the width
 * and finally sizes the decks. The painting code computes its geometry with the same arguments, so
 * offsets here and there have to change together.
 */
#include "ui/editor/ConsoleGeometry.h"
#include "ui/editor/PluginEditor.h"

#include <algorithm>
#include <cmath>

namespace
{
// One slot of the top bar: the control, its nominal width and the gap that follows it.
struct TopBarSlot
{
    juce::Component* control;
    int width;
    int gapAfter;
};

constexpr int kMidiLampRoom = 22;
constexpr int kFullScreenWidthWindowed = 48;
constexpr int kFullScreenWidthFull = 68;  // "EXIT FULL"
constexpr int kManualAreaHeight = 282;
constexpr int kDeckBand = 80;             // the band above the full-3D deck keeps the reverb knob

// Rounds both edges from the running cursor, so one bar ends exactly where the next begins. From
// 100 with a unit of 20.4 the edges are 100, 120 and 141, giving widths of 20 and 21. The cursor
// advances past a null bar too, which keeps the later ones in place.
template <size_t N>
void placeDrawbarGroup (std::array<std::unique_ptr<PhysicalDrawbarComponent>, N>& group, float& cursor, float unit, int y)
{
    for (auto& drawbar : group)
    {
        const auto left = (int) std::lround (cursor);
        cursor += unit;
        const auto right = (int) std::lround (cursor);
        if (drawbar != nullptr)
            drawbar->setBounds (left, y, right - left, ConsoleGeometry::kDrawbarHeight);
    }
}
} // namespace

void NewProjectAudioProcessorEditor::resized()
{
    creditsClickShield.setBounds (getLocalBounds());

    if (expanderMode)
    {
        resizedExpanderMode();
        return;
    }

    const int W = getWidth();
    const int H = getHeight();
    const auto geometry = ConsoleGeometry::compute (W, H, ConsoleGeometry::deckCoversConsole (openLidDeck.get()));
    const int T = geometry.top;
    const int K = geometry.consoleHeight;
    const int C = geometry.consoleTop;

    // Top bar: controls cut from the left of the strip, each taking what is left at most.
    {
        int x = 8;
        int left = std::max (W - 16, 0);
        const int y = 4;
        const int h = std::max (T - 8, 0);
        // Never hands out more than is left, so a narrow window shrinks controls to nothing
        // instead of overlapping them. At W = 200 there are 184 pixels: the first two slots and
        // gaps use 174, initButton gets 10 and the rest get zero width.
        auto take = [&] (int amount) {
            const int used = std::min (amount, left);
            left -= used;
            x += used;
            return used;
        };

        studioRackButton.setBounds (0, 0, 0, 0);
        expertButton.setBounds (0, 0, 0, 0);
        luthierButton.setBounds (0, 0, 0, 0);

        // A hidden full-screen button becomes a null slot, which uses up neither its width nor its
        // gap, so the later controls close up.
        const TopBarSlot slots[] {
            { &expanderButton, 64, 3 },  { &programCombo, 104, 3 }, { &initButton, 34, 3 },
            { &tributeButton, 78, 3 },   { &midiProfileCombo, 96, 3 }, { &splitButton, 44, 0 },
            { &splitCombo, 74, 3 },      { &octaveDownButton, 32, 2 }, { &octaveUpButton, 32, 3 },
            { &foldbackButton, 56, 4 },  { &openLidButton, 116, 4 },
            { fullScreenButton.isVisible() ? &fullScreenButton : nullptr,
              standaloneFullScreen ? kFullScreenWidthFull : kFullScreenWidthWindowed, 4 },
            { &testToneButton, 42, 3 },  { &panicButton, 44, 4 },      { &masterGainLabel, 32, 0 },
        };
        for (const auto& slot : slots)
        {
            if (slot.control == nullptr)
                continue;
            // take() moves x, and C++ does not fix the order in which arguments are evaluated, so
            // the left edge is saved first.
            const int startX = x;
            slot.control->setBounds (startX, y, take (slot.width), h);
            take (slot.gapAfter);
        }
        // The slider absorbs the spare width but stops 22 pixels early for the MIDI lamp, which is
        // painted and not a component. At W = 1200 in a window with the full-screen button
        // showing, the slots use 938 of 1184, leaving a slider 224 wide.
        const int sliderWidth = left - std::min (kMidiLampRoom, left);
        masterGainSlider.setBounds (x, y, sliderWidth, h);
    }

    // Fixed parts of the console block.
    consoleReverbKnob->setBounds (40, C + 12, 84, 58);
    {
        QvRockerTabletComponent* leftRockers[] { rotaryCabinetRocker.get(), vibratoSwellRocker.get(), vibratoGreatRocker.get() };
        QvRockerTabletComponent* percRockers[] { percPowerRocker.get(), percVolumeRocker.get(), percDecayRocker.get(),
                                                 percHarmRocker.get() };
        for (int i = 0; i < 3; ++i)
            if (leftRockers[i] != nullptr)
                leftRockers[i]->setBounds (ConsoleGeometry::kLeftRockerX + ConsoleGeometry::kRockerPitch * i, C + ConsoleGeometry::kRockerY,
                                          ConsoleGeometry::kRockerWidth, ConsoleGeometry::kRockerHeight);
        for (int i = 0; i < 4; ++i)
            if (percRockers[i] != nullptr)
                percRockers[i]->setBounds (W - ConsoleGeometry::kPercRockerFromRight + ConsoleGeometry::kRockerPitch * i,
                                          C + ConsoleGeometry::kRockerY, ConsoleGeometry::kRockerWidth, ConsoleGeometry::kRockerHeight);
    }
    if (vibratoKnob != nullptr)
        vibratoKnob->setBounds (142, C + 90, 56, 56);
    // The manual runs from 94 to W - 54, exactly between the painted metal cheek and the dark
    // strip on its right.
    upperManualKeyboard->setBounds (94, C + 152, W - 148, 140);
    lowerManualKeyboard->setBounds (108, C + 310, W - 176, 128);
    if (kestroCheekPanel != nullptr)
        kestroCheekPanel->setBounds (46, C + 311, 62, 126);
    halfMoonSwitch->setBounds (134, C + 437, 132, 38);
    if (mainEchoSwitch != nullptr)
        mainEchoSwitch->setBounds (W - 226, C + 437, 132, 38);
    if (kestroUnderReverbKnob != nullptr)
        kestroUnderReverbKnob->setBounds (74, C + 437, 58, 38);

    // The 38 drawbars in one row; the float cursor keeps the row free of cumulative drift.
    {
        // The four gaps below add 10 + 58 + 44 + 10 = 122, so the row ends near kDrawbarRowLeft +
        // W - kDrawbarFixedRoom + 122. Changing a gap shifts that end unless the constant follows.
        const float unit = (float) (W - ConsoleGeometry::kDrawbarFixedRoom) / (float) (4 * qrv::kNumDrawbars + qrv::kNumPedalDrawbars);
        float edge = (float) ConsoleGeometry::kDrawbarRowLeft;
        const int y = C + ConsoleGeometry::kDrawbarRowY;
        placeDrawbarGroup (upperASharpDrawbars, edge, unit, y);
        edge += 10.0f;
        placeDrawbarGroup (upperBDrawbars, edge, unit, y);
        edge += 58.0f;
        placeDrawbarGroup (pedalDrawbars, edge, unit, y);
        edge += 44.0f;
        placeDrawbarGroup (lowerASharpDrawbars, edge, unit, y);
        edge += 10.0f;
        placeDrawbarGroup (lowerBDrawbars, edge, unit, y);
    }

    const juce::Rectangle<int> manualArea (36, C + 154, std::max (W - 72, 0), kManualAreaHeight);
    if (openLidDeck != nullptr)
    {
        if (openLidDeck->drawbarsMode)
        {
            openLidDeck->setBounds (manualArea);
        }
        else
        {
            // The band is served before the deck. With K = 480 the deck starts at C + 84 and is
            // 396 high; with K = 60 the band takes all 56 and the deck's height is zero.
            const int room = std::max (K - 4, 0);
            const int band = std::min (kDeckBand, room);
            openLidDeck->setBounds (8, C + 4 + band, std::max (W - 16, 0), room - band);
        }
    }
    luthierDeck->setBounds (manualArea);
}
