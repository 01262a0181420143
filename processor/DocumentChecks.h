#pragma once

#include <cstddef>

// Checks on documents that come from outside (host states) before the framework's parsers see them: those
// parsers recurse once per nesting level and gather exponents in an int, so a deeply nested document or a long
// exponent would overflow the stack or the int. The scans here never recurse.
namespace DocumentChecks
{
// The deepest element nesting of XML text of `length` bytes is at most `maxDepth`. Comments, CDATA sections,
// declarations and quoted attribute values are skipped; a self-closing element counts while it is open.
bool xmlNestsWithin (const char* text, std::size_t length, int maxDepth) noexcept;

// No number in the text has an exponent of more digits than the framework's number readers can gather.
bool exponentsReadable (const char* text, std::size_t length) noexcept;
} // namespace DocumentChecks
