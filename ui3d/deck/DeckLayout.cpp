/*
 * Turns the deck's size into rectangles and font heights for the strip, and into the area left for
 * the views. Buttons are placed first, from the right edge leftwards, each moving a shared cursor;
 * the tabs then divide what remains to the left of it.
 */
#include "ui3d/deck/DeckLayout.h"

#include <algorithm>
#include <cmath>

namespace qrv::ui3d::DeckLayout
{
namespace
{
constexpr float kButtonY = 5.5f;
constexpr float kStripRightInset = 7.0f;  // the strip's right edge less 5

// Places a button left of the cursor when the room left of it allows; moves the cursor past it.
juce::Rectangle<float> placeButton (const StripButton& button, bool compact, float buttonHeight, float& cursor)
{
    const float width = compact ? button.compactWidth : button.width;
    // A dropped button leaves the cursor alone. At w = 220 it starts at 213; 206 > 160 + 46 fails,
    // so reset is dropped and the next button takes the right edge.
    if (! (cursor - 7.0f > button.roomLeft + width))
        return {};
    const juce::Rectangle<float> bounds { cursor - width, kButtonY, width, buttonHeight };
    cursor -= width + button.gapAfter;
    return bounds;
}
} // namespace

Strip layoutStrip (int w, int h, bool embeddedInConsole)
{
    Strip s;
    // The whole fifth of the height gives 24 up to h = 124 and 30 from h = 150.
    const int stripHeight = std::clamp (h / 5, 24, 30);
    const auto S = (float) stripHeight;
    s.strip = { 2.0f, 2.0f, (float) (w - 4), S };
    s.compactLabels = w < kCompactBelowWidth;
    const float buttonHeight = S - 7.0f;

    float r = (float) w - kStripRightInset;
    s.resetButton = placeButton (kResetButton, s.compactLabels, buttonHeight, r);
    if (embeddedInConsole)
        s.dbButton = placeButton (kDbButton, s.compactLabels, buttonHeight, r);
    s.tagsButton = placeButton (kTagsButton, s.compactLabels, buttonHeight, r);

    // The 24 is the six gaps of 4 between seven tabs.
    const float v = std::max (r - 7.0f, 60.0f) - 24.0f;
    const float narrow = std::floor (v * kNarrowTabShare);
    const float generator = std::floor (v * (s.compactLabels ? kCompactGeneratorTabShare : kGeneratorTabShare));
    const float cabinet = std::floor (v * kCabinetTabShare);
    const std::array<float, kNumViewTabs - 1> widths { narrow, generator, narrow, narrow, cabinet, cabinet };

    float x = 7.0f;
    for (size_t i = 0; i < widths.size(); ++i)
    {
        s.tabs[i] = { x, kButtonY, widths[i], buttonHeight };
        x += widths[i] + kTabGap;
    }
    // Takes up what the floors above cut off; its minimum width can carry it past r.
    s.tabs.back() = { x, kButtonY, std::max (r - x, kMinLastTabWidth), buttonHeight };

    const float fontScale = std::clamp (S / 30.0f, 0.86f, 1.06f);
    s.tabFontHeight = (s.compactLabels ? kCompactTabFontHeight : kTabFontHeight) * fontScale;
    s.buttonFontHeight = kButtonFontHeight * fontScale;

    // Held to h - 4 so that viewHeight never goes negative. At h = 200 the strip is 30, top is 31
    // and the views span y 33 to 198.
    const int top = std::min (stripHeight + 1, h - 4);
    const int viewHeight = h - 4 - top;
    if (viewHeight >= 8)
        s.views = { 2, top + 2, w - 4, viewHeight };
    return s;
}
} // namespace qrv::ui3d::DeckLayout
