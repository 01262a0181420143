#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace qrv::ui3d
{
// The deck's tabs in strip order; also the index of every per-view table of the deck.
enum class ViewTab : int
{
    Console = 0,
    Tonewheels = 1,
    KeyClick = 2,
    Scanner = 3,
    Preamp = 4,
    Reverb = 5,
    Rotary = 6,
};

inline constexpr int kNumViewTabs = 7;

namespace DeckLayout
{
// Tab labels, full and compact (a strip narrower than kCompactBelowWidth), in ViewTab order.
inline constexpr std::array<const char*, kNumViewTabs> kTabLabels { "CONSOLE", "TONEWHEELS", "KEYCLICK", "SCANNER",
                                                                    "TP-91",   "REVERB",     "ROTARY" };
inline constexpr std::array<const char*, kNumViewTabs> kCompactTabLabels { "CONSOLE", "TWG",    "KEYCLICK", "SCANNER",
                                                                           "TP-91",   "REVERB", "ROTARY" };
inline constexpr const char* kRc3TabLabel = "ROTARY RC-3";
inline constexpr const char* kCompactRc3TabLabel = "RC-3";

inline constexpr int kMinimumSize = 16;  // a smaller deck is neither laid out nor painted
inline constexpr int kCompactBelowWidth = 920;

// A strip button: its width, the compact width, and the room (beyond its own width) that must stay
// left of it for it to be placed; the gap to the next button leftwards follows it.
struct StripButton
{
    float width, compactWidth, roomLeft, gapAfter;
};
inline constexpr StripButton kResetButton { 56.0f, 46.0f, 160.0f, 5.0f };
inline constexpr StripButton kDbButton { 78.0f, 56.0f, 120.0f, 5.0f };
inline constexpr StripButton kTagsButton { 50.0f, 42.0f, 80.0f, 6.0f };

// Tab widths as fractions of the tab span: one float step below 1/7 for the narrow tabs, so an exact
// multiple of 7 rounds down by one and the seventh tab keeps the remainder.
inline constexpr float kNarrowTabShare = 0.14285713f;
inline constexpr float kGeneratorTabShare = 0.16541353f;
inline constexpr float kCompactGeneratorTabShare = 0.15037593f;
inline constexpr float kCabinetTabShare = 0.13533834f;
inline constexpr float kTabGap = 4.0f;
inline constexpr float kMinLastTabWidth = 12.0f;

inline constexpr float kTabFontHeight = 9.4f;
inline constexpr float kCompactTabFontHeight = 8.8f;
inline constexpr float kButtonFontHeight = 8.5f;

// Everything updateLayout derives from the deck's size.
struct Strip
{
    juce::Rectangle<float> strip;
    juce::Rectangle<float> resetButton, dbButton, tagsButton;  // empty while not placed
    std::array<juce::Rectangle<float>, kNumViewTabs> tabs;
    bool compactLabels = false;
    float tabFontHeight = kTabFontHeight;
    float buttonFontHeight = kButtonFontHeight;
    juce::Rectangle<int> views;  // empty: too little room below the strip, the views keep their bounds
};

// The layout of a deck of w x h pixels; the DB/FULL button only while it sits over the console.
// Not defined below kMinimumSize either way (the caller leaves everything as it was).
Strip layoutStrip (int w, int h, bool embeddedInConsole);
} // namespace DeckLayout
} // namespace qrv::ui3d
