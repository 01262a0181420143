/*
 * Scans XML and JSON text in single forward passes, to refuse nesting that is too deep and numbers
 * too long to gather. The XML and exponent scans answer yes or no, while the JSON check returns a
 * message that names the member at fault. Each scan keeps a byte index and, where nesting matters,
 * a depth counter in place of recursion. None of them judges whether the document is well formed.
 */
#include "processor/DocumentChecks.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace DocumentChecks
{
namespace
{
// The framework's JSON reader gathers the whole part of a number in a 64-bit integer, and every reader of
// numbers gathers an exponent in an int: more digits than these overflow them.
constexpr std::size_t kMaxExponentDigits = 9;

// Needs at <= length, since the subtraction is unsigned. The text need not end in a null.
bool startsWith (const char* text, std::size_t at, std::size_t length, const char* prefix) noexcept
{
    const std::size_t n = std::strlen (prefix);
    return length - at >= n && std::memcmp (text + at, prefix, n) == 0;
}

// Position just past the first `terminator` at or after `from`, or the end of the text.
std::size_t skipPast (const char* text, std::size_t from, std::size_t length, const char* terminator) noexcept
{
    const std::size_t n = std::strlen (terminator);
    // A text shorter than the terminator, or a start near the end, makes no comparison, so nothing
    // past length is read.
    for (std::size_t i = from; i + n <= length; ++i)
        if (std::memcmp (text + i, terminator, n) == 0)
            return i + n;
    // An unterminated comment or section swallows the rest, which ends the caller's scan.
    return length;
}

bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

// The exponent whose sign or first digit is at `at`: where it ends, and whether its digits fit an int.
std::size_t skipExponent (const char* text, std::size_t at, std::size_t length, bool& readable) noexcept
{
    std::size_t j = at;
    if (j < length && (text[j] == '+' || text[j] == '-'))
        ++j;
    // Leading zeros do not add to the value, so they are not counted: e0000000000012 has two
    // digits.
    while (j < length && text[j] == '0')
        ++j;
    const std::size_t first = j;
    while (j < length && isDigit (text[j]))
        ++j;
    // Nine digits reach at most 999999999, which fits a 32-bit int; ten are refused even where the
    // value would fit.
    readable = j - first <= kMaxExponentDigits;
    return j;
}

// Builds the value digit by digit and stops at the first overflow. The sign is left out, so
// 9223372036854775807 passes and 9223372036854775808 fails, with or without a minus. An empty
// range counts as 0 and fits.
bool wholePartFits (const std::string& text, std::size_t first, std::size_t last) noexcept
{
    std::int64_t value = 0;
    for (std::size_t i = first; i < last; ++i)
        if (__builtin_mul_overflow (value, 10, &value) || __builtin_add_overflow (value, text[i] - '0', &value))
            return false;
    return true;
}
} // namespace

bool xmlNestsWithin (const char* text, std::size_t length, int maxDepth) noexcept
{
    int depth = 0;
    for (std::size_t i = 0; i < length;)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }
        if (startsWith (text, i, length, "<!--"))
        {
            i = skipPast (text, i + 4, length, "-->");
            continue;
        }
        if (startsWith (text, i, length, "<![CDATA["))
        {
            i = skipPast (text, i + 9, length, "]]>");
            continue;
        }
        if (startsWith (text, i, length, "<?"))
        {
            i = skipPast (text, i + 2, length, "?>");
            continue;
        }
        if (startsWith (text, i, length, "</"))
        {
            --depth;
            i = skipPast (text, i + 2, length, ">");
            continue;
        }

        // An opening tag (or a declaration, counted as one to be safe): to its '>' outside quoted values.
        if (++depth > maxDepth)
            return false;
        // A '>' inside a quoted value must not end the tag, and only the same kind of quote closes
        // the value.
        char quote = 0;
        std::size_t j = i + 1;
        for (; j < length; ++j)
        {
            const char c = text[j];
            if (quote != 0)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
        }
        // A self-closing element gives its level back only after the test above, so with maxDepth
        // 1 the text <a><b/></a> is refused.
        if (j < length && text[j - 1] == '/')
            --depth;
        i = j + 1;
    }
    return true;
}

bool exponentsReadable (const char* text, std::size_t length) noexcept
{
    for (std::size_t i = 1; i < length; ++i)
    {
        // Only an 'e' after a digit or a dot can start an exponent, which is why the loop begins
        // at 1. Context is not looked at, so 3e1234567890 is refused inside a name too.
        if ((text[i] != 'e' && text[i] != 'E') || ! (isDigit (text[i - 1]) || text[i - 1] == '.'))
            continue;
        bool readable = true;
        skipExponent (text, i + 1, length, readable);
        if (! readable)
            return false;
    }
    return true;
}

juce::Result checkJson (const juce::String& json, int maxDepth)
{
    const std::string text = json.toStdString();
    const std::size_t length = text.size();
    std::string member;  // the member name read last: where a number stands
    int depth = 0;

    const auto numberFault = [&member] (const std::string& number)
    {
        // Cut so that a number of thousands of digits does not fill the message.
        const auto shown = number.size() > 40 ? number.substr (0, 40) + "..." : number;
        return juce::Result::fail ("\"" + juce::String::fromUTF8 (member.c_str()) + "\" holds " + juce::String (shown)
                                   + ", a number too large to be read.");
    };

    for (std::size_t i = 0; i < length;)
    {
        const char c = text[i];
        if (c == '"')
        {
            std::size_t j = i + 1;
            // A backslash takes the next byte with it, so an escaped quote does not end the
            // string. This step can carry j past the end, hence the min below.
            while (j < length && text[j] != '"')
                j += text[j] == '\\' ? 2u : 1u;
            const std::string contents = text.substr (i + 1, std::min (j, length) - i - 1);
            i = j + 1;
            std::size_t k = i;
            while (k < length && juce::CharacterFunctions::isWhitespace (text[k]))
                ++k;
            // Only a string followed by a colon is a name. Array elements keep the name before the
            // array: in "gains": [1, 2] both numbers belong to gains.
            if (k < length && text[k] == ':')
                member = contents;
            continue;
        }
        if (c == '{' || c == '[')
        {
            if (++depth > maxDepth)
                return juce::Result::fail ("it nests objects and arrays more than " + juce::String (maxDepth) + " deep.");
            ++i;
            continue;
        }
        if (c == '}' || c == ']')
        {
            --depth;
            ++i;
            continue;
        }
        if (c == '-' || isDigit (c))
        {
            const std::size_t start = i;
            std::size_t j = c == '-' ? i + 1 : i;
            const std::size_t wholeFirst = j;
            while (j < length && isDigit (text[j]))
                ++j;
            // Judged before the fraction is read, so the number of decimals is not limited.
            bool fits = wholePartFits (text, wholeFirst, j);
            while (j < length && (isDigit (text[j]) || text[j] == '.'))
                ++j;
            if (j < length && (text[j] == 'e' || text[j] == 'E'))
            {
                bool readable = true;
                j = skipExponent (text.data(), j + 1, length, readable);
                // Either part can fail the number: 1e1234567890 has a whole part that fits but ten
                // exponent digits.
                fits = fits && readable;
            }
            if (! fits)
                return numberFault (text.substr (start, j - start));
            i = std::max (j, start + 1);
            continue;
        }
        ++i;
    }
    return juce::Result::ok();
}
} // namespace DocumentChecks
