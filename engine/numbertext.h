// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Number text: numbers held as text with the comma as decimal separator, and the
// exact arithmetic that reads, rounds and writes them. Every step is computed with a
// 64-bit significand (x87 extended precision), rounded to nearest-even, and every
// stored value is rounded to a double. Results differ from a plain-double route in
// the last shown digit, which users see.

#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tastolix {

static_assert(std::numeric_limits<long double>::digits == 64,
              "Tastolix needs long double with a 64-bit significand (x87 extended precision); "
              "this target has none. Build on x86 or x86-64 with GCC or Clang.");
static_assert(std::numeric_limits<double>::is_iec559, "double must be IEEE 754 binary64");

// Raised by parseNumber for a text it does not accept. No key press or paste can
// produce such a text; if it ever happens the message reaches the user as an error.
class NumberFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a number text: blanks, optional sign, digits, optional comma and digits,
// blanks. Needs at least one digit or the comma. The value is the exact digit
// integer divided by 10^k at a 64-bit significand, then rounded to a double.
// Throws NumberFormatError("'<text>' ist kein gültiger Gleitkommawert") otherwise
// (the message is Latin-1, like all engine texts).
double parseNumber(std::string_view text);

// Rounds `value` to `places` decimal places: n = round-half-even(value / f) with
// f the double nearest 10^-places, result n * f rounded to a double.
double roundDecimal(double value, int places);

// Writes `value` with at most 8 significant digits in fixed notation, comma as
// separator, no trailing zeros ("0" for either zero). Rounds half up in magnitude
// on the 18 significant digits of the value.
std::string formatNumber(double value);

}  // namespace tastolix
