// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "mpfr_reference.h"

#include <cmath>
#include <stdexcept>

namespace tastolix::reference {

Model::Model() {
  mpfr_init2(wide_, 64);
  mpfr_init2(other_, 64);
  // A double has 53 bits and 10^40 has 133, so their product needs at most 186 bits and fits
  // without rounding.
  mpfr_init2(exact_, 256);
  mpz_init(integer_);
  for (int p = 0; p <= kMaxPower; ++p) {
    mpz_init(powers_[p]);
    mpz_ui_pow_ui(powers_[p], 10, static_cast<unsigned long>(p));
  }
  mpq_init(smallThreshold_);
  mpq_set_ui(smallThreshold_, 1, 10000);
}

Model::~Model() {
  mpfr_clear(wide_);
  mpfr_clear(other_);
  mpfr_clear(exact_);
  mpz_clear(integer_);
  for (auto& p : powers_) mpz_clear(p);
  mpq_clear(smallThreshold_);
}

const mpz_t& Model::power(int p) {
  // This also limits callers: parse throws for more than 40 fraction digits, and roundDecimal for
  // a negative places.
  if (p < 0 || p > kMaxPower) throw std::out_of_range("power of ten");
  return powers_[p];
}

int Model::compareWithPowerOfTen(double magnitude, int k) {
  mpfr_set_d(exact_, magnitude, MPFR_RNDN);
  if (k >= 0) return mpfr_cmp_z(exact_, power(k));
  // A negative power of ten has no exact binary form, so the magnitude is scaled up and compared
  // with 1: 0.5 against 10^-1 becomes 5 against 1. A nonzero return from MPFR means the product
  // was rounded.
  if (mpfr_mul_z(exact_, exact_, power(-k), MPFR_RNDN) != 0) throw std::logic_error("inexact");
  return mpfr_cmp_ui(exact_, 1);
}

// Collects the digits on both sides of the comma into one integer and counts those after it:
// "3,14" gives 314 and 2, hence 314 / 10^2.
std::optional<double> Model::parse(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string digits;
  int fractionDigits = 0;
  bool took = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    digits += text[i++];
    took = true;
  }
  if (i < text.size() && text[i] == ',') {
    ++i;
    // A comma alone counts as a number, so "," reads as 0; the empty digit string is replaced by
    // "0" further down.
    took = true;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      digits += text[i++];
      ++fractionDigits;
    }
  }
  while (i < text.size() && text[i] == ' ') ++i;
  if (i != text.size() || !took) return std::nullopt;

  // The exact quotient digits / 10^k, rounded once to 64 bits, then to a double.
  mpz_set_str(integer_, digits.empty() ? "0" : digits.c_str(), 10);
  if (mpfr_set_z(exact_, integer_, MPFR_RNDN) != 0) throw std::out_of_range("too many digits");
  mpfr_div_z(wide_, exact_, power(fractionDigits), MPFR_RNDN);
  const double value = toDouble();
  // The sign is applied last, so "-," gives negative zero.
  return negative ? -value : value;
}

double Model::arithmetic(char op, double a, double e) {
  mpfr_set_d(wide_, a, MPFR_RNDN);  // exact: 53 bits fit in 64
  mpfr_set_d(other_, e, MPFR_RNDN);
  switch (op) {
    case '+':
      mpfr_add(wide_, other_, wide_, MPFR_RNDN);
      break;
    case '-':
      mpfr_sub(wide_, wide_, other_, MPFR_RNDN);
      break;
    case '*':
      mpfr_mul(wide_, other_, wide_, MPFR_RNDN);
      break;
    case '/':
      mpfr_div(wide_, wide_, other_, MPFR_RNDN);
      break;
    default:
      throw std::invalid_argument("operator");
  }
  return toDouble();
}

double Model::roundDecimal(double v, int places) {
  mpfr_set_ui(other_, 1, MPFR_RNDN);
  mpfr_div_z(wide_, other_, power(places), MPFR_RNDN);
  const double f = toDouble();
  // The step is the double nearest to 10^-places, not the exact power, and both the division and
  // the multiplication below use it. With 7 places, 2/3 becomes 6666666.67, then 6666667, then
  // 0.6666667.
  mpfr_set_d(other_, f, MPFR_RNDN);
  mpfr_set_d(wide_, v, MPFR_RNDN);
  mpfr_div(wide_, wide_, other_, MPFR_RNDN);
  mpfr_rint(wide_, wide_, MPFR_RNDN);  // nearest integer, ties to even
  mpfr_mul(wide_, wide_, other_, MPFR_RNDN);
  return toDouble();
}

