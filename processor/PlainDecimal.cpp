/*
 * Reads a number in two passes: a scan checks the whole text against the accepted form and tracks
 * its decimal magnitude, then std::from_chars converts the same characters. The scan keeps out
 * words such as "inf", which from_chars would accept, and its magnitude settles results that are
 * out of range.
 */
#include "processor/PlainDecimal.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace
{
bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

// Far beyond any double's decimal exponent, far below overflow when a million digits are added to it.
constexpr std::int64_t kExponentSaturation = 1000000000;
} // namespace

std::optional<double> readPlainDecimal (std::string_view text) noexcept
{
    const std::size_t length = text.size();
    std::size_t i = 0;
    const bool negative = length > 0 && text[0] == '-';
    if (length > 0 && (text[0] == '-' || text[0] == '+'))
        ++i;

    // The decimal exponent of the first significant digit, which decides between infinity and zero when
    // the value lies beyond a double.
    const std::size_t mantissa = i;
    // Ends as the power of ten just above the mantissa: "123.4" gives 3 and "0.05" gives -1.
    std::int64_t magnitude = 0;
    bool significant = false;
    while (i < length && isDigit (text[i]))
    {
        significant = significant || text[i] != '0';
        magnitude += significant ? 1 : 0;
        ++i;
    }
    std::size_t digits = i - mantissa;
    if (i < length && text[i] == '.')
    {
        const std::size_t fraction = ++i;
        while (i < length && isDigit (text[i]))
        {
            if (! significant && text[i] == '0')
                --magnitude;
            significant = significant || text[i] != '0';
            ++i;
        }
        digits += i - fraction;
    }
    if (digits == 0)
        return {};

    std::int64_t exponent = 0;
    if (i < length && (text[i] == 'e' || text[i] == 'E'))
    {
        ++i;
        const bool negativeExponent = i < length && text[i] == '-';
        if (i < length && (text[i] == '-' || text[i] == '+'))
            ++i;
        const std::size_t first = i;
        // Capping after each digit keeps the next multiplication by ten within 64 bits, however
        // long the exponent is.
        while (i < length && isDigit (text[i]))
            exponent = std::min (exponent * 10 + (text[i++] - '0'), kExponentSaturation);
        if (i == first)
            return {};
        exponent = negativeExponent ? -exponent : exponent;
    }
    if (i != length)
        return {};

    double value = 0.0;
    // Starts behind the sign because from_chars accepts no plus; the minus is put back at the end,
    // so "-0" gives negative zero.
    const auto parsed = std::from_chars (text.data() + mantissa, text.data() + length, value);
    // "1e400" has 1 + 400 > 0 and becomes infinity; "1e-400" has 1 - 400 < 0 and becomes zero.
    if (parsed.ec == std::errc::result_out_of_range)
        value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    else if (parsed.ec != std::errc() || parsed.ptr != text.data() + length)
        return {};
    return negative ? -value : value;
}
