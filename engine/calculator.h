// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The calculator: state, key dispatch (pressKey), number entry (digent, dispa),
// chain evaluation (calc) and the clipboard commands (paste, copy).
//
// Contract with the front panel:
// - One Calculator lives for the whole process; it is driven only from the UI thread.
// - The front panel plays the key click and drops the key picture *before* calling
//   pressKey(); the engine plays no click and moves no picture.
// - Every answer goes through the Feedback given at construction, synchronously, in
//   this order per event:
//     digit/comma accepted ........ setDisplayCaption
//     character refused ........... blink, setDisplayCaption (unchanged)
//     operator, nothing keyed ..... (nothing)
//     operator, result ............ setDisplayCaption
//     division by zero ............ playSound(3), setIndicator("E"),
//                                   showErrorPicture(Image1|Image3, 888),
//                                   setPasteEnabled(false), setDisplayCaption("0, ")
//     overflow .................... playSound(4), setIndicator("E"),
//                                   showErrorPicture(Image2, 999),
//                                   setPasteEnabled(false), setDisplayCaption("±99999999, ")
//     any key but C, error latched  blink
//     C, error latched ............ setIndicator(""), setPasteEnabled(true)
//     C otherwise ................. setDisplayCaption("0, ")
// - pressKey() and paste() never throw for any input. The only exceptions that can
//   leave them are a ClipboardPort failure (before any state changed) and the
//   unreachable NumberFormatError of parseNumber.

#include <cstdint>
#include <string>
#include <string_view>

#include "feedback.h"

namespace tastolix {

// The sixteen keys, named after their pictures on the face.
enum class KeyId : std::uint8_t {
  T0,
  T1,
  T2,
  T3,
  T4,
  T5,
  T6,
  T7,
  T8,
  T9,
  Tdot,
  Tclear,
  Tadd,
  Tsub,
  Tmult,
  Tdiv,
};
inline constexpr int kKeyCount = 16;

// Plain state record. Invariants (checked by the fuzzer after every step):
// - entryText: digits, at most one comma, at most one leading minus, a leading blank
//   only as " ," of a number begun with the comma key; at most 10 characters.
// - accuText: always accepted by parseNumber; never ends in a display comma.
// - errorState implies !entering.
struct CalculatorState {
  std::string entryText = "0";
  std::string accuText = "0";
  char pendingOp = '+';
  bool entering = false;
  bool errorState = false;
};

class Calculator {
 public:
  explicit Calculator(Feedback& feedback) : feedback_(feedback) {}
  Calculator(const Calculator&) = delete;
  Calculator& operator=(const Calculator&) = delete;

  // One key press. A value outside the sixteen keys reports
  // "Programmierfehler bei MouseDn(b)." and changes nothing.
  void pressKey(KeyId key);

  // Paste: refused with the default beep when the clipboard has no text or an error
  // is latched; otherwise feeds every accepted character of the trimmed text to
  // digent() and appends a comma to entryText if it has none.
  void paste(ClipboardPort& clipboard);
  // Copy: the trimmed display caption replaces the clipboard content.
  void copy(ClipboardPort& clipboard);

  const CalculatorState& state() const { return state_; }
  bool errorState() const { return state_.errorState; }

  // The building blocks, public so tests can drive them directly.
  void digent(char ch);  // one entry character: '0'..'9', ',', '.' or '-'
  void dispa();          // display entryText followed by one blank
  void calc(char op);    // an operator key: '+', '-', '*' or '/'

  // Test access: start from a given state (e.g. an unreachable pendingOp).
  CalculatorState& mutableStateForTest() { return state_; }

 private:
  void clearKey();
  void divisionError(double accu);
  void overflowError(double result);
  static std::string smallNumberText(double r);

  Feedback& feedback_;
  CalculatorState state_;
  std::string display_;  // reused buffer for dispa()
};

// Removes every character with code 32 or less from both ends (blank, tab, CR, LF and
// the other control characters); characters above 127 are never trimmed.
std::string_view trimText(std::string_view text);

}  // namespace tastolix
