#pragma once

#include <juce_core/juce_core.h>

namespace qrv
{
class TonewheelEngine;

// Per-wheel calibration files of the 91-wheel generator: a JSON profile (any extension but ".txt" and ".csv")
// and a comma-separated table. The processor's load and save operations forward here; both run on the
// message thread and reach the engine only through its calibration getters and setters.

// Writes every wheel's trim and harmonic scales, as a table for ".txt" and ".csv" and as JSON otherwise,
// with enough digits that each value reads back exactly. False when the file could not be written.
bool saveWheelCalibrationToFile (const TonewheelEngine& engine, const juce::File& file);

// Reads a profile (JSON when the text begins with an opening brace, a table otherwise) and applies it.
// The whole file is checked before the first wheel is touched: any fault leaves the engine as it was.
// `message` always receives the result text (the error on failure). True when at least one wheel was applied.
bool loadWheelCalibrationFromFile (TonewheelEngine& engine, const juce::File& file, juce::String& message);
} // namespace qrv
