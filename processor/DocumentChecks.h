#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Checks on documents that come from outside (host states, calibration files) before the framework's parsers
// see them: those parsers recurse once per nesting level and read integers without a bound, so a deeply
// nested or oversized-number document would overflow the stack or an integer. The scans here never recurse.
namespace DocumentChecks
{
// The deepest element nesting of XML text of `length` bytes is at most `maxDepth`. Comments, CDATA sections,
// declarations and quoted attribute values are skipped; a self-closing element counts while it is open.
bool xmlNestsWithin (const char* text, std::size_t length, int maxDepth) noexcept;

// No number in the text has an exponent of more digits than the framework's number readers can gather.
bool exponentsReadable (const char* text, std::size_t length) noexcept;

// JSON text nests objects and arrays at most `maxDepth` deep and holds no number whose whole part or exponent
// the framework's reader cannot hold; otherwise a failure whose message names the member that holds the number.
juce::Result checkJson (const juce::String& text, int maxDepth);
} // namespace DocumentChecks
