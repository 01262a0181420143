#pragma once

#include <juce_core/juce_core.h>

// A float as fixed-point text with at least minDecimals decimals and as many more as it needs to read
// back as the same float (parsed as a double, then narrowed), so values saved as text are not rounded.
// Used by the calibration table and the plug-in state's per-wheel lists. Message thread.
juce::String exactDecimalText (float value, int minDecimals);
