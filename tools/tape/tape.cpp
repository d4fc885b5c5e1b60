// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tape.h"

#include <array>
#include <istream>
#include <ostream>

namespace tastolix::tape {
namespace {

constexpr std::array<std::pair<char, KeyId>, 16> kKeyChars{{
    {'0', KeyId::T0},
    {'1', KeyId::T1},
    {'2', KeyId::T2},
    {'3', KeyId::T3},
    {'4', KeyId::T4},
    {'5', KeyId::T5},
    {'6', KeyId::T6},
    {'7', KeyId::T7},
    {'8', KeyId::T8},
    {'9', KeyId::T9},
    {',', KeyId::Tdot},
    {'+', KeyId::Tadd},
    {'-', KeyId::Tsub},
    {'*', KeyId::Tmult},
    {'/', KeyId::Tdiv},
    {'C', KeyId::Tclear},
}};

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string printable(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x21 && u < 0x7F) return std::string("'") + c + "'";
  static const char* digits = "0123456789ABCDEF";
  return std::string("byte 0x") + digits[u >> 4] + digits[u & 15];
}

}  // namespace

RecordingFeedback::~RecordingFeedback() = default;

void RecordingFeedback::setDisplayCaption(std::string_view text) {
  display = text;
  trace.push_back("caption:" + display);
}
void RecordingFeedback::setIndicator(std::string_view text) {
  indicator = text;
  trace.push_back("indicator:" + indicator);
}
void RecordingFeedback::blink() {
  trace.emplace_back("blink");
}
void RecordingFeedback::showErrorPicture(ErrorPicture picture, int intervalMs) {
  static constexpr const char* names[] = {"Image1", "Image2", "Image3"};
  trace.push_back(std::string("picture:") + names[static_cast<int>(picture)] + ":" +
                  std::to_string(intervalMs));
}
void RecordingFeedback::playSound(int n) {
  trace.push_back("sound:" + std::to_string(n));
}
void RecordingFeedback::setPasteEnabled(bool enabled) {
  trace.push_back(enabled ? "paste-enabled:true" : "paste-enabled:false");
}
void RecordingFeedback::showProgramError(std::string_view text) {
  trace.push_back("program-error:" + std::string(text));
}
bool RecordingFeedback::hasText() {
  return clipboardHasText;
}
std::string RecordingFeedback::readText() {
  return clipboard;
}
void RecordingFeedback::writeText(std::string_view text) {
  clipboard = text;
  clipboardHasText = true;
  trace.push_back("copy:" + clipboard);
}
void RecordingFeedback::defaultBeep() {
  trace.emplace_back("beep");
}
std::string RecordingFeedback::displayCaption() {
  return display;
}

bool isSkipped(std::string_view line) {
  if (!line.empty() && line.front() == '%') return true;
  for (char c : line) {
    if (!isBlank(c)) return false;
  }
  return true;
}

std::vector<Step> parseCase(std::string_view line) {
  std::vector<Step> steps;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (isBlank(c)) continue;
    if (c == '@') {
      steps.push_back({Step::Kind::Copy});
      continue;
    }
    if (c == '#') {
      steps.push_back({Step::Kind::PasteNoText});
      continue;
    }
    if (c == '{') {
      const std::size_t open = i;
      Step paste{Step::Kind::Paste};
      bool closed = false;
      for (++i; i < line.size(); ++i) {
        const char d = line[i];
        if (d == '}') {
          closed = true;
          break;
        }
        if (d != '\\') {
          paste.text += d;
          continue;
        }
        if (i + 1 >= line.size()) throw TapeError(i + 1, "escape '\\' at the end of the line");
        const char e = line[++i];
        switch (e) {
          case 'n':
            paste.text += '\n';
            break;
          case 'r':
            paste.text += '\r';
            break;
          case 't':
            paste.text += '\t';
            break;
          case '\\':
          case '}':
          case '{':
            paste.text += e;
            break;
          case 'x': {
            const int hi = i + 1 < line.size() ? hexValue(line[i + 1]) : -1;
            const int lo = i + 2 < line.size() ? hexValue(line[i + 2]) : -1;
            if (hi < 0 || lo < 0) throw TapeError(i, "\\x needs two hexadecimal digits");
            paste.text += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
          }
          default:
            throw TapeError(i,
                            "unknown escape '\\" + std::string(1, e) + "' (" + printable(e) + ")");
        }
      }
      if (!closed) throw TapeError(open + 1, "paste '{' is not closed by '}'");
      steps.push_back(std::move(paste));
      continue;
    }
    bool found = false;
    for (const auto& [ch, key] : kKeyChars) {
      if (ch == c) {
        steps.push_back({Step::Kind::Key, key});
        found = true;
        break;
      }
    }
    if (!found) throw TapeError(i + 1, "unexpected character " + printable(c));
  }
  return steps;
}

std::string jsonString(std::string_view latin1) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : latin1) {
    const auto u = static_cast<unsigned char>(ch);
    switch (u) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (u < 0x20 || u == 0x7F) {
          out += "\\u00";
          out += hex[u >> 4];
          out += hex[u & 15];
        } else if (u < 0x80) {
          out += static_cast<char>(u);
        } else {
          out += static_cast<char>(0xC0 | (u >> 6));
          out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
  }
  out += '"';
  return out;
}

std::string runCase(const std::vector<Step>& steps) {
  RecordingFeedback rec;
  Calculator calc(rec);
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::Kind::Key:
        calc.pressKey(step.key);
        break;
      case Step::Kind::Paste:
        rec.clipboardHasText = true;
        rec.clipboard = step.text;
        calc.paste(rec);
        break;
      case Step::Kind::PasteNoText:
        rec.clipboardHasText = false;
        rec.clipboard.clear();
        calc.paste(rec);
        break;
      case Step::Kind::Copy:
        calc.copy(rec);
        break;
    }
  }
  const CalculatorState& s = calc.state();
  std::string out =
      "{\"display\":" + jsonString(rec.display) + ",\"indicator\":" + jsonString(rec.indicator) +
      ",\"entry\":" + jsonString(s.entryText) + ",\"accu\":" + jsonString(s.accuText) +
      ",\"op\":" + jsonString(std::string_view(&s.pendingOp, 1)) +
      ",\"entering\":" + (s.entering ? "true" : "false") +
      ",\"error\":" + (s.errorState ? "true" : "false") + ",\"trace\":[";
  for (std::size_t i = 0; i < rec.trace.size(); ++i) {
    if (i) out += ',';
    out += jsonString(rec.trace[i]);
  }
  out += "]}";
  return out;
}

int runStream(std::istream& in, std::ostream& out, std::ostream& err) {
  std::string line;
  std::size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (isSkipped(line)) continue;
    std::vector<Step> steps;
    try {
      steps = parseCase(line);
    } catch (const TapeError& e) {
      out.flush();
      err << "tastolix-tape: line " << number << ", column " << e.column() << ": " << e.what()
          << '\n';
      return 2;
    }
    out << runCase(steps) << '\n';
  }
  out.flush();
  return 0;
}

}  // namespace tastolix::tape
