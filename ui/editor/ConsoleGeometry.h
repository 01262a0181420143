#pragma once

#include <juce_graphics/juce_graphics.h>

#include "ui3d/deck/OpenLid3DDeckComponent.h"

// Vertical placement of the console block, shared by the layout and the painting so that the
// widgets and the cabinet drawn around them never disagree.
struct ConsoleGeometry
{
    static constexpr int kDesignConsoleHeight = 500;
    static constexpr int kTopStripHeight = 36;
    static constexpr int kDrawbarRowLeft = 206;
    static constexpr int kDrawbarFixedRoom = 529;  // left margin, group gaps and the room right of the row
    static constexpr int kRockerPitch = 33;
    static constexpr int kRockerWidth = 28;
    static constexpr int kRockerHeight = 54;
    static constexpr int kRockerY = 91;               // below consoleTop
    static constexpr int kLeftRockerX = 44;
    static constexpr int kPercRockerFromRight = 191;  // the first percussion rocker's x is W - 191
    static constexpr int kDrawbarRowY = 82;           // below consoleTop
    static constexpr int kDrawbarHeight = 68;

    int width = 0;
    int height = 0;
    int top = 0;            // T: the top strip's height
    int consoleHeight = 0;  // K
    int consoleTop = 0;     // C

    // The 3D deck is shown over the console in full-3D mode: the block then fills the window.
    static bool deckCoversConsole (const qrv::ui3d::OpenLid3DDeckComponent* deck) noexcept
    {
        return deck != nullptr && deck->isVisible() && ! deck->drawbarsMode;
    }

    // deckCoversConsole: the 3D deck is shown over the console in full-3D mode (not drawbars mode).
    static ConsoleGeometry compute (int width, int height, bool deckCoversConsole) noexcept
    {
        ConsoleGeometry g;
        g.width = width;
        g.height = height;
        g.top = height < kTopStripHeight ? height : kTopStripHeight;
        const int rest = height - g.top;
        g.consoleHeight = deckCoversConsole ? rest - 4 : kDesignConsoleHeight;
        const int offset = (rest - g.consoleHeight - 4) / 2;  // truncates toward zero
        g.consoleTop = g.top + (offset > 0 ? offset : 0);
        return g;
    }

    // The motor switch box with START, RUN, the lamp and the speed readout; the painting draws it
    // here and the refresh timer repaints it here.
    juce::Rectangle<int> motorBoxBounds() const noexcept { return { width - 124, consoleTop + 12, 84, 58 }; }
};
