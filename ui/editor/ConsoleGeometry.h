#pragma once

// Vertical placement of the console block, shared by the layout and the painting so that the
// widgets and the cabinet drawn around them never disagree.
struct ConsoleGeometry
{
    static constexpr int kDesignConsoleHeight = 500;
    static constexpr int kTopStripHeight = 36;
    static constexpr int kDrawbarRowLeft = 206;
    static constexpr int kDrawbarFixedRoom = 529;  // left margin, group gaps and the room right of the row
    static constexpr int kRockerPitch = 33;

    int width = 0;
    int height = 0;
    int top = 0;            // T: the top strip's height
    int consoleHeight = 0;  // K
    int consoleTop = 0;     // C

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
};
