#pragma once

#include <juce_core/juce_core.h>

// Reads JSON documents that come from outside (calibration profiles) into the framework's values. Message thread.
//
// The framework's own parser recurses once per nesting level and gathers numbers in fixed-width integers, so
// a deeply nested document overflows the stack and a long number is read wrong. This one keeps its open
// objects and arrays in a list instead of on the stack, refuses a document nested deeper than asked, and reads
// every number exactly. It takes what the framework's parser takes: member names in double quotes, string
// values in double or single quotes with the same escapes, a minus sign apart from its digits, a comma before
// a closing bracket; text after the document is not read.
namespace JsonReader
{
enum class Outcome
{
    read,
    notJson,       // a syntax error, `message` says where: "line:column: error: ..."
    beyondLimits,  // nested too deep, or a number too large to be read; `message` says which
};

// Numbers become an int, an int64 (whole numbers beyond an int) or a double, true and false a bool, null a void.
// A whole part beyond 64 bits or an exponent of more than nine digits is refused as too large to be read: no
// value of these documents needs one, and other JSON readers would read it wrong.
Outcome parse (const juce::String& text, int maxDepth, juce::var& result, juce::String& message);
} // namespace JsonReader
