#pragma once

#include <juce_graphics/juce_graphics.h>

// The console's one font layer. The design names five macOS faces; each resolves to an installed
// stand-in, and any face that is not installed falls back to the default sans, because a missing
// family draws nothing at all in JUCE 7 on Linux. Message thread only.
namespace ConsoleFonts
{
// The default typeface in bold: every console text that names no family.
juce::Font bold (float height);

// "Optima": nameplates, badges and the "?" key.
juce::Font optima (float height, int styleFlags = juce::Font::bold);

// "Courier New": the expander's drawbar digits.
juce::Font courierNew (float height, int styleFlags = juce::Font::bold);

// "Helvetica Neue", "Times New Roman" and "Georgia": the texts of the credits card.
juce::Font helveticaNeue (float height, int styleFlags = juce::Font::bold);
juce::Font timesNewRoman (float height, int styleFlags = juce::Font::bold);
juce::Font georgia (float height, int styleFlags = juce::Font::bold);

// Any face by its design name, in the given size and style.
juce::Font named (const juce::String& designFamily, float height, int styleFlags);

// The installed family that draws for a design name: its stand-in, the name itself when that face
// is installed, else the default sans.
juce::String resolveFamily (const juce::String& designFamily);
} // namespace ConsoleFonts
