/*
 * Turns JSON text into juce::var values in one pass over its UTF-8 bytes. A list of open
 * containers stands in for recursion: a step handles a closing bracket, a comma or an element of
 * the innermost one, and a finished container is handed to its parent like any other element. The
 * reading methods share one byte offset, so each starts where the last one stopped. A fault stores
 * its outcome and message and returns false, which ends the loop and leaves the caller's result as
 * it was.
 */
#include "processor/JsonReader.h"

#include "processor/PlainDecimal.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace JsonReader
{
namespace
{
constexpr std::size_t kMaxExponentDigits = 9;        // an int holds every exponent of this many digits
constexpr std::int64_t kLargestInt = 0x7fffffff;     // whole numbers beyond it become 64-bit values
constexpr std::size_t kShownNumberLength = 40;       // a number in a message is cut after this many characters

bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

bool isWhitespace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// One object or array whose closing bracket has not been read yet.
struct Container
{
    juce::var value;
    bool isObject = false;
    bool holdsElement = false;   // an element was read and no comma has followed it yet
    std::size_t start = 0;       // just past its opening bracket
    juce::Identifier member;     // objects: the member whose value is read next
};

class Parser
{
public:
    // Keeps a pointer into the source string's own UTF-8 bytes, so that string must outlive the
    // parser and stay unchanged while it runs.
    Parser (const juce::String& source, int depthLimit)
        : text (source.toRawUTF8()), length (source.getNumBytesAsUTF8()), maxDepth (depthLimit)
    {
        // openContainer() refuses to go past the limit, so the list never reallocates and
        // references into it stay valid while a nested container is added.
        open.reserve ((std::size_t) std::max (0, depthLimit));
    }

    // Writes the result on success and the message on failure, never both, so a caller's old value
    // survives a failed read.
    Outcome run (juce::var& result, juce::String& message)
    {
        if (readDocument())
        {
            result = document;
            return Outcome::read;
        }
        message = fault;
        return outcome;
    }

private:
    bool readDocument()
    {
        skipWhitespace();
        // Empty or blank text counts as read, and the result is then a void value.
        if (at == length)
            return true;
        if (text[at] != '{' && text[at] != '[')
            return syntaxError ("Expected '{' or '['", at);
        if (! openContainer())
            return false;
        while (! open.empty())
            if (! readStep())
                return false;
        return true;
    }

    // One element, comma or closing bracket of the innermost open object or array.
    bool readStep()
    {
        skipWhitespace();
        auto& container = open.back();
        // At the end of the text this is a null character, which matches no bracket or comma, so
        // the end needs no check of its own until an element is due.
        const char next = at < length ? text[at] : '\0';
        if (next == (container.isObject ? '}' : ']'))
        {
            ++at;
            closeContainer();
            return true;
        }
        // The comma takes a step of its own. In "[1,]" the steps read 1, then the comma, then the
        // bracket, which is why a comma before a closing bracket passes; in "[1 2]" the 2 is
        // refused here.
        if (container.holdsElement)
        {
            if (next != ',')
                return syntaxError (container.isObject ? "Expected ',' or '}'" : "Expected ',' or ']'", at);
            ++at;
            container.holdsElement = false;
            return true;
        }
        // Reached when an element is due but the text has ended, as in "[" or "[1,". The position
        // given is that of the unclosed bracket, since the end of the text would not show which
        // one is open. "[1" fails earlier, at the missing comma.
        if (at == length)
            return syntaxError (container.isObject ? "Unexpected EOF in object declaration" : "Unexpected EOF in array declaration",
                                container.start);
        if (container.isObject && ! readMemberName (container))
            return false;
        return readValue();
    }

    // Expects a character at the current offset, which readStep() has checked. The name is kept in
    // the container, not passed on, because its value may be a nested container that is finished
    // many steps later.
    bool readMemberName (Container& container)
    {
        if (text[at] != '"')
            return syntaxError ("Expected a property name in double-quotes", at);
        const std::size_t nameStart = ++at;
        juce::String name;
        if (! readString ('"', name))
            return false;
        if (name.isEmpty())
            return syntaxError ("Invalid property name", nameStart);
        skipWhitespace();
        if (at == length || text[at] != ':')
            return syntaxError ("Expected ':'", at);
        ++at;
        container.member = name;
        return true;
    }

    bool readValue()
    {
        skipWhitespace();
        if (at == length)
            return syntaxError ("Syntax error", at);

        const char first = text[at];
        if (first == '{' || first == '[')
            return openContainer();
        if (first == '"' || first == '\'')
        {
            ++at;
            juce::String value;
            if (! readString (first, value))
                return false;
            add (value);
            return true;
        }
        if (first == '-' || isDigit (first))
            return readNumber();

        for (const auto& [word, value] : { std::pair<std::string_view, juce::var> { "true", true },
                                           std::pair<std::string_view, juce::var> { "false", false },
                                           std::pair<std::string_view, juce::var> { "null", juce::var() } })
        {
            // Compares only as many bytes as the text still has. A word is matched without looking
            // at what follows it, so in "[truex]" the value is added and the next step refuses the
            // 'x'.
            if (std::string_view (text + at, std::min (word.size(), length - at)) == word)
            {
                at += word.size();
                add (value);
                return true;
            }
        }
        return syntaxError ("Syntax error", at);
    }

    // The text after an opening quote, up to the closing one.
    bool readString (char quote, juce::String& value)
    {
        juce::MemoryOutputStream bytes (64);
        for (;;)
        {
            if (at == length)
                return syntaxError ("Unexpected EOF in string constant", at);
            // Working on single bytes is enough: in UTF-8 every byte of a multi-byte character is
            // 0x80 or above, so none can be mistaken for a quote or backslash.
            const char c = text[at++];
            if (c == quote)
                break;
            if (c != '\\')
            {
                bytes.writeByte (c);
                continue;
            }

            if (at == length)
                return syntaxError ("Unexpected EOF in string constant", at);
            const std::size_t escapeStart = at;
            const char escaped = text[at++];
            switch (escaped)
            {
                case 'a': bytes.writeByte ('\a'); break;
                case 'b': bytes.writeByte ('\b'); break;
                case 'f': bytes.writeByte ('\f'); break;
                case 'n': bytes.writeByte ('\n'); break;
                case 'r': bytes.writeByte ('\r'); break;
                case 't': bytes.writeByte ('\t'); break;
                case 'u':
                {
                    juce::juce_wchar unit = 0;
                    for (int i = 0; i < 4; ++i)
                    {
                        // The cast to unsigned char keeps bytes from 0x80 up from turning into
                        // negative values. The end of the text counts as a bad digit, so a cut-off
                        // escape is refused.
                        const int digit = at < length ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[at]) : -1;
                        if (digit < 0)
                            return syntaxError ("Syntax error in unicode escape sequence", escapeStart);
                        // Each digit shifts the earlier ones up four bits: 00e9 runs through 0, 0,
                        // 0xe and 0xe9, which is then written as two UTF-8 bytes.
                        unit = (unit << 4) + (juce::juce_wchar) digit;
                        ++at;
                    }
                    // A zero character would end the resulting string early, so it is refused.
                    if (unit == 0)
                        return syntaxError ("Unexpected EOF in string constant", at);
                    bytes.appendUTF8Char (unit);
                    break;
                }
                default: bytes.writeByte (escaped); break;   // the character itself: quotes, '\', '/' and any other
            }
        }
        value = bytes.toUTF8();
        return true;
    }

    // Walks over the number first and converts it afterwards, so that a refused number can be
    // quoted whole in the message. The sign is left out of the converted digits and applied at the
    // end, because whitespace may stand between the two.
    bool readNumber()
    {
        const std::size_t start = at;
        const bool negative = text[at] == '-';
        if (negative)
        {
            ++at;
            skipWhitespace();
        }
        if (at == length || ! isDigit (text[at]))
            return syntaxError ("Syntax error in number", at);

        const std::size_t digitsStart = at;
        skipDigits();
        const std::size_t wholeEnd = at;
        bool isWhole = true;
        bool exponentFits = true;
        if (at < length && text[at] == '.')
        {
            isWhole = false;
            ++at;
            skipDigits();
        }
        if (at < length && (text[at] == 'e' || text[at] == 'E'))
        {
            // An exponent without digits is not one: the number ends before its 'e', and what follows is a fault.
            isWhole = false;
            const std::size_t exponentMark = at++;
            if (at < length && (text[at] == '+' || text[at] == '-'))
                ++at;
            const std::size_t exponentStart = at;
            // Leading zeros do not count towards the digit limit: 1e0000000012 has two significant
            // exponent digits and passes.
            while (at < length && text[at] == '0')
                ++at;
            const std::size_t significantStart = at;
            skipDigits();
            if (at == exponentStart)
                at = exponentMark;
            else
                exponentFits = at - significantStart <= kMaxExponentDigits;
        }
        // A whole number must be followed by whitespace, a comma or a closing bracket, so "12x" is
        // refused at the 'x'. The end of the text is let through, and the next step reports the
        // unclosed container.
        if (isWhole && at < length && ! (isWhitespace (text[at]) || text[at] == ',' || text[at] == '}' || text[at] == ']'))
            return syntaxError ("Syntax error in number", at);

        std::int64_t wholePart = 0;
        // Also run for numbers with a fraction or exponent, where the value is dropped and only
        // the range check matters. The largest whole part that passes is 9223372036854775807.
        const auto whole = std::from_chars (text + digitsStart, text + wholeEnd, wholePart);
        if (whole.ec != std::errc() || ! exponentFits)
            return tooLarge (start);

        if (isWhole)
        {
            // The digits carry no sign, so the value is zero or more and negating it cannot
            // overflow. The size is compared without the sign: 2147483647 becomes an int, while
            // 2147483648 and -2147483648 become 64-bit values.
            const auto value = negative ? -wholePart : wholePart;
            add (wholePart > kLargestInt ? juce::var ((juce::int64) value) : juce::var ((int) value));
        }
        else
        {
            const auto value = readPlainDecimal (std::string_view (text + digitsStart, at - digitsStart));
            add (negative ? -value.value_or (0.0) : value.value_or (0.0));
        }
        return true;
    }

    bool openContainer()
    {
        // Checked before the bracket is consumed. With a limit of 2, "[[" is accepted and a third
        // bracket finds two containers open and is refused.
        if (open.size() >= (std::size_t) maxDepth)
            return beyondLimits ("it nests objects and arrays more than " + juce::String (maxDepth) + " deep.");
        Container container;
        container.isObject = text[at] == '{';
        container.value = container.isObject ? juce::var (new juce::DynamicObject()) : juce::var (juce::Array<juce::var>());
        container.start = ++at;
        open.push_back (std::move (container));
        return true;
    }

    void closeContainer()
    {
        // Copied out before the pop, which destroys the container it comes from. The pop must come
        // before add(), so that the value lands in the parent and not in itself.
        const auto finished = open.back().value;
        open.pop_back();
        if (open.empty())
            document = finished;
        else
            add (finished);
    }

    // Needs an open container. A member name that occurs twice in one object keeps its last value,
    // since setting a property replaces the earlier one.
    void add (const juce::var& value)
    {
        auto& container = open.back();
        if (container.isObject)
            container.value.getDynamicObject()->setProperty (container.member, value);
        else
            container.value.getArray()->add (value);
        container.holdsElement = true;
    }

    void skipWhitespace() noexcept
    {
        while (at < length && isWhitespace (text[at]))
            ++at;
    }

    void skipDigits() noexcept
    {
        while (at < length && isDigit (text[at]))
            ++at;
    }

    // Counts lines and columns from the start of the text, both from 1, so the cost falls on
    // failed documents alone. In "[1,", a line break, then " x", the 'x' is at 2:2. Returns false
    // so that callers can return the call itself.
    bool syntaxError (const juce::String& what, std::size_t where)
    {
        int line = 1;
        int column = 1;
        for (std::size_t i = 0; i < where && i < length; ++i)
        {
            if (text[i] == '\n')
            {
                ++line;
                column = 1;
            }
            else if (((unsigned char) text[i] & 0xc0) != 0x80)   // not a continuation byte of a multi-byte character
            {
                ++column;
            }
        }
        outcome = Outcome::notJson;
        fault = juce::String (line) + ":" + juce::String (column) + ": error: " + what;
        return false;
    }

    // Must be called once the offset is past the number, since the text between the two is what
    // the message quotes.
    bool tooLarge (std::size_t start)
    {
        const std::string_view number (text + start, at - start);
        juce::String shown (number.data(), std::min (number.size(), kShownNumberLength));
        if (number.size() > kShownNumberLength)
            shown << "...";

        // Named by the member that holds it, directly or in an array.
        juce::String holder = "the document";
        // Searches from the innermost container outwards and stops at the first object: in
        // {"gain":[[1e9999999999]]} both arrays are passed over and "gain" is named.
        for (auto c = open.rbegin(); c != open.rend(); ++c)
        {
            if (c->isObject)
            {
                holder = "\"" + c->member.toString() + "\"";
                break;
            }
        }
        return beyondLimits (holder + " holds " + shown + ", a number too large to be read.");
    }

    bool beyondLimits (const juce::String& what)
    {
        outcome = Outcome::beyondLimits;
        fault = what;
        return false;
    }

    const char* const text;
    const std::size_t length;
    const int maxDepth;
    // Byte offset of the next unread character, never beyond the length.
    std::size_t at = 0;
    std::vector<Container> open;
    juce::var document;
    // Has a meaning for the caller only after a failure, when one of the fault methods has set it.
    Outcome outcome = Outcome::read;
    juce::String fault;
};
} // namespace

Outcome parse (const juce::String& text, int maxDepth, juce::var& result, juce::String& message)
{
    return Parser (text, maxDepth).run (result, message);
}
} // namespace JsonReader
