// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Key dispatch, number entry, chain evaluation, Clear and the error latch, driven
// through pressKey as the front panel drives it.

#include "calculator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "numbertext.h"
#include "recording_feedback.h"

namespace tastolix {
namespace {

using ::testing::ElementsAreArray;
using testing::Rig;

// One tape of keys with the text expected after each of them. Digits and the comma build up the
// entry, and an operator key closes it by applying the operator keyed before it. The trailing
// blank in a text is the place where the comma would stand, so 5 is shown as "5 " while being
// keyed and as "5, " once it is a result.
struct DisplayCase {
  // Becomes part of the test's name through ByName, so it must be unique within the suite and made
  // of letters, digits and underscores.
  const char* name;
  // One character per key press, with C for Clear.
  const char* keys;
  std::vector<std::string> shown;  // display after each key
};

// gtest finds this by argument-dependent lookup and prints the keys when a case fails; without it
// the struct would appear as raw bytes.
std::ostream& operator<<(std::ostream& os, const DisplayCase& c) {
  return os << c.keys;
}

class DisplayAfterEachKey : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayAfterEachKey, ShowsTheExpectedTexts) {
  Rig rig;
  // ElementsAreArray also compares the lengths, so a case needs exactly one text per key, refused
  // keys included.
  EXPECT_THAT(rig.run(GetParam().keys), ElementsAreArray(GetParam().shown));
}

// A fresh calculator holds 0 with + pending. In 1+2*3+ the first + gives 0+1=1, the * gives 1+2=3
// and the last + gives 3*3=9, strictly from left to right. An entry has eight places: the comma
// takes none, but the blank before a leading comma does, so ,12345678 loses its 8. The zeros of
// 0,0000123 count as well, which is why the 4 is refused there.
INSTANTIATE_TEST_SUITE_P(
    Chain, DisplayAfterEachKey,
    ::testing::Values(
        DisplayCase{"NoPrecedence", "1+2*3+", {"1 ", "1, ", "2 ", "3, ", "3 ", "9, "}},
        DisplayCase{"LeadingOperatorOnlySetsPending", "-5+", {"0, ", "5 ", "-5, "}},
        DisplayCase{"SecondOperatorReplacesFirst", "5+*2+", {"5 ", "5, ", "5, ", "2 ", "10, "}},
        DisplayCase{
            "NumberAfterResultJoinsChain", "2*3+5+", {"2 ", "2, ", "3 ", "6, ", "5 ", "11, "}},
        DisplayCase{"ClearDiscardsOnlyTheEntry", "1+2C3+", {"1 ", "1, ", "2 ", "0, ", "3 ", "4, "}},
        DisplayCase{"OperatorAfterClearEvaluatesNothing",
                    "1+2C+5+",
                    {"1 ", "1, ", "2 ", "0, ", "0, ", "5 ", "6, "}},
        DisplayCase{"LeadingZerosStayUntilResult", "005+", {"0 ", "00 ", "005 ", "5, "}},
        DisplayCase{"CommaFirstKeepsBlank", ",5+", {" , ", " ,5 ", "0,5 "}},
        DisplayCase{"SecondCommaRefused", "1,2,3", {"1 ", "1, ", "1,2 ", "1,2 ", "1,23 "}},
        DisplayCase{"NinthDigitAndCommaRefused",
                    "123456789,",
                    {"1 ", "12 ", "123 ", "1234 ", "12345 ", "123456 ", "1234567 ", "12345678 ",
                     "12345678 ", "12345678 "}},
        DisplayCase{"EightDigitsWithComma",
                    "1,23456789",
                    {"1 ", "1, ", "1,2 ", "1,23 ", "1,234 ", "1,2345 ", "1,23456 ", "1,234567 ",
                     "1,2345678 ", "1,2345678 "}},
        DisplayCase{"BlankTakesAPlace",
                    ",12345678",
                    {" , ", " ,1 ", " ,12 ", " ,123 ", " ,1234 ", " ,12345 ", " ,123456 ",
                     " ,1234567 ", " ,1234567 "}},
        DisplayCase{"SmallEntryFull",
                    "0,00001234",
                    {"0 ", "0, ", "0,0 ", "0,00 ", "0,000 ", "0,0000 ", "0,00001 ", "0,000012 ",
                     "0,0000123 ", "0,0000123 "}}),
    testing::ByName());

// Final display of a tape: the rounding and writing rules seen from the keys.
struct ResultCase {
  // Must not be empty, because the test takes the last of the displays, and should end in an
  // operator so that the pending calculation is carried out.
  const char* keys;
  const char* display;
};

std::ostream& operator<<(std::ostream& os, const ResultCase& c) {
  return os << c.keys;
}

class FinalDisplay : public ::testing::TestWithParam<ResultCase> {};

TEST_P(FinalDisplay, IsWrittenByTheNumberRules) {
  Rig rig;
  EXPECT_EQ(rig.run(GetParam().keys).back(), GetParam().display) << GetParam().keys;
}

// A result has eight digits, counting a zero before the comma: 100/3 keeps six decimals, 1/3 keeps
// seven. 1/10004 is 0,00009996, which rounds to 0,0001000 and loses its trailing zeros. In 1/3+*3+
// the * merely replaces the pending +, and 0,3333333*3 gives 0,9999999 and not 1. A negative
// result that rounds to zero drops its minus. 20,004479/2 is 10,0022395, whose ninth digit rounds
// it up to 10,00224.
INSTANTIATE_TEST_SUITE_P(
    Results, FinalDisplay,
    ::testing::Values(
        ResultCase{"1/3+", "0,3333333 "}, ResultCase{"2/3+", "0,6666667 "},
        ResultCase{"-1/3+", "-0,3333333 "}, ResultCase{"10/3+", "3,3333333 "},
        ResultCase{"100/3+", "33,333333 "}, ResultCase{"1/7+", "0,1428571 "},
        // The running result restarts from the shown text.
        ResultCase{"1/3+*3+", "0,9999999 "},
        // The eighth digit rounds half up in magnitude.
        ResultCase{"12345678+0,5+", "12345679, "}, ResultCase{"-12345678-0,5+", "-12345679, "},
        ResultCase{"99999998+0,5+", "99999999, "}, ResultCase{"12345678*8+", "98765424, "},
        // Small results: seven decimals without exponent.
        ResultCase{"0,0000123+", "0,0000123 "}, ResultCase{"1/81034+", "0,0000123 "},
        ResultCase{"0,00001/3+", "0,0000033 "}, ResultCase{"-0,00005+", "-0,00005 "},
        ResultCase{"1/10004+", "0,0001 "}, ResultCase{"0,0001+", "0,0001 "},
        ResultCase{"0,0000001/3+", "0, "}, ResultCase{"-0,0000001/3+", "0, "},
        // Doubles just below decimal halves.
        ResultCase{"2,0000001/2+", "1, "}, ResultCase{"0,0000005/2+", "0,0000002 "},
        // Values where a plain-double route shows other digits.
        ResultCase{"20,004479/2+", "10,00224 "}, ResultCase{"0,0010549/2+", "0,0005275 "},
        ResultCase{",+", "0, "}, ResultCase{"00,+", "0, "}));

TEST(ClearKey, ClearClearFromAnyStateLeavesAFreshCalculator) {
  // The starts cover a fresh calculator, an open entry, a pending operator with and without a
  // second number, a finished result and a lone comma.
  for (const char* start : {"", "7", "7+", "7+8", "7+8+", "5-", ",", "1/3+"}) {
    Rig rig;
    rig.run(start);
    rig.run("CC");
    const CalculatorState& s = rig.calc.state();
    EXPECT_EQ(rig.rec.display, "0, ") << start;
    // The state holds the text without the trailing blank that the display adds.
    EXPECT_EQ(s.entryText, "0,") << start;
    EXPECT_EQ(s.accuText, "0") << start;
    EXPECT_EQ(s.pendingOp, '+') << start;
    EXPECT_FALSE(s.entering) << start;
  }
}

TEST(ErrorLatch, DivisionByZeroThenClearContinuesWithTheFailedOperator) {
  Rig rig;
  // The / has already stored 8 as running result when the last + attempts 8/0. The failure leaves
  // that 8 and the / in place, and the + that triggered it is not taken over.
  rig.run("8/0+");
  EXPECT_TRUE(rig.calc.errorState());
  EXPECT_EQ(rig.rec.display, "0, ");
  EXPECT_EQ(rig.rec.indicator, "E");
  EXPECT_EQ(rig.calc.state().accuText, "8");
  EXPECT_EQ(rig.calc.state().pendingOp, '/');
  EXPECT_EQ(rig.run("5").back(), "0, ");  // only blinks
  rig.run("C");
  EXPECT_FALSE(rig.calc.errorState());
  EXPECT_EQ(rig.rec.indicator, "");
  EXPECT_EQ(rig.rec.display, "0, ");
  // The kept 8 and / now meet the new number: 8/2=4.
  EXPECT_EQ(rig.run("2+").back(), "4, ");
}

TEST(ErrorLatch, OverflowKeepsTheResultFromBefore) {
  Rig rig;
  // 100000000 needs nine digits, so the display stops at the largest value it can show, while the
  // running result stays at 50000000.
  rig.run("50000000*2+");
  EXPECT_EQ(rig.rec.display, "99999999, ");
  EXPECT_EQ(rig.calc.state().accuText, "50000000");
  EXPECT_EQ(rig.calc.state().pendingOp, '*');
  // Clear releases the latch and the * is still pending, so this computes 50000000*1.
  EXPECT_EQ(rig.run("C1+").back(), "50000000, ");

  Rig replaced;
  replaced.run("50000000*2+");
  // After Clear an operator without a number replaces the kept *, giving 50000000+3.
  EXPECT_EQ(replaced.run("C+3+").back(), "50000003, ");

  Rig negative;
  EXPECT_EQ(negative.run("-50000000-60000000+").back(), "-99999999, ");
  EXPECT_EQ(negative.rec.indicator, "E");
}

TEST(ErrorLatch, OverflowBoundary) {
  // Overflow is judged after rounding: 99999999,5 rounds up to 100000000 and fails, whereas
  // 99999998+0,5 in the results above still fits as 99999999.
  for (const char* keys : {"99999999+0,5+", "99999999+1+"}) {
    Rig rig;
    rig.run(keys);
    EXPECT_TRUE(rig.calc.errorState()) << keys;
  }
}

TEST(ErrorLatch, SecondClearClearsEverything) {
  Rig rig;
  // The first C releases the latch and keeps 8 and /; the second resets the running result and the
  // operator too.
  rig.run("8/0+CC");
  EXPECT_EQ(rig.rec.display, "0, ");
  EXPECT_EQ(rig.calc.state().accuText, "0");
  EXPECT_EQ(rig.calc.state().pendingOp, '+');
  EXPECT_FALSE(rig.calc.errorState());
}

TEST(ErrorLatch, NoKeyButClearChangesAnything) {
  for (const char* error : {"8/0+", "50000000*2+"}) {
    Rig rig;
    rig.run(error);
    // A copy by value, so that later key presses cannot alter what they are compared with.
    const CalculatorState before = rig.calc.state();
    const std::string shown = rig.rec.display;
    for (const char* key : {"0", "1", "9", ",", "+", "-", "*", "/"}) {
      // Emptied before each key, so the comparison sees the calls of this key alone. A lone blink
      // without a caption also sets the latch apart from an ordinary refused character, which
      // sends both.
      rig.rec.trace.clear();
      rig.run(key);
      EXPECT_EQ(rig.rec.trace, std::vector<std::string>{"blink"}) << error << " then " << key;
      EXPECT_EQ(rig.calc.state().entryText, before.entryText);
      EXPECT_EQ(rig.calc.state().accuText, before.accuText);
      EXPECT_EQ(rig.calc.state().pendingOp, before.pendingOp);
      EXPECT_TRUE(rig.calc.errorState());
      EXPECT_EQ(rig.rec.display, shown);
    }
  }
}

// Which picture a division by zero shows depends on the running result's sign.
TEST(ErrorLatch, DivisionPictureFollowsTheRunningResult) {
  struct Case {
    const char* keys;
    const char* picture;
  };
  // Image1 belongs to a running result above zero, down to the smallest one that can be keyed,
  // 0,0000001. Zero shares Image3 with the negative values. In 8/,+ the lone comma reads as zero
  // and therefore fails like 8/0.
  for (const Case& c : {Case{"8/0+", "picture:Image1:888"}, Case{"/0+", "picture:Image3:888"},
                        Case{"-8/0+", "picture:Image3:888"}, Case{"8/,+", "picture:Image1:888"},
                        Case{"0,0000001/0+", "picture:Image1:888"}}) {
    Rig rig;
    const auto trace = rig.traceOf(c.keys);
    EXPECT_THAT(trace, ::testing::Contains(c.picture)) << c.keys;
  }
}

// The order of feedback calls for each kind of key event.
struct OrderCase {
  const char* name;
  // May be empty for a fresh calculator; its own feedback calls are not part of the expected list.
  const char* before;  // brings the calculator into the state
  const char* key;
  // Exact in order and number; an empty list demands that the key causes no call at all.
  std::vector<std::string> calls;
};

class FeedbackOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(FeedbackOrder, CallsComeInTheDocumentedOrder) {
  Rig rig;
  rig.run(GetParam().before);
  EXPECT_THAT(rig.traceOf(GetParam().key), ElementsAreArray(GetParam().calls));
}

// Both kinds of error send sound, indicator, picture and the paste lock before the caption. Clear
// in the error state sends no caption, so the display keeps what the failure left there. An
// operator that evaluates nothing stays silent, as the shown text does not change.
INSTANTIATE_TEST_SUITE_P(
    Events, FeedbackOrder,
    ::testing::Values(OrderCase{"DigitAccepted", "", "7", {"caption:7 "}},
                      OrderCase{"CharacterRefused", "1,", ",", {"blink", "caption:1, "}},
                      OrderCase{"OperatorWithoutNumber", "", "+", {}},
                      OrderCase{"OperatorAfterResult", "2+", "*", {}},
                      OrderCase{"OperatorEvaluates", "2+3", "+", {"caption:5, "}},
                      OrderCase{"DivisionByZero",
                                "8/0",
                                "+",
                                {"sound:3", "indicator:E", "picture:Image1:888",
                                 "paste-enabled:false", "caption:0, "}},
                      OrderCase{"Overflow",
                                "50000000*2",
                                "+",
                                {"sound:4", "indicator:E", "picture:Image2:999",
                                 "paste-enabled:false", "caption:99999999, "}},
                      OrderCase{"NegativeOverflow",
                                "-50000000-60000000",
                                "+",
                                {"sound:4", "indicator:E", "picture:Image2:999",
                                 "paste-enabled:false", "caption:-99999999, "}},
                      OrderCase{"KeyInErrorState", "8/0+", "5", {"blink"}},
                      OrderCase{
                          "ClearInErrorState", "8/0+", "C", {"indicator:", "paste-enabled:true"}},
                      OrderCase{"ClearOtherwise", "12", "C", {"caption:0, "}}),
    testing::ByName());

// The - key is an operator, so a sign can be tested only by calling digent directly. With ,5 the
// minus takes over the leading blank and gives -,5. With eight digits there is no room left and it
// is refused.
TEST(Digent, MinusGoesInFrontOnlyOnce) {
  struct Case {
    const char* entry;  // keyed before the minus
    const char* after;  // display after digent('-')
  };
  for (const Case& c : {Case{"5", "-5 "}, Case{",5", "-,5 "}, Case{"12345678", "12345678 "},
                        Case{"1234567", "-1234567 "}}) {
    Rig rig;
    rig.run(c.entry);
    rig.calc.digent('-');
    EXPECT_EQ(rig.rec.display, c.after) << c.entry;
  }
  Rig rig;
  rig.run("1234567");
  rig.calc.digent('-');
  // The minus does not use up a digit place: after -1234567 an eighth digit is still accepted.
  rig.calc.digent('8');
  EXPECT_EQ(rig.rec.display, "-12345678 ");
  rig.rec.trace.clear();
  rig.calc.digent('-');
  EXPECT_EQ(rig.rec.trace, (std::vector<std::string>{"blink", "caption:-12345678 "}));
}

// Either character replaces the 0, of a fresh calculator instead of being added to it. The point
// is passed as '.' but shown as a comma.
TEST(Digent, MinusOrPointBeginsANumber) {
  Rig minus;
  minus.calc.digent('-');
  EXPECT_EQ(minus.rec.display, "- ");
  Rig point;
  point.calc.digent('.');
  EXPECT_EQ(point.rec.display, " , ");
}

TEST(ProgramErrors, KeyOutsideTheSixteenChangesNothing) {
  Rig rig;
  rig.run("12");
  rig.rec.trace.clear();
  // The cast yields a value that belongs to no key; the report must be the sole call and the open
  // entry must survive.
  rig.calc.pressKey(static_cast<KeyId>(99));
  EXPECT_EQ(rig.rec.trace,
            std::vector<std::string>{"program-error:Programmierfehler bei MouseDn(b)."});
  EXPECT_EQ(rig.calc.state().entryText, "12");
}

TEST(ProgramErrors, UnknownPendingOperatorTakesTheKeyedNumber) {
  Rig rig;
  rig.run("5+7");
  // Set after keying 5+7, since an operator key pressed later would overwrite it. With % no
  // calculation is possible, so 7 replaces the 5 as running result and the keyed + becomes pending
  // as usual.
  rig.calc.mutableStateForTest().pendingOp = '%';
  rig.rec.trace.clear();
  rig.run("+");
  EXPECT_EQ(rig.rec.trace,
            (std::vector<std::string>{"program-error:Programmierfehler bei calc.", "caption:7, "}));
  EXPECT_EQ(rig.calc.state().accuText, "7");
  EXPECT_EQ(rig.calc.state().pendingOp, '+');
}

TEST(ProgramErrors, UnreadableTextReachesTheCallerAsAnError) {
  Rig rig;
  rig.run("5+7");
  // A bare minus is not a number, so the evaluation started by the + key throws, and the exception
  // must pass through pressKey.
  rig.calc.mutableStateForTest().accuText = "-";
  EXPECT_THROW(rig.calc.pressKey(KeyId::Tadd), NumberFormatError);
  // The entry counts as finished even though its evaluation failed.
  EXPECT_FALSE(rig.calc.state().entering);
}

}  // namespace
}  // namespace tastolix
