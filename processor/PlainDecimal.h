#pragma once

#include <optional>
#include <string_view>

// Reads numbers written by people and spreadsheets into calibration files. Message thread.
//
// The double nearest to a plain decimal number: an optional sign, digits with at most one point ("-12.5", "5.",
// ".25"), and an optional exponent ("3e-2"). Exact for any number of digits and free of the locale; infinity or
// zero (with the number's sign) beyond the range of a double. Nothing for any other text: hex, a second point,
// a unit, white space, an empty text.
std::optional<double> readPlainDecimal (std::string_view text) noexcept;
