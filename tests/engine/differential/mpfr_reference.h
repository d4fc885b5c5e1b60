// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// An independent model of the calculator's number arithmetic on GNU MPFR, used only
// as the reference of the differential test. Every step is modelled exactly as the
// arithmetic is defined: one rounding of the exact result to a 64-bit significand
// (nearest, ties to even), then, for every stored value, a second rounding of that
// 64-bit value to a double. The second rounding is a real double rounding on
// purpose: it is what users see in the last digit.
//
// Nothing here shares code with the engine; results are compared bit for bit (doubles)
// and character for character (texts).

#include <gmp.h>
#include <mpfr.h>

#include <optional>
#include <string>
#include <string_view>

namespace tastolix::reference {

// The outcome of one operator key on a keyed number (entering was true).
struct CalcOutcome {
  bool errorState = false;
  std::string entryText;  // with the display comma appended when it has none
  std::string accuText;   // unchanged after an error
};

class Model {
 public:
  Model();
  ~Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  // The number reader; nullopt for a text it does not accept.
  std::optional<double> parse(std::string_view text);
  // op is '+', '-', '*' or '/' (a / e, a - e); e is nonzero for '/'.
  double arithmetic(char op, double a, double e);
  double roundDecimal(double v, int places);
  std::string format(double x);
  // The text of a result below 0.0001 in magnitude.
  std::string smallNumberText(double r);
  // One evaluation: running result text, pending operator, keyed number text.
  CalcOutcome calc(std::string_view accuText, char pendingOp, std::string_view entryText);

 private:
  // Rounds the 64-bit value in wide_ to a double.
  double toDouble() { return mpfr_get_d(wide_, MPFR_RNDN); }
  // 10^p exactly, 0 <= p <= kMaxPower.
  const mpz_t& power(int p);
  // Compares |x| with 10^k exactly.
  int compareWithPowerOfTen(double magnitude, int k);

  static constexpr int kMaxPower = 40;
  mpfr_t wide_;   // 64-bit significand working value
  mpfr_t other_;  // 64-bit significand operand
  mpfr_t exact_;  // wide enough to hold every intermediate here without rounding
  mpz_t integer_;
  mpz_t powers_[kMaxPower + 1];
  mpq_t smallThreshold_;  // exactly 1/10000
};

}  // namespace tastolix::reference