std::string Model::format(double x) {
  if (x == 0) return "0";
  const double magnitude = std::fabs(x);

  // The decimal exponent N with 10^(N-1) <= |x| < 10^N, decided exactly.
  int n = static_cast<int>(std::floor(std::log10(magnitude))) + 1;
  while (compareWithPowerOfTen(magnitude, n) >= 0) ++n;
  while (compareWithPowerOfTen(magnitude, n - 1) < 0) --n;

  // 18 significant digits: |x| times the exact 10^(18-N), rounded once to 64 bits and
  // then to an integer, ties to even.
  for (;;) {
    // For 33.3333333, n is 2 and p is 16. Magnitudes below 10^-23 would need a power above 40,
    // which power() refuses with an exception.
    const int p = 18 - n;
    mpfr_set_d(wide_, magnitude, MPFR_RNDN);
    if (p >= 0) {
      mpfr_mul_z(wide_, wide_, power(p), MPFR_RNDN);
    } else {
      mpfr_div_z(wide_, wide_, power(-p), MPFR_RNDN);
    }
    mpfr_rint(wide_, wide_, MPFR_RNDN);
    mpfr_get_z(integer_, wide_, MPFR_RNDN);
    // Rounding can reach 10^18, which has 19 digits; the scaling is then repeated from the
    // original magnitude with n one higher.
    if (mpz_cmp(integer_, power(18)) < 0) break;
    ++n;
  }
  char buffer[24];  // 18 digits, checked below
  // mpz_sizeinbase may report one digit too many in base 10, so 19 is let through here and the
  // exact length is checked after conversion.
  if (mpz_sizeinbase(integer_, 10) > 19) throw std::logic_error("too many digits");
  const std::string digits = mpz_get_str(buffer, 10, integer_);
  if (digits.size() != 18) throw std::logic_error("not 18 digits: " + digits);

  // Cut to 8 digits, half up on the ninth, carrying leftwards.
  std::string kept = digits.substr(0, 8);
  if (digits[8] >= '5') {
    int i = 7;
    while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9')
      kept[static_cast<std::size_t>(i--)] = '0';
    // All eight digits were nines: 99999999.5 becomes 1 followed by zeros, and n goes from 8 to 9.
    if (i < 0) {
      kept = "10000000";
      ++n;
    } else {
      ++kept[static_cast<std::size_t>(i)];
    }
  }
  while (kept.size() > 1 && kept.back() == '0') kept.pop_back();

  std::string out = x < 0 ? "-" : "";
  const auto count = static_cast<int>(kept.size());
  if (n > 0) {
    for (int k = 0; k < n; ++k) out += k < count ? kept[static_cast<std::size_t>(k)] : '0';
    if (count > n) out += "," + kept.substr(static_cast<std::size_t>(n));
  } else {
    // For 0.001, n is -2, so two zeros go between the comma and the digit 1.
    out += "0," + std::string(static_cast<std::size_t>(-n), '0') + kept;
  }
  return out;
}

std::string Model::smallNumberText(double r) {
  mpfr_set_d(wide_, std::fabs(r), MPFR_RNDN);
  mpfr_mul_ui(wide_, wide_, 10000, MPFR_RNDN);
  const double y = toDouble();
  const double t = roundDecimal(y, 3);
  std::string s = format(t);
  if (t == 0) return "0";
  // Removes the comma of the scaled text: 0.0000123 scales to "0,123", which becomes "0123" and
  // then "0,0000123". A value that rounds up to "1" has no comma and gives "0,0001".
  if (s.size() > 1) s.erase(1, 1);
  return (r < 0 ? "-0,000" : "0,000") + s;
}

CalcOutcome Model::calc(std::string_view accuText, char pendingOp, std::string_view entryText) {
  const std::optional<double> e = parse(entryText);
  const std::optional<double> a = parse(accuText);
  if (!e || !a) throw std::invalid_argument("operand text not readable");
  CalcOutcome out;
  out.accuText = accuText;
  double r = 0;
  if (pendingOp == '/' && *e == 0) {
    out.errorState = true;
    out.entryText = "0";
    r = *e;
  } else {
    r = arithmetic(pendingOp, *a, *e);
  }
  // Exactly 99999999 is still accepted. After a division by zero r is zero, so this branch cannot
  // replace that error's text.
  if (std::fabs(r) > 99999999.0) {
    out.errorState = true;
    out.entryText = r > 0 ? "99999999" : "-99999999";
  }
  if (!out.errorState) {
    mpfr_set_d(wide_, std::fabs(r), MPFR_RNDN);
    const bool small = mpfr_cmp_q(wide_, smallThreshold_) < 0;
    out.entryText = small ? smallNumberText(r) : format(roundDecimal(r, 7));
    // Copied before the comma is appended below, so a result of 9 leaves "9" here and "9," as the
    // entry.
    out.accuText = out.entryText;
  }
  if (out.entryText.find(',') == std::string::npos) out.entryText += ',';
  return out;
}

}  // namespace tastolix::reference
