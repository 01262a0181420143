#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

// The vertical frame of every expander page (the header strip, then the content band below it) and
// the page-0 panels that the refresh timer repaints on their own. Pages and timer both take them from here.
struct PageFrame
{
    int W, H;
    int header;  // m0
    int top;     // t
    int height;  // h

    PageFrame (int width, int height_) : W (width), H (height_)
    {
        header = std::min (H - 12, 48);
        const int spacing = std::min (H - 12 - header, 6);
        top = 4 + header + spacing;
        height = H - 12 - header - spacing;
    }

    // Page 0: the manual and rotary panels on the left, the drawbar panel right of them.
    static int leftColumnWidth (int W) noexcept { return std::min (W - 32, 246); }
    // Page 0's rotary panel, under the manual panel of the left column.
    juce::Rectangle<int> rotaryPanel() const noexcept { return { 16, top + 202, leftColumnWidth (W), height - 202 }; }
};
