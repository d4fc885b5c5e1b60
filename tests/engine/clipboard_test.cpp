// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The paste and copy commands: trimming, the accepted characters, the refusals.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "recording_feedback.h"

namespace tastolix {
namespace {

using testing::Rig;

struct PasteCase {
  const char* name;
  const char* before;  // keys pressed first
  std::string clipboard;
  const char* entry;
  const char* display;
  bool entering;
  int blinks;
};

std::ostream& operator<<(std::ostream& os, const PasteCase& c) {
  return os << c.name;
}

class Paste : public ::testing::TestWithParam<PasteCase> {};

TEST_P(Paste, EntersTheAcceptedCharacters) {
  const PasteCase& c = GetParam();
  Rig rig;
  rig.run(c.before);
  rig.rec.trace.clear();
  rig.rec.clipboardHasText = true;
  rig.rec.clipboard = c.clipboard;
  rig.calc.paste(rig.rec);
  EXPECT_EQ(rig.calc.state().entryText, c.entry);
  EXPECT_EQ(rig.rec.display, c.display);
  EXPECT_EQ(rig.calc.state().entering, c.entering);
  EXPECT_EQ(std::count(rig.rec.trace.begin(), rig.rec.trace.end(), "blink"), c.blinks);
  EXPECT_THAT(rig.rec.trace, ::testing::Not(::testing::Contains("beep")));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Paste,
    ::testing::Values(
        PasteCase{"ThousandsPointSkipped", "", "1.234,5", "1234,5", "1234,5 ", true, 0},
        PasteCase{"PointIsComma", "", "3.14", "3,14", "3,14 ", true, 0},
        PasteCase{"SecondPointRefused", "", "1.234.567", "1,234567", "1,234567 ", true, 1},
        PasteCase{"SecondCommaRefused", "", "1,5,7", "1,57", "1,57 ", true, 1},
        PasteCase{"MinusCommaAppended", "", "-12", "-12,", "-12 ", true, 0},
        PasteCase{"MinusAnywhere", "", "12-3", "-123,", "-123 ", true, 0},
        PasteCase{"TrailingMinus", "", "5-", "-5,", "-5 ", true, 0},
        PasteCase{"SecondMinusRefused", "", "--5", "-5,", "-5 ", true, 1},
        PasteCase{"Letters", "", "abc", "0,", "0, ", false, 0},
        PasteCase{"LonePlus", "", "+", "0,", "0, ", false, 0},
        PasteCase{"BlanksOnly", "", " \t ", "0,", "0, ", false, 0},
        PasteCase{"TwentyDigits", "", "12345678901234567890", "12345678,", "12345678 ", true, 12},
        PasteCase{"Trimmed", "", "  42\r\n", "42,", "42 ", true, 0},
        PasteCase{"LeadingComma", "", ",5", " ,5", " ,5 ", true, 0},
        PasteCase{"BlankInside", "", "1 234,5", "1234,5", "1234,5 ", true, 0},
        PasteCase{"Exponent", "", "1e5", "15,", "15 ", true, 0},
        PasteCase{"NothingAfterKeyed", "12", "abc", "12,", "12 ", false, 0},
        PasteCase{"ZeroByteEndsText", "",
                  std::string("7\0"
                              "8",
                              3),
                  "7,", "7 ", true, 0},
        PasteCase{"NoBreakSpaceNotTrimmed", "",
                  "\xA0"
                  "5\xA0",
                  "5,", "5 ", true, 0},
        PasteCase{"ControlCharactersTrimmed", "",
                  "\x01\x1F"
                  "9\x7F",
                  "9,", "9 ", true, 0}),
    testing::ByName());

TEST(PasteLong, ExaminesEveryCharacter) {
  Rig rig;
  rig.rec.clipboardHasText = true;
  rig.rec.clipboard = std::string(300, '7');
  rig.calc.paste(rig.rec);
  EXPECT_EQ(std::count(rig.rec.trace.begin(), rig.rec.trace.end(), "blink"), 292);
  EXPECT_EQ(rig.calc.state().entryText, "77777777,");
}

TEST(PasteThenKeys, DigitsContinueAsDecimals) {
  Rig rig;
  rig.run("{12}");
  EXPECT_EQ(rig.run("3").back(), "12,3 ");
  EXPECT_EQ(rig.calc.state().entryText, "12,3");

  Rig neg;
  neg.run("{-12}");
  EXPECT_EQ(neg.run("5").back(), "-12,5 ");

  Rig dot;
  dot.run("{12}");
  dot.rec.trace.clear();
  EXPECT_EQ(dot.run(",").back(), "12, ");
  EXPECT_EQ(dot.rec.trace, (std::vector<std::string>{"blink", "caption:12, "}));

  Rig fresh;
  fresh.run("12{abc}");
  EXPECT_EQ(fresh.run("3").back(), "3 ");
}

TEST(PasteRefused, BeepsAndChangesNothing) {
  for (const char* tape : {"12#", "8/0+{5}", "8/0+#"}) {
    Rig rig;
    const auto steps = tape::parseCase(tape);
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) rig.step(steps[i]);
    const CalculatorState before = rig.calc.state();
    rig.rec.trace.clear();
    rig.step(steps.back());
    EXPECT_EQ(rig.rec.trace, std::vector<std::string>{"beep"}) << tape;
    EXPECT_EQ(rig.calc.state().entryText, before.entryText) << tape;
    EXPECT_EQ(rig.calc.state().entering, before.entering) << tape;
  }
}

struct CopyCase {
  const char* tape;
  const char* copied;
};

class Copy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(Copy, PutsTheTrimmedDisplayOnTheClipboard) {
  Rig rig;
  rig.run(GetParam().tape);
  ASSERT_FALSE(rig.rec.trace.empty());
  EXPECT_EQ(rig.rec.trace.back(), std::string("copy:") + GetParam().copied);
  EXPECT_EQ(rig.rec.clipboard, GetParam().copied);
}

INSTANTIATE_TEST_SUITE_P(Displays, Copy,
                         ::testing::Values(CopyCase{"@", "0,"}, CopyCase{"{-12}@", "-12"},
                                           CopyCase{",5@", ",5"}, CopyCase{"8/0+@", "0,"},
                                           CopyCase{"50000000*2+@", "99999999,"},
                                           CopyCase{"-50000000-60000000+@", "-99999999,"},
                                           CopyCase{"1/3+@", "0,3333333"}));

// A clipboard that cannot be opened: the failure leaves before anything changed.
class FailingClipboard : public ClipboardPort {
 public:
  bool hasText() override { return true; }
  std::string readText() override { throw std::runtime_error("busy"); }
  void writeText(std::string_view) override { throw std::runtime_error("busy"); }
  void defaultBeep() override {}
  std::string displayCaption() override { return "5 "; }
};

TEST(ClipboardFailure, PasteChangesNothingWhenTheClipboardCannotBeRead) {
  Rig rig;
  rig.run("12");
  FailingClipboard failing;
  EXPECT_THROW(rig.calc.paste(failing), std::runtime_error);
  EXPECT_EQ(rig.calc.state().entryText, "12");
  EXPECT_TRUE(rig.calc.state().entering);
}

}  // namespace
}  // namespace tastolix
