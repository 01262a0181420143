#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

// Vertical frame of every expander page: the header strip, then the content below it. The pages'
// layout and painting use it, and so does the refresh timer, which repaints parts of the pages.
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

    static constexpr int kLeftColumnWidth = 246;  // page 0: the manual and rotary panels
    static constexpr int kRotaryPanelOffset = 202;  // below the content top: the manual panel and a gap

    static int leftColumnWidth (int width) noexcept { return std::min (width - 32, kLeftColumnWidth); }

    // Page 0's rotary cabinet panel, which shows the rotor speeds.
    juce::Rectangle<int> rotaryPanel() const noexcept
    {
        return { 16, top + kRotaryPanelOffset, leftColumnWidth (W), height - kRotaryPanelOffset };
    }
};
