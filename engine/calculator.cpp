// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "calculator.h"

#include <array>
#include <cmath>

#include "numbertext.h"

namespace tastolix {
namespace {

constexpr double kOverflowLimit = 99999999.0;
constexpr double kSmallThreshold = 0.0001;
constexpr long double kSmallScale = 10000.0L;
constexpr int kNormalDecimals = 7;
constexpr int kSmallDecimals = 3;
constexpr int kDivisionErrorMs = 888;
constexpr int kOverflowErrorMs = 999;

bool contains(const std::string& s, char c) {
  return s.find(c) != std::string::npos;
}

// What each key does: a digent character, an operator, or the Clear key (0).
struct KeyAction {
  char entry;      // character for digent, or 0
  char operation;  // operator for calc, or 0
};
constexpr std::array<KeyAction, kKeyCount> kKeyActions{{
    {'0', 0},
    {'1', 0},
    {'2', 0},
    {'3', 0},
    {'4', 0},
    {'5', 0},
    {'6', 0},
    {'7', 0},
    {'8', 0},
    {'9', 0},
    {',', 0},
    {0, 0},
    {0, '+'},
    {0, '-'},
    {0, '*'},
    {0, '/'},
}};

}  // namespace

std::string_view trimText(std::string_view text) {
  auto isTrimmed = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

void Calculator::pressKey(KeyId key) {
  const auto index = static_cast<std::size_t>(key);
  if (key == KeyId::Tclear) {
    clearKey();
    return;
  }
  if (state_.errorState) {
    feedback_.blink();
    return;
  }
  if (index >= kKeyActions.size()) {
    feedback_.showProgramError("Programmierfehler bei MouseDn(b).");
    return;
  }
  const KeyAction action = kKeyActions[index];
  if (action.entry != 0) {
    digent(action.entry);
  } else {
    calc(action.operation);
  }
}

void Calculator::clearKey() {
  if (state_.errorState) {
    state_.errorState = false;
    feedback_.setIndicator("");
    feedback_.setPasteEnabled(true);
  } else {
    state_.entryText = "0,";
    dispa();
    if (!state_.entering) {
      state_.accuText = "0";
      state_.pendingOp = '+';
    }
  }
  state_.entering = false;
}

void Calculator::digent(char ch) {
  if (ch == '.') ch = ',';
  std::string& entry = state_.entryText;
  if (!state_.entering) {
    state_.entering = true;
    if (ch == ',') {
      entry = " ,";
    } else {
      entry.assign(1, ch);
    }
  } else {
    const bool hasComma = contains(entry, ',');
    const bool hasMinus = contains(entry, '-');
    const std::size_t limit = 8 + (hasComma ? 1 : 0) + (hasMinus ? 1 : 0);
    if (entry.size() >= limit) {
      feedback_.blink();
    } else if (ch == '-') {
      if (hasMinus) {
        feedback_.blink();
      } else {
        entry = "-" + std::string(trimText(entry));
      }
    } else if (ch == ',') {
      if (hasComma) {
        feedback_.blink();
      } else {
        entry += ',';
      }
    } else {
      entry += ch;
    }
  }
  dispa();
}

void Calculator::dispa() {
  // Built in place: dispa runs once per pasted character, up to millions of times.
  display_.assign(state_.entryText);
  display_ += ' ';
  feedback_.setDisplayCaption(display_);
}

void Calculator::calc(char op) {
  if (state_.entering) {
    state_.entering = false;
    const double e = parseNumber(state_.entryText);
    const double a = parseNumber(state_.accuText);
    const long double el = e;
    const long double al = a;
    double r = 0.0;
    switch (state_.pendingOp) {
      case '+':
        r = static_cast<double>(el + al);
        break;
      case '-':
        r = static_cast<double>(al - el);
        break;
      case '*':
        r = static_cast<double>(el * al);
        break;
      case '/':
        if (e == 0.0) {
          divisionError(a);
          r = e;
        } else {
          r = static_cast<double>(al / el);
        }
        break;
      default:
        feedback_.showProgramError("Programmierfehler bei calc.");
        r = e;
        break;
    }
    if (std::fabs(r) > kOverflowLimit) overflowError(r);
    if (!state_.errorState) {
      if (std::fabs(r) < kSmallThreshold) {
        state_.entryText = smallNumberText(r);
      } else {
        state_.entryText = formatNumber(roundDecimal(r, kNormalDecimals));
      }
      state_.accuText = state_.entryText;
    }
    if (!contains(state_.entryText, ',')) state_.entryText += ',';
    dispa();
  }
  if (!state_.errorState) state_.pendingOp = op;
}

std::string Calculator::smallNumberText(double r) {
  const auto y = static_cast<double>(std::fabs(static_cast<long double>(r)) * kSmallScale);
  const double t = roundDecimal(y, kSmallDecimals);
  std::string s = formatNumber(t);
  if (t == 0.0) return "0";
  if (s.size() > 1) s.erase(1, 1);  // the comma behind the leading "0"
  return (r < 0 ? "-0,000" : "0,000") + s;
}

void Calculator::divisionError(double accu) {
  feedback_.playSound(3);
  feedback_.setIndicator("E");
  state_.errorState = true;
  feedback_.showErrorPicture(accu > 0 ? ErrorPicture::Image1 : ErrorPicture::Image3,
                             kDivisionErrorMs);
  state_.entryText = "0";
  feedback_.setPasteEnabled(false);
}

void Calculator::overflowError(double result) {
  feedback_.playSound(4);
  feedback_.setIndicator("E");
  state_.errorState = true;
  state_.entryText = result > 0 ? "99999999" : "-99999999";
  feedback_.showErrorPicture(ErrorPicture::Image2, kOverflowErrorMs);
  feedback_.setPasteEnabled(false);
}

void Calculator::paste(ClipboardPort& clipboard) {
  if (!clipboard.hasText() || state_.errorState) {
    clipboard.defaultBeep();
    return;
  }
  const std::string raw = clipboard.readText();
  std::string_view text(raw);
  text = text.substr(0, text.find('\0'));  // the 8-bit clipboard format ends at a zero byte
  text = trimText(text);

  std::array<bool, 256> accepted{};
  for (char c : std::string_view("-1234567890,")) accepted[static_cast<unsigned char>(c)] = true;
  if (text.find(',') == std::string_view::npos) accepted['.'] = true;

  state_.entering = false;
  for (char c : text) {
    if (accepted[static_cast<unsigned char>(c)]) digent(c);
  }
  if (!contains(state_.entryText, ',')) state_.entryText += ',';
}

void Calculator::copy(ClipboardPort& clipboard) {
  const std::string caption = clipboard.displayCaption();
  clipboard.writeText(trimText(caption));
}

}  // namespace tastolix
