/*
 * Finds the shortest fixed-point text, from a given number of decimals up, that reads back as the
 * same float, by adding one decimal a round.
 */
#include "processor/ExactDecimalText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace
{
// Fixed-point decimals that pin down even the smallest subnormal float.
constexpr int kMaxFixedDecimals = 60;
} // namespace

juce::String exactDecimalText (float value, int minDecimals)
{
    // Room for the longest text: a sign, 39 whole digits, a dot and 60 decimals make 101
    // characters.
    std::array<char, 160> buffer {};
    juce::String text;
    for (int decimals = std::max (0, minDecimals); decimals <= kMaxFixedDecimals; ++decimals)
    {
        const auto written = std::to_chars (buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
        if (written.ec != std::errc())
            break;
        text = juce::String (buffer.data(), (size_t) (written.ptr - buffer.data()));

        double readBack = 0.0;
        const auto parsed = std::from_chars (buffer.data(), written.ptr, readBack);
        if (parsed.ec == std::errc() && (float) readBack == value)
            break;
    }
    return text;
}
