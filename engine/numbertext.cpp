// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "numbertext.h"

#include <cmath>
#include <cstdint>

namespace tastolix {
namespace {

// 10^p exactly as long double; exact for 0 <= p <= 27 (5^27 < 2^64).
long double powerOfTen(int p) {
  long double r = 1.0L;
  for (int i = 0; i < p; ++i) r *= 10.0L;
  return r;
}

constexpr std::uint64_t kTen17 = 100000000000000000ULL;
constexpr std::uint64_t kTen18 = 1000000000000000000ULL;

// |x| scaled so that 18 significant digits stand before the point, rounded to an
// integer (ties to even, the x87 default), for the decimal exponent n.
long double scaledDigits(long double magnitude, int n) {
  const int p = 18 - n;
  const long double scaled = p >= 0 ? magnitude * powerOfTen(p) : magnitude / powerOfTen(-p);
  return std::rint(scaled);
}

}  // namespace

double parseNumber(std::string_view text) {
  std::size_t i = 0;
  const std::size_t end = text.size();
  while (i < end && text[i] == ' ') ++i;
  bool negative = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The digits form one integer; the number of digits after the comma scales it.
  std::uint64_t integer = 0;
  long double wide = 0.0L;  // used only once the integer no longer fits 19 digits
  bool tooWide = false;
  int fractionDigits = 0;
  bool tookSomething = false;
  bool inFraction = false;
  for (; i < end; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      const unsigned digit = static_cast<unsigned>(c - '0');
      if (!tooWide && integer <= (UINT64_MAX - digit) / 10) {
        integer = integer * 10 + digit;
      } else {
        if (!tooWide) wide = static_cast<long double>(integer);
        tooWide = true;
        wide = wide * 10.0L + digit;
      }
      if (inFraction) ++fractionDigits;
      tookSomething = true;
    } else if (c == ',' && !inFraction) {
      inFraction = true;
      tookSomething = true;
    } else {
      break;
    }
  }
  while (i < end && text[i] == ' ') ++i;
  if (i != end || !tookSomething) {
    throw NumberFormatError("'" + std::string(text) + "' ist kein g\xFCltiger Gleitkommawert");
  }
  const long double whole = tooWide ? wide : static_cast<long double>(integer);
  const long double value = whole / powerOfTen(fractionDigits);  // one rounding, 64 bits
  const double stored = static_cast<double>(value);
  return negative ? -stored : stored;
}

double roundDecimal(double value, int places) {
  const double f = static_cast<double>(1.0L / powerOfTen(places));
  const long double q = static_cast<long double>(value) / static_cast<long double>(f);
  const long double n = std::rint(q);  // ties to even in the default rounding mode
  return static_cast<double>(n * static_cast<long double>(f));
}

std::string formatNumber(double value) {
  if (value == 0.0) return "0";
  if (!std::isfinite(value)) throw std::domain_error("formatNumber: value is not finite");
  const long double magnitude = std::fabs(static_cast<long double>(value));

  // Decimal exponent n with |x| = 0.d1d2... * 10^n; the estimate is corrected on the
  // 18-digit integer itself, so the digits alone decide.
  int n = static_cast<int>(std::floor(std::log10(magnitude))) + 1;
  long double digits = scaledDigits(magnitude, n);
  for (int guard = 0; guard < 4 && digits < static_cast<long double>(kTen17); ++guard) {
    --n;
    digits = scaledDigits(magnitude, n);
  }
  if (digits >= static_cast<long double>(kTen18)) {
    ++n;
    digits = scaledDigits(magnitude, n);
  }
  const auto all = static_cast<std::uint64_t>(digits);  // 18 digits d1..d18

  // Cut to 8 digits, rounding half up on d9.
  auto eight = static_cast<std::uint32_t>(all / 10000000000ULL);  // d1..d8
  const auto d9 = static_cast<unsigned>((all / 1000000000ULL) % 10);
  if (d9 >= 5) {
    ++eight;
    if (eight == 100000000U) {
      eight = 10000000U;
      ++n;
    }
  }
  char kept[9];
  int count = 8;
  for (int k = 7; k >= 0; --k) {
    kept[k] = static_cast<char>('0' + eight % 10);
    eight /= 10;
  }
  while (count > 1 && kept[count - 1] == '0') --count;

  std::string out;
  out.reserve(20);
  if (value < 0) out += '-';
  if (n > 0) {
    for (int k = 0; k < n; ++k) out += k < count ? kept[k] : '0';
    if (count > n) {
      out += ',';
      out.append(kept + n, static_cast<std::size_t>(count - n));
    }
  } else {
    out += '0';
    out += ',';
    out.append(static_cast<std::size_t>(-n), '0');
    out.append(kept, static_cast<std::size_t>(count));
  }
  return out;
}

}  // namespace tastolix
