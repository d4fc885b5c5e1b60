// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The tape protocol: parsing of case lines and the JSON it answers with.

#include "tape.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tastolix::tape {
namespace {

// Pins the tape protocol from the input text to the JSON answer. parseCase turns a line into
// steps, runCase plays them and returns one JSON object, and runStream does this line by line for
// a whole input. The answers are compared as whole strings or fragments, so field order and
// spacing count too.
TEST(TapeOutput, AnswersTheDocumentedExampleExactly) {
  // Operators apply from left to right, so the result is (1+2)*3 = 9. The trace holds one caption
  // for each of the six keys.
  EXPECT_EQ(runCase(parseCase("1+2*3+")),
            R"({"display":"9, ","indicator":"","entry":"9,","accu":"9","op":"+",)"
            R"("entering":false,"error":false,"trace":["caption:1 ","caption:1, ",)"
            R"("caption:2 ","caption:3, ","caption:3 ","caption:9, "]})");
}

TEST(TapeOutput, EmptyCaseShowsTheFreshCalculator) {
  // The trace stays empty although the display already shows "0, ".
  EXPECT_EQ(runCase({}), R"({"display":"0, ","indicator":"","entry":"0","accu":"0","op":"+",)"
                         R"("entering":false,"error":false,"trace":[]})");
}

TEST(TapeJson, EscapesAndEncodesLatin1AsUtf8) {
  EXPECT_EQ(jsonString("a\"b\\c"), R"("a\"b\\c")");
  EXPECT_EQ(jsonString("\n\r\t"), R"("\n\r\t")");
  // The explicit length keeps the zero byte, at which a plain C string would end.
  EXPECT_EQ(jsonString(std::string("\x01\x00", 2)), R"("\u0001\u0000")");
  // Each Latin-1 byte above 7F becomes two UTF-8 bytes: FC turns into C3 BC, and A0 into C2 A0.
  EXPECT_EQ(jsonString("\xFC\xA0"), "\"\xC3\xBC\xC2\xA0\"");
}

TEST(TapeParse, PasteEscapesAndEmptyText) {
  // The escaped brace \} belongs to the pasted text and does not close it. Spaces between steps
  // produce no step, which leaves five.
  const auto steps = parseCase(R"({a\n\r\t\\\}\{\x41\xff} {} # @ 1)");
  // ASSERT rather than EXPECT, because the indexing below would run past the end of a shorter
  // vector.
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0].kind, Step::Kind::Paste);
  EXPECT_EQ(steps[0].text, "a\n\r\t\\}{A\xFF");
  EXPECT_EQ(steps[1].kind, Step::Kind::Paste);
  EXPECT_EQ(steps[1].text, "");
  EXPECT_EQ(steps[2].kind, Step::Kind::PasteNoText);
  EXPECT_EQ(steps[3].kind, Step::Kind::Copy);
  EXPECT_EQ(steps[4].key, KeyId::T1);
}

TEST(TapeParse, EveryKeyCharacter) {
  const auto steps = parseCase("0123456789,+-*/C");
  // The order must match the characters of the string above, position by position.
  const KeyId expected[] = {KeyId::T0,   KeyId::T1,    KeyId::T2,   KeyId::T3,
                            KeyId::T4,   KeyId::T5,    KeyId::T6,   KeyId::T7,
                            KeyId::T8,   KeyId::T9,    KeyId::Tdot, KeyId::Tadd,
                            KeyId::Tsub, KeyId::Tmult, KeyId::Tdiv, KeyId::Tclear};
  ASSERT_EQ(steps.size(), std::size(expected));
  for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i].key, expected[i]) << i;
}

struct BadLine {
  const char* line;
  std::size_t column;
};

std::ostream& operator<<(std::ostream& os, const BadLine& b) {
  return os << b.line;
}

class TapeParseErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(TapeParseErrors, NameTheColumn) {
  try {
    parseCase(GetParam().line);
    ADD_FAILURE() << "accepted " << GetParam().line;
  } catch (const TapeError& e) {
    EXPECT_EQ(e.column(), GetParam().column) << GetParam().line << ": " << e.what();
  }
}

// Columns count from 1. An unclosed paste names its opening brace, as in "1 {23" with 3, and a bad
// or cut-off escape names its backslash, as in "{ab\" with 4.
INSTANTIATE_TEST_SUITE_P(Lines, TapeParseErrors,
                         ::testing::Values(BadLine{"12x", 3}, BadLine{"1 {23", 3},
                                           BadLine{"{\\q}", 2}, BadLine{"{\\x4}", 2},
                                           BadLine{"{ab\\", 4}, BadLine{"c", 1}, BadLine{"=", 1},
                                           BadLine{"1.", 2}));

TEST(TapeStream, SkipsBlankAndCommentLinesAndStopsAtAnError) {
  std::istringstream in("% note\n\n \t \r\n1+1+\r\n2\n9?\n3\n");
  std::ostringstream out, err;
  EXPECT_EQ(runStream(in, out, err), 2);
  std::istringstream lines(out.str());
  std::string first, second, third;
  std::getline(lines, first);
  std::getline(lines, second);
  // Only the two lines before the error are answered; neither "9?" nor the "3" after it yields
  // output.
  EXPECT_FALSE(std::getline(lines, third));
  EXPECT_NE(first.find(R"("display":"2, ")"), std::string::npos) << first;
  EXPECT_NE(second.find(R"("display":"2 ")"), std::string::npos) << second;
  EXPECT_EQ(err.str(), "tastolix-tape: line 6, column 2: unexpected character '?'\n");
}

}  // namespace
}  // namespace tastolix::tape
