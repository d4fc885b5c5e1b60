// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Reading, rounding and writing number text.

#include "numbertext.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tastolix {
namespace {

// Checks parseNumber, roundDecimal and formatNumber against tables of inputs and expected results,
// one parameterised suite for each function. Separate tests cover what a plain table comparison
// would not show: the sign of zero, a result one double away from the nearest one, and the message
// of a rejected text. Doubles are compared for equality without a tolerance, so a change in the
// last bit fails.
struct ParseCase {
  const char* text;
  double value;
};

// GoogleTest uses this operator to print a parameter, so a case appears as its text rather than as
// raw bytes. It must stay in the namespace of ParseCase to be found.
std::ostream& operator<<(std::ostream& os, const ParseCase& c) {
  return os << c.text;
}

class ParseNumber : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumber, ReadsTheFormsTheEngineHolds) {
  EXPECT_EQ(parseNumber(GetParam().text), GetParam().value) << GetParam().text;
}

// Spaces around the number, leading zeros and a missing digit on either side of the comma are
// accepted. "0,0000123" is 123 divided by 10^7.
INSTANTIATE_TEST_SUITE_P(Forms, ParseNumber,
                         ::testing::Values(ParseCase{" ,5", 0.5}, ParseCase{"-,5", -0.5},
                                           ParseCase{"005", 5.0}, ParseCase{"12,", 12.0},
                                           ParseCase{" ,", 0.0}, ParseCase{",", 0.0},
                                           ParseCase{"+7", 7.0}, ParseCase{"  42  ", 42.0},
                                           ParseCase{"-99999999", -99999999.0},
                                           ParseCase{"0,0000123", 1.23e-05},
                                           ParseCase{"3,14", 3.14}));

TEST(ParseNumberSign, LoneCommaWithMinusIsNegativeZero) {
  const double v = parseNumber("-,");
  EXPECT_EQ(v, 0.0);
  // The comparison above holds for both zeros, because 0.0 == -0.0; only the sign bit tells them
  // apart.
  EXPECT_TRUE(std::signbit(v));
}

// The exact value is the digit integer divided by 10^k at a 64-bit significand and then
// rounded to a double: for these texts that differs from the correctly rounded double.
TEST(ParseNumberRounding, RoundsTwiceLikeTheCalculator) {
  EXPECT_NE(parseNumber("0,0010549"), 0.0010549);
  // nextafter towards 1.0 gives the neighbouring double above, so the result must be off by
  // exactly one step, upwards.
  EXPECT_EQ(parseNumber("0,0010549"), std::nextafter(0.0010549, 1.0));
}

TEST(ParseNumberErrors, RejectsTextWithoutDigitOrComma) {
  for (const char* text : {"", "   ", "-", "+", "1,2,3", "1e5", "--1", "1 2", "a"}) {
    try {
      parseNumber(text);
      // ADD_FAILURE records the failure without leaving the loop, so the remaining texts are still
      // tried.
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const NumberFormatError& e) {
      // The umlaut is the single Latin-1 byte FC, so the message is compared as Latin-1, not
      // UTF-8.
      EXPECT_EQ(std::string(e.what()),
                std::string("'") + text + "' ist kein g\xFCltiger Gleitkommawert");
    }
  }
}

struct RoundCase {
  double value;
  int places;
  double expected;
};

class RoundDecimal : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundDecimal, RoundsToTheNearestStepTiesToEven) {
  EXPECT_EQ(roundDecimal(GetParam().value, GetParam().places), GetParam().expected)
      << GetParam().value;
}

// 0.99960016 at 3 places is 999.60016 steps, which rounds to 1000 steps and so to 1. 12345678.5 is
// already a whole number of steps at 7 places and stays unchanged.
INSTANTIATE_TEST_SUITE_P(
    Steps, RoundDecimal,
    ::testing::Values(RoundCase{1.0 / 3.0, 7, 0.3333333}, RoundCase{2.0 / 3.0, 7, 0.6666667},
                      RoundCase{0.99960016, 3, 1.0}, RoundCase{0.0, 7, 0.0},
                      RoundCase{12345678.5, 7, 12345678.5}, RoundCase{0.123456, 3, 0.123},
                      // 1.00000005 as a double lies just below the decimal half.
                      RoundCase{2.0000001 / 2.0, 7, 1.0}));

struct FormatCase {
  double value;
  const char* text;
};

class FormatNumber : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatNumber, WritesAtMostEightSignificantDigits) {
  EXPECT_EQ(formatNumber(GetParam().value), GetParam().text) << GetParam().value;
}

// 12345678.5 and 99999998.5 separate half up from ties to even, which would keep the even last
// digit 8. 99999999.5 carries through all eight nines and gives a nine-character text with one
// significant digit. Negative zero must lose its sign.
INSTANTIATE_TEST_SUITE_P(
    Texts, FormatNumber,
    ::testing::Values(FormatCase{0.0, "0"}, FormatCase{-0.0, "0"}, FormatCase{9.0, "9"},
                      FormatCase{-5.0, "-5"}, FormatCase{0.5, "0,5"},
                      FormatCase{0.3333333, "0,3333333"}, FormatCase{33.3333333, "33,333333"},
                      FormatCase{12345678.5, "12345679"}, FormatCase{-12345678.5, "-12345679"},
                      FormatCase{99999998.5, "99999999"}, FormatCase{99999999.5, "100000000"},
                      FormatCase{0.0001, "0,0001"}, FormatCase{0.001, "0,001"},
                      FormatCase{1.0, "1"}, FormatCase{10.0, "10"}, FormatCase{100.5, "100,5"},
                      FormatCase{98765424.0, "98765424"}, FormatCase{0.123, "0,123"}));

}  // namespace
}  // namespace tastolix
