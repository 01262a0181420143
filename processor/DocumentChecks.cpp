#include "processor/DocumentChecks.h"

#include <cstring>

namespace DocumentChecks
{
namespace
{
// Every reader of numbers in the framework gathers an exponent in an int: more digits than these overflow it.
constexpr std::size_t kMaxExponentDigits = 9;

bool startsWith (const char* text, std::size_t at, std::size_t length, const char* prefix) noexcept
{
    const std::size_t n = std::strlen (prefix);
    return length - at >= n && std::memcmp (text + at, prefix, n) == 0;
}

// Position just past the first `terminator` at or after `from`, or the end of the text.
std::size_t skipPast (const char* text, std::size_t from, std::size_t length, const char* terminator) noexcept
{
    const std::size_t n = std::strlen (terminator);
    for (std::size_t i = from; i + n <= length; ++i)
        if (std::memcmp (text + i, terminator, n) == 0)
            return i + n;
    return length;
}

bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

// The exponent whose sign or first digit is at `at`: where it ends, and whether its digits fit an int.
std::size_t skipExponent (const char* text, std::size_t at, std::size_t length, bool& readable) noexcept
{
    std::size_t j = at;
    if (j < length && (text[j] == '+' || text[j] == '-'))
        ++j;
    while (j < length && text[j] == '0')
        ++j;
    const std::size_t first = j;
    while (j < length && isDigit (text[j]))
        ++j;
    readable = j - first <= kMaxExponentDigits;
    return j;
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
        if ((text[i] != 'e' && text[i] != 'E') || ! (isDigit (text[i - 1]) || text[i - 1] == '.'))
            continue;
        bool readable = true;
        skipExponent (text, i + 1, length, readable);
        if (! readable)
            return false;
    }
    return true;
}
} // namespace DocumentChecks
